/*
 * Checks a numeric data field from construction and parsing to output and statistics, mostly by
 * setting its public members and comparing what its methods return. Values pass through cycle
 * folding first, then into a value table whose index ties them to discrete counts, or into the
 * buckets of a continuous histogram. The parameter-text tests share a small reader and writer
 * pair, so parsed input can be compared with written output. Several settings are static and
 * outlive a test: the fixture restores two of them, while the locale and the name mapping hook are
 * put back by the tests that change them.
 */
#include "libdatacore/datamodel/KRONumericField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KROBuffer.h"
#include "tests/support/KROTestField.h"
#include "tests/support/KROTestMessages.h"

namespace {

// Copies the array into a vector so that it can be compared by value, then releases it, so the
// caller must not use the pointer again. A null array gives an empty vector.
std::vector<std::string> texts(KROArray<char*>* array) {
  std::vector<std::string> out;
  if (array == nullptr) return out;
  for (long i = 0; i < array->numberOfElements(); ++i) out.push_back(array->get(i));
  kroTestFreeTexts(array);
  return out;
}

// Same contract as texts(): the array is consumed, here with a plain delete because its elements
// own nothing.
std::vector<double> reals(KROArray<double>* array) {
  std::vector<double> out;
  if (array == nullptr) return out;
  for (long i = 0; i < array->numberOfElements(); ++i) out.push_back(array->get(i));
  delete array;
  return out;
}

// Writes the members directly, so the value table does not learn the value until a lookup such as
// getIndexValue() runs.
void set(KRONumericField& f, double v, int valid = 1) {
  f.value = v;
  f.valid = valid;
}

class KRONumericFieldTest : public ::testing::Test {
 protected:
  // Both members are static, so a value left by one test would reach the next one. A token still
  // marked as waiting in the buffer would be taken as the first token of an unrelated text.
  void TearDown() override {
    KROField::cvMaxNbOfNumericValues = 50;
    KROBuffer::cvTokenInAuxBuffer = 0;
  }
  KROTestMessages msgs;
};

TEST_F(KRONumericFieldTest, Constructors) {
  KRONumericField bare;
  EXPECT_EQ(nullptr, bare.name);
  EXPECT_EQ(KRO_FIELD_NUMERIC, bare.fieldType);
  EXPECT_EQ(nullptr, bare.valueTable);
  EXPECT_EQ(nullptr, bare.descriptor);
  // The base class has a validity marker of its own under the same name, hence the qualified
  // access on the next line. Each must match the constant of its own class.
  EXPECT_EQ(KRONumericField::cvValidityMarker, bare.validityMarker);
  EXPECT_EQ(KROField::cvValidityMarker, bare.KROField::validityMarker);
  EXPECT_EQ(12.0, bare.precision);
  EXPECT_EQ(1, bare.isOrdered());

  KRONumericField constant(-2.5);
  EXPECT_EQ(-2.5, constant.getRealValue());
  EXPECT_EQ(4, constant.getFieldWidth());  // "-2.5"

  // An output field: a width sets the precision, no width takes it.
  KRONumericField out("OUT", 8, KRO_FIELD_CONTINUOUS);
  EXPECT_STREQ("OUT", out.name);
  EXPECT_EQ(8, out.getFieldWidth());
  EXPECT_EQ(8.0, out.precision);
  EXPECT_NE(nullptr, out.valueTable);
  KRONumericField wide("W", 0, KRO_FIELD_CATEGORICAL);  // not a numeric type: numeric
  EXPECT_EQ(12, wide.getFieldWidth());
  EXPECT_EQ(KRO_FIELD_NUMERIC, wide.fieldType);

  KRONumericField source("S", KRO_FIELD_DISCRETE_NUMERIC, new KROOutputFieldDescr(6));
  EXPECT_EQ(KRO_FIELD_DISCRETE_NUMERIC, source.fieldType);
  EXPECT_EQ(6, source.getFieldWidth());
  EXPECT_EQ(1, source.allValuesValid);
}

// Folding shifts a value by whole cycle lengths into the range from cycleBegin up to, but not
// including, cycleBegin + cycleLength. With length 24, 25 becomes 1, -1 becomes 23 and 24 itself
// becomes 0.
TEST_F(KRONumericFieldTest, CycleFoldsTheValueButNotTheOriginal) {
  KRONumericField f("HOUR", 5, KRO_FIELD_CONTINUOUS);
  f.cycleLength = 24;
  struct Case {
    double in, folded;
  } cases[] = {{25, 1}, {-1, 23}, {24, 0}, {0, 0}, {-48, 0}, {23.5, 23.5}};
  for (const Case& c : cases) {
    set(f, c.in);
    EXPECT_DOUBLE_EQ(c.folded, f.getRealValue()) << c.in;
    double original = 0;
    // Folding happens on reading and leaves the stored value as it was, so both forms of the
    // original getter still give the input.
    EXPECT_EQ(1, f.getRealValueOriginal(original));
    EXPECT_EQ(c.in, original);
    EXPECT_EQ(c.in, f.getRealValueOriginal());
  }
  f.cycleBegin = 100;  // the cycle [100, 124)
  set(f, 99);
  // 99 lies one below the start of the cycle, so one length is added: 99 + 24 = 123.
  EXPECT_DOUBLE_EQ(123, f.getRealValue());
  EXPECT_EQ(24.0, f.getCycleLength());
  EXPECT_EQ(100.0, f.getCycleBegin());
  // A length of 0 switches folding off even though cycleBegin is still 100, so 99 comes back
  // unchanged.
  f.cycleLength = 0;  // no folding
  set(f, 99);
  EXPECT_EQ(99, f.getRealValue());
}

TEST_F(KRONumericFieldTest, ValidityTextAndIndexValues) {
  KRONumericField f("X", KRO_FIELD_NUMERIC, new KROOutputFieldDescr(8));
  // The descriptor constructor starts with allValuesValid at 1. It is cleared here so that the
  // valid flag decides when an invalid value is set further down.
  f.allValuesValid = 0;
  set(f, 2.5);
  const char* text = nullptr;
  EXPECT_EQ(1, f.getStringValue(text));
  EXPECT_STREQ("2.5", text);
  EXPECT_EQ(KROBuffer::pcvAuxBuffer, text);  // the tokenizer's token buffer
  double v = 0;
  EXPECT_EQ(1, f.getRealValue(v));
  EXPECT_EQ(2.5, v);
  long index = -9;
  // The lookup also registers: 2.5 is not in the table yet, so it is added and gets the first
  // index, 0.
  EXPECT_EQ(1, f.getIndexValue(index));
  EXPECT_EQ(0, index);
  set(f, 7);
  EXPECT_EQ(1, f.getIndexValue());
  set(f, 2.5);
  // 2.5 is found again under its old index. Indexes follow the order of first appearance, so 7
  // keeps index 1.
  EXPECT_EQ(0, f.getIndexValue());
  // The table gives its texts with 15 digits after the point, unlike getStringValue(), which gave
  // the short form 2.5.
  EXPECT_EQ(std::vector<std::string>({"2.500000000000000", "7.000000000000000"}),
            texts(f.getAllStringValues()));
  EXPECT_EQ(std::vector<double>({2.5, 7}), reals(f.getAllRealValues()));

  set(f, 3, 0);
  EXPECT_EQ(0, f.getStringValue(text));
  // -2 stands for an invalid value. The form with an output argument also returns 0 but still
  // stores the -2.
  EXPECT_EQ(-2, f.getIndexValue());
  EXPECT_EQ(0, f.getIndexValue(index));
  EXPECT_EQ(-2, index);
  EXPECT_EQ(2, f.numberOfValues());  // an invalid value is not added

  // Another field's value, looked up without adding it.
  KRONumericField other("Y", KRO_FIELD_NUMERIC, nullptr);
  set(other, 7);
  EXPECT_EQ(1, f.getIndexValue(&other));
  set(other, 8);
  // -1 means a valid value that the table does not hold, as distinct from -2 for an invalid value
  // or a null field. The count of 2 below confirms that looking up 8 did not add it.
  EXPECT_EQ(-1, f.getIndexValue(&other));
  other.allValuesValid = 0;
  other.valid = 0;
  EXPECT_EQ(-2, f.getIndexValue(&other));
  EXPECT_EQ(-2, f.getIndexValue(nullptr));
  EXPECT_EQ(2, f.numberOfValues());

  // A default-constructed field has no value table, so even a valid value has no index and the
  // getters for the stored values return null instead of an empty array.
  KRONumericField noTable;
  set(noTable, 1);
  EXPECT_EQ(-2, noTable.getIndexValue());
  EXPECT_EQ(-2, noTable.getIndexValue(&f));
  EXPECT_EQ(nullptr, noTable.getAllStringValues());
  EXPECT_EQ(nullptr, noTable.getAllRealValues());
}

TEST_F(KRONumericFieldTest, CyclicValuesAreIndexedFolded) {
  KRONumericField f("ANGLE", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  f.cycleLength = 360;
  set(f, 370);
  // 370 is folded to 10 before the lookup, so the later 10 finds the same entry. Indexing the
  // unfolded value would give two entries for one angle.
  EXPECT_EQ(0, f.getIndexValue());
  set(f, 10);
  EXPECT_EQ(0, f.getIndexValue());
  EXPECT_STREQ("10", f.getStringValue());
}

TEST_F(KRONumericFieldTest, SetValueByIndex) {
  KRONumericField f("X", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  f.allValuesValid = 0;
  set(f, 4.25);
  // Called for its side effect: it stores 4.25 in the table at index 0, which setValueByIndex()
  // reads back below.
  f.getIndexValue();
  set(f, 0, 1);
  f.setValueByIndex(0);
  EXPECT_EQ(1, f.valid);
  EXPECT_EQ(4.25, f.value);
  set(f, 5, 1);
  // The table has one entry, so index 1 is past its end and the field becomes invalid.
  f.setValueByIndex(1);  // no text there
  EXPECT_EQ(0, f.valid);
  set(f, 5, 1);
  f.setValueByIndex(-1);
  EXPECT_EQ(0, f.valid);
  // A negative index resets the value as well as the valid flag.
  EXPECT_EQ(0.0, f.value);
}

TEST_F(KRONumericFieldTest, NotATermComputesNothing) {
  KRONumericField f("X", KRO_FIELD_CONTINUOUS, new KROOutputFieldDescr(8));
  set(f, 3);
  // The field has no term to evaluate, so the call returns 0 and also clears valid, although set()
  // had just marked the value 3 as valid.
  EXPECT_EQ(0, f.updateComputedValue(KRO_STATE_EVALUATE));
  EXPECT_EQ(0, f.valid);
}

}  // namespace

// ---- Field parameter text -------------------------------------------------

namespace {

// Result of parsing one text. rc starts at 9, a code no case expects, so a constructor that leaves
// it alone fails the comparison. The destructor deletes the field, so objects of this type are
// passed by reference and must not be copied.
struct Read {
  short rc = 9;
  KRONumericField* field = nullptr;
  std::string next;  // the token the next reader sees
  ~Read() { delete field; }
};

// Builds the field from the text and then takes one more token from the same stream. That token
// shows where parsing stopped: a word the field does not accept must still be there for the next
// reader. The pending-token flag is cleared first, because the previous text may have left it set.
void read(Read& r, const std::string& text, KRO_FieldType type) {
  std::istringstream in(text);
  KROBuffer::cvTokenInAuxBuffer = 0;
  r.field = new KRONumericField(r.rc, in, "F", type, new KROOutputFieldDescr(8));
  r.next = KROBuffer::nextToken(in);
}

// Gives an empty vector when the field has no limits array, so a missing array and an empty one
// compare alike.
std::vector<double> limitsOf(const KRONumericField& f) {
  std::vector<double> out;
  for (long i = 0; f.bucketLimits != nullptr && i < f.bucketLimits->numberOfElements(); ++i) {
    out.push_back(f.bucketLimits->get(i));
  }
  return out;
}

// A nonzero noNameMapping leaves the name-mapping line out of the text.
std::string written(KRONumericField& f, int noNameMapping = 0) {
  std::ostringstream out;
  f.writeFieldParFormat(out, noNameMapping);
  return out.str();
}

}  // namespace

TEST_F(KRONumericFieldTest, ParameterTextItems) {
  // One row is one parameter text with the complete expected state of the field, so a row also
  // proves that items it does not mention keep their defaults, such as precision 12. Limits may
  // repeat (0 10 10) but not fall (0 10 5). Items read before a failure stay: in "cycle-length 24
  // cycle-begin x" the length remains 24.
  struct Case {
    KRO_FieldType type;
    const char* text;
    short rc;
    const char* next;
    std::vector<long> messages;
    // The rows fill these members by position. In the first row, 8, 0, 0, 0 are precision, cycle
    // length, cycle begin and width, followed by 5 buckets, the limits 0 and 100, and unit 2.
    double precision, cycleLength, cycleBegin, width;
    long nb;
    double low, high;
    // Position of the keyword in the list absolute, stand-dev, range, nice-absolute,
    // nice-stand-dev, nice-range, counted from 0. So range gives 2, nice-range gives 5, and 0 is
    // also the default.
    int unit;
    std::vector<double> limits;
    std::vector<std::string> range;  // fixed values, none when not fixed
  } cases[] = {
      {KRO_FIELD_CONTINUOUS, "precision 8 nb-buckets 5 lowest-highest-limits 0 100 width-unit range\nNEXT\n", 0,
       "NEXT", {}, 8, 0, 0, 0, 5, 0, 100, 2, {}, {}},
      {KRO_FIELD_CONTINUOUS, "cycle-length 24 cycle-begin 6 NEXT\n", 0, "NEXT", {}, 12, 24, 6, 0, 0, 0, 0, 0, {}, {}},
      // cycle-begin only follows cycle-length
      {KRO_FIELD_CONTINUOUS, "cycle-begin 6", 0, "cycle-begin", {}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      // after a width neither count nor limits are read
      {KRO_FIELD_CONTINUOUS, "bucket-width 2 nb-buckets 5", 0, "nb-buckets", {}, 12, 0, 0, 2, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_NUMERIC, "bucket-limits 3 0 10 20 width-unit nice-range NEXT\n", 0, "NEXT", {}, 12, 0, 0, 0, 0, 0, 0,
       5, {0, 10, 20}, {}},
      {KRO_FIELD_NUMERIC, "bucket-limits 3 0 10 10 NEXT\n", 0, "NEXT", {}, 12, 0, 0, 0, 0, 0, 0, 0, {0, 10, 10}, {}},
      {KRO_FIELD_NUMERIC, "bucket-limits 0 nb-buckets 4", 0, "nb-buckets", {}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_CONTINUOUS, "lowest-highest-limits -1 1 NEXT\n", 0, "NEXT", {}, 12, 0, 0, 0, 0, -1, 1, 0, {}, {}},
      // items of other field types stay for the next reader
      {KRO_FIELD_DISCRETE_NUMERIC, "bucket-width 3", 0, "bucket-width", {}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_DISCRETE_NUMERIC, "width-unit range", 0, "width-unit", {}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_CONTINUOUS, "value-range 2\n1\n2\n", 0, "value-range", {}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_DISCRETE_NUMERIC, "value-range 2\n1.5\n 2 \nNEXT\n", 0, "NEXT", {}, 12, 0, 0, 0, 0, 0, 0, 0, {},
       {"1.500000000000000", "2.000000000000000"}},
      {KRO_FIELD_NUMERIC, "value-range 0\nNEXT\n", 0, "NEXT", {}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_CONTINUOUS, "precision 8", 0, "", {}, 8, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      // failing checks: the offending value is reset, except a count
      {KRO_FIELD_CONTINUOUS, "cycle-length -1 NEXT\n", -2, "NEXT", {1290}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_CONTINUOUS, "bucket-width -2", -2, "", {1291}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_CONTINUOUS, "nb-buckets -3", -2, "", {1292}, 12, 0, 0, 0, -3, 0, 0, 0, {}, {}},
      {KRO_FIELD_CONTINUOUS, "lowest-highest-limits 10 5", -2, "", {1293}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_NUMERIC, "bucket-limits 3 0 10 5 NEXT\n", -2, "NEXT", {1293}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_CONTINUOUS, "width-unit relative", -2, "", {2002}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      // numbers that cannot be read
      {KRO_FIELD_CONTINUOUS, "precision abc NEXT\n", -2, "NEXT", {2002}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_CONTINUOUS, "precision", -2, "", {2002}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_CONTINUOUS, "cycle-length 24 cycle-begin x", -2, "", {2002}, 12, 24, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_CONTINUOUS, "lowest-highest-limits 1 x", -2, "", {2002}, 12, 0, 0, 0, 0, 1, 0, 0, {}, {}},
      {KRO_FIELD_DISCRETE_NUMERIC, "value-range x\n", -2, "", {2002}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_DISCRETE_NUMERIC, "value-range 2\n1\nabc\n", -2, "", {2002}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_NUMERIC, "bucket-width 1e999", -2, "", {2002}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_NUMERIC, "nb-buckets 99999999999999999999", -2, "", {2002}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      // a count larger than what follows allocates nothing from the count
      {KRO_FIELD_NUMERIC, "bucket-limits 1000000000000 1 2", -2, "", {2002}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
      {KRO_FIELD_DISCRETE_NUMERIC, "value-range 1000000000000\n1\n2\n", -2, "", {2006}, 12, 0, 0, 0, 0, 0, 0, 0, {},
       {}},
      // no name mapping is registered
      {KRO_FIELD_CONTINUOUS, "name-mapping AGES\nNEXT\n", -2, "NEXT", {2018}, 12, 0, 0, 0, 0, 0, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    // Adds the parameter text to each failure message, since the rows share the same expectations.
    SCOPED_TRACE(c.text);
    Read r;
    read(r, c.text, c.type);
    const KRONumericField& f = *r.field;
    EXPECT_EQ(c.rc, r.rc);
    EXPECT_EQ(c.next, r.next);
    // take() also empties the capture, so a message from one row cannot show up in the next.
    EXPECT_EQ(c.messages, KROTestMessages::numbers(msgs.take()));
    EXPECT_EQ(c.precision, f.precision);
    EXPECT_EQ(c.cycleLength, f.cycleLength);
    EXPECT_EQ(c.cycleBegin, f.cycleBegin);
    EXPECT_EQ(c.width, f.bucketWidth);
    EXPECT_EQ(c.nb, f.nbBuckets);
    EXPECT_EQ(c.low, f.lowestLimit);
    EXPECT_EQ(c.high, f.highestLimit);
    EXPECT_EQ(c.unit, static_cast<int>(f.widthUnit));
    EXPECT_EQ(c.limits, limitsOf(f));
    // A range becomes fixed only when at least one value was read. "value-range 0" is accepted
    // with code 0 but leaves the field open to new values.
    EXPECT_EQ(!c.range.empty(), f.valueRangeFixed != 0);
    if (!c.range.empty()) {
      EXPECT_EQ(c.range, texts(f.getAllStringValues()));
    }
    // After reading parameter text, a continuous field has no value table, while the discrete and
    // numeric types have one even if no range was given.
    EXPECT_EQ(c.type == KRO_FIELD_CONTINUOUS, f.valueTable == nullptr);
  }
}

TEST_F(KRONumericFieldTest, ParameterTextMessagesNameWhatWasRead) {
  Read a;
  read(a, "lowest-highest-limits 10 5", KRO_FIELD_CONTINUOUS);
  EXPECT_NE(std::string::npos, msgs.take().find("Field F: the lowest limit 10 is above the highest limit 5."));
  Read b;
  read(b, "bucket-limits 3 0 10 5", KRO_FIELD_CONTINUOUS);
  // The message names the neighbouring pair that is out of order, 10 and 5, not the first and last
  // limits of the list.
  EXPECT_NE(std::string::npos, msgs.take().find("Field F: the lowest limit 10 is above the highest limit 5."));
  Read c;
  read(c, "precision abc", KRO_FIELD_CONTINUOUS);
  EXPECT_NE(std::string::npos,
            msgs.take().find("Found abc where one of these keywords was expected: precision <number>."));
  Read d;
  read(d, "cycle-length -2.5", KRO_FIELD_CONTINUOUS);
  EXPECT_NE(std::string::npos, msgs.take().find("Field F: the cycle length -2.5 is negative."));
  Read e;
  read(e, "width-unit relative", KRO_FIELD_CONTINUOUS);
  EXPECT_NE(std::string::npos,
            msgs.take().find("Found relative where one of these keywords was expected: absolute, stand-dev, range, "
                             "nice-absolute, nice-stand-dev, nice-range."));
}

// The writer leaves out items that still have their default. The text starts with a space before
// the first item and ends its first line with a newline, even when that line is empty.
TEST_F(KRONumericFieldTest, WriterGivesTheItemsThatDifferFromTheDefaults) {
  Read cont;
  read(cont, "precision 8 nb-buckets 5 lowest-highest-limits 0 100 width-unit range", KRO_FIELD_CONTINUOUS);
  EXPECT_EQ(" precision 8 nb-buckets 5 lowest-highest-limits 0 100 width-unit range\n", written(*cont.field));

  KRONumericField discrete("D", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  KROArray<double> values(0.0, 2);
  values.addAsLast(1);
  values.addAsLast(2);
  discrete.setValueRange(&values);
  discrete.nameMappingName = kroNewStr("AGES");
  // Nothing on the first line differs from the defaults, so it is just a newline. The value range
  // and the name mapping follow on lines of their own.
  EXPECT_EQ("\nvalue-range 2\n1.000000000000000\n2.000000000000000\nname-mapping AGES\n", written(discrete));
  EXPECT_EQ("\nvalue-range 2\n1.000000000000000\n2.000000000000000\n", written(discrete, 1));

  KRONumericField f("N", KRO_FIELD_NUMERIC, nullptr);
  f.bucketLimits = new KROArray<double>(0.0, 2);
  for (double x : {0, 10, 20}) f.bucketLimits->addAsLast(x);
  f.bucketWidth = 5;  // limits win
  EXPECT_EQ(" bucket-limits  3 0 10 20\n", written(f));
  delete f.bucketLimits;
  // The pointer must be cleared after the delete, because the writer prefers limits for as long as
  // it is set. The width of 5 is written only now.
  f.bucketLimits = nullptr;
  EXPECT_EQ(" bucket-width 5\n", written(f));
  // Limits, width and count exclude one another in the text, in that order of preference. The
  // width must go back to 0 before the count can appear.
  f.bucketWidth = 0;
  f.nbBuckets = 4;
  f.lowestLimit = f.highestLimit = 3;  // an empty range is not written
  f.widthUnit = KRO_WIDTH_NICE_STAND_DEV;
  f.cycleLength = 360;
  // cycle-begin is written along with the length even when it is 0, while the limits 3 and 3 are
  // left out.
  EXPECT_EQ(" cycle-length 360 cycle-begin 0 nb-buckets 4 width-unit nice-stand-dev\n", written(f));

  // A continuous field writes no common tail, whatever it holds.
  cont.field->nameMappingName = kroNewStr("AGES");
  cont.field->valueRangeFixed = 1;
  EXPECT_EQ(" precision 8 nb-buckets 5 lowest-highest-limits 0 100 width-unit range\n", written(*cont.field));
}

// The written text is compared with the input character by character, so each input must already
// be in the writer's own form: a leading space, two spaces after bucket-limits, and range values
// with 15 digits after the point.
TEST_F(KRONumericFieldTest, ParameterTextRoundTrips) {
  const struct {
    KRO_FieldType type;
    const char* text;
  } cases[] = {
      {KRO_FIELD_CONTINUOUS, " precision 8 cycle-length 24 cycle-begin 6 bucket-width 0.5 width-unit stand-dev\n"},
      {KRO_FIELD_NUMERIC, " bucket-limits  4 -1.5 0 0 7\nvalue-range 3\n0.250000000000000\n-3.000000000000000\n"
                          "7.000000000000000\n"},
      {KRO_FIELD_CONTINUOUS, " nb-buckets 10 lowest-highest-limits -5 5 width-unit nice-absolute\n"},
      {KRO_FIELD_DISCRETE_NUMERIC, " precision 3\nvalue-range 1\n42.000000000000000\n"},
      {KRO_FIELD_DISCRETE_NUMERIC, "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Read r;
    read(r, c.text, c.type);
    // An assertion, since comparing the output of a field that was not read cleanly would say
    // nothing.
    ASSERT_EQ(0, r.rc);
    EXPECT_EQ(c.text, written(*r.field));
  }
  EXPECT_EQ("", msgs.take());
}

TEST_F(KRONumericFieldTest, NameMappingReference) {
  // Installs a static hook that gives the argument type of a mapping by name, or -1 for an unknown
  // name. The parser compares that type with the type of the field.
  KROField::pcvNameMappingArgumentType = [](const char* name) -> int {
    const std::string n(name);
    return n == "NUMS" ? KRO_DATA_REAL : n == "CATS" ? KRO_DATA_STRING : -1;
  };
  Read ok;
  // NUMS takes real numbers, which suits a numeric field, so the reference is accepted and its
  // name is kept.
  read(ok, "value-range 1\n3\nname-mapping NUMS\nNEXT\n", KRO_FIELD_DISCRETE_NUMERIC);
  EXPECT_EQ(0, ok.rc);
  EXPECT_STREQ("NUMS", ok.field->nameMappingName);
  EXPECT_EQ("NEXT", ok.next);
  Read wrongType;
  read(wrongType, "name-mapping CATS\n", KRO_FIELD_CONTINUOUS);
  EXPECT_EQ(-2, wrongType.rc);
  EXPECT_NE(std::string::npos,
            msgs.take().find("Name mapping CATS: the data type of its argument field differs from the data type of "
                             "field F."));
  Read unknown;
  // The blanks around the name are dropped, so the message shows OTHER without them.
  read(unknown, "name-mapping   OTHER  \n", KRO_FIELD_CONTINUOUS);
  EXPECT_EQ(-2, unknown.rc);
  EXPECT_NE(std::string::npos, msgs.take().find("No name mapping named OTHER is defined."));
  // The fixture does not reset this hook, and other tests count on no mapping being registered.
  // The checks above are expectations that do not end the test, so this line runs even if one
  // fails.
  KROField::pcvNameMappingArgumentType = nullptr;
}

// ---- Compact record ----------------------------------------------------------

TEST_F(KRONumericFieldTest, CompactRecord) {
  Read cont;
  read(cont, "precision 8 nb-buckets 5 lowest-highest-limits 0 100 width-unit range", KRO_FIELD_CONTINUOUS);
  std::ostringstream a;
  cont.field->writeFieldMnbFormat(a);
  // The first line has fixed positions: 5 is the bucket count, 2 the width unit, 8 the precision,
  // and 0 100 are the limits. The three lines after it are the counts of limits, range values and
  // name mappings, each 0 here.
  EXPECT_EQ("1 0 0 5 0 2 8 0 100 0\n0\n0\n0\n", a.str());

  Read num;
  read(num, "cycle-length 360 cycle-begin -180 bucket-limits 2 0.5 1 value-range 1\n7\n", KRO_FIELD_NUMERIC);
  ASSERT_EQ(0, num.rc);
  num.field->cardinality = KRO_CARD_MULTIPLE;
  num.field->nameMappingName = kroNewStr("AGES");
  std::ostringstream b;
  num.field->writeFieldMnbFormat(b);
  // Each count now comes before its data: two limits on the same line, then one range value and
  // one mapping name on lines of their own. 360 and -180 are the cycle, and 12 is the default
  // precision.
  EXPECT_EQ("4 360 -180 0 0 0 12 0 0 1\n2 0.5 1\n1\n7.000000000000000\n1\nAGES\n", b.str());
}

// ---- Writing values -------------------------------------------------------------

TEST_F(KRONumericFieldTest, PutValue) {
  struct Case {
    long width;
    // Size of the buffer including the terminating zero. Room 9 holds all 8 characters of the
    // field, while room 5 leaves 4, which is also the result returned.
    unsigned int room;
    // Number of significant digits, kept between 1 and 17: 3 turns 3.14159 into 3.14, and 0 is
    // treated as 1. NaN falls back to 12, and then the width of 10 cuts 2/3 to eight digits,
    // 0.66666667.
    double precision;
    double value;
    int valid;
    int result;
    const char* text;
  } cases[] = {
      {8, 9, 12, 1.5, 1, 8, "1.5     "},
      {8, 5, 12, 1.5, 1, 4, "1.5 "},  // cut to the room
      {3, 4, 12, 3, 0, 3, "   "},     // invalid
      {10, 11, 3, 3.14159, 1, 10, "3.14      "},
      {10, 11, 0, 3.14159, 1, 10, "3         "},   // at least one digit
      {20, 21, 40, 0.1, 1, 20, "0.10000000000000001 "},  // at most 17
      {10, 11, std::nan(""), 2.0 / 3, 1, 10, "0.66666667"},  // 12 digits, as many as fit
      {4, 5, 12, -0.5, 1, 4, "-0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KRONumericField f("P", KRO_FIELD_CONTINUOUS, new KROOutputFieldDescr(c.width));
    f.allValuesValid = 0;
    f.precision = c.precision;
    set(f, c.value, c.valid);
    char buffer[64];
    // Filling the buffer with a visible character makes missing padding or a missing terminator
    // show up in the comparison.
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(c.result, f.putValue(buffer, c.room, 1));
    EXPECT_STREQ(c.text, buffer);
  }
  EXPECT_EQ("", msgs.take());
}

TEST_F(KRONumericFieldTest, PutValueThatDoesNotFitIsReportedOnce) {
  KRONumericField f("NARROW", KRO_FIELD_CONTINUOUS, new KROOutputFieldDescr(3));
  set(f, 12345.6);
  char buffer[8];
  // Dropping decimals cannot help, since 12345 alone needs five characters and the field has
  // three. The field is filled with blanks and -1 is returned, so a shortened and wrong number is
  // never written.
  EXPECT_EQ(-1, f.putValue(buffer, sizeof buffer, 1));
  EXPECT_STREQ("   ", buffer);
  EXPECT_NE(std::string::npos, msgs.take().find("2215 (W): Field NARROW: a value does not fit the field width"));
  EXPECT_EQ(-1, f.putValue(buffer, sizeof buffer, 0));
  // The second failure still returns -1 but adds no message, so a long run of output is not
  // flooded with the same warning.
  EXPECT_EQ("", msgs.take());
  EXPECT_EQ(-1, f.putValue(buffer, 0, 1));  // no room at all
  // The value is folded before it is written.
  f.cycleLength = 24;
  set(f, 25);
  // 25 folds to 1, which fits, so an earlier failure does not stop later values from being
  // written.
  EXPECT_EQ(3, f.putValue(buffer, sizeof buffer, 1));
  EXPECT_STREQ("1  ", buffer);
}

TEST_F(KRONumericFieldTest, PutValueUsesTheDefaultLocaleUnlessAskedForC) {
  ASSERT_EQ(0, KROString::setDefaultLocale("de", "DE"));
  KRONumericField f("P", KRO_FIELD_CONTINUOUS, new KROOutputFieldDescr(5));
  set(f, 1.5);
  char buffer[8];
  // With a last argument of 0 the decimal point follows the default locale, giving a comma in
  // German. With 1 it is a point whatever the locale.
  EXPECT_EQ(5, f.putValue(buffer, sizeof buffer, 0));
  EXPECT_STREQ("1,5  ", buffer);
  EXPECT_EQ(5, f.putValue(buffer, sizeof buffer, 1));
  EXPECT_STREQ("1.5  ", buffer);
  // The default locale is global, so leaving the German one set would change the decimal sign in
  // later tests.
  KROString::setDefaultLocale("en", "US");
}

// ---- Statistics -----------------------------------------------------------------

namespace {

// A discrete numeric field whose values (in this index order) were counted
// with the given frequencies.
void counted(KRONumericField& f, const std::vector<double>& values, const std::vector<long>& frequencies) {
  // The qualified call runs the base class version, which provides the discrete statistics used
  // below without a null check.
  f.KROField::initStatistics();
  for (size_t i = 0; i < values.size(); ++i) {
    set(f, values[i]);
    // Adds the value to the table on first sight, so distinct values get indexes 0, 1, 2 in the
    // order they are listed.
    const long index = f.getIndexValue();
    f.discreteStatistics->update(index, 1, frequencies[i]);
  }
}

// The members start at -1, so a figure that numericStats() fails to set differs from the zeros
// expected when there is nothing to report.
struct Stats {
  long count = -1;
  double mean = -1, variance = -1, minimum = -1, maximum = -1;
  int rc = -1;
};

Stats statsOf(const KRONumericField& f) {
  Stats s;
  s.rc = f.numericStats(s.count, s.mean, s.variance, s.minimum, s.maximum);
  return s;
}

}  // namespace

TEST_F(KRONumericFieldTest, NumericStatsFromDiscreteFrequencies) {
  KRONumericField plain("X", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  counted(plain, {1, 2, 3}, {2, 0, 2});
  Stats s = statsOf(plain);
  EXPECT_EQ(1, s.rc);
  EXPECT_EQ(4, s.count);
  EXPECT_DOUBLE_EQ(2, s.mean);
  // The squared deviations from the mean 2 add up to 2 * 1 + 2 * 1 = 4, and they are divided by
  // the count less one, 3.
  EXPECT_DOUBLE_EQ(4.0 / 3, s.variance);
  EXPECT_EQ(1, s.minimum);
  EXPECT_EQ(3, s.maximum);

  // A value before anything is counted restarts the extremes; one after
  // widens them even with frequency 0.
  KRONumericField zeros("Z", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  counted(zeros, {100, 5, 7, -4}, {0, 1, 1, 0});
  s = statsOf(zeros);
  EXPECT_EQ(2, s.count);
  // The 100 is dropped when 5 arrives with the first real count. The later -4 lowers the minimum
  // despite its frequency of 0, but takes no part in the mean of 5 and 7.
  EXPECT_EQ(-4, s.minimum);
  EXPECT_EQ(7, s.maximum);
  EXPECT_DOUBLE_EQ(6, s.mean);
  EXPECT_DOUBLE_EQ(2, s.variance);

  KRONumericField cyclic("ANGLE", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  cyclic.cycleLength = 360;
  counted(cyclic, {10, 350}, {1, 3});
  s = statsOf(cyclic);
  EXPECT_EQ(1, s.rc);
  EXPECT_EQ(4, s.count);
  // The mean goes the short way round the cycle: 350 acts as -10, so (10 - 3 * 10) / 4 = -5, which
  // folds to 355. An ordinary mean would give 265, far from both values.
  EXPECT_DOUBLE_EQ(355, s.mean);
  // The deviations from -5 are 15 once and -5 three times, so (225 + 75) / 3 = 100. The extremes
  // below are not shifted and stay at 10 and 350.
  EXPECT_NEAR(100, s.variance, 1e-9);
  EXPECT_EQ(10, s.minimum);
  EXPECT_EQ(350, s.maximum);

  KRONumericField single("S", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  counted(single, {8}, {1});
  s = statsOf(single);
  EXPECT_EQ(1, s.count);
  // With one value the divisor, count less one, would be 0, so the variance is set to 0 instead.
  EXPECT_EQ(0.0, s.variance);

  KRONumericField none("N", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  counted(none, {8}, {0});
  s = statsOf(none);
  // The statistics exist, so the call succeeds even though nothing was counted. The uncounted 8
  // does not show through as an extreme.
  EXPECT_EQ(1, s.rc);
  EXPECT_EQ(0, s.count);
  EXPECT_EQ(0.0, s.minimum);
  EXPECT_EQ(0.0, s.maximum);

  KRONumericField noStats("Q", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  s = statsOf(noStats);
  // Without statistics the result is 0, but the output arguments are still set to zero.
  EXPECT_EQ(0, s.rc);
  EXPECT_EQ(0, s.count);
  EXPECT_EQ(0.0, s.mean);
}

TEST_F(KRONumericFieldTest, ContinuousStatisticsThroughTheField) {
  KRONumericField f("X", KRO_FIELD_CONTINUOUS, nullptr);
  f.nbBuckets = 2;
  f.lowestLimit = 0;
  f.highestLimit = 10;
  f.allValuesValid = 0;
  f.initStatistics();
  for (double x : {1.0, 6.0, 7.0}) {
    set(f, x);
    f.updateStatistics();
  }
  set(f, 100, 0);
  f.updateStatistics();
  f.completeStatistics();
  const KROContinuousStatistics& cs = *f.continuousStatistics;
  // The invalid 100 adds to the total but not to the valid values, the buckets or the maximum.
  EXPECT_EQ(4, cs.totalFrequency);
  EXPECT_EQ(3, cs.nbValidValues);
  // Two buckets over 0 to 10 are 5 wide each, so 1 falls in the first, and 6 and 7 in the second.
  // Bucket numbers between the limits start at 1.
  EXPECT_EQ(1, cs.getFrequency(1L));
  EXPECT_EQ(2, cs.getFrequency(2L));
  Stats s = statsOf(f);
  EXPECT_EQ(1, s.rc);
  EXPECT_EQ(3, s.count);
  EXPECT_DOUBLE_EQ(14.0 / 3, s.mean);
  EXPECT_DOUBLE_EQ(1, s.minimum);
  EXPECT_DOUBLE_EQ(7, s.maximum);

  // Explicit limits shape the histogram; values are counted folded.
  KRONumericField cyc("H", KRO_FIELD_CONTINUOUS, nullptr);
  cyc.cycleLength = 24;
  cyc.bucketLimits = new KROArray<double>(0.0, 2);
  for (double x : {0, 12, 24}) cyc.bucketLimits->addAsLast(x);
  cyc.initStatistics();
  // Three limits enclose two buckets, and the count comes from them because nbBuckets was not set.
  EXPECT_EQ(2, cyc.continuousStatistics->nbBuckets);
  for (double x : {25.0, 13.0, 37.0}) {
    set(cyc, x);
    cyc.updateStatistics();
  }
  cyc.completeStatistics();
  // 25 folds to 1 and lands below 12, while 13 and 37 both count as 13 and land above it.
  EXPECT_EQ(1, cyc.continuousStatistics->getFrequency(1L));
  EXPECT_EQ(2, cyc.continuousStatistics->getFrequency(2L));
  EXPECT_EQ(0, statsOf(cyc).rc);  // no moments of a cyclic field's continuous statistics

  // Second pass of a histogram in standard deviations.
  KRONumericField rel("R", KRO_FIELD_CONTINUOUS, nullptr);
  // One standard deviation per bucket cannot be turned into limits until the first pass has given
  // the deviation. The buckets are therefore filled by feeding the same values again.
  rel.bucketWidth = 1;
  rel.widthUnit = KRO_WIDTH_STAND_DEV;
  rel.initStatistics();
  const std::vector<double> values = {1, 2, 3, 4, 5};
  for (double x : values) {
    set(rel, x);
    rel.updateStatistics();
  }
  rel.completeStatistics();
  int passes = 0;
  int done = 0;
  // completeStatistics2() returns 0 as long as another pass over the data is needed. The limit of
  // 5 keeps a pass that never finishes from hanging the test.
  while (!done && passes < 5) {
    for (double x : values) {
      set(rel, x);
      rel.updateStatistics2();
    }
    done = rel.completeStatistics2();
    ++passes;
  }
  EXPECT_EQ(1, done);
  EXPECT_EQ(5, rel.continuousStatistics->getSumOfFrequencies(1));

  KRONumericField bare("B", KRO_FIELD_CONTINUOUS, nullptr);
  bare.completeStatistics();  // nothing to complete
  // With no statistics the second pass counts as done at once, so a loop like the one above ends.
  EXPECT_EQ(1, bare.completeStatistics2());
  set(bare, 3);
  bare.updateStatistics();  // made on first use
  ASSERT_NE(nullptr, bare.continuousStatistics);
  EXPECT_EQ(1, bare.continuousStatistics->nbValidValues);
}

TEST_F(KRONumericFieldTest, ForceContinuousMovesTheDiscreteCounts) {
  KRONumericField f("NUM", KRO_FIELD_NUMERIC, nullptr);
  f.nbBuckets = 3;
  f.lowestLimit = 0;
  f.highestLimit = 3;
  // The three buckets are each 1 wide, so each value has a bucket of its own. The 1.5 with
  // frequency 0 must leave the middle one empty.
  counted(f, {0.5, 1.5, 2.5}, {2, 0, 1});
  f.discreteStatistics->update(-2, 0, 4);   // invalid occurrences
  f.discreteStatistics->update(-1, 1, 3);   // out of a fixed range
  // Set by hand to show that the completed state is carried over to the continuous statistics.
  f.discreteStatistics->isComplete = 1;
  f.forceContinuous();
  EXPECT_EQ(KRO_FIELD_CONTINUOUS, f.fieldType);
  EXPECT_EQ(nullptr, f.discreteStatistics);
  EXPECT_EQ(nullptr, f.valueTable);
  ASSERT_NE(nullptr, f.continuousStatistics);
  const KROContinuousStatistics& cs = *f.continuousStatistics;
  EXPECT_EQ(3, cs.nbValidValues);
  // Occurrences out of range have no known value, so they cannot be placed in a bucket. They still
  // count in the total, and the warning below gives their number.
  EXPECT_EQ(10, cs.totalFrequency);  // 3 valid + 3 out of range + 4 invalid
  EXPECT_EQ(1, cs.isComplete);
  EXPECT_EQ(2, cs.getFrequency(1L));
  EXPECT_EQ(1, cs.getFrequency(3L));
  EXPECT_NE(std::string::npos,
            msgs.take().find("2091 (W): Field NUM: 3 values outside the fixed value range were lost"));

  // Without discrete statistics only the type and the table go.
  KRONumericField g("G", KRO_FIELD_NUMERIC, nullptr);
  g.forceContinuous();
  EXPECT_EQ(KRO_FIELD_CONTINUOUS, g.fieldType);
  EXPECT_EQ(nullptr, g.valueTable);
  // With no counts to move, no continuous statistics are created. They can still be made later, on
  // the first update.
  EXPECT_EQ(nullptr, g.continuousStatistics);
}

TEST_F(KRONumericFieldTest, SetValueRangeCarriesFrequenciesByValue) {
  KRONumericField f("X", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  counted(f, {5, 7, 9}, {2, 1, 1});
  f.KROField::completeStatistics();
  // Asking for the sum here makes the statistics hold the total 4 before the range changes, which
  // sets up the check for a stale sum below.
  EXPECT_EQ(4, f.discreteStatistics->getSumOfFrequencies());
  KROArray<double> values(0.0, 2);
  for (double x : {9, 5, 4, 9}) values.addAsLast(x);
  f.setValueRange(&values);
  EXPECT_EQ(1, f.valueRangeFixed);
  // The second 9 is dropped and the order of the new range is kept, so 9, 5 and 4 get indexes 0, 1
  // and 2.
  EXPECT_EQ(std::vector<double>({9, 5, 4}), reals(f.getAllRealValues()));
  const KROArray<long>* freq = f.discreteStatistics->frequencies;
  ASSERT_EQ(3, freq->numberOfElements());
  // Counts follow the value, not the old index: 9 brings its 1 and 5 its 2, while 4 is new and
  // starts at 0. The single 7 has no place in the new range, which lowers the sum to 3.
  EXPECT_EQ(1, freq->get(0));
  EXPECT_EQ(2, freq->get(1));
  EXPECT_EQ(0, freq->get(2));
  EXPECT_EQ(3, f.discreteStatistics->getSumOfFrequencies());  // not the old cached 4
  set(f, 7);
  // A fixed range is closed, so 7 gets -1 instead of being added as it would be in an open table.
  EXPECT_EQ(-1, f.getIndexValue());
  set(f, 4);
  EXPECT_EQ(2, f.getIndexValue());

  KRONumericField empty("E", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  empty.setValueRange(nullptr);
  // A null array still fixes the range, with no values in it.
  EXPECT_EQ(1, empty.valueRangeFixed);
  EXPECT_EQ(0, empty.numberOfValues());
}

TEST_F(KRONumericFieldTest, MergeAndSetStatistics) {
  KRONumericField a("X", KRO_FIELD_CONTINUOUS, nullptr);
  KRONumericField b("X", KRO_FIELD_CONTINUOUS, nullptr);
  a.initStatistics();
  b.initStatistics();
  for (double x : {1.0, 2.0}) {
    set(a, x);
    a.updateStatistics();
  }
  set(b, 6);
  b.updateStatistics();
  a.completeStatistics();
  b.completeStatistics();
  EXPECT_EQ(0, a.mergeWith(b, 0));
  EXPECT_EQ(3, a.continuousStatistics->nbValidValues);
  EXPECT_EQ(6, a.continuousStatistics->maximum);
  // The merged mean covers both sets: (1 + 2 + 6) / 3 = 3.
  EXPECT_DOUBLE_EQ(3, a.continuousStatistics->getMean());

  KRONumericField c("X", KRO_FIELD_CONTINUOUS, nullptr);
  EXPECT_EQ(0, c.mergeWith(b, 0));  // takes the other's statistics
  EXPECT_EQ(1, c.continuousStatistics->nbValidValues);
  KRONumericField noStats("X", KRO_FIELD_CONTINUOUS, nullptr);
  // A partner without statistics adds nothing and is not an error, so the counts stay at 3.
  EXPECT_EQ(0, a.mergeWith(noStats, 0));
  EXPECT_EQ(3, a.continuousStatistics->nbValidValues);

  KRONumericField other("Y", KRO_FIELD_CONTINUOUS, nullptr);
  // The two fields have the same type and differ in name, which is enough to refuse the merge with
  // -2.
  EXPECT_EQ(-2, a.mergeWith(other, 0));
  EXPECT_NE(std::string::npos, msgs.take().find("Field X cannot be merged with field Y"));

  // A copy, and the field's own statistics left alone.
  c.setStatistics(*a.continuousStatistics);
  EXPECT_EQ(3, c.continuousStatistics->nbValidValues);
  EXPECT_NE(a.continuousStatistics, c.continuousStatistics);
  // The source here is the field's own object, so replacing the statistics before copying them
  // would lose the counts.
  c.setStatistics(*c.continuousStatistics);
  EXPECT_EQ(3, c.continuousStatistics->nbValidValues);

  // Restored figures: the field's histogram shape follows them.
  KROArray<long> freq(0, 2);
  // Four counts for two buckets: the first and last hold what lies below and above the limits. The
  // width checked below is (10 - 0) / 2 = 5.
  for (long n : {0, 1, 2, 0}) freq.addAsLast(n);
  KRONumericField r("R", KRO_FIELD_CONTINUOUS, nullptr);
  EXPECT_EQ(0, r.setStatistics(1, 9, 15, nullptr, 89, nullptr, 0, 10, nullptr, &freq, 3, 3, 1));
  EXPECT_EQ(2, r.nbBuckets);
  EXPECT_EQ(5, r.bucketWidth);
  EXPECT_EQ(3, r.continuousStatistics->nbValidValues);
  // The same figures with one count changed from 3 to -1, which is rejected with -2 and a message.
  EXPECT_EQ(-2, r.setStatistics(1, 9, 15, nullptr, 89, nullptr, 0, 10, nullptr, &freq, -1, 3, 1));
  EXPECT_EQ(2109, KROTestMessages::numbers(msgs.take()).front());
}

TEST_F(KRONumericFieldTest, DescriptionOfValue) {
  KRONumericField f("X", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  // Without a description the number itself comes back as text. The caller owns the returned array
  // and must free it with delete[].
  char* d = f.getDescriptionOfValue(5);
  EXPECT_STREQ("5", d);
  delete[] d;
  // Descriptions are matched to values by table index, so 5 has to be in the table first. It gets
  // index 0, the same as "five" in the list below.
  f.valueTable->convert(5L);  // the text "5"
  KROArray<char*> descriptions(nullptr, 2);
  descriptions.addAsLast(const_cast<char*>("five"));
  f.setDescriptions(&descriptions);
  d = f.getDescriptionOfValue(5);
  EXPECT_STREQ("five", d);
  delete[] d;
  // -7 is not in the table and so has no description, and its own text is returned instead.
  d = f.getDescriptionOfValue(-7);
  EXPECT_STREQ("-7", d);
  delete[] d;
}
