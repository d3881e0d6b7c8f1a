/*
 * Exercises the file helpers from path building through record transfers, temporary names and
 * removal at process end to line positions. Tests that need real files share a fixture with its
 * own directory, which also puts TMPDIR back. Failures are read from the static slots of
 * KROUError, which the next record overwrites, so they are checked right after the failing call.
 * Names and texts that the helpers allocate are released here with delete[].
 */
#include "libdatacore/foundation/KROUFile.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KROUError.h"

namespace {

// Building a std::string from a null pointer is undefined, so null becomes a visible text in
// messages and comparisons.
std::string arg(const char* a) { return a != nullptr ? a : "(null)"; }

// Each test works in a fresh directory below /tmp, removed afterwards.
class KROUFileTest : public ::testing::Test {
 protected:
  // mkdtemp writes the unique characters over the X's, so the template has to be a writable array.
  void SetUp() override {
    char tmpl[] = "/tmp/kroufileXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
    const char* t = std::getenv("TMPDIR");
    // The flag keeps an unset TMPDIR apart from an empty one; the value is copied because a later
    // setenv may invalidate the pointer from getenv.
    hadTmpdir_ = t != nullptr;
    if (hadTmpdir_) oldTmpdir_ = t;
  }
  void TearDown() override {
    if (hadTmpdir_)
      setenv("TMPDIR", oldTmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    // Files go first, since rmdir removes only an empty directory. Subdirectories with content are
    // not descended into, so a test that makes one has to empty it itself.
    for (const std::string& name : entries()) std::remove((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }
  // Names come in the order readdir gives them, which is unspecified; a directory that cannot be
  // opened yields an empty list.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
      while (struct dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
          names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  std::string touch(const std::string& name, const std::string& content = "") {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before the path is returned. An existing file is truncated, which lets a test reuse one
    // name.
    std::ofstream(path) << content;
    return path;
  }
  static std::string hostSuffix() {
    char text[16];
    // gethostid returns a long; the cast to 32 bits drops any sign extension, so the text is at
    // most a dot and eight hexadecimal digits, well within 16 bytes.
    std::snprintf(text, sizeof text, ".%x",
                  static_cast<unsigned>(static_cast<uint32_t>(gethostid())));
    return text;
  }

  std::string dir_;
  bool hadTmpdir_ = false;
  std::string oldTmpdir_;
};

// ---------------------------------------------------------------- paths

TEST(KROUFilePaths, ConcatPathFileName) {
  // A separator is added only after a non-empty directory that does not already end in one: "d"
  // with no file gives "d/", but no directory with "x" gives just "x".
  struct Case {
    const char* dir;
    const char* file;
    const char* expected;
  } cases[] = {
      {"/tmp", "x", "/tmp/x"}, {"/tmp/", "x", "/tmp/x"}, {nullptr, "x", "x"},
      {"", "x", "x"},          {"d", nullptr, "d/"},     {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // A null third argument makes the helper allocate the result, which the caller then owns.
    char* made = KROUFile::concatPathFileName(c.dir, c.file, nullptr);
    EXPECT_STREQ(c.expected, made) << arg(c.dir) << " + " << arg(c.file);
    delete[] made;
    // A caller's buffer of exactly the documented size is enough.
    size_t room = (c.dir ? std::strlen(c.dir) : 0) + (c.file ? std::strlen(c.file) : 0) + 2;
    // Both lengths plus a separator and the terminator: "/tmp" and "x" need 4 + 1 + 2 = 7 bytes
    // for "/tmp/x".
    std::vector<char> buffer(room);
    EXPECT_EQ(buffer.data(), KROUFile::concatPathFileName(c.dir, c.file, buffer.data()));
    EXPECT_STREQ(c.expected, buffer.data());
  }
}

TEST(KROUFilePaths, BasenameIndexAndDirname) {
  // The index is where the last component starts, and a slash at the very end does not count as a
  // separator: "dir/sub/" gives 4, not 8. Index 0 means there is no directory part, and dirname
  // then answers ".", even for "/".
  struct Case {
    const char* path;
    long index;
    const char* dir;
  } cases[] = {
      {"a/b", 2, "a"},     {"/a", 1, "/"},         {"abc", 0, "."},
      {"/", 0, "."},       {"dir/sub/", 4, "dir"}, {"", 0, "."},
      {"a/b/c", 4, "a/b"}, {"a/b/", 2, "a"},       {"//a", 2, "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.index, KROUFile::basenameIndex(c.path)) << c.path;
    // dirname takes a writable path and may cut it in place, so it gets a copy, not the literal.
    std::string copy(c.path);
    char* result = KROUFile::dirname(&copy[0]);
    EXPECT_STREQ(c.dir, result) << c.path;
    if (c.index == 0) {
      EXPECT_EQ(std::string(c.path), copy.c_str()) << "left unchanged: " << c.path;
    }
  }
  EXPECT_EQ(nullptr, KROUFile::dirname(nullptr));
}

TEST(KROUFilePaths, MakeTaskFileName) {
  // The suffix is ".I" and the task number. For a name quoted as //'...' it goes inside the
  // closing quote, so "//'A.B'" with task 12 becomes "//'A.B.I12'". A lone "//'" ends in the quote
  // that opens it, so it gets the suffix at the end.
  struct Case {
    const char* name;
    int task;
    const char* expected;
  } cases[] = {
      {"out.msg", 2, "out.msg.I2"},
      {"//'A.B'", 12, "//'A.B.I12'"},
      {"x", INT_MIN, "x.I-2147483648"},
      {"//'", 1, "//'.I1"},  // too short to carry a quoted name
  };
  for (const Case& c : cases) {
    const char* made = KROUFile::makeTaskFileName(c.name, c.task, nullptr);
    EXPECT_STREQ(c.expected, made);
    delete[] made;
  }
  // A caller's buffer of length + 13 bytes is never overrun; the longest
  // task number is cut to fit.
  std::vector<char> buffer(1 + 13);
  // The full name would take 1 + 2 + 11 characters and a terminator, 15 bytes in a buffer of 14,
  // so the last digit of -2147483648 is lost.
  EXPECT_EQ(buffer.data(), KROUFile::makeTaskFileName("x", INT_MIN, buffer.data()));
  EXPECT_STREQ("x.I-214748364", buffer.data());
  std::vector<char> quoted(std::strlen("//'A.B'") + 13);
  KROUFile::makeTaskFileName("//'A.B'", 12, quoted.data());
  EXPECT_STREQ("//'A.B.I12'", quoted.data());
}

// ---------------------------------------------------------------- tests

TEST_F(KROUFileTest, FileAndDirectoryTests) {
  std::string file = touch("f");
  std::string missing = dir_ + "/missing";
  EXPECT_TRUE(KROUFile::exists(file.c_str()));
  EXPECT_FALSE(KROUFile::exists(missing.c_str()));
  EXPECT_TRUE(KROUFile::isDirectory(dir_.c_str()));
  EXPECT_FALSE(KROUFile::isDirectory(file.c_str()));
  EXPECT_TRUE(KROUFile::isWritableDir(dir_.c_str()));
  // The file itself can be written, but it is not a directory, and that alone makes the answer
  // false.
  EXPECT_FALSE(KROUFile::isWritableDir(file.c_str()));
  EXPECT_FALSE(KROUFile::isWritableDir(missing.c_str()));

  // The write test of a file creates it.
  std::string created = dir_ + "/created";
  // Callers that only want to probe a path are left with an empty file when it did not exist
  // before.
  EXPECT_TRUE(KROUFile::isWritableFile(created.c_str()));
  EXPECT_TRUE(KROUFile::exists(created.c_str()));
  // The parent directory is missing, so the file cannot be created.
  EXPECT_FALSE(KROUFile::isWritableFile((dir_ + "/no/such").c_str()));
}

// ---------------------------------------------------------------- fixed records

TEST_F(KROUFileTest, FixedRecordOpenCountAndSeek) {
  std::string missing = dir_ + "/no/such";
  // On failure the record holds the path, the errno number as text and its message, in that order;
  // ENOENT is 2.
  EXPECT_EQ(nullptr, KROUFile::fopenFixRec(missing.c_str(), "rb", 512, 10));
  EXPECT_EQ(2191, KROUError::cvErrorId);
  EXPECT_EQ(missing, arg(KROUError::cvErrorArg1));
  EXPECT_STREQ("2", KROUError::cvErrorArg2);
  EXPECT_STREQ(std::strerror(ENOENT), KROUError::cvErrorArg3);
  EXPECT_EQ(nullptr, KROUError::cvErrorArg4);

  std::string path = touch("records", std::string(1300, 'r'));
  FILE* f = KROUFile::fopenFixRec(path.c_str(), "rb", 512, 2);
  ASSERT_NE(nullptr, f);
  // 1300 bytes hold two whole records of 512; the remaining 276 bytes are not counted.
  EXPECT_EQ(2, KROUFile::countRecordsFixRec(f, 512));
  EXPECT_EQ(0, std::ftell(f)) << "rewound";
  // A record length of zero is refused with -1 instead of being divided by.
  EXPECT_EQ(-1, KROUFile::countRecordsFixRec(f, 0));
  // The offset counts records here, so 2 becomes 2 * 512 = 1024 bytes. tfseekfixrec below takes
  // its offset in bytes, and 7 stays 7 despite the length of 512.
  EXPECT_EQ(0, KROUFile::fseekFixRec(f, 512, 2, SEEK_SET));
  EXPECT_EQ(1024, std::ftell(f));
  EXPECT_EQ(0, KROUFile::tfseekfixrec(f, 7, SEEK_SET, 512));
  EXPECT_EQ(7, std::ftell(f));
  EXPECT_EQ(0, KROUFile::rewindFixRec(f));
  EXPECT_EQ(0, KROUFile::fcloseFixRec(f));
}

// Accepts the first 1536 bytes, then refuses without setting errno.
ssize_t shortWrite(void* cookie, const char*, size_t n) {
  // The cookie is the caller's counter of remaining bytes, so the limit holds across calls,
  // however the library splits the write.
  size_t& room = *static_cast<size_t*>(cookie);
  size_t take = n < room ? n : room;
  room -= take;
  return static_cast<ssize_t>(take);
}

TEST_F(KROUFileTest, ShortTransfersRecordKilobytes) {
  std::vector<char> records(5 * 512, 'r');

  size_t room = 1536;
  // The members are read, write, seek and close. With no close function, fclose leaves the counter
  // on the stack alone.
  cookie_io_functions_t io = {nullptr, shortWrite, nullptr, nullptr};
  FILE* w = fopencookie(&room, "w", io);
  ASSERT_NE(nullptr, w);
  // Without buffering the refusal reaches the fwrite call itself; otherwise it could stay hidden
  // until a flush.
  setvbuf(w, nullptr, _IONBF, 0);
  // Three records of 512 bytes fit into 1536. The arguments give the amount done and the amount
  // asked for in kilobytes, eight characters wide: 1536 / 1024 = 1.5 and 2560 / 1024 = 2.5.
  EXPECT_EQ(3u, KROUFile::fwriteFixRecN(records.data(), 512, 5, w));
  EXPECT_EQ(2198, KROUError::cvErrorId);
  EXPECT_STREQ("     1.5", KROUError::cvErrorArg1);
  EXPECT_STREQ("     2.5", KROUError::cvErrorArg2);
  // No errno was set, so there is no system message to record.
  EXPECT_EQ(nullptr, KROUError::cvErrorArg3);
  std::fclose(w);

  std::string path = touch("three", std::string(1536, 'r'));
  FILE* r = std::fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, r);
  // Running into the end of the file has its own number, 2200, apart from the 2199 of a real read
  // error below.
  EXPECT_EQ(3u, KROUFile::freadFixRecN(records.data(), 512, 5, r));
  EXPECT_EQ(2200, KROUError::cvErrorId);
  EXPECT_STREQ("     1.5", KROUError::cvErrorArg1);
  EXPECT_STREQ("     2.5", KROUError::cvErrorArg2);
  EXPECT_EQ(0u, KROUFile::freadFixRecN(records.data(), 512, 1, r));
  EXPECT_STREQ("       0", KROUError::cvErrorArg1);
  std::fclose(r);

  // Reading from a stream open only for writing fails with errno set.
  FILE* wo = std::fopen((dir_ + "/wo").c_str(), "wb");
  ASSERT_NE(nullptr, wo);
  EXPECT_EQ(0u, KROUFile::freadFixRecN(records.data(), 512, 2, wo));
  EXPECT_EQ(2199, KROUError::cvErrorId);
  EXPECT_STREQ(std::strerror(EBADF), KROUError::cvErrorArg3);
  std::fclose(wo);
}

TEST_F(KROUFileTest, FlushAndCloseFailuresAreRecorded) {
  // On Linux every write to /dev/full fails with ENOSPC (28). The fputs only fills the buffer, so
  // the failure appears at the flush.
  FILE* f = std::fopen("/dev/full", "w");
  ASSERT_NE(nullptr, f);
  std::fputs("data", f);
  EXPECT_EQ(-2, KROUFile::fflushFixRec(f));
  EXPECT_EQ(2193, KROUError::cvErrorId);
  EXPECT_STREQ("28", KROUError::cvErrorArg1);
  EXPECT_STREQ(std::strerror(ENOSPC), KROUError::cvErrorArg2);
  std::fclose(f);
  // A null stream is recorded as a failure instead of being passed on to the C library.
  EXPECT_EQ(-2, KROUFile::fcloseFixRec(nullptr));
  EXPECT_EQ(2193, KROUError::cvErrorId);
  EXPECT_EQ(-2, KROUFile::rewindFixRec(nullptr));
  EXPECT_EQ(2195, KROUError::cvErrorId);
}

// ---------------------------------------------------------------- temporary files

TEST_F(KROUFileTest, TempNameInGivenDirectoryWinsOverTmpdir) {
  // TMPDIR names a usable directory here, so the result shows that the argument takes precedence.
  setenv("TMPDIR", "/tmp", 1);
  char* name = KROUFile::newTempDirFileName(dir_.c_str(), "abcdefg");
  ASSERT_NE(nullptr, name);
  std::string n(name);
  delete[] name;
  // Only the first five characters of the prefix "abcdefg" are used.
  std::string head = dir_ + "/abcde";
  std::string tail = hostSuffix();
  ASSERT_EQ(head, n.substr(0, head.size()));
  // Asserted before the tail is cut out: with a shorter name the unsigned subtraction below could
  // wrap and substr would throw.
  ASSERT_GE(n.size(), head.size() + 6 + tail.size());
  EXPECT_EQ(tail, n.substr(n.size() - tail.size()));
  EXPECT_EQ(head.size() + 6 + tail.size(), n.size()) << "six unique characters";

  // The file exists already, empty and for the owner only.
  struct stat st;
  ASSERT_EQ(0, stat(n.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
  EXPECT_EQ(0, st.st_size);

  // A trailing "/" is not doubled; every call gives a new file.
  std::string withSlash = dir_ + "/";
  char* a = KROUFile::newTempDirFileName(withSlash.c_str(), "p");
  char* b = KROUFile::newTempDirFileName(withSlash.c_str(), "p");
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(dir_ + "/p", std::string(a).substr(0, dir_.size() + 2));
  EXPECT_STRNE(a, b);
  delete[] a;
  delete[] b;
  // The first name and the two from the directory with a slash each left a file, as the tests do
  // not remove them.
  EXPECT_EQ(3u, entries().size());
}

TEST_F(KROUFileTest, TempNameWithoutDirectoryFollowsTmpdir) {
  // Both trailing slashes collapse into one separator, and a null prefix becomes "file".
  setenv("TMPDIR", (dir_ + "//").c_str(), 1);
  char* name = KROUFile::newTempFileName(nullptr);
  ASSERT_NE(nullptr, name);
  EXPECT_EQ(dir_ + "/file", std::string(name).substr(0, dir_.size() + 5));
  delete[] name;

  KROString tempDir = KROUFile::getTempDirectory();
  EXPECT_EQ(dir_ + "/", tempDir.c_str());
  // The one entry is the file made by newTempFileName above; its name was freed, but the file is
  // still there.
  EXPECT_EQ(1u, entries().size()) << "getTempDirectory leaves no file behind";

  // A TMPDIR that is no directory is passed over.
  setenv("TMPDIR", (dir_ + "/missing").c_str(), 1);
  name = KROUFile::newTempFileName("q");
  ASSERT_NE(nullptr, name);
  EXPECT_EQ("/tmp/q", std::string(name).substr(0, 6));
  // This file lies in /tmp, outside the test's directory, so TearDown would not find it.
  std::remove(name);
  delete[] name;
}

TEST_F(KROUFileTest, TempNameInMissingDirectoryRecordsError) {
  std::string missing = dir_ + "/missing";
  // A missing directory given as an argument is an error; there is no fallback as there is for a
  // bad TMPDIR.
  EXPECT_EQ(nullptr, KROUFile::newTempDirFileName(missing.c_str(), "x"));
  EXPECT_EQ(2202, KROUError::cvErrorId);
  EXPECT_STREQ("2", KROUError::cvErrorArg1);
  EXPECT_STREQ(std::strerror(ENOENT), KROUError::cvErrorArg2);
}

// ---------------------------------------------------------------- removal registry
// The registry and its hooks are process-wide, so each case runs in a child
// process; the parent looks at the files afterwards.

TEST_F(KROUFileTest, RegisteredFilesGoAtNormalExit) {
  std::vector<std::string> files;
  for (int i = 0; i < 250; ++i)  // more than the first table holds
    files.push_back(touch("n" + std::to_string(i)));
  std::string kept = touch("unregistered");
  // The signal flag alternates between files and must make no difference at a normal exit. A null
  // name is refused with 1. Exit codes 3 and 4 tell a failed registration from wrong table counts
  // after growing to 400 slots.
  EXPECT_EXIT(
      {
        EXPECT_EQ(1, KROUFile::onTriggerRemove(nullptr, 0));
        for (size_t i = 0; i < files.size(); ++i)
          if (KROUFile::onTriggerRemove(files[i].c_str(), static_cast<int>(i % 2)) != 0)
            std::_Exit(3);
        if (KROUFile::nbAllocatedNames != 400 || KROUFile::nbRegisteredNames != 250) std::_Exit(4);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(std::vector<std::string>{"unregistered"}, entries());
}

// A directory registered before the file made in it goes after the file,
// at normal exit and on a signal; with KRO_DEBUG set both stay.
TEST_F(KROUFileTest, RegisteredDirectoryGoesAfterItsFiles) {
  // The directory is registered first but can be removed only once it is empty, so removal has to
  // run from the newest name to the oldest.
  const std::string sub = dir_ + "/private";
  const std::string inner = sub + "/lib";
  const struct {
    const char* debug;
    bool bySignal;
    bool gone;
  } cases[] = {{nullptr, false, true}, {nullptr, true, true}, {"1", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.debug ? "KRO_DEBUG " : "") + (c.bySignal ? "signal" : "exit"));
    ASSERT_EQ(0, mkdir(sub.c_str(), 0700));
    std::ofstream(inner) << "x";
    // The variable is set in the child only, so neither the parent nor a later case sees it.
    EXPECT_EXIT(
        {
          if (c.debug != nullptr) setenv("KRO_DEBUG", c.debug, 1);
          KROUFile::onTriggerRemove(sub.c_str(), 1);
          KROUFile::onTriggerRemove(inner.c_str(), 1);
          if (c.bySignal) raise(SIGTERM);
          std::exit(0);
        },
        [&c](int status) {
          // In the signal case the process must still die of SIGTERM, so that its parent sees the
          // true cause; cleaning up and then exiting normally would fail here.
          return c.bySignal ? WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM
                            : WIFEXITED(status) && WEXITSTATUS(status) == 0;
        },
        "");
    EXPECT_EQ(!c.gone, KROUFile::exists(sub.c_str()));
    EXPECT_EQ(!c.gone, KROUFile::exists(inner.c_str()));
    // Needed where both were kept, since TearDown cannot remove a directory with content; after
    // the other cases these calls find nothing. The file has to go before its directory.
    std::remove(inner.c_str());
    rmdir(sub.c_str());
  }
}

TEST_F(KROUFileTest, OnlyFlaggedFilesGoOnTerminatingSignal) {
  std::string plain = touch("plain");
  std::string flagged = touch("flagged");
  // atexitRemove covers a normal exit only, while the flag 1 adds removal on a signal. The _Exit
  // is reached only if the signal did not end the process; its code 5 then fails the test.
  EXPECT_EXIT(
      {
        KROUFile::atexitRemove(plain.c_str());
        KROUFile::onTriggerRemove(flagged.c_str(), 1);
        raise(SIGTERM);
        std::_Exit(5);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_TRUE(KROUFile::exists(plain.c_str()));
  EXPECT_FALSE(KROUFile::exists(flagged.c_str()));
}

TEST_F(KROUFileTest, DebugVariableKeepsEveryFile) {
  std::string a = touch("a");
  std::string b = touch("b");
  // The pattern is anchored at both ends, so the child must print these lines and nothing else.
  EXPECT_EXIT(
      {
        setenv("KRO_DEBUG", "", 1);
        KROUFile::atexitRemove(a.c_str());
        KROUFile::onTriggerRemove(b.c_str(), 1);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^KRO_DEBUG is set, no tmp-file removed\nKRO_DEBUG is set, no tmp-file removed\n$");
  EXPECT_TRUE(KROUFile::exists(a.c_str()));
  EXPECT_TRUE(KROUFile::exists(b.c_str()));

  // The earlier registration ended with the first child, so b is registered again; the notice must
  // also appear when a signal ends the process.
  EXPECT_EXIT(
      {
        setenv("KRO_DEBUG", "1", 1);
        KROUFile::onTriggerRemove(b.c_str(), 1);
        raise(SIGHUP);
      },
      ::testing::KilledBySignal(SIGHUP), "^KRO_DEBUG is set, no tmp-file removed\n$");
  EXPECT_TRUE(KROUFile::exists(b.c_str()));
}

// ---------------------------------------------------------------- lines

TEST_F(KROUFileTest, FscanLine) {
  // n is the most characters stored, without the terminator. The result is the line's length, or
  // -1 if no line end was met within n characters: "abcd" with n = 4 gives -1 although all of it
  // was stored, since its newline was not reached. The end of the file also ends a line, so an
  // empty file and an empty line both give 0.
  struct Case {
    const char* content;
    long n;
    long rc;
    const char* text;
  } cases[] = {
      {"abcdef\n", 4, -1, "abcd"}, {"ab\nc", 4, 2, "ab"}, {"abcd\n", 4, -1, "abcd"},
      {"abc", 4, 3, "abc"},        {"\nx", 4, 0, ""},     {"", 4, 0, ""},
      {"abc\n", 0, -1, ""},
  };
  for (const Case& c : cases) {
    std::string path = touch("line", c.content);
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(nullptr, f);
    char buffer[8];
    // The filler makes a missing terminator show up as wrong text.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(c.rc, KROUFile::fscanLine(f, buffer, c.n)) << c.content;
    EXPECT_STREQ(c.text, buffer) << c.content;
    std::fclose(f);
  }
  // The rest of a line that was too long stays unread.
  std::string path = touch("line", "abcdef\n");
  FILE* f = std::fopen(path.c_str(), "r");
  char buffer[8];
  KROUFile::fscanLine(f, buffer, 4);
  // The first call took "abcd", so this one starts at "ef" and reaches the newline.
  EXPECT_EQ(2, KROUFile::fscanLine(f, buffer, 4));
  EXPECT_STREQ("ef", buffer);
  std::fclose(f);
}

TEST_F(KROUFileTest, FileLinePositions) {
  std::string path = touch("two", "first\nsecond\n");
  FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0, KROUFile::fseekLine(f, 0));
  EXPECT_EQ(0, std::ftell(f));
  EXPECT_EQ(0, KROUFile::fseekLine(f, 1));
  // Lines count from 0, and "first" with its newline takes six bytes.
  EXPECT_EQ(6, std::ftell(f));
  EXPECT_EQ(1, KROUFile::ftellLine(f));
  EXPECT_EQ(6, std::ftell(f)) << "position restored";
  EXPECT_EQ(0, KROUFile::fseekLine(f, 2));
  EXPECT_EQ(2, KROUFile::ftellLine(f));
  EXPECT_EQ(-2, KROUFile::fseekLine(f, 3));
  // A negative line goes to the start of the file and reports this with 1, not as an error.
  EXPECT_EQ(1, KROUFile::fseekLine(f, -1));
  EXPECT_EQ(0, std::ftell(f));
  std::fclose(f);
}

TEST(KROUFileLines, StreamLinePositions) {
  std::istringstream in("a\nbb\nccc");
  EXPECT_EQ(0, KROUFile::seekgLine(in, 2));
  EXPECT_EQ(5, in.tellg());
  EXPECT_EQ(2, KROUFile::tellgLine(in));
  EXPECT_EQ(5, in.tellg());
  EXPECT_EQ(-2, KROUFile::seekgLine(in, 3));
  EXPECT_TRUE(in.eof());
  // The state has to be cleared on the way, or tellg below would give -1.
  EXPECT_EQ(1, KROUFile::seekgLine(in, -4));
  EXPECT_EQ(0, in.tellg());
  // tellgLine clears the state first.
  std::string rest;
  in >> rest >> rest >> rest >> rest;
  // The fourth read found no word and left the stream failed, where a plain tellg gives -1. Two
  // newlines precede the end, hence 2.
  EXPECT_EQ(2, KROUFile::tellgLine(in));
}

TEST_F(KROUFileTest, PutPositionLines) {
  std::string path = dir_ + "/io";
  std::fstream io(path, std::ios::in | std::ios::out | std::ios::trunc);
  ASSERT_TRUE(io.is_open());
  io << "one\ntwo\nthree\n";
  // A file stream has one position for reading and writing, so counting lines by reading moves the
  // put position, and it must be restored before the next write.
  EXPECT_EQ(3, KROUFile::tellpLine(io));
  io << "four\n";
  EXPECT_EQ(4, KROUFile::tellpLine(io)) << "the put position stayed at the end";
  EXPECT_EQ(0, KROUFile::seekpLine(io, 1));
  // Writing overwrites and does not insert; the new text is as long as "two\n", so the following
  // lines stay intact.
  io << "TWO\n";
  io.flush();
  io.close();
  std::ifstream back(path);
  std::stringstream all;
  all << back.rdbuf();
  EXPECT_EQ("one\nTWO\nthree\nfour\n", all.str());

  std::stringstream failed("x\n");
  failed.setstate(std::ios::failbit);
  // A failed stream gives 0 in spite of its one line; unlike tellgLine, the state is not cleared
  // first.
  EXPECT_EQ(0, KROUFile::tellpLine(failed));
}

TEST(KROUFileLines, GetnewLinesAndUntilEOF) {
  std::string longLine(250, 'z');  // beyond the first buffer
  std::istringstream in("a\n" + longLine + "\nb\nc");
  char* empty = KROUFile::getnewLines(in, 0);
  // Asking for no lines still gives an allocated empty text, which must be released like the
  // others.
  EXPECT_STREQ("", empty);
  delete[] empty;
  char* two = KROUFile::getnewLines(in, 2);
  // Line ends are kept in the result, the last one included.
  EXPECT_EQ("a\n" + longLine + "\n", two);
  delete[] two;
  char* rest = KROUFile::getnewLines(in, 5);
  EXPECT_STREQ("b\nc", rest) << "fewer lines at the end";
  delete[] rest;

  std::string big(1000, 'y');
  std::istringstream whole("head\n" + big);
  std::string head;
  // Taking the first line beforehand shows that reading starts at the current position, not at the
  // beginning.
  std::getline(whole, head);
  char* tail = KROUFile::getnewUntilEOF(whole);
  EXPECT_EQ(big, tail);
  delete[] tail;
}

// A stream without positions: the rest is read all the same.
class SequentialBuf : public std::streambuf {
 public:
  explicit SequentialBuf(std::string text) : text_(std::move(text)) {
    // The get area points into the member, so the text must have been moved there first. Seeking
    // is not overridden, and the base class answers it with failure.
    setg(&text_[0], &text_[0], &text_[0] + text_.size());
  }

 private:
  std::string text_;
};

TEST(KROUFileLines, GetnewUntilEOFWithoutPositions) {
  SequentialBuf buf(std::string(777, 'q'));
  std::istream in(&buf);
  // tellg gives -1 here, so the length cannot be worked out in advance and the buffer has to grow
  // while reading.
  char* all = KROUFile::getnewUntilEOF(in);
  EXPECT_EQ(std::string(777, 'q'), all);
  delete[] all;
}

}  // namespace
