// The basic statistics model over small flat files: what initialize accepts
// and refuses and how it stacks the filters, the extreme values, the
// progress steps, the split partitions, a field that needs two passes, the
// sample with output, output alone, failing writes, and set-up done twice.
#include "statistic/KROBStatisticModel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KRODescQuantSampleParameters.h"
#include "libdatacore/dataaccess/KROFlatFileDataCursor.h"
#include "libdatacore/dataaccess/KROFlatFileOutputCursor.h"
#include "libdatacore/dataaccess/KROInSampleFilter.h"
#include "libdatacore/dataaccess/KROInSortFilter.h"
#include "libdatacore/dataaccess/KROInStatisticsFilter.h"
#include "libdatacore/dataaccess/KROInputFilter.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROUFile.h"
#include "libdatacore/results/KRODDataSample.h"
#include "libdatacore/results/KRODDescrStatsQuantResult.h"
#include "libdatacore/results/KRODPartition.h"
#include "libdatacore/results/KRODQuantileResult.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using M = KROBStatisticModel;
using P = KRODescQuantSampleParameters;
using MP = KROMiningParameters;

// A flat-file record source that counts the rewinds reaching it.
class CountingSource : public KROFlatFileDataCursor {
 public:
  CountingSource(short& rc, std::istream& description)
      : KROFlatFileDataCursor(rc, description, "counted", KRO_CURSOR_MAIN, nullptr, 0) {}
  // The count goes up before the call is passed on, so a rewind that fails further down is counted
  // too.
  short rewind2() override {
    ++rewinds;
    return KROFlatFileDataCursor::rewind2();
  }
  int rewinds = 0;
};

// An output cursor whose writes fail from record `failFrom` on.
class FailingOutput : public KROFlatFileOutputCursor {
 public:
  // The description stream goes straight to the base class; the tests pass an empty one. The base
  // reports through rc, as a constructor has no return code.
  FailingOutput(short& rc, std::istream& in, const char* file, long failFrom)
      : KROFlatFileOutputCursor(rc, nullptr, in, "OUT", file), failFrom_(failFrom) {}
  short putRecord2() override {
    // Counting comes before the comparison, so failFrom 3 lets records 1 and 2 through and refuses
    // the third and those after it. A refused record does not reach the file.
    if (++puts_ >= failFrom_) return -2;
    return KROFlatFileOutputCursor::putRecord2();
  }

 private:
  long failFrom_;
  long puts_ = 0;
};

// The model and its parameters live in static variables, so a test inherits whatever the one
// before it left. The fixture clears the parameters before and after each test and owns the
// objects they point to. The helpers build a source, name lists, a result and an output cursor and
// enter them in the parameters; run() then drives the model over them.
class StatModelTest : public ::testing::Test {
 protected:
  void SetUp() override { clearParameters(); }
  void TearDown() override {
    // An initialize without a record source undoes what the last one made.
    clearParameters();
    M::initialize();
    M::ivSeed = 0;
    M::ivTotalNumRecords = 0;
    // The initialize above is refused for want of a record source and reports that; taking the
    // messages drops the report.
    messages.take();
  }

  // Resets the pointers without freeing anything: the objects belong to the fixture's vectors, or
  // to the test. It is static and can be called between the cases of one test, which then enter
  // the objects they need again.
  static void clearParameters() {
    MP::pcvDataSourceInput = nullptr;
    MP::pcvOutputCursor = nullptr;
    MP::pcvOptions = nullptr;
    MP::pcvSettingsName = nullptr;
    MP::pcvMiningSettings = nullptr;
    P::pcvResultFile = nullptr;
    P::pcvResult = nullptr;
    P::pcvOutputFields = P::pcvStatsFields = P::pcvSampleFields = P::pcvQuantileFields = nullptr;
    P::pcvBivarStatField = nullptr;
    P::cvSampleSize = P::cvSampleType = P::cvNbExtremeValues = P::cvComplementOfSample = 0;
    P::pcvQuantileLimits = nullptr;
  }

  std::string path(const std::string& name) const { return dir.path() + "/" + name; }

