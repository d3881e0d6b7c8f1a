/*
 * Tests the message facility by initializing it with files in a temporary directory, sending
 * reports and traces, and comparing the lines that arrive. An exception report goes to the message
 * file and, with an E before its number, to the trace stream; a trace goes only to the trace
 * stream and only if the trace level admits it. Texts come from a catalog, with default texts when
 * there is none. The facility, the trace level, errno, the default converter and the memory
 * handler are process-wide, so tests reset them or run in a process of their own.
 */
#include "libdatacore/foundation/KROMsg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <locale>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KRODTrace.h"
#include "libdatacore/foundation/KROLocale.h"
#include "libdatacore/foundation/KROString.h"
#include "tests/support/KROTestFiles.h"

namespace {

// Header line: medium date and time, then " TID: 42 " with a trailing blank.
// The time contains U+202F before AM/PM, so it is matched by pattern.
bool isHeader(const std::string& line) {
  static const std::regex header("^.*[0-9].* TID: 42 $");
  return std::regex_match(line, header);
}

class KROMsgTest : public ::testing::Test {
 protected:
  // Only prepares the paths. Each test initializes the facility itself, because the trace level,
  // files, locale and catalog differ between tests.
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
    msgFile_ = dir_ + "/messages.log";
    traceFile_ = dir_ + "/trace.log";
  }
  void TearDown() override {
    KROMsg::exit();
    // The trace level is static, so it is put back to 0 to keep one test's level from reaching the
    // next.
    KROMsg::cvTraceLevel = 0;
    ASSERT_TRUE(tmp_.remove());
  }
  // errno is cleared afterwards: a report prints the operating-system line
  // of any errno left over from earlier calls.
  short initWith(long traceLevel, bool withTraceFile) {
    short rc = KROMsg::init(KRO_TEST_CATALOG, msgFile_.c_str(), nullptr, traceLevel,
                            withTraceFile ? traceFile_.c_str() : nullptr);
    errno = 0;
    return rc;
  }

