// The clustering model's working tables: the distance matrices of the
// discrete numeric fields (computed form, warning 3146 above 1000 values),
// the score buckets, the statistics arrays and the global segment.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cluster/KROSDiscreteNumericDistribution.h"
#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroGaussSimilarity.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestCountedFields.h"
#include "tests/support/KROTestMessages.h"

namespace {

// A model made for application whose active and supplementary field
// arrays list the given fields.
struct Model {
  // The constructor fills only the three active field lists. They hold plain pointers to fields,
  // so a test can add a field to a list later and run the set-up again on the same model.
  Model() : model(rc, KRO_USE_APPLICATION) {
    model.activeCatFields = new KROArray<KROCategoricalField*>(nullptr, 2);
    model.activeDiscNumFields = new KROArray<KRONumericField*>(nullptr, 2);
    model.activeContFields = new KROArray<KRONumericField*>(nullptr, 2);
  }
  // Member order matters here: rc is already 0 when the model's constructor receives it by
  // reference, and the fields are destroyed only after the model that points to them.
  short rc = 0;
  KROStatsFields fields;
  KROSSegmentationModel model;
};

TEST(KROSSegmentationModelSetUp, DistanceMatrixOfDiscreteNumericValues) {
  KROTestMessages messages;
  Model m;
  m.model.activeDiscNumFields->addAsLast(m.fields.discreteNumeric("N", {1, 2, 3}));
  KRONumericField* cyclic = m.fields.discreteNumeric("DAY", {0, 6});
  cyclic->cycleLength = 7.0;
  m.model.activeDiscNumFields->addAsLast(cyclic);
  // One unit per active discrete numeric field, in the order of activeDiscNumFields.
  m.model.discDistanceUnits = new KROArray<double>(0.0, 2);
  m.model.discDistanceUnits->addAsLast(1.0);
  m.model.discDistanceUnits->addAsLast(1.0);

  m.model.calculateSimilarityMatrices();
  ASSERT_NE(m.model.distanceMatrices, nullptr);
  ASSERT_EQ(m.model.distanceMatrices->numberOfElements(), 2);
  const KROTriangularMatrix* d = m.model.distanceMatrices->get(0);
  EXPECT_EQ(d->getSize(), 3);
  EXPECT_EQ(d->isComputed(), 1);
  // The elements are similarities, not distances: equal values give 1.0, the largest entry of this
  // matrix.
  EXPECT_EQ(d->getElement(0, 0), 1.0);
  EXPECT_EQ(d->getElement(2, 2), 1.0);
  // With unit 1 a difference of d gives 0.5^(d * d): 0.5 for neighbours and 0.5^4 = 0.0625 for the
  // values 1 and 3.
  EXPECT_NEAR(d->getElement(1, 0), 0.5, 1e-10);
  EXPECT_NEAR(d->getElement(2, 1), 0.5, 1e-10);
  EXPECT_NEAR(d->getElement(2, 0), 0.0625, 1e-10);
  // Row and column may come in either order: (0, 2) reads the same element as (2, 0).
  EXPECT_NEAR(d->getElement(0, 2), 0.0625, 1e-10);
  // 0 and 6 lie one step apart round a cycle of 7.
  EXPECT_NEAR(m.model.distanceMatrices->get(1)->getElement(1, 0), 0.5, 1e-10);
  EXPECT_EQ(m.model.segmentSimilarityMatrix, nullptr);
  EXPECT_EQ(m.model.segmentGrowth, nullptr);  // scoring mode 1
  EXPECT_TRUE(messages.take().empty());

  // Made again, the matrices replace the earlier ones.
  m.model.calculateSimilarityMatrices();
  EXPECT_EQ(m.model.distanceMatrices->numberOfElements(), 2);
}

TEST(KROSSegmentationModelSetUp, MoreThanAThousandValuesWarnAndStillGetTheirMatrix) {
  KROTestMessages messages;
  Model m;
  KROArray<double> range(0.0, 1001);
  // The values 0 to 1000 are 1001 in number, one more than the field may have without a warning.
  for (int v = 0; v < 1001; ++v) range.addAsLast(v);
  KRONumericField* big = m.fields.keep(new KRONumericField("BIG", 0, KRO_FIELD_DISCRETE_NUMERIC));
  big->setValueRange(&range);
  KRONumericField* small = m.fields.discreteNumeric("SMALL", {1, 2});
  // The small field goes first, so the warning has to name the field at index 1 and not simply the
  // first one.
  m.model.activeDiscNumFields->addAsLast(small);
  m.model.activeDiscNumFields->addAsLast(big);

  m.model.calculateSimilarityMatrices();
  const std::string text = messages.take();
  // Exactly one message: the field of two values adds none.
  EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{3146});
  EXPECT_NE(text.find("BIG has 1001 values"), std::string::npos) << text;
  // The warning is recorded in three places: the log text, the model's own status, and the static
  // id and arguments of KROMsg, which carry the field's name and its number of values as strings.
  EXPECT_EQ(m.model.statusInfoMessage, 3146);
  EXPECT_EQ(KROMsg::cvCurrentInfoMessageId, 3146);
  ASSERT_NE(KROMsg::cvCurrentMsgArg1, nullptr);
  EXPECT_STREQ(KROMsg::cvCurrentMsgArg1, "BIG");
  EXPECT_STREQ(KROMsg::cvCurrentMsgArg2, "1001");
  EXPECT_EQ(m.model.distanceMatrices->get(1)->getSize(), 1001);
  EXPECT_EQ(m.model.distanceMatrices->get(1)->isComputed(), 1);
}

