// The clustering result that the model export builds: fields with their
// usage, one cluster per segment with members (named by the segment's
// index), Condorcet values, center fields and vectors, similarities only
// when no segment is left out, weights and types when on, the section's
// matrices lent, and the passes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROSimilarityMatrix.h"
#include "cluster/KROTriangularMatrix.h"
#include "libdatacore/datamodel/KRODNormalizedField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODCluster.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

// The two models differ in what the export has to do: this one has an empty segment that is left
// out, the other keeps all its segments. The directory macros must be string literals, since they
// are joined with the file name at compile time.
const std::string kSample = KRO_TEST_SAMPLES_DIR "/households.res";
const std::string kInterleaved = KRO_TEST_DATA_DIR "/cluster/interleaved62.res";

// Loads a model and exports it on request. Members are destroyed in reverse order, so the model
// goes before the loaded result and the temporary directory goes last; rc comes first because the
// model's constructor uses it.
struct Loaded {
  explicit Loaded(const std::string& file) : model(rc, KRO_USE_APPLICATION) {
    KRODClusteringResult* raw = nullptr;
    // The load code replaces the constructor's code in rc, which the tests check before they
    // build. The result comes back through a raw pointer that the unique_ptr takes over at once.
    rc = model.loadModelV6(file.c_str(), raw, 1);
    result.reset(raw);
  }
  // The export result and its document.
  short build() {
    // The old name is released before its pointer is overwritten. The new one is a heap copy, so
    // it does not depend on the temporary string.
    delete[] model.outputFileName;
    model.outputFileName = kroNewStr((dir.path() + "/out.xml").c_str());
    // The three steps build on each other: the result has to exist before the clusters go in, and
    // the rest follows them. A negative code stops the export at once, while other codes are
    // combined into the one returned.
    short code = model.initResult();
    if (code < 0) return code;
    code = KROMsg::combineRc(code, model.copySegmentsInResult(KRO_CLUSTER_APPLICATION_ONLY));
    if (code < 0) return code;
    return KROMsg::combineRc(code, model.copyRestInResult());
  }
  short rc = 0;
  KROTestTempDir dir{"krosexport"};
  std::unique_ptr<KRODClusteringResult> result;
  KROSSegmentationModel model;
};

// A null array gives an empty vector, so a list that is absent fails the comparison instead of
// crashing the test.
std::vector<double> values(const KROArray<double>* a) {
  std::vector<double> out;
  for (long i = 0; a && i < a->numberOfElements(); ++i) out.push_back(a->get(i));
  return out;
}

