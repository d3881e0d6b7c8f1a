// The program segconv: its usage line, exit codes and messages, and the
// sample converted into its golden document.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/KROTestFiles.h"

namespace {

// This path is what gets started, whatever argv[0] says, so the usage test can pass other names or
// none.
const char* const kProgram = KRO_TEST_BUILD_DIR "/cluster/segconv";
const std::string kSample = KRO_TEST_SAMPLES_DIR "/households.res";

// exitCode stays -1 when the program could not be started or was ended by a signal, which no
// expected exit code matches.
struct Outcome {
  int exitCode;
  std::string err;
};

// Runs the program with exactly these arguments, argv[0] included; the
// message facility writes to standard error.
Outcome run(const std::vector<const char*>& args) {
  // mkstemp writes the chosen name into this buffer, so it must be a writable array.
  char errPath[] = "/tmp/segconv_err_XXXXXX";
  int fd = mkstemp(errPath);
  // Only the name is needed: the child opens the file itself as descriptor 2, and the parent reads
  // it by name later.
  close(fd);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errPath, O_WRONLY | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  // posix_spawn finds the end of the arguments by this null; with empty args it is the sole
  // element.
  argv.push_back(nullptr);
  pid_t pid;
  Outcome r{-1, ""};
  if (posix_spawn(&pid, kProgram, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // The error file is complete only once the child has ended, so the wait comes before the read.
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  r.err = readFile(errPath);
  unlink(errPath);
  return r;
}

// Exactly two arguments are wanted: none, one and three all give the usage line, which must be the
// whole of the error output and names the program as argv[0] does.
TEST(Segconv, UsageLine) {
  struct Case {
    std::vector<const char*> args;
    const char* usage;
  } cases[] = {
      {{"segconv"}, "Usage: segconv InputFile OutputFile\n"},
      {{"sc", "in"}, "Usage: sc InputFile OutputFile\n"},
      {{"/bin/sc", "in", "out", "more"}, "Usage: /bin/sc InputFile OutputFile\n"},
      {{}, "Usage: segconv InputFile OutputFile\n"},  // no argv[0] at all
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.usage;
    EXPECT_EQ(r.err, c.usage);
  }
}

TEST(Segconv, FailuresExitWithTwoAndLeaveTheTarget) {
  KROTestTempDir tmp("segconv_prog_");
  ASSERT_FALSE(tmp.path().empty());
  const std::string dir = tmp.path();
  const std::string out = dir + "/out.xml";
  const std::string before = "an earlier document\n";

  // No passes: 2079.
  std::string text = readFile(kSample);
  // The pattern is 7 characters long and so is its replacement; only the 3 turns into 0. If the
  // sample no longer holds the pattern, replace throws and the test fails instead of converting an
  // unchanged model.
  text.replace(text.find("\n0.1\n3\n"), 7, "\n0.1\n0\n");
  const std::string noPasses = dir + "/nopasses.res";
  writeFile(noPasses, text);
  // The input as the output, also through a link.
  const std::string model = dir + "/model.res";
  writeFile(model, readFile(kSample));
  const std::string link = dir + "/link.xml";
  // The link has another name than the model, so comparing the two paths as text would not reveal
  // that they are one file.
  ASSERT_EQ(symlink(model.c_str(), link.c_str()), 0);

  struct Case {
    const char* what;
    std::string input, output;
    const char* message;
  } cases[] = {
      {"missing model file", dir + "/none.res", out, "3112 (E)"},
      {"no passes", noPasses, out, "2079 (E)"},
      {"the model file itself", model, model, "2023 (E)"},
      {"the model file through a link", model, link, "2023 (E)"},
  };
  for (const Case& c : cases) {
    writeFile(out, before);
    // In the last two cases the model is itself the target, so its content is compared as well as
    // that of out.
    const std::string modelBefore = readFile(model);
    Outcome r = run({"segconv", c.input.c_str(), c.output.c_str()});
    EXPECT_EQ(r.exitCode, 2) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_EQ(readFile(out), before) << c.what;
    EXPECT_EQ(readFile(model), modelBefore) << c.what;
  }
}

}  // namespace
