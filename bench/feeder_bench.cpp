// Measures reading XML row records with KRODSingleRecordFeeder::
// setRecordValues alone: generated rows of 10 columns (4 categorical, 6
// numeric) in the order of the feeder's fields, as a scoring caller writes
// them with the row builders. The result is in rows per second
// (items_per_second); scoring one record adds the model's work to it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/RowGenerator.h"
#include "libdatacore/dataaccess/KRODSingleRecordFeeder.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"

namespace {

void BM_SetRecordValues(benchmark::State& state) {
  const KROBenchRows rows = kroBenchRows(4, 6, 1024, 20260101u);
  std::vector<std::unique_ptr<KROField>> owned;
  KROArray<KROField*> fields(nullptr, 2);
  for (const std::string& name : rows.categoricalNames) {
    owned.emplace_back(new KROCategoricalField(name.c_str(), 8, KRO_FIELD_CATEGORICAL));
    fields.addAsLast(owned.back().get());
  }
  for (const std::string& name : rows.numericNames) {
    owned.emplace_back(new KRONumericField(name.c_str(), 8, KRO_FIELD_CONTINUOUS));
    fields.addAsLast(owned.back().get());
  }
  KRODSingleRecordFeeder feeder;
  feeder.setFields(&fields);
  feeder.allValuesAreValid(0);
  // The first row is read once outside the loop: it is the only one that
  // may report, and it orders the field cache.
  feeder.setRecordValues(rows.rows[0].c_str());

  size_t i = 0;
  long bytes = 0;
  for (auto _ : state) {
    const std::string& row = rows.rows[i];
    const short rc = feeder.setRecordValues(row.c_str());
    benchmark::DoNotOptimize(rc);
    bytes += static_cast<long>(row.size());
    if (++i == rows.rows.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SetRecordValues);

}  // namespace

BENCHMARK_MAIN();
