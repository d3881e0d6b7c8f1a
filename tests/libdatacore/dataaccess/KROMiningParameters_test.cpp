// The common section of the mining parameter file: the typed readers, the
// reading of the section with its mappings, data source and output cursor,
// the status file it initialises, the reset and the listing.
// Mapping registries are process-wide: each test registers names of its own.
#include "libdatacore/dataaccess/KROMiningParameters.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODMPI.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROFlatFileOutputCursor.h"
#include "libdatacore/datamodel/KRODDiscretization.h"
#include "libdatacore/datamodel/KRODNameMapping.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUFile.h"
#include "tests/libdatacore/dataaccess/KROCursorTestSupport.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestTables.h"

using MP = KROMiningParameters;

namespace {

const std::string kData = std::string(KRO_TEST_DATA_DIR) + "/dataaccess/";

// What std::cout (or std::cerr) receives while the object lives.
class Capture {
 public:
  // old_ is set by redirecting the stream into text_, so text_ has to be constructed first. The
  // order of the member declarations ensures this, not the order written here.
  explicit Capture(std::ostream& s) : stream_(s), old_(s.rdbuf(text_.rdbuf())) {}
  // The old buffer goes back before text_ is destroyed; otherwise the stream would keep a pointer
  // to a dead buffer.
  ~Capture() { stream_.rdbuf(old_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostream& stream_;
  std::ostringstream text_;
  std::streambuf* old_;
};

std::string listing() {
  Capture out(std::cout);
  MP::show();
  return out.text();
}

// Changes the first occurrence only and returns the text as it was when `from` is absent, so a
// misspelt `from` would leave a test reading the unchanged text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The description of the flat source over d1.txt and d2.txt (15 records).
std::string peopleSource() {
  return "PEOPLE\ndatatype ZUVFILE\ndatafiles 2\n" + kData + "d1.txt\n" + kData +
         "d2.txt\nrecllen 16\n" + kAgeCityFields + "computed-fields 0\nrecord-filter-disjunctions 0\n";
}

// A value mapping VM_<tag>, a discretization DS_<tag>, a name mapping
// NM_<tag>, the PEOPLE source and a flat output into dir.
std::string mappingSections(const std::string& tag, const std::string& dir) {
  // The tag goes into the three registered names, which lets one process read these sections many
  // times. The source and the output keep fixed names, as they are not registered. dir must be
  // writable, since the output section names two files in it.
  return "value-mappings 1\n" +
         matrixDescription("VM_" + tag, {"CODE cat", "VALUE cat"}, {{"a", "x"}, {"b", "y"}}) +
         "argument-fields 1\nCODE\nvalue-field\nVALUE\n" + "discretizations 1\n" +
         matrixDescription("DS_" + tag, {"BOUND cont", "FLAG cat", "BAND cat"},
                           {{"30", "<", "young"}, {"", "", "old"}}) +
         "boundary-field\nBOUND\ninterval-flag-field\nFLAG\nvalue-field\nBAND\n" +
         "name-mappings 1\n" +
         matrixDescription("NM_" + tag, {"CODE num", "LABEL cat"}, {{"1.5", "low"}, {"2", "high"}}) +
         "argument-field\nCODE\ndescription-field\nLABEL\n" + "data-source\n" + peopleSource() +
         "output\nOUT\ndatatype ZUVFILE\noutput-parameter-file " + dir + "/o.par\n" + dir +
         "/out.txt\n";
}

// The parameters, the message file and the token buffer are static state shared by the whole
// process. The fixture points them at a fresh directory before a test and resets them after it, so
// that tests do not see each other's values.
class KROMiningParametersTest : public ::testing::Test {
 protected:
  // d_ is built from dir_, so dir_ has to stay declared ahead of it.
  KROMiningParametersTest() : dir_("kropar"), d_(dir_.path()) {
    MP::pcvCatalogPath = KRO_TEST_CATALOG;
    KROMsg::init(KRO_TEST_CATALOG, (d_ + "/run.msg").c_str());
    // A token that an optional reader looked at and gave back may still be held from an earlier
    // stream; clearing the flag keeps it out of this test.
    KROBuffer::cvTokenInAuxBuffer = 0;
  }
  ~KROMiningParametersTest() override {
    // The reset leaves the status stream alone, as an update after a reset still writes to it. It
    // is therefore deleted here, and the pointer is set to null before the message system ends so
    // that no dangling pointer stays behind.
    MP::reinitStaticVars();
    delete KROMsg::cvStatusStream;
    KROMsg::cvStatusStream = nullptr;
    KROMsg::exit();
  }

  // The required keywords, messages and status into the test's directory.
  std::string common(const std::string& optional = "") const {
    // The keywords stand in the order the reader expects, with the optional ones and the sections
    // after status-file. last-message-file and trace-file are given without a value, which is
    // stored as an empty string.
    return "Version 6.0\nsettings-name S1\nalgorithm data-definition\nmessage-file " + d_ +
           "/run.msg\nlast-message-file\ntrace-file\ntrace-level 0\nstatus-file " + d_ +
           "/run.sta\n" + optional;
  }

  // noInit is 0 for a normal reading. With 1 the version 2.0 is accepted too and no status file is
  // made. The token flag is cleared because the text is a new stream, and a token left from the
  // previous reading would be taken as its first word.
  short read(const std::string& text, int noInit = 0, const char* section = "data-definition") {
    std::istringstream in(text);
    KROBuffer::cvTokenInAuxBuffer = 0;
    return MP::readParameterFile(in, section, noInit);
  }

  // Message numbers written since the previous call.
  std::vector<long> messages() {
    // The message file grows through a test, so seen_ remembers how much of it was already
    // examined. The start is limited to the file's size because substr throws beyond the end; a
    // file shorter than seen_ gives no numbers.
    const std::string all = readFile(d_ + "/run.msg");
    const std::string fresh = all.substr(seen_ < all.size() ? seen_ : all.size());
    seen_ = all.size();
    return KROTestMessages::numbers(fresh);
  }

  // Used where a failure may write further messages besides the expected one, so that the test
  // asks for presence and not for the exact list.
  static bool has(const std::vector<long>& numbers, long n) {
    for (long x : numbers) {
      if (x == n) return true;
    }
    return false;
  }

  // The limit on numeric values is kept twice, here and in KROField. A reset has to bring both
  // back to 50, or fields made later would still use the limit of an earlier file.
  void expectDefaults() const {
    EXPECT_EQ(MP::pcvSettingsName, nullptr);
    EXPECT_EQ(MP::pcvParameterFileName, nullptr);
    EXPECT_EQ(MP::pcvMessageFileName, nullptr);
    EXPECT_EQ(MP::pcvStatusFileName, nullptr);
    EXPECT_EQ(MP::pcvCallStack, nullptr);
    EXPECT_EQ(MP::pcvOptions, nullptr);
    EXPECT_EQ(MP::pcvMiningSettings, nullptr);
    EXPECT_EQ(MP::pcvDataSourceInput, nullptr);
    EXPECT_EQ(MP::pcvOutputCursor, nullptr);
    EXPECT_EQ(MP::cvMaxNbOfNumericValues, 50);
    EXPECT_EQ(KROField::cvMaxNbOfNumericValues, 50);
    EXPECT_EQ(MP::pcvTraceLevel, 0);
  }

  KROTestTempDir dir_;
  std::string d_;
  std::string::size_type seen_ = 0;
};

// ---- Typed readers ---------------------------------------------------------

std::string shownText(char* s) {
  // Takes over the string and frees it with delete[]. The quotes tell an empty string, '', from a
  // null pointer, null.
  if (s == nullptr) return "null";
  std::string r = "'" + std::string(s) + "'";
  delete[] s;
  return r;
}

// Takes over the list. MP::reinit frees the strings together with the array, where a plain delete
// as in shownNumbers would do for elements that own nothing.
std::string shownStrings(KROArray<char*>* a) {
  if (a == nullptr) return "null";
  std::string r = "[";
  for (long i = 0; i < a->numberOfElements(); ++i) r += (i ? "|" : "") + std::string(a->get(i));
  MP::reinit(a);
  return r + "]";
}

// Writes through a stream so that reals come out short, as 2.5, and integers share the same code.
// The array is deleted after its elements have been written.
template <class T>
std::string shownNumbers(KROArray<T>* a) {
  if (a == nullptr) return "null";
  std::ostringstream r;
  r << "[";
  for (long i = 0; i < a->numberOfElements(); ++i) r << (i ? "|" : "") << a->get(i);
  delete a;
  return r.str() + "]";
}

}  // namespace

// Each reader is wrapped to return text, so that one table can check values, null results and
// errors of all the types alike. The readers get the keyword "k"; inputs that start with "j" stand
// for a missing keyword.
TEST_F(KROMiningParametersTest, TypedReaders) {
  using Run = std::function<std::string(std::istream&)>;
  const Run integer = [](std::istream& in) { return std::to_string(MP::readInteger("k", in)); };
  // The token after the value is read as well, to show where the reader stops. For "j 5" the
  // default 7 is returned and "j" is still there for the next reader; for "k 9 n" the next token
  // is "n".
  const Run optInteger = [](std::istream& in) {
    const long v = MP::readOptionalInteger("k", in, 7);
    return std::to_string(v) + " then " + KROBuffer::nextToken(in);
  };
  // Any value but zero counts as true and is returned as 1: "k -3" gives 1.
  const Run boolean = [](std::istream& in) { return std::to_string(MP::readBoolean("k", in)); };
  const Run optBoolean = [](std::istream& in) {
    return std::to_string(MP::readOptionalBoolean("k", in, 1));
  };
  const Run real = [](std::istream& in) {
    std::ostringstream s;
    s << MP::readReal("k", in);
    return s.str();
  };
  const Run optReal = [](std::istream& in) {
    std::ostringstream s;
    s << MP::readOptionalReal("k", in, 0.5);
    return s.str();
  };
  // A list starts on the count's own line if text follows there: "k 2 x" has x as its first
  // string. Otherwise it starts on the next line. Trailing blanks are dropped, and an empty line
  // counts as a string. A count beyond the lines present ends in 2006, even a huge one, and a
  // negative one gives an empty list.
  const Run strings = [](std::istream& in) { return shownStrings(MP::readArrayOfStrings("k", in)); };
  const Run optStrings = [](std::istream& in) {
    // A missing keyword gives null, which a caller can tell from the empty list of a count below
    // zero.
    return shownStrings(MP::readOptionalArrayOfStrings("k", in));
  };
  // Numbers may stand on one line or several. Running out of them is reported as 2002, like a word
  // that is not a number, whereas string lists report 2006 at the end of the text.
  const Run reals = [](std::istream& in) { return shownNumbers(MP::readArrayOfReals("k", in)); };
  const Run optReals = [](std::istream& in) {
    return shownNumbers(MP::readOptionalArrayOfReals("k", in));
  };
  // A real among the integers is cut to its whole part: 5.5 is stored as 5.
  const Run integers = [](std::istream& in) { return shownNumbers(MP::readArrayOfIntegers("k", in)); };
  // The count is one less than the number of lines, so 1 reads two lines and 0 reads one. Blanks
  // at both ends of a line are dropped and the lines are joined by a line end. A count of -1 means
  // no lines and gives null.
  const Run text = [](std::istream& in) { return shownText(MP::readText("k", in)); };
  const Run optText = [](std::istream& in) { return shownText(MP::readOptionalText("k", in)); };
  // The last argument tells what to do when the keyword's line holds nothing more. With 0 the
  // value is an empty string and the next line is left alone. With 1 the reader goes on to the
  // next line that is not blank, and gives 2006 if there is none.
  const Run line0 = [](std::istream& in) { return shownText(MP::readString("k", in, 0)); };
  const Run line1 = [](std::istream& in) { return shownText(MP::readString("k", in, 1)); };
  const Run optLine = [](std::istream& in) { return shownText(MP::readOptionalString("k", in, 1)); };

  struct Case {
    const char* input;
    const Run* run;
    const char* expected;  // "ParamError" when the reader throws
    long message;          // 0: none
  } cases[] = {
      {"k 5", &integer, "5", 0},
      {"k x", &integer, "ParamError", 2002},
      {"j 5", &integer, "ParamError", 2001},
      {"", &integer, "ParamError", 2001},
      {"k", &integer, "ParamError", 2002},
      {"j 5", &optInteger, "7 then j", 0},
      {"k 9 n", &optInteger, "9 then n", 0},
      {"k -3", &boolean, "1", 0},
      {"k 0", &boolean, "0", 0},
      {"j", &optBoolean, "1", 0},
      {"k 2.5", &real, "2.5", 0},
      {"k abc", &real, "ParamError", 2002},
      {"j", &optReal, "0.5", 0},
      // string lists: the rest of the count's line
      {"k 2\n  a  \nb\n", &strings, "[  a|b]", 0},
      {"k 2   \na\nb\n", &strings, "[a|b]", 0},
      {"k 2 x\ny\n", &strings, "[x|y]", 0},
      {"k 2\n\nb\n", &strings, "[|b]", 0},
      {"k 3\na\nb\n", &strings, "ParamError", 2006},
      {"k 1000000000000\na\nb\n", &strings, "ParamError", 2006},
      {"k -2\nnext", &strings, "[]", 0},
      {"k x\n", &strings, "ParamError", 2002},
      {"k 2 \n  a  \n\n", &optStrings, "[a|]", 0},
      {"j 2\n", &optStrings, "null", 0},
      {"k 3 1 2.5 -1", &reals, "[1|2.5|-1]", 0},
      {"k 2 1 x", &reals, "ParamError", 2002},
      {"k 1000000000000 1", &reals, "ParamError", 2002},
      {"k -3 1", &reals, "[]", 0},
      {"j", &optReals, "null", 0},
      {"k 2\n4\n5\n", &integers, "[4|5]", 0},
      {"k 2 4 5.5", &integers, "[4|5]", 0},
      // text blocks: a count k, then k + 1 lines
      {"k 1\nfirst\n second \n", &text, "'first\nsecond'", 0},
      {"k\n\n0\nonly\n", &text, "'only'", 0},
      {"k 2\na\n", &text, "ParamError", 2006},
      {"k 1000000000000\na\n", &text, "ParamError", 2002},  // beyond an int
      {"k two\na\n", &text, "ParamError", 2002},
      {"k -1\n", &text, "null", 0},
      {"j 0\nx\n", &optText, "null", 0},
      // lines
      {"k\nnext\n", &line0, "''", 0},
      {"k  a b  \n", &line0, "'a b'", 0},
      {"k\n\n  next\n", &line1, "'next'", 0},
      {"k", &line1, "ParamError", 2006},
      {"j x\n", &optLine, "null", 0},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    // Cases such as "j 5" leave a token behind; without this it would be read as the start of the
    // next input.
    KROBuffer::cvTokenInAuxBuffer = 0;
    std::string got;
    try {
      got = (*c.run)(in);
    } catch (const MP::ParamError&) {
      got = "ParamError";
    }
    EXPECT_EQ(got, c.expected) << c.input;
    // Fetched for each case, also where no message is expected, so that numbers are never counted
    // for a later case.
    const std::vector<long> numbers = messages();
    if (c.message != 0) {
      EXPECT_TRUE(has(numbers, c.message)) << c.input;
    } else {
      EXPECT_TRUE(numbers.empty()) << c.input;
    }
  }
}

TEST_F(KROMiningParametersTest, ListsAndDuplicates) {
  auto* strings = new KROArray<char*>(nullptr, 2);
  // The strings are copied to the heap because the list owns them: MP::reinit below frees them one
  // by one. Six go in, so the 2 given above is no upper limit.
  for (const char* s : {"a", "b", "a", "c", "b", "a"}) strings->addAsLast(kroNewStr(s));
  // The first of equal strings stays and the order is kept: a b a c b a becomes a b c. A null list
  // is accepted.
  MP::removeDublicateStrings(strings);
  MP::removeDublicateStrings(nullptr);
  auto* reals = new KROArray<double>(0.0, 2);
  reals->addAsLast(1);
  reals->addAsLast(2.5);
  auto* integers = new KROArray<long>(0, 2);
  integers->addAsLast(-4);
  auto* empty = new KROArray<char*>(nullptr, 2);
  {
    Capture out(std::cout);
    MP::showParam("S: ", strings);
    MP::showParam("E: ", empty);
    // A bare nullptr would fit several overloads of showParam; the cast picks the one under test.
    // A null string list still ends its line, while a null list of numbers does not, which is why
    // X and Y share a line in the expected text.
    MP::showParam("N: ", static_cast<const KROArray<char*>*>(nullptr));
    MP::showParam("R: ", reals);
    MP::showParam("I: ", integers);
    MP::showParam("X: ", static_cast<const KROArray<double>*>(nullptr));
    MP::showParam("Y: ", static_cast<const KROArray<long>*>(nullptr));
    EXPECT_EQ(out.text(), "S: \n   a\n   b\n   c\nE: \nN: \nR:  1 2.5 \nI:  -4 \nX:  Y:  ");
  }
  // reinit takes the pointer by reference and sets it to null after freeing, so that a second call
  // on the same variable does nothing.
  MP::reinit(strings);
  MP::reinit(empty);
  MP::reinit(reals);
  MP::reinit(integers);
  EXPECT_EQ(strings, nullptr);
  EXPECT_EQ(reals, nullptr);
  EXPECT_EQ(integers, nullptr);
  MP::reinit(strings);  // null: nothing
}

// ---- The common section ----------------------------------------------------

TEST_F(KROMiningParametersTest, BundledFileWithTheRequiredKeywordsOnly) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The parameter file is opened after the change of directory, so the path in kData has to be
  // absolute.
  ASSERT_EQ(chdir(d_.c_str()), 0);  // the file names run.msg and run.sta
  std::string path = kData + "required.par";
  char* argv[] = {const_cast<char*>("prog"), const_cast<char*>(path.c_str())};
  const short rc = MP::readParameterFile(2, argv);
  const std::string shown = listing();
  // The old directory comes back before rc is checked. A failed ASSERT leaves the function at once
  // and would otherwise strand the later tests in a directory that is about to be removed.
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_EQ(rc, 0);

