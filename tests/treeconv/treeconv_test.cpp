// The program treeconv: its command line, usage line and exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/KROTestFiles.h"

namespace {

// Starts the built converter as a child process and checks what its caller can observe: the exit
// code, the text on standard error and the output file. Both tests go through run, which captures
// standard error in a temporary file and returns it with the exit code. One test covers wrong
// argument counts; the other covers conversions that succeed, succeed with a message, or fail.
const char* const kProgram = KRO_TEST_BUILD_DIR "/treeconv/treeconv";
const std::string kSample = KRO_TEST_SAMPLES_DIR "/credit.tree";

struct Outcome {
  // Stays -1 when the program cannot be started or is ended by a signal, so neither matches an
  // expected 0 or 2.
  int exitCode;
  std::string err;
};

// Runs the program with exactly these arguments, argv[0] included.
Outcome run(const std::vector<const char*>& args) {
  char errPath[] = "/tmp/treeconv_err_XXXXXX";
  int fd = mkstemp(errPath);
  // Only the unique name is needed: the child opens the file itself as descriptor 2.
  close(fd);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errPath, O_WRONLY | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  // The null ends the list for posix_spawn; with empty args it is the only entry.
  argv.push_back(nullptr);
  pid_t pid;
  Outcome r{-1, ""};
  // kProgram selects the executable, so argv[0] can be any name, such as "tc".
  if (posix_spawn(&pid, kProgram, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  r.err = readFile(errPath);
  unlink(errPath);
  return r;
}

TEST(Treeconv, UsageLine) {
  struct Case {
    std::vector<const char*> args;
    const char* usage;
  } cases[] = {
      {{"treeconv"}, "Usage: treeconv InputFile OutputFile\n"},
      {{"tc", "in"}, "Usage: tc InputFile OutputFile\n"},
      {{"/bin/tc", "in", "out", "more"}, "Usage: /bin/tc InputFile OutputFile\n"},
      {{}, "Usage: treeconv InputFile OutputFile\n"},  // no argv[0] at all
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.usage;
    EXPECT_EQ(r.err, c.usage);
  }
}

TEST(Treeconv, ExitCodes) {
  KROTestTempDir tmp("treeconv_prog_");
  ASSERT_FALSE(tmp.path().empty());
  std::string dir = tmp.path();
  std::string out = dir + "/out.xml";

  Outcome r = run({"treeconv", kSample.c_str(), out.c_str()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(readFile(out), readFile(KRO_TEST_SAMPLES_DIR "/credit.xml"));

  // A regression tree converts with a warning code: exit 0.
  std::string regression = dir + "/regression.tree";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // program runs. The root is a leaf: 3 points with sum 13.5 give its label 4.5.
  std::ofstream(regression) << "KROSLIQLABEL___  pruned.tree\n1\n2\n3\n4\n5\nclasses 0 features 1\n"
                               "y\n3\nnodes\n4.5\npoints 3 error 0 sum 13.5 sqSum 61 children 0\n";
  r = run({"treeconv", regression.c_str(), out.c_str()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("8666 (E): "), std::string::npos) << r.err;

  // Failures: exit 2.
  std::string cut = dir + "/cut.tree";
  // Holds two of the five lines skipped after the keyword, so reading stops before the header
  // line.
  std::ofstream(cut) << "KROSLIQLABEL___  pruned.tree\n1\n2\n";
  std::string before = readFile(kSample);
  std::string self = dir + "/self.tree";
  std::ofstream(self) << before;
  struct Case {
    std::string in, out;
    const char* message;
  } failures[] = {
      {cut, out, "8641 (E): "},
      {dir + "/missing.tree", out, "8402 (E): "},
      {kSample, dir + "/no/dir/out.xml", "8402 (E): "},
      {self, self, "8402 (E): "},
      {kSample, "/dev/full", "8402 (E): "},
  };
  // /dev/full can be opened but refuses written data, which tests a failed write rather than a
  // failed open.
  for (const Case& c : failures) {
    r = run({"treeconv", c.in.c_str(), c.out.c_str()});
    EXPECT_EQ(r.exitCode, 2) << c.in << " " << c.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Using one file as input and output must fail without changing it.
  EXPECT_EQ(readFile(self), before);
}

}  // namespace
