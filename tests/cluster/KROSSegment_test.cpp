// Segments: scores of a record, Condorcet values, members in and out,
// merging, and the record scored from values taken once.
#include "cluster/KROSSegment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cluster/KROSContinuousNumericDistribution.h"
#include "cluster/KROSDiscreteNonNumericDistribution.h"
#include "cluster/KROSDiscreteNumericDistribution.h"
#include "cluster/KROSRecordValues.h"
#include "tests/support/KROTestClusterModel.h"

namespace {

// Each entry becomes one member. m.add(s) counts whatever the fields hold at that moment, so the
// value has to be set before the call. Afterwards f still holds the last entry, and a test that
// scores next must set the field anew.
void addValues(KROTestClusterModel& m, KROSSegment& s, KROCategoricalField& f,
               const std::vector<const char*>& values) {
  for (const char* v : values) {
    f.setValue(v);
    m.add(s);
  }
}

// The ten members hold red four times, blue three times and green three times. A red record
// therefore agrees with 4 members, which is b, while a sets that count against the share of the
// ten that the threshold asks for.
TEST(KROSSegment, ScoresOfOneCategoricalField) {
  KROTestClusterModel m;
  KROCategoricalField& colour = m.categorical("colour");
  KROSSegment& s = m.segment();
  addValues(m, s, colour,
            {"red", "red", "red", "red", "blue", "blue", "green", "green", "green", "blue"});
  EXPECT_EQ(s.memberCount, 10);
  double a = 1, b = 1;
  int valid = 0;
  colour.setValue("red");
  EXPECT_EQ(m.score(s, a, b, valid), 0);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(b, 4.0);
  EXPECT_EQ(a, -2.0);  // 2 x (4 - 0.5 x 10)
  // The segment also stores the pair it handed out, so these two members describe the record
  // scored last.
  EXPECT_EQ(s.scoreA, -2.0);
  EXPECT_EQ(s.scoreB, 4.0);

  // With fieldWeighting on, position 0 of catFieldWeights belongs to the first categorical field.
  // Weight 2.0 doubles both scores: 4 becomes 8 and -2 becomes -4.
  m.model.fieldWeighting = 1;
  m.model.catFieldWeights = new KROArray<double>(0.0, 2);
  m.model.catFieldWeights->addAsLast(2.0);
  m.score(s, a, b, valid);
  EXPECT_EQ(b, 8.0);
  EXPECT_EQ(a, -4.0);
  m.model.catFieldWeights->replaceAtPosition(0, 0.0);
  EXPECT_EQ(m.score(s, a, b, valid), 0);  // weight 0.0: takes part all the same
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 0.0);
}

// One complete member goes in first, so the zeros below come from the record's missing values and
// not from an empty segment. Such a record is reported by return code 1 together with valid 0.
TEST(KROSSegment, RecordWithEveryFieldMissing) {
  KROTestClusterModel m;
  KROCategoricalField& colour = m.categorical("colour");
  KRONumericField& rooms = m.discreteNumeric("rooms", {1, 2, 3}, 1.0);
  KRONumericField& age = m.continuous("age", 4, 0.0, 100.0, 5.0);
  m.tables();
  KROSSegment& s = m.segment();
  colour.setValue("red");
  KROTestClusterModel::set(rooms, 2);
  KROTestClusterModel::set(age, 40);
  m.add(s);
  // A null category makes a categorical value missing, while a numeric field is marked by its
  // valid flag and keeps its old number.
  colour.setValue(nullptr);
  rooms.valid = 0;
  age.valid = 0;
  // The outputs start away from the expected results, which shows that score writes them even when
  // no field takes part.
  double a = 1, b = 1;
  int valid = 1;
  EXPECT_EQ(m.score(s, a, b, valid), 1);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(s.scoreA, 0.0);
  EXPECT_EQ(s.scoreB, 0.0);
}

