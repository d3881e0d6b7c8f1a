/*
 * Tests what fields share: value table, discrete statistics, merging, descriptions, name mappings
 * and text output. The usual path sets a current value, calls updateStatistics(), which enters the
 * text in the value table and counts it at that position, and then compares texts() and
 * frequenciesOf(). The first part uses KROTestField; the second repeats the main behaviours with
 * the numeric and categorical classes. The limit for numeric values and two hooks are static
 * members of KROField, so a test that changes them affects later ones unless the fixture restores
 * them.
 */
#include "libdatacore/datamodel/KROField.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "tests/support/KROTestField.h"
#include "tests/support/KROTestMessages.h"

namespace {

// Takes over the array and frees it together with its texts, so a caller must pass a list made for
// it and not one the field still holds. A null array gives an empty vector and a null entry gives
// "<null>".
std::vector<std::string> texts(KROArray<char*>* array) {
  std::vector<std::string> out;
  if (array == nullptr) return out;
  for (long i = 0; i < array->numberOfElements(); ++i) {
    out.push_back(array->get(i) != nullptr ? array->get(i) : "<null>");
  }
  kroTestFreeTexts(array);
  return out;
}

std::vector<long> frequenciesOf(const KROField& f) {
  std::vector<long> out;
  // A field without statistics, or statistics without an array, yields an empty vector instead of
  // a crash, so a comparison simply fails.
  const KROArray<long>* a = f.discreteStatistics != nullptr ? f.discreteStatistics->frequencies : nullptr;
  for (long i = 0; a != nullptr && i < a->numberOfElements(); ++i) out.push_back(a->get(i));
  return out;
}

// Counts each text as the field's current value.
void feed(KROTestField& f, const std::vector<const char*>& values) {
  for (const char* v : values) {
    f.set(v);
    // Works without an earlier initStatistics(); several tests call feed() only to fill the value
    // table in order of first appearance.
    f.updateStatistics();
  }
}

class KROFieldTest : public ::testing::Test {
 protected:
  // These are process-wide, so a limit of 2 or a foreign hook left behind would change when fields
  // of later tests turn continuous or how their mappings are read.
  void TearDown() override {
    KROField::cvMaxNbOfNumericValues = 50;
    KROField::pcvForceContinuous = kroForceContinuous;
    KROField::pcvNameMappingReader = nullptr;
  }
  KROTestMessages msgs;
};

TEST_F(KROFieldTest, ConstructionAndValidity) {
  KROTestField f("AGE");
  EXPECT_STREQ("AGE", f.name);
  EXPECT_EQ(KROGeneralField::cvValidityMarker, f.KROGeneralField::validityMarker);
  EXPECT_EQ(KROField::cvValidityMarker, f.validityMarker);
  EXPECT_EQ(8, f.getFieldWidth());
  EXPECT_EQ(KRO_CARD_SINGLE, f.cardinality);
  EXPECT_EQ(1, f.nameMappingUsable);
  // The second argument marks the value as invalid, yet it counts as valid while allValuesValid is
  // set. Once that is cleared, validity() gives 0 and getIndexValue() gives -2.
  f.set("x", 0);
  EXPECT_EQ(1, f.validity());  // every value valid until the switch is cleared
  const char* text = nullptr;
  EXPECT_EQ(1, f.getStringValue(text));
  f.allValuesValid = 0;
  EXPECT_EQ(0, f.validity());
  EXPECT_EQ(-2, f.getIndexValue());
  f.set("x", 1);
  EXPECT_EQ(1, f.validity());
  EXPECT_EQ(0, f.getIndexValue());

  KROTestField unnamed(nullptr);
  EXPECT_EQ(nullptr, unnamed.name);
  delete unnamed.descriptor;
  // Cleared with the delete, so that getFieldWidth() meets a null pointer, for which it reports 0,
  // and not freed memory.
  unnamed.descriptor = nullptr;
  EXPECT_EQ(0, unnamed.getFieldWidth());
}

TEST_F(KROFieldTest, IndexMapGrowth) {
  KROTestField f("F");
  // The argument is an index the map has to reach, not a size. The first call makes 100 entries,
  // all unresolved. Later calls double the size, or take index + 1 where doubling falls short: 100
  // becomes 251 for index 250, and 251 becomes 502 for index 260. Resolved entries must survive
  // each growth.
  f.extendIndexMap(5);
  ASSERT_EQ(100, f.indexMapSize);
  for (long i = 0; i < 100; ++i) ASSERT_EQ(KROField::cvUnresolvedIndex, f.indexMap[i]);
  f.indexMap[7] = 3;
  f.extendIndexMap(250);  // 200 is not above 250
  ASSERT_EQ(251, f.indexMapSize);
  EXPECT_EQ(3, f.indexMap[7]);
  EXPECT_EQ(-3, f.indexMap[250]);
  f.extendIndexMap(260);  // doubling is enough
  EXPECT_EQ(502, f.indexMapSize);
  EXPECT_EQ(3, f.indexMap[7]);
}

TEST_F(KROFieldTest, SynchronizeResolvesStableIndexesAndDropsDescriptions) {
  KROTestField f("F");
  f.valueTable->convert("b");
  f.stableTable = new KROHashTable(100, 0.6);
  // Gives a, b and c the stable indexes 0, 1 and 2. These keep their meaning when the value table
  // is replaced; indexMap translates them to positions in the current table.
  for (const char* t : {"a", "b", "c"}) f.stableTable->convert(t);
  // Creates the map with all entries unresolved, so the results below come from the table update.
  // Entry 3 has no stable text and must stay at -3.
  f.extendIndexMap(0);
  KROArray<char*> d(nullptr, 2);
  d.addAsLast(const_cast<char*>("bee"));
  f.setDescriptions(&d);

  KROHashTable other(10, 0.6);
  other.convert("c");
  other.convert("a");
  // The new table has c at 0 and a at 1, so stable index 0 maps to 1, 1 to -1 and 2 to 0.
  // Descriptions are held by position and would now belong to other values, which is why they are
  // dropped.
  f.updateHashTable(other);
  EXPECT_NE(&other, f.valueTable);
  EXPECT_EQ(1, f.indexMap[0]);   // a
  EXPECT_EQ(-1, f.indexMap[1]);  // b is no value any more
  EXPECT_EQ(0, f.indexMap[2]);   // c
  EXPECT_EQ(-3, f.indexMap[3]);
  EXPECT_EQ(nullptr, f.descriptions);
  other.convert("z");  // the field holds a copy
  EXPECT_EQ(2, f.numberOfValues());

  // A table the field holds already changes nothing.
  f.updateHashTable(*f.valueTable);
  EXPECT_EQ(2, f.numberOfValues());
}

TEST_F(KROFieldTest, StatisticsCountValuesAndInvalidOnes) {
  KROTestField f("F");
  // Needed for the invalid cases below: with the switch on, the "c" marked invalid would be
  // counted as a value.
  f.allValuesValid = 0;
  f.initStatistics();
  feed(f, {"a", "b", "a", nullptr});
  f.set("c", 0);
  f.updateStatistics();
  EXPECT_EQ((std::vector<long>{2, 1}), frequenciesOf(f));
  // Three valid values, the null text and the invalid "c" make 5. The last two are found in the
  // total alone, in neither the frequencies nor the out-of-range count.
  EXPECT_EQ(5, f.discreteStatistics->totalFrequency);
  EXPECT_EQ(0, f.discreteStatistics->outOfRangeFrequency);
  f.completeStatistics();
  EXPECT_EQ(1, f.discreteStatistics->isComplete);
  EXPECT_EQ(KRO_FIELD_CATEGORICAL, f.fieldType);  // only the complete mark
  EXPECT_EQ("", msgs.take());
  f.initStatistics();
  EXPECT_EQ(0, f.discreteStatistics->totalFrequency);
}

// A numeric field that is not yet classified turns continuous at its 51st
// distinct value, through the hook that the numeric field class fills.
KROField* gForced = nullptr;
void forceContinuous(KROField& field) {
  gForced = &field;
  field.fieldType = KRO_FIELD_CONTINUOUS;
}

TEST_F(KROFieldTest, NumericFieldTurnsContinuousAtTheFirstValueBeyondTheLimit) {
  KROField::pcvForceContinuous = forceContinuous;
  gForced = nullptr;
  KROTestField f("NUM", KRO_FIELD_NUMERIC);
  f.initStatistics();
  // Starts at -1, a value the call does not report, so a 0 afterwards shows that
  // updateDiscrStatistics() has set it.
  int changed = -1;
  // Fills the table with exactly 50 distinct texts, "0" to "49". Reaching the limit does not
  // switch the field; only "50", the 51st, does.
  for (int i = 0; i < 50; ++i) {
    f.set(std::to_string(i).c_str());
    f.updateDiscrStatistics(changed);
    ASSERT_EQ(0, changed);
  }
  f.set("7");  // a value seen before stays below the limit
  f.updateDiscrStatistics(changed);
  EXPECT_EQ(0, changed);
  EXPECT_EQ(KRO_FIELD_NUMERIC, f.fieldType);
  EXPECT_EQ("", msgs.take());
  f.set("50");
  f.updateDiscrStatistics(changed);
  EXPECT_EQ(1, changed);
  EXPECT_EQ(&f, gForced);
  EXPECT_EQ(KRO_FIELD_CONTINUOUS, f.fieldType);
  EXPECT_NE(std::string::npos,
            msgs.take().find("2089 (I): Numeric field NUM has more than 50 different values and becomes continuous."));

  // The limit is process-wide; a continuous field never switches.
  KROField::cvMaxNbOfNumericValues = 2;
  KROTestField cont("C", KRO_FIELD_CONTINUOUS);
  feed(cont, {"1", "2", "3", "4"});
  EXPECT_EQ(0, KROTestMessages::count(msgs.take(), 2089));

  // Without the hook only the type changes.
  KROField::pcvForceContinuous = nullptr;
  KROTestField num("N2", KRO_FIELD_NUMERIC);
  // The third distinct value passes the limit of 2. The type change and the message do not depend
  // on the hook.
  feed(num, {"1", "2", "3"});
  EXPECT_EQ(KRO_FIELD_CONTINUOUS, num.fieldType);
  EXPECT_NE(std::string::npos, msgs.take().find("2089 (I): Numeric field N2 has more than 2 "));
}

TEST_F(KROFieldTest, CompletingANumericFieldMakesItDiscreteNumeric) {
  KROTestField f("NUM", KRO_FIELD_NUMERIC);
  f.initStatistics();
  feed(f, {"1", "2"});
  // Only now is it known that the limit was not passed, so the type is settled on completion. Two
  // distinct values are within 50 and the field becomes discrete numeric.
  f.completeDiscrStatistics();
  EXPECT_EQ(KRO_FIELD_DISCRETE_NUMERIC, f.fieldType);
  EXPECT_EQ(1, f.discreteStatistics->isComplete);
  EXPECT_NE(std::string::npos,
            msgs.take().find("2090 (I): Numeric field NUM has at most 50 different values and becomes discrete numeric."));
}

TEST_F(KROFieldTest, CheckHashTableAndSetStatistics) {
  KROTestField f("F");
  for (const char* t : {"a", "b", "c"}) f.valueTable->convert(t);
  KROArray<long> five(0, 2);
  for (long v : {1, 2, 3, 4, 5}) five.addAsLast(v);
  // A longer list than the table has values would leave positions 3 and 4 without a text.
  EXPECT_EQ(-2, f.checkHashTable(&five));
  EXPECT_NE(std::string::npos,
            msgs.take().find("2050 (E): Field F has 3 values, but frequencies for 5 values were given."));
  EXPECT_EQ(0, f.checkHashTable(nullptr));

  // The restoring form keeps nothing of a refused list, and passes on the
  // code of the restore.
  EXPECT_EQ(-2, f.setStatistics(&five, 0, 100));
  EXPECT_EQ(nullptr, f.discreteStatistics);
  KROArray<long> three(0, 2);
  for (long v : {1, 2, 3}) three.addAsLast(v);
  // The frequencies 1 + 2 + 3 and the out-of-range count 1 make 7, which does not fit into a total
  // of 3. The next call gives 8 and is accepted; a total equal to the sum, 6 with nothing out of
  // range, is accepted further down.
  EXPECT_EQ(-2, f.setStatistics(&three, 1, 3));
  EXPECT_NE(std::string::npos, msgs.take().find("2110 (E): Restoring the discrete statistics of field F failed."));
  EXPECT_EQ(0, f.setStatistics(&three, 1, 8));
  EXPECT_EQ((std::vector<long>{1, 2, 3}), frequenciesOf(f));
  EXPECT_EQ(8, f.discreteStatistics->totalFrequency);
  // Its own frequency array may be handed back.
  EXPECT_EQ(0, f.setStatistics(f.discreteStatistics->frequencies, 0, 6));
  EXPECT_EQ(6, f.discreteStatistics->totalFrequency);

  // The copying form: its own object is kept, a too long list refused.
  KRODiscreteStatistics* own = f.discreteStatistics;
  EXPECT_EQ(0, f.setStatistics(*own));
  EXPECT_EQ(own, f.discreteStatistics);
  KRODiscreteStatistics wide;
  wide.updateFrequencies(new KROArray<long>(five));
  EXPECT_EQ(-2, f.setStatistics(wide));
  EXPECT_EQ(own, f.discreteStatistics);
  KRODiscreteStatistics narrow;
  // Counting 9 at position 2 makes the list three long, with zeros before it. That just fits the
  // three values, so it replaces the former frequencies.
  narrow.update(2, 1, 9);
  EXPECT_EQ(0, f.setStatistics(narrow));
  EXPECT_EQ((std::vector<long>{0, 0, 9}), frequenciesOf(f));
  // Statistics without positions fit any table.
  KROTestField empty("E");
  delete empty.valueTable;
  empty.valueTable = nullptr;
  KRODiscreteStatistics none;
  EXPECT_EQ(0, empty.setStatistics(none));
}

TEST_F(KROFieldTest, MergeAddsTheOtherFieldsCountsByValueText) {
  KROTestField mine("F"), theirs("F");
  // Both switches are cleared so that the "x" marked invalid below raises only the total and adds
  // no value to the table.
  mine.allValuesValid = theirs.allValuesValid = 0;
  mine.initStatistics();
  theirs.initStatistics();
  feed(mine, {"a", "b", "b"});
  feed(theirs, {"c", "b", "c", "c"});
  theirs.discreteStatistics->update(-1, 1, 2);  // out of range
  theirs.set("x", 0);
  theirs.updateStatistics();  // invalid
  // Positions differ between the two tables: theirs has c at 0 and b at 1. Adding by position
  // would mix them up, so each count goes to the place of its text: a stays 1, b becomes 2 + 1 = 3
  // and c is appended with 3.
  EXPECT_EQ(0, mine.mergeWith(theirs));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), texts(mine.getAllStringValues()));
  EXPECT_EQ((std::vector<long>{1, 3, 3}), frequenciesOf(mine));
  EXPECT_EQ(2, mine.discreteStatistics->outOfRangeFrequency);
  // The other field brings four values, two out of range and one invalid, so 7 is added to 3.
  EXPECT_EQ(3 + 7, mine.discreteStatistics->totalFrequency);

  // Merging with itself doubles every count.
  EXPECT_EQ(0, mine.mergeWith(mine));
  EXPECT_EQ((std::vector<long>{2, 6, 6}), frequenciesOf(mine));
  EXPECT_EQ(4, mine.discreteStatistics->outOfRangeFrequency);
  EXPECT_EQ(20, mine.discreteStatistics->totalFrequency);
}

