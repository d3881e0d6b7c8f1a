// Measures a statistics run of the basic statistics model over 1,000,000
// generated records (three numeric fields, one categorical, separated by
// blanks): statistics of all four fields and the quartiles of the numeric
// ones, in one pass (their buckets are known before it). For reference it
// also times an outside tool computing mean, sample standard deviation and
// quartiles of the same three columns, when one is installed:
//   statistics_bench [benchmark options]
// bench/statistics_bench.sh installs the tool when it is missing, builds and
// runs this. No ordering between the two times is expected.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KRODescQuantSampleParameters.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUFile.h"
#include "libdatacore/results/KRODDescrStatsQuantResult.h"
#include "statistic/KROBStatisticModel.h"

namespace {

constexpr long kRecords = 1000000;

// The generated records, written once per process:
//    38 27875.82  49.5 south
struct Records {
  Records() {
    // Messages are formatted but not written between the timings.
    KROMsg::init(KRO_BENCH_CATALOG, "/dev/null");
    char* made = KROUFile::newTempFileName("stats");
    path = made != nullptr ? made : "";
    delete[] made;
    KROUFile::onTriggerRemove(path.c_str(), 1);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return;
    std::mt19937 random(20261226);
    std::uniform_int_distribution<int> age(18, 90);
    std::normal_distribution<double> income(45000.0, 15000.0);
    std::uniform_int_distribution<int> hours(10, 120);
    const char* const regions[] = {"north", "south", "east", "west", "centre"};
    std::uniform_int_distribution<int> region(0, 4);
    for (long i = 0; i < kRecords; ++i) {
      double x = income(random);
      x = x < 1000.0 ? 1000.0 : x > 99999.99 ? 99999.99 : x;
      std::fprintf(f, "%3d %8.2f %5.1f %-6s\n", age(random), x, hours(random) / 2.0,
                   regions[region(random)]);
    }
    ok = std::fclose(f) == 0;
  }
  std::string path;
  bool ok = false;
};

const Records& records() {
  static Records r;
  return r;
}

void BM_StatisticsRunWithQuartiles(benchmark::State& state) {
  const Records& data = records();
  if (!data.ok) {
    state.SkipWithError("the records could not be written");
    return;
  }
  using P = KRODescQuantSampleParameters;
  KROArray<char*> stats(nullptr, 4);
  KROArray<char*> quant(nullptr, 3);
  for (const char* n : {"AGE", "INCOME", "HOURS", "REGION"}) stats.addAsLast(const_cast<char*>(n));
  for (const char* n : {"AGE", "INCOME", "HOURS"}) quant.addAsLast(const_cast<char*>(n));
  KROArray<double> limits(0.0, 3);
  for (double q : {25.0, 50.0, 75.0}) limits.addAsLast(q);
  const std::string resultFile = data.path + ".res";
  KROUFile::onTriggerRemove(resultFile.c_str(), 1);
  for (auto _ : state) {
    std::istringstream description(
        "records\ndatatype ZUVFILE\ndatafiles 1\n" + data.path +
        "\nrecllen 26\ndatafields 4\n"
        "AGE\ncont single 1 1 3 nb-buckets 8 lowest-highest-limits 10 90\n"
        "INCOME\ncont single 1 5 12 bucket-limits 4 20000 40000 60000 80000\n"
        "HOURS\ncont single 1 14 18 nb-buckets 11 lowest-highest-limits 5 60\n"
        "REGION\ncat single 1 20 25\n"
        "computed-fields 0\nrecord-filter-disjunctions 0\n");
    KRODataSourceInput* made = nullptr;
    if (KRODataCursorAux::createDataSourceInput(description, made, KRO_CURSOR_MAIN) != 0) {
      delete made;
      state.SkipWithError("the description was not read");
      return;
    }
    std::unique_ptr<KRODataSourceInput> source(made);
    short rc = 0;
    auto result = std::make_unique<KRODDescrStatsQuantResult>(rc, "bench", resultFile.c_str());
    KROMiningParameters::pcvDataSourceInput = source.get();
    P::pcvResult = result.get();
    P::pcvResultFile = result->resultFileName;
    P::pcvStatsFields = &stats;
    P::pcvQuantileFields = &quant;
    P::pcvQuantileLimits = &limits;
    P::cvNbExtremeValues = 5;
    rc = KROBStatisticModel::initialize();
    if (rc == 0) rc = KROBStatisticModel::pivDataInput->open();
    KROBStatisticModel::ivTotalNumRecords = kRecords;
    if (rc == 0) rc = KROBStatisticModel::doPrepass();
    if (rc == 0 && KROBStatisticModel::ivLastStatPass != 1) rc = -2;
    if (KROBStatisticModel::pivDataInput != nullptr) KROBStatisticModel::pivDataInput->close();
    // The next initialize undoes the filters before the source goes.
    KROMiningParameters::pcvDataSourceInput = nullptr;
    P::pcvResult = nullptr;
    P::pcvResultFile = nullptr;
    P::pcvStatsFields = P::pcvQuantileFields = nullptr;
    P::pcvQuantileLimits = nullptr;
    KROBStatisticModel::initialize();
    if (rc < 0) {
      state.SkipWithError("the statistics run failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StatisticsRunWithQuartiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outside tool on the same file: mean, sample standard deviation and
// quartiles of the three numeric columns.
void BM_ReferenceToolMeanSdQuartiles(benchmark::State& state) {
  const Records& data = records();
  if (std::system("command -v datamash > /dev/null 2>&1") != 0) {
    state.SkipWithError("datamash is not installed (bench/statistics_bench.sh installs it)");
    return;
  }
  const std::string command =
      "datamash -W mean 1 sstdev 1 q1 1 median 1 q3 1 mean 2 sstdev 2 q1 2 median 2 q3 2 "
      "mean 3 sstdev 3 q1 3 median 3 q3 3 < " + data.path + " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("datamash failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReferenceToolMeanSdQuartiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
