// Measures the record buffer on 1,000,000 records of 20 bytes (two numeric
// fields and a categorical one) under a memory limit of 1 MB, so that the
// records live in about twenty page files:
//   recbuf_bench [benchmark options]
// Fill stores the records in slot order; the retrievals read them back in
// slot order and in a random permutation. Each record of another page than
// the one in memory is one record transfer; no page is swapped per record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRORecordBuffer.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"

namespace {

constexpr long kRecords = 1000000;

struct Fields {
  KRONumericField a{"a", 12, KRO_FIELD_CONTINUOUS};
  KRONumericField b{"b", 12, KRO_FIELD_CONTINUOUS};
  KROCategoricalField c{"c", 10, KRO_FIELD_CATEGORICAL};
  KROArray<KROField*> list{nullptr, 3};
  Fields() {
    list.addAsLast(&a);
    list.addAsLast(&b);
    list.addAsLast(&c);
  }
  void set(long i) {
    a.value = static_cast<double>(i);
    b.value = static_cast<double>(i) * 0.5;
    static const char* const kValues[] = {"red", "green", "blue", "grey"};
    c.setValue(kValues[i % 4]);
  }
};

std::unique_ptr<KRORecordBuffer> newBuffer(Fields& f) {
  auto buffer = std::make_unique<KRORecordBuffer>(&f.list, kRecords);
  buffer->limitMemSizeMB(1);
  buffer->open();
  return buffer;
}

void fill(KRORecordBuffer& buffer, Fields& f) {
  for (long s = 0; s < kRecords; ++s) {
    f.set(s);
    buffer.storeRecord(s, &f.list);
  }
}

void BM_FillInSlotOrder(benchmark::State& state) {
  Fields f;
  for (auto _ : state) {
    state.PauseTiming();
    auto buffer = newBuffer(f);
    state.ResumeTiming();
    fill(*buffer, f);
    state.PauseTiming();
    buffer.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void retrieve(benchmark::State& state, bool random) {
  Fields f;
  auto buffer = newBuffer(f);
  fill(*buffer, f);
  std::vector<long> order(kRecords);
  std::iota(order.begin(), order.end(), 0L);
  if (random) std::shuffle(order.begin(), order.end(), std::mt19937(7));
  double sum = 0;
  for (auto _ : state) {
    for (long s : order) {
      buffer->retrieveRecord(s, &f.list);
      sum += f.a.value;
    }
  }
  benchmark::DoNotOptimize(sum);
  if (sum != static_cast<double>(state.iterations()) * (kRecords - 1) * kRecords / 2)
    state.SkipWithError("a record read back wrong");
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_RetrieveInSlotOrder(benchmark::State& state) { retrieve(state, false); }
void BM_RetrieveInRandomOrder(benchmark::State& state) { retrieve(state, true); }

}  // namespace

BENCHMARK(BM_FillInSlotOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RetrieveInSlotOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RetrieveInRandomOrder)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
