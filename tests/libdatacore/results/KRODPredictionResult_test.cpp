// The prediction result: constructors, setters and getters, the legacy
// section written and read back (versions 6.1, 2.0, 1.0 and "10.0"), files
// that are cut, and saves that fail.
#include "libdatacore/results/KRODPredictionResult.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROUAtomicFile.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODRegion.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

// A null array and an empty one both give an empty vector, so a test that cares about the
// difference checks the pointer or the element count separately.
template <class T>
std::vector<T> valuesOf(const KROArray<T>* a) {
  std::vector<T> v;
  for (long i = 0; a != nullptr && i < a->numberOfElements(); ++i) v.push_back(a->get(i));
  return v;
}

// The partitions list holds a more general element type, hence the cast: an entry that is no
// KRODRegion gives null. The list itself must exist, as it is not checked, and the pointer
// returned still belongs to the result.
KRODRegion* regionAt(const KRODPredictionResult& r, long i) {
  return dynamic_cast<KRODRegion*>(r.partitions->get(i));
}

class PredictionResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    age = fields.continuous("age", 4, 0, 100, {18, 30, 41, 90});
    colour = fields.categorical("colour", {"red", "blue", "red"});
    file = dir.path() + "/pred.res";
  }

  // A result over age and colour, nothing else set.
  std::unique_ptr<KRODPredictionResult> makeResult(const std::string& fileName) {
    // Starting from 5, a value no test expects back, shows that the constructor really stored a 0
    // and did not just leave rc alone. The other tests do the same.
    short rc = 5;
    auto r = std::make_unique<KRODPredictionResult>(rc, "Prices", fileName.c_str(), 1);
    EXPECT_EQ(rc, 0);
    // Both lists are freed when this method returns while the result lives on, so the result may
    // depend on the fields but not on these list objects.
    auto n = kroListOf<KRONumericField*>({age});
    auto d = kroListOf<KROField*>({colour});
    EXPECT_EQ(r->initialize(n.get(), d.get(), nullptr, nullptr), 0);
    r->resultType = 16;
    return r;
  }

  // Every member set, two regions: a root with arrays and a leaf of type 4
  // whose arrays are missing, and no predicted field.
  std::unique_ptr<KRODPredictionResult> fullResult(const std::string& fileName) {
    // The values are chosen so that they can be told apart in the written text. Results read back
    // from it are compared with these same numbers, so a change here must be carried into the
    // expected section text.
    auto r = makeResult(fileName);
    r->sectionReal = 0.5;
    r->modelErrors[0] = 0.25;
    r->modelErrors[1] = 1;
    r->modelErrors[2] = 0.125;
    r->modelErrors[3] = 3.5;
    r->legacyNumberA = 7;
    r->categoricalValueCount = 3;
    r->legacyNumberB = 8;
    r->legacyNumberC = -9;
    r->meanPredictedValue = 12.5;
    // These members have no setter here, so release() hands the array over to the result. The
    // quantile setters below copy instead, which is why their lists are passed with get() and stay
    // owned by this method.
    r->legacyIntegersA = kroListOf<long>({4, 5}).release();
    r->legacyReals = kroListOf<double>({0.1}).release();
    auto labels = kroListOf<double>({0.25, 0.5, 0.75});
    r->setQuantileLabels(labels.get());
    auto q = kroListOf<double>({1, 2, 3});
    r->setQuantiles(q.get());
    short rc = 5;
    // The constructor adds the region to r->partitions by itself, so the pointer is neither stored
    // nor deleted here. Creation order is list order and also the order in the file: the root
    // comes first.
    auto* root = new KRODRegion(rc, "1", r.get(), KRO_REGION_BRANCH);
    EXPECT_EQ(rc, 0);
    root->weight = 0.75;
    root->legacyValue = 2;
    root->rootMeanSquaredError = 0.5;
    root->maxError = 4;
    root->centers = kroListOf<double>({1.5, 2}).release();
    // Empty on purpose, not null: it is written as "0 0", while the covariances, left null, are
    // written as "-1".
    root->variances = kroListOf<double>({}).release();
    auto* leaf = new KRODRegion(rc, "2", r.get(), KRO_REGION_QUANTILE);
    EXPECT_EQ(rc, 0);
    leaf->setParentName("1");
    leaf->normalizedError = -1;
    // The writer refuses a section while a field's statistics are marked incomplete, so this has
    // to come before any save.
    r->completeStatistics();
    return r;
  }

  // Writes into memory without touching the result's file. A failure is recorded but does not stop
  // the test, so the text returned may then be partial.
  static std::string sectionOf(const KRODPredictionResult& r) {
    std::ostringstream out;
    EXPECT_EQ(r.saveResultsV6(out), 0);
    return out.str();
  }

  // What follows the statistics section (which ends with the mining
  // settings count "-1").
  static std::string tailAfterStatistics(const std::string& text) {
    // The marker is four characters long, so at + 4 is the start of the next line. The first match
    // counts: no earlier line may consist of "-1" alone. Without a match the result is empty and
    // the comparison fails visibly.
    const std::string::size_type at = text.find("\n-1\n");
    return at == std::string::npos ? std::string() : text.substr(at + 4);
  }

  // Taking the messages also empties the collection, so each call gives just the numbers reported
  // since the last one. A test that provokes a message must fetch it before it checks for the
  // next.
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  KROTestMessages msgs;
  KROStatsFields fields;
  KROTestTempDir dir{"kropred"};
  std::string file;
  // Both are borrowed from the fields member and never deleted here. The results made in a test
  // are locals and go away before the fixture does.
  KRONumericField* age = nullptr;
  KROTestField* colour = nullptr;
};

