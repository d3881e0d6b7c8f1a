// Measures the clustering model converter on a generated legacy model file
// of 100 clusters over two discrete numeric fields of 1000 values (other
// sizes: KRO_BENCH_CLUSTERS, KRO_BENCH_VALUES):
//   segconv_bench [benchmark options]
// Load: reading the file and building the model; Complete: the same with
// the segment similarities and Condorcet values; Convert: the whole
// conversion into a PMML document.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/ModelFileGenerator.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/kroDemogrCluster.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/results/KRODClusteringResult.h"

namespace {

std::string gDir, gModel, gDocument;

long fromEnv(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atol(v) : fallback;
}

void load(benchmark::State& state, int complete) {
  for (auto _ : state) {
    short rc = 0;
    KROSSegmentationModel model(rc, KRO_USE_APPLICATION);
    KRODClusteringResult* result = nullptr;
    rc = model.loadModelV6(gModel.c_str(), result, complete);
    std::unique_ptr<KRODClusteringResult> owner(result);
    if (rc < 0) state.SkipWithError("the model file cannot be read");
    benchmark::DoNotOptimize(model.modelCondorcet);
  }
}

void Load(benchmark::State& state) { load(state, 0); }
void Complete(benchmark::State& state) { load(state, 1); }

void Convert(benchmark::State& state) {
  for (auto _ : state) {
    if (kroDemogrClusterConvertV6XML(gModel.c_str(), gDocument.c_str()) < 0)
      state.SkipWithError("the conversion failed");
  }
}

BENCHMARK(Load)->Unit(benchmark::kMillisecond);
BENCHMARK(Complete)->Unit(benchmark::kMillisecond);
BENCHMARK(Convert)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/segconv_bench_XXXXXX";
  if (mkdtemp(dir) == nullptr) return 2;
  gDir = dir;
  gModel = gDir + "/model.res";
  gDocument = gDir + "/model.xml";
  if (!writeBenchModelFile(gModel.c_str(), fromEnv("KRO_BENCH_CLUSTERS", 100),
                           fromEnv("KRO_BENCH_VALUES", 1000)))
    return 2;
  KROMsg::init(KRO_BENCH_CATALOG, (gDir + "/messages.log").c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  KROMsg::exit();
  unlink(gModel.c_str());
  unlink(gDocument.c_str());
  unlink((gDir + "/messages.log").c_str());
  rmdir(dir);
  return 0;
}
