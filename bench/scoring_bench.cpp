// Measures the scoring functions of kroDemogrCluster.h on generated models:
//  - BM_Fetch: kroDemogrClusterApply_fetch on generated XML rows against a
//    model of 10 clusters x 10 fields (4 categorical, 3 discrete numeric of
//    10 values, 3 continuous of 10 buckets) and of 100 clusters x 100
//    fields (the same shares). Reports fetches per second, and beside them
//    what setRecordValues alone costs on the same rows with the handle's own
//    record reader (ns per row) and the ratio of the two, both measured in
//    turns over the same rows. distinct:1 runs the small model on rows
//    whose continuous values are never seen twice.
//  - BM_Open: kroDemogrClusterApply_openL and close of a generated document
//    of about 5 MB, against `xmllint --noout` on the same document (the
//    ratio of the two times).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cluster/KROClusterApplyHandle.h"
#include "cluster/kroDemogrCluster.h"
#include "libdatacore/dataaccess/KRODSingleRecordFeeder.h"
#include "libdatacore/dataaccess/kroRecordData.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

const int kValues = 10;   // values of a discrete field
const int kBuckets = 10;  // regular buckets of a continuous field
const int kMembers = 100;

struct Draw {
  unsigned long state;
  int next(int n) {
    state = state * 6364136223846793005UL + 1442695040888963407UL;
    return static_cast<int>((state >> 33) % static_cast<unsigned long>(n));
  }
};

struct Shape {
  int clusters, categorical, discrete, continuous;
};

std::string name(char kind, int i) { return std::string(1, kind) + std::to_string(i); }

