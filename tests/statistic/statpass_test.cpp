// The sample kernel as a program: its exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/KROTestFiles.h"

namespace {

// Runs the program through the shell and returns its exit code, or -1 if it did not exit normally,
// which matches none of the codes expected below.
int exitCode(const std::string& arguments) {
  const std::string command = std::string(KRO_TEST_STATPASS) + " " + arguments + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The bundled parameter file with its outputs in dir and the edit applied.
std::string parameters(const KROTestTempDir& dir, const std::string& from = "",
                       const std::string& to = "") {
  std::string text = readFile(std::string(KRO_TEST_SAMPLES_DIR) + "/statpass/statpass.par");
  for (const auto& [a, b] : {std::pair<std::string, std::string>{"build/", dir.path() + "/"},
                             {"samples/", std::string(KRO_TEST_SAMPLES_DIR) + "/"}}) {
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again without end.
    for (size_t at = text.find(a); at != std::string::npos; at = text.find(a, at + b.size())) {
      text.replace(at, a.size(), b);
    }
  }
  // The edit must occur in the text as it stands after the path replacements; otherwise replace()
  // gets npos and throws std::out_of_range, so an outdated edit cannot pass unnoticed.
  if (!from.empty()) text.replace(text.find(from), from.size(), to);
  const std::string file = dir.path() + "/run.par";
  writeFile(file, text);
  return file;
}

}  // namespace

TEST(Statpass, ExitCodes) {
  KROTestTempDir dir("krostatpass");
  EXPECT_EQ(exitCode(""), 2);
  EXPECT_EQ(exitCode(dir.path() + "/missing.par"), 2);
  EXPECT_EQ(exitCode(parameters(dir)), 0);
  EXPECT_NE(readFile(dir.path() + "/statpass.res").find("KRO-DESCR-STATS-QUANT-RESULTS 2.0"),
            std::string::npos);
  // Quantiles without statistics fields are refused (7605).
  EXPECT_EQ(exitCode(parameters(dir, "statistics-fields 4\nAGE\nINCOME\nHOURS\nREGION\n",
                                "statistics-fields 0\n")),
            2);
  // Exit code 2 also stands for missing arguments or a missing file, so the message number shows
  // which refusal this was.
  EXPECT_NE(readFile(dir.path() + "/statpass.msg").find("7605"), std::string::npos);
}
