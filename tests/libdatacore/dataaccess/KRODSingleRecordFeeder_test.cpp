/*
 * Feeds row texts to a single-record feeder and checks the return code, the messages, the field
 * values and whether a record is then ready. A shared fixture ties one numeric and one categorical
 * field to a feeder; setRecordValues parses a text into those same field objects, getNextRecord
 * hands the row out once, and the tests read the fields directly. Code 0 means enough columns, 1
 * too few, and -2 a refused text or, on the first row, one not read to its end. Warnings come only
 * with a feeder's first row, so the order of rows matters.
 */
#include "libdatacore/dataaccess/KRODSingleRecordFeeder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROFieldCache.h"
#include "libdatacore/dataaccess/kroRecordData.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

// A feeder over the numeric field a and the categorical field c (in this
// order), whose validity is their own flag.
struct Feeder {
  Feeder() : a(new KRONumericField("a", 8, KRO_FIELD_CONTINUOUS)),
             c(new KROCategoricalField("c", 8, KRO_FIELD_CATEGORICAL)) {
    // The array ends with this constructor while the feeder works on, so the feeder may depend on
    // the field objects but not on the array.
    KROArray<KROField*> fields(nullptr, 2);
    fields.addAsLast(a.get());
    fields.addAsLast(c.get());
    feeder.setFields(&fields);
    feeder.allValuesAreValid(0);
  }
  // Members are destroyed in reverse order, so the feeder, declared last, goes before the fields
  // it points to.
  std::unique_ptr<KRONumericField> a;
  std::unique_ptr<KROCategoricalField> c;
  KRODSingleRecordFeeder feeder;
};

// What a field holds after a row: invalid, or valid with this text/value.
struct Value {
  bool valid;
  const char* text;  // the categorical text, or the numeric value as text
};

// One row text with its results as the first row and as a later one. The two codes can differ: a
// complete row followed by " trailing" gives -2 and message 2500 first, but 0 and no message
// later. The expected field values serve both readings.
struct RowCase {
  const char* row;
  short firstRc;
  Numbers firstMessages;
  short laterRc;
  bool laterReady;
  Value a, c;
};

// The null text is never used, since expectValues looks at the text only when valid is true.
const Value kMissing = {false, nullptr};

void expectValues(const Feeder& f, const RowCase& k) {
  EXPECT_EQ(k.a.valid, f.a->validity() == 1);
  if (k.a.valid) {
    // The numbers in the cases, such as 1.5 and 2.5, have exact binary forms, so plain equality is
    // enough.
    EXPECT_EQ(std::stod(k.a.text), f.a->value);
  }
  EXPECT_EQ(k.c.valid, f.c->validity() == 1);
  if (k.c.valid) {
    EXPECT_STREQ(k.c.text, f.c->getStringValue());
  }
}

