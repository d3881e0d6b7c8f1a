// The clustering result: its legacy section in every version read (the
// fixtures of tests/data/results), the written 6.2 form, clusters and their
// lists, and the setters.
#include "libdatacore/results/KRODClusteringResult.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRODNormalizedField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/results/KRODCluster.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

std::string dataFile(const std::string& name) {
  return std::string(KRO_TEST_DATA_DIR) + "/results/" + name;
}

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again: turning "\n" into "\r\n" ends, where a search from the same place would find its
// own line feed forever. The pattern must not be empty, since an empty one matches at every
// position. Text without the pattern comes back unchanged.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The text saveResultsV6 writes at precision 16.
std::string written(const KRODClusteringResult& r) {
  std::ostringstream out;
  // At the default of 6 digits a stream prints 1250.123456789012 as 1250.12. With 16 digits the
  // fixtures' values come out as they stand in the files; with 17, a value such as 0.1 would gain
  // a tail of rounding digits and break the byte comparisons.
  out.precision(16);
  EXPECT_EQ(r.saveResultsV6(out), 0);
  return out.str();
}

// A null array and an empty one both give an empty vector. Where the difference matters, the tests
// compare the pointer with nullptr or ask for numberOfElements() instead. Pointer elements are
// copied as pointers, so the vector owns nothing.
template <class T>
std::vector<T> elements(const KROArray<T>* a) {
  std::vector<T> v;
  for (long i = 0; a != nullptr && i < a->numberOfElements(); ++i) v.push_back(a->get(i));
  return v;
}

// The partition list is typed on the base class KRODBasicPartition. The cast is not checked and
// relies on a clustering result holding clusters there; callers assert the number of partitions
// before they index.
KRODCluster* clusterAt(const KRODClusteringResult& r, long i) {
  return static_cast<KRODCluster*>(r.partitions->get(i));
}

class ClusteringResultTest : public ::testing::Test {
 protected:
  // Taking the messages also empties the log, so each call gives the numbers reported since the
  // call before. A test that expects a failure has to take its message before the next check for
  // an empty log.
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }
  KROTestMessages msgs;
};

