/*
 * Exercises the record loop of a data source: open, read, skip, rewind and close, with a record
 * limit, a record filter, computed fields and injected failures. The test source counts its reads,
 * skips and closes, so the tests can tell how a result came about and not only what it was.
 * Opening leads to reading until the end of the data or an error; a rewind is possible from the
 * end but not from an error or a closed source. The remaining tests cover the static conversions
 * from text to numbers, which need no source at all.
 */
#include "libdatacore/dataaccess/KRODataSourceInput.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestSource.h"

namespace {

// A source of five records with the numeric field n = 1 .. 5.
struct FiveRecords : ::testing::Test {
  // Each record holds one text, for the single field n, so the value of n tells which record was
  // delivered last.
  FiveRecords() {
    n = src.numeric("n");
    for (const char* v : {"1", "2", "3", "4", "5"}) src.addRecord({v});
  }
  // The values of n delivered by getNextRecord until it returns false.
  std::vector<double> readAll() {
    // Stops at the end of the data and at an error alike, so a test that cares about the
    // difference must look at getState.
    std::vector<double> out;
    while (src.getNextRecord()) out.push_back(n->value);
    return out;
  }
  KROTestMessages msgs;
  KROTestSource src;
  KRONumericField* n;
};

TEST_F(FiveRecords, ReadsToTheEndOfTheData) {
  EXPECT_EQ(KRO_INPUT_CLOSED, src.getState());
  EXPECT_EQ(0, src.open());
  EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5}), readAll());
  EXPECT_EQ(KRO_INPUT_END_OF_DATA, src.getState());
  EXPECT_EQ(5, src.getRecordNumber());
  EXPECT_FALSE(src.getNextRecord());  // still at the end, nothing read
  // Five records and the one read that met the end make 6. The further call above returned false
  // from the state alone.
  EXPECT_EQ(6, src.reads);
  // The end of the data is a state that can be rewound; the record number starts again at 0.
  EXPECT_EQ(0, src.rewind());
  EXPECT_EQ(0, src.getRecordNumber());
  EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5}), readAll());
  src.close();
  EXPECT_EQ(KRO_INPUT_CLOSED, src.getState());
  EXPECT_EQ(1, src.closes);
  EXPECT_EQ("", msgs.take());
}

TEST_F(FiveRecords, MaxRecordsLimitsEveryPass) {
  // With a limit of 0 the first call goes straight to the end of the data without a read.
  src.maxRecords = 0;
  src.open();
  EXPECT_FALSE(src.getNextRecord());
  EXPECT_EQ(KRO_INPUT_END_OF_DATA, src.getState());
  EXPECT_EQ(0, src.reads);

  src.maxRecords = 2;
  src.open();
  EXPECT_EQ((std::vector<double>{1, 2}), readAll());
  EXPECT_EQ(KRO_INPUT_END_OF_DATA, src.getState());
  src.rewind();
  EXPECT_EQ((std::vector<double>{1, 2}), readAll());
  // A count above the limit (skipped past it) counts as reached too.
  src.rewind();
  // Skipping does not stop at the limit of 2, so the count becomes 4. The next read compares 4
  // with 2 and ends the pass, after which skipping fails too.
  EXPECT_TRUE(src.skipRecord(4));
  EXPECT_FALSE(src.getNextRecord());
  EXPECT_FALSE(src.skipRecord(1));
}

TEST_F(FiveRecords, AFilterThatRejectsEveryRecordReadsToTheEnd) {
  auto* filter = new KROTestFilter([] { return 0; });
  src.recordFilter = filter;  // the source owns it
  src.open();
  // A single call goes through all five records, since it looks for an accepted one until the data
  // end. Rejected records are not counted, hence record number 0.
  EXPECT_FALSE(src.getNextRecord());
  EXPECT_EQ(KRO_INPUT_END_OF_DATA, src.getState());
  EXPECT_EQ(5, filter->calls);
  EXPECT_EQ(0, src.getRecordNumber());
}

