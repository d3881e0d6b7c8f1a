// The pipe cursor: records from a command's output, the command run again
// by a rewind, its exit status at the end of the output, and nothing left
// behind (stream, child, numeric locale) by any way out.
#include "libdatacore/dataaccess/KROPipeDataCursor.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <clocale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/libdatacore/dataaccess/KROCursorTestSupport.h"
#include "tests/support/KROTestMessages.h"

namespace {

// Builds a cursor from description text made on the spot: the command on a line of its own, the
// record length 16, then the shared field list. The stream is local, so the constructor has to
// take what it needs from it before this returns. The cursor comes back even when rc is not 0;
// callers check rc before they use it.
std::unique_ptr<KROPipeDataCursor> make(const std::string& command, short& rc,
                                        KRO_CursorType type = KRO_CURSOR_AUXILIARY) {
  std::istringstream in("command\n" + command + "\nrecllen 16\n" + kAgeCityFields);
  return std::make_unique<KROPipeDataCursor>(rc, in, "CMD", type);
}

// True when the process has no child left, running or ended.
bool noChild() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

}  // namespace

TEST(KROPipeDataCursor, RecordsOfTheCommandEveryPass) {
  KROTestMessages messages;
  short rc = -9;
  // The doubled backslash leaves \n for the shell's printf to expand. A record is then 3 digits of
  // age, 12 characters of city and the line end: 3 + 12 + 1 = 16 bytes, the recllen given in
  // make().
  auto c = make("printf '025Berlin      \\n030Paris       \\n'", rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(c->getInputType(), KRO_INPUT_FILE_PIPE);
  EXPECT_EQ(c->getBaseTableType(), KRO_BASE_PIPE);
  EXPECT_EQ(c->fileCount, 1);
  ASSERT_EQ(c->open(), 0);
  // How much a command will write can't be known before it has ended, hence -1 and not a size.
  EXPECT_EQ(c->getInputSize(), -1);
  const std::vector<std::string> expected = {"25|Berlin", "30|Paris"};
  EXPECT_EQ(readAll(*c), expected);
  EXPECT_EQ(c->getState(), KRO_INPUT_END_OF_DATA);
  ASSERT_EQ(c->rewind(), 0);
  EXPECT_EQ(readAll(*c), expected);
  ASSERT_EQ(c->rewind(), 0);
  // The skip uses up the Berlin record of the fresh run, so the read that follows starts at Paris.
  EXPECT_TRUE(c->skipRecord(1));
  EXPECT_EQ(readAll(*c), std::vector<std::string>{"30|Paris"});
  c->close();
  EXPECT_TRUE(noChild());
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROPipeDataCursor, AFailedCommandEndsInAnError) {
  KROTestMessages messages;
  struct Case {
    const char* command;
    size_t records;
  } cases[] = {
      {"kro-no-such-cmd", 0},
      {"printf '025Berlin      \\n'; exit 3", 1},
  };
  for (const Case& k : cases) {
    short rc = -9;
    auto c = make(k.command, rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(c->open(), 0) << k.command;  // the shell starts in any case
    // Records written before the failure are still delivered; the exit status can be judged after
    // the output has ended. The second command thus gives 1 record and then the error.
    EXPECT_EQ(readAll(*c).size(), k.records) << k.command;
    EXPECT_EQ(c->getState(), KRO_INPUT_ERROR) << k.command;
    const std::string text = messages.take();
    EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{2000}) << text;
    EXPECT_NE(text.find(k.command), std::string::npos) << text;
    // Checked before close(): the end of the output has already collected the child.
    EXPECT_TRUE(noChild());
    c->close();
    // close() after the error must not report the same failure a second time.
    EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
  }
}

TEST(KROPipeDataCursor, ClosedEarlyOrDestroyedOpenLeavesNothingBehind) {
  KROTestMessages messages;
  KROTestEnv numeric("LC_NUMERIC", "C.UTF-8");
  // LC_ALL takes precedence over LC_NUMERIC when a locale is looked up from the environment, so it
  // must not be set here.
  KROTestEnv all("LC_ALL", nullptr);
  // Counted before a cursor exists; the later counts must come back to this number.
  const int fds = openDescriptors();
  short rc = -9;
  {
    // The C-locale cursor type too reads a command's numbers in the user's
    // locale.
    auto c = make("yes '025Berlin      '", rc, KRO_CURSOR_C_LOCALE);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(c->open(), 0);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
    EXPECT_TRUE(c->getNextRecord());
    EXPECT_EQ(recordText(*c), "25|Berlin");
    c->close();  // the endless command's status is not asked for
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(openDescriptors(), fds);
    EXPECT_TRUE(noChild());
    // Opened again and left open on purpose: the end of the block destroys the cursor, and the
    // checks after it show that the destructor cleans up as close() does.
    ASSERT_EQ(c->open(), 0);
    EXPECT_TRUE(c->getNextRecord());
  }
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(openDescriptors(), fds);
  EXPECT_TRUE(noChild());
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROPipeDataCursor, DescriptionErrors) {
  KROTestMessages messages;
  struct Case {
    const char* text;
    std::vector<long> messages;
  } cases[] = {
      {"cmd\nls\nrecllen 16\ndatafields 0\n", {2001}},
      {"command\n", {2006}},
      {"command\nls\nrecllen -1\n", {2037}},
  };
  // The cases fail at different points: a wrong first keyword, a text that ends where the command
  // should follow, and a negative record length. Each must give exactly its one message.
  for (const Case& k : cases) {
    std::istringstream in(k.text);
    short rc = -9;
    KROPipeDataCursor c(rc, in, "CMD", KRO_CURSOR_AUXILIARY);
    EXPECT_EQ(rc, -2) << k.text;
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), k.messages) << k.text;
  }
}