TEST_F(ClusteringResultTest, ReadsTheVersion62FileAndWritesItBack) {
  const std::string file = dataFile("clusters62.res");
  // Neither success (0) nor failure (-2) gives 5, so a 0 afterwards shows that the constructor set
  // the code itself.
  short rc = 5;
  KRODClusteringResult r(rc, file.c_str());
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(reported().empty());

  EXPECT_EQ(r.resultType, 10);
  // Both header lines keep their trailing blanks: 29 characters of text and 30 blanks make 59, 25
  // characters and 200 blanks make 225. The blanks are the room in which data-sample offsets are
  // later entered without moving the text behind them.
  EXPECT_EQ(std::strlen(r.headerLine2), 59u);
  EXPECT_EQ(std::strlen(r.headerLine3), 225u);
  EXPECT_EQ(r.formatVersion, 6.2);
  EXPECT_STREQ(r.resultName, "Customers");
  // Compared exactly, without a tolerance: the digits in the file must parse to the same double as
  // the division gives.
  EXPECT_EQ(r.modelCondorcetValue, 5.0 / 12);
  EXPECT_EQ(r.outlierTreatment, 1);
  EXPECT_STREQ(r.miningSettings, "max-clusters 2\naccuracy 0.1");
  ASSERT_EQ(r.discreteFields->numberOfElements(), 1);
  ASSERT_EQ(r.numericFields->numberOfElements(), 1);
  EXPECT_EQ(r.numericFields->get(0)->continuousStatistics->minimum, 1250.123456789012);

  EXPECT_EQ(elements(r.contFieldWeights), std::vector<double>{0.5});
  EXPECT_EQ(elements(r.discrFieldWeights), std::vector<double>{1});
  // A list that the file does not hold stays null rather than empty. The pointer is tested
  // directly because elements() would hide the difference.
  EXPECT_EQ(r.contValueWeightingTypes, nullptr);
  EXPECT_EQ(elements(r.discrValueWeightingTypes), std::vector<KRO_WeightingType>{KRO_WEIGHTING_PROB});
  ASSERT_EQ(r.clusterSimilarities.getNbRows(), 2);
  EXPECT_TRUE(r.clusterSimilarities.isSymmetrical());
  // Rows and columns of this matrix count from 1, so (2, 1) is the last row of the two.
  // KRODSymmMatrix::getElement, used further down, counts from 0.
  EXPECT_EQ(r.clusterSimilarities.getValue(2, 1), 0.1234567890123457);
  EXPECT_EQ(elements(r.contFieldDistanceUnits), std::vector<double>{2500.5});
  EXPECT_EQ(r.discrFieldDistanceUnits, nullptr);
  EXPECT_EQ(elements(r.discrFieldCondorcetValues), std::vector<double>{0.45});
  EXPECT_EQ(r.accuracy, 0.1);
  EXPECT_EQ(r.nbOfPasses, 3);

  // Cluster 0 has no use mode on its line (0: both lists), cluster 1 is
  // for application only.
  ASSERT_EQ(r.partitions->numberOfElements(), 2);
  KRODCluster* c0 = clusterAt(r, 0);
  KRODCluster* c1 = clusterAt(r, 1);
  EXPECT_STREQ(c0->partitionName, "0");
  EXPECT_EQ(c0->clusterValue, 0.5);
  EXPECT_EQ(c0->useMode, KRO_CLUSTER_APPLICATION_AND_VISUALIZATION);
  EXPECT_EQ(c1->clusterValue, 1.0 / 3);
  EXPECT_EQ(c1->useMode, KRO_CLUSTER_APPLICATION_ONLY);
  EXPECT_EQ(elements(r.getClusters(KRO_CLUSTER_APPLICATION_ONLY)), (std::vector<KRODCluster*>{c0, c1}));
  EXPECT_EQ(elements(r.getClusters(KRO_CLUSTER_VISUALIZATION_ONLY)), std::vector<KRODCluster*>{c0});
  // The combined mode does not mean clusters that are in both lists: c1 is for application only
  // and is still returned. The answer follows the partition list, which the test of
  // removeEmptyClusters shows once the lists differ.
  EXPECT_EQ(elements(r.getClusters(KRO_CLUSTER_APPLICATION_AND_VISUALIZATION)),
            (std::vector<KRODCluster*>{c0, c1}));
  EXPECT_EQ(elements(c0->contFieldCondorcetValues), std::vector<double>{0.25});
  EXPECT_EQ(c1->contFieldCondorcetValues, nullptr);
  EXPECT_EQ(elements(c1->discrFieldCondorcetValues), std::vector<double>{0.125});
  EXPECT_EQ(c0->discreteStatistics->get(0)->totalFrequency, 6);
  EXPECT_EQ(c0->continuousStatistics->get(0)->getValuesSum(2L), 205000.1234567891);
  EXPECT_STREQ(r.restText, "");

  // Written back byte for byte; cluster 0's line now carries its use mode.
  const std::string expected = replaceAll(readFile(file), "\n 0.5\n", "\n 0.5 0\n");
  EXPECT_EQ(written(r), expected);
}

