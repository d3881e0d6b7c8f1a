// The PMML ClusteringModel document of a clustering result: the document of
// a result read from a legacy file, byte for byte, the parts that depend on
// result type, fields and clusters, and the savers' failures.
#include "libdatacore/results/KRODClusteringResult.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "libdatacore/datamodel/KRODNormalizedField.h"
#include "libdatacore/foundation/KRODSymmMatrix.h"
#include "libdatacore/results/KRODCluster.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

std::string dataFile(const std::string& name) {
  return std::string(KRO_TEST_DATA_DIR) + "/results/" + name;
}

long occurrences(const std::string& text, const std::string& part) {
  long n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
  }
  return names;
}

// The document saveResultsXML writes into a string, at precision 16.
std::string document(const KRODClusteringResult& r, short expected = 0) {
  std::ostringstream out;
  out.precision(16);
  {
    KROUXMLostream xml(out);
    EXPECT_EQ(r.saveResultsXML(xml), expected);
  }
  return out.str();
}

class ClusteringPMMLTest : public ::testing::Test {
 protected:
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }
  KROTestMessages msgs;
};

// save() on a result read from a legacy file overwrites that file with the
// PMML document.
TEST_F(ClusteringPMMLTest, LegacyResultSavesTheGoldenDocument) {
  KROTestTempDir dir("clupmml");
  const std::string file = dir.path() + "/clusters62.res";
  writeFile(file, readFile(dataFile("clusters62.res")));
  short rc = 0;
  KRODClusteringResult result(rc, file.c_str());
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(result.save(), 0);
  const std::string xml = readFile(file);
  EXPECT_EQ(xml, readFile(dataFile("clusters62.xml")));
  EXPECT_EQ(occurrences(xml, "<ModelStats"), 1);
  EXPECT_EQ(std::system(("xmllint --noout " + file).c_str()), 0);
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"clusters62.res"});

  const std::string other = dir.path() + "/other.xml";
  EXPECT_EQ(result.saveResultsXMLFile(other.c_str()), 0);
  EXPECT_EQ(readFile(other), xml);
  EXPECT_EQ(document(result), xml);
  EXPECT_EQ(reported(), Numbers{});
}

// The document read back by the PMML reader writes the same bytes again.
TEST_F(ClusteringPMMLTest, WrittenDocumentReadsBackToTheSameDocument) {
  const std::string xml = readFile(dataFile("clusters62.xml"));
  KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                  static_cast<unsigned int>(xml.size()), "clusters62.xml"};
  KRODClusteringResult back;
  ASSERT_EQ(back.loadResults(mem, nullptr), 0);
  EXPECT_EQ(document(back), xml);
  EXPECT_EQ(reported(), Numbers{});
}

class BuiltClusteringTest : public ClusteringPMMLTest {
 protected:
  // Fields: a (categorical), n (discrete numeric), s (categorical,
  // supplementary), m (discrete numeric), x (continuous). Three clusters:
  // c0 with a center vector, c1 without, v only for visualization.
  void build(KRO_ResultType type) {
    short rc = 0;
    result = std::make_unique<KRODClusteringResult>(rc, "Built", "built.res");
    result->resultType = type;
    KROTestField* a = fields.categorical("a", {"u", "v"});
    KRONumericField* n = fields.discreteNumeric("n", {1, 2});
    KROTestField* s = fields.categorical("s", {"w"});
    KRONumericField* m = fields.discreteNumeric("m", {3});
    KRONumericField* x = fields.continuous("x", 1, 0, 10, {4});
    auto nl = kroListOf<KRONumericField*>({x});
    auto dl = kroListOf<KROField*>({a, n, s, m});
    auto di = kroListOf<long>({0, -2, -1, -3});
    ASSERT_EQ(result->initialize(nl.get(), dl.get(), nullptr, di.get()), 0);

    auto weights = kroListOf<double>({1, 2, 3, 4});
    result->setDiscrFieldWeights(weights.get());
    auto units = kroListOf<double>({0.5, 0.25});
    result->setDiscrFieldDistanceUnits(units.get());
    auto types = kroListOf<KRO_WeightingType>(
        {KRO_WEIGHTING_NONE, KRO_WEIGHTING_COMP_INFO, KRO_WEIGHTING_INFO, KRO_WEIGHTING_COMP_PROB});
    result->setDiscrValueWeightingTypes(types.get());
    auto contTypes = kroListOf<KRO_WeightingType>({KRO_WEIGHTING_PROB});
    result->setContValueWeightingTypes(contTypes.get());

    auto* tables = new KROArray<KRODSymmMatrix<double>*>(nullptr, 4);
    tables->addAsLast(nullptr);
    tables->addAsLast(nullptr);
    tables->addAsLast(nullptr);
    tables->addAsLast(new KRODSymmMatrix<double>(1));
    result->setSimilarityTables(tables, 1);

    auto* centers = new KROArray<KRODNormalizedField*>(nullptr, 2);
    auto* category = new KRODNormalizedField();
    category->setField(a);
    category->linkToCategory("u");
    centers->addAsLast(category);
    auto* linear = new KRODNormalizedField();
    linear->setField(x);
    linear->setNumMap(0, 0);
    linear->setNumMap(10, 1);
    centers->addAsLast(linear);
    result->setAndManageCenterFields(centers);

    auto* c0 = new KRODCluster(rc, "c0", result.get(), KRO_CLUSTER_APPLICATION_ONLY);
    ASSERT_EQ(rc, 0);
    auto center = kroListOf<double>({1, 0.5});
    c0->setCenterVector(center.get());
    new KRODCluster(rc, "c1", result.get(), KRO_CLUSTER_APPLICATION_ONLY);
    new KRODCluster(rc, "v", result.get(), KRO_CLUSTER_VISUALIZATION_ONLY);
  }