TEST_F(PredictionResultTest, ConstructorsSetTheirDefaults) {
  short rc = 5;
  KRODPredictionResult r(rc, "Prices", "p.res", 0);
  EXPECT_EQ(rc, 0);
  EXPECT_STREQ(r.resultName, "Prices");
  EXPECT_STREQ(r.resultFileName, "p.res");
  EXPECT_EQ(r.formatVersion, 6.1);
  EXPECT_EQ(r.useMode, 0);
  EXPECT_EQ(r.categoricalValueCount, 1);
  EXPECT_EQ(r.predictedFieldName, nullptr);
  EXPECT_EQ(r.modelErrors[3], 0.0);
  EXPECT_EQ(r.quantiles, nullptr);
  EXPECT_EQ(r.categoricalPredictedValues, nullptr);
  // Naming a result does not initialize it; that takes a separate call, as in makeResult.
  EXPECT_EQ(r.initialized, 0);

  KRODPredictionResult test(rc, "T", "t.res", 1);
  EXPECT_EQ(test.useMode, 1);
  KRODPredictionResult empty;
  // The default constructor leaves the version at 0, unlike the one that takes a name, but a
  // categorical value count of 1 is common to both.
  EXPECT_EQ(empty.formatVersion, 0.0);
  EXPECT_EQ(empty.categoricalValueCount, 1);

  // A null file name is refused at once, with the same message number that a save without a file
  // name gives.
  KRODPredictionResult noFile(rc, "P", nullptr, 0);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(reported(), (Numbers{2024}));

  // A file that is not there.
  KRODPredictionResult missing(rc, (dir.path() + "/none.res").c_str());
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(reported(), (Numbers{2038}));
}