TEST_F(FiveRecords, SkipRecordForms) {
  src.open();
  // Zero and negative counts succeed without touching the data.
  EXPECT_TRUE(src.skipRecord(0));
  EXPECT_TRUE(src.skipRecord(-5));
  EXPECT_EQ(0, src.reads + src.skips);
  EXPECT_EQ(0, src.getRecordNumber());

  // Without filter or stateful field the hook skips all at once.
  EXPECT_TRUE(src.skipRecord(3));
  EXPECT_EQ(1, src.skips);
  EXPECT_EQ(3, src.getRecordNumber());
  EXPECT_TRUE(src.getNextRecord());
  EXPECT_EQ(4.0, n->value);
  // One record is left, so skipping five fails. The record number stays at 4, although the source
  // is now at its end.
  EXPECT_FALSE(src.skipRecord(5));  // the hook fails at the end
  EXPECT_EQ(4, src.getRecordNumber());
  EXPECT_EQ(KRO_INPUT_END_OF_DATA, src.getState());
  EXPECT_FALSE(src.skipRecord(1));  // not open any more

  // With a filter, skipping passes over accepted records.
  src.recordFilter = new KROTestFilter([this] { return static_cast<int>(n->value) % 2; });
  src.open();
  // The counter runs on over openings, so the value before is kept for comparison.
  const long skips = src.skips;
  EXPECT_TRUE(src.skipRecord(2));  // 1 and 3
  EXPECT_EQ(skips, src.skips);     // read record by record
  EXPECT_TRUE(src.getNextRecord());
  EXPECT_EQ(5.0, n->value);
  // Counts accepted records: 1 and 3 skipped, 5 delivered.
  EXPECT_EQ(3, src.getRecordNumber());
  EXPECT_TRUE(src.rewind() == 0 && src.skipRecord(1));
  EXPECT_FALSE(src.skipRecord(3));  // only two more accepted records
}

TEST_F(FiveRecords, RewindNeedsAnOpenSource) {
  EXPECT_EQ(-2, src.rewind());
  std::string text = msgs.take();
  EXPECT_NE(std::string::npos, text.find("2049 (E): Data input TESTSRC cannot be rewound")) << text;
  // The position counts from 0: the first read succeeds and the second fails.
  src.errorAt = 1;
  src.open();
  EXPECT_TRUE(src.getNextRecord());
  EXPECT_FALSE(src.getNextRecord());
  EXPECT_EQ(KRO_INPUT_ERROR, src.getState());
  EXPECT_FALSE(src.getNextRecord());
  EXPECT_EQ(-2, src.rewind());
  // The earlier message was removed by take, so this one belongs to the rewind out of the error
  // state alone.
  EXPECT_EQ(1, KROTestMessages::count(msgs.take(), 2049));
}

TEST_F(FiveRecords, NothingStaysOpenAfterAnError) {
  // close in the error state releases the data, silently.
  src.failOpen = true;
  EXPECT_EQ(-2, src.open());
  EXPECT_EQ(KRO_INPUT_ERROR, src.getState());
  EXPECT_FALSE(src.getNextRecord());
  src.close();
  EXPECT_EQ(KRO_INPUT_CLOSED, src.getState());
  EXPECT_EQ(1, src.closes);
  // A second close finds the source closed and must not release the data again.
  src.close();
  EXPECT_EQ(1, src.closes);

  // open on a source that is not closed closes it first.
  src.failOpen = false;
  src.open();
  src.getNextRecord();
  // The source is open with one record read. This opening closes it, which makes 2 closes, and
  // starts again at the first record.
  src.open();
  EXPECT_EQ(2, src.closes);
  EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5}), readAll());
  src.failOpen = true;
  // Closes the open source, the third close, and then fails. The next opening closes what the
  // failed one left, the fourth.
  src.open();  // fails: state 2
  src.open();  // closes the failed opening first
  EXPECT_EQ(4, src.closes);
  EXPECT_EQ("", msgs.take());
}