// Older versions read with their defaults; what is written is version 6.2
// with the outlier treatment, and reads back to the same text.
TEST_F(ClusteringResultTest, OlderVersionsReadAndWriteAs62) {
  const struct {
    const char* file;
    // The formatVersion the object holds after reading, not a number to be derived from the file's
    // name: clusters50.res and clusters100.res end up at 6.2, while clusters20.res and
    // clusters61.res keep 2.0 and 6.1.
    double version;
    // Whether the file brings weights and weighting types for its discrete field. Without them
    // both lists must stay null.
    bool weighting;
    long outlierTreatment;
  } cases[] = {{"clusters20.res", 2.0, false, 0},
               {"clusters50.res", 6.2, true, 2},
               {"clusters61.res", 6.1, true, 2},
               {"clusters100.res", 6.2, false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    short rc = 5;
    KRODClusteringResult r(rc, dataFile(c.file).c_str());
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(r.formatVersion, c.version);
    EXPECT_EQ(r.outlierTreatment, c.outlierTreatment);
    if (c.weighting) {
      EXPECT_EQ(r.contFieldWeights, nullptr);
      EXPECT_EQ(elements(r.discrFieldWeights), std::vector<double>{2});
      EXPECT_EQ(elements(r.discrValueWeightingTypes),
                std::vector<KRO_WeightingType>{KRO_WEIGHTING_COMP_INFO});
    } else {
      EXPECT_EQ(r.discrFieldWeights, nullptr);
      EXPECT_EQ(r.discrValueWeightingTypes, nullptr);
    }
    ASSERT_EQ(r.partitions->numberOfElements(), 1);
    EXPECT_EQ(clusterAt(r, 0)->useMode, KRO_CLUSTER_VISUALIZATION_ONLY);
    EXPECT_EQ(r.getClusters(KRO_CLUSTER_APPLICATION_ONLY)->numberOfElements(), 0);
    // This holds for a null list as well as for an empty one, as elements() makes no difference
    // between them.
    EXPECT_EQ(elements(clusterAt(r, 0)->discrFieldCondorcetValues), std::vector<double>{});

    const std::string text = written(r);
    EXPECT_NE(text.find("KRO-CLUSTERING-RESULTS 6.2\n"), std::string::npos);
    // Pins the order of the lines, not just their presence: the outlier treatment has a line of
    // its own between the counts and the -1. For clusters20.res, which reads as 0, the text must
    // contain "4 0 3 1 ", then "0", "-1" and "weighting-flags".
    EXPECT_NE(text.find("\n4 0 3 1 \n" + std::to_string(c.outlierTreatment) + "\n-1\nweighting-flags\n"),
              std::string::npos);
    std::istringstream in(text);
    // The older file cannot be compared with the 6.2 text byte for byte, so the check is a second
    // round: the written text is read and written again, and both texts must agree. The name
    // passed with the stream stands in for a file name.
    KRODClusteringResult back(rc, in, "back.res");
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(back.formatVersion, 6.2);
    EXPECT_EQ(written(back), text);
  }
  EXPECT_TRUE(reported().empty());
}

TEST_F(ClusteringResultTest, ReadsVersionOneLayouts) {
  // The two layouts carry the same data, so one set of expected values serves both. A change to
  // one reading path that shifts a field shows up as a difference between the two files.
  for (const char* file : {"clusters10.res", "clusters11.res"}) {
    SCOPED_TRACE(file);
    short rc = 5;
    KRODClusteringResult r(rc, dataFile(file).c_str());
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(r.formatVersion, 6.2);
    EXPECT_EQ(r.modelCondorcetValue, 0.25);
    EXPECT_EQ(r.numericIndicators, nullptr);
    EXPECT_EQ(r.discrFieldWeights, nullptr);
    EXPECT_EQ(r.clusterSimilarities.getNbRows(), 0);
    ASSERT_EQ(r.partitions->numberOfElements(), 2);
    EXPECT_EQ(clusterAt(r, 0)->clusterValue, 0.5);
    EXPECT_EQ(clusterAt(r, 1)->clusterValue, 0.25);
    EXPECT_EQ(r.getClusters(KRO_CLUSTER_VISUALIZATION_ONLY)->numberOfElements(), 2);
    EXPECT_EQ(r.discreteFields->get(0)->discreteStatistics->totalFrequency, 7);
    EXPECT_EQ(clusterAt(r, 1)->discreteStatistics->get(0)->totalFrequency, 3);
    const KROContinuousStatistics* b = clusterAt(r, 1)->continuousStatistics->get(0);
    EXPECT_EQ(b->totalFrequency, 3);
    EXPECT_EQ(b->getFrequency(2L), 2);
    EXPECT_EQ(r.numericFields->get(0)->continuousStatistics->nbValidValues, 4);
  }
  EXPECT_TRUE(reported().empty());

  // A version that is not known is refused with 2002, a number of its own beside 2001 for a wrong
  // tag and 2038 for a failed read. partitions is still null at that point, while a file cut
  // further down leaves a list without elements.
  std::istringstream in("KRO-CLUSTERING-RESULTS 1.2\nEarly\n");
  short rc = 0;
  KRODClusteringResult r(rc, in, "v12.res");
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(reported(), Numbers{2002});
  EXPECT_EQ(r.partitions, nullptr);
}

TEST_F(ClusteringResultTest, FileCutShortGivesTheStepOfTheFailedRead) {
  // Each number occurs twice: in the name of the fixture and, in parentheses behind the file's
  // path, in the message. Renumbering a read step in the reader therefore means changing this list
  // and the fixture's name as well.
  for (long step : {875, 932, 976, 1056, 1087}) {
    SCOPED_TRACE(step);
    const std::string file = dataFile("cut" + std::to_string(step) + ".res");
    short rc = 0;
    KRODClusteringResult r(rc, file.c_str());
    EXPECT_EQ(rc, -2);
    // Taken once and kept, since a second take() would find the log empty and two checks need the
    // same text.
    const std::string log = msgs.take();
    EXPECT_NE(log.find(file + "  (" + std::to_string(step) + ")"), std::string::npos) << log;
    EXPECT_EQ(KROTestMessages::count(log, 2038), 1);
    EXPECT_EQ(r.partitions->numberOfElements(), 0);
  }

  // Cut in the clustering part: no result loaded with zeros.
  const std::string text = readFile(dataFile("clusters62.res"));
  for (const char* cut : {"weighting-flags\n1 0", "2 2 1\n1 0.1", "0.1\n3\n 0.5\n1 0"}) {
    SCOPED_TRACE(cut);
    // The text is kept up to and including the pattern. The first cut thus ends behind "1 0", and
    // the 0.5 that completes this line is gone when the reader asks for it.
    std::istringstream in(text.substr(0, text.find(cut) + std::strlen(cut)));
    short rc = 0;
    KRODClusteringResult r(rc, in, "cut.res");
    EXPECT_EQ(rc, -2);
    EXPECT_EQ(reported(), Numbers{2038});
  }
}

TEST_F(ClusteringResultTest, CountsThatCannotBeRightAreRefused) {
  const std::string text = readFile(dataFile("clusters62.res"));
  // Each case changes one line of a good file. Besides negative counts there are 4000000000000
  // values, which as doubles would take 32 terabytes, a matrix of 100000 by 100000, whose
  // 10000000000 elements exceed the range of a 32-bit integer, and one of 2 by 3 that is marked
  // symmetrical. All must end like a failed read, with -2 and a single 2038.
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"\nweighting-flags\n1 0 0.5\n", "\nweighting-flags\n-5 0 0.5\n"},
      {"\nweighting-flags\n1 0 0.5\n", "\nweighting-flags\n4000000000000 0 0.5\n"},
      {"\n2 2 1\n", "\n2 -2 1\n"},
      {"\n2 2 1\n", "\n100000 100000 0\n"},
      {"\n2 2 1\n", "\n2 3 1\n"},
      {"\n1 0 0.125\n", "\n-3 0 0.125\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::istringstream in(replaceAll(text, c.from, c.to));
    short rc = 0;
    KRODClusteringResult r(rc, in, "counts.res");
    EXPECT_EQ(rc, -2);
    EXPECT_EQ(reported(), Numbers{2038});
  }
}