TEST_F(PredictionResultTest, SettersAndGetters) {
  auto r = makeResult(file);
  EXPECT_EQ(r->getPredictedFieldName(), nullptr);
  EXPECT_EQ(r->setPredictedFieldName("age"), 0);
  EXPECT_STREQ(r->getPredictedFieldName(), "age");
  // Setting the name also marks the field: age is the only numeric field, so its entry is 0.
  // Clearing the name below leaves this mark in place, and the getter falls back on it.
  EXPECT_EQ(r->numericIndicators->get(0), -2);
  // Without a stored name the first field marked predicted answers.
  EXPECT_EQ(r->setPredictedFieldName(nullptr), 0);
  EXPECT_EQ(r->predictedFieldName, nullptr);
  EXPECT_STREQ(r->getPredictedFieldName(), "age");
  // A name that is no field is reported and kept.
  EXPECT_EQ(r->setPredictedFieldName("price"), -2);
  EXPECT_STREQ(r->predictedFieldName, "price");
  EXPECT_EQ(reported(), (Numbers{2118}));

  auto a = kroListOf<double>({1, 2});
  r->setQuantileLabels(a.get());
  r->setQuantiles(a.get());
  r->setOriginalQuantiles(a.get());
  // Null drops the copy stored just before.
  r->setOriginalQuantiles(nullptr);
  EXPECT_EQ(r->originalQuantiles, nullptr);
  EXPECT_EQ(valuesOf(r->quantileLabels), (std::vector<double>{1, 2}));
  EXPECT_EQ(valuesOf(r->quantiles), (std::vector<double>{1, 2}));
  // One list was given to all three setters, so each must keep its own copy; a shared pointer
  // would end up with several owners.
  EXPECT_NE(r->quantiles, a.get());

  // The caller owns the list but not the regions in it. With no quantile region the list is empty,
  // not null.
  std::unique_ptr<KROArray<KRODRegion*>> none(r->getQuantileRegions());
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->numberOfElements(), 0);
  short rc = 0;
  new KRODRegion(rc, "1", r.get(), KRO_REGION_LEAF);
  auto* q = new KRODRegion(rc, "2", r.get(), KRO_REGION_QUANTILE);
  std::unique_ptr<KROArray<KRODRegion*>> found(r->getQuantileRegions());
  ASSERT_EQ(found->numberOfElements(), 1);
  EXPECT_EQ(found->get(0), q);
  // This constructor starts a region with weight 1, while the default constructor leaves it at 0.
  EXPECT_EQ(q->weight, 1.0);
  EXPECT_STREQ(q->parentName, "");

  KRODPredictionResult reader(rc, "x.res");
  EXPECT_EQ(reader.partitions, nullptr);
  // With no partitions list at all the getter answers null, so callers have to tell this apart
  // from an empty list.
  EXPECT_EQ(reader.getQuantileRegions(), nullptr);
}

TEST_F(PredictionResultTest, RegionConstructorsCopyWhatTheyAreGiven) {
  auto r = makeResult(file);
  r->completeStatistics();
  auto centers = kroListOf<double>({1, 2});
  short rc = 5;
  auto* region = new KRODRegion(rc, "3", r.get(), nullptr, nullptr, centers.get(), nullptr,
                                nullptr, nullptr, 0.5, KRO_REGION_CONSTANT);
  // Statistics that do not fit the result's fields: reported, not joined.
  EXPECT_EQ(rc, -2);
  EXPECT_FALSE(reported().empty());
  // find gives -1 for a region that is not in the list. Since it was not joined, the test still
  // owns it and must delete it; deleting a joined region would leave a dangling pointer in the
  // list.
  EXPECT_EQ(r->partitions->find(region), -1);
  EXPECT_STREQ(region->parentName, "");
  EXPECT_EQ(region->weight, 0.5);
  EXPECT_EQ(region->type, KRO_REGION_CONSTANT);
  // The centers are copied even though the constructor reported a failure, so the list passed in
  // stays with the caller.
  EXPECT_NE(region->centers, centers.get());
  EXPECT_EQ(valuesOf(region->centers), (std::vector<double>{1, 2}));
  EXPECT_EQ(region->covariances, nullptr);
  delete region;

  KRODRegion plain;
  EXPECT_EQ(plain.weight, 0.0);
  EXPECT_STREQ(plain.parentName, "");
  EXPECT_EQ(plain.result, nullptr);
}

