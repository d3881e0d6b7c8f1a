// The record's values taken once for all segments: the index cache of the
// discrete numeric fields gives the field's own index whatever happens to
// the field's value table, and the integrals shared between segments give
// the doubles of scoring each segment from the fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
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

// Texts of every length up to 16 bytes, and texts that differ from them in
// one byte at any position (also by a byte above 0x7f), are told apart: each
// gives the index the field's table gives it, the second time from the cache.
TEST(KROSRecordValues, TextCacheTellsNearTextsApart) {
  KROTestClusterModel m;
  KROCategoricalField& f = m.categorical("c");
  f.allValuesValid = 1;  // the empty text is a value too
  const std::string letters = "abcdefghijklmnop";
  std::vector<std::string> known{""}, asked{""};
  for (std::size_t n = 1; n <= letters.size(); ++n) {
    known.push_back(letters.substr(0, n));
    asked.push_back(known.back());
    for (std::size_t at = 0; at < n; ++at)
      for (char other : {'X', '\xe9'}) {
        std::string t = known.back();
        t[at] = other;
        asked.push_back(t);
      }
  }
  KROArray<char*> range(nullptr, 2);
  for (const std::string& t : known) range.addAsLast(const_cast<char*>(t.c_str()));
  f.setValueRange(&range);
  KROSRecordValues values;
  for (int round = 0; round < 2; ++round)
    for (const std::string& t : asked) {
      f.setValueN(t.data(), static_cast<long>(t.size()), 0);
      values.take(m.model.activeContFields, m.model.activeDiscNumFields, m.model.activeCatFields);
      const long expected = f.getRangeIndexValue(t.c_str());
      ASSERT_EQ(values.categorical[0].index, expected) << '"' << t << '"' << round;
      ASSERT_EQ(values.categorical[0].present, expected >= 0 ? 1 : 0) << t;
    }
}

// More distinct values than a field's cache holds: every answer stays the
// field's, for texts and for numbers.
TEST(KROSRecordValues, MoreValuesThanTheCacheHolds) {
  KROTestClusterModel m;
  KROCategoricalField& c = m.categorical("c");
  std::vector<double> numbers;
  std::vector<std::string> texts;
  for (int v = 0; v < 150; ++v) {
    numbers.push_back(v * 0.5);
    texts.push_back("v" + std::to_string(v));
  }
  KRONumericField& n = m.discreteNumeric("n", numbers, 1.0);
  KROArray<char*> range(nullptr, 2);
  for (const std::string& t : texts) range.addAsLast(const_cast<char*>(t.c_str()));
  c.setValueRange(&range);
  KROSRecordValues values;
  for (int round = 0; round < 3; ++round)
    for (int v = 0; v < 300; ++v) {  // half of them outside the ranges
      const int k = (v * 7) % 300;
      const std::string t = "v" + std::to_string(k);
      c.setValueN(t.data(), static_cast<long>(t.size()), 0);
      KROTestClusterModel::set(n, k * 0.5);
      values.take(m.model.activeContFields, m.model.activeDiscNumFields, m.model.activeCatFields);
      ASSERT_EQ(values.categorical[0].index, k < 150 ? k : -1) << t;
      ASSERT_EQ(values.discreteNumeric[0].index, n.getIndexValue()) << k;
    }
}

// A value table made in the room of one freed since the last record (two
// replacements in between; the allocator commonly gives the freed table's
// room to the next one), with as many values in another order, is a new
// table to the cache.
TEST(KROSRecordValues, ATableInTheRoomOfAnOldOneIsNew) {
  KROTestClusterModel m;
  KROCategoricalField& c = m.categorical("c");
  KRONumericField& n = m.discreteNumeric("n", {1.0, 2.0}, 1.0);
  auto texts = [](std::initializer_list<const char*> list) {
    KROArray<char*> a(nullptr, 2);
    for (const char* t : list) a.addAsLast(const_cast<char*>(t));
    return a;
  };
  auto numbers = [](std::initializer_list<double> list) {
    KROArray<double> a(0.0, 2);
    for (double x : list) a.addAsLast(x);
    return a;
  };
  KROArray<char*> first = texts({"red", "blue"}), between = texts({"x", "y", "z"}),
                  last = texts({"blue", "red"});
  KROArray<double> firstN = numbers({1.0, 2.0}), betweenN = numbers({5.0}),
                   lastN = numbers({2.0, 1.0});
  c.setValueRange(&first);
  n.setValueRange(&firstN);
  KROSRecordValues values;
  for (int round = 0; round < 4; ++round) {
    c.setValueN("red", 3, 0);
    KROTestClusterModel::set(n, 1.0);
    values.take(m.model.activeContFields, m.model.activeDiscNumFields, m.model.activeCatFields);
    ASSERT_EQ(values.categorical[0].index, round % 2 == 0 ? 0 : 1) << round;
    ASSERT_EQ(values.discreteNumeric[0].index, round % 2 == 0 ? 0 : 1) << round;
    c.setValueRange(&between);
    c.setValueRange(round % 2 == 0 ? &last : &first);
    n.setValueRange(&betweenN);
    n.setValueRange(round % 2 == 0 ? &lastN : &firstN);
  }
}

