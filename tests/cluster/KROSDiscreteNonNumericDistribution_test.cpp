// Scores of categorical value distributions under each weighting, with and
// without a value-mapping matrix, and the kept per-value sums.
#include "cluster/KROSDiscreteNonNumericDistribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cluster/KROSWeightingBaseClass.h"
#include "tests/support/KROTestClusterModel.h"

namespace {

// Each position in n is a value's index and each entry its count, so {3, 1, 0} gives three members
// of value 0, one of value 1 and a total of 4. The total is summed here, so it agrees with the
// counts.
KRODiscreteStatistics counts(const std::vector<long>& n) {
  KROArray<long> f(0, 2);
  long total = 0;
  for (long c : n) {
    f.addAsLast(c);
    total += c;
  }
  short rc = 0;
  return KRODiscreteStatistics(rc, &f, 0, total, "colour");
}

// Gives field 0 of the model a value-mapping matrix of size n, identity
// plus the given cells.
void mapping(KROSSegmentationModel& model, long n, const std::vector<std::vector<double>>& cells) {
  model.valueMappingFlags = new KROArray<int>(0, 2);
  model.valueMappingFlags->addAsLast(1);
  auto* m = new KROTriangularMatrix(n);
  for (long i = 0; i < n; ++i) m->setElement(i, i, 1.0);
  // A cell is {row, column, similarity}, with the two indices carried as doubles. Callers name a
  // pair in either order, (0, 1) or (1, 0), and the one cell serves both values of the pair.
  for (const auto& c : cells) m->setElement(long(c[0]), long(c[1]), c[2]);
  model.valueMappings = new KROArray<KROTriangularMatrix*>(nullptr, 2);
  model.valueMappings->addAsLast(m);
}

TEST(KROSDiscreteNonNumericDistribution, CountsAgreeAndDisagree) {
  KROTestClusterModel m;
  KRODiscreteStatistics s = counts({3, 1, 0});
  short rc = -1;
  KROSDiscreteNonNumericDistribution d(rc, &m.model, nullptr, s, 0);
  EXPECT_EQ(rc, 0);
  struct Case {
    long v;
    double sim, dis;
  } plain[] = {{0, 3, 1}, {1, 1, 3}, {2, 0, 4}, {7, 0, 4}, {-1, 0, 4}};
  for (const Case& c : plain) {
    double sim = -1, dis = -1;
    EXPECT_EQ(d.scoreIndex(1, c.v, sim, dis, 0), 0);
    EXPECT_EQ(sim, c.sim) << c.v;
    EXPECT_EQ(dis, c.dis) << c.v;
  }

  // The matrix arrives after d was built, so the scores below hold only if the distribution looks
  // it up in the model when it scores.
  mapping(m.model, 3, {{0, 1, 0.5}});
  // Value 0 scores 3 + 0.5 * 1 = 3.5 and value 1 scores 0.5 * 3 + 1 = 2.5. Value 2 has no members
  // and no cell linking it to the others, so it stays at 0.
  Case mapped[] = {{0, 3.5, 0.5}, {1, 2.5, 1.5}, {2, 0, 4}};
  for (const Case& c : mapped) {
    double sim = -1, dis = -1;
    d.scoreIndex(1, c.v, sim, dis, 0);
    EXPECT_EQ(sim, c.sim) << c.v;
    EXPECT_EQ(dis, c.dis) << c.v;
  }
}

TEST(KROSDiscreteNonNumericDistribution, WeightedScores) {
  KROTestClusterModel m;
  KRODiscreteStatistics s = counts({3, 1});
  KROSDiscreteNonNumericWeight prob(&m.model, s, KRO_WEIGHTING_PROB, 0);
  KROSDiscreteNonNumericWeight info(&m.model, s, KRO_WEIGHTING_INFO, 0);
  short rc = 0;
  KROSDiscreteNonNumericDistribution p(rc, &m.model, &prob, s, 1);
  // With shares 0.75 and 0.25 the weights are 4/3 and 4, so the total is 3 * 4/3 + 1 * 4 = 8.
  EXPECT_DOUBLE_EQ(p.probTotal, 8.0);
  double sim, dis;
  p.scoreIndex(1, 1, sim, dis, 0);
  EXPECT_DOUBLE_EQ(sim, 4.0);
  EXPECT_DOUBLE_EQ(dis, 4.0);

  KROSDiscreteNonNumericDistribution i(rc, &m.model, &info, s, 1);
  // A value's disagreement weight is -ln(1 - share): value 0 has share 0.75 and so -ln 0.25, value
  // 1 has share 0.25 and so -ln 0.75.
  const double g0 = -std::log(0.25), g1 = -std::log(0.75);
  EXPECT_DOUBLE_EQ(i.disagreeTotal, 3 * g0 + g1);
  i.scoreIndex(1, 0, sim, dis, 0);
  EXPECT_DOUBLE_EQ(sim, 3 * -std::log(0.75));  // three members agree, each -ln 0.75
  EXPECT_DOUBLE_EQ(dis, g1);                   // the one that disagrees, -ln(1 - 0.25)

  // With a mapping that makes the two values alike by half.
  mapping(m.model, 2, {{1, 0, 0.5}});
  p.scoreIndex(1, 1, sim, dis, 0);
  // 0.5 * 3 * 4/3 = 2 from value 0 plus 4 from value 1 makes 6, which leaves 2 of the total 8 as
  // disagreement.
  EXPECT_DOUBLE_EQ(sim, 0.5 * 3 * (4.0 / 3) + 4.0);
  EXPECT_DOUBLE_EQ(dis, 8.0 - sim);
  i.scoreIndex(1, 1, sim, dis, 0);
  EXPECT_DOUBLE_EQ(sim, 0.5 * 3 * -std::log(0.75) + -std::log(0.25));
  // The part that agrees is taken out of the total at the disagreement weights, not the agreement
  // ones. What remains is the unlike half of value 0, 1.5 * g0.
  EXPECT_DOUBLE_EQ(dis, i.disagreeTotal - (0.5 * 3 * g0 + g1));
}

TEST(KROSDiscreteNonNumericDistribution, MembersThroughTheField) {
  KROTestClusterModel m;
  KROCategoricalField& f = m.categorical("colour");
  short rc = 0;
  KROSDiscreteNonNumericDistribution d(rc, &m.model, nullptr, 0);
  double sim = -1, dis = -1;
  // "red" is the first text the field meets, so it gets index 0, which the frequency check at the
  // end relies on.
  f.setValue("red");
  EXPECT_EQ(d.score(f, sim, dis, 0), 0);  // no value slots yet: scored, nothing alike
  EXPECT_EQ(sim, 0.0);
  EXPECT_EQ(dis, 0.0);

  for (const char* v : {"red", "blue", "red", "red"}) {
    f.setValue(v);
    EXPECT_EQ(d.addMember(f), 0);
  }
  f.setValue(nullptr);
  EXPECT_EQ(d.addMember(f), 1);  // missing: the record is counted, no value
  EXPECT_EQ(d.totalFrequency, 5);
  EXPECT_EQ(d.sumOfCounts(), 4);
  EXPECT_EQ(d.score(f, sim, dis, 0), 1);
  EXPECT_EQ(sim, 0.0);
  EXPECT_EQ(dis, 0.0);

  f.setValue("red");
  d.score(f, sim, dis, 0);
  EXPECT_EQ(sim, 3.0);
  // One blue member disagrees. The missing member is in totalFrequency but not in the counts, so
  // it weighs on neither side.
  EXPECT_EQ(dis, 1.0);
  EXPECT_EQ(d.subMember(f), 0);
  f.setValue(nullptr);
  EXPECT_EQ(d.subMember(f), 1);
  // From 5 records, one red and one missing have left. Only the red one lowers a count, which
  // leaves 2 red and 1 blue.
  EXPECT_EQ(d.totalFrequency, 3);
  EXPECT_EQ(d.frequencies->get(0), 2);
  EXPECT_EQ(d.sumOfCounts(), 3);
}

// The kept per-value sums give the doubles of the sums worked out anew, also
// after the counts change.
TEST(KROSDiscreteNonNumericDistribution, KeptSumsEqualFreshSums) {
  const long n = 12;
  std::vector<long> c;
  // The counts run 0, 2, 4, 1, 3 and repeat, so values 0, 5 and 10 have no members.
  for (long v = 0; v < n; ++v) c.push_back((v * 7) % 5);
  for (KRO_WeightingType type : {KRO_WEIGHTING_NONE, KRO_WEIGHTING_PROB, KRO_WEIGHTING_INFO}) {
    KROTestClusterModel m;
    KROCategoricalField& f = m.categorical("code");
    // Two more texts are registered than there are counts, so indices 12 and 13 exist in the field
    // and the matrix but have no count in the statistics.
    for (long v = 0; v < n + 2; ++v) {
      f.setValue(std::to_string(v).c_str());
      f.getIndexValue();  // value v gets index v
    }
    std::vector<std::vector<double>> cells;
    for (long r = 1; r < n + 2; ++r)
      for (long k = 0; k < r; ++k) cells.push_back({double(r), double(k), 1.0 / (1 + r * k)});
    mapping(m.model, n + 2, cells);
    KRODiscreteStatistics s = counts(c);
    KROSDiscreteNonNumericWeight w(&m.model, s,
                                   type == KRO_WEIGHTING_NONE ? KRO_WEIGHTING_INFO : type, 0);
    // The unweighted case still hands over a weight object, here an INFO one, and only this flag
    // tells the distribution not to use it.
    const int uses = type == KRO_WEIGHTING_NONE ? 0 : 1;
    short rc = 0;
    KROSDiscreteNonNumericDistribution fresh(rc, &m.model, &w, s, uses);
    KROSDiscreteNonNumericDistribution kept(rc, &m.model, &w, s, uses);
    kept.keepScoreSums(0);
    auto same = [&](const char* when) {
      // The second pass asks for each value again, so sums kept during the first pass are compared
      // as well. The range runs from -1 to 14, past both ends of the 14 registered values.
      for (int pass = 0; pass < 2; ++pass)
        for (long v = -1; v < n + 3; ++v) {
          double s1, d1, s2, d2;
          fresh.scoreIndex(1, v, s1, d1, 0);
          kept.scoreIndex(1, v, s2, d2, 0);
          ASSERT_EQ(s1, s2) << when << " type " << type << " value " << v;
          ASSERT_EQ(d1, d2) << when << " type " << type << " value " << v;
        }
    };
    same("loaded");
    // Index 13 lies beyond the 12 counts loaded, so this member needs a slot that was not there
    // when the sums were first kept.
    f.setValue("13");
    fresh.addMember(f);
    kept.addMember(f);
    same("after a member came");
    // Value 3 has a count of 1, so removing this member brings it down to 0.
    f.setValue("3");
    fresh.subMember(f);
    kept.subMember(f);
    same("after a member left");
  }
}

}  // namespace