  // A flat-file source over the records (one line each) with the fields'
  // entries of a description ("A\ncont single 1 1 3\n..."), as the mining
  // parameters would hold it.
  KRODataSourceInput* source(const std::vector<std::string>& records, long recordLength,
                             long nbFields, const std::string& fields) {
    // The line break counts towards the record length: " 25 aa" is 6 characters, 7 with its break,
    // which is the length twoFields passes. An empty list makes an empty file.
    std::string data;
    for (const std::string& r : records) data += r + "\n";
    writeFile(path("records.txt"), data);
    // The entries follow one another line by line. The fields text must end with a line break, or
    // "computed-fields" would run into its last line.
    std::istringstream description("data\ndatatype ZUVFILE\ndatafiles 1\n" + path("records.txt") +
                                   "\nrecllen " + std::to_string(recordLength) +
                                   "\ndatafields " + std::to_string(nbFields) + "\n" + fields +
                                   "computed-fields 0\nrecord-filter-disjunctions 0\n");
    KRODataSourceInput* s = nullptr;
    EXPECT_EQ(KRODataCursorAux::createDataSourceInput(description, s, KRO_CURSOR_MAIN), 0);
    // The fixture owns the source and the parameters just point to it. Earlier sources stay alive
    // until the test ends, so a test may call this repeatedly; the records file, however, is
    // overwritten by each call.
    sources.emplace_back(s);
    MP::pcvDataSourceInput = s;
    return s;
  }

  // The records "x c" of a numeric A (column 1 to 3) and a categorical C
  // (column 5 to 6).
  KRODataSourceInput* twoFields(const std::vector<std::string>& records,
                                const char* numeric = "cont single 1 1 3 nb-buckets 4 "
                                                      "lowest-highest-limits 0 40") {
    // With the default entry, A has 4 buckets over 0 to 40, each 10 wide, so 25 falls into the one
    // from 20 to 30. The partition names expected further down rest on this layout. A caller that
    // passes a "num" entry gives no layout.
    return source(records, 7, 2, std::string("A\n") + numeric + "\nC\ncat single 1 5 6\n");
  }

  // The array lives until the test ends, so the parameters may point to it. The const_cast merely
  // fits the literals to the element type; writing through the elements would be undefined.
  KROArray<char*>* names(std::initializer_list<const char*> list) {
    auto* a = new KROArray<char*>(nullptr, 2);
    for (const char* n : list) a->addAsLast(const_cast<char*>(n));
    lists.emplace_back(a);
    return a;
  }

  KRODDescrStatsQuantResult* result() {
    // The start value -9 is neither success nor the usual -2, so a constructor that leaves rc
    // alone is noticed.
    short rc = -9;
    auto* r = new KRODDescrStatsQuantResult(rc, "run", path("run.res").c_str());
    EXPECT_EQ(rc, 0);
    results.emplace_back(r);
    P::pcvResult = r;
    // The file name is borrowed from the result, so the two parameters must change together.
    P::pcvResultFile = r->resultFileName;
    return r;
  }

  // Makes a flat-file cursor with an empty description and enters it as the output. The cursor
  // stays in the fixture's list, so a later one can replace it in the parameters without
  // destroying it.
  KROOutputCursor* output(const char* file = "out.txt") {
    std::istringstream none;
    short rc = -9;
    outputs.push_back(std::make_unique<KROFlatFileOutputCursor>(rc, nullptr, none, "OUT",
                                                                path(file).c_str()));
    EXPECT_EQ(rc, 0);
    MP::pcvOutputCursor = outputs.back().get();
    return outputs.back().get();
  }

  // What a kernel does: initialize, open, passes (rewinding after each
  // pass that did not complete the statistics), close. The first negative
  // code or the last one.
  short run(int* passes = nullptr) {
    // A refused set-up returns before anything is opened, and *passes then keeps its old value.
    short rc = M::initialize();
    if (rc < 0) return rc;
    // The top of the filter stack exists only once initialize has built it, so it is fetched here
    // and not earlier.
    KRODataInput* input = M::pivDataInput;
    rc = input->open();
    if (rc < 0) return rc;
    // The size comes from the record source itself, not from the top filter. The model needs the
    // total for its progress steps.
    M::ivTotalNumRecords = M::pivDataSourceInput->getInputSize();
    int n = 0;
    if (M::ivStat == 0) {
      rc = M::doPassWithoutStats();
      n = 1;
    } else {
      // The limit of 8 ends the loop even if the model does not report a last pass.
      while (n < 8) {
        ++n;
        rc = M::doPrepass();
        // Leaving before the rewind means that the completing pass, or a failed one, is not
        // followed by another rewind.
        if (rc < 0 || M::ivLastStatPass == 1) break;
        input->rewind();
      }
    }
    // The input is closed after a failed pass as well, so a test can run again over the same
    // source.
    input->close();
    if (passes != nullptr) *passes = n;
    return rc;
  }

