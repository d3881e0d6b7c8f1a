// Documents written by the PMML writers read back: a legacy clustering
// result written as a ClusteringModel document and read again keeps its
// statistics, model parameters and application clusters; the golden
// documents of the writers read without error.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KRODMemData.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/foundation/KROUXMLostream.h"
#include "libdatacore/results/KRODCluster.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

std::string dataFile(const char* name) { return std::string(KRO_TEST_DATA_DIR) + "/results/" + name; }

// Writes the result to a string, which lets two results be compared as whole documents.
std::string document(const KRODClusteringResult& r) {
  std::ostringstream out;
  // The stream's default of six significant digits would round weights and limits before they are
  // read back, and the comparisons would fail.
  out.precision(16);
  {
    // The inner block destroys the XML stream before out.str() is taken, so anything its
    // destructor still writes is part of the text.
    KROUXMLostream xml(out);
    EXPECT_EQ(r.saveResultsXML(xml), 0);
  }
  return out.str();
}

// Callers here accept a return of 0 or more, since a positive value still leaves a usable result;
// only negative ones count as failure.
short load(KRODClusteringResult& result, const std::string& text) {
  const KRODMemData mem{reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<unsigned int>(text.size()), "model.xml"};
  return result.loadResults(mem, nullptr);
}

// Null equals only null, so an array that was absent must not come back as an empty one. The
// ASSERTs return from this function alone: the calling test goes on, and `what` tells which array
// differed.
template <class T>
void expectSameArray(const KROArray<T>* a, const KROArray<T>* b, const char* what) {
  ASSERT_EQ(a == nullptr, b == nullptr) << what;
  if (a == nullptr) return;
  ASSERT_EQ(a->numberOfElements(), b->numberOfElements()) << what;
  for (long i = 0; i < a->numberOfElements(); ++i) EXPECT_EQ(a->get(i), b->get(i)) << what << " " << i;
}

void expectSameContinuous(const KROContinuousStatistics* a, const KROContinuousStatistics* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->nbBuckets, b->nbBuckets);
  double la = 0, ha = 0, lb = 0, hb = 0;
  // Buckets are numbered from 1. Their limits may differ by the few last digits EXPECT_DOUBLE_EQ
  // allows, as they pass through decimal text.
  for (long i = 1; i <= a->nbBuckets; ++i) {
    a->getBucketLimits(i, la, ha);
    b->getBucketLimits(i, lb, hb);
    EXPECT_DOUBLE_EQ(la, lb) << i;
    EXPECT_DOUBLE_EQ(ha, hb) << i;
  }
  // Runs one place further at each end than the limits do: with 3 buckets, limits 1 to 3 but
  // frequencies 0 to 4 are compared. These are counts and must match exactly.
  for (long i = 0; i <= a->nbBuckets + 1; ++i) EXPECT_EQ(a->getFrequency(i), b->getFrequency(i)) << i;
  EXPECT_EQ(a->totalFrequency, b->totalFrequency);
}