TEST_F(KROFieldTest, MergeWithMissingStatisticsOrTables) {
  KROTestField mine("F"), theirs("F");
  theirs.valueTable->convert("v");
  // This field has no statistics: it gets empty ones first; other's
  // missing statistics add its values with count 0.
  EXPECT_EQ(0, mine.mergeWith(theirs));
  ASSERT_NE(nullptr, mine.discreteStatistics);
  EXPECT_EQ((std::vector<long>{0}), frequenciesOf(mine));
  EXPECT_EQ(0, mine.discreteStatistics->totalFrequency);

  // A field without a table must get one from the merge, in the other field's order, before the
  // counts can be placed.
  KROTestField noTable("F");
  delete noTable.valueTable;
  noTable.valueTable = nullptr;
  theirs.initStatistics();
  feed(theirs, {"v", "w"});
  EXPECT_EQ(0, noTable.mergeWith(theirs));
  EXPECT_EQ((std::vector<std::string>{"v", "w"}), texts(noTable.getAllStringValues()));
  EXPECT_EQ((std::vector<long>{1, 1}), frequenciesOf(noTable));
}

TEST_F(KROFieldTest, MergeRefusesFieldsOfDifferentNames) {
  KROTestField upper("AGE"), lower("age");
  upper.initStatistics();
  // Names are compared with regard to case, and the refusal comes before any count changes. A
  // missing name is refused as well.
  EXPECT_EQ(-2, upper.mergeWith(lower));
  EXPECT_NE(std::string::npos,
            msgs.take().find("2060 (E): Field AGE cannot be merged with field age: their names differ."));
  EXPECT_EQ(0, upper.discreteStatistics->totalFrequency);
  KROTestField unnamed(nullptr);
  EXPECT_EQ(-2, upper.mergeWith(unnamed));
  EXPECT_EQ(1, KROTestMessages::count(msgs.take(), 2060));
}

