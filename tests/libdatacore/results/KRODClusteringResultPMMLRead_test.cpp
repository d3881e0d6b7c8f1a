// Reading a PMML ClusteringModel document into a clustering result: the
// model's parameters at their fields' places, similarity tables, clusters in
// both lists; hostile documents give their code and messages without a
// crash or a leak.
#include "libdatacore/results/KRODClusteringResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KRODMemData.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/results/KRODCluster.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

// Reads the file anew on each call and returns a string, so each test can edit its copy without
// touching what another test sees.
std::string fixture() {
  return readFile(std::string(KRO_TEST_DATA_DIR) + "/results/clustering.xml");
}

// Changes the first occurrence only. If `from` is not found the expectation fails but the
// unchanged text still comes back, so the calling test runs on with an unedited document.
std::string edit(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// text without the part from `from` up to and including `to`.
std::string cut(std::string text, const std::string& from, const std::string& to) {
  const size_t a = text.find(from);
  // The search for `to` starts at `from`, so the nearest end tag after it is taken. A `from` that
  // is not found makes b npos as well, so the one check on b covers both strings.
  const size_t b = a == std::string::npos ? a : text.find(to, a);
  EXPECT_NE(b, std::string::npos) << from;
  if (b != std::string::npos) text.erase(a, b + to.size() - a);
  return text;
}

short load(KRODClusteringResult& result, const std::string& text) {
  // The buffer is handed over as a pointer and a byte count, so the bytes stay those of `text`,
  // which outlives the call. The count leaves out the terminating null.
  const KRODMemData mem{reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<unsigned int>(text.size()), "model.xml"};
  return result.loadResults(mem, nullptr);
}

// A null list counts as 0, so a read that failed before building any list can be compared with the
// expected number like any other.
long count(const KROArray<KRODCluster*>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

class ClusteringReadTest : public ::testing::Test {
 protected:
  // Hands out the message numbers gathered since the previous call. Tests that load twice before
  // calling it get the numbers of both loads in one list, and the loop over the cases needs each
  // call to start from nothing.
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }
  KROTestMessages msgs;
};

TEST_F(ClusteringReadTest, ReadsModelParametersAndClusters) {
  KRODClusteringResult result;
  ASSERT_EQ(load(result, fixture()), 0);
  // "table" is not the compare function expected for a categorical field.
  EXPECT_EQ(reported(), Numbers{2507});
  EXPECT_EQ(result.resultType, 10);
  EXPECT_STREQ(result.resultName, "shoppers");
  EXPECT_EQ(result.formatVersion, 6.2);

  // The ASSERT lines guard the dereferences that follow: a null array ends the test here instead
  // of crashing it. Place 0 is color and place 1 is kids.
  ASSERT_NE(result.discrFieldWeights, nullptr);
  EXPECT_EQ(result.discrFieldWeights->numberOfElements(), 2);
  EXPECT_EQ(result.discrFieldWeights->get(0), 1.5);
  EXPECT_EQ(result.discrFieldWeights->get(1), 2.0);
  ASSERT_NE(result.discrValueWeightingTypes, nullptr);
  EXPECT_EQ(result.discrValueWeightingTypes->get(0), 1);
  EXPECT_EQ(result.discrValueWeightingTypes->get(1), 4);
  // This array does not share its places with the weights. kids has place 1 in discrFieldWeights,
  // but its unit 0.5 stands at place 0 here, because color, being categorical, takes no place.
  ASSERT_NE(result.discrFieldDistanceUnits, nullptr);
  EXPECT_EQ(result.discrFieldDistanceUnits->numberOfElements(), 1);  // kids only
  EXPECT_EQ(result.discrFieldDistanceUnits->get(0), 0.5);
  ASSERT_NE(result.contFieldWeights, nullptr);
  EXPECT_EQ(result.contFieldWeights->numberOfElements(), 1);  // income is supplementary
  EXPECT_EQ(result.contFieldWeights->get(0), 0.75);
  EXPECT_EQ(result.contFieldDistanceUnits->get(0), 7.0);
  // When no field gives a value the array is left null; it is not an empty array. Code that uses
  // these arrays has to check for that.
  EXPECT_EQ(result.contValueWeightingTypes, nullptr);

  ASSERT_NE(result.similarityTables, nullptr);
  // Similarity tables do keep the places of the discrete fields: color has its 3 by 3 table at
  // place 0, and kids, without a table, has a null at place 1.
  KRODSymmMatrix<double>* table = result.similarityTables->get(0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->getNbRows(), 3);
  EXPECT_EQ(table->getElement(2, 0), 0.25);
  EXPECT_EQ(table->getElement(1, 1), 1.0);
  EXPECT_EQ(result.similarityTables->get(1), nullptr);

  ASSERT_EQ(count(result.getClusters(KRO_CLUSTER_APPLICATION_ONLY)), 2);
  // Both lists report two clusters while partitions holds two in total, not four, so a cluster
  // that appears in both lists is counted once there.
  ASSERT_EQ(count(result.getClusters(KRO_CLUSTER_VISUALIZATION_ONLY)), 2);
  ASSERT_EQ(result.partitions->numberOfElements(), 2);
  const KRODCluster* c1 = result.getClusters(KRO_CLUSTER_APPLICATION_ONLY)->get(0);
  EXPECT_STREQ(c1->partitionName, "c1");
  EXPECT_EQ(c1->centerVector, nullptr);
  EXPECT_EQ(c1->clusterValue, 0.0);
  // c1 lists the color counts 3 2 0, so place 1 holds 2. Frequencies of discrete values are
  // counted from 0, in the order of the Array.
  EXPECT_EQ(c1->discreteStatistics->get(0)->frequencies->get(1), 2);
  EXPECT_EQ(c1->continuousStatistics->get(0)->getFrequency(2L), 3);
  EXPECT_EQ(c1->continuousStatistics->get(1)->getFrequency(1L), 1);
  EXPECT_STREQ(result.getClusters(KRO_CLUSTER_APPLICATION_ONLY)->get(1)->partitionName, "c2");

  // Read again into the same result: the first read's content is replaced.
  ASSERT_EQ(load(result, fixture()), 0);
  // Reading that added to the old content instead of replacing it would give 4 here and in
  // partitions.
  EXPECT_EQ(count(result.getClusters(KRO_CLUSTER_APPLICATION_ONLY)), 2);
  EXPECT_EQ(result.partitions->numberOfElements(), 2);
}

// Elements in another order than the writer's give the same result.
TEST_F(ClusteringReadTest, ElementOrderDoesNotMoveValues) {
  // The unshuffled read is the reference. The c1 statistics of the shuffled document are compared
  // with it further down, so the test need not repeat the numbers of the data file.
  KRODClusteringResult plain;
  ASSERT_EQ(load(plain, fixture()), 0);

  const std::string f = fixture();
  // c1's PartitionFieldStats in reverse order, with Extensions among them.
  const size_t pStart = f.find("<PartitionFieldStats", f.find("<Partition name=\"c1\""));
  // End of c1's own block. It keeps the loop below from collecting the statistics of c2, which use
  // the same element names.
  const size_t pEnd = f.find("</Partition>", pStart);
  std::vector<std::string> stats;
  // Each pass copies one whole element and jumps to the next start tag. After c1's last element
  // that tag lies in c2, beyond pEnd, which ends the loop.
  for (size_t at = pStart; at < pEnd;) {
    const size_t end = f.find("</PartitionFieldStats>", at) + std::string("</PartitionFieldStats>").size();
    stats.push_back(f.substr(at, end - at));
    at = f.find("<PartitionFieldStats", end);
    if (at == std::string::npos) break;
  }
  // One element for each of the four fields. The next line indexes stats[0] to stats[3], so
  // another count must stop the test first.
  ASSERT_EQ(stats.size(), 4u);
  const std::string reversed = stats[3] + "<Extension/>" + stats[2] + stats[1] + "<Extension/>" + stats[0];
  // Joins the text before the first element, the reversed elements, and the text after the last
  // one. rfind searches backwards from pEnd, so the tail begins right behind c1's last closing tag
  // and still contains its Partition end tag.
  std::string shuffled = f.substr(0, pStart) + reversed + f.substr(f.rfind("</PartitionFieldStats>", pEnd) +
                                                                   std::string("</PartitionFieldStats>").size());
  // ClusteringFields: kids before color; MiningFields: color last.
  const size_t colorAt = shuffled.find("<ClusteringField field=\"color\"");
  const size_t kidsAt = shuffled.find("<ClusteringField field=\"kids\"");
  // The first "/>" after the start closes the element, which holds only while the ClusteringField
  // of kids has no child elements. The 2 is the length of "/>".
  const size_t kidsEnd = shuffled.find("/>", kidsAt) + 2;
  const std::string kids = shuffled.substr(kidsAt, kidsEnd - kidsAt);
  // Erase first, then insert: color stands before kids in the data file, so removing kids leaves
  // colorAt valid. With the two the other way round, colorAt would point to the wrong text.
  shuffled.erase(kidsAt, kidsEnd - kidsAt);
  shuffled.insert(colorAt, kids);
  shuffled = edit(shuffled, "<MiningField name=\"color\"/>", "");
  shuffled = edit(shuffled, "<MiningField name=\"income\"",
                  "<MiningField name=\"color\"/><MiningField name=\"income\"");

  KRODClusteringResult result;
  ASSERT_EQ(load(result, shuffled), 0);
  // One 2507 from each of the two loads, since reported() was not called in between.
  EXPECT_EQ(reported(), (Numbers{2507, 2507}));
  // color keeps weight 1.5 at place 0 although its ClusteringField now follows that of kids and
  // its MiningField has moved. A reader that numbered fields as it met them would give 2.0 here.
  EXPECT_EQ(result.discrFieldWeights->get(0), 1.5);
  EXPECT_EQ(result.discrFieldWeights->get(1), 2.0);
  EXPECT_EQ(result.discrFieldDistanceUnits->get(0), 0.5);
  EXPECT_NE(result.similarityTables->get(0), nullptr);
  const KRODCluster* a = plain.getClusters(KRO_CLUSTER_APPLICATION_ONLY)->get(0);
  const KRODCluster* b = result.getClusters(KRO_CLUSTER_APPLICATION_ONLY)->get(0);
  // c1's statistics were reversed and mixed with Extensions, so equal values show that they are
  // placed by field name and not by position.
  EXPECT_EQ(b->discreteStatistics->get(0)->frequencies->get(0),
            a->discreteStatistics->get(0)->frequencies->get(0));
  EXPECT_EQ(b->continuousStatistics->get(0)->getFrequency(2L),
            a->continuousStatistics->get(0)->getFrequency(2L));
}

struct Case {
  // Shown when a case fails, and also compared with "no Cluster" in the loop to select the stderr
  // check. Renaming that case alone would silently drop the check.
  const char* what;
  std::string text;
  // In the cases below, 0 goes with a complete read, 1 with a cluster left out and -2 with a
  // failure.
  short rc;
  Numbers messages;
  long clusters;  // clusters read, -1: not looked at
};

TEST_F(ClusteringReadTest, HostileAndDeviatingDocuments) {
  const std::string f = fixture();
  // The counts agree with each other: 3 + 2 + 0 valid and 1 invalid make the total of 6. Put in
  // place of the statistics of kids, this element gives color twice and kids not at all.
  const std::string c1Color =
      "<PartitionFieldStats field=\"color\"><Counts totalFreq=\"6\" invalidFreq=\"1\"/><Array "
      "n=\"3\" type=\"int\"> 3 2 0</Array></PartitionFieldStats>";
  const std::string matrix = "<Matrix kind=\"symmetric\" nbRows=\"3\"";
  // The edits keep the XML well formed, except where the parser itself is tested: "no
  // ClusteringModel" renames start and end tag together, as one alone would be a parse error with
  // other messages. A document without modelClass expects the same numbers as a center-based one,
  // so that is the default. A result of -2 does not mean that nothing was kept: with a bad cluster
  // before a good one, reading goes on and the good one stays in both counts.
  const Case cases[] = {
      {"no ClusteringModel", edit(edit(f, "<ClusteringModel ", "<Model "), "</ClusteringModel>", "</Model>"),
       -2, {}, 0},
      {"no DataDictionary", edit(edit(f, "<DataDictionary numberOfFields=\"4\">", "<Dictionary>"), "</DataDictionary>", "</Dictionary>"), -2,
       {}, -1},
      {"center-based", edit(f, "modelClass=\"distributionBased\"", "modelClass=\"centerBased\""), 0,
       {2505, 2506, 2507, 2507, 2507}, 2},
      {"no modelClass", edit(f, "modelClass=\"distributionBased\"", ""), 0,
       {2505, 2506, 2507, 2507, 2507}, 2},
      {"measure without kind or child",
       edit(f, "<ComparisonMeasure kind=\"similarity\"><Extension/><cityBlock/></ComparisonMeasure>",
            "<ComparisonMeasure><Extension/></ComparisonMeasure>"),
       0, {2505, 2506, 2507}, 2},
      {"table of kind any", edit(f, matrix, "<Matrix nbRows=\"3\""), 0, {2507, 2509}, 2},
      {"table with wrong nbRows", edit(f, matrix, "<Matrix kind=\"symmetric\" nbRows=\"4\""), 0,
       {2507, 2509}, 2},
      {"MatCell out of range", edit(f, "row=\"2\" col=\"0\"", "row=\"7\" col=\"0\""), 0, {2507, 2509}, 2},
      {"no Cluster", cut(cut(f, "<Cluster name=\"c1\">", "</Cluster>"), "<Cluster name=\"c2\">", "</Cluster>"), -2, {2507}, -1},
      {"Cluster without Partition", cut(f, "<Partition name=\"c1\"", "</Partition>"), 1, {2507, 2512}, 1},
      {"unnamed Cluster without Partition",
       edit(cut(f, "<Partition name=\"c1\"", "</Partition>"), "<Cluster name=\"c1\">", "<Cluster>"), 1,
       {2507, 2512}, 1},
      {"bad cluster before a good one",
       edit(f, "<PartitionFieldStats field=\"color\"", "<PartitionFieldStats field=\"cats\""), -2, {2507}, 1},
      {"one field twice, another missing",
       edit(f, "<PartitionFieldStats field=\"kids\"><Counts totalFreq=\"3\" invalidFreq=\"0\"/><Array n=\"3\" type=\"int\"> 1 1 1</Array></PartitionFieldStats>",
            c1Color),
       -2, {2507, 2070}, 1},
      {"negative partition frequency", edit(f, " 3 2 0<", " 3 -2 0<"), -2, {2507, 2110, 2051}, 1},
      {"interval limits that go down",
       edit(f, "leftMargin=\"20\" rightMargin=\"30\"", "leftMargin=\"20\" rightMargin=\"15\""), -2,
       {1293}, 0},
      {"repeated value", edit(f, "<Value value=\"blue\"/>", "<Value value=\"red\"/>"), -2, {2510}, 0},
      {"field named twice", edit(f, "name=\"income\" optype", "name=\"age\" optype"), -2, {2511}, 0},
      {"unknown MiningField", edit(f, "<MiningField name=\"kids\"/>", "<MiningField name=\"cats\"/>"), -2,
       {}, 0},
      {"Extension before ModelStats", edit(f, "    <ModelStats>", "    <Extension/><ModelStats>"), 0,
       {2507}, 2},
      {"ClusteringField of an unknown field",
       edit(f, "<ClusteringField field=\"age\"", "<ClusteringField field=\"cats\""), 0, {2507}, 2},
      {"external entity",
       edit(f, "<PMML version=\"1.1\">",
            "<!DOCTYPE PMML [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><PMML version=\"1.1\">&x;"),
       -2, {2497}, 0},
  };
  // Each case starts with an empty result, so clusters or messages from one document cannot count
  // for the next.
  for (const Case& c : cases) {
    KRODClusteringResult result;
    // GoogleTest allows one stderr capture at a time. The check before GetCapturedStderr is
    // therefore an EXPECT: an ASSERT that returned early would leave the capture open.
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(result, c.text), c.rc) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    Numbers got = reported();
    // The statistics constructors may lead with the line naming the field.
    const bool named = std::find(c.messages.begin(), c.messages.end(), 2110L) != c.messages.end();
    if (!named) {
      // Drops 2110 and 2109 and keeps the order of the rest, so {2507, 2110, 2070} compares equal
      // to {2507, 2070}. A case that lists 2110 itself skips this and is compared in full.
      got.erase(std::remove_if(got.begin(), got.end(), [](long n) { return n == 2110 || n == 2109; }),
                got.end());
    }
    EXPECT_EQ(got, c.messages) << c.what;
    if (c.clusters >= 0) {
      EXPECT_EQ(count(result.getClusters(KRO_CLUSTER_APPLICATION_ONLY)), c.clusters) << c.what;
      // partitions may still be null after a failed read and then counts as 0. It must agree with
      // the application list even when the read fails halfway.
      EXPECT_EQ(result.partitions != nullptr ? result.partitions->numberOfElements() : 0, c.clusters)
          << c.what;
    }
    // Only this case compares stderr, to the exact text with its blank line. For the others the
    // output is captured and ignored.
    if (std::string(c.what) == "no Cluster") {
      EXPECT_EQ(err, "No Cluster tag\n\n");
    }
  }
}

