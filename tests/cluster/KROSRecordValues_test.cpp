// The record's values taken once for all segments: the index cache of the
// discrete numeric fields gives the field's own index whatever happens to
// the field's value table, and the integrals shared between segments give
// the doubles of scoring each segment from the fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "cluster/KROSRecordValues.h"
#include "tests/support/KROTestClusterModel.h"

namespace {

// Takes the record and compares the cached index with the field's answer.
void expectFieldsIndex(KROTestClusterModel& m, KROSRecordValues& values, KRONumericField& f,
                       double x, int valid = 1) {
  KROTestClusterModel::set(f, x, valid);
  values.take(m.model.activeContFields, m.model.activeDiscNumFields, m.model.activeCatFields);
  long expected = -5;
  const int present = f.getIndexValue(expected);
  ASSERT_EQ(values.discreteNumeric[0].present, present) << x;
  ASSERT_EQ(values.discreteNumeric[0].index, expected) << x;
}

TEST(KROSRecordValues, IndexCacheGivesTheFieldsIndex) {
  KROTestClusterModel m;
  KRONumericField& f = m.discreteNumeric("n", {1.0, 2.0, 0.3, 0.0}, 1.0);
  KROSRecordValues values;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Repeats, values outside the range, bits that differ with the same text
  // (0.1 + 0.2 and 0.3; -0.0 and 0.0), NaN, a missing value.
  const double xs[] = {1.0, 2.0, 1.0, 7.0, 7.0, 0.1 + 0.2, 0.3, -0.0, 0.0, nan, 2.0, 1e300};
  for (int round = 0; round < 2; ++round)
    for (double x : xs) expectFieldsIndex(m, values, f, x);
  expectFieldsIndex(m, values, f, 1.0, 0);
  // A new value table: entries of the old one are not used.
  KROArray<double> other(0.0, 2);
  for (double v : {7.0, 1.0}) other.addAsLast(v);
  f.setValueRange(&other);
  for (double x : xs) expectFieldsIndex(m, values, f, x);
  // An open range adds what it meets: every answer stays the field's.
  f.valueRangeFixed = 0;
  for (int round = 0; round < 2; ++round)
    for (double x : {5.0, 1.0, 6.0, 5.0, 8.0, 6.0}) expectFieldsIndex(m, values, f, x);
  f.valueRangeFixed = 1;
  for (double x : {5.0, 9.0, 9.0, 1.0}) expectFieldsIndex(m, values, f, x);
}

// The text cache of the categorical fields gives the index the field's
// value table gives the text, through repeats, texts unknown to a fixed
// range, texts of 15 and 16 bytes, missing values, a new value table and
// an open range that adds what it meets.
TEST(KROSRecordValues, TextCacheGivesTheFieldsIndex) {
  KROTestClusterModel m;
  KROCategoricalField& f = m.categorical("c");
  KROArray<char*> range(nullptr, 2);
  for (const char* v : {"red", "blue", "abcdefghijklmno", "abcdefghijklmnop"})
    range.addAsLast(const_cast<char*>(v));
  f.setValueRange(&range);
  KROSRecordValues values;
  auto expectIndex = [&](const char* text) {
    if (text != nullptr)
      f.setValueN(text, static_cast<long>(std::strlen(text)), 0);  // widens the field
    else
      f.setValue(nullptr);
    values.take(m.model.activeContFields, m.model.activeDiscNumFields, m.model.activeCatFields);
    const long expected = f.validity() && text != nullptr ? f.getRangeIndexValue(text) : -2;
    ASSERT_EQ(values.categorical[0].index, expected) << (text ? text : "null");
    ASSERT_EQ(values.categorical[0].present, expected >= 0 ? 1 : 0) << (text ? text : "null");
    // The field answers as if it had been asked itself.
    ASSERT_EQ(f.getIndexValue(), expected) << (text ? text : "null");
  };
  const char* texts[] = {"red", "blue", "red", "green", "green", "abcdefghijklmno",
                         "abcdefghijklmnop", "abcdefghijklmno", nullptr, "", "blue"};
  for (int round = 0; round < 2; ++round)
    for (const char* text : texts) expectIndex(text);
  KROArray<char*> other(nullptr, 2);
  for (const char* v : {"green", "red"}) other.addAsLast(const_cast<char*>(v));
  f.setValueRange(&other);
  for (const char* text : texts) expectIndex(text);
  f.valueRangeFixed = 0;
  for (int round = 0; round < 2; ++round)
    for (const char* text : {"pink", "red", "grey", "pink", "blue", "grey"}) expectIndex(text);
  f.valueRangeFixed = 1;
  for (const char* text : {"pink", "white", "white", "red"}) expectIndex(text);
}

// Segments of one histogram layout share the integrals of a record's value;
// each record's values are its own.
TEST(KROSRecordValues, SharedIntegralsGiveTheSameDoubles) {
  KROTestClusterModel m;
  KRONumericField& age = m.continuous("age", 10, 0.0, 100.0, 6.0);
  KRONumericField& size = m.continuous("size", 4, 0.0, 8.0, 1.5);
  m.tables();
  m.model.firstScoreBucket = 1;
  m.model.outlierTreatment = 1;
  std::vector<KROSSegment*> segments;
  for (int k = 0; k < 4; ++k) {
    KROSSegment& s = m.segment();
    for (int i = 0; i < 25; ++i) {
      KROTestClusterModel::set(age, (i * (k + 3) * 7) % 100);
      KROTestClusterModel::set(size, (i * (k + 1)) % 9 * 0.9);
      m.add(s);
    }
    if (k % 2 == 0) s.keepScoreSums();
    segments.push_back(&s);
  }
  KROSRecordValues values;
  for (int r = 0; r < 40; ++r) {
    KROTestClusterModel::set(age, (r * 37) % 110 - 5.0);
    KROTestClusterModel::set(size, (r % 11) * 0.8, r % 9 != 4);
    values.take(m.model.activeContFields, m.model.activeDiscNumFields, m.model.activeCatFields);
    for (KROSSegment* s : segments) {
      double a1, b1, a2, b2;
      int v1, v2;
      ASSERT_EQ(m.score(*s, a1, b1, v1), s->scoreFor(values, a2, b2, v2));
      ASSERT_EQ(v1, v2);
      ASSERT_EQ(a1, a2) << r;
      ASSERT_EQ(b1, b2) << r;
    }
  }
}

}  // namespace
