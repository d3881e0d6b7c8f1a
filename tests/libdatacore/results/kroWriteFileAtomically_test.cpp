// Writing a document file atomically: the target holds the old file or the
// whole new document, and no temporary file stays behind.
#include "libdatacore/results/kroWriteFileAtomically.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "libdatacore/foundation/KROUFile.h"
#include "tests/support/KROTestFiles.h"

namespace {

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
  }
  return names;
}

auto writes(const std::string& text, bool keep = true) {
  return [text, keep](std::ostream& out) {
    out << text;
    return keep;
  };
}

TEST(kroWriteFileAtomically, CreatesOrReplacesWithThePlainCreateMode) {
  KROTestTempDir dir("atomic");
  const std::string file = dir.path() + "/doc.xml";
  const long registered = KROUFile::nbRegisteredNames;
  const mode_t before = umask(027);
  EXPECT_EQ(kroWriteFileAtomically(file.c_str(), writes("first")), 0);
  writeFile(dir.path() + "/other", "x");
  chmod(file.c_str(), 0600);
  EXPECT_EQ(kroWriteFileAtomically(file.c_str(), [](std::ostream& out) {
              out << 1.0 / 3 << ' ' << 1234567.5;
              return true;
            }),
            0);
  umask(before);
  EXPECT_EQ(readFile(file), "0.3333333333333333 1234567.5");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"doc.xml", "other"}));
  EXPECT_EQ(KROUFile::nbRegisteredNames, registered);  // registrations dropped
}

// Each failure leaves the old target as it was and nothing else behind.
TEST(kroWriteFileAtomically, FailuresLeaveTheTargetAndNoTemporaryFile) {
  KROTestTempDir dir("atomicfail");
  const std::string file = dir.path() + "/doc.xml";
  writeFile(file, "old");
  const long registered = KROUFile::nbRegisteredNames;

  // The writer drops its document.
  EXPECT_EQ(kroWriteFileAtomically(file.c_str(), writes("new", false)), -2);
  // The writer's stream fails.
  EXPECT_EQ(kroWriteFileAtomically(file.c_str(),
                                   [](std::ostream& out) {
                                     out << "part";
                                     out.setstate(std::ios::badbit);
                                     return true;
                                   }),
            -2);
  // Writing to the file fails (a file size limit below the document).
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const short tooLarge = kroWriteFileAtomically(file.c_str(), writes(std::string(100000, 'x')));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(tooLarge, -2);
  EXPECT_EQ(readFile(file), "old");
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"doc.xml"});

  // The directory is missing; the target is a directory; no name.
  EXPECT_EQ(kroWriteFileAtomically((dir.path() + "/absent/doc.xml").c_str(), writes("x")), -2);
  const std::string sub = dir.path() + "/sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  writeFile(sub + "/keep", "k");
  EXPECT_EQ(kroWriteFileAtomically(sub.c_str(), writes("x")), -2);
  EXPECT_EQ(kroWriteFileAtomically(nullptr, writes("x")), -2);
  EXPECT_EQ(kroWriteFileAtomically("", writes("x")), -2);
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"doc.xml", "sub"}));
  EXPECT_EQ(entries(sub), std::set<std::string>{"keep"});
  EXPECT_EQ(readFile(file), "old");
  EXPECT_EQ(KROUFile::nbRegisteredNames, registered);
}

// A name without a directory part goes to the current directory.
TEST(kroWriteFileAtomically, NameWithoutDirectory) {
  KROTestTempDir dir("atomiccwd");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  const short rc = kroWriteFileAtomically("plain.xml", writes("p"));
  const std::set<std::string> names = entries(".");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(names, std::set<std::string>{"plain.xml"});
}

}  // namespace
