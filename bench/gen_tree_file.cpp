// treeconv_gen_tree OUTPUT [NODES]: writes the benchmark's legacy tree file
// (default 1000001 nodes, about 57 MB).
#include <cstdio>
#include <cstdlib>

#include "bench/TreeFileGenerator.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "Usage: %s OUTPUT [NODES]\n", argv[0]);
    return 2;
  }
  long nodes = argc == 3 ? std::atol(argv[2]) : 1000001;
  if (!writeBenchTreeFile(argv[1], nodes)) {
    std::perror(argv[1]);
    return 2;
  }
  return 0;
}