  // The names in the order of the result's partitions. No partition list gives an empty vector,
  // and a partition without a name gives an empty string.
  std::vector<std::string> partitionNames(const KRODDescrStatsQuantResult* r) const {
    std::vector<std::string> out;
    for (long i = 0; r->partitions != nullptr && i < r->partitions->numberOfElements(); ++i) {
      const char* n = r->partitions->get(i)->partitionName;
      out.push_back(n != nullptr ? n : "");
    }
    return out;
  }

  KROTestMessages messages;
  // Declared before the sources, results and outputs and therefore destroyed after them: the
  // directory outlasts the objects that use files in it.
  KROTestTempDir dir{"krostat"};
  std::vector<std::unique_ptr<KRODataSourceInput>> sources;
  std::vector<std::unique_ptr<KROArray<char*>>> lists;
  std::vector<std::unique_ptr<KRODDescrStatsQuantResult>> results;
  std::vector<std::unique_ptr<KROOutputCursor>> outputs;
};

// A is 25, 5, 27, 3, 12 and C is aa, bb, aa, cc, bb: two records each for aa and bb, one for cc.
const std::vector<std::string> kRecords = {" 25 aa", "  5 bb", " 27 aa", "  3 cc", " 12 bb"};

}  // namespace

// ---- set-up ----------------------------------------------------------------------

TEST_F(StatModelTest, WhatIsAskedForDecidesWhatRuns) {
  // The four flags say which field lists are filled; rc and messages are what initialize must
  // return and report.
  struct Case {
    bool stat, quant, sample, out;
    const char* options;
    long sampleType;
    short rc;
    std::vector<long> messages;
  };
  // A message does not always mean a refusal: the last case reports 7604 and still returns 0.
  const std::vector<Case> cases = {
      {false, false, false, false, nullptr, 0, -2, {7603}},
      {false, true, false, false, nullptr, 0, -2, {7605}},
      {false, true, false, true, nullptr, 0, -2, {7606}},
      {false, true, true, false, nullptr, 0, -2, {7607}},
      {false, true, true, true, nullptr, 0, -2, {7608}},
      {false, false, false, true, nullptr, 0, 0, {}},
      {false, false, true, false, nullptr, 1, 0, {}},
      {true, true, true, true, nullptr, 1, 0, {}},
      // The sample fields serve as statistics fields.
      {false, true, true, false, nullptr, 12, 0, {}},
      {false, true, true, false, "-a -explore -b", 1, 0, {}},
      // Explore without sample fields samples the statistics fields.
      {true, false, false, false, "-explore", 0, 0, {7604}},
  };
  twoFields(kRecords);
  result();
  for (const Case& c : cases) {
    // The source, the result and the output cursor are shared by the cases, so after clearing just
    // the pointers to them are entered again.
    clearParameters();
    MP::pcvDataSourceInput = sources.back().get();
    P::pcvResult = results.back().get();
    P::pcvResultFile = results.back()->resultFileName;
    if (c.stat) P::pcvStatsFields = names({"A"});
    if (c.quant) P::pcvQuantileFields = names({"A"});
    if (c.sample) P::pcvSampleFields = names({"A", "C"});
    if (c.out) {
      P::pcvOutputFields = names({"C"});
      // Made by the first case that needs it and reused by the later ones.
      if (outputs.empty()) output();
      MP::pcvOutputCursor = outputs.back().get();
    }
    MP::pcvOptions = const_cast<char*>(c.options);
    P::cvSampleType = c.sampleType;
    P::cvSampleSize = 2;
    const std::string what = std::to_string(c.stat) + std::to_string(c.quant) +
                             std::to_string(c.sample) + std::to_string(c.out) + " " +
                             (c.options != nullptr ? c.options : "") + " " +
                             std::to_string(c.sampleType);
    // No clean-up runs between the cases, so initialize also has to replace what the case before
    // it set up.
    EXPECT_EQ(M::initialize(), c.rc) << what;
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), c.messages) << what;
  }
  // The last case: explore made statistics fields the sample, of type 12,
  // the sample filter right on the record source.
  EXPECT_EQ(M::ivSampl, 1);
  // The case itself asked for type 0; initialize has put 12 in its place.
  EXPECT_EQ(M::ivSampleType, 12);
  ASSERT_NE(M::pivSampleFilter, nullptr);
  EXPECT_EQ(M::pivSampleFilter->lowerInput, sources.back().get());
  // Without quantile fields there is no sort filter, so the statistics filter is on top and reads
  // from the sample filter.
  EXPECT_EQ(M::pivDataInput, static_cast<KRODataInput*>(M::pivStatFilter));
}