// Each case is read as the first row of a new feeder (messages allowed)
// and as a later row (no messages); the fields get the same values.
TEST(KRODSingleRecordFeeder, RowsOnTheFirstAndOnALaterRow) {
  // Unless a text is refused, the code follows the number of columns that name a known field, not
  // which fields they name. The row a, a gives 2 of 2: code 0 and no message, although c stays
  // missing. The row a, a, c gives 3 of 2 and info 2504. The row A, c gives 1 of 2, so 2503
  // follows 2502, because names are compared with case. A column with an unreadable number still
  // counts, as the abc case shows.
  const RowCase cases[] = {
      // Complete rows, with and without the row element.
      {"<row><column name=\"a\">1.5</column><column name=\"c\">x</column></row>", 0, {}, 0, true,
       {true, "1.5"}, {true, "x"}},
      {"<column name=\"a\">1.5</column><column name=\"c\">x</column>", 0, {}, 0, true,
       {true, "1.5"}, {true, "x"}},
      {" \n<row>\t<column name=\"c\">x</column>\n<column name=\"a\">2</column> </row>\r\n", 0, {}, 0,
       true, {true, "2"}, {true, "x"}},
      // Too few columns: warning 2503 on the first row, 1 on every row.
      {"<row><column name=\"a\">1.5</column></row>", 1, {2503}, 1, true, {true, "1.5"}, kMissing},
      // Empty and null elements.
      {"<column name=\"a\" null=\"true\"/><column name=\"c\">x</column>", 0, {}, 0, true, kMissing,
       {true, "x"}},
      {"<column name=\"a\"/><column name=\"c\"/>", 0, {}, 0, true, {true, "0"}, {true, ""}},
      {"<column name=\"a\"></column><column name=\"c\"></column>", 0, {2501}, 0, true, kMissing,
       {true, ""}},
      {"<column null=\"true\" name=\"c\">x</column><column name=\"a\" null=\"false\">3</column>", 0,
       {}, 0, true, {true, "3"}, kMissing},
      {"<column name=\"a\" null=\"TRUE\">3</column><column name=\"c\" null=\"true\">x</column>", 0,
       {}, 0, true, {true, "3"}, kMissing},
      {"<column name=\"a\" null=\"true\">5</column><column name=\"c\">x</column>", 0, {}, 0, true,
       kMissing, {true, "x"}},
      // Blanks inside tags are allowed where the format allows them.
      {"<column  name = \"a\" >2</column ><column\tname=\"c\"\n>y</column\t>", 0, {}, 0, true,
       {true, "2"}, {true, "y"}},
      {"<row ><column name=\"a\" />  <column name=\"c\" /></row >", 0, {}, 0, true, {true, "0"},
       {true, ""}},
      // "< column" is not a column: nothing is read, the text is unread.
      {"< column name=\"a\">2</column>", -2, {2500}, 1, true, kMissing, kMissing},
      {"<column name =\"a\">2</column>", 1, {2503}, 1, true, {true, "2"}, kMissing},
      {"<column name=\"a\">2</ column>", -2, {2500}, 1, true, kMissing, kMissing},
      {"<column name=\"a\">2</column", -2, {2500}, 1, true, kMissing, kMissing},
      {"<column name=\"a>2</column>", -2, {2500}, 1, true, kMissing, kMissing},
      // Text after a complete row.
      {"<row><column name=\"a\">1</column><column name=\"c\">x</column></row> trailing", -2, {2500},
       0, true, {true, "1"}, {true, "x"}},
      {"<column name=\"a\">1</column>junk<column name=\"c\">x</column>", -2, {2500}, 1, true,
       {true, "1"}, kMissing},
      // A row element that does not end is read again as bare columns,
      // which fail at once; what the first try set stays set.
      {"<row><column name=\"a\">1</column>", -2, {2500}, 1, true, {true, "1"}, kMissing},
      // Numbers: the automaton with '.' or ',' and blanks around.
      {"<column name=\"a\"> 2,5 </column><column name=\"c\">x</column>", 0, {}, 0, true,
       {true, "2.5"}, {true, "x"}},
      {"<column name=\"a\">abc</column><column name=\"c\">x</column>", 0, {2501}, 0, true,
       kMissing, {true, "x"}},
      {"<column name=\"a\">nan</column><column name=\"c\">x</column>", 0, {2501}, 0, true,
       kMissing, {true, "x"}},
      // Texts: decoded once, trailing blanks cut, other bytes kept.
      {"<column name=\"c\">a &amp; b &lt;c&gt; &apos;&quot;</column><column name=\"a\">1</column>", 0,
       {}, 0, true, {true, "1"}, {true, "a & b <c> '\""}},
      {"<column name=\"c\">&amp;lt;&foo; & &amp</column><column name=\"a\">1</column>", 0, {}, 0,
       true, {true, "1"}, {true, "&lt;&foo; & &amp"}},
      {"<column name=\"c\">  x  </column><column name=\"a\">1</column>", 0, {}, 0, true,
       {true, "1"}, {true, "  x"}},
      {"<column name=\"c\">a<b</column><column name=\"a\">1</column>", 0, {}, 0, true,
       {true, "1"}, {true, "a<b"}},
      {"<column name=\"c\">x</columnx>y</column><column name=\"a\">1</column>", 0, {}, 0, true,
       {true, "1"}, {true, "x</columnx>y"}},
      {"<column name=\"c\">\xc3\xa9\x80\xff</column><column name=\"a\">1</column>", 0, {}, 0, true,
       {true, "1"}, {true, "\xc3\xa9\x80\xff"}},
      // Unknown names: warning 2502, the column is read and ignored.
      {"<column name=\"zz\">1</column><column name=\"a\">1</column><column name=\"c\">x</column>", 0,
       {2502}, 0, true, {true, "1"}, {true, "x"}},
      {"<column name=\"A\">1</column><column name=\"c\">x</column>", 1, {2502, 2503}, 1, true,
       kMissing, {true, "x"}},
      {"<column name=\"zz\" name=\"a\">3</column><column name=\"c\">x</column>", 0, {2502}, 0, true,
       {true, "3"}, {true, "x"}},
      // A field named twice counts twice: info 2504, the last value stays.
      {"<column name=\"a\">1</column><column name=\"a\">2</column><column name=\"c\">x</column>", 0,
       {2504}, 0, true, {true, "2"}, {true, "x"}},
      {"<column name=\"a\">1</column><column name=\"a\">2</column>", 0, {}, 0, true, {true, "2"},
       kMissing},
      // Empty rows.
      {"<row/>", 1, {2503}, 1, true, kMissing, kMissing},
      {"  <row />  ", 1, {2503}, 1, true, kMissing, kMissing},
      {"<row></row>", 1, {2503}, 1, true, kMissing, kMissing},
      {"   ", 1, {2503}, 1, true, kMissing, kMissing},
      {"", -2, {2503}, -2, false, kMissing, kMissing},
  };
  for (const RowCase& k : cases) {
    SCOPED_TRACE(k.row);
    KROTestMessages msgs;
    Feeder f;
    EXPECT_EQ(k.firstRc, f.feeder.setRecordValues(k.row));
    // take() also empties the collector; without that the first row's messages would show up again
    // in the later check.
    const std::string text = msgs.take();
    EXPECT_EQ(k.firstMessages, KROTestMessages::numbers(text)) << text;
    // <row/> as the first row makes no record.
    const char* next = nullptr;
    // Code 1 alone does not tell whether a record exists: <row/> and <row></row> both return 1,
    // but as a first row just the second one is a record. The parser's kind for the start of the
    // text separates them.
    const bool firstReady = k.firstRc != -2 && kroParseNextID(k.row, &next) != KRO_ROW_EMPTY_ROW;
    EXPECT_EQ(firstReady, f.feeder.getNextRecord() == 1);
    // Also runs after -2, because columns read before the stop stay set: with junk between the
    // columns, a is 1 and c is missing.
    expectValues(f, k);

    // Unread text no longer gives -2 here. The code falls back to the column count, as in 1 for
    // the junk case, where one of two columns was read.
    EXPECT_EQ(k.laterRc, f.feeder.setRecordValues(k.row));
    const std::string later = msgs.take();
    EXPECT_EQ(k.laterRc == -2 ? Numbers{2503} : Numbers{}, KROTestMessages::numbers(later)) << later;
    EXPECT_EQ(k.laterReady, f.feeder.getNextRecord() == 1);
    EXPECT_FALSE(f.feeder.getNextRecord());  // once only
    expectValues(f, k);
  }
}