TEST(KROSSegmentationModelExport, SampleModelBecomesAResultOfItsClustersWithMembers) {
  KROTestMessages messages;
  Loaded m(kSample);
  ASSERT_EQ(m.rc, 0);
  ASSERT_EQ(m.build(), 0) << messages.take();
  const KRODClusteringResult* r = m.model.exportResult;
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->resultName, "Households");
  EXPECT_EQ(r->resultType, 10);
  EXPECT_EQ(r->outlierTreatment, KRO_OUTLIER_AS_MISSING);
  ASSERT_EQ(r->discreteFields->numberOfElements(), 3);
  EXPECT_STREQ(r->discreteFields->get(0)->name, "ROOMS");
  EXPECT_STREQ(r->discreteFields->get(1)->name, "COLOR");
  EXPECT_STREQ(r->discreteFields->get(2)->name, "REGION");
  // Indicator -1 marks a supplementary field: REGION is listed with the others but has no part in
  // the weights and center vectors below.
  EXPECT_EQ(r->discreteIndicators->get(2), -1);
  ASSERT_EQ(r->numericFields->numberOfElements(), 1);

  // Clusters "0" and "2": the empty one is left out, and with it the
  // cluster similarities.
  EXPECT_EQ(m.model.segmentOmitted, 1);
  // Position and name differ once a segment is left out: the cluster at position 1 is named "2"
  // after its segment, so a lookup by name must not assume that the two agree.
  KROArray<KRODCluster*>* clusters = r->getClusters(KRO_CLUSTER_APPLICATION_ONLY);
  ASSERT_NE(clusters, nullptr);
  ASSERT_EQ(clusters->numberOfElements(), 2);
  EXPECT_STREQ(clusters->get(0)->partitionName, "0");
  EXPECT_STREQ(clusters->get(1)->partitionName, "2");
  EXPECT_EQ(clusters->get(0)->getFrequency(), 6);
  EXPECT_EQ(clusters->get(1)->getFrequency(), 4);
  EXPECT_EQ(r->clusterSimilarities.getNbRows(), 0);

  // Condorcet values of the clusters (worked out in households_measures.py)
  // and of the model; those of the fields stay 0.0 for a converted model.
  EXPECT_NEAR(clusters->get(0)->clusterValue, 0.63190909123905992, 1e-14);
  EXPECT_NEAR(clusters->get(1)->clusterValue, 0.6292807588236663, 1e-14);
  EXPECT_NEAR(clusters->get(1)->discrFieldCondorcetValues->get(0), 0.74999999998239053, 1e-14);
  EXPECT_NEAR(clusters->get(1)->discrFieldCondorcetValues->get(1), 0.625, 1e-14);
  EXPECT_NEAR(clusters->get(1)->contFieldCondorcetValues->get(0), 0.47307816930499635, 1e-14);
  EXPECT_NEAR(r->modelCondorcetValue, 0.63106910871455268, 1e-14);
  EXPECT_EQ(values(r->discrFieldCondorcetValues), (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(values(r->contFieldCondorcetValues), (std::vector<double>{0.0}));

  // Centers: INCOME mean, ROOMS mean value, COLOR shares red, green, blue.
  EXPECT_EQ(values(clusters->get(0)->centerVector),
            (std::vector<double>{185.0 / 6.0, 1.5, 4.0 / 6.0, 2.0 / 6.0, 0.0}));
  // A vector has one entry for each numeric field and one for each category of COLOR, 1 + 1 + 3 =
  // 5. Here one of the four members is green and three are blue, which gives 0.25 and 0.75.
  EXPECT_EQ(values(clusters->get(1)->centerVector),
            (std::vector<double>{67.5, 3.5, 0.0, 0.25, 0.75}));
  ASSERT_NE(r->centerFields, nullptr);
  // The center fields run parallel to the center vectors, so entry i names what entry i of a
  // vector measures; red at 2 and blue at 4 match the shares above.
  ASSERT_EQ(r->centerFields->numberOfElements(), 5);
  const KRODNormalizedField* income = r->centerFields->get(0);
  // The two lists are read in pairs: income 10 maps to 0 and income 90 to 1.
  EXPECT_EQ(values(&income->originals), (std::vector<double>{10.0, 90.0}));
  EXPECT_EQ(values(&income->normalized), (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(values(&r->centerFields->get(1)->originals), (std::vector<double>{1.0, 4.0}));
  EXPECT_STREQ(r->centerFields->get(2)->category, "red");
  EXPECT_STREQ(r->centerFields->get(4)->category, "blue");

  EXPECT_EQ(r->nbOfPasses, 3);
  // Discrete lists put the discrete numeric fields before the categorical ones, so 2.0 belongs to
  // ROOMS and 0.5 to COLOR.
  EXPECT_EQ(values(r->discrFieldWeights), (std::vector<double>{2.0, 0.5}));
  EXPECT_EQ(values(r->contFieldWeights), (std::vector<double>{1.5}));
  ASSERT_NE(r->discrValueWeightingTypes, nullptr);
  EXPECT_EQ(r->discrValueWeightingTypes->get(1), KRO_WEIGHTING_PROB);
  // Distance units exist for numeric fields alone, so this list has one entry and does not run
  // parallel to the weights.
  EXPECT_EQ(values(r->discrFieldDistanceUnits), (std::vector<double>{1.0}));
  EXPECT_EQ(values(r->contFieldDistanceUnits), (std::vector<double>{20.0}));

  // The section's matrix, lent: none for ROOMS, COLOR's own.
  ASSERT_NE(r->similarityTables, nullptr);
  ASSERT_EQ(r->similarityTables->numberOfElements(), 2);
  EXPECT_EQ(r->similarityTables->get(0), nullptr);
  // The pointers are compared, not the contents. Index 1 here is index 0 in the model, because
  // ROOMS takes the first place in the combined list.
  EXPECT_EQ(r->similarityTables->get(1), m.model.catSimilarityMatrices->get(0));
  // The result must not free these tables, and they can be used through it only as long as the
  // model keeps them.
  EXPECT_EQ(r->ownsSimilarityTables, 0);
}

TEST(KROSSegmentationModelExport, NoSegmentLeftOutCarriesTheSimilaritiesAndNoWeightsWhenOff) {
  KROTestMessages messages;
  Loaded m(kInterleaved);
  ASSERT_EQ(m.rc, 0);
  // Both switches are turned off after loading and before the export, which is when they are read.
  m.model.fieldWeighting = 0;
  m.model.valueWeighting = 0;
  ASSERT_EQ(m.build(), 0) << messages.take();
  const KRODClusteringResult* r = m.model.exportResult;
  EXPECT_EQ(m.model.segmentOmitted, 0);
  ASSERT_EQ(r->clusterSimilarities.getNbRows(), 2);
  // getValue counts from 1 and getElement from 0, so (2, 1) is element (1, 0). The triangular
  // matrix holds a pair once, and the export fills both halves from it.
  EXPECT_EQ(r->clusterSimilarities.getValue(2, 1), m.model.segmentSimilarityMatrix->getElement(1, 0));
  EXPECT_EQ(r->clusterSimilarities.getValue(1, 2), m.model.segmentSimilarityMatrix->getElement(1, 0));
  EXPECT_EQ(r->clusterSimilarities.getValue(2, 2), m.model.segmentSimilarityMatrix->getElement(1, 1));
  // With weighting off the lists are null and not empty, so a reader has to check the pointer
  // first.
  EXPECT_EQ(r->discrFieldWeights, nullptr);
  EXPECT_EQ(r->discrValueWeightingTypes, nullptr);
  EXPECT_EQ(r->nbOfPasses, 2);
  // The discrete numeric field's matrix comes first, the categorical field
  // has none.
  ASSERT_EQ(r->similarityTables->numberOfElements(), 2);
  EXPECT_NE(r->similarityTables->get(0), nullptr);
  EXPECT_EQ(r->similarityTables->get(1), nullptr);
  // Numeric list: the active INCOME, then the supplementary AGE.
  EXPECT_STREQ(r->numericFields->get(0)->name, "INCOME");
  EXPECT_STREQ(r->numericFields->get(1)->name, "AGE");
  EXPECT_EQ(r->numericIndicators->get(1), -1);
}

TEST(KROSSegmentationModelExport, NoPassesIsRefused) {
  KROTestTempDir dir("krosexport");
  KROTestMessages messages;
  std::string text = readFile(kSample);
  // The neighbouring line and the line breaks make the match cover whole lines, so that the pass
  // count 3 is hit and not some other 3.
  const std::string passes = "\n0.1\n3\n";
  // Without this check a missing text would hand npos to replace, which throws.
  ASSERT_NE(text.find(passes), std::string::npos);
  text.replace(text.find(passes), passes.size(), "\n0.1\n0\n");
  writeFile(dir.path() + "/nopasses.res", text);
  Loaded m(dir.path() + "/nopasses.res");
  // Loading accepts a model with no passes; the refusal comes from the export.
  ASSERT_EQ(m.rc, 0);
  // Drops what loading may have reported, so the numbers checked below come from the export alone.
  messages.take();
  EXPECT_EQ(m.build(), -2);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2079});
}

}  // namespace