TEST(KROSSegmentationModelSetUp, ScoringModeTwoCountsGrowthAndLossPerSegment) {
  // The counts grow with the segments: a cap of 10^12 clusters (or a
  // negative one) allocates nothing in proportion to it.
  for (long cap : {3L, 1000000000000L, -5L, 0L}) {
    Model m;
    // The mode must be set before the matrices are calculated, because that call makes the two
    // count arrays; in mode 1 it leaves segmentGrowth null.
    m.model.scoringMode = 2;
    m.model.maxNumberOfClusters = cap;
    m.model.calculateSimilarityMatrices();
    ASSERT_NE(m.model.segmentGrowth, nullptr);
    ASSERT_NE(m.model.segmentLoss, nullptr);
    // The same bound holds for each cap, from -5 to 10^12, so the first allocation cannot depend
    // on the cap.
    EXPECT_LE(m.model.segmentGrowth->size(), 100) << cap;
    // Growth starts as 1, 0, 0 while loss starts at 0: the first segment is counted as grown
    // before a record is seen.
    EXPECT_EQ(m.model.segmentGrowth->get(0), 1);
    EXPECT_EQ(m.model.segmentGrowth->get(1), 0);
    EXPECT_EQ(m.model.segmentGrowth->get(2), 0);
    EXPECT_EQ(m.model.segmentLoss->get(0), 0);
    // Index 500 is far beyond the segments of this empty model; reading it gives 0 instead of
    // failing.
    EXPECT_EQ(m.model.segmentLoss->get(500), 0);
  }
}

TEST(KROSSegmentationModelSetUp, ScoreBucketsFollowTheOutlierTreatment) {
  struct Case {
    // Treatment 0 starts at bucket 0 with one extra bucket; 1 to 3 start at bucket 1 with none. 7
    // is an unknown treatment, so the 5 and 9 set below have to come through unchanged.
    KRO_OutlierTreatment treatment;
    long first, extra;
  } cases[] = {{0, 0, 1}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {7, 5, 9}};
  for (const Case& c : cases) {
    short rc = 0;
    KROSSegmentationModel model(rc, KRO_USE_APPLICATION);
    model.firstScoreBucket = 5;  // kept for an unknown treatment
    model.extraScoreBuckets = 9;
    model.outlierTreatment = c.treatment;
    model.calculateScoreBuckets();
    EXPECT_EQ(model.firstScoreBucket, c.first) << c.treatment;
    EXPECT_EQ(model.extraScoreBuckets, c.extra) << c.treatment;
  }
}