  // Runs body in a fresh process (the out-of-memory flag never clears, and
  // ICU caches bundles per process); its assertions decide the exit code.
  void inFreshProcess(const std::function<void()>& body) {
    // In the threadsafe style the test program is started again for the child, which runs the test
    // from its beginning, including SetUp. The child therefore has its own temporary directory,
    // and no state from earlier tests. Failed assertions inside body cannot reach the parent
    // directly; they become exit code 1, which fails the expectation on 0.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
          body();
          bool failed = ::testing::Test::HasFailure();
          KROMsg::exit();
          tmp_.remove();  // std::_Exit skips the destructor
          std::_Exit(failed ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }

  KROTestTempDir tmp_{"kromsg_test_"};
  std::string dir_, msgFile_, traceFile_;
};

TEST(KROMsgTables, SeverityComponentAndReturnCodes) {
  // Only 0, 1 and -3 have tags of their own; the other values tried, positive 5 included, count as
  // errors.
  struct { short sev; const char* tag; } severities[] = {
      {0, "(I)"}, {1, "(W)"}, {-2, "(E)"}, {-3, "(S)"}, {5, "(E)"}, {-1, "(E)"}};
  for (auto& c : severities) EXPECT_STREQ(KROMsg::severity(c.sev), c.tag) << c.sev;

  EXPECT_STREQ(KROMsg::componentName(0), "Data Access API");
  EXPECT_STREQ(KROMsg::componentName(6), "Zendral Class Library");
  EXPECT_STREQ(KROMsg::componentName(10), "SQL Function");
  EXPECT_STREQ(KROMsg::componentName(11), "Unknown Component");
  EXPECT_STREQ(KROMsg::componentName(-1), "Unknown Component");

  // A negative code outranks a warning, and of two negative codes the lower wins: 1 with -2 gives
  // -2, and -2 with -3 gives -3. Without a negative code a warning wins over 0. The order of the
  // two arguments makes no difference.
  struct { short a, b, combined; } rcs[] = {
      {0, 0, 0},   {0, 1, 1},   {1, 0, 1},   {0, -2, -2}, {-3, 0, -3}, {1, 1, 1},
      {1, -2, -2}, {-2, 1, -2}, {-2, -3, -3}, {-3, -2, -3}, {-2, -2, -2}};
  for (auto& c : rcs) {
    EXPECT_EQ(KROMsg::combineRc(c.a, c.b), c.combined) << c.a << " " << c.b;
  }
  // A warning still counts as success for the process, so 0 and 1 give exit code 0, and the other
  // codes tried give 2.
  struct { short rc; int exitCode; } exits[] = {{0, 0}, {1, 0}, {-1, 2}, {-2, 2}, {-3, 2}, {2, 2}};
  for (auto& c : exits) EXPECT_EQ(KROMsg::rcToExitCode(c.rc), c.exitCode) << c.rc;
}

TEST_F(KROMsgTest, ReportWritesTwoLineEntryToMessageFileOnly) {
  ASSERT_EQ(initWith(0, false), 0);
  testing::internal::CaptureStderr();
  // iexception returns the severity it was given, so a caller can report and return in one
  // statement.
  EXPECT_EQ(KROMsg::getInstance()->iexception(-2, 0, 2097, "a.log"), -2);
  EXPECT_EQ(KROMsg::getInstance()->iexception(1, 3, 2097, "b.log"), 1);
  KROMsg::getInstance()->itrace(0, 0, 2099, "not written");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  std::vector<std::string> got = lines(readFile(msgFile_));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(isHeader(got[0])) << got[0];
  EXPECT_EQ(got[1], "2097 (E): The message file a.log cannot be opened for appending.");
  EXPECT_TRUE(isHeader(got[2])) << got[2];
  EXPECT_EQ(got[3], "2097 (W): The message file b.log cannot be opened for appending.");
  EXPECT_STREQ(KROMsg::getInstance()->currentText().c_str(),
               "The message file b.log cannot be opened for appending.");
  // The suppressed trace named component 0, yet the component stays 3: a trace leaves the state of
  // the last report alone.
  EXPECT_EQ(KROMsg::getInstance()->currentComponent(), 3);
}

TEST_F(KROMsgTest, ArgumentsFillPlaceholdersInOrderAndMissingOnesStayAsWritten) {
  ASSERT_EQ(initWith(0, false), 0);
  KROMsg* msg = KROMsg::getInstance();
  // Placeholders are filled until the first null argument. In the last case the inserted text
  // holds braces and an apostrophe, which are special characters in an ICU pattern but must come
  // out unchanged.
  struct {
    const char *a1, *a2, *a3;
    const char* expected;
  } cases[] = {
      {"s.dat", "13", "Permission denied",
       "The status file s.dat cannot be created: error 13, Permission denied."},
      {"s.dat", nullptr, nullptr, "The status file s.dat cannot be created: error {1}, {2}."},
      // Arguments after the first null one are ignored.
      {nullptr, "x", "y", "The status file {0} cannot be created: error {1}, {2}."},
      {"s.dat", nullptr, "y", "The status file s.dat cannot be created: error {1}, {2}."},
      // Argument text is not parsed as a pattern.
      {"{1}'{", "it's", "}", "The status file {1}'{ cannot be created: error it's, }."},
  };
  for (auto& c : cases) {
    EXPECT_STREQ(msg->getMessage(2186, "unused", c.a1, c.a2, c.a3).c_str(), c.expected);
  }
  // No catalog entry: the default text, arguments not shown.
  EXPECT_STREQ(msg->getMessage(999999, "Fallback text.", "x").c_str(), "Fallback text.");
}

TEST_F(KROMsgTest, LongFormattedTextIsReturnedWhole) {
  ASSERT_EQ(initWith(0, false), 0);
  std::string arg(5000, 'z');
  // The marker at the end shows that the tail is there, so a fixed-size buffer that cut the text
  // would be noticed.
  arg += "END";
  KROString text = KROMsg::getInstance()->getMessage(2099, "", arg.c_str());
  EXPECT_EQ(std::string(text.c_str()), arg);
}

TEST_F(KROMsgTest, TraceLevelFiltersTraceEntries) {
  ASSERT_EQ(initWith(2, true), 0);
  KROMsg* msg = KROMsg::getInstance();
  // With trace level 2, levels 0 to 2 are written and 3 is dropped. Three traces and one exception
  // of two lines each make the 8 lines expected below.
  for (long level = 0; level <= 3; ++level) {
    std::string text = "level " + std::to_string(level);
    msg->itrace(1, level, 2099, text.c_str());
  }
  msg->iexception(-3, 8, 2098, "t.log");

  std::vector<std::string> got = lines(readFile(traceFile_));
  ASSERT_EQ(got.size(), 8u) << readFile(traceFile_);
  EXPECT_EQ(got[1], "2099 (T) Processing Library: level 0");
  EXPECT_EQ(got[3], "2099 (T) Processing Library: level 1");
  EXPECT_EQ(got[5], "2099 (T) Processing Library: level 2");
  EXPECT_TRUE(isHeader(got[6])) << got[6];
  EXPECT_EQ(got[7], "E2098 (S) Result API: The trace file t.log cannot be opened for appending.");
  // A trace does not change the current text.
  EXPECT_STREQ(msg->currentText().c_str(),
               "The trace file t.log cannot be opened for appending.");
  // Only the exception reaches the message file.
  EXPECT_EQ(lines(readFile(msgFile_)).size(), 2u);
}

TEST_F(KROMsgTest, TraceFileAtLevelZeroGetsExceptionsButNoTraces) {
  ASSERT_EQ(initWith(0, true), 0);
  // Level 0 switches tracing off entirely: even a trace of level 0 is dropped, although it passes
  // when the facility runs at level 2.
  KROMsg::getInstance()->itrace(0, 0, 2099, "hidden");
  KRODTrace::trace(0, "where", "hidden");
  KROMsg::getInstance()->iexception(0, 0, 2099, "shown");
  std::vector<std::string> got = lines(readFile(traceFile_));
  ASSERT_EQ(got.size(), 2u) << readFile(traceFile_);
  EXPECT_EQ(got[1], "E2099 (I) Data Access API: shown");
}

TEST_F(KROMsgTest, FreeTextTraceJoinsWhereAndWhat) {
  // The first argument of this trace function is the component, not the level: 2 prints as Kernel.
  // A null place or text is treated as empty, and the separating colon stays.
  ASSERT_EQ(initWith(1, true), 0);
  KRODTrace::trace(2, "krodfdcl", "load user-exe");
  KRODTrace::trace(0, nullptr, "no place");
  KRODTrace::trace(0, "no text", nullptr);
  std::vector<std::string> got = lines(readFile(traceFile_));
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[1], "2099 (T) Kernel: krodfdcl: load user-exe");
  EXPECT_EQ(got[3], "2099 (T) Data Access API: : no place");
  EXPECT_EQ(got[5], "2099 (T) Data Access API: no text: ");
}