// A field's value is the number of alike member pairs over all pairs of members that have the
// field, each member paired with itself included. The segment's value divides the sums over the
// fields, so it is not the mean of the field values.
TEST(KROSSegment, CondorcetValues) {
  KROTestClusterModel m;
  KROCategoricalField& half = m.categorical("half");
  KROCategoricalField& same = m.categorical("same");
  KRONumericField& rooms = m.discreteNumeric("rooms", {1, 2}, 1.0);
  KROSSegment& s = m.segment();
  for (int i = 0; i < 10; ++i) {
    half.setValue(i < 5 ? "a" : "b");
    same.setValue("x");
    // The last argument 0 marks the value as missing. Members 3 to 9 thus have no rooms, and the
    // field brings 3 x 3 = 9 pairs to the total instead of 100: 100 + 100 + 9 = 209.
    KROTestClusterModel::set(rooms, i < 3 ? (i < 2 ? 1 : 2) : 0, i < 3 ? 1 : 0);
    m.add(s);
  }
  double sim = 0, total = 0;
  // half: 50 / 100; same: 100 / 100; rooms, counts {2, 1}: value 1 is
  // 2 + 0.5 alike, value 2 is 1 + 1 alike, of 3 each: (2 x 2.5 + 2) / 9.
  const double value = s.calculateCondorcet(sim, total);
  EXPECT_EQ(s.categoricalCondorcet->get(0), 0.5);
  EXPECT_EQ(s.categoricalCondorcet->get(1), 1.0);
  EXPECT_NEAR(s.discreteNumericCondorcet->get(0), 7.0 / 9, 1e-9);
  EXPECT_NEAR(sim, 157.0, 1e-9);
  EXPECT_NEAR(total, 209.0, 1e-9);
  EXPECT_EQ(value, sim / total);
  EXPECT_EQ(s.condorcetValue, value);

  // Field weights scale a field's two sums alike: its own value stays.
  m.model.fieldWeighting = 1;
  // The weights follow the order in which the categorical fields were declared: 1 x 50 + 3 x 100 =
  // 350 alike of 1 x 100 + 3 x 100 = 400. Weight 0.0 takes rooms out of both sums.
  m.model.catFieldWeights = new KROArray<double>(0.0, 2);
  m.model.catFieldWeights->addAsLast(1.0);
  m.model.catFieldWeights->addAsLast(3.0);
  m.model.discNumFieldWeights = new KROArray<double>(0.0, 2);
  m.model.discNumFieldWeights->addAsLast(0.0);
  s.calculateCondorcet(sim, total);
  EXPECT_EQ(s.categoricalCondorcet->get(1), 1.0);
  EXPECT_EQ(s.discreteNumericCondorcet->get(0), 1.0);  // weight 0: total 0.0 counts as alike
  EXPECT_EQ(sim, 350.0);
  EXPECT_EQ(total, 400.0);
}

// A continuous field's members are compared at their bucket's mean.
TEST(KROSSegment, CondorcetOfAContinuousField) {
  KROTestClusterModel m;
  // Two buckets over 0 to 20 are 10 wide each, and the distance unit 0.1 is tiny beside that. The
  // mean 5 lies 50 units from either end of its bucket, which is why the expected value can use
  // the integral over the whole line.
  KRONumericField& age = m.continuous("age", 2, 0.0, 20.0, 0.1);
  m.tables();
  m.model.outlierTreatment = 1;
  m.model.firstScoreBucket = 1;
  KROSSegment& s = m.segment();
  // All four values fall into the first bucket and their mean is exactly 5, so the members score
  // the same although the values differ.
  for (double x : {4.0, 5.0, 6.0, 5.0}) {
    KROTestClusterModel::set(age, x);
    m.add(s);
  }
  // Each member meets 4 members spread over 10 at density 0.4: s = 0.4 x
  // the whole-line integral, of 4.
  const double alike = 0.4 * 0.1 * 2.12893403886;
  double sim, total;
  const double value = s.calculateCondorcet(sim, total);
  EXPECT_NEAR(sim, 4 * alike, 1e-10);
  EXPECT_DOUBLE_EQ(total, 16.0);
  // Four members with the same similarity give 4 x alike of 4 x 4 pairs, which is alike / 4.
  EXPECT_NEAR(s.continuousCondorcet->get(0), alike / 4, 1e-10);
  EXPECT_EQ(value, s.continuousCondorcet->get(0));
}