// Records are pulled from the top filter down through lowerInput, so the order decides what a
// filter sees. With sample type 1 the statistics filter reads the source directly; with type 12 it
// gets what the sample filter hands on.
TEST_F(StatModelTest, TheFiltersStackInTheirOrder) {
  KRODataSourceInput* s = twoFields(kRecords);
  result();
  P::pcvStatsFields = names({"A"});
  P::pcvQuantileFields = names({"A"});
  P::pcvSampleFields = names({"A"});
  P::cvSampleType = 1;
  P::cvSampleSize = 2;
  ASSERT_EQ(M::initialize(), 0);
  // Statistics and sort filters below, the sample filter on top.
  ASSERT_NE(M::pivSampleFilter, nullptr);
  EXPECT_EQ(M::pivDataInput, static_cast<KRODataInput*>(M::pivSampleFilter));
  EXPECT_EQ(M::pivSampleFilter->lowerInput, static_cast<KRODataInput*>(M::pivSortFilter));
  EXPECT_EQ(M::pivSortFilter->lowerInput, static_cast<KRODataInput*>(M::pivStatFilter));
  EXPECT_EQ(M::pivStatFilter->lowerInput, s);
  ASSERT_NE(M::pivSampleResult, nullptr);

  // Sample type 12: the sample filter reads the record source.
  P::cvSampleType = 12;
  // The parameters are otherwise unchanged: the sample type alone moves the sample filter from the
  // top to the bottom.
  ASSERT_EQ(M::initialize(), 0);
  EXPECT_EQ(M::pivSampleFilter->lowerInput, s);
  EXPECT_EQ(M::pivStatFilter->lowerInput, static_cast<KRODataInput*>(M::pivSampleFilter));
  EXPECT_EQ(M::pivDataInput, static_cast<KRODataInput*>(M::pivSortFilter));

  // Output alone: no filter at all.
  clearParameters();
  MP::pcvDataSourceInput = s;
  P::pcvOutputFields = names({"C", "A", "C"});
  output();
  ASSERT_EQ(M::initialize(), 0);
  EXPECT_EQ(M::pivDataInput, s);
  // The set-ups before this one had a statistics filter, so initialize must also clear the pointer
  // when none is needed.
  EXPECT_EQ(M::pivStatFilter, nullptr);
  // Three names were given, C twice; the repeated one is gone.
  EXPECT_EQ(M::pivOutputFields->numberOfElements(), 2);
}