TEST_F(PredictionResultTest, SectionWritesItsLinesAndReadsBackEqual) {
  auto r = fullResult(file);
  r->restText = kroNewStr("a note after the section\n");
  // The text after << is evaluated only when the assertion fails, so a passing check does not
  // empty the collected messages.
  ASSERT_EQ(r->save(), 0) << msgs.take();
  const std::string written = readFile(file);
  EXPECT_EQ(written.compare(0, 16, "KRO-RESULT-TYPE "), 0);
  EXPECT_NE(written.find("\nKRO-PREDICTION-RESULTS 6.1\n"), std::string::npos);
  // The first line holds useMode, the four model errors, legacyNumberA and categoricalValueCount;
  // the second holds legacyNumberB and legacyNumberC, with no predicted name after them. An array
  // is its count, a 0 and its elements, so {4, 5} becomes "2 0 4 5", and a null array is "-1".
  // Each region is a record followed by its centers, covariances and variances.
  EXPECT_EQ(tailAfterStatistics(written),
            "1 0.25 1 0.125 3.5 7 3\n"
            "8 -9\n"
            "12.5\n"
            "2 0 4 5\n"
            "-1\n"
            "1 0 0.1\n"
            "quantiles\n"
            "3 0 0.25 0.5 0.75\n"
            "3 0 1 2 3\n"
            "-1\n"
            "1 0.75 2 0.5 0 4 0 \n"
            "2 0 1.5 2\n"
            "-1\n"
            "0 0\n"
            "4 1 0 0 0 0 -1 1\n"
            "-1\n"
            "-1\n"
            "-1\n"
            "a note after the section\n");

  short rc = 5;
  KRODPredictionResult back(rc, file.c_str());
  ASSERT_EQ(rc, 0) << msgs.take();
  EXPECT_EQ(back.resultType, 16);
  EXPECT_EQ(back.formatVersion, 6.1);
  EXPECT_STREQ(back.resultName, "Prices");
  EXPECT_EQ(back.sectionReal, 0.5);
  EXPECT_EQ(back.useMode, 1);
  EXPECT_EQ(back.modelErrors[3], 3.5);
  EXPECT_EQ(back.categoricalValueCount, 3);
  EXPECT_EQ(back.legacyNumberC, -9);
  // A line "8 -9" with nothing after the numbers reads back as a null name, not as an empty one.
  EXPECT_EQ(back.predictedFieldName, nullptr);
  EXPECT_EQ(back.meanPredictedValue, 12.5);
  EXPECT_EQ(back.legacyIntegersB, nullptr);
  EXPECT_EQ(valuesOf(back.quantiles), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(back.originalQuantiles, nullptr);
  ASSERT_EQ(back.partitions->numberOfElements(), 2);
  const KRODRegion* root = regionAt(back, 0);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->partitionName, "1");
  // The root's record "1 0.75 2 0.5 0 4 0 " ends in a blank because its parent name is empty. The
  // leaf's ends in "-1 1": normalizedError, then the parent.
  EXPECT_STREQ(root->parentName, "");
  EXPECT_EQ(root->weight, 0.75);
  EXPECT_EQ(valuesOf(root->centers), (std::vector<double>{1.5, 2}));
  EXPECT_EQ(root->covariances, nullptr);
  ASSERT_NE(root->variances, nullptr);
  EXPECT_EQ(root->variances->numberOfElements(), 0);
  EXPECT_STREQ(regionAt(back, 1)->parentName, "1");
  EXPECT_EQ(regionAt(back, 1)->type, KRO_REGION_QUANTILE);
  EXPECT_STREQ(back.restText, "a note after the section\n");

  // Written again the file is the same; save(fstream&) writes the section.
  const std::string again = dir.path() + "/again.res";
  // Redirects the following saves to another file, so the first one stays available for
  // comparison.
  back.updateResultFile(again.c_str());
  ASSERT_EQ(back.save(), 0);
  EXPECT_EQ(readFile(again), written);
  // The stream is passed in unopened: save opens it on the result's own file and replaces what was
  // there. It must be closed before the file is read, or buffered text could be absent.
  std::fstream stream;
  ASSERT_EQ(back.save(stream), 0);
  stream.close();
  EXPECT_EQ(readFile(again), sectionOf(*r));
  EXPECT_TRUE(reported().empty());
}