// CR LF line ends read like LF ones, the line of a cluster without its use
// mode included, and the file constructor's rest text stays empty.
TEST_F(ClusteringResultTest, CrLfFileReadsLikeItsLfForm) {
  const std::string lf = readFile(dataFile("clusters62.res"));
  KROTestTempDir dir("crlf");
  const std::string file = dir.path() + "/crlf.res";
  writeFile(file, replaceAll(lf, "\n", "\r\n"));
  short rc = 5;
  KRODClusteringResult r(rc, file.c_str());
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(clusterAt(r, 0)->useMode, KRO_CLUSTER_APPLICATION_AND_VISUALIZATION);
  EXPECT_STREQ(r.resultName, "Customers");
  EXPECT_STREQ(r.restText, "");
  // The output has plain LF ends whatever the input had, so it is compared with the LF text, again
  // with the use mode added to cluster 0's line.
  EXPECT_EQ(written(r), replaceAll(lf, "\n 0.5\n", "\n 0.5 0\n"));
}

TEST_F(ClusteringResultTest, NumericLocaleIsRestoredOnEveryPath) {
  // Any locale with a name other than "C" would do, because the test compares names: setlocale
  // with a null argument returns the current name and changes nothing.
  const char* other = std::setlocale(LC_NUMERIC, "C.utf8");
  if (other == nullptr) GTEST_SKIP() << "no C.utf8 locale";
  // One file for each way out of the constructor: a current file, a version 1 layout, a read that
  // fails midway and a file that cannot be opened.
  for (const char* file : {"clusters62.res", "clusters10.res", "cut1087.res", "missing.res"}) {
    short rc = 0;
    KRODClusteringResult r(rc, dataFile(file).c_str());
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.utf8") << file;
  }
  // The locale belongs to the whole process, so it is set back for the tests that run afterwards.
  std::setlocale(LC_NUMERIC, "C");
  msgs.take();
}