  KROStatsFields fields;
  std::unique_ptr<KRODClusteringResult> result;
};

// The ClusteringFields: supplementary fields left out, similarity scales of
// the discrete numeric fields in turn, compare functions by type and table,
// weighting types; the center fields; only application clusters.
TEST_F(BuiltClusteringTest, FieldsAndClustersOfACenterBasedResult) {
  build(13);
  const std::string xml = document(*result);
  const char* expected[] = {
      "<ClusteringModel modelName=\"Built\" modelClass=\"centerBased\" numberOfClusters=\"2\"\n",
      "><ComparisonMeasure kind=\"distance\"><squaredEuclidean/></ComparisonMeasure\n",
      "><ClusteringField field=\"a\" fieldWeight=\"1\" compareFunction=\"delta\"\n",
      "/><ClusteringField field=\"n\" fieldWeight=\"2\" similarityScale=\"0.5\""
      " compareFunction=\"absDiff\" x-weightingType=\"compInfo\"\n",
      "/><ClusteringField field=\"m\" fieldWeight=\"4\" similarityScale=\"0.25\""
      " compareFunction=\"absDiff\" x-weightingType=\"compProb\"><Comparisons><Matrix",
      "</Comparisons></ClusteringField\n"
      "><ClusteringField field=\"x\" compareFunction=\"absDiff\" x-weightingType=\"prob\"\n",
      "/><CenterFields\n><NormDiscrete field=\"a\" value=\"u\"\n"
      "/><NormContinuous field=\"x\"><LinearNorm orig=\"0\" norm=\"0\"/>"
      "<LinearNorm orig=\"10\" norm=\"1\"/></NormContinuous\n></CenterFields\n",
      "><Cluster name=\"c0\"><Array n=\"2\" type=\"real\"> 1 0.5</Array><Partition name=\"c0\"",
      "><Cluster name=\"c1\"><Partition name=\"c1\" size=\"0\">",
  };
  for (const char* part : expected) EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
  EXPECT_EQ(xml.find("field=\"s\" "), xml.rfind("field=\"s\" "));  // in MiningSchema only
  EXPECT_EQ(occurrences(xml, "<ClusteringField field=\"s\""), 0);
  EXPECT_EQ(occurrences(xml, "<Cluster "), 2);
  EXPECT_EQ(occurrences(xml, "name=\"v\""), 0);
}

TEST_F(BuiltClusteringTest, DistributionBasedCompareFunctions) {
  build(11);
  const std::string xml = document(*result);
  for (const char* part :
       {"modelClass=\"distributionBased\"", "<ComparisonMeasure kind=\"similarity\"><cityBlock/>",
        "<ClusteringField field=\"a\" fieldWeight=\"1\" compareFunction=\"equal\"\n",
        "field=\"n\" fieldWeight=\"2\" similarityScale=\"0.5\" compareFunction=\"gaussSim\"",
        "field=\"m\" fieldWeight=\"4\" similarityScale=\"0.25\" compareFunction=\"table\"",
        "<ClusteringField field=\"x\" compareFunction=\"gaussSim\" x-weightingType=\"prob\""})
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
}

// A type outside 10 to 15 has no model class, comparison measure or compare
// functions; without center fields there is no CenterFields.
TEST_F(BuiltClusteringTest, OtherResultTypeAndNoCenterFields) {
  build(16);
  result->setAndManageCenterFields(nullptr);
  const std::string xml = document(*result);
  EXPECT_NE(xml.find("<ClusteringModel modelName=\"Built\" numberOfClusters=\"2\"\n"),
            std::string::npos);
  for (const char* absent : {"modelClass", "ComparisonMeasure", "compareFunction", "CenterFields"})
    EXPECT_EQ(xml.find(absent), std::string::npos) << absent;
  EXPECT_EQ(occurrences(xml, "<ClusteringField "), 4);
}

// Failures of the savers leave the old file and no temporary file.
TEST_F(BuiltClusteringTest, SaveFailuresKeepTheOldFile) {
  build(10);
  KROTestTempDir dir("clusave");
  const std::string file = dir.path() + "/model.xml";
  writeFile(file, "old");

  result->updateResultFile((dir.path() + "/absent/model.xml").c_str());
  EXPECT_EQ(result->save(), -2);
  EXPECT_EQ(reported(), Numbers{2023});
  EXPECT_EQ(result->saveResultsXMLFile((dir.path() + "/absent/model.xml").c_str()), -2);
  EXPECT_EQ(reported(), Numbers{});

  delete[] result->resultFileName;
  result->resultFileName = nullptr;
  EXPECT_EQ(result->save(), -2);
  EXPECT_EQ(reported(), Numbers{2024});

  // Incomplete statistics stop the document: nothing replaced.
  result->updateResultFile(file.c_str());
  result->discreteFields->get(0)->discreteStatistics->isComplete = 0;
  EXPECT_EQ(result->save(), -2);
  EXPECT_EQ(result->saveResultsXMLFile(file.c_str()), -2);
  EXPECT_EQ(reported(), (Numbers{2025, 2025}));
  EXPECT_EQ(readFile(file), "old");
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"model.xml"});

  // The model name is an attribute value: a line feed in it is escaped.
  result->discreteFields->get(0)->discreteStatistics->isComplete = 1;
  result->updateName("Bu\nilt");
  EXPECT_EQ(result->save(), 0);
  EXPECT_NE(readFile(file).find("modelName=\"Bu&#10;ilt\""), std::string::npos);
}

}  // namespace
