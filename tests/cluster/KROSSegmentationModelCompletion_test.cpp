// The model's completion measures: segment similarities (against the
// members scored as records and against a plain evaluation of the sums),
// the segment similarity matrices, the model's Condorcet value, the
// Condorcet value of plain statistics and the accuracy test.
#include <gtest/gtest.h>

#include <vector>

#include "cluster/KROSContinuousNumericDistribution.h"
#include "cluster/KROSDiscreteNonNumericDistribution.h"
#include "cluster/KROSDiscreteNumericDistribution.h"
#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROTriangularMatrix.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "tests/support/KROTestClusterModel.h"

namespace {

// A model of one field of each kind with buckets 1 .. nb compared.
struct Fixture {
  // The order matters: the fields are declared before the tables are made, and the outlier
  // treatment is set before calculateScoreBuckets, which settles the bucket range that the
  // similarity loops run over.
  Fixture()
      : colour(m.categorical("colour")),
        rooms(m.discreteNumeric("rooms", {1, 2, 3, 4}, 1.0)),
        age(m.continuous("age", 4, 0.0, 100.0, 10.0)) {
    m.tables();
    m.model.outlierTreatment = KRO_OUTLIER_AS_MISSING;
    m.model.calculateScoreBuckets();
  }
  // Sets the fields to one record and adds it to s.
  void member(KROSSegment& s, const char* c, double r, double a) {
    set(c, r, a);
    m.add(s);
  }
  // Leaves the segments alone, so a record can also be set just to be scored.
  void set(const char* c, double r, double a) {
    colour.setValue(c);
    KROTestClusterModel::set(rooms, r);
    KROTestClusterModel::set(age, a);
  }
  // The model has to be declared before the references, since members are initialised in this
  // order and the fields are created through it.
  KROTestClusterModel m;
  KROCategoricalField& colour;
  KRONumericField& rooms;
  KRONumericField& age;
};

// A segment with one member stands for a record: each of its counts is 1, and the mean of its age
// bucket is the age itself, 33. Comparing the two segments must then give what scoring that record
// gives.
TEST(KROSSegmentationModelCompletion, OneMemberScoresAsARecordAgainstTheOtherSegment) {
  Fixture f;
  KROSSegment& one = f.m.segment();
  KROSSegment& other = f.m.segment();
  f.member(one, "red", 2, 33.0);
  f.member(other, "red", 3, 40.0);
  f.member(other, "blue", 2, 61.0);
  f.member(other, "red", 1, 90.0);

  // The fields still hold the last member of the other segment, so the record has to be set again
  // before scoring.
  f.set("red", 2, 33.0);
  double a = 0.0, b = 0.0;
  int valid = 0;
  f.m.score(other, a, b, valid);
  double sim = 0.0, dis = 0.0;
  const double score = f.m.model.calculateSegmentSimilarity(&one, &other, sim, dis);
  EXPECT_EQ(sim, b);
  // At threshold 0.5 the score a is sim - dis and b is sim, so 2b - a is sim + dis. With b = 4 and
  // a = -2, for instance, the sum is 10 and the ratio 0.4.
  EXPECT_NEAR(score, b / (2.0 * b - a), 1e-14);
  EXPECT_NEAR(sim + dis, 2.0 * b - a, 1e-12);

  // With field weights both sums weigh each field.
  f.m.model.fieldWeighting = 1;
  // Each kind of field has its own weight list, and with one field per kind each list needs one
  // entry.
  for (auto** w : {&f.m.model.catFieldWeights, &f.m.model.discNumFieldWeights,
                   &f.m.model.contFieldWeights})
    *w = new KROArray<double>(0.0, 2);
  f.m.model.catFieldWeights->addAsLast(2.0);
  f.m.model.discNumFieldWeights->addAsLast(0.5);
  f.m.model.contFieldWeights->addAsLast(3.0);
  f.m.score(other, a, b, valid);
  f.m.model.calculateSegmentSimilarity(&one, &other, sim, dis);
  EXPECT_EQ(sim, b);
  // The identity survives the weights because a field's weight multiplies its similar and its
  // dissimilar part alike.
  EXPECT_NEAR(sim + dis, 2.0 * b - a, 1e-12);
}

// The segment similarity the plain way: every value of first scored with
// calcScoreValue of second, no kept sums.
double plainSimilarity(KROSSegmentationModel& model, KROSSegment& first, KROSSegment& second) {
  double sim = 0.0, acc = 0.0;
  const double t = model.similarityThreshold;
  // Adds one field's sums. The part above the threshold is gathered in acc, and the dissimilarity
  // is worked out from it at the end instead of being added up directly. The test compares the
  // result exactly, so regrouping this arithmetic could change the last digits and fail it.
  auto finish = [&](double fs, double fd) {
    sim += fs;
    acc += fs - t * (fs + fd);
  };
  {
    KROSDiscreteNonNumericDistribution* from = first.activeCategorical->get(0);
    KROSDiscreteNonNumericDistribution* to = second.activeCategorical->get(0);
    double fs = 0.0, fd = 0.0;
    for (long v = 0; v < from->numberOfValueSlots(); ++v) {
      const long c = from->frequencies->get(v);
      // A slot without members adds nothing and is skipped. In the loop over buckets the same
      // check also keeps the mean from being divided by zero.
      if (c <= 0) continue;
      double s, d;
      // Slot v is taken from the first segment, while the slot count passed is that of the second,
      // whose own number of slots can differ.
      to->calcScoreValue(v, to->numberOfValueSlots(), s, d, 0);
      fs += s * c;
      fd += d * c;
    }
    finish(fs, fd);
  }
  {
    KROSDiscreteNumericDistribution* from = first.activeDiscreteNumeric->get(0);
    KROSDiscreteNumericDistribution* to = second.activeDiscreteNumeric->get(0);
    double fs = 0.0, fd = 0.0;
    for (long v = 0; v < from->numberOfValueSlots(); ++v) {
      const long c = from->frequencies->get(v);
      if (c <= 0) continue;
      double s, d;
      // Similarity between two different numbers comes from the field's distance matrix, found at
      // the field's position in the list.
      to->calcScoreValue(v, s, d, model.distanceMatrices->get(0));
      fs += s * c;
      fd += d * c;
    }
    finish(fs, fd);
  }
  {
    KROSContinuousNumericDistribution* from = first.activeContinuous->get(0);
    KROSContinuousNumericDistribution* to = second.activeContinuous->get(0);
    double fs = 0.0, fd = 0.0;
    // The range comes from the model, so buckets that the outlier treatment excludes stay out of
    // both sums.
    for (long b = model.firstScoreBucket; b <= model.extraScoreBuckets + from->nbBuckets; ++b) {
      const long c = from->getFrequency(b);
      if (c <= 0) continue;
      double s, d;
      // The members of a bucket are scored together at their mean and then counted c times.
      to->calcScoreValue(from->getValuesSum(b) / c, s, d, 0);
      fs += s * c;
      fd += d * c;
    }
    finish(fs, fd);
  }
  // Undoes the threshold form, which works for threshold 0.5: with similar 5 and dissimilar 7, acc
  // is 5 - 6 = -1 and dis is 5 + 2 = 7.
  const double dis = sim - 2.0 * acc;
  // Two segments with nothing to compare get 0.0 instead of 0 / 0.
  return sim + dis == 0.0 ? 0.0 : sim / (sim + dis);
}

TEST(KROSSegmentationModelCompletion, MatricesHoldEveryPairAsThePlainSumsGiveIt) {
  Fixture f;
  // A value mapping on the categorical field, so its sums run through it.
  f.m.model.valueMappingFlags = new KROArray<int>(0, 2);
  f.m.model.valueMappingFlags->addAsLast(1);
  f.m.model.valueMappings = new KROArray<KROTriangularMatrix*>(nullptr, 2);
  auto* mapping = new KROTriangularMatrix(3);
  for (long i = 0; i < 3; ++i) mapping->setElement(i, i, 1.0);
  // Red takes slot 0 and blue slot 1, as they are first met in that order below, so these two
  // colours count as a quarter alike.
  mapping->setElement(1, 0, 0.25);
  f.m.model.valueMappings->addAsLast(mapping);

  const char* colours[] = {"red", "blue", "green"};
  std::vector<KROSSegment*> segments;
  // The segments differ in size and mix, and the ages 7, 30, 53 and 76 fall into four different
  // buckets, so the pairs below do not all give the same value.
  for (int k = 0; k < 4; ++k) {
    KROSSegment& s = f.m.segment();
    segments.push_back(&s);
    // Segment k gets 2k + 1 members, that is 1, 3, 5 and 7.
    for (int i = 0; i <= k * 2; ++i)
      f.member(s, colours[(i + k) % 3], 1 + (i * 3 + k) % 4, 7.0 + 23.0 * ((i + k) % 4));
  }
  f.m.model.calculateSegmentSimilarityMatrix();
  ASSERT_NE(f.m.model.segmentSimilarityMatrix, nullptr);
  ASSERT_EQ(f.m.model.segmentSimilarityMatrix->getSize(), 4);
  ASSERT_EQ(f.m.model.segmentBalanceMatrix->getSize(), 4);
  for (int i = 0; i < 4; ++i) {
    // The lower triangle with its diagonal is enough for a triangular matrix. The row is the first
    // segment of the comparison and the column the second.
    for (int j = 0; j <= i; ++j) {
      const double plain = plainSimilarity(f.m.model, *segments[i], *segments[j]);
      EXPECT_EQ(f.m.model.segmentSimilarityMatrix->getElement(i, j), plain) << i << "," << j;
      double sim = 0.0, dis = 0.0;
      f.m.model.calculateSegmentSimilarity(segments[i], segments[j], sim, dis);
      // The balance matrix holds the difference of the two sums, not their ratio, so it is
      // negative where dissimilar pairs outweigh the similar ones.
      EXPECT_EQ(f.m.model.segmentBalanceMatrix->getElement(i, j), sim - dis);
    }
  }
  // The segment compared with itself is the most similar of its row.
  EXPECT_GT(f.m.model.segmentSimilarityMatrix->getElement(3, 3),
            f.m.model.segmentSimilarityMatrix->getElement(3, 0));

  // The Condorcet sums of the segments, kept sums or not, are the same.
  double num = 0.0, den = 0.0, ratio = 0.0;
  f.m.model.calculateCondorcetOfModel(num, den, ratio);
  double sumN = 0.0, sumD = 0.0;
  // The segments are added in the model's order, which the exact comparison of the sums below
  // depends on.
  for (KROSSegment* s : segments) {
    double n1, d1;
    s->calculateCondorcet(n1, d1);
    sumN += n1;
    sumD += d1;
  }
  EXPECT_EQ(num, sumN);
  EXPECT_EQ(den, sumD);
  EXPECT_EQ(ratio, num / den);
  // The model also keeps the ratio and the numerator it handed out; isAccurateEnough works on that
  // stored ratio.
  EXPECT_EQ(f.m.model.modelCondorcet, ratio);
  EXPECT_EQ(f.m.model.modelCondorcetNumerator, num);
}

// Without weights or a value mapping a pair counts 1 or 0, so both sums are whole numbers of
// pairs: 5 agree and 12 - 5 = 7 do not.
TEST(KROSSegmentationModelCompletion, CategoricalSimilarityIsTheShareOfAgreeingPairs) {
  KROTestClusterModel m;
  KROCategoricalField& c = m.categorical("c");
  KROSSegment& x = m.segment();
  KROSSegment& y = m.segment();
  for (const char* v : {"a", "a", "a", "b"}) {
    c.setValue(v);
    m.add(x);
  }
  for (const char* v : {"a", "b", "b"}) {
    c.setValue(v);
    m.add(y);
  }
  // Pairs that agree: 3 x 1 + 1 x 2 = 5 of 4 x 3.
  double sim = 0.0, dis = 0.0;
  EXPECT_DOUBLE_EQ(m.model.calculateSegmentSimilarity(&y, &x, sim, dis), 5.0 / 12.0);
  EXPECT_EQ(sim, 5.0);
  EXPECT_EQ(dis, 7.0);
}

TEST(KROSSegmentationModelCompletion, OneSegmentNoSegmentAndOtherScoringModes) {
  KROTestClusterModel m;
  KROCategoricalField& c = m.categorical("c");
  // With no segments the matrix is still created, with size 0, so its size can be asked without a
  // null check.
  m.model.calculateSegmentSimilarityMatrix();
  EXPECT_EQ(m.model.segmentSimilarityMatrix->getSize(), 0);
  // Starting at 1.0 shows that the call sets all three results even when there is nothing to add
  // up.
  double num = 1.0, den = 1.0, ratio = 1.0;
  m.model.calculateCondorcetOfModel(num, den, ratio);
  EXPECT_EQ(num, 0.0);
  EXPECT_EQ(den, 0.0);
  EXPECT_EQ(ratio, 0.0);

  KROSSegment& s = m.segment();
  for (const char* v : {"a", "a", "b", "b"}) {
    c.setValue(v);
    m.add(s);
  }
  // Calculating again replaces the empty matrix. Two a and two b give 4 + 4 = 8 alike of 16 pairs,
  // hence similarity 0.5 and balance 8 - 8 = 0.
  m.model.calculateSegmentSimilarityMatrix();
  ASSERT_EQ(m.model.segmentSimilarityMatrix->getSize(), 1);
  EXPECT_DOUBLE_EQ(m.model.segmentSimilarityMatrix->getElement(0, 0), 0.5);
  EXPECT_DOUBLE_EQ(m.model.segmentBalanceMatrix->getElement(0, 0), 0.0);
  m.model.calculateCondorcetOfModel(num, den, ratio);
  EXPECT_DOUBLE_EQ(ratio, 0.5);

  // In this scoring mode the call reports zeros although the segment has members, and the stored
  // modelCondorcet is overwritten with 0.0 too.
  m.model.scoringMode = 4;
  m.model.calculateCondorcetOfModel(num, den, ratio);
  EXPECT_EQ(num, 0.0);
  EXPECT_EQ(den, 0.0);
  EXPECT_EQ(ratio, 0.0);
  EXPECT_EQ(m.model.modelCondorcet, 0.0);
}

TEST(KROSSegmentationModelCompletion, CondorcetOfPlainStatistics) {
  short rc = 0;
  KROSSegmentationModel model(rc, KRO_USE_APPLICATION);
  KROArray<long> counts(0, 2);
  counts.addAsLast(3);
  counts.addAsLast(1);
  KRODiscreteStatistics s(rc, &counts, 0, 4, "n");
  KROArray<KRODiscreteStatistics*> cat(nullptr, 2);
  cat.addAsLast(&s);
  double num = 0.0, den = 0.0, ratio = 0.0;
  // The lists are categorical, discrete numeric and continuous, in this order, and null stands for
  // a kind without fields. Counts 3 and 1 give 9 + 1 = 10 alike of 4 x 4 pairs.
  model.calculateCondorcetOfSegment(&cat, nullptr, nullptr, num, den, ratio);
  EXPECT_EQ(num, 10.0);
  EXPECT_EQ(den, 16.0);
  EXPECT_EQ(ratio, 0.625);

  // A discrete numeric field of values 1, 2 (unit 1: similarity 0.5) with
  // counts 3 and 1: pairs 9 + 1 alike, 2 x 3 half alike, of 16.
  model.distanceMatrices = new KROArray<KROTriangularMatrix*>(nullptr, 2);
  const double values[] = {1.0, 2.0};
  model.distanceMatrices->addAsLast(new KROTriangularMatrix(values, 2, 0.0, 1.0));
  // The same statistics are passed as a discrete numeric field now, so unequal values count by
  // their matrix entry instead of as 0.
  model.calculateCondorcetOfSegment(nullptr, &cat, nullptr, num, den, ratio);
  EXPECT_NEAR(num, 13.0, 1e-9);
  EXPECT_EQ(den, 16.0);

  // Nothing to count: ratio 0.0.
  model.calculateCondorcetOfSegment(nullptr, nullptr, nullptr, num, den, ratio);
  EXPECT_EQ(ratio, 0.0);
}

TEST(KROSSegmentationModelCompletion, AccurateEnoughOnceTheRatioSettles) {
  short rc = 0;
  KROSSegmentationModel model(rc, KRO_USE_APPLICATION);
  // The limit is relative: a change of up to about 1 % of the ratio passes as settled.
  model.accuracy = 0.01;
  model.passNumber = 1;
  model.modelCondorcet = 0.4;
  // The first pass has nothing to compare with, so the answer is 0, but the ratio is remembered
  // for the next pass.
  EXPECT_EQ(model.isAccurateEnough(), 0);
  EXPECT_EQ(model.previousCondorcet, 0.4);
  model.passNumber = 2;
  EXPECT_EQ(model.isAccurateEnough(), 1);  // unchanged
  // The change is measured against the new ratio: (0.5 - 0.4) / 0.5 = 0.2, far above 0.01.
  model.modelCondorcet = 0.5;
  EXPECT_EQ(model.isAccurateEnough(), 0);  // 20 % up
  model.modelCondorcet = 0.0;
  model.previousCondorcet = 0.0;
  EXPECT_EQ(model.isAccurateEnough(), 0);  // 0 / 0
}

}  // namespace
