// segconv_gen_model OUTPUT [CLUSTERS] [VALUES]: writes the benchmark's
// legacy clustering model file (default 100 clusters, discrete numeric
// fields of 1000 values).
#include <cstdio>
#include <cstdlib>

#include "bench/ModelFileGenerator.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "Usage: %s OUTPUT [CLUSTERS] [VALUES]\n", argv[0]);
    return 2;
  }
  const long clusters = argc >= 3 ? std::atol(argv[2]) : 100;
  const long values = argc == 4 ? std::atol(argv[3]) : 1000;
  if (!writeBenchModelFile(argv[1], clusters, values)) {
    std::perror(argv[1]);
    return 2;
  }
  return 0;
}