TEST_F(KROFieldTest, DescriptionsFallBackToTheValueTexts) {
  KROTestField f("F");
  feed(f, {"a", "b", "c"});
  EXPECT_EQ(nullptr, f.getAllDescriptionsOnly());
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), texts(f.getAllDescriptions()));
  EXPECT_STREQ("b", f.getDescriptionOfIndex(1));
  // Position 3 lies behind the last value, so there is no text to fall back to and the result is
  // null.
  EXPECT_EQ(nullptr, f.getDescriptionOfIndex(3));

  KROArray<char*> given(nullptr, 2);
  char first[] = "first";
  given.addAsLast(first);
  // A null entry stands for a value without a description; "b" itself is then shown in its place.
  given.addAsLast(nullptr);
  char third[] = "third";
  given.addAsLast(third);
  f.setDescriptions(&given);
  first[0] = 'F';  // the field keeps copies
  EXPECT_EQ((std::vector<std::string>{"first", "b", "third"}), texts(f.getAllDescriptions()));
  EXPECT_STREQ("first", f.getDescriptionOfIndex(0));
  EXPECT_STREQ("b", f.getDescriptionOfIndex(1));
  f.setDescriptions(nullptr);
  EXPECT_EQ(nullptr, f.descriptions);
}

TEST_F(KROFieldTest, UnknownNameMappingIsReportedOnce) {
  KROTestField f("F", KRO_FIELD_CATEGORICAL, kroNewStr("CITIES"));
  feed(f, {"x"});
  EXPECT_EQ((std::vector<std::string>{"x"}), texts(f.getAllDescriptions()));
  // The failed lookup clears this flag, and the later calls go straight to the fallback. That
  // keeps message 2018 at one, however often descriptions are asked for.
  EXPECT_EQ(0, f.nameMappingUsable);
  EXPECT_STREQ("x", f.getDescriptionOfIndex(0));
  EXPECT_EQ(nullptr, f.getAllDescriptionsOnly());
  const std::string text = msgs.take();
  EXPECT_EQ(1, KROTestMessages::count(text, 2018)) << text;
  EXPECT_NE(std::string::npos, text.find("2018 (W): No name mapping named CITIES is defined."));
}

