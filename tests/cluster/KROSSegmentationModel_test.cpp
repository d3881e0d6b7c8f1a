// The clustering model made for application: its settings after
// construction, the weight and distance-unit accessors, the integral tables,
// and releasing a model that holds every kind of member.
#include "cluster/KROSSegmentationModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cluster/KROSSegment.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "cluster/KROSimilarityMatrix.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "tests/support/KROTestClusterModel.h"
#include "tests/support/KROTestMessages.h"

namespace {

// Compares the model's public members and accessor results with fixed values. Two tests construct
// a model directly and fill in by hand what they need. The other two take it from
// KROTestClusterModel, where the fields are added first and tables() then builds the integral
// tables for those fields. Whatever is hung on a model member with new is handed over to the
// model, so the tests delete none of it. The integral tables a test makes for itself stay its own
// and sit in a unique_ptr.
TEST(KROSSegmentationModel, MadeForApplication) {
  // Starts at -1, so the 0 checked below proves that the constructor wrote the result.
  short rc = -1;
  KROSSegmentationModel m(rc, KRO_USE_APPLICATION);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(m.useMode, KRO_USE_APPLICATION);
  EXPECT_EQ(m.scoringMode, 1);
  EXPECT_EQ(m.maxNumberOfPasses, 1);
  EXPECT_EQ(m.similarityThreshold, 0.5);
  EXPECT_EQ(m.statusPhase, 3050);
  EXPECT_EQ(m.statusIteration, 1);
  EXPECT_EQ(m.qualityMeasure, 3060);
  EXPECT_EQ(m.statusInfoMessage, 0);
  ASSERT_NE(m.segments, nullptr);
  EXPECT_EQ(m.segments->numberOfElements(), 0);
  // The two figures differ on purpose: the list holds no segment yet, while size() already reports
  // 100.
  EXPECT_EQ(m.segments->size(), 100);
  ASSERT_NE(m.supplCatFields, nullptr);
  EXPECT_EQ(m.supplContFields->numberOfElements(), 0);
  // Unlike the supplementary lists, which exist and are empty, this list is still null, so it has
  // to be installed before anything dereferences it.
  EXPECT_EQ(m.activeCatFields, nullptr);
  EXPECT_EQ(m.globalSegment, nullptr);
  EXPECT_EQ(m.exportResult, nullptr);
  EXPECT_EQ(m.fieldWeighting, 0);

  // Field weighting off: three null arrays.
  KROArray<double> placeholder(0.0, 2);
  // The accessor takes the pointers by reference. They start non-null so that a null afterwards
  // can only have come from the call. They point to a local object, which the accessor must not
  // delete.
  KROArray<double>* w[3] = {&placeholder, &placeholder, &placeholder};
  EXPECT_EQ(m.getFieldWeightings(w[0], w[1], w[2]), 0);
  EXPECT_EQ(w[0], nullptr);
  EXPECT_EQ(w[1], nullptr);
  EXPECT_EQ(w[2], nullptr);
  KROArray<KROSContinuousNumericWeight*>* cw = nullptr;
  KROArray<KROSDiscreteNumericWeight*>* dw = nullptr;
  KROArray<KROSDiscreteNonNumericWeight*>* kw = nullptr;
  EXPECT_EQ(m.getValueWeightings(cw, dw, kw), 0);
  EXPECT_EQ(cw, nullptr);
}

TEST(KROSSegmentationModel, DistanceUnitsByFieldType) {
  KROTestMessages messages;
  short rc = 0;
  KROSSegmentationModel m(rc, KRO_USE_APPLICATION);
  // A missing unit array is no error: the result is 0.0, and the check for an empty message text
  // further down covers this call too.
  EXPECT_EQ(m.getDistUnit(KRO_FIELD_CONTINUOUS, 0), 0.0);  // no units yet
  m.contDistanceUnits = new KROArray<double>(0.0, 2);
  m.contDistanceUnits->addAsLast(2.5);
  m.discDistanceUnits = new KROArray<double>(0.0, 2);
  m.discDistanceUnits->addAsLast(1.0);
  m.discDistanceUnits->addAsLast(4.0);
  // The index counts within the list of the given field type, not across all fields: index 1 of
  // the discrete numeric units is their second entry, 4.0.
  EXPECT_EQ(m.getDistUnit(KRO_FIELD_CONTINUOUS, 0), 2.5);
  EXPECT_EQ(m.getDistUnit(KRO_FIELD_DISCRETE_NUMERIC, 1), 4.0);
  EXPECT_TRUE(messages.take().empty());
  // Categorical fields have no distance unit. The call answers -1.0, which differs from the 0.0
  // for units not yet set, and issues message 3109.
  EXPECT_EQ(m.getDistUnit(KRO_FIELD_CATEGORICAL, 0), -1.0);
  const std::string text = messages.take();
  EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{3109});
  // The message gives the field type as a number. The blank after the 0 makes the match cover the
  // whole number.
  EXPECT_NE(text.find("field type 0 "), std::string::npos) << text;
}