// The data files are only read, never written. The expectations below follow their contents value
// by value, so a file and its checks have to change together.
std::string dataFile(const char* name) { return std::string(KRO_TEST_DATA_DIR) + "/results/" + name; }

TEST_F(PredictionResultTest, HandWrittenSectionsReadWithTheirDefaults) {
  short rc = 5;
  KRODPredictionResult v61(rc, dataFile("pred61.res").c_str());
  ASSERT_EQ(rc, 0) << msgs.take();
  EXPECT_EQ(v61.formatVersion, 6.1);
  EXPECT_EQ(v61.resultType, 16);
  EXPECT_EQ(v61.sectionReal, 0.5);
  EXPECT_EQ(v61.modelErrors[3], 0.125);
  EXPECT_EQ(v61.categoricalValueCount, 2);
  EXPECT_EQ(v61.legacyNumberC, 9);
  EXPECT_EQ(v61.predictedFieldName, nullptr);
  // No name is stored and no field is marked predicted, so the fallback finds nothing either.
  EXPECT_EQ(v61.getPredictedFieldName(), nullptr);
  EXPECT_EQ(v61.meanPredictedValue, 12.5);
  EXPECT_EQ(v61.legacyIntegersA, nullptr);
  EXPECT_EQ(valuesOf(v61.legacyReals), (std::vector<double>{0.5, 1.5}));
  EXPECT_EQ(valuesOf(v61.quantileLabels), (std::vector<double>{0.25, 0.5, 0.75}));
  EXPECT_EQ(v61.quantiles, nullptr);
  ASSERT_EQ(v61.partitions->numberOfElements(), 2);
  EXPECT_STREQ(regionAt(v61, 0)->parentName, "");
  EXPECT_EQ(regionAt(v61, 0)->normalizedError, 0.4);
  EXPECT_EQ(regionAt(v61, 1)->type, KRO_REGION_LEAF);
  EXPECT_STREQ(regionAt(v61, 1)->parentName, "1");
  EXPECT_EQ(regionAt(v61, 1)->discreteStatistics->get(0)->totalFrequency, 1);
  // Written again, byte for byte.
  EXPECT_EQ(sectionOf(v61), readFile(dataFile("pred61.res")));

  KRODPredictionResult v20(rc, dataFile("pred20.res").c_str());
  ASSERT_EQ(rc, 0) << msgs.take();
  // The version read is kept in the member, yet the writer below still puts out 6.1.
  EXPECT_EQ(v20.formatVersion, 2.0);
  EXPECT_EQ(v20.useMode, 1);
  EXPECT_STREQ(v20.predictedFieldName, "colour");
  EXPECT_EQ(v20.meanPredictedValue, 0.0);
  EXPECT_EQ(v20.quantileLabels, nullptr);
  EXPECT_EQ(valuesOf(v20.legacyIntegersB), (std::vector<long>{5}));
  ASSERT_EQ(v20.partitions->numberOfElements(), 1);
  EXPECT_EQ(regionAt(v20, 0)->weight, 1.0);
  // Written as 6.1: with the outlier-treatment line, the mean and the
  // quantile part.
  const std::string as61 = sectionOf(v20);
  EXPECT_NE(as61.find("KRO-PREDICTION-RESULTS 6.1\n"), std::string::npos);
  // In order: outlier treatment 0, the settings count -1, the error line starting with useMode 1,
  // the legacy numbers with the name colour, and a mean of 0, the default for a value the older
  // section does not carry.
  EXPECT_NE(as61.find("\n0\n-1\n1 0.5 0.25 1 0.125 7 2\n8 9 colour\n0\n"), std::string::npos);

  KRODPredictionResult v100(rc, dataFile("pred100.res").c_str());
  ASSERT_EQ(rc, 0) << msgs.take();
  // A file marked "10.0" ends up with version 6.1, unlike the 2.0 and 1.0 files, whose numbers are
  // kept.
  EXPECT_EQ(v100.formatVersion, 6.1);
  EXPECT_EQ(v100.outlierTreatment, 2);
  EXPECT_EQ(v100.categoricalValueCount, 1);
  EXPECT_EQ(v100.legacyNumberA, 6);
  EXPECT_EQ(v100.legacyNumberC, 9);
  EXPECT_EQ(v100.meanPredictedValue, 0.0);
  EXPECT_EQ(v100.quantileLabels, nullptr);
  ASSERT_EQ(v100.partitions->numberOfElements(), 1);
  EXPECT_EQ(regionAt(v100, 0)->type, KRO_REGION_LEAF);

  KRODPredictionResult v10(rc, dataFile("pred10.res").c_str());
  ASSERT_EQ(rc, 0) << msgs.take();
  EXPECT_EQ(v10.formatVersion, 1.0);
  EXPECT_EQ(v10.sectionReal, 0.25);
  EXPECT_EQ(v10.useMode, 0);
  // The 1.0 section supplies no count, so the constructor's default of 1 stands.
  EXPECT_EQ(v10.categoricalValueCount, 1);
  ASSERT_EQ(v10.partitions->numberOfElements(), 2);
  const KRODRegion* a = regionAt(v10, 0);
  EXPECT_EQ(a->legacyValue, 0.5);
  EXPECT_EQ(a->type, KRO_REGION_BRANCH);
  EXPECT_EQ(a->weight, 0.75);
  EXPECT_STREQ(a->parentName, "");
  EXPECT_EQ(valuesOf(a->centers), (std::vector<double>{1, 1.5}));
  ASSERT_NE(a->covariances, nullptr);
  // The difference between an empty and a null array holds for version 1.0 as well: covariances
  // are present with no elements, variances are null.
  EXPECT_EQ(a->covariances->numberOfElements(), 0);
  EXPECT_EQ(a->variances, nullptr);
  const KRODRegion* b = regionAt(v10, 1);
  EXPECT_EQ(b->legacyValue, 0.25);
  EXPECT_STREQ(b->parentName, "a");
  EXPECT_EQ(valuesOf(b->centers), (std::vector<double>{4}));
  EXPECT_EQ(b->discreteStatistics->get(0)->totalFrequency, 3);
  EXPECT_TRUE(reported().empty());
}