TEST_F(ClusteringResultTest, UnopenableFileAndMissingTag) {
  short rc = 0;
  KRODClusteringResult missing(rc, "/nonexistent/r.res");
  EXPECT_EQ(rc, -2);
  // A file that cannot be opened gives the same number as a read that fails; only a wrong tag is
  // told apart, by 2001.
  EXPECT_EQ(reported(), Numbers{2038});
  std::istringstream in(replaceAll(readFile(dataFile("clusters62.res")), "KRO-CLUSTERING-RESULTS",
                                   "KRO-PREDICTION-RESULTS"));
  KRODClusteringResult wrongTag(rc, in, "tag.res");
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(reported(), Numbers{2001});
}

// ---------------------------------------------------------------------------
// Clusters and setters on a result built by a caller

class BuiltResultTest : public ClusteringResultTest {
 protected:
  // An initialized result over one categorical and one continuous field.
  void SetUp() override {
    short rc = 0;
    result = std::make_unique<KRODClusteringResult>(rc, "Built", "built.res");
    ASSERT_EQ(rc, 0);
    KROTestField* a = fields.categorical("a", {"u", "v"});
    KRONumericField* x = fields.continuous("x", 2, 0, 10, {1, 6});
    auto n = kroListOf<KRONumericField*>({x});
    auto d = kroListOf<KROField*>({a});
    ASSERT_EQ(result->initialize(n.get(), d.get(), nullptr, nullptr), 0);
  }

  // Declared before result and so destroyed after it: the fields given to the result outlive it.
  KROStatsFields fields;
  std::unique_ptr<KRODClusteringResult> result;
};