TEST_F(KROMsgTest, ErrnoBeforeReportWritesSystemLineFirstAndIsCleared) {
  ASSERT_EQ(initWith(0, true), 0);
  // Set directly before the report, since calls in between could change it.
  errno = ENOENT;
  KROMsg::getInstance()->iexception(-2, 0, 2097, "x");
  // Clearing errno keeps the next report from printing the same system error again.
  EXPECT_EQ(errno, 0);
  std::vector<std::string> got = lines(readFile(traceFile_));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], std::string("OS 2 ") + std::strerror(ENOENT));
  EXPECT_TRUE(isHeader(got[1])) << got[1];
  EXPECT_EQ(got[2].substr(0, 11), "E2097 (E) D");

  // Without a trace stream errno is cleared all the same.
  ASSERT_EQ(initWith(0, false), 0);
  errno = EACCES;
  KROMsg::getInstance()->iexception(-2, 0, 2097, "x");
  EXPECT_EQ(errno, 0);
}

// A global C++ locale that groups digits does not reach the numbers of the
// entries in the message and trace files.
TEST_F(KROMsgTest, EntryNumbersIgnoreTheGlobalLocale) {
  // Groups digits by three, so a stream using this locale would print 2097 as 2,097.
  struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
  };
  // The new locale takes ownership of the facet, so it is not deleted here. Initialization follows
  // the switch because streams take the global locale when they are constructed.
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
  short rc = initWith(1, true);
  errno = EACCES;
  KROMsg::getInstance()->iexception(-2, 0, 2097, "g.log");
  KROMsg::getInstance()->itrace(0, 1, 2100, "4096");
  // Restored before the first ASSERT, which would leave the function on failure and keep digit
  // grouping on for later tests.
  std::locale::global(previous);
  ASSERT_EQ(rc, 0);

  std::vector<std::string> m = lines(readFile(msgFile_));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].substr(0, 10), "2097 (E): ");
  std::vector<std::string> t = lines(readFile(traceFile_));
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0], std::string("OS 13 ") + std::strerror(EACCES));
  EXPECT_EQ(t[2].substr(0, 6), "E2097 ");
  EXPECT_EQ(t[4].substr(0, 9), "2100 (T) ");
}