TEST(KROSSegment, CondorcetEdgeCases) {
  KROTestClusterModel m;
  m.categorical("empty");
  KROCategoricalField& later = m.categorical("later");
  KROSSegment& s = m.segment();
  later.setValue("a");
  // The member goes straight into the second field's distribution, so the first field stays
  // without value slots while this one has a count.
  s.activeCategorical->get(1)->addMember(later);
  // 0.3 is a marker. Were the second field evaluated, its single member would give 1.0, so finding
  // 0.3 afterwards proves that the pass stopped before it.
  s.categoricalCondorcet->addAtPosition(1, 0.3);
  double sim = -1, total = -1;
  // The first field holds no value slots: the categorical pass ends there.
  EXPECT_EQ(s.calculateCondorcet(sim, total), 0.0);
  EXPECT_EQ(total, 0.0);
  EXPECT_EQ(s.categoricalCondorcet->get(0), 0.0);
  EXPECT_EQ(s.categoricalCondorcet->get(1), 0.3);

  // Value slots without members: a field total of 0.0 gives the field 1.0.
  KROTestClusterModel n;
  n.categorical("c");
  KROArray<long> zeros(0, 2);
  zeros.addAsLast(0);
  zeros.addAsLast(0);
  short rc = 0;
  KRODiscreteStatistics none(rc, &zeros, 0, 3, "c");
  KROArray<KRODiscreteStatistics*> cat(nullptr, 2);
  cat.addAsLast(&none);
  KROArray<KRODiscreteStatistics*> noDiscrete(nullptr, 2);
  KROArray<KROContinuousStatistics*> noContinuous(nullptr, 2);
  // This segment is built from ready statistics, since adding members could not produce slots that
  // all count zero. Both sums are then 0.0, and the segment's own value is 0.0 although its field
  // gets 1.0.
  KROSSegment t(rc, noContinuous, noDiscrete, cat, noContinuous, noDiscrete, noDiscrete,
                *n.model.activeDiscNumFields, *n.model.supplDiscNumFields, nullptr, nullptr,
                &n.model);
  EXPECT_EQ(t.calculateCondorcet(sim, total), 0.0);
  EXPECT_EQ(t.categoricalCondorcet->get(0), 1.0);
}

TEST(KROSSegment, MembersInOutMergedAndCopied) {
  KROTestClusterModel m;
  KROCategoricalField& colour = m.categorical("colour");
  KRONumericField& rooms = m.discreteNumeric("rooms", {1, 2, 3}, 1.0);
  KRONumericField& age = m.continuous("age", 4, 0.0, 100.0, 5.0);
  // The supplementary field has to be in the model's list before the segments are made, because
  // they hold a distribution for it that is checked further down.
  auto* supplementary = new KROCategoricalField("town", 10, KRO_FIELD_CATEGORICAL);
  m.cats.emplace_back(supplementary);
  m.model.supplCatFields->addAsLast(supplementary);
  m.tables();
  KROSSegment& s = m.segment();
  KROSSegment& other = m.segment();
  auto record = [&](const char* c, double r, double a, const char* town) {
    colour.setValue(c);
    KROTestClusterModel::set(rooms, r);
    KROTestClusterModel::set(age, a);
    supplementary->setValue(town);
  };
  record("red", 1, 20, "x");
  m.add(s);
  record("red", 2, 30, "y");
  m.add(s);
  record("blue", 3, 60, "x");
  m.add(s);
  record("green", 3, 80, nullptr);
  EXPECT_EQ(m.add(s), 1);  // the last distribution updated (town) had no value
  // sub takes out the record that the fields hold now, so they must still hold the one just added.
  // It returns 0 here although town is missing.
  EXPECT_EQ(m.sub(s), 0);
  EXPECT_EQ(s.memberCount, 3);
  EXPECT_EQ(s.activeCategorical->get(0)->sumOfCounts(), 3);
  EXPECT_EQ(s.activeCategorical->get(0)->totalFrequency, 3);
  EXPECT_EQ(s.supplementaryCategorical->get(0)->totalFrequency, 3);
  // The argument is a bucket number: four buckets over 0 to 100 put the removed age 80 into bucket
  // 4.
  EXPECT_EQ(s.activeContinuous->get(0)->getFrequency(4L), 0);

  for (int i = 0; i < 4; ++i) {
    record(i == 0 ? "green" : "blue", 2, 50, "z");
    m.add(other);
  }
  // resetCounts notes the member count as the previous one but leaves the members in place: the
  // merge below still arrives at 3 + 4 = 7.
  s.resetCounts();
  EXPECT_EQ(s.previousMemberCount, 3);
  // The merge adds the other segment's counts to s and leaves the other segment as it was.
  s.mergeSegments(&other);
  EXPECT_EQ(s.memberCount, 7);
  EXPECT_EQ(other.memberCount, 4);
  colour.setValue("green");  // held only by the other segment
  double sim, dis;
  // One of the seven members is green, so 1 agrees and 6 differ.
  s.activeCategorical->get(0)->score(colour, sim, dis, 0);
  EXPECT_EQ(sim, 1.0);
  EXPECT_EQ(dis, 6.0);
  EXPECT_EQ(s.activeContinuous->get(0)->getFrequency(3L), 5);  // [50, 75)
  EXPECT_EQ(s.supplementaryCategorical->get(0)->sumOfCounts(), 7);

  KROArray<KROContinuousStatistics*>* continuous = nullptr;
  KROArray<KRODiscreteStatistics*>* discrete = nullptr;
  // The call creates both arrays and the statistics in them, and the caller frees them all: the
  // elements first, as deleting an array here does not stand in for deleting what it points to.
  EXPECT_EQ(s.printDistributions(continuous, discrete), 0);
  ASSERT_EQ(continuous->numberOfElements(), 1);
  ASSERT_EQ(discrete->numberOfElements(), 3);  // rooms, colour, town
  EXPECT_EQ(continuous->get(0)->getFrequency(3L), 5);
  EXPECT_EQ(discrete->get(0)->frequencies->get(1), 5);  // rooms 2
  EXPECT_EQ(discrete->get(1)->frequencies->get(2), 1);  // colour green
  for (long i = 0; i < continuous->numberOfElements(); ++i) delete continuous->get(i);
  for (long i = 0; i < discrete->numberOfElements(); ++i) delete discrete->get(i);
  delete continuous;
  delete discrete;
}