// A name mapping of three records, read through the reader hook; it
// switches the numeric locale as reading a data source may.
std::vector<std::pair<const char*, const char*>> gRecords;
int gReads = 0;
// The return value tells the field how to go on: -2 when the source cannot be opened, 0 when there
// is no mapping of that name, 1 when the records were passed.
int readMapping(KROField& field, const char* name) {
  ++gReads;
  if (std::string(name) == "BROKEN") return -2;
  if (std::string(name) != "CITIES") return 0;
  std::setlocale(LC_NUMERIC, "C.utf8");
  // The result says whether the field's table stays as it is, and has to be handed on with each
  // record, since it decides whether an unknown value is added or skipped.
  const int fixed = field.beginMappedDescriptions();
  for (const auto& r : gRecords) field.addMappedDescription(fixed, r.first, r.second);
  return 1;
}

TEST_F(KROFieldTest, NameMappingReaderFillsDescriptions) {
  KROField::pcvNameMappingReader = readMapping;
  gRecords = {{"1", "Berlin"}, {"2", "Paris"}, {"9", "Rome"}, {"2", "Paris again"}};
  gReads = 0;
  // Sets a known starting point, so that the later query can tell whether the field put the locale
  // back after the reader changed it.
  ASSERT_NE(nullptr, std::setlocale(LC_NUMERIC, "C"));

  // A table of fewer than 2 values is replaced: the mapping defines the values.
  KROTestField open("F", KRO_FIELD_CATEGORICAL, kroNewStr("CITIES"));
  // One value is too few to keep the table, so "7" disappears and the records give 1, 2 and 9. The
  // second record for "2" adds no value but overwrites the description, which leaves Rome at
  // position 2.
  feed(open, {"7"});
  EXPECT_EQ((std::vector<std::string>{"Berlin", "Paris again", "Rome"}),
            texts(open.getAllDescriptionsOnly()));
  EXPECT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
  EXPECT_STREQ("Rome", open.getDescriptionOfIndex(2));
  EXPECT_EQ(1, gReads);  // read once

  // A table of 2 or more values stays; only its values get descriptions.
  KROTestField fixed("G", KRO_FIELD_CATEGORICAL, kroNewStr("CITIES"));
  // The records for 1 and 9 match no value and are skipped. "5" has no record and shows its own
  // text.
  feed(fixed, {"2", "5"});
  EXPECT_EQ((std::vector<std::string>{"Paris again", "5"}), texts(fixed.getAllDescriptions()));
  EXPECT_EQ(2, fixed.numberOfValues());

  // A source that cannot be opened is not tried again and leaves the texts.
  KROTestField broken("H", KRO_FIELD_CATEGORICAL, kroNewStr("BROKEN"));
  feed(broken, {"a"});
  EXPECT_EQ(nullptr, broken.getAllDescriptionsOnly());
  EXPECT_EQ(nullptr, broken.getAllDescriptionsOnly());
  // One read for each of the three fields, although the broken one was asked twice.
  EXPECT_EQ(3, gReads);
  EXPECT_EQ(0, broken.nameMappingUsable);
  EXPECT_EQ(0, KROTestMessages::count(msgs.take(), 2018));
}