TEST(KROSSegmentationModelSetUp, GlobalSegmentTakesTheRecordCountOfTheFirstActiveField) {
  Model m;
  // The active fields have 3, 5 and 2 records, all different, so memberCount alone shows which
  // field the count was taken from.
  KROCategoricalField* cat = kroCountedCategorical(m.fields, "C", {"a", "b", nullptr});
  KRONumericField* num = m.fields.discreteNumeric("N", {1, 1, 2, 2, 3});
  KRONumericField* cont = m.fields.continuous("X", 2, 0.0, 10.0, {1.0, 7.0});
  KROCategoricalField* suppl = kroCountedCategorical(m.fields, "S", {"x"});
  m.model.activeDiscNumFields->addAsLast(num);
  m.model.activeContFields->addAsLast(cont);
  m.model.supplCatFields->addAsLast(suppl);

  // Without a categorical field: the discrete numeric one's 5 records.
  m.model.constructArraysOfStatistics().constructGlobalSegment();
  ASSERT_NE(m.model.globalSegment, nullptr);
  EXPECT_EQ(m.model.globalSegment->memberCount, 5);
  EXPECT_EQ(m.model.totalRecordCount, 5);
  // Compared by address: the arrays list the fields' own statistics objects, not copies of them.
  EXPECT_EQ(m.model.activeDiscNumStatistics->get(0), num->discreteStatistics);
  EXPECT_EQ(m.model.activeContStatistics->get(0), cont->continuousStatistics);
  EXPECT_EQ(m.model.supplCatStatistics->get(0), suppl->discreteStatistics);
  EXPECT_EQ(m.model.globalSegment->activeDiscreteNumeric->get(0)->sumOfCounts(), 5);
  EXPECT_EQ(m.model.globalSegment->supplementaryCategorical->numberOfElements(), 1);

  // The categorical field comes first; its 3 records (one missing) count.
  m.model.activeCatFields->addAsLast(cat);
  // Both calls are repeated after a change to the field lists, as the arrays and the global
  // segment made earlier do not follow the change by themselves.
  m.model.constructArraysOfStatistics().constructGlobalSegment();
  EXPECT_EQ(m.model.globalSegment->memberCount, 3);
  EXPECT_EQ(m.model.totalRecordCount, 3);

  // Only a continuous field.
  m.model.activeCatFields->removeAll();
  m.model.activeDiscNumFields->removeAll();
  m.model.constructArraysOfStatistics().constructGlobalSegment();
  EXPECT_EQ(m.model.globalSegment->memberCount, 2);
}

TEST(KROSSegmentationModelSetUp, ModelWithoutActiveFieldsHasAnEmptyGlobalSegment) {
  Model m;
  // A stale count is set beforehand to show that it is overwritten with 0 when no field can supply
  // one.
  m.model.totalRecordCount = 99;
  m.model.constructArraysOfStatistics().constructGlobalSegment();
  ASSERT_NE(m.model.globalSegment, nullptr);
  EXPECT_EQ(m.model.globalSegment->memberCount, 0);
  EXPECT_EQ(m.model.totalRecordCount, 0);
}

TEST(KROSSegmentationModelSetUp, ProbabilityWeightsScaleTheColumnsOfTheMatrices) {
  Model m;
  KRONumericField* num = m.fields.discreteNumeric("N", {1, 2, 3});
  m.model.activeDiscNumFields->addAsLast(num);
  m.model.activeDiscNumFields->addAsLast(m.fields.discreteNumeric("UNWEIGHTED", {1, 2}));
  m.model.discDistanceUnits = new KROArray<double>(0.0, 2);
  m.model.discDistanceUnits->addAsLast(1.0);
  m.model.discDistanceUnits->addAsLast(1.0);
  // This has to come first: it makes the matrix that is handed to the weight object and scaled
  // further down.
  m.model.calculateSimilarityMatrices();
  m.model.discNumValueWeights = new KROArray<KROSDiscreteNumericWeight*>(nullptr, 2);
  auto* w = new KROSDiscreteNumericWeight(&m.model, 1.0, *num->discreteStatistics, *num,
                                          KRO_WEIGHTING_PROB, m.model.distanceMatrices->get(0));
  m.model.discNumValueWeights->addAsLast(w);
  // The null entry keeps the list in step with activeDiscNumFields, where UNWEIGHTED is the second
  // field.
  m.model.discNumValueWeights->addAsLast(nullptr);
  ASSERT_NE(w->probWeights, nullptr);
  // The weights become 2, 3 and 4 for the values 1, 2 and 3, all different, so a wrong column
  // would show.
  for (long i = 0; i < 3; ++i) w->probWeights->replaceAtPosition(i, 2.0 + i);

  m.model.addWeightsToSimilarityMatrices();
  const KROTriangularMatrix* d = m.model.distanceMatrices->get(0);
  EXPECT_NEAR(d->getElement(0, 0), 2.0, 1e-9);
  // The weight is that of the column, the lower index: (1, 0) takes weight 2 of value 1, and (2,
  // 1) takes weight 3 of value 2. The diagonal becomes the weight itself.
  EXPECT_NEAR(d->getElement(1, 0), 0.5 * 2.0, 1e-9);
  EXPECT_NEAR(d->getElement(1, 1), 3.0, 1e-9);
  EXPECT_NEAR(d->getElement(2, 1), 0.5 * 3.0, 1e-9);
  EXPECT_NEAR(d->getElement(2, 0), 0.0625 * 2.0, 1e-9);
  EXPECT_NEAR(d->getElement(2, 2), 4.0, 1e-9);
  // A field without a weight object keeps its matrix.
  EXPECT_NEAR(m.model.distanceMatrices->get(1)->getElement(1, 0), 0.5, 1e-9);
}

}  // namespace
