// The PMML Array element of a real array written through the XML writer,
// read back by the document's array reader.
#include "libdatacore/results/writeArray.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "libdatacore/foundation/KRODOMDocument.h"

namespace {

TEST(writeArray, RealArrayOnOneLineAndBack) {
  KROArray<double> values(0.0, 2);
  values.addAsLast(0.5);
  values.addAsLast(-2);
  values.addAsLast(1e-3);
  KROArray<double> empty(0.0, 2);
  std::ostringstream out;
  {
    KROUXMLostream w(out);
    w.startElem("M");
    EXPECT_EQ(writeArray(w, &values), 0);
    EXPECT_EQ(writeArray(w, &empty), 0);
    EXPECT_EQ(writeArray(w, nullptr), -2);
    w.endElem("M");
  }
  const std::string xml = out.str();
  EXPECT_NE(xml.find("<Array n=\"3\" type=\"real\"> 0.5 -2 0.001</Array>\n"), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<Array n=\"0\" type=\"real\"/>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<Array", xml.find("n=\"0\"")), std::string::npos) << xml;  // null: nothing

  KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                  static_cast<unsigned int>(xml.size()), "array.xml"};
  KROLangContext context;
  KRODOMDocument doc;
  ASSERT_EQ(KRODOMDocument::parseDocument(mem, 0, &context, doc), 0);
  DOM_Node first;
  DOM_Node second;
  ASSERT_EQ(doc.getFirstElementChild(doc.getDOMDocumentElement(), first), 0);
  ASSERT_EQ(doc.getNextElementSibling(first, second), 0);
  KROArray<double>* back = nullptr;
  ASSERT_EQ(doc.getContentArray(first, back), 0);
  ASSERT_EQ(back->numberOfElements(), 3);
  EXPECT_EQ(back->get(2), 1e-3);
  delete back;
  back = nullptr;
  ASSERT_EQ(doc.getContentArray(second, back), 0);
  EXPECT_EQ(back->numberOfElements(), 0);
  delete back;
}

}  // namespace