  EXPECT_EQ(shown,
            "Parameter file:      " + path +
                "\n"
                "Error message file:  run.msg\n"
                "Trace file:          \n"
                "Trace level:         0\n"
                "Status file:         run.sta\n"
                "Mining settings:     RUN1\n"
                "Mining class type:   0\n"
                "Call stack:      \n"
                "Temporary Directory:   \n"
                "Working Directory:     \n"
                "Memory Size:           0\n"
                "Max nb of num values:  50\n"
                "Options:               \n"
                "Result type:           0\n"
                "MiningSettings:        \n"
                "ZQ Version:            \n"
                "statistics fields  : \n"
                "no statistics fields\n"
                "No output cursor has been requested.\n");
  // The status file starts with the number of call stack entries, the entries themselves and the
  // mining class type. Without a callstack keyword the settings name is the one entry.
  EXPECT_EQ(readFile(d_ + "/run.sta").substr(0, 9), "1\nRUN1\n0\n");
  EXPECT_STREQ(MP::pcvLastMessageFileName, "");
  EXPECT_EQ(MP::pcvZQVersion, nullptr);
  EXPECT_EQ(MP::pcvCallStack, nullptr);
  EXPECT_EQ(MP::pcvTempDirectory, nullptr);
  EXPECT_EQ(MP::pcvWorkingDirectory, nullptr);
  EXPECT_EQ(MP::pcvOptions, nullptr);
  EXPECT_EQ(MP::pcvMiningSettings, nullptr);
  EXPECT_EQ(MP::cvMclType, 0);
  EXPECT_EQ(MP::cvMemorySize, 0);
  EXPECT_EQ(MP::cvResultType, 0);
  EXPECT_EQ(MP::cvMaxNbOfNumericValues, 50);
  EXPECT_EQ(MP::pcvDataSourceInput, nullptr);
  EXPECT_EQ(MP::getDataCursor(), nullptr);
  EXPECT_EQ(MP::pcvOutputCursor, nullptr);
  // Both classes hold the same stream, so it must be deleted once only; the fixture does that
  // through KROMsg.
  EXPECT_EQ(MP::cvStatusStream, KROMsg::cvStatusStream);
  EXPECT_NE(MP::cvStatusStream, nullptr);
}

TEST_F(KROMiningParametersTest, OptionalSettingsAndTheStatusFileNames) {
  // The settings file is a text block of its own: the count 1 announces two lines.
  writeFile(d_ + "/settings.txt", "1\nline one\nline two\n");
  const short rc = read(common("settings-file " + d_ +
                               "/settings.txt\nmining-class-type 4\ncallstack 2 \na\nb\n"
                               "temp-directory " + d_ + "\nworking-directory\nmemory-size 12\n"
                               "max-nb-of-numeric-values 20\noptions 0\nopt\nresult-type 3\n"));
  ASSERT_EQ(rc, 0);
  EXPECT_STREQ(MP::pcvMiningSettings, "line one\nline two");
  EXPECT_EQ(MP::cvMclType, 4);
  ASSERT_NE(MP::pcvCallStack, nullptr);
  EXPECT_EQ(MP::pcvCallStack->numberOfElements(), 3);  // a, b and the settings name
  EXPECT_STREQ(MP::pcvTempDirectory, d_.c_str());
  // A keyword without a value stores an empty string, while a keyword left out leaves null, as the
  // temporary and working directories of the bundled file show.
  EXPECT_STREQ(MP::pcvWorkingDirectory, "");
  EXPECT_EQ(MP::cvMemorySize, 12);
  EXPECT_EQ(MP::cvMaxNbOfNumericValues, 20);
  EXPECT_EQ(KROField::cvMaxNbOfNumericValues, 20);
  EXPECT_STREQ(MP::pcvOptions, "opt");
  EXPECT_EQ(MP::cvResultType, 3);
  // Three entries, then a, b and the settings name S1, then the class type 4: eleven characters
  // with the line ends.
  EXPECT_EQ(readFile(d_ + "/run.sta").substr(0, 11), "3\na\nb\nS1\n4\n");

  // The status file keeps its own copies: a reset frees the call stack and
  // the settings name, and an update still names them.
  MP::reinitStaticVars();
  expectDefaults();
  // The phase, the step and the fraction are written after the unchanged head, so 8 characters
  // follow the first 11.
  KROMsg::updateStatusPhase(6, 2, 0.5);
  EXPECT_EQ(readFile(d_ + "/run.sta").substr(0, 19), "3\na\nb\nS1\n4\n6\n2\n0.5\n");

  // A second reading frees what the first stored and takes its defaults.
  ASSERT_EQ(read(common("callstack 1\nx\n")), 0);
  ASSERT_EQ(read(common()), 0);
  // The call stack of the reading before is gone and not rebuilt, although the status file still
  // names S1 as its single entry.
  EXPECT_EQ(MP::pcvCallStack, nullptr);
  EXPECT_EQ(MP::pcvOptions, nullptr);
  EXPECT_EQ(readFile(d_ + "/run.sta").substr(0, 5), "1\nS1\n");
}

TEST_F(KROMiningParametersTest, MappingsDataSourceAndOutput) {
  const std::string outPar = d_ + "/o.par";
  // An output parameter file left from an earlier run is removed when the output section is read,
  // so the file is made first and checked to be absent afterwards.
  writeFile(outPar, "old output parameter file\n");
  const std::string sections = mappingSections("MPT", d_);
  ASSERT_EQ(read(common("max-nb-of-numeric-values 20\n" + sections)), 0);

  EXPECT_NE(KRODValueMapping::get("VM_MPT"), nullptr);
  EXPECT_NE(KRODDiscretization::get("DS_MPT"), nullptr);
  EXPECT_NE(KRODNameMapping::get("NM_MPT"), nullptr);
  EXPECT_EQ(KROField::cvMaxNbOfNumericValues, 20);
  KRODataSourceInput* source = MP::getDataCursor();
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->open(), 0);
  // Counting to 15 shows that the cursor passes from d1.txt to d2.txt and does not stop at the end
  // of the first file.
  long records = 0;
  while (source->getNextRecord()) ++records;
  source->close();
  EXPECT_EQ(records, 15);
  // The static pointer has the type of the base class. The cast shows that ZUVFILE led to a flat
  // file cursor and gives access to its file names.
  auto* cursor = dynamic_cast<KROFlatFileOutputCursor*>(MP::pcvOutputCursor);
  ASSERT_NE(cursor, nullptr);
  EXPECT_STREQ(cursor->name, "OUT");
  EXPECT_EQ(std::string(cursor->getFirstDataFileName()), d_ + "/out.txt");
  EXPECT_FALSE(KROUFile::exists(outPar.c_str()));
  EXPECT_EQ(MP::cvOutputType, 0);