TEST_F(KROFieldTest, CommonParameterTextAndCompactRecord) {
  KROTestField f("F", KRO_FIELD_DISCRETE_NUMERIC, kroNewStr("AGES"));
  feed(f, {"1.5", "2"});
  // The values are written only when the range is fixed; the field "P" below also has a value but
  // writes a count of 0.
  f.valueRangeFixed = 1;
  std::ostringstream par;
  f.writeFieldParFormat(par, 0);
  EXPECT_EQ("\nvalue-range 2\n1.5\n2\nname-mapping AGES\n", par.str());
  std::ostringstream noMapping;
  // The flag 1 leaves out the name-mapping line, whereas the call with 0 above wrote it.
  f.writeCommonParFormat(noMapping, 1);
  EXPECT_EQ("value-range 2\n1.5\n2\n", noMapping.str());
  std::ostringstream record;
  f.writeFieldMnbFormat(record);
  // Behind the first line come the number of fixed values, the values one per line, the number of
  // mapping names and the name. A reader relies on the counts to know how many lines follow.
  EXPECT_EQ("2 <specific>\n2\n1.5\n2\n1\nAGES\n", record.str());

  // A continuous field has no common tail; a field without fixed values or
  // mapping writes counts of 0.
  f.fieldType = KRO_FIELD_CONTINUOUS;
  std::ostringstream cont;
  f.writeCommonParFormat(cont, 0);
  EXPECT_EQ("", cont.str());
  KROTestField plain("P");
  feed(plain, {"a"});
  std::ostringstream plainRecord;
  plain.writeFieldMnbFormat(plainRecord);
  EXPECT_EQ("0 <specific>\n0\n0\n", plainRecord.str());
}