// The computed fields see declare, evaluate, undo, reset and free in the
// order of the source's life; undo only when a computed field keeps state.
TEST_F(FiveRecords, ComputedFieldEventsInOrder) {
  for (bool stateful : {true, false}) {
    SCOPED_TRACE(stateful ? "stateful" : "stateless");
    KROTestSource s;
    KRONumericField* v = s.numeric("v");
    for (const char* x : {"1", "2", "3"}) s.addRecord({x, nullptr});
    std::vector<int> states;
    auto* computed = s.addComputed(new KROTestComputedField("count", stateful, &states));
    EXPECT_EQ(stateful ? 1 : 0, s.statefulComputedFields);
    EXPECT_EQ(computed, s.findComputedField("count"));
    EXPECT_EQ(nullptr, s.findComputedField("v"));
    EXPECT_EQ(computed, s.findContField("count"));
    EXPECT_EQ(1, s.allFields->numberOfElements());  // the computed field only
    // The filter runs after the computed fields are evaluated, so a rejected record has already
    // changed a field that counts.
    s.recordFilter = new KROTestFilter([v] { return v->value != 2.0; });

    s.open();
    EXPECT_TRUE(s.getNextRecord());
    EXPECT_TRUE(s.getNextRecord());  // 2 is rejected, 3 delivered
    EXPECT_EQ(3.0, v->value);
    // The stateful field counted 1, 2, went back to 1 when record 2 was rejected, and reached 2
    // with record 3. The stateless one has no undo and has counted all three evaluations.
    EXPECT_EQ(stateful ? 2.0 : 3.0, computed->value);
    EXPECT_FALSE(s.getNextRecord());
    s.rewind();
    s.close();
    // The numbers are 0 declare, 1 evaluate, 2 undo, 3 reset and 4 free. Traced for the stateful
    // field: open 0, record 1 gives 1, record 2 gives 1 and then 2 for its rejection, record 3
    // gives 1, rewind 3, close 4.
    const std::vector<int> expected =
        stateful ? std::vector<int>{0, 1, 1, 2, 1, 3, 4} : std::vector<int>{0, 1, 1, 1, 3, 4};
    EXPECT_EQ(expected, states);

    // A stateful field makes skipRecord read record by record.
    states.clear();
    // The source owns its filter, so the pointer must be cleared after the deletion. Without a
    // filter, only the state of the computed field decides how records are skipped.
    delete s.recordFilter;
    s.recordFilter = nullptr;
    s.open();
    EXPECT_TRUE(s.skipRecord(2));
    EXPECT_EQ(stateful ? 0 : 1, s.skips);
    EXPECT_EQ(stateful ? (std::vector<int>{0, 1, 1}) : (std::vector<int>{0}), states);
  }
}

TEST(KRODataSourceInput, AddComputedFieldSortsByDataType) {
  KROTestSource s;
  std::vector<int> states;
  // A null field is ignored: the counts below include just the two real ones.
  s.addComputedField(nullptr);
  auto* num = s.addComputed(new KROTestComputedField("num", false, &states));
  auto* cat = s.addComputed(new KROCategoricalField("cat", 5, KRO_FIELD_CATEGORICAL));
  EXPECT_EQ(0, s.statefulComputedFields);
  ASSERT_EQ(1, s.numericFields->numberOfElements());
  ASSERT_EQ(1, s.categoricalFields->numberOfElements());
  EXPECT_EQ(num, s.numericFields->get(0));
  EXPECT_EQ(cat, s.categoricalFields->get(0));
  EXPECT_EQ(2, s.allFields->numberOfElements());
  EXPECT_EQ(2, s.computedFields->numberOfElements());
  EXPECT_EQ(KRO_BASE_FLAT_FILE, s.getBaseTableType());
  EXPECT_EQ(nullptr, s.getLowerLevelInput());
  EXPECT_EQ(KRO_INPUT_PLAIN, s.getInputType());
  EXPECT_EQ(KRO_CURSOR_AUXILIARY, s.cursorType);
  // The default sets no limit, as the passes over all five records above show.
  EXPECT_EQ(-1, s.maxRecords);
}

TEST(KRODataSourceInput, OnlyBlanks) {
  EXPECT_TRUE(KRODataSourceInput::onlyBlanks(nullptr));
  EXPECT_TRUE(KRODataSourceInput::onlyBlanks(""));
  EXPECT_TRUE(KRODataSourceInput::onlyBlanks("   "));
  // Only the space counts as blank; a tab does not.
  EXPECT_FALSE(KRODataSourceInput::onlyBlanks(" \t"));
  EXPECT_FALSE(KRODataSourceInput::onlyBlanks(" x "));
}

