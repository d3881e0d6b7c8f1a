/*
 * Exercises diagnostics that describe the process environment: file permissions, errno,
 * environment variables, trial writes, shell commands and failed assertions. The functions print
 * to a stream the test supplies, and the text is compared with values obtained from the system
 * itself, such as getuid or strerror. File-producing tests point TMPDIR or a path at a private
 * directory, whose listing then shows what was left behind. Environment variables and the
 * assertion handler are process-wide, so tests that change them put them back before they end.
 */
#include "libdatacore/foundation/kroEnvChecks.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KROUFile.h"

namespace {

class KroEnvChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/kroenvXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
  }
  void TearDown() override {
    // rmdir succeeds only on an empty directory, so the entries go first.
    for (const std::string& name : entries()) std::remove((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }
  // Lists the names in the test directory, leaving out those that begin with a dot, which covers
  // "." and "..". An unreadable directory gives an empty list.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
      while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  std::string dir_;
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---------------------------------------------------------------- permissions

TEST_F(KroEnvChecksTest, PermissionLines) {
  // The hexadecimal field is the whole st_mode, file type included: 0644 is 0x1A4, and the
  // regular-file bit 0x8000 makes it 81A4. After the nine permission letters come three places for
  // the sticky bit (X), set-user-ID (U) and set-group-ID (G), so 04755 ends in "-U-".
  std::string file = dir_ + "/f";
  std::ofstream(file) << "x";
  struct Case {
    mode_t mode;
    const char* expected;
  } cases[] = {
      {0644, " st_mode=000081A4x0 rw-r--r-----, st_uid="},
      {04755, " st_mode=000089EDx0 rwxr-xr-x-U-, st_uid="},
      {02710, " st_mode=000085C8x0 rwx--x-----G, st_uid="},
      {01001, " st_mode=00008201x0 --------xX--, st_uid="},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, chmod(file.c_str(), c.mode));
    std::ostringstream out;
    KROUFile::showPermissions(file.c_str(), out);
    std::string expected = "'" + file + "':" + c.expected + std::to_string(getuid()) +
                           ", st_gid=" + std::to_string(getgid()) + "\n";
    EXPECT_EQ(expected, out.str());
  }

  std::ostringstream missing;
  // The failing stat sets errno, yet it must be 0 afterwards, so that a later errno check does not
  // report the same error again.
  errno = 0;
  KROUFile::showPermissions((dir_ + "/missing").c_str(), missing);
  EXPECT_EQ(std::string("stat error: (2) ") + std::strerror(ENOENT) + "\n", missing.str());
  EXPECT_EQ(0, errno);
}

TEST_F(KroEnvChecksTest, AllPermissionsWalkUpToTheRoot) {
  std::string sub = dir_ + "/sub";
  ASSERT_EQ(0, mkdir(sub.c_str(), 0700));
  std::ostringstream out;
  // Only the quoted path of each line is kept for the comparison, since mode and owner of /tmp and
  // / differ between machines.
  KROUFile::showAllPermissions(sub.c_str(), out);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.substr(0, line.find("':") + 2));
  // /tmp/kroenvXXXXXX/sub, /tmp/kroenvXXXXXX, /tmp, /
  std::vector<std::string> expected = {"'" + sub + "':", "'" + dir_ + "':", "'/tmp':", "'/':"};
  EXPECT_EQ(expected, lines);
  rmdir(sub.c_str());

  // A relative path ends at its first component.
  std::ostringstream rel;
  // Neither path exists, so the two lines are stat errors, one for "no-such/leaf" and one for
  // "no-such".
  KROUFile::showAllPermissions("no-such/leaf", rel);
  std::string relText = rel.str();
  EXPECT_EQ(2, std::count(relText.begin(), relText.end(), '\n'));
}

// ---------------------------------------------------------------- small helpers

TEST(KroEnvChecks, ErrnoCheck) {
  // A zero errno prints nothing. A non-zero one is printed after the label and then cleared.
  std::ostringstream quiet;
  errno = 0;
  kroTraceErrnoCheck("label", quiet);
  EXPECT_EQ("", quiet.str());
  EXPECT_EQ(0, errno);

  std::ostringstream out;
  errno = ENOENT;
  kroTraceErrnoCheck("label", out);
  EXPECT_EQ(std::string("label errno=2 ") + std::strerror(ENOENT) + "\n", out.str());
  EXPECT_EQ(0, errno);
}

