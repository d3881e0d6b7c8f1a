// Files written whole or not at all: the target is replaced only by a
// successful commit, with the mode of a plain create, and no temporary
// file stays behind.
#include "libdatacore/foundation/KROUAtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/KROTestFiles.h"

namespace {

// The iterator leaves out "." and "..", so an empty directory counts 0 and a temporary file left
// behind shows as one entry too many.
size_t entriesOf(const std::string& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    ++n;
  }
  return n;
}

// Used as the pcvBeforeCommit hook: marking the stream bad stands in for a disk write that failed,
// and commit must then refuse.
void failTheWrite(std::fstream& out) { out.setstate(std::ios::badbit); }

TEST(KROUAtomicFile, CommitReplacesTheTargetWithThePlainCreateMode) {
  KROTestTempDir dir("kroatomic");
  const std::string target = dir.path() + "/out.txt";
  writeFile(target, "old\n");
  // A fixed mask makes the expected mode independent of the environment: 0666 without 022 is 0644.
  // It is process-wide, so it is put back below.
  const mode_t mask = umask(022);
  {
    KROUAtomicFile file(target.c_str());
    ASSERT_TRUE(file.isOpen());
    file.stream() << "new text\n";
    file.stream().seekp(0);
    file.stream() << "N";  // written parts can be rewritten
    EXPECT_EQ(readFile(target), "old\n");  // nothing shows before the commit
    // The old target and the pending file, both in the target's directory.
    EXPECT_EQ(entriesOf(dir.path()), 2u);
    EXPECT_TRUE(file.commit());
  }
  umask(mask);
  EXPECT_EQ(readFile(target), "New text\n");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(entriesOf(dir.path()), 1u);
}

TEST(KROUAtomicFile, WithoutASuccessfulCommitTheTargetStaysAsItWas) {
  KROTestTempDir dir("kroatomic");
  const std::string target = dir.path() + "/out.txt";
  {
    // The block ends without a commit, so the destructor has to drop the pending file before the
    // checks below.
    KROUAtomicFile dropped(target.c_str());
    dropped.stream() << "never seen\n";
  }
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(entriesOf(dir.path()), 0u);

  writeFile(target, "old\n");
  KROUAtomicFile::pcvBeforeCommit = failTheWrite;
  {
    KROUAtomicFile failing(target.c_str());
    failing.stream() << "half";
    EXPECT_FALSE(failing.commit());
  }
  // The hook is static and would make commits in later tests fail too if it stayed set.
  KROUAtomicFile::pcvBeforeCommit = nullptr;
  EXPECT_EQ(readFile(target), "old\n");
  EXPECT_EQ(entriesOf(dir.path()), 1u);

  KROUAtomicFile nowhere((dir.path() + "/missing/out.txt").c_str());
  EXPECT_FALSE(nowhere.isOpen());
  EXPECT_FALSE(nowhere.commit());
  KROUAtomicFile unnamed(nullptr);
  EXPECT_FALSE(unnamed.isOpen());
  KROUAtomicFile empty("");
  EXPECT_FALSE(empty.isOpen());
}

}  // namespace