TEST(KRODSingleRecordFeeder, MessageTextsAndArguments) {
  KROTestMessages msgs;
  {
    Feeder f;
    // Each column takes 27 characters, so the row ends at 5 + 27 + 27 + 6 = 65. The offset in the
    // message is thus the first blank after </row>, not the start of tail at 67.
    const std::string row = "<row><column name=\"a\">1</column><column name=\"c\">x</column></row>  tail";
    EXPECT_EQ(-2, f.feeder.setRecordValues(row.c_str()));
    EXPECT_NE(std::string::npos,
              msgs.take().find("2500 (E): Text at offset 65 after the end of the row is not read: " + row));
  }
  {
    Feeder f;
    // One row brings three messages: a counts but has no readable number, zz does not count, and
    // so only 1 of 2 fields is served. The text is taken once and searched three times because
    // take() empties the collector.
    f.feeder.setRecordValues("<column name=\"a\">1.2.3</column><column name=\"zz\">1</column>");
    const std::string text = msgs.take();
    EXPECT_NE(std::string::npos, text.find("2501 (W): The column text 1.2.3 of numeric field a is not a number."));
    EXPECT_NE(std::string::npos, text.find("2502 (W): The column zz names no field."));
    EXPECT_NE(std::string::npos, text.find("2503 (W): The row is empty or does not give a value for every field: <column"));
  }
  {
    Feeder f;
    // A null pointer is refused with 2503 as an error (E) instead of a warning (W), and 0 stands
    // where the row text would be.
    EXPECT_EQ(-2, f.feeder.setRecordValues(nullptr));
    EXPECT_NE(std::string::npos, msgs.take().find("2503 (E): The row is empty or does not give a value for every field: 0"));
    // A null row counts as a row: the next one is not the first.
    EXPECT_EQ(1, f.feeder.setRecordValues("<row/>"));
    // As a later row <row/> does make a record, with both fields missing, unlike as the first row.
    EXPECT_TRUE(f.feeder.getNextRecord());
    EXPECT_EQ("", msgs.take());
    EXPECT_EQ(2, f.feeder.rowCounter);
  }
  {
    Feeder f;
    f.feeder.setRecordValues("<column name=\"c\">x</column><column name=\"c\">y</column><column name=\"a\">1</column>");
    EXPECT_NE(std::string::npos, msgs.take().find("2504 (I): The row names a field more than once: <column"));
  }
}