TEST_F(KROMsgTest, SecondInitClosesTheFirstFacilitysFiles) {
  ASSERT_EQ(initWith(1, true), 0);
  KROMsg::getInstance()->iexception(-2, 0, 2097, "first");
  std::string msg2 = dir_ + "/second.log", trace2 = dir_ + "/second.trc";
  ASSERT_EQ(KROMsg::init(KRO_TEST_CATALOG, msg2.c_str(), nullptr, 1, trace2.c_str()), 0);
  // This init bypasses initWith, so errno is cleared by hand; a leftover value would add a system
  // line and make the second trace file three lines long.
  errno = 0;
  KROMsg::getInstance()->iexception(-2, 0, 2097, "second");

  EXPECT_EQ(lines(readFile(msgFile_)).size(), 2u);
  EXPECT_EQ(lines(readFile(traceFile_)).size(), 2u);
  EXPECT_EQ(lines(readFile(msg2)).size(), 2u);
  EXPECT_EQ(lines(readFile(trace2)).size(), 2u);

  // No descriptor of this process still refers to the first files.
  for (int fd = 0; fd < 1024; ++fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // Each entry under /proc/self/fd links to the open file, so a leaked descriptor shows up by
    // its path. Unused numbers make readlink fail and are skipped. readlink adds no terminating
    // zero, which is why one byte of the buffer is held back and the zero set by hand.
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    EXPECT_NE(msgFile_, target);
    EXPECT_NE(traceFile_, target);
  }
}

// iinit run again on the registered facility lets go of the files and the
// catalog it opened before.
TEST_F(KROMsgTest, RepeatedIinitOnOneFacilityClosesItsEarlierFiles) {
  ASSERT_EQ(initWith(1, true), 0);
  KROMsg* msg = KROMsg::getInstance();
  std::string msg2 = dir_ + "/again.log", trace2 = dir_ + "/again.trc";
  ASSERT_EQ(msg->iinit(KRO_TEST_CATALOG, msg2.c_str(), nullptr, 1, trace2.c_str(), nullptr,
                       nullptr),
            0);
  errno = 0;
  msg->iexception(-2, 0, 2097, "again");
  // Nothing was reported before the switch, so an empty first file proves that the report went
  // only to the new one.
  EXPECT_EQ(readFile(msgFile_), "");
  std::vector<std::string> got = lines(readFile(msg2));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "2097 (E): The message file again cannot be opened for appending.");
  EXPECT_EQ(lines(readFile(trace2)).size(), 2u);

  for (int fd = 0; fd < 1024; ++fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    EXPECT_NE(msgFile_, target);
    EXPECT_NE(traceFile_, target);
  }
}

TEST_F(KROMsgTest, MessageFileThatCannotBeOpenedIsReportedOnStandardError) {
  std::string bad = dir_ + "/missing/dir/m.log";
  testing::internal::CaptureStderr();
  EXPECT_EQ(KROMsg::init(KRO_TEST_CATALOG, bad.c_str(), nullptr, 0, nullptr), -2);
  std::string err = testing::internal::GetCapturedStderr();
  // Message entry and exception entry: the trace stream is still standard
  // error when the message file fails.
  EXPECT_NE(err.find("2097 (E): "), std::string::npos) << err;
  EXPECT_NE(err.find("E2097 (E) Data Access API: "), std::string::npos) << err;
  // A failed init still leaves a registered facility, so later reports have somewhere to go.
  EXPECT_NE(KROMsg::getInstance(), nullptr);
}