TEST_F(PredictionResultTest, ShortErrorLineAndCarriageReturns) {
  // An error line that ends after the four errors: the legacy values keep
  // their defaults, the quantile part of a later version is still read.
  std::string text = readFile(dataFile("pred61.res"));
  // This block runs from the error line to legacyReals. It is replaced as a whole, because after a
  // short error line the reader goes straight on to the quantile part.
  const std::string full = "0 0.5 0.25 1 0.125 7 2\n8 9\n12.5\n-1\n-1\n2 0 0.5 1.5\n";
  // Stops the test if the data file no longer has this block; replace would otherwise throw on a
  // position that was not found.
  ASSERT_NE(text.find(full), std::string::npos);
  std::string shortLine = text;
  shortLine.replace(shortLine.find(full), full.size(), "0 0.5 0.25 1 0.125\n");
  std::istringstream in(shortLine);
  short rc = 5;
  KRODPredictionResult r(rc, in, "x.res");
  ASSERT_EQ(rc, 0) << msgs.take();
  EXPECT_EQ(r.modelErrors[3], 0.125);
  EXPECT_EQ(r.legacyNumberA, 0);
  // The default here is 1, not 0, so a skipped value must not be overwritten with zero.
  EXPECT_EQ(r.categoricalValueCount, 1);
  EXPECT_EQ(r.meanPredictedValue, 0.0);
  EXPECT_EQ(r.legacyReals, nullptr);
  EXPECT_EQ(valuesOf(r.quantileLabels), (std::vector<double>{0.25, 0.5, 0.75}));
  EXPECT_EQ(r.partitions->numberOfElements(), 2);

  // CR LF line ends read alike, the predicted field name included.
  std::string named = text;
  named.replace(named.find("\n8 9\n"), 6, "\n8 9  price \n");
  std::string crlf;
  // Puts CR LF after each line, so a stray CR would show up in whatever stands last on a line,
  // such as the parent names and the predicted name checked below.
  for (const std::string& line : lines(named)) crlf += line + "\r\n";
  std::istringstream crlfIn(crlf);
  KRODPredictionResult fromCrlf(rc, crlfIn, "x.res");
  ASSERT_EQ(rc, 0) << msgs.take();
  EXPECT_STREQ(fromCrlf.predictedFieldName, "price");
  EXPECT_STREQ(regionAt(fromCrlf, 0)->parentName, "");
  EXPECT_STREQ(regionAt(fromCrlf, 1)->parentName, "1");
  // The writer puts one blank before the name, none after it, and plain line feeds, so the
  // expected text is brought to that form before comparing.
  named.replace(named.find("8 9  price \n"), 12, "8 9 price\n");
  EXPECT_EQ(sectionOf(fromCrlf), named);

  // A parent or predicted field name ending with a CR (read from "x\r\r\n")
  // would lose it on the way back: the writer refuses it, as a line feed.
  for (int which = 0; which < 2; ++which) {
    // Read afresh in each round, so the name changed in the first round cannot cause the refusal
    // in the second.
    std::istringstream again(crlf);
    KRODPredictionResult r(rc, again, "x.res");
    ASSERT_EQ(rc, 0) << msgs.take();
    // A reference to the member itself, so that freeing and assigning below replace the name
    // inside the result. The new text comes from kroNewStr because the result goes on to own it.
    char*& name = which == 0 ? regionAt(r, 1)->parentName : r.predictedFieldName;
    delete[] name;
    name = kroNewStr("up\r");
    std::ostringstream out;
    EXPECT_EQ(r.saveResultsV6(out), -2) << which;
    EXPECT_EQ(reported(), (Numbers{2213})) << which;
  }
}

