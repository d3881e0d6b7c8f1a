// Measures the input sort filter on generated records of 24 bytes (two
// numeric fields and two categorical ones: 8 + 4 + 8 + 4 bytes in the
// record buffer), sorted on one real key (kind R) and on a text and a real
// key (kind SR), 1,000,000 and 5,000,000 records; and the value quantiles
// of a filter without key over 10,000,000 values:
//   sort_bench [benchmark options]
// Each run reports its seconds and the peak resident memory of the process
// so far ("peak_MiB"); the records beyond the 64 MiB page in memory go to
// "krodr" page files in the temporary directory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROInSortFilter.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"

namespace {

// A source of n generated records: A and B reals, C and D texts drawn from
// 1000 and 16 values, all from one linear congruential sequence so that
// every run sees the same records.
class GeneratedSource : public KRODataSourceInput {
 public:
  explicit GeneratedSource(long records) : n_(records) {
    a = add(new KRONumericField("A", 12, KRO_FIELD_CONTINUOUS));
    c = add(new KROCategoricalField("C", 8, KRO_FIELD_CATEGORICAL));
    b = add(new KRONumericField("B", 12, KRO_FIELD_CONTINUOUS));
    d = add(new KROCategoricalField("D", 8, KRO_FIELD_CATEGORICAL));
    for (int i = 0; i < 1000; ++i) std::snprintf(texts_[i], sizeof texts_[i], "t%03d", (i * 617) % 1000);
  }
  ~GeneratedSource() override {
    delete a;
    delete b;
    delete c;
    delete d;
  }

  long getInputSize() override { return n_; }
  short open2() override {
    rewind2();
    return 0;
  }
  int skipRecord2(long k) override {
    position_ += k;
    return position_ < n_;
  }
  int getNextRecord2() override {
    if (position_ >= n_) {
      state = KRO_INPUT_END_OF_DATA;
      return 0;
    }
    ++position_;
    seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
    const unsigned long x = seed_ >> 17;
    a->value = static_cast<double>(x % 1000003) / 7.0;
    b->value = static_cast<double>((x >> 20) % 4099);
    c->setValue(texts_[x % 1000]);
    d->setValue(texts_[(x >> 10) % 16]);
    return 1;
  }
  short rewind2() override {
    position_ = 0;
    seed_ = 42;
    state = KRO_INPUT_OPEN;
    return 0;
  }
  void close2() override {}

  KRONumericField* a;
  KRONumericField* b;
  KROCategoricalField* c;
  KROCategoricalField* d;

 private:
  KRONumericField* add(KRONumericField* field) {
    numericFields->addAsLast(field);
    allFields->addAsLast(field);
    return field;
  }
  KROCategoricalField* add(KROCategoricalField* field) {
    categoricalFields->addAsLast(field);
    allFields->addAsLast(field);
    return field;
  }

  long n_;
  long position_ = 0;
  unsigned long long seed_ = 42;
  char texts_[1000][8];
};

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on this platform
}

// Opens (reading and sorting everything), then delivers every record.
void BM_SortRecords(benchmark::State& state) {
  const long n = state.range(0);
  const bool textKey = state.range(1) != 0;
  GeneratedSource source(n);
  for (auto _ : state) {
    KROInSortFilter filter(&source);
    if (textKey) {
      filter.setSortKey(source.c, 0);
      filter.setSortKey2(source.a, 0);
    } else {
      filter.setSortKey(source.a, 0);
    }
    if (filter.open() != 0) state.SkipWithError("open failed");
    long delivered = 0;
    double sum = 0;
    while (filter.getNextRecord()) {
      sum += source.b->value;
      ++delivered;
    }
    benchmark::DoNotOptimize(sum);
    if (delivered != n) state.SkipWithError("records lost");
    filter.close();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_SortRecords)
    ->ArgNames({"records", "kindSR"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Args({5000000, 0})
    ->Args({5000000, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// One pass collecting A, the rewind that sorts, and the quartiles.
void BM_ValueQuantiles(benchmark::State& state) {
  const long n = state.range(0);
  GeneratedSource source(n);
  KROArray<KRONumericField*> values(nullptr, 1);
  values.addAsLast(source.a);
  KROArray<double> quartiles(0.0, 3);
  for (double q : {25.0, 50.0, 75.0}) quartiles.addAsLast(q);
  for (auto _ : state) {
    KROInSortFilter filter(&source);
    filter.setSortValueFields(&values);
    filter.open();
    while (filter.getNextRecord()) {
    }
    filter.rewind();
    std::unique_ptr<KROArray<double>> q(filter.GetQuantiles(source.a, &quartiles));
    benchmark::DoNotOptimize(q->get(1));
    filter.close();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_ValueQuantiles)->Arg(10000000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
