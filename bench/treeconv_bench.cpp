// Measures the tree converter on a generated tree file of about 60 MB (a
// million nodes) against xmllint parsing the document it writes:
//   treeconv_bench [benchmark options]     (KRO_BENCH_NODES: other sizes)
// The converter should need at most half of xmllint's time, with a peak
// memory in proportion to the tree. The verdict is printed at the end; this
// is a measurement, not a test.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/TreeFileGenerator.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUXMLostream.h"
#include "treeconv/TreeFile.h"
#include "treeconv/TreeModelWriter.h"

namespace {

// main sets these three paths before any benchmark runs, and the benchmarks find each other's
// files through them.
std::string gDir, gTree, gDoc;
// 1e300 stands for "not measured"; main prints the verdict only once both values have dropped
// below it.
double gBestTreeconv = 1e300, gBestXmllint = 1e300;
long gTreeconvPeakKB = 0;

struct ChildRun {
  bool ok;
  double seconds;
  long peakKB;
};

// Runs a program to its end; wall time and the child's peak resident size.
ChildRun runChild(const std::vector<std::string>& args) {
  // The pointers refer to the strings in args, so args must outlive the spawn. The list needs the
  // closing null pointer, because posix_spawnp receives no count.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both output streams of the child go to /dev/null, so its text neither mixes with the benchmark
  // report nor adds terminal time to the measurement.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The clock starts before the spawn and is read after the wait, so process start and exit count
  // towards the time.
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  ChildRun r{false, 0, 0};
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child; getrusage with RUSAGE_CHILDREN would give the
    // largest of all children waited for so far.
    wait4(pid, &status, 0, &usage);
    // A child ended by a signal has no exit status, so WIFEXITED must be tested first.
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.peakKB = usage.ru_maxrss;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// A file that cannot be examined counts as 0 bytes, so a counter shows 0 instead of stopping the
// run.
long fileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

void BM_TreeconvProgram(benchmark::State& state) {
  for (auto _ : state) {
    ChildRun r = runChild({KRO_BENCH_TREECONV, gTree, gDoc});
    if (!r.ok) state.SkipWithError("treeconv failed");
    // The time measured around the child is reported by hand; this takes effect because main
    // registers the benchmark with UseManualTime.
    state.SetIterationTime(r.seconds);
    gBestTreeconv = std::min(gBestTreeconv, r.seconds);
    gTreeconvPeakKB = std::max(gTreeconvPeakKB, r.peakKB);
  }
  state.counters["input_MB"] = fileSize(gTree) / 1e6;
  state.counters["output_MB"] = fileSize(gDoc) / 1e6;
  state.counters["peak_MB"] = gTreeconvPeakKB / 1e3;
}

void BM_XmllintNoout(benchmark::State& state) {
  for (auto _ : state) {
    ChildRun r = runChild({"xmllint", "--noout", gDoc});
    if (!r.ok) state.SkipWithError("xmllint failed or is not installed");
    state.SetIterationTime(r.seconds);
    gBestXmllint = std::min(gBestXmllint, r.seconds);
    state.counters["peak_MB"] = r.peakKB / 1e3;
  }
}

// The reader alone: load and free the tree.
void BM_ReadTree(benchmark::State& state) {
  for (auto _ : state) {
    FILE* f = std::fopen(gTree.c_str(), "r");
    TREE* tree = LoadPrunedTree(f);
    if (tree == nullptr) state.SkipWithError("tree unreadable");
    deleteTree(tree);
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * fileSize(gTree));
}

// The document writer alone, on a tree read once.
void BM_WriteDocument(benchmark::State& state) {
  // The tree is loaded before the loop, so reading it is not part of the time.
  FILE* f = std::fopen(gTree.c_str(), "r");
  TREE* tree = LoadPrunedTree(f);
  std::fclose(f);
  if (tree == nullptr) {
    state.SkipWithError("tree unreadable");
    return;
  }
  tree->modelName = const_cast<char*>("bench");
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    std::ofstream os;
    // The 65,536-byte buffer is set before open, since libstdc++ ignores one set on an open file.
    // It is declared outside the loop and so outlives each stream using it.
    os.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    os.open(gDir + "/written.xml");
    os.precision(16);
    // The writer is declared after os and so destroyed before it; os then closes the file inside
    // the timed iteration.
    KROUXMLostream writer(os);
    printTreeXML(writer, tree);
  }
  state.SetBytesProcessed(state.iterations() * fileSize(gDir + "/written.xml"));
  deleteTree(tree);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  long nodes = 1000001;
  if (const char* n = std::getenv("KRO_BENCH_NODES")) nodes = std::atol(n);
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char tmpl[] = "/tmp/treeconv_bench_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 2;
  gDir = tmpl;
  gTree = gDir + "/bench.tree";
  gDoc = gDir + "/bench.xml";
  if (!writeBenchTreeFile(gTree.c_str(), nodes)) return 2;
  KROMsg::init(KRO_BENCH_CATALOG);

  // Registration order matters: this benchmark writes the document that the xmllint one parses.
  benchmark::RegisterBenchmark("treeconv program", BM_TreeconvProgram)
      ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("xmllint --noout", BM_XmllintNoout)
      ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read tree", BM_ReadTree)->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("write document", BM_WriteDocument)
      ->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();

  // Running with a filter that leaves out either program keeps its best time at 1e300, and no
  // ratio is printed.
  if (gBestTreeconv < 1e300 && gBestXmllint < 1e300) {
    double ratio = gBestTreeconv / gBestXmllint;
    std::printf("\n%ld nodes, %.1f MB tree file, %.1f MB document\n", nodes, fileSize(gTree) / 1e6,
                fileSize(gDoc) / 1e6);
    std::printf("treeconv %.3f s, xmllint --noout %.3f s: ratio %.2f (at most 0.50): %s\n",
                gBestTreeconv, gBestXmllint, ratio, ratio <= 0.5 ? "met" : "NOT met");
    // For example, a peak of 120,000 KB prints as 120.0 MB, and as 2.0 times a tree file of
    // 60,000,000 bytes. The lower bound of 1 avoids dividing by zero.
    std::printf("treeconv peak memory %.1f MB, %.1f times the tree file\n", gTreeconvPeakKB / 1e3,
                gTreeconvPeakKB * 1e3 / std::max(1L, fileSize(gTree)));
  }
  KROMsg::exit();
  std::system(("rm -rf '" + gDir + "'").c_str());
  benchmark::Shutdown();
  return 0;
}