// ---- The same behaviours with the numeric and categorical fields ------------

void feedText(KROCategoricalField& f, const std::vector<const char*>& values) {
  for (const char* v : values) {
    f.setValue(v);
    // The qualified call runs the base class version directly, so the shared counting is tested
    // and not an override.
    f.KROField::updateStatistics();
  }
}

void feedNumbers(KRONumericField& f, const std::vector<double>& values) {
  for (double v : values) {
    f.value = v;
    // The value is stored directly in the member, so its validity has to be set by hand as well.
    f.valid = 1;
    f.KROField::updateStatistics();
  }
}

TEST_F(KROFieldTest, RealFieldsCountValuesAndInvalidOnes) {
  KROCategoricalField cat("C", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  cat.allValuesValid = 0;
  cat.KROField::initStatistics();
  feedText(cat, {"a", "b", "a", nullptr, "  "});
  // The null text and the one made of blanks are invalid: they are missing here but are part of
  // the total of 5.
  EXPECT_EQ((std::vector<long>{2, 1}), frequenciesOf(cat));
  EXPECT_EQ(5, cat.discreteStatistics->totalFrequency);
  cat.KROField::completeStatistics();
  EXPECT_EQ(KRO_FIELD_CATEGORICAL, cat.fieldType);

  KRONumericField num("N", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  num.allValuesValid = 0;
  num.KROField::initStatistics();
  feedNumbers(num, {1, 2, 1});
  // The value is still 1 from the last feed, so an unnoticed flag would show as a third count for
  // 1.
  num.valid = 0;
  num.KROField::updateStatistics();
  EXPECT_EQ((std::vector<long>{2, 1}), frequenciesOf(num));
  EXPECT_EQ(4, num.discreteStatistics->totalFrequency);

  // Validity: every value counts until the switch is cleared.
  KROCategoricalField named("V", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(4));
  named.setValue("");
  EXPECT_EQ(1, named.validity());
  named.allValuesValid = 0;
  named.setValue("");
  EXPECT_EQ(0, named.validity());
}

TEST_F(KROFieldTest, RealNumericFieldTurnsContinuousAtTheFirstValueBeyondTheLimit) {
  KRONumericField f("NUM", KRO_FIELD_NUMERIC, nullptr);
  f.nbBuckets = 10;
  f.lowestLimit = 0;
  f.highestLimit = 100;
  f.KROField::initStatistics();
  int changed = -1;
  for (int i = 0; i < 50; ++i) {
    f.value = i;
    f.updateDiscrStatistics(changed);
    ASSERT_EQ(0, changed);
  }
  EXPECT_EQ("", msgs.take());
  f.value = 50;
  f.updateDiscrStatistics(changed);
  EXPECT_EQ(1, changed);
  EXPECT_EQ(KRO_FIELD_CONTINUOUS, f.fieldType);
  // On the switch the 50 values counted so far and the new one move to the continuous statistics,
  // 51 in all, and the discrete table and statistics are given up. Code that keeps pointers to
  // either must not use them afterwards.
  EXPECT_EQ(nullptr, f.valueTable);
  EXPECT_EQ(nullptr, f.discreteStatistics);
  ASSERT_NE(nullptr, f.continuousStatistics);
  EXPECT_EQ(51, f.continuousStatistics->nbValidValues);
  EXPECT_NE(std::string::npos,
            msgs.take().find("2089 (I): Numeric field NUM has more than 50 different values and becomes continuous."));
  f.value = 60;
  f.updateStatistics();  // now counted continuously
  EXPECT_EQ(52, f.continuousStatistics->nbValidValues);

  // Values outside a fixed range are lost on the switch, with a warning.
  KROField::cvMaxNbOfNumericValues = 2;
  KRONumericField r("R", KRO_FIELD_NUMERIC, nullptr);
  KROArray<double> range(0.0, 2);
  for (double x : {1, 2, 3}) range.addAsLast(x);
  // The fixed range admits 1, 2 and 3 only, so 9 has no place in the table and its number is not
  // kept. After the switch two values are valid, while the total still includes all three.
  r.setValueRange(&range);
  r.KROField::initStatistics();
  feedNumbers(r, {9, 1, 3});
  EXPECT_EQ(KRO_FIELD_CONTINUOUS, r.fieldType);
  const std::string text = msgs.take();
  EXPECT_NE(std::string::npos,
            text.find("2091 (W): Field R: 1 values outside the fixed value range were lost when the field became "
                      "continuous."))
      << text;
  EXPECT_EQ(2, r.continuousStatistics->nbValidValues);
  EXPECT_EQ(3, r.continuousStatistics->totalFrequency);

  // A field that never passes the limit becomes discrete numeric.
  KROField::cvMaxNbOfNumericValues = 50;
  // Uses the restored limit of 50; with 2 distinct values the field stays below it until
  // completion.
  KRONumericField d("D", KRO_FIELD_NUMERIC, nullptr);
  d.KROField::initStatistics();
  feedNumbers(d, {1, 2});
  d.completeDiscrStatistics();
  EXPECT_EQ(KRO_FIELD_DISCRETE_NUMERIC, d.fieldType);
  EXPECT_EQ(1, KROTestMessages::count(msgs.take(), 2090));
}

TEST_F(KROFieldTest, RealCategoricalStableIndexesFollowANewTable) {
  KROCategoricalField f("C", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  for (const char* t : {"a", "b", "c"}) {
    f.setValue(t);
    // Asking for the stable index after each value hands out 0, 1 and 2 for a, b and c;
    // getIndexValue() then gives the matching position in the value table.
    f.getStableIndex();
    f.getIndexValue();
  }
  KROArray<char*> d(nullptr, 2);
  d.addAsLast(const_cast<char*>("ay"));
  f.setDescriptions(&d);
  KROHashTable other(10, 0.6);
  other.convert("c");
  other.convert("a");
  f.updateHashTable(other);
  EXPECT_EQ(1, f.indexMap[0]);
  EXPECT_EQ(-1, f.indexMap[1]);
  EXPECT_EQ(0, f.indexMap[2]);
  EXPECT_EQ(nullptr, f.descriptions);
  // Stable index 2 still means "c", although that text now stands at position 0.
  f.setValueByStableIndex(2);
  EXPECT_EQ(0, f.getIndexValue());
  EXPECT_STREQ("c", f.getStringValue());
  f.setValueByStableIndex(1);  // no longer a value, and not in a fixed range: its stable text
  EXPECT_EQ(-1, f.getIndexValue());
  EXPECT_STREQ("b", f.getStringValue());
}

TEST_F(KROFieldTest, RealFieldsMergeAndRestoreDiscreteStatistics) {
  KROCategoricalField mine("F", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  KROCategoricalField theirs("F", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  mine.KROField::initStatistics();
  theirs.KROField::initStatistics();
  feedText(mine, {"a", "b", "b"});
  feedText(theirs, {"c", "b", "c"});
  EXPECT_EQ(0, mine.mergeWith(theirs));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), texts(mine.getAllStringValues()));
  EXPECT_EQ((std::vector<long>{1, 3, 2}), frequenciesOf(mine));

  KRONumericField n1("N", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  KRONumericField n2("N", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  n1.KROField::initStatistics();
  n2.KROField::initStatistics();
  feedNumbers(n1, {1});
  feedNumbers(n2, {2, 1});
  // The qualified call selects the base class merge. The other table has 2 before 1, so the count
  // for 1 rises to 2 and the value 2 is appended with 1.
  EXPECT_EQ(0, n1.KROField::mergeWith(n2));
  EXPECT_EQ((std::vector<long>{2, 1}), frequenciesOf(n1));

  KROArray<long> four(0, 2);
  for (long v : {1, 2, 3, 4}) four.addAsLast(v);
  EXPECT_EQ(-2, mine.setStatistics(&four, 0, 20));
  EXPECT_EQ(1, KROTestMessages::count(msgs.take(), 2050));
  // Three frequencies would fit the categorical field but not the numeric one, which has two
  // values. Taking away one more makes the list fit there, and adding 3 again makes it fit the
  // categorical field.
  four.removeAtPosition(3);
  EXPECT_EQ(-2, n1.setStatistics(&four, 0, 20));  // discrete statistics of a numeric field
  EXPECT_EQ(1, KROTestMessages::count(msgs.take(), 2050));
  four.removeAtPosition(2);
  EXPECT_EQ(0, n1.setStatistics(&four, 0, 20));
  four.addAsLast(3);
  EXPECT_EQ(0, mine.setStatistics(&four, 0, 20));
  EXPECT_EQ((std::vector<long>{1, 2, 3}), frequenciesOf(mine));
}

TEST_F(KROFieldTest, RealFieldsDescriptionsAndUnknownNameMapping) {
  KROCategoricalField f("F", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8), kroNewStr("CITIES"));
  feedText(f, {"x", "y"});
  EXPECT_EQ((std::vector<std::string>{"x", "y"}), texts(f.getAllDescriptions()));
  EXPECT_STREQ("y", f.getDescriptionOfValue("y"));
  // Two different description calls were made, yet the unknown mapping is reported just once.
  EXPECT_EQ(1, KROTestMessages::count(msgs.take(), 2018));
  KRONumericField n("N", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  feedNumbers(n, {4});
  // Without a description the value text is used, and for a number that text has 15 decimals.
  EXPECT_EQ((std::vector<std::string>{"4.000000000000000"}), texts(n.getAllDescriptions()));
}

}  // namespace
