/*
 * Feeds option files from a temporary directory into the process-wide option table and reads
 * errors back from the message log kept in the same directory. Directory and log are set up once
 * for the suite, and the table carries over between tests. The first test therefore needs a table
 * that no file has filled yet, and the last one relies on a second file adding to the first.
 */
#include "libdatacore/foundation/KROOption.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "libdatacore/foundation/KROMsg.h"

namespace {

// The table is process-wide: the tests run in this order in one process.
class KROOptionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array, not a
    // string literal.
    char tmpl[] = "/tmp/krooptXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir = tmpl;
    KROMsg::init(KRO_TEST_CATALOG, (dir + "/msg").c_str());
  }
  static void TearDownTestSuite() {
    // The log is shut down before its file is removed, and both files go before rmdir, which fails
    // on a directory that is not empty.
    KROMsg::exit();
    for (const char* f : {"/msg", "/opts"}) std::remove((dir + f).c_str());
    rmdir(dir.c_str());
  }
  static std::string messages() {
    std::ifstream f(dir + "/msg");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static std::string writeOptions(const std::string& text) {
    std::string path = dir + "/opts";
    std::ofstream(path) << text;
    return path;
  }
  static std::string value(const char* name) {
    char* v = nullptr;
    // An unknown name is no error: get still returns 0 but leaves v null. Showing that as "<null>"
    // keeps it apart from an option stored without a value, which gives "".
    EXPECT_EQ(0, KROOption::get(name, v));
    std::unique_ptr<char[]> owner(v);
    return v ? v : "<null>";
  }
  static std::string dir;
};
std::string KROOptionTest::dir;

TEST_F(KROOptionTest, MissingFileLeavesTheTableUnread) {
  char* v = reinterpret_cast<char*>(1);
  EXPECT_EQ(-2, KROOption::get("alpha", v));
  EXPECT_NE(std::string::npos, messages().find("2008 (E)"));
  EXPECT_EQ(-2, KROOption::init((dir + "/absent").c_str()));
  EXPECT_NE(std::string::npos, messages().find("2007 (E): The options file " + dir + "/absent cannot be opened."));
  EXPECT_EQ(-2, KROOption::get("alpha", v));
  // A directory opens but cannot be read.
  EXPECT_EQ(-2, KROOption::init(dir.c_str()));
  EXPECT_NE(std::string::npos, messages().find("2007 (E): The options file " + dir + " cannot be opened."));
  EXPECT_EQ(-2, KROOption::get("alpha", v));
}

TEST_F(KROOptionTest, ReadsNamesAndValuesAndShowsThemInFirstOrder) {
  // The second alpha line replaces the value but keeps the first position, and the blank lines add
  // no entry, so show() counts three. The tab after gamma ends the name and yet stays in the
  // value.
  ASSERT_EQ(0, KROOption::init(writeOptions("alpha  one two  \n\n   \nbeta\ngamma\t x\nalpha again\n").c_str()));
  EXPECT_EQ("again", value("alpha"));
  EXPECT_EQ("", value("beta"));
  EXPECT_EQ("\t x", value("gamma"));  // only blanks are trimmed
  EXPECT_EQ("<null>", value("delta"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(3, KROOption::show());
  EXPECT_EQ("alpha: again\nbeta: \ngamma: \t x\n", testing::internal::GetCapturedStdout());
}

// The last option keeps its value, also without a final line end and when
// the file ends with blank lines.
TEST_F(KROOptionTest, TheEndOfTheFileStoresNoEmptyValue) {
  ASSERT_EQ(0, KROOption::init(writeOptions("epsilon last value\n\n  \n").c_str()));
  EXPECT_EQ("last value", value("epsilon"));
  ASSERT_EQ(0, KROOption::init(writeOptions("zeta z\nomega").c_str()));
  EXPECT_EQ("z", value("zeta"));
  EXPECT_EQ("", value("omega"));
  EXPECT_EQ("last value", value("epsilon"));
}

}  // namespace
