#ifndef KRO_BENCH_MODELFILEGENERATOR_H
#define KRO_BENCH_MODELFILEGENERATOR_H

// Writes a legacy demographic clustering model file (version 6.2) for
// measuring the converter: `clusters` clusters over two discrete numeric
// fields of `values` values each, a categorical field of 20 values with a
// similarity matrix in the section after the result, a continuous field of
// 10 buckets and a supplementary categorical field; field weights and
// weighting types for every field. Every cluster holds members; the counts
// are pseudo-random and the same arguments always give the same file. False
// when the file cannot be written.
bool writeBenchModelFile(const char* path, long clusters, long values);

#endif  // KRO_BENCH_MODELFILEGENERATOR_H
