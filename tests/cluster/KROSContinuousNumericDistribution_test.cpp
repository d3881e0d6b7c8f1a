// Scores of continuous value distributions: integrals over the buckets,
// the outer slots under each outlier treatment, buckets of width 0, members
// in and out, and the kept slots.
#include "cluster/KROSContinuousNumericDistribution.h"

#include <gtest/gtest.h>

#include <memory>

#include "cluster/KROSWeightingBaseClass.h"
#include "tests/support/KROTestClusterModel.h"

namespace {

const double kM = 2.12893403886;

// Two buckets of width 10 from 0 to 20; outer slots 10 wide (minimum -10,
// maximum 30); distance unit 0.1, so 3.5 standard units are about 0.3.
struct TwoBuckets {
  explicit TwoBuckets(long treatment) {
    f = &m.continuous("age", 2, 0.0, 20.0, 0.1);
    m.tables();
    setTreatment(treatment);
    short rc = -1;
    d = std::make_unique<KROSContinuousNumericDistribution>(rc, &m.model, 2, 10.0, 0.0, 20.0, -10.0,
                                                            30.0, nullptr, 0.1, 0);
    EXPECT_EQ(rc, 0);
  }
  void setTreatment(long treatment) {
    m.model.outlierTreatment = treatment;
    m.model.firstScoreBucket = treatment == 0 ? 0 : 1;
    m.model.extraScoreBuckets = treatment == 0 ? 1 : 0;
  }
  void add(double x) {
    KROTestClusterModel::set(*f, x);
    EXPECT_EQ(d->addMember(*f), 0);
  }
  short score(double x, double& sim, double& dis) {
    KROTestClusterModel::set(*f, x);
    return d->score(*f, sim, dis, 0);
  }
  KROTestClusterModel m;
  KRONumericField* f;
  std::unique_ptr<KROSContinuousNumericDistribution> d;
};

TEST(KROSContinuousNumericDistribution, SimilarityIntegratedOverTheBucket) {
  TwoBuckets t(1);
  EXPECT_EQ(t.d->bucketWidths->numberOfElements(), 4);
  for (int i = 0; i < 4; ++i) t.add(5.0);
  EXPECT_DOUBLE_EQ(t.d->densities->get(1), 0.4);
  const double whole = 0.1 * kM;  // the table's whole-line integral
  double sim = -1, dis = -1;
  EXPECT_EQ(t.score(5.0, sim, dis), 0);  // deep inside the bucket
  EXPECT_NEAR(sim, 4 * whole / 10, 1e-10);
  EXPECT_DOUBLE_EQ(dis, 4 - sim);
  EXPECT_EQ(t.score(15.0, sim, dis), 0);  // far from it
  EXPECT_EQ(sim, 0.0);
  EXPECT_EQ(dis, 4.0);

  t.f->valid = 0;
  EXPECT_EQ(t.d->score(*t.f, sim, dis, 0), 1);
  EXPECT_EQ(sim, 0.0);
  EXPECT_EQ(dis, 0.0);
}

TEST(KROSContinuousNumericDistribution, OutlierTreatments) {
  TwoBuckets t(2);
  for (double x : {5.0, 5.0, -5.0, 25.0}) t.add(x);
  double sim, dis;
  // As missing: a value outside the limits is not scored; the outer slots'
  // members count neither way.
  EXPECT_EQ(t.score(25.0, sim, dis), 1);
  EXPECT_EQ(t.score(15.0, sim, dis), 0);
  EXPECT_EQ(sim, 0.0);
  EXPECT_EQ(dis, 2.0);
  // As extreme values: scored at the nearer limit; outer members disagree.
  t.setTreatment(3);
  double atLimit, atLimitDis;
  EXPECT_EQ(t.score(20.0, atLimit, atLimitDis), 0);
  EXPECT_EQ(t.score(25.0, sim, dis), 0);
  EXPECT_EQ(sim, atLimit);
  EXPECT_EQ(dis, atLimitDis);
  EXPECT_EQ(dis, 4.0);
  t.setTreatment(1);
  EXPECT_EQ(t.score(25.0, sim, dis), 0);
  EXPECT_EQ(dis, 4.0);
  // Treatment 0 visits the outer slots too: slot 0 runs from the lowest
  // member (-5) to 0 at the density of one member over 10.
  t.setTreatment(0);
  EXPECT_EQ(t.score(-2.5, sim, dis), 0);
  EXPECT_NEAR(sim, 0.1 * 0.1 * kM, 1e-10);
  EXPECT_DOUBLE_EQ(dis, 4 - sim);
}

TEST(KROSContinuousNumericDistribution, BucketOfWidthZeroAddsNothing) {
  KROTestClusterModel m;
  KRONumericField& f = m.continuous("age", 2, 0.0, 20.0, 0.1);
  m.tables();
  m.model.outlierTreatment = 0;
  m.model.extraScoreBuckets = 1;
  short rc = 0;
  KROSContinuousNumericDistribution d(rc, &m.model, 2, 10.0, 0.0, 20.0, 0.0, 20.0, nullptr, 0.1, 0);
  EXPECT_EQ(d.bucketWidths->get(0), 0.0);
  EXPECT_EQ(d.inverseWidths->get(0), 0.0);
  KROTestClusterModel::set(f, -1.0);
  d.addMember(f);
  EXPECT_EQ(d.getFrequency(0L), 1);
  EXPECT_EQ(d.densities->get(0), 0.0);
  double sim, dis;
  d.score(f, sim, dis, 0);
  EXPECT_EQ(sim, 0.0);
  EXPECT_EQ(dis, 1.0);
}

TEST(KROSContinuousNumericDistribution, CopiedStatisticsAndMembersInAndOut) {
  TwoBuckets t(1);
  for (double x : {1.0, 2.0, 12.0, 13.0, 14.0, -3.0}) t.add(x);
  KROSContinuousNumericWeight w(&t.m.model, 0.1, *t.d, KRO_WEIGHTING_PROB, 0, 1, 0);
  short rc = -1;
  KROSContinuousNumericDistribution copy(rc, &t.m.model, &w, *t.d, 0.1, 1);
  EXPECT_EQ(rc, 0);
  EXPECT_DOUBLE_EQ(copy.densities->get(1), 0.2);
  EXPECT_DOUBLE_EQ(copy.densities->get(2), 0.3);
  EXPECT_DOUBLE_EQ(copy.bucketWidths->get(0), 3.0);  // lowest limit 0 less the minimum -3
  const double total = 2 * w.probWeights->get(1) + 3 * w.probWeights->get(2);
  EXPECT_DOUBLE_EQ(copy.probTotal, total);

  KROTestClusterModel::set(*t.f, 16.0);
  EXPECT_EQ(copy.addMember(*t.f), 0);
  EXPECT_EQ(copy.getFrequency(2L), 4);
  EXPECT_EQ(copy.subMember(*t.f), 0);
  EXPECT_EQ(copy.getFrequency(2L), 3);
  EXPECT_EQ(copy.nbValidValues, 6);
  EXPECT_NEAR(copy.densities->get(2), 0.3, 1e-15);
  EXPECT_NEAR(copy.probTotal, total, 1e-12);
  t.f->valid = 0;
  EXPECT_EQ(copy.addMember(*t.f), 1);
  EXPECT_EQ(copy.totalFrequency, 7);
  EXPECT_EQ(copy.subMember(*t.f), 1);
  EXPECT_EQ(copy.totalFrequency, 6);
}

// Kept slots give the doubles of the slots read anew from the histogram, in
// every weighting and outlier treatment, also after the members change. 60
// buckets: the histogram keeps them hashed.
TEST(KROSContinuousNumericDistribution, KeptSlotsEqualFreshSlots) {
  for (KRO_WeightingType type : {KRO_WEIGHTING_NONE, KRO_WEIGHTING_PROB, KRO_WEIGHTING_INFO})
    for (long treatment : {0L, 1L, 2L, 3L}) {
      KROTestClusterModel m;
      KRONumericField& f = m.continuous("x", 60, 0.0, 60.0, 1.5);
      m.tables();
      m.model.outlierTreatment = treatment;
      m.model.firstScoreBucket = treatment == 0 ? 0 : 1;
      m.model.extraScoreBuckets = treatment == 0 ? 1 : 0;
      short rc = 0;
      KROSContinuousNumericDistribution all(rc, &m.model, 60, 1.0, 0.0, 60.0, -5.0, 70.0, nullptr,
                                            1.5, 0);
      for (int i = 0; i < 200; ++i) {
        KROTestClusterModel::set(f, (i * 37 % 71) - 4.5 + i * 0.01);
        all.addMember(f);
      }
      KROSContinuousNumericWeight w(&m.model, 1.5, all,
                                    type == KRO_WEIGHTING_NONE ? KRO_WEIGHTING_INFO : type, 0,
                                    m.model.firstScoreBucket, m.model.extraScoreBuckets);
      const int uses = type == KRO_WEIGHTING_NONE ? 0 : 1;
      KROSContinuousNumericDistribution fresh(rc, &m.model, &w, all, 1.5, uses);
      KROSContinuousNumericDistribution kept(rc, &m.model, &w, all, 1.5, uses);
      kept.keepScoreSums();
      auto same = [&](const char* when) {
        for (int pass = 0; pass < 2; ++pass)
          for (double x = -8.0; x < 72.0; x += 0.7) {
            double s1, d1, s2, d2;
            ASSERT_EQ(fresh.scoreValue(1, x, s1, d1, 0), kept.scoreValue(1, x, s2, d2, 0));
            ASSERT_EQ(s1, s2) << when << " type " << type << " treatment " << treatment << " x "
                              << x;
            ASSERT_EQ(d1, d2) << when << " type " << type << " treatment " << treatment << " x "
                              << x;
          }
      };
      same("loaded");
      KROTestClusterModel::set(f, 33.3);
      fresh.addMember(f);
      kept.addMember(f);
      same("after a member came");
    }
}

}  // namespace