TEST_F(StatModelTest, InitializeRefusesWhatCannotRun) {
  twoFields(kRecords);
  KRODataSourceInput* s = sources.back().get();
  // A case breaks one thing in otherwise valid parameters. The function pointer takes lambdas
  // without captures, so they can reach just the static parameters; that is why the limits are
  // changed through pcvQuantileLimits. A null argument means that the message text is not looked
  // at.
  struct Case {
    const char* what;
    void (*set)();
    long message;
    const char* argument;
  };
  const std::vector<Case> cases = {
      {"no record source", [] { MP::pcvDataSourceInput = nullptr; }, 2531,
       "KROMiningParameters::pcvDataSourceInput"},
      {"no result", [] { P::pcvResult = nullptr; }, 2531,
       "KRODescQuantSampleParameters::pcvResult"},
      {"negative extreme values", [] { P::cvNbExtremeValues = -1; }, 7613, nullptr},
      {"output without a cursor", [] { MP::pcvOutputCursor = nullptr; }, 7611, nullptr},
      {"a percentage above 100", [] { P::pcvQuantileLimits->addAsLast(100.5); }, 7610,
       "100.500000"},
      {"a percentage below 0", [] { P::pcvQuantileLimits->addAsLast(-1e300); }, 7610, nullptr},
  };
  result();
  output();
  KROArray<double> limits(0.0, 2);
  for (const Case& c : cases) {
    clearParameters();
    MP::pcvDataSourceInput = s;
    P::pcvResult = results.back().get();
    P::pcvResultFile = P::pcvResult->resultFileName;
    P::pcvStatsFields = names({"A"});
    P::pcvQuantileFields = names({"A"});
    P::pcvOutputFields = names({"A"});
    MP::pcvOutputCursor = outputs.back().get();
    // The case before may have added a bad percentage to the shared array, so it is filled afresh.
    limits.removeAll();
    limits.addAsLast(0.0);
    limits.addAsLast(100.0);  // accepted
    P::pcvQuantileLimits = &limits;
    // This comes after the valid set-up, as it overwrites or extends part of it.
    c.set();
    EXPECT_EQ(M::initialize(), -2) << c.what;
    // The text is kept because taking it empties the collected messages, and two checks need it.
    const std::string text = messages.take();
    EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{c.message}) << c.what;
    if (c.argument != nullptr) {
      EXPECT_NE(text.find(c.argument), std::string::npos) << text;
    }
  }
  // Nothing refused: 0.
  clearParameters();
  MP::pcvDataSourceInput = s;
  P::pcvResult = results.back().get();
  P::pcvStatsFields = names({"A"});
  limits.removeAll();
  limits.addAsLast(100.0);
  P::pcvQuantileFields = names({"A"});
  P::pcvQuantileLimits = &limits;
  // The same source and result pass after the refusals, so a refused set-up does not block the
  // next one.
  EXPECT_EQ(M::initialize(), 0);
  // The array is local and is gone before TearDown runs, so the static pointer must not keep its
  // address.
  P::pcvQuantileLimits = nullptr;
}

TEST_F(StatModelTest, DuplicateNamesGoFirstOccurrenceKept) {
  KROArray<char*>* n = names({"A", "B", "A", "C", "B"});
  // The list is changed in place: of A, B, A, C, B the third and fifth entries go, and the order
  // of the rest stays.
  M::eliminateDuplicateFields(n);
  ASSERT_EQ(n->numberOfElements(), 3);
  EXPECT_STREQ(n->get(0), "A");
  EXPECT_STREQ(n->get(1), "B");
  EXPECT_STREQ(n->get(2), "C");
  // A null list is accepted.
  M::eliminateDuplicateFields(nullptr);
}

TEST_F(StatModelTest, TheSplitFieldIsMarkedAsGroupAmongItsKind) {
  twoFields(kRecords);
  result();
  P::pcvStatsFields = names({"A", "C"});
  P::pcvBivarStatField = const_cast<char*>("C");
  ASSERT_EQ(M::initialize(), 0);
  // The parameters' list is not touched; the model's own one has C once.
  EXPECT_EQ(P::pcvStatsFields->numberOfElements(), 2);
  // C is both a statistics field and the split field, yet the list has 2 names and not 3.
  EXPECT_EQ(M::pivStatFldNames->numberOfElements(), 2);
  ASSERT_EQ(M::pivDataInput->open(), 0);
  ASSERT_EQ(M::doPrepass(), 0);
  M::pivDataInput->close();
  ASSERT_EQ(M::pivDiscInd->numberOfElements(), 1);
  // The indicators are kept by kind of field. C is the one discrete field and has -3 as the split
  // field; A, the one continuous field, has 0.
  EXPECT_EQ(M::pivDiscInd->get(0), -3);
  EXPECT_EQ(M::pivContInd->get(0), 0);
}

// ---- passes ----------------------------------------------------------------------