  const std::string shown = listing();
  EXPECT_NE(shown.find("Data source: PEOPLE\n"
                       "Input size (number of records): 15\n"
                       "fields: \n   AGE\n   CITY\n"
                       "continuous fields:\n   AGE\n"
                       "discrete fields:\n   CITY\n"
                       "discrete numeric fields: \n"
                       "discrete nonnumeric fields: \n   CITY\n"
                       "statistics fields  : \n"
                       "no statistics fields\n"
                       "Output Cursor: OUT\n"),
            std::string::npos)
      << shown;

  // The same names again are refused by the registries; the failed
  // mapping is deleted and the reading resets.
  EXPECT_EQ(read(common(sections)), -2);
  EXPECT_TRUE(has(messages(), 2012));
  expectDefaults();

  // A second reading with a data source replaces the first one.
  ASSERT_EQ(read(common("data-source\n" + peopleSource())), 0);
  MP::pcvStatisticsFields = new KROArray<char*>(nullptr, 2);
  // The element is a string literal, so the reset may free the array but not the strings in it.
  // Freeing them as MP::reinit does for an owned list would be undefined behaviour.
  MP::pcvStatisticsFields->addAsLast(const_cast<char*>("AGE"));  // borrowed, as a section's
  const std::string again = listing();
  EXPECT_NE(again.find("statistics fields  : \n   AGE\nNo output cursor has been requested.\n"),
            std::string::npos);
  MP::reinitStaticVars();
  expectDefaults();
}

