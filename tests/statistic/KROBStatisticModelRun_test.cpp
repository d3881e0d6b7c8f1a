// A whole statistics run as the sample kernel makes it: the bundled
// parameter file over the bundled 1,000 records, the result file read back
// by its type, and its figures against numbers worked out apart from the
// code (tests/data/statistic/statpass_expected.py). Then a run split by a
// field, set up twice, and the parameters' reset after it.
#include "statistic/KROBStatisticModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROInputFilter.h"
#include "libdatacore/dataaccess/KRODescQuantSampleParameters.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/results/KRODBasicPartition.h"
#include "libdatacore/results/KRODDescrStatsQuantResult.h"
#include "libdatacore/results/KRODQuantileResult.h"
#include "tests/support/KROTestFiles.h"

namespace {

using M = KROBStatisticModel;
using P = KRODescQuantSampleParameters;

struct NumericFigures {
  const char* field;
  long count;
  double mean;
  double variance;
  std::vector<double> quartiles;
  std::vector<double> largest;   // largest first
  std::vector<double> smallest;  // smallest first
};

// Printed by tests/data/statistic/statpass_expected.py.
const std::vector<NumericFigures> kNumeric = {
    {"AGE", 1000, 54.618, 446.6247007007007, {37.0, 55.0, 74.0}, {90.0, 90.0, 90.0},
     {18.0, 18.0, 18.0}},
    {"INCOME", 1000, 44497.09323, 199555721.5114417, {34998.12, 44764.1, 53796.66},
     {89909.92, 85074.27, 82056.49}, {4987.93, 6648.97, 7166.3}},
    {"HOURS", 1000, 32.886, 256.1126166166166, {19.0, 33.5, 47.0}, {60.0, 60.0, 59.5},
     {5.0, 5.0, 5.5}},
};
const std::vector<std::pair<std::string, long>> kRegions = {
    {"centre", 106}, {"east", 214}, {"north", 311}, {"south", 199}, {"west", 170}};

std::vector<double> values(const KROArray<double>* a) {
  std::vector<double> out;
  for (long i = 0; a != nullptr && i < a->numberOfElements(); ++i) out.push_back(a->get(i));
  return out;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want,
                const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], 1e-9 * std::fabs(want[i]) + 1e-12) << what << " " << i;
  }
}

// Put on top of the model's filters: before each record it reads the
// progress line of the status file and notes the record after which it
// changed.
class StatusWatch : public KROInputFilter {
 public:
  StatusWatch(KRODataInput* lower, std::string statusFile)
      : KROInputFilter(lower), file_(std::move(statusFile)), last_(progress()) {}
  int getNextRecord() override {
    const std::string now = progress();
    if (now != last_) {
      changedAfter.push_back(KROBStatisticModel::ivRecNumber);
      last_ = now;
    }
    return KROInputFilter::getNextRecord();
  }
  std::vector<long> changedAfter;

 private:
  // The status file: the call-stack count, its entries (the settings
  // name), mining class, phase, iteration, progress, ...
  std::string progress() const {
    const std::vector<std::string> l = lines(readFile(file_));
    return l.size() > 5 ? l[5] : "";
  }
  std::string file_;
  std::string last_;
};

class StatRunTest : public ::testing::Test {
 protected:
  StatRunTest() { KROMiningParameters::pcvCatalogPath = KRO_TEST_CATALOG; }
  ~StatRunTest() override {
    P::reinitStaticVars();
    M::initialize();  // undoes the last set-up (no record source any more)
  }

  // The bundled parameter file with its outputs in the test's directory,
  // each edit (from, to) applied to its text, read as the kernel reads it.
  short readParameters(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    std::string text = readFile(std::string(KRO_TEST_SAMPLES_DIR) + "/statpass/statpass.par");
    replaceAll(text, "build/", dir.path() + "/");
    replaceAll(text, "samples/", std::string(KRO_TEST_SAMPLES_DIR) + "/");
    for (const auto& e : edits) {
      const size_t at = text.find(e.first);
      EXPECT_NE(at, std::string::npos) << e.first;
      if (at != std::string::npos) text.replace(at, e.first.size(), e.second);
    }
    const std::string file = dir.path() + "/run.par";
    writeFile(file, text);
    std::string program = "statpass";
    char* argv[] = {&program[0], const_cast<char*>(file.c_str()), nullptr};
    return P::readParameterFile(2, argv, "");
  }

  // The kernel's passes; the first negative code or the last one.
  short run(int& passes) {
    short rc = M::initialize();
    if (rc < 0) return rc;
    KRODataInput* input = M::pivDataInput;
    rc = input->open();
    if (rc < 0) return rc;
    M::ivTotalNumRecords = M::pivDataSourceInput->getInputSize();
    passes = 0;
    while (passes < 8) {
      ++passes;
      rc = M::doPrepass();
      if (rc < 0 || M::ivLastStatPass == 1) break;
      input->rewind();
    }
    input->close();
    return rc;
  }

  static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }

  std::string path(const char* name) const { return dir.path() + "/" + name; }

  KROTestTempDir dir{"krostatrun"};
};

}  // namespace