TEST_F(StatModelTest, ExtremeValuesKeepTheLargestAndSmallest) {
  KRODataSourceInput* s = twoFields(kRecords);
  result();
  P::pcvStatsFields = names({"A"});
  P::pcvQuantileFields = names({"A"});
  P::cvNbExtremeValues = 3;
  ASSERT_EQ(M::initialize(), 0);
  // This is the field object the model reads its values from, so setting value and valid stands in
  // for reading a record. No input has to be opened.
  KRONumericField* a = s->numericFields->get(0);
  // After 5, 1, 9 the largest are 9, 5, 1; then 7 pushes out the 1. The smallest go from 1, 5, 9
  // to 1, 5, 7 and, with the second 1, to 1, 1, 5: equal values are kept side by side.
  for (double x : {5.0, 1.0, 9.0, 7.0, 1.0}) {
    a->value = x;
    a->valid = 1;
    M::keepExtremeValues();
  }
  a->valid = 0;
  M::keepExtremeValues();  // a missing value changes nothing
  const KROArray<double>* high = M::pivHighValues->get(0);
  const KROArray<double>* low = M::pivLowValues->get(0);
  ASSERT_EQ(high->numberOfElements(), 3);
  ASSERT_EQ(low->numberOfElements(), 3);
  EXPECT_EQ((std::vector<double>{high->get(0), high->get(1), high->get(2)}),
            (std::vector<double>{9, 7, 5}));
  EXPECT_EQ((std::vector<double>{low->get(0), low->get(1), low->get(2)}),
            (std::vector<double>{1, 1, 5}));
  // Still 1 after five valid values and a missing one, so it is a mark and not a count.
  EXPECT_EQ(M::pivValidValues->get(0), 1);
}

TEST_F(StatModelTest, ProgressMovesInStepsAboveOnePercent) {
  // The step logic works on the total, the record number and the last progress alone, so neither a
  // source nor a set-up is needed.
  M::ivTotalNumRecords = 1000;
  M::ivProgress = 0.0;
  std::vector<long> at;
  for (long r = 1; r <= 60; ++r) {
    M::ivRecNumber = r;
    const double before = M::ivProgress;
    M::handleProgressIndication();
    if (M::ivProgress != before) at.push_back(r);
  }
  // One percent of 1000 is 10 records, but record 10 changes nothing and record 11 does. The later
  // gaps are 10, 11, 10 and 11 records.
  EXPECT_EQ(at, (std::vector<long>{11, 21, 32, 42, 53}));
}

TEST_F(StatModelTest, AContinuousSplitFieldMakesPartitionsByBucket) {
  // S in bucket 3 ([20, 30)) first, then bucket 1 ([0, 10)).
  const std::vector<std::string> records = {" 25 aa", "  5 bb", " 27 aa", "  3 cc"};
  struct Case {
    std::vector<std::string> records;
    std::vector<std::string> partitions;
  };
  // Partitions come in the order in which their buckets first appear, not by value: 25 is read
  // before 5. The partition for missing values stands first although the blank A is in the second
  // record.
  const std::vector<Case> cases = {
      {records, {"[20 ; 30]", "[0 ; 10]"}},
      {{" 25 aa", "    bb", "  5 aa"}, {"Invalid Values", "[20 ; 30]", "[0 ; 10]"}},
  };
  for (const Case& c : cases) {
    clearParameters();
    twoFields(c.records);
    KRODDescrStatsQuantResult* r = result();
    P::pcvStatsFields = names({"C"});
    P::pcvBivarStatField = const_cast<char*>("A");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(partitionNames(r), c.partitions);
    EXPECT_STREQ(r->bivarStatsField, "A");
    ASSERT_NE(M::pivSegments, nullptr);
    // The missing values have no segment: the second case has three partitions but two segments.
    EXPECT_EQ(M::pivSegments->numberOfElements(), 2);
    // Segment 0 is the bucket from 20 to 30. The four records put 25 and 27 there, giving 2; the
    // three records put just 25 there, giving 2 - 1 = 1.
    EXPECT_EQ(M::pivSegments->get(0)->getFrequency(), 2 - static_cast<long>(c.records.size() == 3));
  }
}

TEST_F(StatModelTest, ACategoricalSplitFieldMakesAPartitionPerValue) {
  twoFields(kRecords);
  KRODDescrStatsQuantResult* r = result();
  P::pcvStatsFields = names({"A"});
  P::pcvBivarStatField = const_cast<char*>("C");
  ASSERT_EQ(run(), 0);
  // This is the order of first appearance and also the alphabetical one; these records do not tell
  // the two apart.
  EXPECT_EQ(partitionNames(r), (std::vector<std::string>{"aa", "bb", "cc"}));
  // Segment 1 is bb, found in the records with 5 and 12.
  EXPECT_EQ(M::pivSegments->get(1)->getFrequency(), 2);
}

