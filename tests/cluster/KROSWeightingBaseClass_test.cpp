// Value weights of categorical, discrete numeric and continuous fields from
// their overall statistics, by weighting type.
#include "cluster/KROSWeightingBaseClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/KROTestClusterModel.h"

namespace {

// Builds weight objects from small frequency lists and compares their arrays with values worked
// out by hand. With p as a value's share of the records, a probability weight is 1 / p, and the
// information weights are -log(p) for agreement and -log(1 - p) for disagreement. For numeric
// fields, similar values add to p in proportion to their similarity. The weights are there once
// the constructor returns, so mappings, tables and outlier settings must be put into the model
// first.
KRODiscreteStatistics counts(const std::vector<long>& n) {
  KROArray<long> f(0, 2);
  long total = 0;
  for (long c : n) {
    f.addAsLast(c);
    total += c;
  }
  short rc = 0;
  return KRODiscreteStatistics(rc, &f, 0, total, "f");
}

// A null array reads as an empty one. Where the difference matters, the tests compare the pointer
// itself with nullptr.
std::vector<double> entries(const KROArray<double>* a) {
  std::vector<double> out;
  for (long i = 0; a && i < a->numberOfElements(); ++i) out.push_back(a->get(i));
  return out;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  // On a size mismatch this leaves the function before the loop can index past the end of want.
  // The calling test carries on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " " << i;
}

TEST(KROSDiscreteNonNumericWeight, ProbabilityAndInformationWeights) {
  KROTestClusterModel m;
  struct Case {
    std::vector<long> counts;
    std::vector<double> prob, agree, disagree;
  } cases[] = {
      {{3, 1},
       {4.0 / 3, 4.0},
       {-std::log(0.75), -std::log(0.25)},
       {-std::log(0.25), -std::log(0.75)}},
      // a value of count 0: the weight N, and no information either way
      {{3, 0, 1},
       {4.0 / 3, 4.0, 4.0},
       {-std::log(0.75), 0.0, -std::log(0.25)},
       {-std::log(0.25), 0.0, -std::log(0.75)}},
      // every record the same value: p = 1
      {{5}, {1.0}, {0.0}, {0.0}},
      {{}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    KRODiscreteStatistics s = counts(c.counts);
    // Both probability types must give the same weights from these statistics, and fill no
    // information arrays.
    for (KRO_WeightingType prob : {KRO_WEIGHTING_PROB, KRO_WEIGHTING_COMP_PROB}) {
      KROSDiscreteNonNumericWeight w(&m.model, s, prob, 0);
      EXPECT_EQ(w.valueCount, long(c.counts.size()));
      EXPECT_EQ(w.agreeWeights, nullptr);
      expectNear(entries(w.probWeights), c.prob, "prob");
    }
    for (KRO_WeightingType info : {KRO_WEIGHTING_INFO, KRO_WEIGHTING_COMP_INFO}) {
      KROSDiscreteNonNumericWeight w(&m.model, s, info, 0);
      EXPECT_EQ(w.probWeights, nullptr);
      expectNear(entries(w.agreeWeights), c.agree, "agree");
      // For {5}, p is 1 and -log(1 - p) would be infinite; the expected weight is 0.0.
      expectNear(entries(w.disagreeWeights), c.disagree, "disagree");
    }
  }
}

TEST(KROSDiscreteNonNumericWeight, FullySimilarValuesShareTheirFrequency) {
  KROTestClusterModel m;
  m.model.valueMappingFlags = new KROArray<int>(0, 2);
  // Entry 0 of the flags and of the mappings goes with field index 0, the last argument of the
  // weight below.
  m.model.valueMappingFlags->addAsLast(1);
  auto* mapping = new KROTriangularMatrix(3);
  for (long i = 0; i < 3; ++i) mapping->setElement(i, i, 1.0);
  // Makes values 0 and 1 fully similar. The matrix is symmetric, so one cell is enough.
  mapping->setElement(1, 0, 1.0);
  m.model.valueMappings = new KROArray<KROTriangularMatrix*>(nullptr, 2);
  m.model.valueMappings->addAsLast(mapping);
  KRODiscreteStatistics s = counts({2, 1, 5});
  KROSDiscreteNonNumericWeight w(&m.model, s, KRO_WEIGHTING_INFO, 0);
  // Values 0 and 1 occur 2 and 1 times, so each is weighted as if it had 3 of the 8 records. Value
  // 2 keeps its own 5.
  const double p = 3.0 / 8;
  expectNear(entries(w.agreeWeights), {-std::log(p), -std::log(p), -std::log(5.0 / 8)}, "agree");
  expectNear(entries(w.disagreeWeights), {-std::log(1 - p), -std::log(1 - p), -std::log(3.0 / 8)},
             "disagree");
}

TEST(KROSDiscreteNumericWeight, WeightsThroughTheDistances) {
  KROTestClusterModel m;
  // With unit 1.0, values 1 apart have similarity 0.5 and values 2 apart 0.0625. Adding the field
  // also provides distance matrix 0, so no tables() call is needed here.
  KRONumericField& f = m.discreteNumeric("rooms", {1, 2, 3}, 1.0);
  KRODiscreteStatistics s = counts({2, 1, 1});
  // s: 2 + 0.5 + 0.0625, 1 + 1 + 0.5, 0.125 + 0.5 + 1 of 4 records.
  const double near[] = {2.5625, 2.5, 1.625};
  KROSDiscreteNumericWeight prob(&m.model, 1.0, s, f, KRO_WEIGHTING_PROB,
                                 m.model.distanceMatrices->get(0));
  KROSDiscreteNumericWeight info(&m.model, 1.0, s, f, KRO_WEIGHTING_COMP_INFO,
                                 m.model.distanceMatrices->get(0));
  for (long i = 0; i < 3; ++i) {
    // The similarity sum takes the place of the plain count: for value 1 the weight is 4 / 2.5625,
    // about 1.56, where its count alone would give 2.
    EXPECT_NEAR(prob.probWeights->get(i), 4 / near[i], 1e-9) << i;
    EXPECT_NEAR(info.agreeWeights->get(i), -std::log(near[i] / 4), 1e-9) << i;
    EXPECT_NEAR(info.disagreeWeights->get(i), -std::log(1 - near[i] / 4), 1e-9) << i;
  }
  // No value near any record: no weight.
  KRODiscreteStatistics none = counts({0, 0, 0});
  // Both the similarity sum and the number of records are 0, so the quotient would be 0 / 0; 0.0
  // is expected instead.
  KROSDiscreteNumericWeight empty(&m.model, 1.0, none, f, KRO_WEIGHTING_PROB,
                                  m.model.distanceMatrices->get(0));
  expectNear(entries(empty.probWeights), {0.0, 0.0, 0.0}, "no records");
}

TEST(KROSContinuousNumericWeight, OnlyVisitedBucketsWithRecordsGetWeights) {
  KROTestClusterModel m;
  // Three buckets of width 10. Slot 0 takes values below the range, so bucket 1 starts at 0 and
  // bucket 3 ends at 30.
  KRONumericField& f = m.continuous("age", 3, 0.0, 30.0, 0.1);
  m.tables();
  m.model.outlierTreatment = 1;
  // Has to be set before the weights are built: the visit starts at bucket 1 and leaves slot 0
  // out.
  m.model.firstScoreBucket = 1;
  KROContinuousStatistics& s = *f.continuousStatistics;
  // The -5 lands in slot 0 but still counts as one of the 5 records. Bucket 1 gets three, bucket 2
  // none and bucket 3 one.
  for (double x : {-5.0, 5.0, 5.0, 5.0, 25.0}) s.update(x, 1, 1);
  KROSContinuousNumericWeight prob(&m.model, 0.1, s, KRO_WEIGHTING_COMP_PROB, 0, 1, 0);
  // Bucket 1 holds 3 of the 5 records, each seen as spread over 10; the
  // mean 5 is far from the bucket limits: s = 3 x (0.1 m) / 10, s + d = 5.
  const double s1 = 3 * 0.1 * 2.12893403886 / 10;
  EXPECT_EQ(prob.valueCount, 3);
  EXPECT_EQ(prob.probWeights->get(0), 0.0);  // the underflow slot is not visited
  // s1 is about 0.0639, so the weight is about 78.3.
  EXPECT_NEAR(prob.probWeights->get(1), 5 / s1, 1e-9);
  EXPECT_EQ(prob.probWeights->get(2), 0.0);  // no records
  EXPECT_GT(prob.probWeights->get(3), 0.0);
  KROSContinuousNumericWeight info(&m.model, 0.1, s, KRO_WEIGHTING_INFO, 0, 1, 0);
  EXPECT_NEAR(info.agreeWeights->get(1), -std::log(s1 / 5), 1e-9);
  EXPECT_NEAR(info.disagreeWeights->get(1), -std::log(1 - s1 / 5), 1e-9);
  // A bucket without records and a slot not visited both keep 0.0, in the information arrays as
  // well.
  EXPECT_EQ(info.agreeWeights->get(2), 0.0);
  EXPECT_EQ(info.disagreeWeights->get(0), 0.0);
}

}  // namespace