TEST_F(KROMsgTest, TraceFileThatCannotBeOpenedFallsBackToStandardError) {
  std::string bad = dir_ + "/missing/t.log";
  testing::internal::CaptureStderr();
  EXPECT_EQ(KROMsg::init(KRO_TEST_CATALOG, msgFile_.c_str(), nullptr, 0, bad.c_str()), -2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("E2098 (E) Data Access API: "), std::string::npos) << err;
  std::vector<std::string> got = lines(readFile(msgFile_));
  ASSERT_EQ(got.size(), 2u);
  // The catalog is opened after the trace file, so it is not open here.
  EXPECT_EQ(got[1], "2098 (E): An exception occurred.");
}

TEST_F(KROMsgTest, ReportWithoutFacilityCreatesOneAndNeverFails) {
  KROMsg::exit();
  // After exit no instance is registered. The next getInstance creates one, which here reports on
  // standard error, and further calls return the same object.
  ASSERT_TRUE(KROMsg::cvInstances.empty());
  testing::internal::CaptureStderr();
  EXPECT_EQ(KROMsg::getInstance()->iexception(-2, 0, 2097, "late.log"), -2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("2097 (E): "), std::string::npos) << err;
  EXPECT_EQ(KROMsg::cvInstances.size(), 1u);
  KROMsg* first = KROMsg::getInstance();
  EXPECT_EQ(KROMsg::getInstance(), first);
}

TEST_F(KROMsgTest, FacilityOutlivesReplacedDefaultConverterAndLocale) {
  ASSERT_EQ(initWith(0, false), 0);
  // Both calls free the previous defaults; the facility must not use them.
  ASSERT_EQ(KROString::setDefaultConverter(KROString("ISO-8859-1")), 0);
  ASSERT_EQ(KROString::setDefaultLocale(KROString("de"), KROString("DE")), 0);
  KROMsg::getInstance()->iexception(-2, 0, 2097, "after.log");
  std::vector<std::string> got = lines(readFile(msgFile_));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "2097 (E): The message file after.log cannot be opened for appending.");
  // The default converter is shared by the whole process, so UTF-8 is set for the tests that
  // follow.
  ASSERT_EQ(KROString::setDefaultConverter(KROString("UTF-8")), 0);
}

TEST_F(KROMsgTest, GivenLocaleIsCopiedAndNamesTheCatalogLocale) {
  // The locale name is language, underscore and country, and the underscore remains when the
  // country is empty, as in de_.
  struct { const char *language, *country, *name; } cases[] = {
      {"en", "US", "en_US"}, {"de", "", "de_"}, {"fr", "CA", "fr_CA"}};
  for (auto& c : cases) {
    KROLocale* locale = KROString::createLocale(KROString(c.language), KROString(c.country));
    ASSERT_NE(locale, nullptr);
    ASSERT_EQ(KROMsg::init(KRO_TEST_CATALOG, msgFile_.c_str(), nullptr, 0, nullptr, nullptr,
                           locale),
              0);
    delete locale;  // borrowed only during init
    EXPECT_STREQ(KROMsg::getInstance()->getLocaleName().c_str(), c.name);
    // Reporting after the delete matters: a facility that had kept the borrowed pointer would use
    // freed memory when it formats the header.
    KROMsg::getInstance()->iexception(0, 0, 2099, c.name);
  }
  std::vector<std::string> got = lines(readFile(msgFile_));
  // Three inits on the same path leave three entries of two lines, so opening the message file
  // appends and does not truncate.
  ASSERT_EQ(got.size(), 6u);
  EXPECT_TRUE(isHeader(got[4])) << got[4];
  EXPECT_EQ(got[5], "2099 (I): fr_CA");
}

