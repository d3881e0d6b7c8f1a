// Scores of discrete numeric value distributions through the distance
// matrix, values without an index, and the kept per-value sums.
#include "cluster/KROSDiscreteNumericDistribution.h"

#include <gtest/gtest.h>

#include <vector>

#include "cluster/KROSWeightingBaseClass.h"
#include "tests/support/KROTestClusterModel.h"

namespace {

TEST(KROSDiscreteNumericDistribution, SimilarValuesCountInPart) {
  KROTestClusterModel m;
  KRONumericField& f = m.discreteNumeric("rooms", {1, 2, 3}, 1.0);
  // The field is the model's first discrete numeric one, so its matrix is at 0. Scoring takes the
  // matrix as an argument, so a caller must pass the one that belongs to the field.
  KROTriangularMatrix* distances = m.model.distanceMatrices->get(0);
  short rc = -1;
  KROSDiscreteNumericDistribution d(rc, &m.model, nullptr, f, 1.0, 0);
  EXPECT_EQ(rc, 0);
  double sim = -1, dis = -1;
  EXPECT_EQ(d.score(f, sim, dis, distances), 1);  // no value yet
  for (double x : {1, 1, 2, 3}) {
    KROTestClusterModel::set(f, x);
    EXPECT_EQ(d.addMember(f), 0);
  }
  // Similarities 0.5 one unit apart, 0.0625 two units apart.
  struct Case {
    double x, sim;
  } cases[] = {{1, 2 + 0.5 + 0.0625}, {2, 2 * 0.5 + 1 + 0.5}, {3, 2 * 0.0625 + 0.5 + 1}};
  for (const Case& c : cases) {
    KROTestClusterModel::set(f, c.x);
    EXPECT_EQ(d.score(f, sim, dis, distances), 0);
    EXPECT_NEAR(sim, c.sim, 1e-9) << c.x;
    // Whatever part of a member is not alike counts as disagreement, so the two scores share out
    // the 4 members in full.
    EXPECT_DOUBLE_EQ(sim + dis, 4.0) << c.x;
  }
}

// A valid value outside the field's fixed values has no index: it scores
// nothing alike, and counts as out of range.
TEST(KROSDiscreteNumericDistribution, ValueWithoutIndex) {
  KROTestClusterModel m;
  KRONumericField& f = m.discreteNumeric("rooms", {1, 2, 3}, 1.0);
  KROTriangularMatrix* distances = m.model.distanceMatrices->get(0);
  short rc = 0;
  KROSDiscreteNumericDistribution d(rc, &m.model, nullptr, f, 1.0, 0);
  KROTestClusterModel::set(f, 2);
  d.addMember(f);
  d.addMember(f);
  // The range is fixed at 1, 2 and 3, so 7 is a valid value that finds no index. The return value
  // is still 0, because 1 is kept for a value that is missing or invalid.
  KROTestClusterModel::set(f, 7);
  double sim = -1, dis = -1;
  EXPECT_EQ(d.score(f, sim, dis, distances), 0);
  EXPECT_EQ(sim, 0.0);
  EXPECT_EQ(dis, 2.0);
  EXPECT_EQ(d.addMember(f), 0);
  EXPECT_EQ(d.totalFrequency, 3);
  // The member shows up in totalFrequency and outOfRangeFrequency but in no value's count, so
  // sumOfCounts stays at 2. Removing it must lower the same two counters.
  EXPECT_EQ(d.outOfRangeFrequency, 1);
  EXPECT_EQ(d.sumOfCounts(), 2);
  EXPECT_EQ(d.subMember(f), 0);
  EXPECT_EQ(d.totalFrequency, 2);
  EXPECT_EQ(d.outOfRangeFrequency, 0);

  // The third argument marks the value invalid. Although 2 has an index, validity is decided
  // first, so neither a count nor outOfRangeFrequency may move.
  KROTestClusterModel::set(f, 2, 0);
  EXPECT_EQ(d.addMember(f), 1);  // invalid: only the record is counted
  EXPECT_EQ(d.totalFrequency, 3);
  EXPECT_EQ(d.subMember(f), 1);
  EXPECT_EQ(d.totalFrequency, 2);
}

TEST(KROSDiscreteNumericDistribution, WeightedTotalsFollowTheMembers) {
  KROTestClusterModel m;
  KRONumericField& f = m.discreteNumeric("rooms", {1, 2, 3}, 1.0);
  KROTriangularMatrix* distances = m.model.distanceMatrices->get(0);
  KROArray<long> n(0, 2);
  for (long c : {2, 1, 1}) n.addAsLast(c);
  short rc = 0;
  KRODiscreteStatistics s(rc, &n, 0, 4, "rooms");
  KROSDiscreteNumericWeight w(&m.model, 1.0, s, f, KRO_WEIGHTING_PROB, distances);
  KROSDiscreteNumericDistribution d(rc, &m.model, &w, s, f, 1.0, 1);
  // The total weighs each count by its value's own weight, with no similarity involved. Similarity
  // enters only when a value is scored.
  const double total = 2 * w.probWeights->get(0) + w.probWeights->get(1) + w.probWeights->get(2);
  EXPECT_DOUBLE_EQ(d.probTotal, total);
  double sim, dis;
  // The argument is an index, not a value: 1 stands for the value 2. Both neighbours are one unit
  // away, so their weighted counts enter at 0.5 each.
  d.calcScoreValue(1, sim, dis, distances);
  const double expected =
      0.5 * 2 * w.probWeights->get(0) + w.probWeights->get(1) + 0.5 * w.probWeights->get(2);
  EXPECT_NEAR(sim, expected, 1e-9);
  EXPECT_DOUBLE_EQ(dis, total - sim);
  KROTestClusterModel::set(f, 3);
  // The count of value 3 goes from 1 to 2 and back, and the total must gain and lose the same
  // weight.
  d.addMember(f);
  d.subMember(f);
  EXPECT_DOUBLE_EQ(d.probTotal, total);
}

// The kept sums of a cyclic field give the doubles worked out anew, in every
// weighting, also after the counts change.
TEST(KROSDiscreteNumericDistribution, KeptSumsEqualFreshSums) {
  std::vector<double> values;
  // Each value equals its own index, so the scoring loop below can pass hours as indices.
  for (int i = 0; i < 24; ++i) values.push_back(i);
  for (KRO_WeightingType type : {KRO_WEIGHTING_NONE, KRO_WEIGHTING_PROB, KRO_WEIGHTING_INFO}) {
    KROTestClusterModel m;
    // The last argument closes the range into a cycle of 24, which puts hours 23 and 0 one unit
    // apart.
    KRONumericField& f = m.discreteNumeric("hour", values, 2.5, 24.0);
    KROTriangularMatrix* distances = m.model.distanceMatrices->get(0);
    KROArray<long> n(0, 2);
    for (int i = 0; i < 24; ++i) n.addAsLast((i * 5) % 7);
    short rc = 0;
    KRODiscreteStatistics s(rc, &n, 0, 200, "hour");
    KROSDiscreteNumericWeight w(&m.model, 2.5, s, f,
                                type == KRO_WEIGHTING_NONE ? KRO_WEIGHTING_PROB : type, distances);
    const int uses = type == KRO_WEIGHTING_NONE ? 0 : 1;
    KROSDiscreteNumericDistribution fresh(rc, &m.model, &w, s, f, 2.5, uses);
    KROSDiscreteNumericDistribution kept(rc, &m.model, &w, s, f, 2.5, uses);
    // Sums are kept for one distance matrix, so the later scoring calls pass this same one.
    kept.keepScoreSums(distances);
    auto same = [&](const char* when) {
      for (int pass = 0; pass < 2; ++pass)
        for (long v = -1; v < 26; ++v) {
          double s1, d1, s2, d2;
          fresh.scoreIndex(1, v, s1, d1, distances);
          kept.scoreIndex(1, v, s2, d2, distances);
          ASSERT_EQ(s1, s2) << when << " type " << type << " value " << v;
          ASSERT_EQ(d1, d2) << when << " type " << type << " value " << v;
        }
    };
    same("loaded");
    // Hour 23 goes from 3 members to 4. Across the cycle's join it is also close to hours 0 and 1,
    // so a sum kept from before the change would be wrong there too.
    KROTestClusterModel::set(f, 23);
    fresh.addMember(f);
    kept.addMember(f);
    same("after a member came");
  }
}

}  // namespace