TEST_F(BuiltResultTest, ClustersJoinTheListsOfTheirUseMode) {
  // Before the first cluster the lists do not exist, so callers have to expect null and not just
  // an empty list.
  EXPECT_EQ(result->getClusters(KRO_CLUSTER_APPLICATION_ONLY), nullptr);
  EXPECT_EQ(result->getClusters(KRO_CLUSTER_VISUALIZATION_ONLY), nullptr);
  short rc = 5;
  // The constructor enters the new cluster into the result, which frees it later. That is why the
  // tests never delete a cluster that was made successfully.
  auto* both = new KRODCluster(rc, "both", result.get(), KRO_CLUSTER_APPLICATION_AND_VISUALIZATION);
  auto* shown = new KRODCluster(rc, "shown", result.get(), KRO_CLUSTER_VISUALIZATION_ONLY);
  auto* used = new KRODCluster(rc, "used", result.get(), KRO_CLUSTER_APPLICATION_ONLY);
  // A mode outside the enumeration is treated like the combined one: the cluster joins both lists.
  // Asking for an unknown mode, as with 9 below, gives all four clusters in the order they were
  // made.
  auto* odd = new KRODCluster(rc, "odd", result.get(), static_cast<KRO_ClusterUseMode>(7));
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(elements(result->getClusters(KRO_CLUSTER_APPLICATION_ONLY)),
            (std::vector<KRODCluster*>{both, used, odd}));
  EXPECT_EQ(elements(result->getClusters(KRO_CLUSTER_VISUALIZATION_ONLY)),
            (std::vector<KRODCluster*>{both, shown, odd}));
  EXPECT_EQ(elements(result->getClusters(static_cast<KRO_ClusterUseMode>(9))),
            (std::vector<KRODCluster*>{both, shown, used, odd}));
  EXPECT_EQ(both->validityMarker, 3838);
  EXPECT_EQ(both->discrFieldCondorcetValues->numberOfElements(), 0);
  ASSERT_EQ(both->continuousStatistics->numberOfElements(), 1);
  EXPECT_EQ(both->continuousStatistics->get(0)->nbBuckets, 2);

  // A cluster that cannot be made joins no list; the helper frees it.
  KRODClusteringResult empty;
  // The result was never initialized, so the cluster fails with 2116. The object exists all the
  // same, since the failure is told through rc and not by an exception, and as no list holds it,
  // it has to be released by hand.
  auto* failed = new KRODCluster(rc, "failed", &empty, KRO_CLUSTER_APPLICATION_AND_VISUALIZATION);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(reported(), Numbers{2116});
  EXPECT_EQ(empty.getClusters(KRO_CLUSTER_APPLICATION_ONLY), nullptr);
  empty.releaseFailedCluster(failed);
}

// Empty clusters leave only the partition list; the result still frees
// them (the sanitizer build checks that nothing leaks).
TEST_F(BuiltResultTest, RemoveEmptyClustersKeepsThemInTheClusterLists) {
  short rc = 0;
  auto* first = new KRODCluster(rc, "first", result.get(), KRO_CLUSTER_APPLICATION_AND_VISUALIZATION);
  auto* full = new KRODCluster(rc, "full", result.get(), KRO_CLUSTER_APPLICATION_AND_VISUALIZATION);
  auto* last = new KRODCluster(rc, "last", result.get(), KRO_CLUSTER_APPLICATION_ONLY);
  // The only cluster that gets a value. The partition list goes from first, full, last to full
  // alone, while the application list keeps all three.
  full->discreteStatistics->get(0)->update(0, 1, 2);
  result->removeEmptyClusters();
  EXPECT_EQ(elements(result->partitions), std::vector<KRODBasicPartition*>{full});
  EXPECT_EQ(elements(result->getClusters(KRO_CLUSTER_APPLICATION_ONLY)),
            (std::vector<KRODCluster*>{first, full, last}));
  EXPECT_EQ(elements(result->getClusters(KRO_CLUSTER_APPLICATION_AND_VISUALIZATION)),
            std::vector<KRODCluster*>{full});
  result->removeEmptyClusters();  // nothing more to take out
  EXPECT_EQ(result->partitions->numberOfElements(), 1);
  // first and last can now be reached through the cluster lists only, so the destructor must go
  // through these too, and still free full just once although it is in the partition list and in
  // both cluster lists.
  result.reset();
}