// No row is scored with the previous row's data.
TEST(KRODSingleRecordFeeder, AFieldTheRowDoesNotNameIsMissing) {
  Feeder f;
  EXPECT_EQ(0, f.feeder.setRecordValues("<column name=\"a\">1</column><column name=\"c\">x</column>"));
  EXPECT_EQ(1, f.feeder.setRecordValues("<column name=\"c\">y</column>"));
  EXPECT_FALSE(f.a->validity());
  EXPECT_STREQ("y", f.c->getStringValue());
  EXPECT_EQ(1, f.feeder.setRecordValues("<row/>"));
  EXPECT_FALSE(f.a->validity());
  EXPECT_FALSE(f.c->validity());
  // Also when the text is refused.
  f.feeder.setRecordValues("<column name=\"a\">1</column><column name=\"c\">x</column>");
  // The row before made both fields valid again, so that the refused text has flags to clear. A
  // reader that returned -2 before clearing them would leave the old row in place.
  EXPECT_EQ(-2, f.feeder.setRecordValues(""));
  EXPECT_FALSE(f.a->validity());
  EXPECT_FALSE(f.c->validity());
}

TEST(KRODSingleRecordFeeder, RecordSourceProtocol) {
  Feeder f;
  KRODSingleRecordFeeder& s = f.feeder;
  EXPECT_EQ(KRO_INPUT_CLOSED, s.getState());
  EXPECT_EQ(0, s.open());
  EXPECT_EQ(KRO_INPUT_OPEN, s.getState());
  EXPECT_FALSE(s.getNextRecord());
  s.setRecordValues("<column name=\"a\">1</column><column name=\"c\">x</column>");
  // Only one record can be waiting, so skipping 5 succeeds by using up that one, and the next skip
  // finds nothing.
  EXPECT_TRUE(s.skipRecord(5));
  EXPECT_FALSE(s.skipRecord(1));
  EXPECT_EQ(0, s.rewind());
  s.close();
  // close() does not bring back KRO_INPUT_CLOSED: the state stays open after the first open().
  EXPECT_EQ(KRO_INPUT_OPEN, s.getState());
  EXPECT_EQ(1, s.getRecordNumber());
  EXPECT_EQ(-1, s.getInputSize());
  EXPECT_EQ(0, s.getBaseTableType());
  EXPECT_EQ(nullptr, s.getLowerLevelInput());
  EXPECT_EQ(KRO_INPUT_PLAIN, s.getInputType());
  EXPECT_EQ(KRODSingleRecordFeeder::cvValidityMarker, s.validityMarker);
}

TEST(KRODSingleRecordFeeder, SetFieldsSplitsByDataTypeAndMarksEveryFieldMissing) {
  KRONumericField d("d", 8, KRO_FIELD_DISCRETE_NUMERIC);
  KROCategoricalField c("c", 8, KRO_FIELD_CATEGORICAL);
  KRONumericField x("x", 8, KRO_FIELD_CONTINUOUS);
  KROCategoricalField b("b", 8, KRO_FIELD_BINARY);
  KROArray<KROField*> fields(nullptr, 2);
  // The mixed order c, d, x, b must become d, x in the numeric list and c, b in the categorical
  // one, each in the order given.
  for (KROField* f : std::vector<KROField*>{&c, &d, &x, &b}) {
    // Set by hand so that the zero checked after setFields proves the flag was cleared there.
    f->valid = 1;
    fields.addAsLast(f);
  }
  KRODSingleRecordFeeder feeder;
  EXPECT_EQ(nullptr, feeder.fieldCache);
  EXPECT_EQ(0, feeder.setFields(&fields));
  ASSERT_EQ(2, feeder.numericFields->numberOfElements());
  EXPECT_EQ(&d, feeder.numericFields->get(0));
  EXPECT_EQ(&x, feeder.numericFields->get(1));
  ASSERT_EQ(2, feeder.categoricalFields->numberOfElements());
  EXPECT_EQ(&b, feeder.categoricalFields->get(1));
  ASSERT_EQ(4, feeder.allFields->numberOfElements());
  EXPECT_EQ(&c, feeder.allFields->get(0));
  ASSERT_NE(nullptr, feeder.fieldCache);
  EXPECT_EQ(4, feeder.fieldCache->nbFields);
  for (KROField* f : std::vector<KROField*>{&c, &d, &x, &b}) EXPECT_EQ(0, f->valid) << f->name;

  // The second form: numeric, then categorical.
  KROArray<KRONumericField*> numeric(nullptr, 2);
  numeric.addAsLast(&x);
  KROArray<KROCategoricalField*> categorical(nullptr, 2);
  categorical.addAsLast(&c);
  KRODSingleRecordFeeder second;
  x.valid = c.valid = 1;
  EXPECT_EQ(0, second.setFields(&numeric, &categorical));
  ASSERT_EQ(2, second.allFields->numberOfElements());
  EXPECT_EQ(&x, second.allFields->get(0));
  EXPECT_EQ(&c, second.allFields->get(1));
  EXPECT_EQ(0, x.valid + c.valid);
  second.allValuesAreValid(0);
  // The columns come in the opposite order to allFields; the match is by name, so both values
  // still arrive and the code is 0.
  EXPECT_EQ(0, second.setRecordValues("<column name=\"c\">u</column><column name=\"x\">4</column>"));
  EXPECT_EQ(4.0, x.value);
  EXPECT_STREQ("u", c.getStringValue());
}