// A ClusteringModel document of the shape; each cluster leans towards its
// own values and buckets, as a model converted from a mining run would, and
// has members in every field (counts, and for continuous slots the sums and
// squares of members at the slot's middle).
std::string modelDocument(const Shape& s) {
  Draw draw{29};
  const int slots = kBuckets + 2;
  const int nbDiscrete = s.categorical + s.discrete;
  const int nbFields = nbDiscrete + s.continuous;
  auto draws = [&](int n, int lean, int members) {
    std::vector<long> c(static_cast<std::size_t>(n), 0);
    for (int m = 0; m < members; ++m) c[static_cast<std::size_t>(draw.next(3) == 0 ? draw.next(n) : lean % n)]++;
    return c;
  };
  auto total = [](const std::vector<long>& c) {
    long t = 0;
    for (long v : c) t += v;
    return t;
  };
  auto array = [](const char* type, const std::vector<double>& v) {
    std::string a = "<Array n=\"" + std::to_string(v.size()) + "\" type=\"" + type + "\">";
    for (double x : v) a += " " + std::to_string(x);
    return a + "</Array>";
  };
  auto ints = [&](const std::vector<long>& c) {
    std::string a = "<Array n=\"" + std::to_string(c.size()) + "\" type=\"int\">";
    for (long v : c) a += " " + std::to_string(v);
    return a + "</Array>";
  };
  auto contArrays = [&](const std::vector<long>& c) {
    std::vector<double> sums, squares;
    for (int b = 0; b < slots; ++b) {
      const double mid = b * 10.0 - 5.0;
      sums.push_back(static_cast<double>(c[static_cast<std::size_t>(b)]) * mid);
      squares.push_back(static_cast<double>(c[static_cast<std::size_t>(b)]) * mid * mid);
    }
    return ints(c) + array("real", sums) + array("real", squares);
  };
  auto fieldName = [&](int i) {
    return i < s.categorical ? name('c', i)
                             : i < nbDiscrete ? name('d', i - s.categorical) : name('r', i - nbDiscrete);
  };
  std::vector<std::vector<std::vector<long>>> counts(static_cast<std::size_t>(s.clusters));
  std::vector<std::vector<long>> all(static_cast<std::size_t>(nbFields));
  for (int i = 0; i < nbFields; ++i)
    all[static_cast<std::size_t>(i)].assign(static_cast<std::size_t>(i < nbDiscrete ? kValues : slots), 0);
  for (int c = 0; c < s.clusters; ++c)
    for (int i = 0; i < nbFields; ++i) {
      counts[static_cast<std::size_t>(c)].push_back(
          i < nbDiscrete ? draws(kValues, c, kMembers) : draws(slots, 1 + c % kBuckets, kMembers));
      for (std::size_t v = 0; v < all[static_cast<std::size_t>(i)].size(); ++v)
        all[static_cast<std::size_t>(i)][v] += counts[static_cast<std::size_t>(c)].back()[v];
    }

  std::string dict, schema, stats, fields, clusters;
  for (int i = 0; i < nbDiscrete; ++i) {
    const bool numeric = i >= s.categorical;
    const std::string f = fieldName(i);
    dict += "<DataField name=\"" + f + "\" optype=\"categorical\"" +
            (numeric ? " x-isNumeric=\"1\">" : ">");
    for (int v = 0; v < kValues; ++v)
      dict += "<Value value=\"" + (numeric ? std::to_string(v) : "value" + std::to_string(v)) +
              "\"/>";
    dict += "</DataField>";
    schema += "<MiningField name=\"" + f + "\"/>";
    stats += "<UnivariateStats field=\"" + f + "\"><Counts totalFreq=\"" +
             std::to_string(total(all[static_cast<std::size_t>(i)])) + "\"/><DiscrStats>" +
             ints(all[static_cast<std::size_t>(i)]) + "</DiscrStats></UnivariateStats>";
    fields += "<ClusteringField field=\"" + f + "\"" + (numeric ? " similarityScale=\"2\"" : "") +
              "/>";
  }
  std::string intervals = "<Interval closure=\"openOpen\" rightMargin=\"0\"/>";
  for (int b = 0; b < kBuckets; ++b)
    intervals += "<Interval closure=\"closedOpen\" leftMargin=\"" + std::to_string(b * 10) +
                 "\" rightMargin=\"" + std::to_string(b * 10 + 10) + "\"/>";
  intervals += "<Interval closure=\"closedOpen\" leftMargin=\"100\"/>";
  for (int i = nbDiscrete; i < nbFields; ++i) {
    const std::string f = fieldName(i);
    dict += "<DataField name=\"" + f + "\" optype=\"continuous\"/>";
    schema += "<MiningField name=\"" + f + "\" outliers=\"asExtremeValues\"/>";
    stats += "<UnivariateStats field=\"" + f + "\"><Counts totalFreq=\"" +
             std::to_string(total(all[static_cast<std::size_t>(i)])) +
             "\"/><NumericInfo minimum=\"-10\" maximum=\"110\"/><ContStats>" + intervals +
             contArrays(all[static_cast<std::size_t>(i)]) + "</ContStats></UnivariateStats>";
    fields += "<ClusteringField field=\"" + f + "\" similarityScale=\"8\"/>";
  }
  for (int c = 0; c < s.clusters; ++c) {
    std::string part;
    for (int i = 0; i < nbFields; ++i) {
      const std::vector<long>& k = counts[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
      part += "<PartitionFieldStats field=\"" + fieldName(i) + "\"><Counts totalFreq=\"" +
              std::to_string(total(k)) + "\"/>" + (i < nbDiscrete ? ints(k) : contArrays(k)) +
              "</PartitionFieldStats>";
    }
    clusters += "<Cluster name=\"s" + std::to_string(c) + "\"><Partition name=\"s" +
                std::to_string(c) + "\" size=\"" + std::to_string(kMembers) + "\">" + part +
                "</Partition></Cluster>";
  }
  return "<?xml version=\"1.0\"?><PMML version=\"1.1\"><Header copyright=\"bench\"/>"
         "<DataDictionary numberOfFields=\"" + std::to_string(nbFields) + "\">" + dict +
         "</DataDictionary><ClusteringModel modelName=\"bench\" modelClass=\"distributionBased\" "
         "numberOfClusters=\"" + std::to_string(s.clusters) + "\"><MiningSchema>" + schema +
         "</MiningSchema><ModelStats>" + stats +
         "</ModelStats><ComparisonMeasure kind=\"similarity\"><cityBlock/></ComparisonMeasure>" +
         fields + clusters + "</ClusteringModel></PMML>";
}

// Rows of the shape written with the row builders, each near one cluster.
// A continuous value is one of 200 steps of 0.05 in its cluster's bucket;
// distinct: every row's continuous values are its own (a millionth of the
// row's number more), so that no value is seen twice.
std::vector<std::string> rows(const Shape& s, int n, bool distinct) {
  Draw draw{41};
  std::vector<std::string> out;
  for (int r = 0; r < n; ++r) {
    const int c = draw.next(s.clusters);
    char* row = nullptr;
    for (int i = 0; i < s.categorical; ++i) {
      const std::string v = "value" + std::to_string((c + (draw.next(3) == 0 ? draw.next(kValues) : 0)) % kValues);
      row = kroRecordData(row, name('c', i).c_str(), v.c_str());
    }
    for (int i = 0; i < s.discrete; ++i)
      row = kroRecordData(row, name('d', i).c_str(), static_cast<double>((c + draw.next(3)) % kValues));
    for (int i = 0; i < s.continuous; ++i)
      row = kroRecordData(row, name('r', i).c_str(),
                          (c % kBuckets) * 10 + draw.next(200) * 0.05 + (distinct ? r * 1e-6 : 0.0));
    out.emplace_back(row);
    kroRecordDataFree(row);
  }
  return out;
}

struct Quiet {
  Quiet() { KROMsg::init(KRO_BENCH_CATALOG, "/dev/null"); }
  ~Quiet() { KROMsg::exit(); }
};

void BM_Fetch(benchmark::State& state) {
  Quiet quiet;
  const int clusters = static_cast<int>(state.range(0));
  const int fields = static_cast<int>(state.range(1));
  const Shape shape{clusters, fields * 4 / 10, fields * 3 / 10,
                    fields - fields * 4 / 10 - fields * 3 / 10};
  const std::string text = modelDocument(shape);
  const bool distinct = state.range(2) != 0;
  const std::vector<std::string> records = rows(shape, distinct ? 65536 : 1024, distinct);
  const KRODMemData doc{reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<unsigned int>(text.size()), "bench.xml"};
  KROClusterApplyHandle* handle = nullptr;
  if (kroDemogrClusterApply_openL(&doc, 0, nullptr, &handle) < 0) {
    state.SkipWithError("the document does not open");
    return;
  }
  KROModelAssignedCluster* a = nullptr;
  kroDemogrClusterApply_fetch(handle, records[0].c_str(), &a);  // the first row reports

  // setRecordValues alone on the same rows and reader (the baseline) and
  // the fetch, in turns: rounds of each over the same rows, so that both
  // see the same load on a shared machine; the medians of the rounds are
  // reported, and the median of the rounds' ratios.
  const int roundRows = clusters >= 100 ? 2000 : 20000;
  const int rounds = 9;
  auto nsPerRow = [&](auto&& step) {
    const auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < roundRows; ++i) step(records[static_cast<size_t>(i) % records.size()].c_str());
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t).count() /
           roundRows;
  };
  std::vector<double> parse, fetch, ratio;
  for (int r = 0; r < rounds; ++r) {
    parse.push_back(nsPerRow([&](const char* row) {
      benchmark::DoNotOptimize(handle->feeder->setRecordValues(row));
    }));
    fetch.push_back(nsPerRow([&](const char* row) {
      benchmark::DoNotOptimize(kroDemogrClusterApply_fetch(handle, row, &a));
      benchmark::DoNotOptimize(a->clusterId);
    }));
    ratio.push_back(fetch.back() / parse.back());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };

  size_t i = 0;
  for (auto _ : state) {
    const short rc = kroDemogrClusterApply_fetch(handle, records[i].c_str(), &a);
    benchmark::DoNotOptimize(rc);
    benchmark::DoNotOptimize(a->clusterId);
    if (++i == records.size()) i = 0;
  }
  const double parseNs = median(parse);
  const double fetchNs = median(fetch);
  kroDemogrClusterApply_close(handle);
  state.counters["fetches/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["setRecordValues_ns"] = parseNs;
  state.counters["fetch_ns"] = fetchNs;
  state.counters["fetch/setRecordValues"] = median(ratio);
}
BENCHMARK(BM_Fetch)
    ->Args({10, 10, 0})
    ->Args({100, 100, 0})
    ->Args({10, 10, 1})
    ->ArgNames({"clusters", "fields", "distinct"});