TEST_F(KROMsgTest, SetMessageKeepsTextWithoutWriting) {
  ASSERT_EQ(initWith(1, true), 0);
  // Looks up and formats the text like a report, with the catalog text preferred to "Default.",
  // but leaves both files empty.
  KROMsg::getInstance()->isetMessage("Default.", 9, 2097, "chart");
  EXPECT_STREQ(KROMsg::getInstance()->currentText().c_str(),
               "The message file chart cannot be opened for appending.");
  EXPECT_EQ(KROMsg::getInstance()->currentComponent(), 9);
  EXPECT_EQ(readFile(msgFile_), "");
  EXPECT_EQ(readFile(traceFile_), "");
}

TEST_F(KROMsgTest, OutOfMemoryHandlerLogsOnceAndThrows) {
  inFreshProcess([this] {
  ASSERT_EQ(initWith(0, false), 0);
  EXPECT_EQ(std::get_new_handler(), &KROMsg::newHandler);
  // Init installs the handler and sets up a buffer. The first call of the handler gives the buffer
  // up and logs one line without a header, to standard error and to the message file.
  EXPECT_NE(KROMsg::NewHandlerBuffer::pcvNewHandlerBuffer, nullptr);

  testing::internal::CaptureStderr();
  EXPECT_THROW(KROMsg::newHandler(), KROMemoryException);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "1003 (S) Unknown Component: Memory allocation error occurred.\n");
  EXPECT_EQ(KROMsg::NewHandlerBuffer::pcvNewHandlerBuffer, nullptr);
  EXPECT_EQ(readFile(msgFile_), "1003 (S) Unknown Component: Memory allocation error occurred.\n");

  // Every later event throws at once, writing nothing; the exception is a
  // bad_alloc for callers that expect one.
  testing::internal::CaptureStderr();
  bool caught = false;
  try {
    KROMsg::newHandler();
  } catch (const std::bad_alloc&) {
    caught = true;
  }
  EXPECT_TRUE(caught);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(lines(readFile(msgFile_)).size(), 1u);
  });
}

// A real failed allocation through the installed handler. AddressSanitizer
// aborts on such a request instead of returning, so this runs without it.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(KROMsgTest, NothrowNewStillReturnsNullWithTheHandlerInstalled) {
  inFreshProcess([this] {
  ASSERT_EQ(initWith(0, false), 0);
  // No system can supply 2^62 bytes, yet the size is below the limit of a char vector, so the
  // vector fails with bad_alloc and not with length_error. volatile keeps the compiler from
  // reasoning about the constant.
  volatile size_t huge = static_cast<size_t>(1) << 62;
  testing::internal::CaptureStderr();
  // operator new calls the handler after the failed allocation. The handler's exception is a
  // bad_alloc, which the nothrow form turns into a null pointer.
  char* p = new (std::nothrow) char[huge];
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(err, "1003 (S) Unknown Component: Memory allocation error occurred.\n");
  EXPECT_THROW(std::vector<char> v(huge), std::bad_alloc);
  });
}
#endif

// ICU caches opened bundles per process, so a missing catalog is checked in a
// fresh process.
TEST_F(KROMsgTest, WithoutCatalogDefaultTextsAreUsedAndInitReports2499) {
  inFreshProcess([this] {
    std::string emptyDir = dir_ + "/nocatalog";
    ASSERT_EQ(mkdir(emptyDir.c_str(), 0700), 0);
    errno = 0;
    // Returns -2 but leaves a working facility. The missing catalog is itself reported as 2499, so
    // the message file holds two entries after the next report.
    EXPECT_EQ(KROMsg::init(emptyDir.c_str(), msgFile_.c_str(), nullptr, 1, traceFile_.c_str()),
              -2);
    KROMsg::getInstance()->iexception(-2, 0, 2097, "a.log");
    KROMsg::getInstance()->itrace(0, 1, 2100, "4096");
    std::vector<std::string> m = lines(readFile(msgFile_));
    std::vector<std::string> t = lines(readFile(traceFile_));
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[1], "2499 (E): An exception occurred.");
    EXPECT_EQ(m[3], "2097 (E): An exception occurred.");
    ASSERT_FALSE(t.empty());
    // The default text depends on the kind of entry: traces and exceptions each have one of their
    // own. Only the last line is compared, as a leftover errno could add system lines before it.
    EXPECT_EQ(t.back(), "2100 (T) Data Access API: Trace information.");
  });
}

}  // namespace
