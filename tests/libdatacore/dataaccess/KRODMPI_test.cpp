/*
 * Checks the task, host name and stream functions of KRODMPI, and its abort. Their state is static
 * and open to the tests, which clear cvIsInitialized to bring back the time before the first query
 * and watch the next call set it again. A stream opened for reading is handed back to the class to
 * close, and a failed opening is recognised by its null result and the message it leaves.
 */
#include "libdatacore/dataaccess/KRODMPI.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <istream>
#include <string>
#include <vector>

#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

std::string localHost() {
  // The buffer starts zeroed and the last byte is held back, so a name cut to fit still ends in a
  // null.
  char name[257] = {0};
  gethostname(name, sizeof name - 1);
  return name;
}

TEST(KRODMPI, FirstQueryInitialisesOneTaskOfNone) {
  KRODMPI::cvIsInitialized = 0;
  // A planted name and length show that initialising clears them.
  KRODMPI::cvProcessorName[0] = 'x';
  KRODMPI::cvProcessorName[1] = '\0';
  KRODMPI::cvProcessorNameLen = 1;
  EXPECT_EQ(0, KRODMPI::myTaskId());
  EXPECT_EQ(1, KRODMPI::cvIsInitialized);
  EXPECT_STREQ("", KRODMPI::cvProcessorName);
  EXPECT_EQ(0, KRODMPI::cvProcessorNameLen);
  EXPECT_EQ(0, KRODMPI::numberOfTasks());
  EXPECT_STREQ("", KRODMPI::myProcessorName());

  KRODMPI::cvIsInitialized = 0;
  EXPECT_STREQ("", KRODMPI::myProcessorName());
  EXPECT_EQ(1, KRODMPI::cvIsInitialized);
  KRODMPI::cvIsInitialized = 0;
  EXPECT_EQ(0, KRODMPI::initialize(nullptr, nullptr));
  EXPECT_EQ(1, KRODMPI::cvIsInitialized);
  KRODMPI::finalize();
  EXPECT_EQ(0, KRODMPI::copyFile("anything"));
}

TEST(KRODMPI, ATaskNumberSetByTheCallerSurvivesInitialisation) {
  KRODMPI::cvIsInitialized = 0;
  KRODMPI::cvTaskId = 3;
  EXPECT_EQ(3, KRODMPI::myTaskId());
  KRODMPI::cvTaskId = 0;
}

TEST(KRODMPI, HostNameIsTheLocalHostsInOneBuffer) {
  char* first = KRODMPI::myHostName();
  EXPECT_EQ(localHost(), first);
  // Two pointers are compared here by address; the line above compares text, since one side is a
  // std::string.
  EXPECT_EQ(first, KRODMPI::myHostName());
}

TEST(KRODMPI, MasterStreamReadsTheFileAndIsGivenBack) {
  KROTestTempDir dir("krompi");
  const std::string path = dir.path() + "/params.txt";
  writeFile(path, "trace-level 2\n");
  std::istream* in = KRODMPI::openMasterStream(path.c_str());
  ASSERT_NE(nullptr, in);
  std::string keyword;
  long level = 0;
  *in >> keyword >> level;
  EXPECT_EQ("trace-level", keyword);
  EXPECT_EQ(2, level);
  EXPECT_EQ(0, KRODMPI::closeMasterStream(in));
  EXPECT_EQ(0, KRODMPI::closeMasterStream(nullptr));
}

TEST(KRODMPI, MissingFileGives2217WithTheHostName) {
  KROTestMessages messages;
  KROTestTempDir dir("krompi");
  const std::string path = dir.path() + "/missing.txt";
  EXPECT_EQ(nullptr, KRODMPI::openMasterStream(path.c_str()));
  std::string text = messages.take();
  EXPECT_EQ(std::vector<long>{2217}, KROTestMessages::numbers(text));
  EXPECT_NE(std::string::npos, text.find(path + " cannot be opened on host " + localHost() + "."))
      << text;

  EXPECT_EQ(nullptr, KRODMPI::openMasterStream(nullptr));
  EXPECT_EQ(std::vector<long>{2217}, KROTestMessages::numbers(messages.take()));
}

TEST(KRODMPIDeathTest, AbortExitsWithTwoAndWritesNothing) {
  // The pattern matches only if the child process wrote nothing to standard error.
  EXPECT_EXIT(KRODMPI::abort(), ::testing::ExitedWithCode(2), "^$");
}

}  // namespace