namespace {

// Four members deep inside bucket 1: each weighting scales the bucket's
// integral by the bucket's weights.
TEST(KROSContinuousNumericDistribution, WeightedScores) {
  TwoBuckets t(1);
  for (double x : {5.0, 5.0, 5.0, 5.0, 15.0}) t.add(x);
  const double integral = 0.1 * kM;  // over a bucket the value lies deep inside
  for (KRO_WeightingType type : {KRO_WEIGHTING_PROB, KRO_WEIGHTING_INFO}) {
    KROSContinuousNumericWeight w(&t.m.model, 0.1, *t.d, type, 0, 1, 0);
    short rc = 0;
    KROSContinuousNumericDistribution d(rc, &t.m.model, &w, *t.d, 0.1, 1);
    double sim, dis;
    EXPECT_EQ(d.scoreValue(1, 5.0, sim, dis, 0), 0);
    if (type == KRO_WEIGHTING_PROB) {
      const double w1 = w.probWeights->get(1), w2 = w.probWeights->get(2);
      EXPECT_DOUBLE_EQ(d.probTotal, 4 * w1 + w2);
      EXPECT_NEAR(sim, integral * 0.4 * w1, 1e-12);
      EXPECT_DOUBLE_EQ(dis, d.probTotal - sim);
    } else {
      const double a1 = w.agreeWeights->get(1), g1 = w.disagreeWeights->get(1);
      EXPECT_DOUBLE_EQ(d.disagreeTotal, 4 * g1 + w.disagreeWeights->get(2));
      EXPECT_NEAR(sim, integral * a1 * 0.4, 1e-12);
      EXPECT_NEAR(dis, d.disagreeTotal - integral * g1 * 0.4, 1e-12);
    }
  }
}

}  // namespace