TEST(KRODSingleRecordFeeder, TheCacheFollowsTheColumnOrder) {
  Feeder f;
  // The cache starts as a, c. Column 0 names c, which is found at entry 1, so the two entries
  // change places and the cache becomes c, a.
  f.feeder.setRecordValues("<column name=\"c\">x</column><column name=\"a\">1</column>");
  EXPECT_EQ(f.c.get(), f.feeder.fieldCache->fields[0]);
  EXPECT_EQ(f.a.get(), f.feeder.fieldCache->fields[1]);
  EXPECT_EQ(0, f.feeder.setRecordValues("<column name=\"c\">y</column><column name=\"a\">2</column>"));
  EXPECT_EQ(2.0, f.a->value);
  EXPECT_EQ(0, f.feeder.setRecordValues("<column name=\"a\">3</column><column name=\"c\">z</column>"));
  EXPECT_EQ(3.0, f.a->value);
  EXPECT_STREQ("z", f.c->getStringValue());
  EXPECT_EQ(f.a.get(), f.feeder.fieldCache->fields[0]);

  // Direct lookups: the entry found changes places with the one expected.
  KROFieldCache& cache = *f.feeder.fieldCache;
  // After the last row the cache is a, c again; c is found at 1 and moved to 0, which leaves a at
  // 1.
  EXPECT_EQ(f.c.get(), cache.findField("c", 0));
  EXPECT_EQ(f.c.get(), cache.fields[0]);
  EXPECT_EQ(f.a.get(), cache.findField("a", 7));  // outside: no swap
  EXPECT_EQ(f.a.get(), cache.fields[1]);
  // A name without an entry, a null name and a cache built from no field list all give null, so
  // callers must check the result.
  EXPECT_EQ(nullptr, cache.findField("b", 0));
  EXPECT_EQ(nullptr, cache.findField(nullptr, 0));
  KROFieldCache empty(nullptr);
  EXPECT_EQ(nullptr, empty.findField("a", 0));
}

// A value longer than the field's width widens the field.
TEST(KRODSingleRecordFeeder, LongValuesAndNamesAreReadWhole) {
  Feeder f;
  const std::string value(100000, 'v');
  // The field was made with width 8 and gets 100000 characters. The number sits behind 5000
  // blanks, which a reader with a short fixed buffer would cut off before reaching the 7.
  std::string row = "<column name=\"c\">" + value + "</column><column name=\"a\">" +
                    std::string(5000, ' ') + "7</column>";
  EXPECT_EQ(0, f.feeder.setRecordValues(row.c_str()));
  EXPECT_EQ(value, f.c->getStringValue());
  EXPECT_EQ(7.0, f.a->value);

  // 70000 is more than 16 bits can hold (65535), so a name length kept in 16 bits would come out
  // as 4464 and the lookup would miss.
  const std::string longName(70000, 'n');
  KROCategoricalField named(longName.c_str(), 4, KRO_FIELD_CATEGORICAL);
  KROArray<KROField*> fields(nullptr, 2);
  fields.addAsLast(&named);
  KRODSingleRecordFeeder feeder;
  feeder.setFields(&fields);
  EXPECT_EQ(0, feeder.setRecordValues(("<column name=\"" + longName + "\">long</column>").c_str()));
  EXPECT_STREQ("long", named.getStringValue());
}

}  // namespace