TEST_F(StatModelTest, AFieldOfType4TakesTwoPassesWithOneRewindEach) {
  std::string data;
  for (const std::string& r : kRecords) data += r + "\n";
  writeFile(path("counted.txt"), data);
  // The cursor is built directly and not through createDataSourceInput, so the description starts
  // at the files and leaves out the data type lines.
  std::istringstream description("datafiles 1\n" + path("counted.txt") +
                                 "\nrecllen 7\ndatafields 2\nA\nnum single 1 1 3\n"
                                 "C\ncat single 1 5 6\n");
  short rc = -9;
  auto* counted = new CountingSource(rc, description);
  // Handed over before the check of rc, so that a failed check does not leak the source.
  sources.emplace_back(counted);
  ASSERT_EQ(rc, 0);
  MP::pcvDataSourceInput = counted;
  KRODDescrStatsQuantResult* r = result();
  P::pcvStatsFields = names({"A", "C"});
  ASSERT_EQ(M::initialize(), 0);
  EXPECT_EQ(M::ivLastStatPass, 0);
  ASSERT_EQ(M::pivDataInput->open(), 0);
  ASSERT_EQ(M::doPrepass(), 0);
  // The "num" entry gives no bucket layout, so one pass over the data does not complete the
  // statistics.
  EXPECT_EQ(M::ivLastStatPass, 0);
  EXPECT_EQ(counted->rewinds, 0);  // the caller rewinds
  ASSERT_EQ(M::pivDataInput->rewind(), 0);
  ASSERT_EQ(M::doPrepass(), 0);
  EXPECT_EQ(M::ivLastStatPass, 1);
  // The test asked for one rewind, so the other one that reached the source comes from the code
  // under test.
  EXPECT_EQ(counted->rewinds, 2);
  M::pivDataInput->close();
  EXPECT_EQ(partitionNames(r), std::vector<std::string>{"0"});
  // The test makes no call to save the result; the file is there once the last pass is done.
  EXPECT_TRUE(KROUFile::exists(path("run.res").c_str()));
  // Without the caller's rewind the next pass finds no record.
  clearParameters();
  twoFields(kRecords, "num single 1 1 3");
  result();
  P::pcvStatsFields = names({"A"});
  ASSERT_EQ(M::initialize(), 0);
  ASSERT_EQ(M::pivDataInput->open(), 0);
  ASSERT_EQ(M::doPrepass(), 0);
  // The first pass read to the end and nothing moved the input back, which is why callers must
  // rewind between passes.
  EXPECT_EQ(M::doPrepass(), -2);
  M::pivDataInput->close();
  EXPECT_EQ(KROTestMessages::count(messages.take(), 7614), 1);
}

TEST_F(StatModelTest, AnEmptyInputEndsEveryPassWith7614) {
  twoFields({});
  result();
  P::pcvStatsFields = names({"A"});
  ASSERT_EQ(M::initialize(), 0);
  ASSERT_EQ(M::pivDataInput->open(), 0);
  // The three kinds of pass treat an input without records as a failure, and each reports it once.
  EXPECT_EQ(M::doPrepass(), -2);
  EXPECT_EQ(M::doPass(0), -2);
  EXPECT_EQ(M::doPassWithoutStats(), -2);
  M::pivDataInput->close();
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), (std::vector<long>{7614, 7614, 7614}));
}

TEST_F(StatModelTest, ACountingPassWithoutStatisticsFilterIsTheLast) {
  KRODataSourceInput* s = twoFields(kRecords);
  // The model is wired by hand, without initialize: it reads the source directly and has no filter
  // that could ask for another pass.
  M::pivDataInput = s;
  M::pivStatFilter = nullptr;
  M::ivLastStatPass = 0;
  ASSERT_EQ(s->open(), 0);
  EXPECT_EQ(M::doPass(0), 0);
  EXPECT_EQ(M::ivLastStatPass, 1);
  EXPECT_EQ(M::ivRecNumber, 5);
  s->close();
  // Taken out again because initialize did not put it there; the clean-up should not meet an input
  // the model did not make.
  M::pivDataInput = nullptr;
}