TEST_F(KROMiningParametersTest, OutputKinds) {
  const std::string outPar = d_ + "/o.par";
  const std::string old = "old\noutput parameter file\n";
  writeFile(outPar, old);
  auto output = [&](const std::string& kind) {
    return "output\nOUT\ndatatype " + kind + "\noutput-parameter-file " + outPar + "\n" + d_ +
           "/out.txt\n";
  };
  // The kind is compared with its case. "Tessan" is answered with 2521 and a reset, "tessan" below
  // with 2002 and no reset. In the first case the old output parameter file is also left as it
  // was.
  EXPECT_EQ(read(common(output("Tessan"))), -2);
  EXPECT_TRUE(has(messages(), 2521));
  expectDefaults();
  EXPECT_EQ(readFile(outPar), old);

  ASSERT_EQ(read(common(output("ZUVFILE"))), 0);
  ASSERT_NE(MP::pcvOutputCursor, nullptr);
  // An unknown kind: 2002 and -2 without a reset; the old cursor is gone.
  EXPECT_EQ(read(common(output("tessan"))), -2);
  EXPECT_TRUE(has(messages(), 2002));
  // The earlier output cursor is freed before the new kind is judged, so a failure does not leave
  // the cursor of the previous file in place.
  EXPECT_EQ(MP::pcvOutputCursor, nullptr);
  EXPECT_STREQ(MP::pcvSettingsName, "S1");
}