TEST(ClusteringRoundTrip, LegacyResultWrittenAndReadBack) {
  KROTestMessages msgs;
  short rc = 0;
  // The constructor reports failure through rc, so rc has to be checked before the object is used.
  const KRODClusteringResult legacy(rc, dataFile("clusters62.res").c_str());
  ASSERT_EQ(rc, 0);
  const std::string xml = document(legacy);
  KRODClusteringResult back;
  ASSERT_GE(load(back, xml), 0) << xml;

  EXPECT_EQ(back.resultType, 10);
  EXPECT_STREQ(back.resultName, legacy.resultName);
  // Only the treatments 2 and 3 have to survive the document. Any other value is compared as 0: a
  // legacy 1 read back as 0 passes, while 2 read back as 3 fails.
  EXPECT_EQ(back.outlierTreatment == 2 || back.outlierTreatment == 3 ? back.outlierTreatment : 0,
            legacy.outlierTreatment == 2 || legacy.outlierTreatment == 3 ? legacy.outlierTreatment : 0);
  ASSERT_EQ(back.discreteFields->numberOfElements(), legacy.discreteFields->numberOfElements());
  ASSERT_EQ(back.numericFields->numberOfElements(), legacy.numericFields->numberOfElements());
  for (long i = 0; i < legacy.discreteFields->numberOfElements(); ++i) {
    const KROField* a = legacy.discreteFields->get(i);
    const KROField* b = back.discreteFields->get(i);
    EXPECT_STREQ(a->name, b->name);
    EXPECT_EQ(a->fieldType, b->fieldType);
    EXPECT_EQ(a->numberOfValues(), b->numberOfValues());
    const long ia = legacy.discreteIndicators->get(i);
    // Indicator -4 comes back as -2; the other values must come back unchanged.
    EXPECT_EQ(back.discreteIndicators->get(i), ia == -4 ? -2 : ia);
    expectSameArray(a->discreteStatistics->frequencies, b->discreteStatistics->frequencies, "freq");
    EXPECT_EQ(a->discreteStatistics->totalFrequency, b->discreteStatistics->totalFrequency);
  }
  for (long i = 0; i < legacy.numericFields->numberOfElements(); ++i) {
    const KRONumericField* a = legacy.numericFields->get(i);
    const KRONumericField* b = back.numericFields->get(i);
    EXPECT_STREQ(a->name, b->name);
    expectSameContinuous(a->continuousStatistics, b->continuousStatistics);
    EXPECT_DOUBLE_EQ(a->continuousStatistics->getMean(), b->continuousStatistics->getMean());
    // The tolerance grows with the value and does not vanish at zero: 1e-6 for a variance of 0,
    // about 1e-4 for one of 100.
    EXPECT_NEAR(a->continuousStatistics->getVariance(), b->continuousStatistics->getVariance(),
                1e-6 * (1 + a->continuousStatistics->getVariance()));
  }
  // The optional arrays are compared with their null state included, since a weight that is not
  // set leaves no array behind.
  expectSameArray(legacy.discrFieldWeights, back.discrFieldWeights, "discrete weights");
  expectSameArray(legacy.contFieldWeights, back.contFieldWeights, "continuous weights");
  expectSameArray(legacy.contFieldDistanceUnits, back.contFieldDistanceUnits, "units");
  expectSameArray(legacy.discrValueWeightingTypes, back.discrValueWeightingTypes, "types");
  expectSameArray(legacy.contValueWeightingTypes, back.contValueWeightingTypes, "types");

  const KROArray<KRODCluster*>* written = legacy.getClusters(KRO_CLUSTER_APPLICATION_ONLY);
  const KROArray<KRODCluster*>* read = back.getClusters(KRO_CLUSTER_APPLICATION_ONLY);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->numberOfElements(), written->numberOfElements());
  // The document holds the application clusters, and reading puts them in both lists. The count is
  // therefore compared with the written application list, not with the legacy visualization list.
  EXPECT_EQ(back.getClusters(KRO_CLUSTER_VISUALIZATION_ONLY)->numberOfElements(),
            written->numberOfElements());
  // Clusters are matched by place, so this loop also checks that their order survives.
  for (long c = 0; c < read->numberOfElements(); ++c) {
    const KRODCluster* a = written->get(c);
    const KRODCluster* b = read->get(c);
    EXPECT_STREQ(a->partitionName, b->partitionName);
    EXPECT_EQ(b->centerVector, nullptr);
    // Statistics are paired by field place, which relies on the field names having been compared
    // in order above.
    for (long i = 0; i < a->discreteStatistics->numberOfElements(); ++i) {
      expectSameArray(a->discreteStatistics->get(i)->frequencies,
                      b->discreteStatistics->get(i)->frequencies, "cluster freq");
    }
    for (long i = 0; i < a->continuousStatistics->numberOfElements(); ++i) {
      expectSameContinuous(a->continuousStatistics->get(i), b->continuousStatistics->get(i));
    }
  }

  // The document written from the result read back is the same document.
  EXPECT_EQ(document(back), xml);
}

TEST(ClusteringRoundTrip, GoldenDocumentsRead) {
  KROTestMessages msgs;
  KRODClusteringResult model;
  EXPECT_GE(load(model, readFile(dataFile("clusters62.xml"))), 0);
  EXPECT_GT(model.partitions->numberOfElements(), 0);

  const std::string stats = readFile(dataFile("bivariate_stats.xml"));
  KRODOMDocument doc;
  const KRODMemData mem{reinterpret_cast<const unsigned char*>(stats.data()),
                        static_cast<unsigned int>(stats.size()), "stats.xml"};
  const KROLangContext context;
  // The document has to be parsed first, as the statistics are read from the parsed tree. This
  // input goes to the basic statistics result directly, not through loadResults.
  ASSERT_GE(KRODOMDocument::parseDocument(mem, 0, &context, doc), 0);
  KRODBasicDescrStatsResult result;
  EXPECT_EQ(result.readDataDictionaryMiningSchemaModelStats(doc), 0);
  EXPECT_GT(result.ownedFields->numberOfElements(), 0);
}

// The document segconv writes for its bundled sample reads back as a
// clustering result of type 10 with both application clusters, writes the
// same document again, and reading it many times leaks nothing.
TEST(ClusteringRoundTrip, ConverterSampleOutputReadsBack) {
  KROTestMessages msgs;
  const std::string xml = readFile(std::string(KRO_TEST_DATA_DIR) + "/cluster/households.xml");
  // An unreadable or empty sample stops the test here, before it can look like a parse error.
  ASSERT_FALSE(xml.empty());
  KRODClusteringResult model;
  ASSERT_GE(load(model, xml), 0);
  EXPECT_EQ(model.resultType, 10);
  ASSERT_NE(model.partitions, nullptr);
  EXPECT_EQ(model.partitions->numberOfElements(), 2);
  // A document read back holds no center vectors (they are not read), so the
  // document written again is the sample's without CenterFields and without
  // each cluster's center Array.
  std::string expected = std::regex_replace(xml, std::regex("/><CenterFields\n(.|\n)*?</CenterFields\n"), "/");
  // regex_replace changes each match, so both clusters lose their Array, and $1 puts the Cluster
  // start tag back. [^<]* cannot run past the closing tag. The pattern names exactly five real
  // values, so a sample with another number would keep its Arrays and the comparison would fail.
  expected = std::regex_replace(expected, std::regex("(<Cluster name=\"[^\"]*\">)<Array n=\"5\" type=\"real\">[^<]*</Array>"), "$1");
  EXPECT_EQ(document(model), expected);

  // The result is created and destroyed in each pass, so memory not released by either the read or
  // the destructor would add up a thousand times.
  for (int i = 0; i < 1000; ++i) {
    KRODClusteringResult again;
    ASSERT_GE(load(again, xml), 0) << i;
  }
}

}  // namespace
