#include "bench/TreeFileGenerator.h"

#include <cstdio>
#include <random>
#include <vector>

// Layout of the generated file: the model-name lines, the pruned tree
// keyword, five filler lines, "classes 3 features 21", ten continuous
// fields num00..num09, ten categorical fields cat00..cat09 with eight values
// each, the class field with the labels good, bad, unknown, one filler line
// and the nodes, depth first.
namespace {

const int kContinuous = 10;
const int kCategorical = 10;
const int kValuesPerField = 8;
const char* const kLabels[] = {"good", "bad", "unknown"};

std::mt19937_64 rng;

long uniform(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); }

void writeHeader(FILE* f) {
  std::fprintf(f, "KRO-CLASSIFICATION-RESULTS\nGenerated benchmark tree\n");
  std::fprintf(f, "KROSLIQLABEL___  pruned.tree\nbenchmark\n-\n-\n-\n-\n");
  std::fprintf(f, "classes 3 features %d\n", kContinuous + kCategorical + 1);
  for (int i = 0; i < kContinuous; ++i) std::fprintf(f, "num%02d\n0\n", i);
  for (int i = 0; i < kCategorical; ++i) {
    std::fprintf(f, "cat%02d\n1 %d\n", i, kValuesPerField);
    for (int v = 0; v < kValuesPerField; ++v) std::fprintf(f, "v%d_%d\n", i, v);
  }
  std::fprintf(f, "class\n2 3\ngood\nbad\nunknown\nnodes\n");
}

// Writes a subtree of `nodes` nodes (odd) holding `points` records, depth
// first, with an explicit stack.
void writeTree(FILE* f, long nodes, long points) {
  struct Job { long nodes, points; };
  std::vector<Job> todo{{nodes, points}};
  while (!todo.empty()) {
    Job j = todo.back();
    todo.pop_back();
    long a = uniform(0, j.points), b = uniform(0, j.points - a), c = j.points - a - b;
    int label = a >= b && a >= c ? 0 : (b >= c ? 1 : 2);
    std::fprintf(f, "%s\npoints %ld distribution %ld %ld %ld children %d\n", kLabels[label],
                 j.points, a, b, c, j.nodes > 1 ? 2 : 0);
    if (j.nodes == 1) continue;
    if (uniform(0, 1) == 0) {
      std::fprintf(f, "num%02ld\n < %.4f\n", uniform(0, kContinuous - 1),
                   uniform(0, 9999999) / 100.0);
    } else {
      long field = uniform(0, kCategorical - 1), k = uniform(1, 3);
      std::fprintf(f, "cat%02ld\n in %ld\n", field, k);
      for (long v = 0; v < k; ++v) std::fprintf(f, "v%ld_%ld\n", field, uniform(0, kValuesPerField - 1));
    }
    long rest = (j.nodes - 1) / 2 - 1;  // inner nodes below this one
    long leftInner = uniform(rest * 3 / 10, rest * 7 / 10);
    long leftPoints = j.points / 2;
    todo.push_back({2 * (rest - leftInner) + 1, j.points - leftPoints});
    todo.push_back({2 * leftInner + 1, leftPoints});
  }
}

}  // namespace

bool writeBenchTreeFile(const char* path, long nodes) {
  if (nodes < 1) nodes = 1;
  if (nodes % 2 == 0) ++nodes;
  rng.seed(20261221);
  FILE* f = std::fopen(path, "w");
  if (f == nullptr) return false;
  writeHeader(f);
  writeTree(f, nodes, 10 * nodes);
  return std::fclose(f) == 0;
}