TEST_F(KROMiningParametersTest, BadFiles) {
  writeFile(d_ + "/short.txt", "3\nonly\n");
  // An empty `from` means that `to` is appended to the common text as an optional part. Otherwise
  // it replaces the required line.
  struct Case {
    const char* name;
    std::string from, to;  // the common text with `from` replaced by `to`
    short rc;
    long message;
    bool kept;  // the settings read so far stay
  } cases[] = {
      {"trace level", "trace-level 0", "trace-level x", -2, 2002, false},
      {"version", "Version 6.0", "Version 5.0", -2, 2001, true},
      {"version 2.0", "Version 6.0", "Version 2.0", -2, 2001, true},
      {"algorithm", "algorithm data-definition", "algorithm clustering", -2, 2001, false},
      {"settings name", "settings-name S1", "settings-nam S1", -2, 2001, false},
      {"huge call stack", "", "callstack 1000000000000\na\nb\n", -2, 2006, false},
      {"options too short", "", "options 3\na\nb\n", -2, 2006, false},
      {"settings file missing", "", "settings-file " + d_ + "/missing.txt\n", -2, 2495, true},
      {"settings file short", "", "settings-file " + d_ + "/short.txt\n", -2, 2006, false},
      {"mapping count", "", "value-mappings x\n", -2, 2002, false},
      {"mapping", "", "value-mappings 1\nVM_BAD\ndatatype NONE\n", -2, 2002, false},
      {"data source", "", "data-source\nPEOPLE\ndatatype NONE\n", -2, 2002, false},
      {"output datatype", "", "output\nOUT\ndatatyp ZUVFILE\n", -2, 2001, false},
      {"output path", "", "output\nOUT\ndatatype ZUVFILE\noutput-parameter-fil x\n", -2, 2001,
       false},
      {"output data file", "", "output\nOUT\ndatatype ZUVFILE\noutput-parameter-file x\n", -2,
       2006, false},
  };
  for (const Case& c : cases) {
    // Cases marked as kept leave their settings behind; they are cleared before the next case
    // starts.
    MP::reinitStaticVars();
    // A value set beforehand makes a reset visible even where the reading fails ahead of
    // settings-name, as with a wrong version. It has to come from kroNewStr because the reset
    // frees it.
    MP::pcvSettingsName = kroNewStr("before");
    const std::string text = c.from.empty() ? common(c.to) : replaced(common(), c.from, c.to);
    EXPECT_EQ(read(text), c.rc) << c.name;
    EXPECT_TRUE(has(messages(), c.message)) << c.name;
    // Failures differ in what they leave: a wrong version or a settings file that cannot be opened
    // keeps the settings, while a settings file that is too short resets them. The output cursor
    // is null in both cases.
    if (c.kept) {
      EXPECT_NE(MP::pcvSettingsName, nullptr) << c.name;
    } else {
      EXPECT_EQ(MP::pcvSettingsName, nullptr) << c.name;
      EXPECT_EQ(MP::pcvDataSourceInput, nullptr) << c.name;
    }
    EXPECT_EQ(MP::pcvOutputCursor, nullptr) << c.name;
  }
  // Without initialisation "2.0" is a version too, and no status file is made.
  EXPECT_EQ(read(replaced(common(), "Version 6.0", "Version 2.0"), 1), 0);
}