TEST(KROSSegmentationModel, OneIntegralTablePerActiveContinuousField) {
  KROTestClusterModel t;
  t.tables();
  // Without a continuous field the list is empty rather than null.
  ASSERT_NE(t.model.integralTables, nullptr);
  EXPECT_EQ(t.model.integralTables->numberOfElements(), 0);

  // The last argument is the distance unit. Fields keep the order in which they are added, so
  // table 0 belongs to unit 2.0 and table 1 to 0.5, as in units[] below.
  t.continuous("a", 4, 0, 10, 2.0);
  t.continuous("b", 4, 0, 10, 0.5);
  t.tables();  // again: the tables made before go
  ASSERT_EQ(t.model.integralTables->numberOfElements(), 2);
  // One base table serves every field; only the distance unit differs from one field table to the
  // next.
  std::unique_ptr<double[]> base(createGaussIntegralTable());
  const double units[] = {2.0, 0.5};
  for (long i = 0; i < 2; ++i) {
    std::unique_ptr<double[]> expected(createFieldIntegralTable(base.get(), units[i]));
    // Borrowed from the model, which releases it, so it stays a plain pointer.
    const double* table = t.model.integralTables->get(i);
    // The doubles are compared exactly, without a tolerance: the model's table has to equal what
    // createFieldIntegralTable gives for the same base and unit.
    for (long k = 0; k < kroGaussFieldTableSize; ++k)
      ASSERT_EQ(table[k], expected[k]) << i << " " << k;
  }
}

