#include "libdatacore/datamodel/KRONumericField.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KROBuffer.h"
#include "tests/support/KROTestField.h"
#include "tests/support/KROTestMessages.h"

namespace {

std::vector<std::string> texts(KROArray<char*>* array) {
  std::vector<std::string> out;
  if (array == nullptr) return out;
  for (long i = 0; i < array->numberOfElements(); ++i) out.push_back(array->get(i));
  kroTestFreeTexts(array);
  return out;
}

std::vector<double> reals(KROArray<double>* array) {
  std::vector<double> out;
  if (array == nullptr) return out;
  for (long i = 0; i < array->numberOfElements(); ++i) out.push_back(array->get(i));
  delete array;
  return out;
}

void set(KRONumericField& f, double v, int valid = 1) {
  f.value = v;
  f.valid = valid;
}

class KRONumericFieldTest : public ::testing::Test {
 protected:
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
    EXPECT_EQ(1, f.getRealValueOriginal(original));
    EXPECT_EQ(c.in, original);
    EXPECT_EQ(c.in, f.getRealValueOriginal());
  }
  f.cycleBegin = 100;  // the cycle [100, 124)
  set(f, 99);
  EXPECT_DOUBLE_EQ(123, f.getRealValue());
  EXPECT_EQ(24.0, f.getCycleLength());
  EXPECT_EQ(100.0, f.getCycleBegin());
  f.cycleLength = 0;  // no folding
  set(f, 99);
  EXPECT_EQ(99, f.getRealValue());
}

TEST_F(KRONumericFieldTest, ValidityTextAndIndexValues) {
  KRONumericField f("X", KRO_FIELD_NUMERIC, new KROOutputFieldDescr(8));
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
  EXPECT_EQ(1, f.getIndexValue(index));
  EXPECT_EQ(0, index);
  set(f, 7);
  EXPECT_EQ(1, f.getIndexValue());
  set(f, 2.5);
  EXPECT_EQ(0, f.getIndexValue());
  EXPECT_EQ(std::vector<std::string>({"2.500000000000000", "7.000000000000000"}),
            texts(f.getAllStringValues()));
  EXPECT_EQ(std::vector<double>({2.5, 7}), reals(f.getAllRealValues()));

  set(f, 3, 0);
  EXPECT_EQ(0, f.getStringValue(text));
  EXPECT_EQ(-2, f.getIndexValue());
  EXPECT_EQ(0, f.getIndexValue(index));
  EXPECT_EQ(-2, index);
  EXPECT_EQ(2, f.numberOfValues());  // an invalid value is not added

  // Another field's value, looked up without adding it.
  KRONumericField other("Y", KRO_FIELD_NUMERIC, nullptr);
  set(other, 7);
  EXPECT_EQ(1, f.getIndexValue(&other));
  set(other, 8);
  EXPECT_EQ(-1, f.getIndexValue(&other));
  other.allValuesValid = 0;
  other.valid = 0;
  EXPECT_EQ(-2, f.getIndexValue(&other));
  EXPECT_EQ(-2, f.getIndexValue(nullptr));
  EXPECT_EQ(2, f.numberOfValues());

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
  EXPECT_EQ(0, f.getIndexValue());
  set(f, 10);
  EXPECT_EQ(0, f.getIndexValue());
  EXPECT_STREQ("10", f.getStringValue());
}

TEST_F(KRONumericFieldTest, SetValueByIndex) {
  KRONumericField f("X", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  f.allValuesValid = 0;
  set(f, 4.25);
  f.getIndexValue();
  set(f, 0, 1);
  f.setValueByIndex(0);
  EXPECT_EQ(1, f.valid);
  EXPECT_EQ(4.25, f.value);
  set(f, 5, 1);
  f.setValueByIndex(1);  // no text there
  EXPECT_EQ(0, f.valid);
  set(f, 5, 1);
  f.setValueByIndex(-1);
  EXPECT_EQ(0, f.valid);
  EXPECT_EQ(0.0, f.value);
}

TEST_F(KRONumericFieldTest, NotATermComputesNothing) {
  KRONumericField f("X", KRO_FIELD_CONTINUOUS, new KROOutputFieldDescr(8));
  set(f, 3);
  EXPECT_EQ(0, f.updateComputedValue(KRO_STATE_EVALUATE));
  EXPECT_EQ(0, f.valid);
}

}  // namespace