// A reading cut after every line of a file that names everything but the
// mappings: each gives a code, and a failure leaves no cursor behind.
TEST_F(KROMiningParametersTest, CutAfterEveryLine) {
  writeFile(d_ + "/settings.txt", "0\nsettings\n");
  const std::string full =
      common("settings-file " + d_ + "/settings.txt\ncallstack 1\nc\noptions 1\na\nb\n" +
             "data-source\n" + peopleSource() + "output\nOUT\ndatatype ZUVFILE\n" +
             "output-parameter-file " + d_ + "/o.par\n" + d_ + "/out.txt\n");
  // The whole text has to be valid first, or the cuts below would fail for a reason other than the
  // cut.
  ASSERT_EQ(read(full), 0);
  size_t end = 0;
  int readings = 0;
  // Each line end gives two readings, one without it and one with it: "Version 6.0" alone and then
  // with its line end. The last text is the full one again, so rc is not expected to be negative
  // throughout.
  while ((end = full.find('\n', end)) != std::string::npos) {
    const std::string prefix = full.substr(0, end);  // also cut before the line end
    for (const std::string& text : {prefix, prefix + "\n"}) {
      const short rc = read(text);
      if (rc < 0) {
        EXPECT_EQ(MP::pcvOutputCursor, nullptr) << text;
      }
      MP::reinitStaticVars();
      ++readings;
    }
    // Steps past the line end just found; find would return the same position again.
    ++end;
  }
  // Guards against a loop that ends early and checks next to nothing.
  EXPECT_GT(readings, 40);

  // Cut inside each mapping section too; every cut gets names of its own,
  // since a mapping read whole stays registered.
  const size_t lineCount = lines(mappingSections("CUT", d_)).size();
  for (size_t k = 0; k < lineCount; ++k) {
    const std::vector<std::string> all = lines(mappingSections("CUT" + std::to_string(k), d_));
    std::string text = common();
    // Takes the first k lines. k = 0 reads the common text alone, and the last round leaves out
    // just the final line, the output data file.
    for (size_t i = 0; i < k; ++i) text += all[i] + "\n";
    const short rc = read(text);
    if (rc < 0) {
      EXPECT_EQ(MP::pcvOutputCursor, nullptr) << k;
    }
    MP::reinitStaticVars();
  }
}

