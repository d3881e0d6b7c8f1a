/*
 * Checks the status record that KROMsg keeps in a file, by calling its static functions and
 * reading the file back as lines. initStatus opens the file and writes a first record; the update
 * functions change the process-wide current values and write the record again over the old one. A
 * record is the call-stack count n, n entries, the class, six values and nine message arguments,
 * which makes n + 17 lines. Problems with the file are reported through the message facility, so
 * that must be initialized first, and the tests read its file too.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KROMsg.h"
#include "tests/support/KROTestFiles.h"

namespace {

class KROMsgStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
    statusFile_ = dir_ + "/status";
    msgFile_ = dir_ + "/messages.log";
    ASSERT_EQ(KROMsg::init(KRO_TEST_CATALOG, msgFile_.c_str()), 0);
    // The status values are process-wide and persist across initStatus.
    KROMsg::cvCurrentKernelPhaseId = 0;
    KROMsg::cvCurrentIterationNumber = 0;
    KROMsg::cvCurrentProgress = 0.0;
    KROMsg::cvCurrentQualityMeasureId = 0;
    KROMsg::cvCurrentQualityValue = 0.0;
    KROMsg::cvCurrentInfoMessageId = 0;
  }
  void TearDown() override {
    // The empty name makes initStatus report a warning, so this has to come before the facility is
    // shut down.
    KROMsg::initStatus("", 0, nullptr, 0);  // drop the status file
    KROMsg::exit();
    ASSERT_TRUE(tmp_.remove());
  }
  // The current record: the first n + 17 lines of the file.
  std::vector<std::string> record() {
    std::vector<std::string> all = lines(readFile(statusFile_));
    if (all.empty()) return all;
    // The first line gives n. Lines after the record can be left over from a longer earlier one
    // and are cut off, so tests see only current content.
    size_t n = std::stoul(all[0]) + 17;
    if (all.size() > n) all.resize(n);
    return all;
  }
  // Progress, the (n + 5)th line, of a record with one call-stack entry.
  std::string progressLine() { return record().at(5); }

  KROTestTempDir tmp_{"krostatus_test_"};
  std::string dir_, statusFile_, msgFile_;
  const char* stack_[2] = {"outer", "inner"};
};

TEST_F(KROMsgStatusTest, FirstRecordHoldsCallStackClassAndValues) {
  ASSERT_EQ(KROMsg::initStatus(statusFile_.c_str(), 2, stack_, 3), 0);
  std::vector<std::string> expected = {"2", "outer", "inner", "3", "0", "0", "0", "0", "0", "0"};
  // Nine empty argument lines follow the ten filled ones: 19 lines, which is n + 17 for n = 2.
  expected.resize(expected.size() + 9, "");
  EXPECT_EQ(lines(readFile(statusFile_)), expected);
  // Counts bytes to prove that nothing else is in the file: 16 for the call stack and class, 12
  // for six "0" lines and 9 for the bare newlines, 37 in all.
  EXPECT_EQ(readFile(statusFile_).size(), std::string("2\nouter\ninner\n3\n").size() + 6 * 2 + 9);
}

TEST_F(KROMsgStatusTest, NoFileNameIsAWarningAndUpdatesWriteNothing) {
  EXPECT_EQ(KROMsg::initStatus("", 1, stack_, 0), 1);
  EXPECT_EQ(KROMsg::cvStatusStream, nullptr);
  KROMsg::updateStatusPhase(1, 2, 0.5);
  EXPECT_NE(access(statusFile_.c_str(), F_OK), 0);
  std::vector<std::string> m = lines(readFile(msgFile_));
  // One entry of two lines, header and text: the warning comes from initStatus, and the update
  // without a stream adds no report.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].substr(0, 10), "2187 (W): ");
  EXPECT_EQ(KROMsg::initStatus(nullptr, 1, stack_, 0), 1);
}

TEST_F(KROMsgStatusTest, ProgressIsLimitedOnlyByTheProgressUpdates) {
  ASSERT_EQ(KROMsg::initStatus(statusFile_.c_str(), 1, stack_, 0), 0);
  // The progress functions limit the value to the range 0 to 1: 1.7 is stored as 1 and -0.2 as 0.
  // An increment is limited too, so 0.6 + 0.25 gives 0.85 and another 0.25 gives 1, not 1.1.
  KROMsg::updateStatusProgress(1.7);
  EXPECT_EQ(progressLine(), "1");
  KROMsg::updateStatusProgress(-0.2);
  EXPECT_EQ(progressLine(), "0");
  KROMsg::updateStatusProgress(0.6);
  KROMsg::incrementStatusProgress(0.25);
  EXPECT_EQ(progressLine(), "0.85");
  KROMsg::incrementStatusProgress(0.25);
  EXPECT_EQ(progressLine(), "1");
  KROMsg::updateStatusProgress(1e-05);
  EXPECT_EQ(progressLine(), "1e-05");

  // The phase update stores its progress unlimited, so 1.5 stays 1.5.
  KROMsg::updateStatusPhase(2, 0, 1.5);
  EXPECT_EQ(progressLine(), "1.5");
  KROMsg::updateStatusIteration(4, 0.9);
  // Raises the iteration from 4 to 5 and leaves progress at 0, not at the 0.9 set just before.
  KROMsg::incrementStatusIteration(1);
  std::vector<std::string> r = record();
  EXPECT_EQ(r.at(3), "2");  // phase
  EXPECT_EQ(r.at(4), "5");  // iteration
  EXPECT_EQ(r.at(5), "0");

  // NaN is neither below 0 nor above 1 and is kept as it is.
  KROMsg::updateStatusProgress(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(KROMsg::cvCurrentProgress));

  long phase, iteration, measure, msgNo;
  double progress, value;
  KROMsg::updateStatusQuality(7, 0.25);
  KROMsg::updateStatusMessage(4711, "a", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr);
  // Hands back all six values through its reference parameters, including the phase and iteration
  // set by the earlier calls.
  KROMsg::getStatus(phase, iteration, progress, measure, value, msgNo);
  EXPECT_EQ(phase, 2);
  EXPECT_EQ(iteration, 5);
  EXPECT_EQ(measure, 7);
  EXPECT_EQ(value, 0.25);
  EXPECT_EQ(msgNo, 4711);
}

TEST_F(KROMsgStatusTest, ShorterRecordOverwritesInPlaceWithoutTruncating) {
  ASSERT_EQ(KROMsg::initStatus(statusFile_.c_str(), 1, stack_, 0), 0);
  KROMsg::updateStatusProgress(1.0 / 3.0);
  EXPECT_EQ(progressLine(), "0.333333");
  size_t before = readFile(statusFile_).size();
  KROMsg::updateStatusProgress(0.5);
  std::vector<std::string> r = record();
  ASSERT_EQ(r.size(), 18u);
  EXPECT_EQ(r[5], "0.5");
  size_t recordBytes = 0;
  for (auto& line : r) recordBytes += line.size() + 1;
  EXPECT_EQ(readFile(statusFile_).size(), before);
  // "0.333333" has 8 characters and "0.5" has 3, so the new record is 5 bytes shorter. The file
  // keeps its size, and those last 5 bytes of the old record remain behind the new one. A reader
  // must therefore rely on n, not on the end of the file.
  EXPECT_EQ(readFile(statusFile_).size(), recordBytes + 5);
}

TEST_F(KROMsgStatusTest, ArgumentsAreCopiedAndNullSlotsStayEmpty) {
  ASSERT_EQ(KROMsg::initStatus(statusFile_.c_str(), 0, nullptr, 12), 0);
  std::string first = "one";
  KROMsg::writeStatus(1, 2, 0.5, 3, 42.5, 2186, first.c_str(), "two", nullptr, "four",
                      nullptr, nullptr, nullptr, nullptr, "nine");
  first = "changed";  // the class holds its own copy
  std::vector<std::string> r = record();
  // With n = 0 the class follows the count directly, and the arguments start at index 8. A null
  // argument still takes an empty line, so "four" stays in the fourth place and "nine" in the
  // ninth.
  std::vector<std::string> expected = {"0",   "12",  "1",  "2",    "0.5", "3", "42.5", "2186",
                                       "one", "two", "",   "four", "",    "",  "",     "",
                                       "nine"};
  EXPECT_EQ(r, expected);
  EXPECT_EQ(KROMsg::cvCurrentMsgArg3, nullptr);

  // A new message replaces all nine arguments.
  KROMsg::updateStatusMessage(5, nullptr, "b", nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr);
  r = record();
  EXPECT_EQ(r.at(7), "5");
  EXPECT_EQ(r.at(8), "");
  EXPECT_EQ(r.at(9), "b");
  EXPECT_EQ(r.at(11), "");
  EXPECT_EQ(r.at(16), "");
}

// Passes the stored argument pointers back in as new values. An implementation that freed the old
// arguments before copying the new ones would read freed memory here.
TEST_F(KROMsgStatusTest, CurrentArgumentsPassedBackAreKept) {
  ASSERT_EQ(KROMsg::initStatus(statusFile_.c_str(), 0, nullptr, 0), 0);
  KROMsg::updateStatusMessage(3146, "AGE", "1001", nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr);
  // A new phase with the message as it stands: the arguments are the class's
  // own copies.
  KROMsg::writeStatus(4, 1, 0.5, 0, 0.0, KROMsg::cvCurrentInfoMessageId,
                      KROMsg::cvCurrentMsgArg1, KROMsg::cvCurrentMsgArg2,
                      KROMsg::cvCurrentMsgArg3, KROMsg::cvCurrentMsgArg4,
                      KROMsg::cvCurrentMsgArg5, KROMsg::cvCurrentMsgArg6,
                      KROMsg::cvCurrentMsgArg7, KROMsg::cvCurrentMsgArg8,
                      KROMsg::cvCurrentMsgArg9);
  std::vector<std::string> r = record();
  ASSERT_EQ(r.size(), 17u);
  EXPECT_EQ(r[2], "4");
  EXPECT_EQ(r[7], "3146");
  EXPECT_EQ(r[8], "AGE");
  EXPECT_EQ(r[9], "1001");
  EXPECT_EQ(r[10], "");
}

TEST_F(KROMsgStatusTest, UncreatableFileIsReportedAndDroppedAtTheNextRewrite) {
  std::string bad = dir_ + "/missing/status";
  EXPECT_EQ(KROMsg::initStatus(bad.c_str(), 1, stack_, 0), -2);
  KROMsg::updateStatusProgress(0.5);
  // Three calls give only two reports: 2186 from initStatus and 2188 from the first update, which
  // drops the stream. Hence four lines in the message file.
  KROMsg::updateStatusProgress(0.7);  // nothing more: the stream is gone
  EXPECT_EQ(KROMsg::cvStatusStream, nullptr);
  std::vector<std::string> m = lines(readFile(msgFile_));
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[1], "2186 (E): The status file " + bad +
                      " cannot be created: error 2, No such file or directory.");
  EXPECT_EQ(m[3].substr(0, 10), "2188 (E): ");
}

TEST_F(KROMsgStatusTest, FailedWriteIsReportedThenTheStreamIsDropped) {
  // Every write to /dev/full fails with ENOSPC.
  ASSERT_EQ(KROMsg::initStatus("/dev/full", 0, nullptr, 0), 0);
  KROMsg::updateStatusPhase(1, 1, 0.1);
  // Over these calls the failed write is reported once as 2190, and a later rewrite reports 2188
  // and drops the stream, so the full device does not cause a report per update.
  KROMsg::updateStatusPhase(2, 2, 0.2);
  EXPECT_EQ(KROMsg::cvStatusStream, nullptr);
  std::vector<std::string> m = lines(readFile(msgFile_));
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[1], "2190 (E): The status record cannot be written: error 28, " +
                      std::string(std::strerror(ENOSPC)) + ".");
  EXPECT_EQ(m[3].substr(0, 10), "2188 (E): ");
}

TEST_F(KROMsgStatusTest, SecondInitStatusStartsANewFileAndKeepsValues) {
  ASSERT_EQ(KROMsg::initStatus(statusFile_.c_str(), 2, stack_, 3), 0);
  KROMsg::updateStatusPhase(6, 7, 0.25);
  std::string second = dir_ + "/status2";
  // The second file has one call-stack entry, taken from the second element of the array, so its
  // values start at index 3. Phase 6 and iteration 7 were set while the first file was open and
  // carry over.
  ASSERT_EQ(KROMsg::initStatus(second.c_str(), 1, stack_ + 1, 4), 0);
  KROMsg::updateStatusQuality(1, 2.5);
  std::vector<std::string> r = lines(readFile(second));
  ASSERT_EQ(r.size(), 18u);
  EXPECT_EQ(r[1], "inner");
  EXPECT_EQ(r[2], "4");
  EXPECT_EQ(r[3], "6");
  EXPECT_EQ(r[4], "7");
  EXPECT_EQ(r[7], "2.5");
  // The first file keeps its last record.
  EXPECT_EQ(lines(readFile(statusFile_)).at(6), "0.25");
}

}  // namespace