TEST_F(PredictionResultTest, BrokenSectionsGiveTheirCodesAndKeepTheLocale) {
  const std::string v61 = readFile(dataFile("pred61.res"));
  const std::string v10 = readFile(dataFile("pred10.res"));
  // The numbers expected are 2001 for a tag that is absent or wrong, 2002 for a version that does
  // not fit, and 2038 for text that ends too early. A count of 1000000000000 with one element
  // after it must end as 2038 too, not in a failed allocation. If a marker for a cut is not found,
  // substr keeps the whole text and the case fails visibly.
  struct Case {
    const char* what;
    std::string text;
    Numbers messages;
  } cases[] = {
      {"empty", "", {2001}},
      {"wrong tag", "KRO-RESULT-TYPE 16\nKRO-DATA-SAMPLE-OFFSETS 0\nKRO-CLASSIFICATION-RESULTS 6.1\n",
       {2001}},
      {"1.0 without its clustering tag", "KRO-PREDICTION-RESULTS 1.0\nPrices\n", {2001}},
      {"1.0 of clustering version 2.0", "KRO-PREDICTION-RESULTS 1.0 KRO-CLUSTERING-RESULTS 2.0\n",
       {2002}},
      {"cut after the statistics", v61.substr(0, v61.find("0 0.5 0.25")), {2038}},
      {"cut inside the quantiles", v61.substr(0, v61.find("3 0 0.25")), {2038}},
      {"cut inside a region record", v61.substr(0, v61.rfind("3 0.25 0")), {2038}},
      {"cut inside a region array", v61.substr(0, v61.size() - 8), {2038}},
      {"1.0 cut in its records", v10.substr(0, v10.find("3 0.25 a")), {2038}},
      {"a huge array count", v61.substr(0, v61.find("2 0 1.5 2")) + "1000000000000 0 1\n", {2038}},
  };
  // German uses a decimal comma, so a reader relying on the current locale would stop at the point
  // in "0.5". The test needs this locale installed on the machine.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.utf8"), nullptr);
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    short rc = 5;
    KRODPredictionResult r(rc, in, "x.res");
    EXPECT_EQ(rc, -2) << c.what;
    EXPECT_EQ(reported(), c.messages) << c.what;
    // Checked after a failed read, since an early return is where restoring the caller's locale is
    // easily left out.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.utf8") << c.what;
  }
  // The C locale belongs to the whole process, so it must be put back for later tests. The loop
  // uses only EXPECT checks, so a failure there does not skip this line.
  std::setlocale(LC_NUMERIC, "C");
}