TEST_F(KROMiningParametersTest, TaskFileNames) {
  // With a task id of 3 the message and status file names get the ending ".I3", so that parallel
  // tasks do not write to the same file. The settings file that does not exist is accepted here
  // and gives an empty string, where a reading without a task id fails with 2495.
  KRODMPI::cvIsInitialized = 1;
  KRODMPI::cvTaskId = 3;
  const short rc = read(replaced(common("settings-file /no/such/file\n"), "message-file " + d_ +
                                                                                 "/run.msg",
                                 "message-file " + d_ + "/m.msg"));
  // Put back before the ASSERT, which may leave the function, so that the id does not reach later
  // tests.
  KRODMPI::cvTaskId = 0;
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(std::string(MP::pcvMessageFileName), d_ + "/m.msg.I3");
  EXPECT_EQ(std::string(MP::pcvStatusFileName), d_ + "/run.sta.I3");
  EXPECT_STREQ(MP::pcvLastMessageFileName, "");  // no file: stays empty
  EXPECT_STREQ(MP::pcvMiningSettings, "");
  EXPECT_TRUE(KROUFile::exists((d_ + "/run.sta.I3").c_str()));

  char* name = kroNewStr("x.msg");
  // cvIsInitialized is still 1, so it is the task id 0 that leaves the name as it is. The address
  // is passed because the function may have to put a longer string in its place.
  MP::makeNameUniqueForParallel(&name);  // task 0
  EXPECT_STREQ(name, "x.msg");
  delete[] name;
  char* none = nullptr;
  MP::makeNameUniqueForParallel(&none);
  EXPECT_EQ(none, nullptr);
}