// The shortest of a few runs of xmllint --noout on the file, in ms; < 0
// when xmllint does not run.
double xmllintMs(const std::string& path) {
  double best = -1.0;
  for (int k = 0; k < 5; ++k) {
    const auto t = std::chrono::steady_clock::now();
    if (std::system(("xmllint --noout '" + path + "'").c_str()) != 0) return -1.0;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    if (best < 0.0 || ms < best) best = ms;
  }
  return best;
}

void BM_Open(benchmark::State& state) {
  Quiet quiet;
  // 60 continuous-heavy fields and enough clusters for about 5 MB.
  Shape shape{1, 24, 18, 18};
  std::string text = modelDocument(shape);
  shape.clusters = static_cast<int>(5.0e6 / static_cast<double>(modelDocument({2, 24, 18, 18}).size() - text.size()));
  text = modelDocument(shape);
  char path[] = "/tmp/kroscoring_benchXXXXXX.xml";
  const int fd = mkstemps(path, 4);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  close(fd);
  std::ofstream(path, std::ios::binary) << text;
  const double lintMs = xmllintMs(path);
  std::remove(path);

  const KRODMemData doc{reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<unsigned int>(text.size()), "bench.xml"};
  double totalMs = 0.0;
  for (auto _ : state) {
    const auto t = std::chrono::steady_clock::now();
    KROClusterApplyHandle* handle = nullptr;
    if (kroDemogrClusterApply_openL(&doc, 0, nullptr, &handle) < 0) {
      state.SkipWithError("the document does not open");
      return;
    }
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    state.PauseTiming();
    kroDemogrClusterApply_close(handle);
    state.ResumeTiming();
  }
  const double openMs = totalMs / static_cast<double>(state.iterations());
  state.counters["MB"] = static_cast<double>(text.size()) / 1.0e6;
  state.counters["clusters"] = shape.clusters;
  state.counters["open_ms"] = openMs;
  state.counters["xmllint_ms"] = lintMs;
  if (lintMs > 0.0) state.counters["open/xmllint"] = openMs / lintMs;
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
