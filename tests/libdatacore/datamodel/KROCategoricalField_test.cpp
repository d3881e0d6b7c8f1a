/*
 * Checks a categorical field from setting its text, through numbering it, to reading and writing
 * its definition. A setter stores text cut or widened to the field's width; getIndexValue then
 * looks the text up in the value table, which grows with new texts unless a range has fixed it. An
 * index of -1 means the text is not in the table, -2 that there is no value or no table to look
 * in. Stable indexes form a second numbering, mapped onto the first on demand. The later tests
 * parse parameter text from a stream, compare the messages raised and write the field back. Static
 * members outlast a test and must be put back.
 */
#include "libdatacore/datamodel/KROCategoricalField.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KROBuffer.h"
#include "tests/support/KROTestField.h"
#include "tests/support/KROTestMessages.h"

namespace {

// Takes the array over: the texts are copied into strings and the array is then freed, so it must
// not be used afterwards. It suits the result of getAllStringValues, but not that of
// getStringValues, which the field hands out again on the next call. Null gives an empty list.
std::vector<std::string> texts(KROArray<char*>* array) {
  std::vector<std::string> out;
  if (array == nullptr) return out;
  for (long i = 0; i < array->numberOfElements(); ++i) out.push_back(array->get(i));
  kroTestFreeTexts(array);
  return out;
}

// Stores the given pointers without copying the characters, so the texts must outlive the array;
// the callers pass literals. The caller deletes the array, which the tests do right after
// setValueRange, so the field must not depend on the array object itself.
KROArray<char*>* range(std::vector<const char*> values) {
  auto* a = new KROArray<char*>(nullptr, 2);
  for (const char* v : values) a->addAsLast(const_cast<char*>(v));
  return a;
}

class KROCategoricalFieldTest : public ::testing::Test {
 protected:
  // The flag is static and parsing can leave it changed, so it is cleared here to keep one test's
  // reading from affecting the next.
  void TearDown() override { KROBuffer::cvTokenInAuxBuffer = 0; }
  KROTestMessages msgs;
};

TEST_F(KROCategoricalFieldTest, Constructors) {
  KROCategoricalField bare;
  EXPECT_EQ(KRO_FIELD_CATEGORICAL, bare.fieldType);
  EXPECT_EQ(nullptr, bare.valueTable);
  EXPECT_EQ(nullptr, bare.getStringValue());
  EXPECT_EQ(KROCategoricalField::cvValidityMarker, bare.validityMarker);
  EXPECT_EQ(0, bare.isOrdered());
  EXPECT_EQ(0.0, bare.getCycleLength());

  KROCategoricalField constant("abc");
  EXPECT_STREQ("abc", constant.getStringValue());
  // The width of a constant is the length of its text, here 3, but an empty text gets 10 instead
  // of 0. An explicit width of 0 below is also replaced by 10.
  EXPECT_EQ(3, constant.getFieldWidth());
  KROCategoricalField empty("");
  EXPECT_STREQ("", empty.getStringValue());
  EXPECT_EQ(10, empty.getFieldWidth());
  empty.setValue("0123456789xyz");  // the buffer follows the width of 10
  EXPECT_STREQ("0123456789", empty.getStringValue());

  KROCategoricalField out("OUT", 0, KRO_FIELD_BINARY);
  EXPECT_EQ(10, out.getFieldWidth());
  EXPECT_EQ(KRO_FIELD_BINARY, out.fieldType);
  ASSERT_NE(nullptr, out.valueBuffer);
  EXPECT_STREQ("", out.valueBuffer);
  EXPECT_NE(nullptr, out.valueTable);
  KROCategoricalField other("O", KRO_FIELD_CONTINUOUS, new KROOutputFieldDescr(4));
  EXPECT_EQ(KRO_FIELD_CATEGORICAL, other.fieldType);  // not categorical: categorical
  EXPECT_NE(nullptr, other.valueTable);
}

TEST_F(KROCategoricalFieldTest, SetValueCutsToTheWidthAndJudgesBlanks) {
  KROCategoricalField f("C", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  f.setValue("abcdefghijkl");
  EXPECT_STREQ("abcdefgh", f.getStringValue());
  EXPECT_EQ(1, f.validity());

  f.setValue("   ");  // all values valid: blanks stay valid
  EXPECT_STREQ("   ", f.getStringValue());
  EXPECT_EQ(1, f.validity());
  // From here the text decides: at least one character other than a blank is needed, so " x " is
  // valid and "   " is not.
  f.allValuesValid = 0;
  struct Case {
    const char* text;
    int valid;
  } cases[] = {{"   ", 0}, {"", 0}, {nullptr, 0}, {" x ", 1}};
  for (const Case& c : cases) {
    f.setValue(c.text);
    EXPECT_EQ(c.valid, f.validity()) << (c.text ? c.text : "null");
    // Invalid does not mean absent: a blank or empty text can still be read back, and only a null
    // one gives a null pointer.
    EXPECT_EQ(c.text == nullptr, f.getStringValue() == nullptr);
  }

  // The current value itself may be set again.
  f.setValue("value");
  // Source and destination overlap, shifted by one byte, so the copy has to cope with overlapping
  // memory to give "alue".
  f.setValue(f.getStringValue() + 1);
  EXPECT_STREQ("alue", f.getStringValue());
  // The width grows from 8 to 20 while the source lies in the field's own buffer, so the old
  // characters must be copied before that buffer is given up. The text ends at its NUL, well
  // before 20.
  f.setValueN(f.getStringValue(), 20, 0);  // widens while reading its own buffer
  EXPECT_STREQ("alue", f.getStringValue());
}

TEST_F(KROCategoricalFieldTest, SetValueNWidensAndCutsTrailingBlanks) {
  KROCategoricalField f("C", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  f.setValueN("abcdefghijkl", 12, 0);
  EXPECT_EQ(12, f.getFieldWidth());
  EXPECT_STREQ("abcdefghijkl", f.getStringValue());
  f.setValue("0123456789abcdef");  // the widened width holds
  EXPECT_STREQ("0123456789ab", f.getStringValue());
  // The last argument asks for trailing blanks to be cut: five characters go in and "abc" remains.
  // With 0 they would stay part of the value and count when its index is looked up.
  f.setValueN("abc  ", 5, 1);
  EXPECT_STREQ("abc", f.getStringValue());
  f.setValueN("xyz|not this", 3, 0);  // not terminated at its length
  EXPECT_STREQ("xyz", f.getStringValue());
  f.setValueN("ab", 6, 0);  // ends before its length
  EXPECT_STREQ("ab", f.getStringValue());

  // A widened field's descriptor grows in place; a field without one gets one.
  KROCategoricalField bare;
  bare.setValueN("hello", 5, 0);
  EXPECT_EQ(5, bare.getFieldWidth());
  EXPECT_STREQ("hello", bare.getStringValue());
  // A width widened from outside never overruns the buffer.
  bare.descriptor->width = 40;
  // Writing the descriptor's width directly bypasses setValueN, so the buffer is still sized for
  // the old width of 5. setValue has to notice this itself and make room for 40 characters.
  const std::string long40(40, 'q');
  bare.setValue(long40.c_str());
  EXPECT_EQ(long40, bare.getStringValue());
}

TEST_F(KROCategoricalFieldTest, IndexValuesAndTheirCache) {
  KROCategoricalField f("C", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  f.allValuesValid = 0;
  // Four texts but three distinct ones: getIndexValue adds x, y and z as 0, 1 and 2, and the
  // second y finds its existing entry.
  for (const char* t : {"x", "y", "z", "y"}) {
    f.setValue(t);
    f.getIndexValue();
  }
  EXPECT_EQ(3, f.numberOfValues());
  f.setValueByIndex(2);
  EXPECT_EQ(2, f.getIndexValue());
  EXPECT_STREQ("z", f.getStringValue());
  EXPECT_EQ(1, f.validity());
  // A negative index is the way to clear the value: it drops both the validity and the text.
  f.setValueByIndex(-1);
  EXPECT_EQ(0, f.validity());
  EXPECT_EQ(nullptr, f.getStringValue());

  f.setValue("12.5");
  EXPECT_EQ(3, f.getIndexValue());
  EXPECT_EQ(12.5, f.getRealValue());  // atof of the text
  double v = 0;
  EXPECT_EQ(1, f.getRealValue(v));
  f.setValue(nullptr);
  EXPECT_EQ(0.0, f.getRealValue());
  // With no value the index is -2, and the overload with a reference returns 0 while still storing
  // the -2.
  EXPECT_EQ(-2, f.getIndexValue());
  long index = 0;
  EXPECT_EQ(0, f.getIndexValue(index));
  EXPECT_EQ(-2, index);

  EXPECT_EQ(std::vector<std::string>({"x", "y", "z", "12.5"}), texts(f.getAllStringValues()));
  // The real values of the whole table are the indexes, not numbers read from the texts: entry 2
  // is "z" and gives 2.0. This differs from getRealValue, which converts the current text.
  KROArray<double>* ids = f.getAllRealValues();
  ASSERT_EQ(4, ids->numberOfElements());
  EXPECT_EQ(2.0, ids->get(2));
  delete ids;

  KROCategoricalField other("O", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  other.setValue("y");
  // Looks up the other field's text in this field's table. "y" is found at 1; "new" gives -1 and
  // is not added, unlike a new text of the field itself.
  EXPECT_EQ(1, f.getIndexValue(&other));
  other.setValue("new");
  EXPECT_EQ(-1, f.getIndexValue(&other));
  EXPECT_EQ(4, f.numberOfValues());  // never added
  EXPECT_EQ(-2, f.getIndexValue(nullptr));
  KROCategoricalField bare;
  EXPECT_EQ(-2, bare.getIndexValue(&other));
  EXPECT_EQ(-2, bare.getRangeIndexValue("y"));
  EXPECT_EQ(-2, f.getRangeIndexValue(nullptr));
}

TEST_F(KROCategoricalFieldTest, FixedRangeGivesMinusOneAndTheCacheOutlivesTheTable) {
  KROCategoricalField f("C", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  KROArray<char*>* ab = range({"a", "b"});
  f.setValueRange(ab);
  delete ab;
  EXPECT_EQ(1, f.valueRangeFixed);
  f.setValue("c");
  long index = 0;
  EXPECT_EQ(0, f.getIndexValue(index));  // negative index: 0, though valid
  EXPECT_EQ(-1, index);
  EXPECT_EQ(1, f.validity());
  EXPECT_EQ(2, f.numberOfValues());

  // A value known by index keeps its text when the table is replaced.
  f.setValueByIndex(1);
  // This pointer is held across the change of range. Neither it nor the current value may end up
  // pointing into a freed table, although "b" is not in the new range.
  const char* text = f.getStringValue();
  EXPECT_STREQ("b", text);
  KROArray<char*>* other = range({"p", "q"});
  f.setValueRange(other);
  delete other;
  EXPECT_STREQ("b", f.getStringValue());
  EXPECT_STREQ("b", text);
}

// The value index of a fixed range for texts set in every way a value can
// be set, one after the other on one field: the length the field notes for
// a copied text must never stand for another text.
TEST_F(KROCategoricalFieldTest, IndexOfEachWayOfSettingTheValue) {
  KROCategoricalField f("C", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(4));
  KROArray<char*>* values = range({"a", "ab", "abc", "x y", "value0", "value1"});
  f.setValueRange(values);
  delete values;
  // Static storage lets the lambdas below use the text without capturing it, and only lambdas
  // without captures convert to the plain function pointer in the steps.
  static const char outside[] = "value1";
  const struct {
    const char* what;
    void (*set)(KROCategoricalField&);
    long index;
  } steps[] = {
      {"setValue cuts to the width: valu", [](KROCategoricalField& c) { c.setValue("value0"); }, -1},
      {"setValueN cuts blanks", [](KROCategoricalField& c) { c.setValueN("ab    ", 4, 1); }, 1},
      {"setValueN keeps blanks", [](KROCategoricalField& c) { c.setValueN("abc ", 4, 0); }, -1},
      {"setValueN inner blank", [](KROCategoricalField& c) { c.setValueN("x y", 3, 1); }, 3},
      {"setValue", [](KROCategoricalField& c) { c.setValue("a"); }, 0},
      {"value set from outside",
       [](KROCategoricalField& c) {
         // Assigning the pointer goes round the setters, so the cached index must be cleared by
         // hand; otherwise the 0 found for "a" in the step before could be given for "value1".
         c.value = outside;
         c.indexCached = 0;
       },
       5},
      {"setValueN widens", [](KROCategoricalField& c) { c.setValueN("value0", 6, 1); }, 4},
      {"setValueByIndex", [](KROCategoricalField& c) { c.setValueByIndex(2); }, 2},
      {"setValue after an index", [](KROCategoricalField& c) { c.setValue("abc"); }, 2},
      {"setValueN then value from outside",
       [](KROCategoricalField& c) {
         // setValueN notes a length of 1 for "a". If that length were then applied to the outside
         // text, "value1" would be compared as something shorter than its six characters and index
         // 5 would be missed.
         c.setValueN("a", 1, 1);
         c.value = outside;
         c.indexCached = 0;
       },
       5},
      {"setValueN ends at a NUL", [](KROCategoricalField& c) { c.setValueN("abc\0def", 7, 1); }, 2},
      {"setValueN of its own text", [](KROCategoricalField& c) { c.setValueN(c.value, 2, 1); }, 1},
  };
  // The steps share one field and depend on their order. The last one, for example, takes the
  // first two characters of the "abc" left by the step before it and so finds "ab" at 1.
  for (const auto& step : steps) {
    step.set(f);
    f.valid = 1;
    EXPECT_EQ(step.index, f.getIndexValue()) << step.what;
    // Looking the text up directly must agree with the index the field works out for its current
    // value, whatever way that value was set.
    EXPECT_EQ(step.index, f.getRangeIndexValue(f.getStringValue())) << step.what;
  }
}

TEST_F(KROCategoricalFieldTest, StableIndexes) {
  KROCategoricalField f("C", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  f.allValuesValid = 0;
  f.setValue(nullptr);
  EXPECT_EQ(-2, f.getStableIndex());  // invalid: nothing added
  ASSERT_NE(nullptr, f.stableTable);
  EXPECT_EQ(0, f.stableTable->numberOfKeys());

  // The two numberings follow their own order of first use. "red" is stable 0 and "green" stable
  // 1, but "green" is the first to ask for a value index and gets 0, so indexMap[1] is 0 and "red"
  // gets 1 later.
  f.setValue("red");
  EXPECT_EQ(0, f.getStableIndex());
  EXPECT_EQ(100, f.indexMapSize);
  f.setValue("green");
  EXPECT_EQ(1, f.getStableIndex());
  EXPECT_EQ(0, f.getIndexValue());  // resolved through the stable index
  EXPECT_EQ(0, f.indexMap[1]);
  f.setValue("red");
  EXPECT_EQ(0, f.getStableIndex());
  EXPECT_EQ(1, f.getIndexValue());

  // Restoring by stable index, before and after the map is resolved.
  f.setValueByStableIndex(1);
  EXPECT_EQ(1, f.validity());
  EXPECT_EQ(0, f.getIndexValue());
  EXPECT_STREQ("green", f.getStringValue());
  f.setValue("blue");
  f.getStableIndex();  // stable 2, not yet resolved
  // Clearing the value first makes sure that "blue" comes back from the stable table and not from
  // what the field still held. The following getIndexValue then adds it as 2 and fills the map
  // entry.
  f.setValue(nullptr);
  f.setValueByStableIndex(2);
  EXPECT_STREQ("blue", f.getStringValue());
  EXPECT_EQ(2, f.getIndexValue());
  EXPECT_EQ(2, f.indexMap[2]);

  // Indexes outside the stable table make the value invalid.
  for (long s : {-1L, 3L, 99L, 100L}) {
    f.setValueByStableIndex(s);
    EXPECT_EQ(0, f.validity()) << s;
    EXPECT_EQ(-2, f.getIndexValue()) << s;
    EXPECT_EQ(nullptr, f.getStringValue()) << s;
  }
  KROCategoricalField fresh("F", KRO_FIELD_CATEGORICAL, nullptr);
  fresh.setValueByStableIndex(0);  // no stable table yet
  EXPECT_EQ(0, fresh.valid);

  // A text outside a fixed range resolves to -1 and keeps its stable text.
  KROArray<char*>* ab = range({"a", "b"});
  KROCategoricalField fixed("X", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  fixed.setValueRange(ab);
  delete ab;
  fixed.setValue("b");
  EXPECT_EQ(0, fixed.getStableIndex());
  // The fixed range does not limit the stable table: "c" gets stable index 1 although its value
  // index is -1. That is what lets the text be restored below.
  fixed.setValue("c");
  EXPECT_EQ(1, fixed.getStableIndex());
  EXPECT_EQ(-1, fixed.getIndexValue());
  fixed.setValue(nullptr);
  fixed.setValueByStableIndex(1);
  EXPECT_STREQ("c", fixed.getStringValue());
  EXPECT_EQ(-1, fixed.getIndexValue());
  fixed.setValueByStableIndex(0);
  EXPECT_EQ(1, fixed.getIndexValue());
  EXPECT_STREQ("b", fixed.getStringValue());

  // A valid flag without any text has no stable index.
  KROCategoricalField none("N", KRO_FIELD_CATEGORICAL, nullptr);
  EXPECT_EQ(-2, none.getStableIndex());
}

TEST_F(KROCategoricalFieldTest, NotATermComputesNothing) {
  KROCategoricalField f("C", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  f.setValue("x");
  // Leaves a cached index behind, so that the update can be seen to clear it along with the
  // validity.
  f.getIndexValue();
  EXPECT_EQ(0, f.updateComputedValue(KRO_STATE_EVALUATE));
  EXPECT_EQ(0, f.valid);
  EXPECT_EQ(0, f.indexCached);
}

}  // namespace

// ---- Field parameter text and compact record ------------------------------------

namespace {

// Owns the field and deletes it, so it must not be copied and is meant for one read only. The 9 is
// a return code that no case expects, which shows whether the constructor set it.
struct Read {
  short rc = 9;
  KROCategoricalField* field = nullptr;
  std::string next;
  ~Read() { delete field; }
};

// Parses one field definition and then takes one more token, which shows exactly where the
// constructor stopped reading, after a failure too.
void read(Read& r, const std::string& text, KRO_FieldType type) {
  std::istringstream in(text);
  KROBuffer::cvTokenInAuxBuffer = 0;
  r.field = new KROCategoricalField(r.rc, in, "F", type, new KROOutputFieldDescr(8));
  r.next = KROBuffer::nextToken(in);
}

// A nonzero noNameMapping leaves the name-mapping line out.
std::string written(KROCategoricalField& f, int noNameMapping = 0) {
  std::ostringstream out;
  f.writeFieldParFormat(out, noNameMapping);
  return out.str();
}

}  // namespace

TEST_F(KROCategoricalFieldTest, ParameterText) {
  struct Case {
    KRO_FieldType type;
    const char* text;
    short rc;
    const char* next;
    std::vector<long> messages;
    std::vector<std::string> range;  // fixed values; none when not fixed
  } cases[] = {
      {KRO_FIELD_CATEGORICAL, "NEXT\n", 0, "NEXT", {}, {}},
      {KRO_FIELD_CATEGORICAL, "value-range 2\n yes \nno\nNEXT\n", 0, "NEXT", {}, {" yes ", "no"}},
      {KRO_FIELD_CATEGORICAL, "value-range 0\nNEXT\n", 0, "NEXT", {}, {}},
      {KRO_FIELD_CATEGORICAL, "value-range 1\n\nNEXT\n", 0, "NEXT", {}, {""}},  // an empty line is a value
      {KRO_FIELD_BINARY, "NEXT\n", 0, "NEXT", {}, {"0", "1"}},
      {KRO_FIELD_BINARY, "value-range 0\nNEXT\n", 0, "NEXT", {}, {"0", "1"}},
      {KRO_FIELD_BINARY, "value-range 2\nm\nf\n", 0, "", {}, {"m", "f"}},
      {KRO_FIELD_BINARY, "value-range 3\na\nb\nc\n", -2, "a", {2085}, {}},
      {KRO_FIELD_CATEGORICAL, "value-range 3\na\nb\n", -2, "", {2006}, {}},
      {KRO_FIELD_CATEGORICAL, "value-range 1000000000000\na\n", -2, "", {2006}, {}},
      {KRO_FIELD_CATEGORICAL, "value-range many\na\n", -2, "a", {2002}, {}},
      {KRO_FIELD_CATEGORICAL, "name-mapping COLOURS\nNEXT\n", -2, "NEXT", {2018}, {}},
  };
  // The next token tells how far a refused definition was read. Three values for a binary field
  // fail on the count, leaving "a" unread, whereas a count larger than the lines present, be it 3
  // or 1000000000000, reads on to the end of the text and reports 2006.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Read r;
    read(r, c.text, c.type);
    EXPECT_EQ(c.rc, r.rc);
    EXPECT_EQ(c.next, r.next);
    EXPECT_EQ(c.messages, KROTestMessages::numbers(msgs.take()));
    // An empty expected list stands for a range that is not fixed. A count of 0 leaves a
    // categorical field open, but a binary one falls back to "0" and "1".
    EXPECT_EQ(!c.range.empty(), r.field->valueRangeFixed != 0);
    if (!c.range.empty()) {
      EXPECT_EQ(c.range, texts(r.field->getAllStringValues()));
    }
    EXPECT_EQ(c.type, r.field->fieldType);
  }
  Read binary;
  read(binary, "value-range 3\n", KRO_FIELD_BINARY);
  EXPECT_NE(std::string::npos, msgs.take().find("Binary field F has 3 values instead of 2."));
}

TEST_F(KROCategoricalFieldTest, NameMappingReference) {
  // This hook is static and tells the reader the argument type of a named mapping. COLOURS is
  // accepted as a string mapping, while AGES, reported as real, is refused with 2031.
  KROField::pcvNameMappingArgumentType = [](const char* name) -> int {
    return std::string(name) == "COLOURS" ? KRO_DATA_STRING : KRO_DATA_REAL;
  };
  Read ok;
  read(ok, "value-range 1\nred\nname-mapping COLOURS\n", KRO_FIELD_CATEGORICAL);
  EXPECT_EQ(0, ok.rc);
  EXPECT_STREQ("COLOURS", ok.field->nameMappingName);
  Read wrong;
  read(wrong, "name-mapping AGES\n", KRO_FIELD_CATEGORICAL);
  EXPECT_EQ(-2, wrong.rc);
  EXPECT_EQ(std::vector<long>({2031}), KROTestMessages::numbers(msgs.take()));
  // Without the hook the same COLOURS reference gives 2018, which the parameter text test expects,
  // so it must be reset. The checks above are EXPECTs because a failing ASSERT would return before
  // this line.
  KROField::pcvNameMappingArgumentType = nullptr;
}

TEST_F(KROCategoricalFieldTest, WriterAndRoundTrip) {
  KROCategoricalField named("C", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8), kroNewStr("COLOURS"));
  EXPECT_EQ("\nname-mapping COLOURS\n", written(named));
  EXPECT_EQ("\n", written(named, 1));
  KROArray<char*>* values = range({"red ", "green"});
  named.setValueRange(values);
  delete values;
  EXPECT_EQ("\nvalue-range 2\nred \ngreen\nname-mapping COLOURS\n", written(named));

  for (const char* text : {"\n", "\nvalue-range 2\n a\nb  \n", "\nvalue-range 2\n0\n1\n"}) {
    SCOPED_TRACE(text);
    for (KRO_FieldType type : {KRO_FIELD_CATEGORICAL, KRO_FIELD_BINARY}) {
      Read r;
      // The writer starts with the newline that ends the line before it, while the reader starts
      // after that newline, hence the skip of one character. Blanks around a value must survive
      // the round trip.
      read(r, text + 1, type);
      ASSERT_EQ(0, r.rc);
      const std::string again = written(*r.field);
      if (type == KRO_FIELD_BINARY && std::string(text) == "\n") {
        EXPECT_EQ("\nvalue-range 2\n0\n1\n", again);  // a binary field always has its two values
      } else {
        EXPECT_EQ(text, again);
      }
    }
  }
}

TEST_F(KROCategoricalFieldTest, CompactRecord) {
  KROCategoricalField plain("C", KRO_FIELD_CATEGORICAL, nullptr);
  std::ostringstream a;
  plain.writeFieldMnbFormat(a);
  EXPECT_EQ("0 0 0 0 0 0 0 0 0 0\n0\n0\n0\n", a.str());

  Read binary;
  read(binary, "value-range 2\nm\nf\n", KRO_FIELD_BINARY);
  binary.field->cardinality = KRO_CARD_MULTIPLE;
  binary.field->nameMappingName = kroNewStr("SEXES");
  std::ostringstream b;
  binary.field->writeFieldMnbFormat(b);
  // Against the plain record above, the 0 for the range becomes the count 2 followed by its
  // values, and the last 0 becomes 1 followed by the mapping name.
  EXPECT_EQ("5 0 0 0 0 0 0 0 0 1\n0\n2\nm\nf\n1\nSEXES\n", b.str());
}

TEST_F(KROCategoricalFieldTest, PutValue) {
  struct Case {
    const char* text;
    int valid;
    unsigned int room;
    int result;
    const char* written;
  } cases[] = {
      {"ab", 1, 5, 4, "ab  "},
      {"abcd", 1, 5, 4, "abcd"},
      {"abcdef", 1, 5, 4, "    "},  // too long: blanks, no message
      {"ab", 0, 5, 4, "    "},      // invalid
      {nullptr, 1, 5, 4, "    "},
      {"ab", 1, 3, -1, "ab"},       // the caller's room is kept
      {"abc", 1, 3, -1, "  "},
      {"ab", 1, 0, -1, "XXXXXXXX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "null");
    KROCategoricalField f("C", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(4));
    f.allValuesValid = 0;
    // Set with its full length, "abcdef" widens the field to 6 and is kept whole. Putting the
    // width back to 4 afterwards gives a text too long for its field, which setValue would have
    // cut.
    f.setValueN(c.text, c.text ? static_cast<long>(std::strlen(c.text)) : 0, 0);
    f.descriptor->width = 4;
    f.valid = c.valid;
    char buffer[16];
    std::memset(buffer, 'X', sizeof buffer);
    // Ends the filler after eight characters, so a call with room 0 that writes nothing compares
    // equal to eight X's.
    buffer[8] = '\0';
    // The room includes the NUL: width 4 needs 5. With room 3 only two characters fit, so "ab" is
    // written, "abc" becomes two blanks, and both return -1 for the missing room.
    EXPECT_EQ(c.result, f.putValue(buffer, c.room, 0));
    EXPECT_STREQ(c.written, buffer);
  }
  EXPECT_EQ("", msgs.take());
}

TEST_F(KROCategoricalFieldTest, StringValuesDescriptionsAndCarriedFrequencies) {
  KROCategoricalField f("C", KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8));
  f.setValue("x");
  KROArray<char*>* own = f.getStringValues();
  ASSERT_EQ(1, own->numberOfElements());
  EXPECT_STREQ("x", own->get(0));
  f.setValue("y");
  // The field keeps one array and refills it on each call, so a result is not the caller's to
  // delete and holds only until the next call. Without a value it is empty, not null.
  EXPECT_EQ(own, f.getStringValues());
  ASSERT_EQ(1, own->numberOfElements());
  EXPECT_STREQ("y", own->get(0));
  f.setValue(nullptr);
  EXPECT_EQ(0, f.getStringValues()->numberOfElements());

  EXPECT_EQ(nullptr, f.getDescriptionOfValue(nullptr));
  KROCategoricalField bare;
  EXPECT_STREQ("q", bare.getDescriptionOfValue("q"));
  f.initStatistics();
  for (const char* t : {"a", "b", "a", "c"}) {
    f.setValue(t);
    f.updateStatistics();
  }
  // Descriptions go by value index, here a, b, c as 0, 1, 2. A null entry, like a text outside the
  // table, falls back to the text itself.
  KROArray<char*>* d = range({"letter a", nullptr, "letter c"});
  f.setDescriptions(d);
  delete d;
  EXPECT_STREQ("letter a", f.getDescriptionOfValue("a"));
  EXPECT_STREQ("b", f.getDescriptionOfValue("b"));
  EXPECT_STREQ("zz", f.getDescriptionOfValue("zz"));

  KROArray<char*>* fixed = range({"c", "z", "a"});
  f.setValueRange(fixed);
  delete fixed;
  // Counts move with their texts, not their positions: from a 2, b 1, c 1 the new order c, z, a
  // gives 1, 0, 2. The count of b is dropped because the range no longer holds it.
  const KROArray<long>* freq = f.discreteStatistics->frequencies;
  ASSERT_EQ(3, freq->numberOfElements());
  EXPECT_EQ(1, freq->get(0));
  EXPECT_EQ(0, freq->get(1));
  EXPECT_EQ(2, freq->get(2));
  f.setValue("b");
  EXPECT_EQ(-1, f.getIndexValue());
}