TEST_F(KROMiningParametersTest, CommandLine) {
  char prog[] = "prog";
  {
    char* argv[] = {prog};
    Capture err(std::cerr);
    EXPECT_EQ(MP::getParamFileName(1, argv), nullptr);
    EXPECT_EQ(MP::openParamStream(1, argv), nullptr);
    EXPECT_EQ(MP::readParameterFile(1, argv), -2);
    // The three calls write the line once each: the two that open or read the file do not repeat
    // what the lookup of the name has already said.
    EXPECT_EQ(err.text(),
              "Insufficient number of arguments. \nInsufficient number of arguments. \n"
              "Insufficient number of arguments. \n");
    std::ifstream file;
    EXPECT_EQ(MP::commandLineParams(1, argv, file), -2);
    EXPECT_TRUE(has(messages(), 2005));
  }
  std::string missing = d_ + "/missing.par";
  char* argv[] = {prog, const_cast<char*>(missing.c_str())};
  EXPECT_EQ(MP::openParamStream(2, argv), nullptr);
  EXPECT_TRUE(has(messages(), 2217));
  // The name is stored even when the file cannot be opened.
  EXPECT_EQ(std::string(MP::pcvParameterFileName), missing);
  std::ifstream file;
  EXPECT_EQ(MP::commandLineParams(2, argv, file), -2);
  EXPECT_TRUE(has(messages(), 2005));

  // The same path now exists, so argv can be used again for the calls that succeed.
  writeFile(missing, common());
  std::ifstream present;
  EXPECT_EQ(MP::commandLineParams(2, argv, present), 0);
  EXPECT_TRUE(present.is_open());
  std::istream* in = MP::openParamStream(2, argv);
  ASSERT_NE(in, nullptr);
  // A stream from openParamStream is handed back to closeParamStream, not deleted by the caller.
  EXPECT_EQ(MP::closeParamStream(in), 0);
  char* copy = MP::getParamFileName(2, argv);
  EXPECT_EQ(std::string(copy), missing);
  // getParamFileName returns a copy that belongs to the caller.
  delete[] copy;
  EXPECT_EQ(MP::readParameterFile(2, argv), 0);

  // The handler writes the expression and its place to the message file and returns; the program
  // goes on.
  KROMsg_AssertHandler("n > 0", "part.cpp", 12);
  const std::string all = readFile(d_ + "/run.msg");
  EXPECT_NE(all.find("2184 (E)"), std::string::npos);
  EXPECT_NE(all.find("part.cpp, line 12: n > 0"), std::string::npos);
}