TEST_F(StatRunTest, TheBundledRunGivesTheFiguresWorkedOutApart) {
  ASSERT_EQ(readParameters(), 0);
  int passes = 0;
  ASSERT_EQ(run(passes), 0);
  EXPECT_EQ(passes, 1);  // every bucket layout is known before the pass
  const std::string text = readFile(path("statpass.res"));
  EXPECT_EQ(text.rfind("KRO-RESULT-TYPE       20\n", 0), 0u);
  EXPECT_NE(text.find("\nKRO-DESCR-STATS-QUANT-RESULTS 2.0\n"), std::string::npos);

  KRODBasicDescrStatsResult* loaded = nullptr;
  KRO_ResultType type = 0;
  ASSERT_EQ(KRODBasicDescrStatsResult::load(path("statpass.res").c_str(), loaded, type), 0);
  std::unique_ptr<KRODBasicDescrStatsResult> owner(loaded);
  EXPECT_EQ(type, 20);
  auto* r = dynamic_cast<KRODDescrStatsQuantResult*>(loaded);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->partitions, nullptr);
  ASSERT_EQ(r->partitions->numberOfElements(), 1);
  EXPECT_STREQ(r->partitions->get(0)->partitionName, "0");
  EXPECT_EQ(r->bivarStatsField, nullptr);
  ASSERT_NE(r->quantileResults, nullptr);
  ASSERT_EQ(r->quantileResults->numberOfElements(), 3);

  for (const NumericFigures& f : kNumeric) {
    const long i = r->findFirstIndexOfField(r->numericFields, f.field);
    ASSERT_GE(i, 0) << f.field;
    const KROContinuousStatistics* s = r->numericFields->get(i)->continuousStatistics;
    ASSERT_NE(s, nullptr) << f.field;
    EXPECT_EQ(s->nbValidValues, f.count) << f.field;
    EXPECT_NEAR(s->getMean(), f.mean, 1e-12 * std::fabs(f.mean)) << f.field;
    EXPECT_NEAR(s->getVariance(), f.variance, 1e-9 * f.variance) << f.field;
    const KRODQuantileResult* q = r->getQuantileResult(f.field);
    ASSERT_NE(q, nullptr) << f.field;
    expectNear(values(q->quantileLimits), {25, 50, 75}, f.field);
    expectNear(values(q->quantileValues), f.quartiles, f.field);
    expectNear(values(q->highExtremeValues), f.largest, f.field);
    expectNear(values(q->lowExtremeValues), f.smallest, f.field);
  }
  KROField* region = r->findFieldByName("REGION");
  ASSERT_NE(region, nullptr);
  ASSERT_NE(region->discreteStatistics, nullptr);
  std::unique_ptr<KROArray<char*>> names(region->getAllStringValues());
  ASSERT_NE(names, nullptr);
  std::vector<std::pair<std::string, long>> frequencies;
  for (long v = 0; v < names->numberOfElements(); ++v) {
    frequencies.emplace_back(names->get(v), region->discreteStatistics->frequencies->get(v));
    delete[] names->get(v);
  }
  std::sort(frequencies.begin(), frequencies.end());
  EXPECT_EQ(frequencies, kRegions);
}

TEST_F(StatRunTest, TheStatusFileShowsTheProgressSteps) {
  ASSERT_EQ(readParameters(), 0);
  ASSERT_EQ(M::initialize(), 0);
  ASSERT_EQ(M::pivDataInput->open(), 0);
  M::ivTotalNumRecords = M::pivDataSourceInput->getInputSize();
  ASSERT_EQ(M::ivTotalNumRecords, 1000);
  KRODataInput* top = M::pivDataInput;
  StatusWatch watch(top, path("statpass.status"));
  M::pivDataInput = &watch;
  EXPECT_EQ(M::doPrepass(), 0);
  M::pivDataInput = top;
  top->close();
  ASSERT_GE(watch.changedAfter.size(), 5u);
  EXPECT_EQ(std::vector<long>(watch.changedAfter.begin(), watch.changedAfter.begin() + 5),
            (std::vector<long>{11, 21, 32, 42, 53}));
}

TEST_F(StatRunTest, ASplitRunSetUpTwiceAndTheResetAreClean) {
  ASSERT_EQ(readParameters({{"quantile-fields 3", "bivar-stat-field REGION\nquantile-fields 3"}}), 0);
  int passes = 0;
  ASSERT_EQ(run(passes), 0);
  ASSERT_NE(M::pivSegments, nullptr);
  EXPECT_EQ(M::pivSegments->numberOfElements(), 5);
  // Set up again over the same parameters (the split field was appended to
  // the model's list, not to theirs), then the reset frees what is theirs.
  EXPECT_EQ(P::pcvStatsFields->numberOfElements(), 4);
  ASSERT_EQ(M::initialize(), 0);
  EXPECT_EQ(M::pivSegments->numberOfElements(), 0);
  EXPECT_EQ(M::pivStatFldNames->numberOfElements(), 4);
}
