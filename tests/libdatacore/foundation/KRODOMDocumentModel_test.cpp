// A PMML-like model file read end to end: parsed with and without
// validation, re-written as UTF-16BE and parsed again with the forced
// encoding, and read through the typed readers each time.
#include "libdatacore/foundation/KRODOMDocument.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "libdatacore/foundation/kroTestFileToBuffer.h"
#include "tests/libdatacore/foundation/KRODOMTestFixture.h"

namespace {

// Keeps the file's bytes in buffer_ for the whole test, because mem_ merely points into them. Each
// test parses from mem_ and hands its document to readModel, so all ways of parsing are held to
// the same expectations.
class KRODOMModelTest : public KRODOMTestFixture {
 protected:
  void SetUp() override {
    KRODOMTestFixture::SetUp();
    int length = 0;
    // dom/clustering.xml: a valid model with an internal DTD subset.
    buffer_ = kroTestFileToBuffer(KRO_TEST_DATA_DIR "/dom/clustering.xml", &length);
    // A fatal failure here skips the test body, but TearDown still runs; delete[] on the null
    // pointer does nothing.
    ASSERT_NE(buffer_, nullptr);
    // The size is one less than the reported length, which keeps the buffer's last byte out of the
    // document.
    mem_ = KRODMemData{reinterpret_cast<const unsigned char*>(buffer_),
                       static_cast<unsigned int>(length - 1), "clustering.xml"};
  }
  void TearDown() override {
    delete[] buffer_;
    KRODOMTestFixture::TearDown();
  }

  // Reads the model the way the result readers do.
  void readModel(const KRODOMDocument& doc) {
    // The ASSERT macros leave just this method, so a test goes on after a failed read.
    DOM_Element root = doc.getDOMDocumentElement();
    ASSERT_EQ(doc.elementHasTagName(root, "PMML"), 1);
    KROString version;
    EXPECT_EQ(doc.getAttributeValue(root, "version", version), 0);
    EXPECT_STREQ(version.c_str(), "1.1");

    DOM_Node header;
    ASSERT_EQ(doc.getFirstElementChildWithName(root, "Header", header), 0);
    char* copyright = nullptr;
    // The text arrives decoded, with the accented letter as two UTF-8 bytes. The reader allocates
    // it and the caller frees it with delete[].
    EXPECT_EQ(doc.getAttributeValue(header, "copyright", copyright), 0);
    EXPECT_STREQ(copyright, "Caf\xc3\xa9 & Co");
    delete[] copyright;

    DOM_Element dictionary = doc.getUniqueElementByTagName("DataDictionary");
    long fields = 0;
    EXPECT_EQ(doc.getAttributeValue(dictionary, "numberOfFields", fields), 0);
    EXPECT_EQ(fields, 2);
    DOM_NodeList dataFields;
    ASSERT_EQ(doc.getElementsByTagName(dictionary, "DataField", dataFields), 0);
    ASSERT_EQ(dataFields.getLength(), 2u);
    DOM_Node value;
    // Extension children may come ahead of the first Value and have to be skipped.
    ASSERT_EQ(doc.getFirstElementChildWithoutName(dataFields.item(1), "Extension", value), 0);
    KROString v;
    doc.getAttributeValue(value, "value", v);
    EXPECT_STREQ(v.c_str(), "New York");

    DOM_Element model = doc.getUniqueElementByTagName("ClusteringModel");
    DOM_Node cluster;
    ASSERT_EQ(doc.getFirstElementChild(model, cluster), 0);
    DOM_Node realArray;
    DOM_Node stringArray;
    ASSERT_EQ(doc.getFirstElementChild(cluster, realArray), 0);
    ASSERT_EQ(doc.getNextElementSibling(realArray, stringArray), 0);
    KROArray<double>* reals = nullptr;
    ASSERT_EQ(doc.getContentArray(realArray, reals), 0);
    ASSERT_EQ(reals->numberOfElements(), 2);
    EXPECT_EQ(reals->get(0), 35.5);
    // The largest double has to survive the conversion from text exactly, without turning into
    // infinity.
    EXPECT_EQ(reals->get(1), DBL_MAX);
    delete reals;
    KROArray<KROString>* strings = nullptr;
    ASSERT_EQ(doc.getContentArray(stringArray, strings), 0);
    ASSERT_EQ(strings->numberOfElements(), 3);
    EXPECT_STREQ(strings->get(0).c_str(), "New York");
    EXPECT_STREQ(strings->get(2).c_str(), "say \"hi\"");
    delete strings;

    DOM_Node second;
    ASSERT_EQ(doc.getNextElementSiblingWithName(cluster, "Cluster", second), 0);
    DOM_Node intArray;
    ASSERT_EQ(doc.getFirstElementChild(second, intArray), 0);
    KROArray<long>* ints = nullptr;
    ASSERT_EQ(doc.getContentArray(intArray, ints), 0);
    ASSERT_EQ(ints->numberOfElements(), 3);
    EXPECT_EQ(ints->get(2), 9);
    delete ints;
  }

  char* buffer_ = nullptr;
  KRODMemData mem_{nullptr, 0, nullptr};
};

TEST_F(KRODOMModelTest, ReadWithAndWithoutValidation) {
  KROLangContext context;
  for (int validate = 0; validate <= 1; ++validate) {
    KRODOMDocument doc;
    ASSERT_EQ(KRODOMDocument::parseDocument(mem_, validate, &context, doc), 0) << messages();
    EXPECT_STREQ(doc.getEncodingStr().c_str(), "UTF-8");
    readModel(doc);
  }
  // Neither run may log a message, not even a warning from the validating one.
  EXPECT_EQ(messages(), "");
}

TEST_F(KRODOMModelTest, ReadAgainFromForcedUTF16BE) {
  KROLangContext context;
  // saveAsUTF16BE allocates the new buffer and leaves it to the caller, while first receives the
  // document it parsed on the way.
  KRODMemData utf16{nullptr, 0, nullptr};
  KRODOMDocument first;
  ASSERT_EQ(KRODOMDocument::saveAsUTF16BE(mem_, 1, &context, utf16, first), 0) << messages();
  KROLangContext forced;
  forced.forceUTF16BE = 1;
  KRODOMDocument doc;
  EXPECT_EQ(KRODOMDocument::parseDocument(utf16, 1, &forced, doc), 0) << messages();
  // The buffer is freed before the model is read, so the document must not refer back to its input
  // text.
  delete[] utf16.data;
  EXPECT_STREQ(doc.getEncodingStr().c_str(), "UTF-16BE");
  readModel(doc);
}

}  // namespace
