// Generated XML row records for benchmarks: columns "c0", "c1", ... hold
// one of ten category texts, columns "n0", "n1", ... a number, written
// with the row builders in a fixed column order (categorical, then
// numeric) and reproducible for a seed.
#ifndef KRO_BENCH_ROWGENERATOR_H
#define KRO_BENCH_ROWGENERATOR_H

#include <string>
#include <vector>

struct KROBenchRows {
  std::vector<std::string> categoricalNames;
  std::vector<std::string> numericNames;
  std::vector<std::string> rows;
};

KROBenchRows kroBenchRows(int nbCategorical, int nbNumeric, int nbRows, unsigned seed);

#endif  // KRO_BENCH_ROWGENERATOR_H