// The name decides the masking, in upper or lower case, and not the value: KRO_TEST_SECRET is
// masked even though it is empty. An unset variable shows as NULL, without quotes, and so differs
// from one holding text.
TEST(KroEnvChecks, ShowEnvVarMasksSecrets) {
  struct Case {
    const char* name;
    const char* value;  // null: unset
    const char* expected;
  } cases[] = {
      {"KRO_TEST_UNSET_VAR", nullptr, "KRO_TEST_UNSET_VAR = NULL\n"},
      {"KRO_TEST_PLAIN", "a b", "KRO_TEST_PLAIN = 'a b'\n"},
      {"KRO_TEST_DB_password", "hunter2", "KRO_TEST_DB_password = '****'\n"},
      {"KRO_TEST_API_KEY", "k", "KRO_TEST_API_KEY = '****'\n"},
      {"kro_test_token", "t", "kro_test_token = '****'\n"},
      {"KRO_TEST_SECRET", "", "KRO_TEST_SECRET = '****'\n"},
      {"KRO_TEST_CREDENTIALS", "c", "KRO_TEST_CREDENTIALS = '****'\n"},
  };
  for (const Case& c : cases) {
    if (c.value != nullptr)
      setenv(c.name, c.value, 1);
    else
      unsetenv(c.name);
    std::ostringstream out;
    kroTraceShowEnvVar(c.name, out);
    EXPECT_EQ(c.expected, out.str());
    unsetenv(c.name);
  }
}

TEST_F(KroEnvChecksTest, TryWrite) {
  std::string path = dir_ + "/w";
  std::ostringstream out;
  errno = 0;
  // The empty directory afterwards shows that the file written for the trial was removed again.
  EXPECT_EQ(0, kroTraceTryWrite(path.c_str(), 5, out));
  EXPECT_EQ("successfully wrote 5 bytes to temporary file '" + path + "'\n", out.str());
  EXPECT_TRUE(entries().empty());

  std::string bad = dir_ + "/missing/w";
  std::ostringstream failed;
  // Two lines are expected on failure: the errno line, in the format of kroTraceErrnoCheck, and
  // then the message with the path.
  EXPECT_EQ(-1, kroTraceTryWrite(bad.c_str(), 5, failed));
  EXPECT_EQ(std::string("tryWrite:open errno=2 ") + std::strerror(ENOENT) +
                "\ncould not open temporary file '" + bad + "'\n",
            failed.str());
}

TEST_F(KroEnvChecksTest, SystemCallCopiesOutputAndRemovesItsFile) {
  setenv("TMPDIR", dir_.c_str(), 1);
  std::ostringstream out;
  // The redirection is appended to the command text, so the parentheses are needed to send the
  // output of both echo commands to the file. The "2>&1" brings the error line in after "hi".
  kroTraceSystemCall("(echo hi; echo err >&2)", out);
  std::string text = out.str();
  EXPECT_EQ(0u, text.find("shellCmd: '(echo hi; echo err >&2) > '" + dir_ + "/kro")) << text;
  EXPECT_TRUE(contains(text, "' 2>&1 ' rc=0\nhi\nerr\nEOF\n")) << text;
  EXPECT_TRUE(entries().empty());
  unsetenv("TMPDIR");
}

TEST_F(KroEnvChecksTest, SetOutputMasksSecretValues) {
  // The shell prints this value over several lines, so masking just the line with the name would
  // leak the rest. The single quote inside it also checks that a quote in the middle is not taken
  // for the end of the value.
  setenv("KRO_TEST_PASSWORD", "hunter2\nsecond 'line\nthird", 1);
  setenv("KRO_TEST_VISIBLE", "plain'value", 1);
  setenv("KRO_TEST_TOKEN2", "t0k3n", 1);
  std::ostringstream out;
  kroTraceSystemCall("set", out);
  std::string text = out.str();
  unsetenv("KRO_TEST_PASSWORD");
  unsetenv("KRO_TEST_VISIBLE");
  unsetenv("KRO_TEST_TOKEN2");

  // The leading line break in the search text pins the name to the start of a line, and the
  // trailing one shows that nothing follows the mask.
  EXPECT_TRUE(contains(text, "\nKRO_TEST_PASSWORD=****\n")) << text;
  EXPECT_TRUE(contains(text, "\nKRO_TEST_TOKEN2=****\n")) << text;
  EXPECT_FALSE(contains(text, "hunter2"));
  EXPECT_FALSE(contains(text, "second"));
  EXPECT_FALSE(contains(text, "third"));
  EXPECT_FALSE(contains(text, "t0k3n"));
  EXPECT_TRUE(contains(text, "KRO_TEST_VISIBLE=")) << "other values stay";
  // Shells quote an embedded single quote in different ways, so the name and the tail of the value
  // are looked for separately.
  EXPECT_TRUE(contains(text, "value")) << text;
}

