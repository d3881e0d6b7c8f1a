// The RBFModel document of the prediction result: written against a golden
// document, read back (region types, positions, arrays, the value texts of
// the predicted field, the renumbered indicators), the quantile elements,
// broken documents, second reads and failing saves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KRODMemData.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/foundation/KROLangContext.h"
#include "libdatacore/foundation/KROUXMLostream.h"
#include "libdatacore/results/KRODPredictionResult.h"
#include "libdatacore/results/KRODRegion.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

std::string dataFile(const char* name) { return std::string(KRO_TEST_DATA_DIR) + "/results/" + name; }

// Holds a pointer into text and copies nothing, so the string must stay alive and unchanged while
// the data is in use.
KRODMemData memOf(const std::string& text) {
  return KRODMemData{reinterpret_cast<const unsigned char*>(text.data()),
                     static_cast<unsigned int>(text.size()), "model.xml"};
}

// Gives null when the partition at i is not a region, so tests that are not sure of the type check
// the pointer first.
KRODRegion* regionAt(const KRODPredictionResult& r, long i) {
  return dynamic_cast<KRODRegion*>(r.partitions->get(i));
}

// A null array and an empty one both give an empty vector. Where the difference matters, the tests
// check the pointer separately.
template <class T>
std::vector<T> valuesOf(const KROArray<T>* a) {
  std::vector<T> v;
  for (long i = 0; a != nullptr && i < a->numberOfElements(); ++i) v.push_back(a->get(i));
  return v;
}

// Looks for the tool first, so that a machine without it gets a clear message instead of a
// seemingly broken document. The check covers well-formed XML; with --noout nothing is printed for
// a good file.
bool xmllintAccepts(const std::string& path) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    ADD_FAILURE() << "xmllint is not installed (package libxml2-utils)";
    return false;
  }
  return std::system(("xmllint --noout '" + path + "'").c_str()) == 0;
}

class PredictionDocumentTest : public ::testing::Test {
 protected:
  // The fields cover the cases the document has to tell apart: continuous, categorical and
  // discrete numeric. One value of p contains quotation marks, which need escaping in the XML
  // attributes and in the string array.
  void SetUp() override {
    a = fields.continuous("a", 2, 0, 10, {1, 6});
    b = fields.continuous("b", 2, 0, 10, {2, 3});
    c = fields.categorical("c", {"x", "y", "z"});
    d = fields.discreteNumeric("d", {1, 2});
    p = fields.categorical("p", {"cheap", "say \"hi\""});
    file = dir.path() + "/model.xml";
  }

  // Regions 1 (type 0, a root with centers), 2 (constant, no arrays), 3
  // (leaf), a quantile region q and 14 (type 1); p is predicted.
  std::unique_ptr<KRODPredictionResult> exampleResult() {
    short rc = 5;
    auto r = std::make_unique<KRODPredictionResult>(rc, "Prices", file.c_str(), 0);
    auto n = kroListOf<KRONumericField*>({a, b});
    // p is third in this list, so its entry in discreteIndicators is at position 2, which a later
    // test changes by that number.
    auto dl = kroListOf<KROField*>({c, d, p});
    EXPECT_EQ(r->initialize(n.get(), dl.get(), nullptr, nullptr), 0);
    r->resultType = 16;
    EXPECT_EQ(r->setPredictedFieldName("p"), 0);
    r->categoricalValueCount = 2;
    r->meanPredictedValue = 12.5;
    // A region attaches itself to the result passed to it, and the pointers here are just used to
    // fill it in. The order of creation is the order in partitions: 1, 2, 3, q, 14.
    auto* root = new KRODRegion(rc, "1", r.get(), KRO_REGION_BRANCH0);
    root->weight = 0.75;
    // release hands the list over to the region's raw pointer; without it the list would be freed
    // at the end of the statement. Two centers go with two variances and one covariance, one
    // center with one variance and an empty covariance list.
    root->centers = kroListOf<double>({1.5, 2}).release();
    root->variances = kroListOf<double>({0.25, 0.5}).release();
    root->covariances = kroListOf<double>({0.125}).release();
    // This region keeps null arrays, unlike region 14 below, whose arrays exist but are empty. The
    // two cases take different ways through the writer and must both give a readable document.
    auto* constant = new KRODRegion(rc, "2", r.get(), KRO_REGION_CONSTANT);
    constant->setParentName("1");
    auto* leaf = new KRODRegion(rc, "3", r.get(), KRO_REGION_LEAF);
    leaf->setParentName("1");
    leaf->centers = kroListOf<double>({3}).release();
    leaf->variances = kroListOf<double>({1}).release();
    leaf->covariances = kroListOf<double>({}).release();
    auto* quantile = new KRODRegion(rc, "q", r.get(), KRO_REGION_QUANTILE);
    // Fractions such as 0.5 and 0.125 are exact in binary, so the texts in the document can be
    // compared character by character.
    quantile->rootMeanSquaredError = 0.5;
    quantile->averageError = 0.25;
    quantile->maxError = 2;
    quantile->normalizedError = 0.125;
    auto* last = new KRODRegion(rc, "14", r.get(), KRO_REGION_BRANCH);
    last->setParentName("3");
    last->weight = 2;
    last->centers = kroListOf<double>({}).release();
    last->variances = kroListOf<double>({}).release();
    last->covariances = kroListOf<double>({}).release();
    EXPECT_EQ(rc, 0);
    // Must come before saving: a field whose statistics are not complete makes the whole save
    // fail, as the last test shows.
    r->completeStatistics();
    return r;
  }

  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  KROTestMessages msgs;
  KROStatsFields fields;
  KROTestTempDir dir{"krorbf"};
  std::string file;
  KRONumericField* a = nullptr;
  KRONumericField* b = nullptr;
  KROTestField* c = nullptr;
  KRONumericField* d = nullptr;
  KROTestField* p = nullptr;
};