// Every member the model owns, filled: the sanitizer build finds what the
// destructor leaves behind.
TEST(KROSSegmentationModel, ReleasesWhatItOwns) {
  KROTestClusterModel t;
  KROCategoricalField& colour = t.categorical("colour");
  KRONumericField& rooms = t.discreteNumeric("rooms", {1, 2}, 1.0);
  t.continuous("age", 4, 0, 100, 5.0);
  t.tables();
  KROSSegmentationModel& m = t.model;
  // Makes a new list with a new string on each call. The model releases all four name lists, so a
  // single list shared by the four members would be freed four times.
  auto names = [] {
    auto* a = new KROArray<char*>(nullptr, 2);
    a->addAsLast(kroNewStr("colour"));
    return a;
  };
  m.activeFieldNames = names();
  m.supplementaryFieldNames = names();
  m.statisticsFieldNames = names();
  m.outputFieldNames = names();
  // The output fields the model made are its own; the list borrows them.
  m.clusterField = new KROCategoricalField("cluster", 10, KRO_FIELD_CATEGORICAL);
  m.outputFields = new KROArray<KROField*>(nullptr, 2);
  m.outputFields->addAsLast(m.clusterField);
  m.activeCatStatistics = new KROArray<KRODiscreteStatistics*>(nullptr, 2);
  // The same statistics object is reachable through the field and through this list, so only one
  // of the two paths may release it.
  m.activeCatStatistics->addAsLast(colour.discreteStatistics);
  m.activeDiscNumStatistics = new KROArray<KRODiscreteStatistics*>(nullptr, 2);
  m.activeContStatistics = new KROArray<KROContinuousStatistics*>(nullptr, 2);
  m.supplCatStatistics = new KROArray<KRODiscreteStatistics*>(nullptr, 2);
  m.supplDiscNumStatistics = new KROArray<KRODiscreteStatistics*>(nullptr, 2);
  m.supplContStatistics = new KROArray<KROContinuousStatistics*>(nullptr, 2);
  t.segment();
  m.nextSegments = new KROArray<KROSSegment*>(nullptr, 2);
  // The field lists are passed by dereferencing them and must exist by now, which the fixture's
  // fields have seen to. The distance units are passed as pointers.
  m.nextSegments->addAsLast(new KROSSegment(
      t.rc, *m.activeContFields, *m.activeDiscNumFields, *m.activeCatFields, *m.supplContFields,
      *m.supplDiscNumFields, *m.supplCatFields, m.contDistanceUnits, m.discDistanceUnits, &m));
  // A separate object, although its arguments equal those above: one segment held by both members
  // would be released twice.
  m.globalSegment = new KROSSegment(
      t.rc, *m.activeContFields, *m.activeDiscNumFields, *m.activeCatFields, *m.supplContFields,
      *m.supplDiscNumFields, *m.supplCatFields, m.contDistanceUnits, m.discDistanceUnits, &m);
  m.catFieldWeights = new KROArray<double>(1.0, 2);
  m.discNumFieldWeights = new KROArray<double>(1.0, 2);
  m.contFieldWeights = new KROArray<double>(1.0, 2);
  m.catWeightingTypes = new KROArray<KRO_WeightingType>(KRO_WEIGHTING_NONE, 2);
  m.discNumWeightingTypes = new KROArray<KRO_WeightingType>(KRO_WEIGHTING_NONE, 2);
  m.contWeightingTypes = new KROArray<KRO_WeightingType>(KRO_WEIGHTING_NONE, 2);
  // This object and the histogram below are declared after t and so are destroyed before the
  // model. The weights may read them while being built, but must not touch them when released.
  KRODiscreteStatistics counts;
  m.catValueWeights = new KROArray<KROSDiscreteNonNumericWeight*>(nullptr, 2);
  m.catValueWeights->addAsLast(new KROSDiscreteNonNumericWeight(&m, counts, KRO_WEIGHTING_INFO, 0));
  m.discNumValueWeights = new KROArray<KROSDiscreteNumericWeight*>(nullptr, 2);
  m.discNumValueWeights->addAsLast(new KROSDiscreteNumericWeight(
      &m, 1.0, counts, rooms, KRO_WEIGHTING_PROB, m.distanceMatrices->get(0)));
  m.contValueWeights = new KROArray<KROSContinuousNumericWeight*>(nullptr, 2);
  // Four buckets of width 25 cover the range from 0 to 100.
  KROContinuousStatistics histogram(4, 25.0, 0.0, 100.0, KRO_WIDTH_ABSOLUTE);
  m.contValueWeights->addAsLast(
      new KROSContinuousNumericWeight(&m, 5.0, histogram, KRO_WEIGHTING_PROB, 0, 1, 0));
  m.valueMappingFlags = new KROArray<int>(0, 2);
  m.valueMappings = new KROArray<KROTriangularMatrix*>(nullptr, 2);
  m.valueMappings->addAsLast(new KROTriangularMatrix(2));
  m.catSimilarityMatrices = new KROArray<KROSimilarityMatrix*>(nullptr, 2);
  m.catSimilarityMatrices->addAsLast(new KROSimilarityMatrix(&colour));
  m.discNumSimilarityMatrices = new KROArray<KROSimilarityMatrix*>(nullptr, 2);
  m.discNumSimilarityMatrices->addAsLast(new KROSimilarityMatrix(&rooms));
  m.segmentSimilarityMatrix = new KROTriangularMatrix(1);
  m.segmentBalanceMatrix = new KROTriangularMatrix(1);
  m.inputFileName = kroNewStr("model.dat");
  m.outputFileName = kroNewStr("model.xml");
  // The release itself runs after this line, when t goes out of scope. A mistake there shows as a
  // crash or a sanitizer report, not as a failed expectation.
  SUCCEED();
}

}  // namespace