TEST_F(ClusteringReadTest, PlacesAndWarningsOfClusteringFields) {
  const std::string f = fixture();
  {
    // The remaining cluster takes the first id.
    KRODClusteringResult result;
    ASSERT_EQ(load(result, cut(f, "<Partition name=\"c1\"", "</Partition>")), 1);
    // No gap is left for the dropped c1: c2 moves from place 1 to place 0.
    EXPECT_STREQ(result.partitions->get(0)->partitionName, "c2");
    EXPECT_EQ(reported(), (Numbers{2507, 2512}));
  }
  {
    // No weight for the first active field: a 0.0 gap; a scale on a
    // categorical field and a weight on a supplementary one store nothing;
    // "-1" is taken as absent.
    std::string t = edit(f, "field=\"color\" fieldWeight=\"1.5\"", "field=\"color\" similarityScale=\"3\"");
    t = edit(t, "field=\"age\" fieldWeight=\"0.75\"", "field=\"age\" fieldWeight=\"-1\"");
    // Inserted just before the first Cluster, so it still stands among the ClusteringFields.
    t = edit(t, "<Cluster name=\"c1\">",
             "<ClusteringField field=\"income\" fieldWeight=\"9\"/><Cluster name=\"c1\">");
    KRODClusteringResult result;
    ASSERT_EQ(load(result, t), 0);
    EXPECT_EQ(reported(), Numbers{2507});
    EXPECT_EQ(result.discrFieldWeights->numberOfElements(), 2);
    // kids has weight 2.0 at place 1, so place 0 has to exist and is filled with 0.0. A reader of
    // the array cannot tell this gap from a weight of zero.
    EXPECT_EQ(result.discrFieldWeights->get(0), 0.0);
    EXPECT_EQ(result.discrFieldDistanceUnits->numberOfElements(), 1);
    EXPECT_EQ(result.discrFieldDistanceUnits->get(0), 0.5);
    // No gap is filled in here: age gave "-1" and income is supplementary, so no weight was stored
    // and the array is never created.
    EXPECT_EQ(result.contFieldWeights, nullptr);
  }
  {
    // A categorical field with "table" in a distribution-based model draws
    // 2507 (expected "equal") and the table is read; a field without
    // values gets no table (2509).
    std::string t = edit(f, "<DataField name=\"color\" optype=\"categorical\">",
             "<DataField name=\"tag\" optype=\"categorical\"/><DataField name=\"color\" optype=\"categorical\">");
    t = edit(t, "<MiningField name=\"color\"/>", "<MiningField name=\"tag\"/><MiningField name=\"color\"/>");
    // tag has no values, so the 12 records are counted as invalid. 12 is also the sum of the two
    // partition sizes of 6.
    t = edit(t, "<UnivariateStats field=\"color\">",
             "<UnivariateStats field=\"tag\"><Counts totalFreq=\"12\" invalidFreq=\"12\"/></UnivariateStats>"
             "<UnivariateStats field=\"color\">");
    t = edit(t, "<ClusteringField field=\"color\"",
             "<ClusteringField field=\"tag\" compareFunction=\"table\"><Comparisons><Matrix "
             "kind=\"symmetric\" nbRows=\"0\" nbCols=\"0\"/></Comparisons></ClusteringField>"
             "<ClusteringField field=\"color\"");
    // Both partitions need statistics for the new field, since a cluster that lacks those of one
    // field is refused, as the case with a field given twice shows.
    for (const char* p : {"<Partition name=\"c1\" size=\"6\">", "<Partition name=\"c2\" size=\"6\">"}) {
      t = edit(t, p, std::string(p) + "<PartitionFieldStats field=\"tag\"><Counts totalFreq=\"0\"/></PartitionFieldStats>");
    }
    KRODClusteringResult result;
    ASSERT_EQ(load(result, t), 0);
    // The first two numbers belong to tag, which comes first, and the last is the usual one for
    // color.
    EXPECT_EQ(reported(), (Numbers{2507, 2509, 2507}));
    // tag now takes place 0 and moves color to place 1. The null keeps the two in step with their
    // fields.
    EXPECT_EQ(result.similarityTables->get(0), nullptr);
    EXPECT_NE(result.similarityTables->get(1), nullptr);
    EXPECT_EQ(count(result.getClusters(KRO_CLUSTER_APPLICATION_ONLY)), 2);
  }
}