TEST_F(PredictionDocumentTest, DocumentMatchesTheGoldenOne) {
  auto r = exampleResult();
  ASSERT_EQ(r->saveResultsXMLFile(file.c_str()), 0) << msgs.take();
  const std::string written = readFile(file);
  EXPECT_EQ(written, readFile(dataFile("rbfmodel.xml")));
  EXPECT_TRUE(xmllintAccepts(file));
  // Regions written without arrays now hold empty ones.
  ASSERT_NE(regionAt(*r, 1)->centers, nullptr);
  // Saving therefore changes the result: the null arrays of region 2 have been replaced.
  EXPECT_EQ(regionAt(*r, 1)->centers->numberOfElements(), 0);
  EXPECT_TRUE(reported().empty());
}

TEST_F(PredictionDocumentTest, GoldenDocumentReadsBack) {
  const std::string text = readFile(dataFile("rbfmodel.xml"));
  KRODPredictionResult r;
  ASSERT_EQ(r.loadResultXML(memOf(text), nullptr), 0) << msgs.take();
  EXPECT_EQ(r.resultType, 16);
  EXPECT_EQ(r.useMode, 2);
  EXPECT_EQ(r.formatVersion, 6.1);
  EXPECT_STREQ(r.resultName, "Prices");
  EXPECT_EQ(r.meanPredictedValue, 12.5);
  for (double e : r.modelErrors) EXPECT_EQ(e, -1.0);
  ASSERT_EQ(r.categoricalValueCount, 2);
  // The quotation marks come back without their escapes, so the text equals the one given to the
  // field.
  EXPECT_STREQ(r.categoricalPredictedValues->get(1), "say \"hi\"");
  EXPECT_STREQ(r.getPredictedFieldName(), "p");

  ASSERT_EQ(r.partitions->numberOfElements(), 4);
  // Region 1 was made as KRO_REGION_BRANCH0 and comes back as KRO_REGION_BRANCH, because the
  // document does not keep the two apart. Regions 2 and 3 never had a weight set and carry 1.
  const struct {
    const char* name;
    const char* parent;
    KRO_RegionType type;
    double weight;
    std::vector<double> centers;
  } expected[] = {{"1", "", KRO_REGION_BRANCH, 0.75, {1.5, 2}},
                  {"2", "1", KRO_REGION_CONSTANT, 1, {}},
                  {"3", "1", KRO_REGION_LEAF, 1, {3}},
                  {"14", "3", KRO_REGION_BRANCH, 2, {}}};
  for (long i = 0; i < 4; ++i) {
    const KRODRegion* region = regionAt(r, i);
    ASSERT_NE(region, nullptr);
    EXPECT_STREQ(region->partitionName, expected[i].name);
    EXPECT_STREQ(region->parentName, expected[i].parent);
    EXPECT_EQ(region->type, expected[i].type) << i;
    EXPECT_EQ(region->weight, expected[i].weight) << i;
    // Even the constant region has an array after reading, so valuesOf cannot hide a null pointer
    // here.
    ASSERT_NE(region->centers, nullptr);
    EXPECT_EQ(valuesOf(region->centers), expected[i].centers) << i;
  }
  EXPECT_EQ(valuesOf(regionAt(r, 0)->variances), (std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(valuesOf(regionAt(r, 0)->covariances), (std::vector<double>{0.125}));

  // Active fields are numbered by their value slots: a 0, b 1, c (three
  // values) 2, d 5; the predicted p keeps -2.
  EXPECT_EQ(valuesOf(r.numericIndicators), (std::vector<long>{0, 1}));
  // Slots add up over the fields in order: a and b take one each, c takes 2, 3 and 4 for its three
  // values, which puts d at 5. p takes none.
  EXPECT_EQ(valuesOf(r.discreteIndicators), (std::vector<long>{2, 5, -2}));

  // Written again: the same document, but for the quantile region, which
  // the document does not carry.
  const std::string again = dir.path() + "/again.xml";
  ASSERT_EQ(r.saveResultsXMLFile(again.c_str()), 0);
  EXPECT_EQ(readFile(again), text);
  EXPECT_TRUE(reported().empty());

  // A categorical field without values holds no value slot: d follows c.
  std::string noValues = text;
  noValues.replace(noValues.find("<Value value=\"x\"/><Value value=\"y\"/><Value value=\"z\"/>"),
                   54, "");
  const std::string cStats =
      "<Counts totalFreq=\"3\" invalidFreq=\"0\"/><DiscrStats><Array n=\"3\" type=\"int\"> 1 1 "
      "1</Array></DiscrStats>";
  // Checked before the replacement, since replace with a position that was not found would throw.
  ASSERT_NE(noValues.find(cStats), std::string::npos);
  // The statistics have to follow the missing values: with no value left to count, the three
  // records become invalid ones and the array of frequencies goes.
  noValues.replace(noValues.find(cStats), cStats.size(), "<Counts totalFreq=\"3\" invalidFreq=\"3\"/>");
  KRODPredictionResult variant;
  ASSERT_EQ(variant.loadResultXML(memOf(noValues), nullptr), 0) << msgs.take();
  // c starts at slot 2 but fills none, so d gets 2 as well.
  EXPECT_EQ(valuesOf(variant.discreteIndicators), (std::vector<long>{2, 2, -2}));
}

TEST_F(PredictionDocumentTest, WithoutNameOrCategoricalPrediction) {
  auto r = exampleResult();
  r->updateName(nullptr);
  // A continuous predicted field gives no value texts.
  r->discreteIndicators->replaceAtPosition(2, -1);
  // p has been set to -1 on the line above, so that a is the one predicted field when the document
  // is written.
  ASSERT_EQ(r->setPredictedFieldName("a"), 0);
  ASSERT_EQ(r->saveResultsXMLFile(file.c_str()), 0);
  const std::string text = readFile(file);
  EXPECT_NE(text.find("<RBFModel meanPredictedValue=\"12.5\" hasConstantRegions=\"1\""),
            std::string::npos);
  EXPECT_EQ(text.find("categoricalPredictedValues"), std::string::npos);
  KRODPredictionResult back;
  ASSERT_EQ(back.loadResultXML(memOf(text), nullptr), 0) << msgs.take();
  EXPECT_EQ(back.resultName, nullptr);
  EXPECT_EQ(back.categoricalValueCount, 0);
  EXPECT_EQ(back.categoricalPredictedValues, nullptr);
  EXPECT_STREQ(back.getPredictedFieldName(), "a");
  // b, c (3 values), d and the supplementary p.
  EXPECT_EQ(valuesOf(back.numericIndicators), (std::vector<long>{-2, 0}));
  // a is predicted and holds no slot, so counting starts at b with 0. c takes 1 to 3, d follows at
  // 4, and p keeps the -1 of a supplementary field.
  EXPECT_EQ(valuesOf(back.discreteIndicators), (std::vector<long>{1, 4, -1}));

  // Without regions: no Region element, hasConstantRegions "0"; such a
  // document does not read.
  short rc = 0;
  KRODPredictionResult bare(rc, "Bare", file.c_str(), 0);
  auto n = kroListOf<KRONumericField*>({a});
  ASSERT_EQ(bare.initialize(n.get(), nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(bare.saveResultsXMLFile(file.c_str()), 0);
  const std::string bareText = readFile(file);
  EXPECT_NE(bareText.find("hasConstantRegions=\"0\""), std::string::npos);
  EXPECT_EQ(bareText.find("<Region"), std::string::npos);
  KRODPredictionResult none;
  // The reader prints this complaint to standard output instead of reporting it as a message, so
  // it has to be captured there.
  testing::internal::CaptureStdout();
  EXPECT_EQ(none.loadResultXML(memOf(bareText), nullptr), -2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No Region tag\n");
}

TEST_F(PredictionDocumentTest, RegionPositionsFromTheirNames) {
  // The name is read as a leading integer: 1 gives position 0, other even numbers 1 and odd ones
  // 2. " -3x" counts as -3, and "abc" as 0. Numbers out of range stop at the limits of long, of
  // which the largest is odd and the smallest even. A remainder test against 1 alone would miss
  // -3, whose remainder is -1.
  const struct {
    const char* name;
    const char* position;
  } cases[] = {{"1", "0"},  {"2", "1"},     {"3", "2"},  {"14", "1"},
               {"0", "1"},  {"abc", "1"},   {" -3x", "2"}, {"+7", "2"},
               {"99999999999999999999999", "2"}, {"-99999999999999999999999", "1"}};
  short rc = 0;
  KRODPredictionResult r(rc, "P", file.c_str(), 0);
  auto n = kroListOf<KRONumericField*>({a});
  ASSERT_EQ(r.initialize(n.get(), nullptr, nullptr, nullptr), 0);
  for (const auto& c : cases) new KRODRegion(rc, c.name, &r, KRO_REGION_LEAF);
  r.completeStatistics();
  std::ostringstream out;
  {
    // The inner block ends the XML stream before the text is taken from out.
    KROUXMLostream xml(out);
    ASSERT_EQ(r.saveRegionsXML(xml), 0);
  }
  const std::string text = out.str();
  for (const auto& c : cases) {
    const std::string attrs =
        std::string("name=\"") + c.name + "\" parentName=\"\" position=\"" + c.position + "\"";
    EXPECT_NE(text.find(attrs), std::string::npos) << c.name;
  }
}

// The golden document with text inserted before the end of RBFModel.
std::string withInModel(const std::string& text, const std::string& insert) {
  // Searches without the closing bracket because the writer may break the line before it. The text
  // goes directly in front of the end tag, so it becomes the last content of the model.
  std::string s = text;
  s.insert(s.find("</RBFModel"), insert + "\n");
  return s;
}

TEST_F(PredictionDocumentTest, QuantileElements) {
  auto r = exampleResult();
  std::ostringstream out;
  {
    KROUXMLostream xml(out);
    xml.startElem("Quantiles");
    EXPECT_EQ(r->saveQuantilesXML(xml), 0);
    xml.endElem("Quantiles");
  }
  const std::string quantileRegion = out.str().substr(out.str().find("<QuantileRegion"));
  EXPECT_EQ(quantileRegion.substr(0, quantileRegion.find("<Partition")),
            "<QuantileRegion name=\"q\">\n<RBFErrors rootMeanSquaredError=\"0.5\" "
            "averageError=\"0.25\" maxError=\"2\" normalizedError=\"0.125\"/>\n");
  EXPECT_NE(quantileRegion.find("<Partition name=\"q\" size=\"0\">"), std::string::npos);

  const std::string golden = readFile(dataFile("rbfmodel.xml"));
  // Cuts the Partition element out of the written text, with 12 for the length of its end tag. The
  // cases below build their regions around it, so its statistics fit the fields of the document.
  const std::string partition = quantileRegion.substr(
      quantileRegion.find("<Partition"),
      quantileRegion.find("</Partition>") + 12 - quantileRegion.find("<Partition"));
  const std::string arrays =
      "<QuantileLabels><Array n=\"2\" type=\"real\"> 0.25 0.75</Array></QuantileLabels>"
      "<QuantileValues><Array n=\"2\" type=\"real\"> 10 20</Array></QuantileValues>";
  const std::string region =
      "<QuantileRegion name=\"q\"><RBFErrors rootMeanSquaredError=\"0.5\" averageError=\"0.25\" "
      "maxError=\"2\" normalizedError=\"0.125\"/>" + partition + "</QuantileRegion>";
  // rc is the code of readQuantilesXML alone. A document without labels simply has no quantiles
  // and gives 0; once labels are there, a missing values array, region, error figure or partition
  // gives -2.
  struct Case {
    const char* what;
    std::string text;
    short rc;
    long quantileRegions;
  } cases[] = {
      {"no QuantileLabels", golden, 0, 0},
      {"labels and values, no QuantileRegion", withInModel(golden, arrays), -2, 0},
      {"one QuantileRegion", withInModel(golden, arrays + region), 0, 1},
      {"no QuantileValues", withInModel(golden, arrays.substr(0, arrays.find("<QuantileValues")) + region), -2, 0},
      {"RBFErrors without maxError",
       withInModel(golden, arrays + "<QuantileRegion name=\"q\"><RBFErrors rootMeanSquaredError=\"0.5\" "
                                   "averageError=\"0.25\" normalizedError=\"0\"/>" + partition +
                               "</QuantileRegion>"),
       -2, 0},
      {"no Partition",
       withInModel(golden, arrays + "<QuantileRegion name=\"q\"><RBFErrors rootMeanSquaredError=\"0\" "
                                   "averageError=\"0\" maxError=\"0\" normalizedError=\"0\"/></QuantileRegion>"),
       -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KRODPredictionResult back;
    // The main reader accepts each of these documents, broken quantile part or not. It must run
    // first, because the quantile regions are added to a result that already has its fields.
    ASSERT_EQ(back.loadResultXML(memOf(c.text), nullptr), 0) << msgs.take();
    KRODOMDocument doc;
    const KROLangContext context;
    ASSERT_EQ(KRODOMDocument::parseDocument(memOf(c.text), 0, &context, doc), 0);
    EXPECT_EQ(back.readQuantilesXML(doc), c.rc);
    // The list is handed to the caller, who deletes it. A count of 0 after a failure shows that a
    // half-read region does not stay behind.
    std::unique_ptr<KROArray<KRODRegion*>> found(back.getQuantileRegions());
    ASSERT_EQ(found->numberOfElements(), c.quantileRegions);
    if (c.text != golden) {
      // The labels are read first and stay in the result even when a later part fails, so the rows
      // with -2 have them too.
      EXPECT_EQ(valuesOf(back.quantileLabels), (std::vector<double>{0.25, 0.75}));
    }
    if (c.quantileRegions == 1) {
      EXPECT_EQ(valuesOf(back.quantiles), (std::vector<double>{10, 20}));
      const KRODRegion* q = found->get(0);
      EXPECT_STREQ(q->partitionName, "q");
      EXPECT_EQ(q->maxError, 2);
      EXPECT_EQ(q->normalizedError, 0.125);
      // The QuantileRegion element has no weight, and the region is left at 0 instead of the 1
      // seen in ordinary regions.
      EXPECT_EQ(q->weight, 0.0);
    }
  }
}

TEST_F(PredictionDocumentTest, BrokenDocumentsGiveTheirCodes) {
  const std::string golden = readFile(dataFile("rbfmodel.xml"));
  // Replaces the first match in a copy of the golden document. A text that is not found fails the
  // test, since an unchanged document would otherwise be tested as if it were broken.
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string s = golden;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  std::string withoutPartition14 = golden;
  const auto p14 = withoutPartition14.find("<Partition name=\"14\"");
  // Removes the element from its start tag through its end tag, which is 13 characters long
  // because of the line break before the bracket.
  withoutPartition14.erase(p14, withoutPartition14.find("</Partition\n>", p14) + 13 - p14);
  const std::string region3 = "<Region name=\"3\" parentName=\"1\" position=\"2\" type=\"LEAF\" weight=\"1\" isConstant=\"0\"";
  // regionsLeft is the number of good regions read before the broken part: an error in region 3
  // leaves 2, one in region 14 leaves 3, and one in the value texts leaves 4 because the regions
  // come first. -1 skips the check.
  struct Case {
    const char* what;
    std::string text;
    long regionsLeft;
  } cases[] = {
      {"not XML", "<PMML", -1},
      {"no RBFModel", edit("<RBFModel ", "<TreeModel ").replace(golden.find("</RBFModel") + 2, 8, "TreeModel"), -1},
      {"an unknown region type", edit("type=\"LEAF\"", "type=\"leaf\""), 2},
      {"a region without type", edit(region3, "<Region name=\"3\" parentName=\"1\" weight=\"1\""), 2},
      {"a region without parent name", edit(region3, "<Region name=\"3\" type=\"LEAF\" weight=\"1\""), 2},
      {"a region without name", edit(region3, "<Region parentName=\"1\" type=\"LEAF\" weight=\"1\""), 2},
      {"a region without weight", edit(region3, "<Region name=\"3\" parentName=\"1\" type=\"LEAF\""), 2},
      {"a region weight that is no number", edit("weight=\"2\"", "weight=\"two\""), 3},
      {"a region without attributes", edit(region3, "<Region"), 2},
      {"a region without Variances", edit("<Variances\n><Array n=\"1\" type=\"real\"> 1</Array\n></Variances\n>", ""), 2},
      {"an unreadable center array", edit("> 1.5 2</Array", "> 1.5 x</Array"), 0},
      {"a region without Partition", withoutPartition14, 3},
      {"region statistics that do not fit",
       edit("<Partition name=\"2\" size=\"0\"><PartitionFieldStats field=\"c\"><Counts totalFreq=\"0\" invalidFreq=\"0\"/><Array n=\"0\" type=\"int\"/>",
            "<Partition name=\"2\" size=\"0\"><PartitionFieldStats field=\"c\"><Counts totalFreq=\"5\" invalidFreq=\"0\"/><Array n=\"5\" type=\"int\"> 1 1 1 1 1</Array>"),
       1},
      {"a value Array that is no Array",
       edit("<Array n=\"2\" type=\"string\"> \"cheap\" \"say \\\"hi\\\"\"</Array\n>", "<Values/>"), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KRODPredictionResult r;
    // Any negative code will do here; what matters more is that the region with the error is taken
    // away and the earlier ones are kept.
    EXPECT_LT(r.loadResultXML(memOf(c.text), nullptr), 0);
    msgs.take();
    if (c.regionsLeft >= 0) {
      ASSERT_NE(r.partitions, nullptr);
      EXPECT_EQ(r.partitions->numberOfElements(), c.regionsLeft);
    }
  }
}

TEST_F(PredictionDocumentTest, SecondReadEqualsTheFirstAndKeepsTheCallersFields) {
  const std::string golden = readFile(dataFile("rbfmodel.xml"));
  // A result given fields by its caller, then read from a document twice.
  auto r = exampleResult();
  // Reading replaces what the result held: five regions built by hand become the four of the
  // document, and the second read does not add four more.
  ASSERT_EQ(r->loadResultXML(memOf(golden), nullptr), 0) << msgs.take();
  const std::string first = dir.path() + "/first.xml";
  ASSERT_EQ(r->saveResultsXMLFile(first.c_str()), 0);
  ASSERT_EQ(r->loadResultXML(memOf(golden), nullptr), 0) << msgs.take();
  const std::string second = dir.path() + "/second.xml";
  ASSERT_EQ(r->saveResultsXMLFile(second.c_str()), 0);
  EXPECT_EQ(readFile(first), golden);
  EXPECT_EQ(readFile(second), golden);
  EXPECT_EQ(r->partitions->numberOfElements(), 4);
  // The caller's fields are alive and untouched.
  EXPECT_STREQ(c->name, "c");
  EXPECT_EQ(c->numberOfValues(), 3);
  // The result now uses a field of its own under the same name, so the pointer must differ from
  // the caller's. If reading reused or freed the caller's field, the checks above would touch
  // changed or dead memory.
  EXPECT_NE(r->findFieldByName("c"), c);
}

TEST_F(PredictionDocumentTest, FailedSavesLeaveTheTarget) {
  auto r = exampleResult();
  // A missing directory: -2, nothing made.
  const std::string lost = dir.path() + "/none/model.xml";
  // Neither a directory that does not exist nor a null name gives a message; the caller learns of
  // them from the -2 alone.
  EXPECT_EQ(r->saveResultsXMLFile(lost.c_str()), -2);
  EXPECT_FALSE(std::ifstream(lost).good());
  EXPECT_EQ(r->saveResultsXMLFile(nullptr), -2);
  EXPECT_TRUE(reported().empty());

  // ModelStats cannot be written (incomplete statistics): the document is
  // unfinished and the old file stays.
  writeFile(file, "old\n");
  // Makes the writer fail inside the document, after output has begun, which is the case where a
  // partly written file could replace the old one. The flag is set back at once so that the field
  // is left as it was found.
  c->discreteStatistics->isComplete = 0;
  EXPECT_EQ(r->saveResultsXMLFile(file.c_str()), -2);
  c->discreteStatistics->isComplete = 1;
  EXPECT_EQ(readFile(file), "old\n");
  EXPECT_EQ(reported(), (Numbers{2025}));
}

}  // namespace
