// The PMML Array element of integer, real and string arrays written through
// the XML writer, read back by the document's array reader.
#include "libdatacore/results/writeArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/results/KRODResult.h"

namespace {

// Parses xml and hands the document's element children to check.
template <class Check>
void parsed(const std::string& xml, Check check) {
  KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                  static_cast<unsigned int>(xml.size()), "array.xml"};
  KROLangContext context;
  KRODOMDocument doc;
  ASSERT_EQ(KRODOMDocument::parseDocument(mem, 0, &context, doc), 0) << xml;
  std::vector<DOM_Node> children;
  DOM_Node node;
  if (doc.getFirstElementChild(doc.getDOMDocumentElement(), node) == 0) {
    children.push_back(node);
    DOM_Node next;
    while (doc.getNextElementSibling(children.back(), next) == 0) children.push_back(next);
  }
  check(doc, children);
}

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
    EXPECT_EQ(writeArray(w, static_cast<const KROArray<double>*>(nullptr)), -2);
    w.endElem("M");
  }
  const std::string xml = out.str();
  EXPECT_NE(xml.find("<Array n=\"3\" type=\"real\"> 0.5 -2 0.001</Array>\n"), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<Array n=\"0\" type=\"real\"/>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<Array", xml.find("n=\"0\"")), std::string::npos) << xml;  // null: nothing

  parsed(xml, [](KRODOMDocument& doc, const std::vector<DOM_Node>& arrays) {
    ASSERT_EQ(arrays.size(), 2u);
    KROArray<double>* back = nullptr;
    ASSERT_EQ(doc.getContentArray(arrays[0], back), 0);
    ASSERT_EQ(back->numberOfElements(), 3);
    EXPECT_EQ(back->get(2), 1e-3);
    delete back;
    back = nullptr;
    ASSERT_EQ(doc.getContentArray(arrays[1], back), 0);
    EXPECT_EQ(back->numberOfElements(), 0);
    delete back;
  });
}

TEST(writeArray, IntArrayAndNull) {
  KROArray<long> values(0, 2);
  for (long v : {4L, 0L, -12L}) values.addAsLast(v);
  std::ostringstream out;
  {
    KROUXMLostream w(out);
    EXPECT_EQ(writeArray(w, &values), 0);
    EXPECT_EQ(writeArray(w, static_cast<const KROArray<long>*>(nullptr)), -2);
  }
  EXPECT_EQ(out.str(), "<Array n=\"3\" type=\"int\"> 4 0 -12</Array>\n");
}

// Strings go between double quotes, a quote inside as \"; markup characters
// are escaped by the writer. Everything the reader can tell apart comes
// back unchanged.
TEST(writeArray, StringArrayWrittenQuotedAndReadBack) {
  const char* texts[] = {"a", "b", "New York", "say \"hi\"", "x<y&z", ""};
  KROArray<char*> values(nullptr, 2);
  for (const char* t : texts) values.addAsLast(const_cast<char*>(t));
  std::ostringstream out;
  {
    KROUXMLostream w(out);
    w.startElem("M");
    EXPECT_EQ(writeArray(w, &values), 0);
    EXPECT_EQ(writeArray(w, static_cast<const KROArray<char*>*>(nullptr)), -2);
    w.endElem("M");
  }
  const std::string xml = out.str();
  EXPECT_NE(xml.find("<Array n=\"6\" type=\"string\"> \"a\" \"b\" \"New York\" \"say \\\"hi\\\"\""
                     " \"x&lt;y&amp;z\" \"\"</Array>"),
            std::string::npos)
      << xml;

  parsed(xml, [&](KRODOMDocument& doc, const std::vector<DOM_Node>& arrays) {
    ASSERT_EQ(arrays.size(), 1u);
    KROArray<char*>* back = nullptr;
    ASSERT_EQ(doc.getContentArray(arrays[0], back), 0);
    ASSERT_EQ(back->numberOfElements(), 6);
    for (long i = 0; i < 6; ++i) EXPECT_STREQ(back->get(i), texts[i]) << i;
    KRODResult::deleteStringvalArray(back);
  });
}

// The limit of the quoted form: a value ending in a backslash is written
// as it is, and its closing quote then reads as an escaped quote.
TEST(writeArray, ValueEndingInBackslashDoesNotReadBack) {
  KROArray<char*> values(nullptr, 2);
  values.addAsLast(const_cast<char*>("C:\\"));
  values.addAsLast(const_cast<char*>("d"));
  std::ostringstream out;
  {
    KROUXMLostream w(out);
    w.startElem("M");
    writeArray(w, &values);
    w.endElem("M");
  }
  EXPECT_NE(out.str().find("> \"C:\\\" \"d\"</Array>"), std::string::npos) << out.str();
  parsed(out.str(), [](KRODOMDocument& doc, const std::vector<DOM_Node>& arrays) {
    ASSERT_EQ(arrays.size(), 1u);
    KROArray<char*>* back = nullptr;
    doc.getContentArray(arrays[0], back);
    const bool same = back != nullptr && back->numberOfElements() == 2 &&
                      std::strcmp(back->get(0), "C:\\") == 0;
    EXPECT_FALSE(same);
    KRODResult::deleteStringvalArray(back);
  });
}

}  // namespace
