#include "bench/ModelFileGenerator.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

// Layout: the common header; the tag and version; the statistics section
// (name, counts, the model Condorcet value, the usage indicators: INCOME
// active; N1, N2, COLOR active, REGION supplementary), one partition name per
// cluster, the frequency line, the fields with their own statistics and one
// line or block per cluster, the outlier treatment 2 and no mining settings;
// the weighting part; an identity matrix of cluster similarities; units,
// Condorcet values (zeros), accuracy 0.01, 5 passes; per cluster its value,
// use mode 2 and two empty Condorcet arrays; the similarity-matrix section
// with COLOR's matrix.
namespace {

const long kColours = 20;
const long kRegions = 4;
const long kBuckets = 10;
const double kWidth = 10.0;  // buckets [0, 10) .. [90, 100)

struct Counts {
  std::vector<std::vector<long>> perCluster;  // [cluster][value]
  std::vector<long> total;                    // [value]
};

long sum(const std::vector<long>& v) {
  long s = 0;
  for (long x : v) s += x;
  return s;
}

}  // namespace

bool writeBenchModelFile(const char* path, long clusters, long values) {
  FILE* f = std::fopen(path, "w");
  if (f == nullptr) return false;
  std::mt19937_64 rng(20240517);
  if (clusters < 1) clusters = 1;
  if (values < 2) values = 2;

  // Every cluster has the same record count; the discrete counts of a
  // cluster are spread so that they add up to it.
  const long records = 3 * values;
  auto spread = [&](long n) {
    Counts c{std::vector<std::vector<long>>(clusters, std::vector<long>(n, 0)),
             std::vector<long>(n, 0)};
    std::uniform_int_distribution<long> pick(0, n - 1);
    for (long k = 0; k < clusters; ++k)
      for (long r = 0; r < records; ++r) {
        const long v = pick(rng);
        ++c.perCluster[k][v];
        ++c.total[v];
      }
    return c;
  };
  const Counts n1 = spread(values), n2 = spread(values), colour = spread(kColours),
               region = spread(kRegions);

  std::fprintf(f, "KRO-RESULT-TYPE       10\n");
  std::fprintf(f, "KRO-DATA-SAMPLE-OFFSET-BASE %-31d\n", 0);
  std::fprintf(f, "KRO-DATA-SAMPLE-OFFSETS 0%200s\n", "");
  std::fprintf(f, "KRO-CLUSTERING-RESULTS 6.2\nGenerated model\n%ld 5\n0.5\n1 0\n4 0 0 0 -1\n",
               clusters + 1);
  for (long k = 0; k < clusters; ++k) std::fprintf(f, "%ld\n", k);
  std::fprintf(f, "%ld ", records * clusters);
  for (long k = 0; k < clusters; ++k) std::fprintf(f, "%ld ", records);
  std::fprintf(f, "\n");

  auto discrete = [&](const char* name, int type, long n, const Counts& c, bool numeric) {
    std::fprintf(f, "%s\n%d\n%ld\n", name, type, n);
    for (long v = 0; v < n; ++v) {
      if (numeric)
        std::fprintf(f, "%ld\n", 10 * v + 1);
      else
        std::fprintf(f, "%s%ld\n", name, v);
    }
    std::fprintf(f, "0\n%ld 0 ", sum(c.total));
    for (long x : c.total) std::fprintf(f, "%ld ", x);
    std::fprintf(f, "\n");
    for (long k = 0; k < clusters; ++k) {
      std::fprintf(f, "%ld 0 ", sum(c.perCluster[k]));
      for (long x : c.perCluster[k]) std::fprintf(f, "%ld ", x);
      std::fprintf(f, "\n");
    }
  };
  discrete("N1", 2, values, n1, true);
  discrete("N2", 2, values, n2, true);
  discrete("COLOR", 0, kColours, colour, false);
  discrete("REGION", 0, kRegions, region, false);

  // INCOME: each cluster's records spread over the buckets, each value the
  // bucket's middle.
  std::vector<std::vector<long>> buckets(clusters, std::vector<long>(kBuckets, 0));
  std::uniform_int_distribution<long> bucket(0, kBuckets - 1);
  for (long k = 0; k < clusters; ++k)
    for (long r = 0; r < records; ++r) ++buckets[k][bucket(rng)];
  auto block = [&](const std::vector<long>& freq) {
    double lo = 0.0, hi = 0.0, s = 0.0, sq = 0.0;
    long total = 0;
    bool first = true;
    for (long b = 0; b < kBuckets; ++b) {
      if (freq[b] == 0) continue;
      const double x = kWidth * b + kWidth / 2;
      if (first) lo = x;
      hi = x;
      first = false;
      s += x * freq[b];
      sq += x * x * freq[b];
      total += freq[b];
    }
    std::fprintf(f, "%.17g %.17g %.17g %.17g\n%ld 0 ", lo, hi, s, sq, total);
    for (long b = 0; b < kBuckets; ++b) std::fprintf(f, "%ld ", freq[b]);
    std::fprintf(f, "0 + 0 ");
    for (long b = 0; b < kBuckets; ++b) std::fprintf(f, "%.17g ", (kWidth * b + kWidth / 2) * freq[b]);
    std::fprintf(f, "0 + 0 ");
    for (long b = 0; b < kBuckets; ++b) {
      const double x = kWidth * b + kWidth / 2;
      std::fprintf(f, "%.17g ", x * x * freq[b]);
    }
    std::fprintf(f, "0 \n");
  };
  std::vector<long> all(kBuckets, 0);
  for (const auto& c : buckets)
    for (long b = 0; b < kBuckets; ++b) all[b] += c[b];
  std::fprintf(f, "INCOME\n1\n%ld 0 %g\n", kBuckets, kWidth * kBuckets);
  block(all);
  for (const auto& c : buckets) block(c);
  std::fprintf(f, "2\n-1\n");

  // The weighting part and the rest of the clustering section.
  std::fprintf(f, "weighting-flags\n1 0 1.5\n4 0 2 1 0.5 1\n1 0 0\n4 0 0 0 2 0\n");
  std::fprintf(f, "%ld %ld 1\n", clusters, clusters);
  for (long i = 0; i < clusters; ++i)
    for (long j = 0; j < clusters; ++j) std::fprintf(f, "%s%d", i + j ? " " : "", i == j ? 1 : 0);
  std::fprintf(f, "\n1 0 8\n2 0 5 5\n1 0 0\n4 0 0 0 0 0\n0.01\n5\n");
  for (long k = 0; k < clusters; ++k) std::fprintf(f, " 0.5 2\n1 0 0\n4 0 0 0 0 0\n");

  // The section: COLOR's values alike by their distance in the list.
  std::fprintf(f, "1\nCOLOR\n%ld\n", kColours);
  for (long i = 0; i < kColours; ++i) {
    for (long j = 0; j <= i; ++j) std::fprintf(f, "%s%g", j ? " " : "", 1.0 / (1 + i - j));
    std::fprintf(f, "\n");
  }
  return std::fclose(f) == 0;
}