TEST_F(PredictionResultTest, EveryCutOfTheSectionsFailsCleanly) {
  // Each proper prefix either fails with -2 or, cut only in the last line
  // ends, reads whole; none crashes or leaks.
  for (const char* name : {"pred61.res", "pred10.res"}) {
    const std::string text = readFile(dataFile(name));
    // Starts at the empty text and stops one short of the whole. Each cut builds a new result, so
    // partly read members are destroyed at every stage of reading.
    for (std::string::size_type n = 0; n < text.size(); ++n) {
      std::istringstream in(text.substr(0, n));
      short rc = 5;
      KRODPredictionResult r(rc, in, "x.res");
      if (rc == 0) {
        // For a text of 500 bytes, only cuts at 497, 498 or 499 may still succeed; anything
        // shorter has lost data and must fail.
        EXPECT_GE(n, text.size() - 3) << name << " cut at " << n;
      } else {
        EXPECT_EQ(rc, -2) << name << " cut at " << n;
      }
    }
  }
  // Drops the messages of all the failed reads, whose numbers are not checked here.
  msgs.take();
}

TEST_F(PredictionResultTest, FailedSavesLeaveTheOldFile) {
  auto r = fullResult(file);
  writeFile(file, "old text\n");
  // A write that fails at the end.
  KROUAtomicFile::pcvBeforeCommit = [](std::fstream& out) { out.setstate(std::ios::badbit); };
  EXPECT_EQ(r->save(), -2);
  // The hook is static and would affect every later save, so it is cleared before anything else.
  // The check above is an EXPECT so that this line is reached even on failure.
  KROUAtomicFile::pcvBeforeCommit = nullptr;
  EXPECT_EQ(readFile(file), "old text\n");
  EXPECT_EQ(reported(), (Numbers{2023}));

  // Incomplete statistics stop the section.
  auto incomplete = makeResult(file);
  // The flag is changed through the fixture's field and the save notices it, so the result uses
  // the field itself and not a copy. It is set back afterwards because the fully set result shares
  // the field.
  colour->discreteStatistics->isComplete = 0;
  // Only the sign is checked: the exact code is left open, as is the message number below.
  EXPECT_LT(incomplete->save(), 0);
  colour->discreteStatistics->isComplete = 1;
  EXPECT_EQ(readFile(file), "old text\n");
  EXPECT_FALSE(reported().empty());

  // A missing directory: nothing made.
  const std::string lost = dir.path() + "/none/pred.res";
  r->updateResultFile(lost.c_str());
  EXPECT_EQ(r->save(), -2);
  // The save must create neither the file nor the directory above it; opening for reading would
  // succeed if both were there.
  EXPECT_FALSE(std::ifstream(lost).good());
  EXPECT_EQ(reported(), (Numbers{2023}));

  // Default constructed, so it has no file name, and save fails before there is anything to open.
  KRODPredictionResult unnamed;
  EXPECT_EQ(unnamed.save(), -2);
  EXPECT_EQ(reported(), (Numbers{2024}));
}

}  // namespace