// Fields added to the model between two records are read with the others.
TEST(KROSRecordValues, FieldsAddedBetweenRecords) {
  KROTestClusterModel m;
  KROSRecordValues values;
  std::vector<KROCategoricalField*> cats;
  std::vector<KRONumericField*> nums, conts;
  for (int k = 0; k < 3; ++k) {
    cats.push_back(&m.categorical("c" + std::to_string(k)));
    nums.push_back(&m.discreteNumeric("n" + std::to_string(k), {1.0, 2.0, 3.0}, 1.0));
    conts.push_back(&m.continuous("r" + std::to_string(k), 4, 0.0, 8.0, 1.0));
    KROArray<char*> range(nullptr, 2);
    for (const char* t : {"a", "b", "c"}) range.addAsLast(const_cast<char*>(t));
    cats.back()->setValueRange(&range);
    for (int j = 0; j <= k; ++j) {
      cats[j]->setValueN(j == 1 ? "b" : "c", 1, 0);
      KROTestClusterModel::set(*nums[j], j + 1.0);
      KROTestClusterModel::set(*conts[j], j + 0.5, j != 2);
    }
    values.take(m.model.activeContFields, m.model.activeDiscNumFields, m.model.activeCatFields);
    ASSERT_EQ(values.categorical.size(), static_cast<std::size_t>(k + 1));
    ASSERT_EQ(values.continuous.size(), static_cast<std::size_t>(k + 1));
    ASSERT_GE(values.integrals.size(), static_cast<std::size_t>(k + 1));
    for (int j = 0; j <= k; ++j) {
      EXPECT_EQ(values.categorical[j].index, j == 1 ? 1 : 2) << k;
      EXPECT_EQ(values.discreteNumeric[j].index, j) << k;
      EXPECT_EQ(values.continuous[j].present, j != 2 ? 1 : 0) << k;
      EXPECT_EQ(values.continuous[j].value, j + 0.5) << k;
    }
  }
}

// A field of a class derived from the field classes is read through its
// own getters.
TEST(KROSRecordValues, DerivedFieldsAnswerThemselves) {
  struct Halved : KRONumericField {
    Halved(const char* name, KRO_FieldType type) : KRONumericField(name, 10, type) {}
    double getRealValue() const override { return value / 2.0; }
    int getRealValue(double& v) const override {
      v = getRealValue();
      return validity();
    }
  };
  struct Fixed : KROCategoricalField {
    Fixed() : KROCategoricalField("c", 10, KRO_FIELD_CATEGORICAL) {}
    long getIndexValue() const override { return 7; }
    int getIndexValue(long& index) const override {
      index = 7;
      return 1;
    }
  };
  KROTestClusterModel m;
  Halved cont("r", KRO_FIELD_CONTINUOUS), disc("d", KRO_FIELD_DISCRETE_NUMERIC);
  Fixed cat;
  KROArray<double> range(0.0, 2);
  for (double x : {4.0, 2.0}) range.addAsLast(x);
  disc.setValueRange(&range);
  m.model.activeContFields->addAsLast(&cont);
  m.model.activeDiscNumFields->addAsLast(&disc);
  m.model.activeCatFields->addAsLast(&cat);
  cat.setValueN("red", 3, 0);
  KROSRecordValues values;
  for (int round = 0; round < 2; ++round) {
    KROTestClusterModel::set(cont, 5.0);
    KROTestClusterModel::set(disc, 4.0);
    values.take(m.model.activeContFields, m.model.activeDiscNumFields, m.model.activeCatFields);
    EXPECT_EQ(values.continuous[0].value, 2.5);
    EXPECT_EQ(values.discreteNumeric[0].index, 1);  // of 2.0
    EXPECT_EQ(values.categorical[0].index, 7);
  }
}