TEST_F(StatModelTest, ASampleWithOutputWritesOnlyTheSampleRecords) {
  std::vector<std::string> records;
  for (int i = 0; i < 30; ++i) {
    char line[16];
    // Gives lines such as "  0 ev" and " 11 od", with the number right-aligned in columns 1 to 3
    // and the text in columns 5 and 6.
    std::snprintf(line, sizeof line, "%3d %s", i, i % 2 == 0 ? "ev" : "od");
    records.push_back(line);
  }
  twoFields(records);
  KRODDescrStatsQuantResult* r = result();
  P::pcvStatsFields = names({"A"});
  P::pcvSampleFields = names({"A", "C"});
  P::pcvOutputFields = names({"A", "C"});
  P::cvSampleType = 1;  // first-records
  P::cvSampleSize = 10;
  output();
  ASSERT_EQ(run(), 0);
  const std::vector<std::string> out = lines(readFile(path("out.txt")));
  ASSERT_EQ(out.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    char expected[16];
    // The output puts the number left-aligned in three columns with the text right behind it: the
    // input "  0 ev" becomes "0  ev".
    std::snprintf(expected, sizeof expected, "%-3d%s", i, i % 2 == 0 ? "ev" : "od");
    EXPECT_EQ(out[static_cast<size_t>(i)], expected);
  }

  // The statistics saw every record; the sample holds the first ten.
  EXPECT_EQ(r->numericFields->get(0)->continuousStatistics->nbValidValues, 30);
  const std::vector<std::string> file = lines(readFile(path("run.res")));
  ASSERT_GT(file.size(), 3u);
  EXPECT_EQ(file[2].size(), 225u);
  KROArray<KRODDataSample*> samples(nullptr, 2);
  ASSERT_EQ(KRODDataSample::loadDataSamples(path("run.res").c_str(), samples), 0);
  ASSERT_EQ(samples.numberOfElements(), 1);
  // The loaded sample belongs to the caller, as do the two matrices filled below.
  std::unique_ptr<KRODDataSample> sample(samples.get(0));
  KROMatrix0<char*>* texts = nullptr;
  KROMatrix0<double>* reals = nullptr;
  // Texts and numbers go to separate matrices with their own column numbers, so A is column 0 of
  // the one and C is column 0 of the other.
  ASSERT_EQ(sample->getTableAsMatrix(texts, reals), 0);
  std::unique_ptr<KROMatrix0<char*>> t(texts);
  std::unique_ptr<KROMatrix0<double>> v(reals);
  ASSERT_EQ(v->getNbRows(), 10);
  for (long i = 0; i < 10; ++i) {
    EXPECT_EQ(v->getValue(i, 0), static_cast<double>(i));
    char* c = t->getValue(i, 0);
    EXPECT_STREQ(c, i % 2 == 0 ? "ev" : "od");
    // The string from getValue has to be freed by the caller.
    delete[] c;
  }
}

TEST_F(StatModelTest, OutputAloneWritesEveryRecordAndAFailedWriteIsNoSuccess) {
  twoFields(kRecords);
  P::pcvOutputFields = names({"C", "A"});
  output();
  int passes = 0;
  // No result was entered in the parameters: output alone does without one.
  ASSERT_EQ(run(&passes), 0);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(lines(readFile(path("out.txt"))).size(), kRecords.size());

  std::istringstream none;
  short rc = -9;
  // Records 1 and 2 are written, and 3 to 5 are refused.
  outputs.push_back(std::make_unique<FailingOutput>(rc, none, path("failing.txt").c_str(), 3));
  MP::pcvOutputCursor = outputs.back().get();
  // The failure must survive to the return code although the pass goes on after it.
  EXPECT_EQ(run(), -2);
  // The pass read on to the end.
  EXPECT_EQ(M::ivRecNumber, 5);

  // In the pass with statistics the failed write ends the pass.
  outputs.push_back(std::make_unique<FailingOutput>(rc, none, path("failing2.txt").c_str(), 2));
  MP::pcvOutputCursor = outputs.back().get();
  // Statistics are asked for from here on, and they need a result.
  result();
  P::pcvStatsFields = names({"A"});
  EXPECT_EQ(run(), -2);
  // Writing fails from record 2 on, and unlike the pass without statistics this one stops there.
  EXPECT_EQ(M::ivRecNumber, 2);
}