// Scoring from values taken once, with every kept sum, gives the doubles of
// scoring every field anew, also as the members change.
TEST(KROSSegment, RecordValuesScoreAsTheFields) {
  KROTestClusterModel m;
  KROCategoricalField& colour = m.categorical("colour");
  KRONumericField& hour = m.discreteNumeric("hour", {0, 3, 6, 9, 12, 15, 18, 21}, 4.0, 24.0);
  KRONumericField& age = m.continuous("age", 8, 0.0, 80.0, 7.0);
  m.tables();
  m.model.outlierTreatment = 1;
  m.model.firstScoreBucket = 1;
  m.model.valueMappingFlags = new KROArray<int>(0, 2);
  m.model.valueMappingFlags->addAsLast(1);
  // Rows follow the order in which the colours first appear: red 0, blue 1, green 2. Element (2,
  // 0) makes green and red 0.4 alike.
  auto* alike = new KROTriangularMatrix(3);
  for (long i = 0; i < 3; ++i) alike->setElement(i, i, 1.0);
  alike->setElement(2, 0, 0.4);
  m.model.valueMappings = new KROArray<KROTriangularMatrix*>(nullptr, 2);
  m.model.valueMappings->addAsLast(alike);
  const char* colours[] = {"red", "blue", "green"};
  auto record = [&](int i) {
    colour.setValue(i % 7 == 3 ? nullptr : colours[i % 3]);
    KROTestClusterModel::set(hour, (i * 3) % 24);
    // Ages run past the upper limit of 80, for example 27 x 13 = 351 gives 81, and every fifth
    // record has no age, so outliers and gaps are among the members too.
    KROTestClusterModel::set(age, (i * 13) % 90, i % 5 != 4);
  };
  KROSSegment& plain = m.segment();
  KROSSegment& kept = m.segment();
  for (int i = 0; i < 40; ++i) {
    record(i);
    m.add(plain);
    m.add(kept);
  }
  // Only this segment keeps sums. They are set up after the first 40 members, so they have to
  // start from existing counts.
  kept.keepScoreSums();
  KROSRecordValues values;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 30; ++i) {
      // The step of 7 leaves the remainder by 7 at 1, so each scored record has a colour, while
      // record 29 (i = 4) has no age.
      record(i * 7 + 1);
      // The values are a snapshot, so they must be taken after the fields are set. The plain
      // segment reads the fields themselves.
      values.take(m.model.activeContFields, m.model.activeDiscNumFields, m.model.activeCatFields);
      double a1, b1, a2, b2;
      int v1, v2;
      const short c1 = m.score(plain, a1, b1, v1);
      const short c2 = kept.scoreFor(values, a2, b2, v2);
      ASSERT_EQ(c1, c2);
      ASSERT_EQ(v1, v2);
      ASSERT_EQ(a1, a2) << round << " " << i;
      ASSERT_EQ(b1, b2) << round << " " << i;
    }
    // Record 5 has a value in each field: green, hour 15, age 65. Adding it changes all three
    // distributions, and the second round fails if a kept sum misses the new member.
    record(5);
    m.add(plain);
    m.add(kept);
  }
}

}  // namespace