TEST_F(BuiltResultTest, Setters) {
  // At least one pass is required. A refused value leaves the field as it was, here at its initial
  // 0.
  EXPECT_EQ(result->setNbOfPasses(0), -2);
  EXPECT_EQ(reported(), Numbers{2079});
  EXPECT_EQ(result->nbOfPasses, 0);
  EXPECT_EQ(result->setNbOfPasses(4), 0);
  EXPECT_EQ(result->nbOfPasses, 4);

  auto weights = kroListOf<double>({0.5, 2});
  result->setDiscrFieldWeights(weights.get());
  weights->addAsLast(9);  // the result keeps a copy
  EXPECT_EQ(elements(result->discrFieldWeights), (std::vector<double>{0.5, 2}));
  // An array without elements takes the earlier weights away: the member becomes null, not an
  // empty list.
  KROArray<double> none(0.0, 2);
  result->setDiscrFieldWeights(&none);
  EXPECT_EQ(result->discrFieldWeights, nullptr);
  auto types = kroListOf<KRO_WeightingType>({KRO_WEIGHTING_INFO});
  result->setContValueWeightingTypes(types.get());
  EXPECT_EQ(elements(result->contValueWeightingTypes),
            std::vector<KRO_WeightingType>{KRO_WEIGHTING_INFO});

  short rc = 0;
  new KRODCluster(rc, "c1", result.get(), KRO_CLUSTER_APPLICATION_AND_VISUALIZATION);
  new KRODCluster(rc, "c2", result.get(), KRO_CLUSTER_VISUALIZATION_ONLY);
  long mrc = 0;
  // The last argument is the symmetry flag. With two clusters in the result only a symmetrical 2
  // by 2 matrix is accepted: this one has the size but not the flag and gives 2080, the next has
  // the flag but one row and gives 2081. Neither changes the stored matrix.
  KROMatrix<double> asymmetric(mrc, 2, 2, 0.0, 0);
  EXPECT_EQ(result->setClusterSimilarities(asymmetric), -2);
  KROMatrix<double> small(mrc, 1, 1, 1.0, 1);
  EXPECT_EQ(result->setClusterSimilarities(small), -2);
  EXPECT_EQ(reported(), (Numbers{2080, 2081}));
  EXPECT_EQ(result->clusterSimilarities.getNbRows(), 0);
  KROMatrix<double> fits(mrc, 2, 2, 0.5, 1);
  EXPECT_EQ(result->setClusterSimilarities(fits), 0);
  EXPECT_EQ(result->clusterSimilarities.getValue(1, 2), 0.5);

  // Center fields and owned similarity tables go with the result; lent
  // tables stay their owner's.
  auto* centers = new KROArray<KRODNormalizedField*>(nullptr, 2);
  centers->addAsLast(new KRODNormalizedField());
  result->setAndManageCenterFields(centers);
  auto* again = new KROArray<KRODNormalizedField*>(nullptr, 2);
  again->addAsLast(new KRODNormalizedField());
  // The second call replaces the first array. Nothing here deletes it, so the setter has to free
  // it together with its field.
  result->setAndManageCenterFields(again);
  auto* owned = new KROArray<KRODSymmMatrix<double>*>(nullptr, 2);
  owned->addAsLast(new KRODSymmMatrix<double>(2));
  owned->addAsLast(nullptr);
  result->setSimilarityTables(owned, 1);
  KRODSymmMatrix<double> lentTable(3);
  auto* lent = new KROArray<KRODSymmMatrix<double>*>(nullptr, 2);
  lent->addAsLast(&lentTable);
  // The flag 0 means that the result must not delete the tables: lentTable lives on the stack. The
  // same call gives up the owned tables set before, null entry included.
  result->setSimilarityTables(lent, 0);
  EXPECT_EQ(result->similarityTables, lent);
  result.reset();
  // Reading the table after the result is gone shows that it was left alone.
  EXPECT_EQ(lentTable.getElement(0, 0), 1.0);
}

}  // namespace