TEST_F(KroEnvChecksTest, EnvironmentDump) {
  setenv("TMPDIR", dir_.c_str(), 1);
  setenv("KRO_BIN_DIR", dir_.c_str(), 1);
  // Unset on purpose, so that the expected NULL line does not depend on the machine running the
  // test.
  unsetenv("TESSANINSTANCE");
  setenv("KRO_TEST_SECRET_DUMP", "s3cr3t", 1);
  std::ostringstream out;
  kroEnvChecks(out);
  std::string text = out.str();
  unsetenv("KRO_BIN_DIR");
  unsetenv("TMPDIR");
  unsetenv("KRO_TEST_SECRET_DUMP");

  std::string ids = "uid=" + std::to_string(getuid()) + " euid=" + std::to_string(geteuid()) +
                    " gid=" + std::to_string(getgid()) + " egid=" + std::to_string(getegid()) +
                    "\n";
  // The steps in their order.
  const std::string steps[] = {
      "gethostname() = '",
      ids,
      "getgroups() = [ ",
      "HOME = ",
      "KRO_BIN_DIR = '" + dir_ + "'\n",
      "TESSANINSTANCE = NULL\n",
      "getcwd() = '",
      "TMPDIR = '" + dir_ + "'\n",
      "successfully wrote 10000 bytes to temporary file '" + dir_ + "/kro",
      "'" + dir_ + "':",
      "shellCmd: 'set > '",
      "KRO_TEST_SECRET_DUMP=****",
      "EOF\n",
  };
  // Each search starts behind the previous match, so a step printed too early is not found. This
  // also keeps the "EOF" step from matching anything before the masked variable.
  size_t at = 0;
  for (const std::string& step : steps) {
    size_t found = text.find(step, at);
    ASSERT_NE(std::string::npos, found) << "missing or out of order: " << step << "\n" << text;
    at = found + step.size();
  }
  EXPECT_FALSE(contains(text, "s3cr3t"));
  EXPECT_TRUE(entries().empty()) << "the write test and the shell call clean up";
}

// ---------------------------------------------------------------- assertions

void recordingCallback(const char* expression, const char* file, int line) {
  // Returns normally, so the SIGABRT expected below has to come from the library and not from the
  // callback.
  std::fprintf(stderr, "callback: %s|%s|%d\n", expression, file, line);
}

TEST_F(KroEnvChecksTest, AssertionWithoutCallbackWritesStderrAndAborts) {
  setenv("TMPDIR", dir_.c_str(), 1);
  // The abort happens in the child of the death test, but the record it writes is on disk, where
  // the parent can read it afterwards.
  EXPECT_EXIT(kroCatchAssertException("x > 0", "a", 7), ::testing::KilledBySignal(SIGABRT),
              "^KRO Assertion failed: x > 0, file a, line 7\n$");
  unsetenv("TMPDIR");
  // The record of the assertion stays in the temporary directory.
  std::vector<std::string> files = entries();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ("kroAs", files[0].substr(0, 5));
  std::ifstream record(dir_ + "/" + files[0]);
  std::string line;
  std::getline(record, line);
  EXPECT_EQ("Assert failed: x > 0, file a, line 7", line);
}

TEST_F(KroEnvChecksTest, AssertionGoesToTheInstalledCallback) {
  setenv("TMPDIR", dir_.c_str(), 1);  // keeps the assertion record out of /tmp
  // The setter returns the previous handler: null at first, and the recording one when it is
  // removed again below. The child of the death test inherits the handler set here.
  EXPECT_EQ(nullptr, kroSetAssertHandler(recordingCallback));
  EXPECT_EXIT(kroCatchAssertException("p != 0", "b.cpp", 12), ::testing::KilledBySignal(SIGABRT),
              "^callback: p != 0\\|b.cpp\\|12\n$");
  EXPECT_EQ(recordingCallback, kroSetAssertHandler(nullptr));
  unsetenv("TMPDIR");
  // The record file is written with a callback installed as well.
  EXPECT_EQ(1u, entries().size());
}

}  // namespace