TEST_F(ClusteringReadTest, SecondModelAndBadData) {
  const std::string f = fixture();
  // Starts at the indentation and runs through the line break after the end tag, so the copy can
  // be put in as whole lines.
  const size_t from = f.find("  <ClusteringModel");
  const size_t to = f.find("</ClusteringModel>") + std::string("</ClusteringModel>\n").size();
  std::string second = f.substr(from, to - from);
  // The copy gets another cluster name and a weight of 99, so that anything taken from the second
  // model would show in the checks below.
  second = edit(second, "<Cluster name=\"c1\">", "<Cluster name=\"x1\">");
  second = edit(second, "fieldWeight=\"1.5\"", "fieldWeight=\"99\"");
  KRODClusteringResult result;
  ASSERT_EQ(load(result, edit(f, "</PMML>", second + "</PMML>")), 0);
  const Numbers got = reported();
  // Looks for 2498 anywhere in the list, so the order and number of the other messages are left
  // open.
  EXPECT_NE(std::find(got.begin(), got.end(), 2498L), got.end());
  EXPECT_EQ(count(result.getClusters(KRO_CLUSTER_APPLICATION_ONLY)), 2);
  EXPECT_EQ(result.discrFieldWeights->get(0), 1.5);

  KRODClusteringResult empty;
  // The length says 10 bytes but there is no buffer: the read must give up before it touches the
  // data. The number expected is the one the external entity case gives.
  const KRODMemData none{nullptr, 10, "none"};
  EXPECT_EQ(empty.loadResults(none, nullptr), -2);
  EXPECT_EQ(reported(), Numbers{2497});
}

// Many reads, into one result and into fresh ones, hold nothing back (the
// sanitizer build checks for leaks).
TEST_F(ClusteringReadTest, RepeatedReads) {
  const std::string f = fixture();
  KRODClusteringResult reused;
  // The 1000 passes reuse one result, and at i = 0, 100, ... 900 ten fresh ones are also filled
  // and destroyed, so both replacing and destroying content are exercised.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(load(reused, f), 0);
    if (i % 100 == 0) {
      KRODClusteringResult fresh;
      ASSERT_EQ(load(fresh, f), 0);
    }
  }
  // Still 2 after 1000 reads, not 2000.
  EXPECT_EQ(reused.partitions->numberOfElements(), 2);
}

}  // namespace