TEST(KRODataSourceInput, StringToRealAcceptsFiniteDecimalNumbersOnly) {
  // 1.797693134862316e308 is DBL_MAX written with 16 digits. Rounded up like this it lies beyond
  // the range of a double, yet it is taken as DBL_MAX, so such a printed value can be read back;
  // the next last digit, 7, is refused. Too small a number is no error and becomes zero.
  const struct {
    const char* text;
    int ok;
    double value;
  } cases[] = {
      {"1.5", 1, 1.5},
      {"  -2e3  ", 1, -2000.0},
      {"\t\n7", 1, 7.0},
      {"+.5", 1, 0.5},
      {"5.", 1, 5.0},
      {"0.1", 1, 0.1},
      {"1.797693134862316e308", 1, DBL_MAX},
      {"-1.797693134862316e+308", 1, -DBL_MAX},
      {"1e-400", 1, 0.0},
      {"1.797693134862317e308", 0, 0.0},
      {"1e400", 0, 0.0},
      {"nan", 0, 0.0},
      {"inf", 0, 0.0},
      {"-infinity", 0, 0.0},
      {"0x1p3", 0, 0.0},
      {"0x10", 0, 0.0},
      {"1.5x", 0, 0.0},
      {"1,5", 0, 0.0},
      {"1 2", 0, 0.0},
      {"1.5\t", 0, 0.0},  // only spaces may follow
      {".", 0, 0.0},
      {"1e", 0, 0.0},
      {"", 0, 0.0},
      {"   ", 0, 0.0},
      {nullptr, 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
    int ok = -1;
    const double v = KRODataSourceInput::stringToReal(c.text, ok);
    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.value, v);
  }
  int ok = 0;
  // Zero and minus zero compare equal, so the sign kept in the underflow has to be tested by its
  // bit.
  EXPECT_TRUE(std::signbit(KRODataSourceInput::stringToReal("-1e-400", ok)));
  EXPECT_EQ(1, ok);
}

// A locale with a decimal comma: an installed one, else one compiled into
// a temporary directory with localedef.
TEST(KRODataSourceInput, StringToRealReadsTheLocalesDecimalPoint) {
  // Copied into a string, because a later setlocale call may overwrite the text it returned.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  KROTestTempDir dir("kroloc");
  bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  if (!comma && !dir.path().empty()) {
    const std::string command = "localedef -i de_DE -f UTF-8 '" + dir.path() +
                                "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      // Must be set before setlocale is called again, which looks for the compiled locale in this
      // directory.
      setenv("LOCPATH", dir.path().c_str(), 1);
      comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
  }
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma";
  ASSERT_STREQ(",", std::localeconv()->decimal_point);
  int ok = 0;
  EXPECT_EQ(1.5, KRODataSourceInput::stringToReal(" 1,5 ", ok));
  EXPECT_EQ(1, ok);
  EXPECT_EQ(-2000.0, KRODataSourceInput::stringToReal("-2e3", ok));
  EXPECT_EQ(1, ok);
  // With a decimal comma the point is no part of a number: reading stops after the 1 and the rest
  // makes the text invalid.
  EXPECT_EQ(0.0, KRODataSourceInput::stringToReal("1.5", ok));
  EXPECT_EQ(0, ok);
  EXPECT_EQ(0.0, KRODataSourceInput::stringToReal("1,5,", ok));
  EXPECT_EQ(0, ok);
  // The locale belongs to the whole process, so later tests would otherwise refuse "1.5".
  std::setlocale(LC_NUMERIC, saved.c_str());
  unsetenv("LOCPATH");
}

TEST(KRODataSourceInput, StringToInteger) {
  // The largest long is accepted and the next number is refused, not cut to the limit. These rows
  // presume a long of 64 bits.
  const struct {
    const char* text;
    int ok;
    long value;
  } cases[] = {
      {"12", 1, 12},
      {" -7  ", 1, -7},
      {"+3", 1, 3},
      {"9223372036854775807", 1, LONG_MAX},
      {"9223372036854775808", 0, 0},
      {"-99999999999999999999", 0, 0},
      {"12x", 0, 0},
      {"1.5", 0, 0},
      {"", 0, 0},
      {" ", 0, 0},
      {nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
    int ok = -1;
    EXPECT_EQ(c.value, KRODataSourceInput::stringToInteger(c.text, ok));
    EXPECT_EQ(c.ok, ok);
  }
}

}  // namespace
