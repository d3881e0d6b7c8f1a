// clustermine_bench: a training run of the demographic clustering model
// over 100,000 and 500,000 generated records of 10 fields (4 continuous, 3
// discrete numeric, 3 categorical), at most 10 clusters, 3 passes, with a
// working directory: the set-up with its counting passes and the three
// clustering passes, in records per second (records x passes / time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include "cluster/KROSSegmentationModel.h"
#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KRODemoClusteringParameters.h"

namespace {

// A directory with the records and the parameter file of a run.
struct RunFiles {
  // Writes both files completely before it returns: the records are closed explicitly and the
  // parameter stream closes as it goes out of scope, so a run can read them at once.
  explicit RunFiles(long records) {
    // mkdtemp replaces the X's in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/kromineXXXXXX";
    dir = mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
    // The fixed seed gives repeated runs of one build the same records.
    std::mt19937 gen(35);
    std::normal_distribution<double> noise(0.0, 1.0);
    const char* colors[] = {"red", "green", "blue", "white"};
    const char* sizes[] = {"S", "M", "L"};
    const char* kinds[] = {"a", "b", "c", "d", "e"};
    {
      std::FILE* out = std::fopen((dir + "/records.txt").c_str(), "w");
      for (long i = 0; i < records; ++i) {
        // The remainder by 5 picks one of five groups that shift most fields together, so there is
        // structure to find. Record 7 has g = 2: C1 lies around 20, C2 around 140, C4 around 2000,
        // then D1 = 3, D2 = 2, D3 = 0, "white", "L" and "e".
        const int g = static_cast<int>(i % 5);
        // The widths fix the columns that the parameter file names: 1-8, 10-17, 19-26, 28-35, then
        // 37, 39, 41, 43-47, 49 and 51. With the newline a record has 52 bytes, the recllen below.
        // The discrete values stay below 10 to fit their single column; change format and columns
        // together.
        std::fprintf(out, "%8.2f %8.2f %8.2f %8.2f %d %d %d %-5s %-1s %-1s\n",
                     10.0 * g + 5.0 * noise(gen), 100.0 + 20.0 * g + 10.0 * noise(gen),
                     50.0 * noise(gen), 1000.0 * g + 300.0 * noise(gen), (g + static_cast<int>(i % 3)) % 10,
                     g % 4, static_cast<int>(i % 7), colors[(g + i % 2) % 4], sizes[g % 3],
                     kinds[(g * 3 + i % 4) % 5]);
      }
      std::fclose(out);
    }
    std::ofstream par(dir + "/run.par");
    par << "Version 6.0\nsettings-name bench\nalgorithm demo-clustering\n"
        << "message-file " << dir << "/run.msg\nlast-message-file\ntrace-file\ntrace-level 0\n"
        << "status-file " << dir << "/run.status\nworking-directory " << dir << "\n"
        << "result-type 11\ndata-source\nbench\ndatatype ZUVFILE\ndatafiles 1\n"
        << dir << "/records.txt\nrecllen 52\ndatafields 10\n"
        << "C1\ncont single 1 1 8 nb-buckets 10 lowest-highest-limits -20 60\n"
        << "C2\ncont single 1 10 17 nb-buckets 10 lowest-highest-limits 50 250\n"
        << "C3\ncont single 1 19 26 nb-buckets 10 lowest-highest-limits -150 150\n"
        << "C4\ncont single 1 28 35 nb-buckets 10 lowest-highest-limits -1000 5000\n"
        << "D1\ndiscr-num single 1 37 37\nD2\ndiscr-num single 1 39 39\n"
        << "D3\ndiscr-num single 1 41 41\n"
        << "K1\ncat single 1 43 47\nK2\ncat single 1 49 49\nK3\ncat single 1 51 51\n"
        << "computed-fields 0\nrecord-filter-disjunctions 0\nuse-mode training\n"
        << "active-fields 10\nC1\nC2\nC3\nC4\nD1\nD2\nD3\nK1\nK2\nK3\n"
        << "supplementary-fields 0\noutput-fields 0\nmax-number-of-clusters 10\n"
        << "max-number-of-passes 3\noutlier-treatment as-missing-values\n"
        << "result-file " << dir << "/run.res\naccuracy 0.0001\nsimilarity-threshold 0.5\n"
        << "weighting-flags 0\ndistance-units 0\nwidth-units 0\nsimilarity-matrix-vmps 0\n"
        << "similarity-functions 1\nstandard\n";
  }
  ~RunFiles() {
    std::remove((dir + "/records.txt").c_str());
    std::remove((dir + "/run.par").c_str());
    std::remove((dir + "/run.msg").c_str());
    std::remove((dir + "/run.status").c_str());
    // rmdir removes only an empty directory, so the files have to go first.
    rmdir(dir.c_str());
  }
  std::string dir;
};

void BM_TrainingRun(benchmark::State& state) {
  const long records = state.range(0);
  RunFiles files(records);
  std::string program = "clustermine";
  std::string par = files.dir + "/run.par";
  char* argv[] = {program.data(), par.data(), nullptr};
  long passes = 0;
  for (auto _ : state) {
    // Read anew in each iteration, since the parameters are static and are reset at the end of the
    // loop body.
    if (KRODemoClusteringParameters::readParameterFile(2, argv, "") < 0) {
      state.SkipWithError("the parameter file is not read");
      break;
    }
    {
      // This block ends the model's life before the static parameters are reset.
      short rc = 0;
      KROSSegmentationModel model(rc);
      if (rc < 0) {
        state.SkipWithError("the model is not set up");
        break;
      }
      model.nextSegments = model.segments;
      for (long k = 1; k <= model.maxNumberOfPasses; ++k) {
        model.passNumber = k;
        // The pass before has read the input to its end; without the rewind the next one would get
        // no records.
        model.dataInput->rewind();
        int created = 0;
        while (model.dataInput->getNextRecord()) model.processOneRecord(model.segments, 1, created);
        // Only completed passes count: 100,000 records in 3 passes make 300,000 for the rate.
        ++passes;
      }
      model.dataInput->close();
    }
    KRODemoClusteringParameters::reinitStaticVars();
  }
  // The time divided by covers parameter reading and model set-up too, but not the writing of the
  // files, which precedes the loop.
  state.counters["records/s"] = benchmark::Counter(
      static_cast<double>(records) * static_cast<double>(passes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrainingRun)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