// Reading a record a field at a time and the rest from any field on gives
// take()'s record, and asks each field once.
TEST(KROSRecordValues, ReadingFromAnyFieldOnIsTake) {
  struct Counted : KROCategoricalField {
    explicit Counted(long& asked) : KROCategoricalField("c", 10, KRO_FIELD_CATEGORICAL), asked(asked) {}
    int getIndexValue(long& index) const override {
      ++asked;
      return KROCategoricalField::getIndexValue(index);
    }
    long& asked;
  };
  struct CountedReal : KRONumericField {
    explicit CountedReal(long& asked) : KRONumericField("r", 10, KRO_FIELD_CONTINUOUS), asked(asked) {}
    int getRealValue(double& v) const override {
      ++asked;
      return KRONumericField::getRealValue(v);
    }
    double getRealValue() const override { return KRONumericField::getRealValue(); }
    long& asked;
  };
  long asked = 0;
  KROTestClusterModel m;
  Counted c0(asked), c1(asked);
  KRONumericField d0("d0", 10, KRO_FIELD_DISCRETE_NUMERIC), d1("d1", 10, KRO_FIELD_DISCRETE_NUMERIC);
  CountedReal r0(asked), r1(asked);
  KROArray<double> range(0.0, 3);
  for (double x : {1.0, 2.0, 3.0}) range.addAsLast(x);
  d0.setValueRange(&range);
  d1.setValueRange(&range);
  for (Counted* c : {&c0, &c1}) m.model.activeCatFields->addAsLast(c);
  for (KRONumericField* d : {&d0, &d1}) m.model.activeDiscNumFields->addAsLast(d);
  for (CountedReal* r : {&r0, &r1}) m.model.activeContFields->addAsLast(r);
  c0.setValue("red");
  c1.setValue(nullptr);
  KROTestClusterModel::set(d0, 3.0);
  KROTestClusterModel::set(d1, 7.0);
  KROTestClusterModel::set(r0, 0.25);
  r1.allValuesValid = 0;
  KROTestClusterModel::set(r1, 4.0, false);
  const auto* cont = m.model.activeContFields;
  const auto* disc = m.model.activeDiscNumFields;
  const auto* cat = m.model.activeCatFields;
  KROSRecordValues taken;
  taken.take(cont, disc, cat);
  ASSERT_EQ(asked, 4);
  // Every place the rest may start from: kind, then the first field left.
  for (int kind = 0; kind < 3; ++kind)
    for (long from = 0; from <= 2; ++from) {
      const std::string what = std::to_string(kind) + "/" + std::to_string(from);
      KROSRecordValues values;
      asked = 0;
      values.start(2, 2, 2);
      for (int k = 0; k <= kind; ++k)
        for (long i = 0; i < (k < kind ? 2 : from); ++i) {
          const std::size_t at = static_cast<std::size_t>(i);
          if (k == 0) values.readCategorical(at, cat->get(i));
          if (k == 1) values.readDiscreteNumeric(at, disc->get(i));
          if (k == 2) values.readContinuous(at, cont->get(i));
        }
      values.takeFrom(kind, from, cont, disc, cat);
      EXPECT_EQ(asked, 4) << what;
      for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(values.categorical[i].present, taken.categorical[i].present) << what;
        EXPECT_EQ(values.categorical[i].index, taken.categorical[i].index) << what;
        EXPECT_EQ(values.discreteNumeric[i].present, taken.discreteNumeric[i].present) << what;
        EXPECT_EQ(values.discreteNumeric[i].index, taken.discreteNumeric[i].index) << what;
        EXPECT_EQ(values.continuous[i].present, taken.continuous[i].present) << what;
        EXPECT_EQ(values.continuous[i].value, taken.continuous[i].value) << what;
      }
    }
  EXPECT_EQ(taken.discreteNumeric[0].index, 2);
  EXPECT_EQ(taken.discreteNumeric[1].index, -1);  // outside the fixed range
  EXPECT_EQ(taken.continuous[1].present, 0);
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
