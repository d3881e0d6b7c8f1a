// Loading the clustering model from a PMML document in memory and scoring
// records against it. The documents are under tests/data/cluster; the
// expected numbers are printed by the script beside each document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cluster/kroDemogrCluster.h"
#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROTriangularMatrix.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

// The directory macros have to be string literals, since the path is joined to them by literal
// concatenation.
const std::string kTwoFields = KRO_TEST_DATA_DIR "/cluster/twofields.xml";
const std::string kMixed = KRO_TEST_DATA_DIR "/cluster/mixed.xml";
const std::string kSample = KRO_TEST_SAMPLES_DIR "/households.res";

// Replaces the first occurrence only. If from is not found, the test is marked as failed but goes
// on with the unchanged text, so later mismatches may just follow from that.
std::string edit(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// text with every from replaced by to.
std::string editAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a to that contains from is not replaced again.
  // from must not be empty: an empty string is found at every position and the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// mixed.xml with value weighting of the given type on every field.
std::string weighted(const std::string& text, const std::string& type) {
  // The piece starts with the quote that closes the function name, so "equal"/> becomes "equal"
  // x-weightingType="info"/>. Only elements whose compareFunction is the last attribute are
  // matched; one with a nested table stays as it is.
  const std::string with = "\" x-weightingType=\"" + type + "\"/>";
  return editAll(editAll(text, "\"equal\"/>", "\"equal" + with), "\"gaussSim\"/>",
                 "\"gaussSim" + with);
}

// A model loaded for application from a document text; the text is freed
// right after the load.
struct XMLModel {
  explicit XMLModel(const std::string& text, const char* bufferId = "model.xml")
      : model(rc, KRO_USE_APPLICATION) {
    // The bytes sit in their own heap object, which is gone when the constructor returns. Whatever
    // the model or the result needs for scoring must have been copied during the load.
    auto bytes = std::make_unique<std::string>(text);
    // The length is passed explicitly and leaves out the terminating zero; the structure only
    // points into bytes.
    KRODMemData doc{reinterpret_cast<const unsigned char*>(bytes->data()),
                    static_cast<unsigned int>(bytes->size()), bufferId};
    // Replaces the code from the model's constructor, so the tests see the outcome of the load in
    // rc. result is set through the argument and stays null when the document cannot be read.
    rc = model.loadModelXML(doc, nullptr, result, 0);
    owned.reset(result);
  }
  KROCategoricalField* cat(long i) { return model.activeCatFields->get(i); }
  KRONumericField* num(KROArray<KRONumericField*>* fields, long i) { return fields->get(i); }
  // The caller owns the object that scoreCurrentRecord hands back. The return code is 0 even when
  // no segment could be chosen; that shows only in the ids and valid flags.
  std::unique_ptr<KROModelAssignedCluster> score() {
    KROModelAssignedCluster* out = nullptr;
    EXPECT_EQ(model.scoreCurrentRecord(out), 0);
    return std::unique_ptr<KROModelAssignedCluster>(out);
  }

  // Has to stand before the model: declared after it, the initialiser would run later and wipe out
  // the code that the model's constructor had stored.
  short rc = 0;
  KRODClusteringResult* result = nullptr;
  std::unique_ptr<KRODClusteringResult> owned;  // outlives the model
  KROSSegmentationModel model;
};

// A null pointer makes the field missing. The old value then stays in the field, so valid alone
// decides whether it counts.
void setReal(KRONumericField* f, const double* x) {
  f->valid = x != nullptr ? 1 : 0;
  if (x != nullptr) f->value = *x;
}

TEST(KROSSegmentationModelXML, CategoricalAndContinuousFieldScoredAsTheFormulasSay) {
  KROTestMessages messages;
  XMLModel m(readFile(kTwoFields));
  ASSERT_EQ(m.rc, 0);
  ASSERT_NE(m.result, nullptr);
  EXPECT_EQ(m.model.segments->numberOfElements(), 2);
  // Treatment 2 takes values outside the limits as missing, which the record with age 45 below
  // relies on.
  EXPECT_EQ(m.model.outlierTreatment, 2);
  EXPECT_EQ(m.model.resultType, 0);
  EXPECT_EQ(m.model.resultName, nullptr);
  EXPECT_EQ(m.model.inputFileName, nullptr);
  // The unit is the similarityScale="7" of the document, not a figure worked out from the
  // statistics.
  EXPECT_DOUBLE_EQ(m.model.contDistanceUnits->get(0), 7.0);
  const double ages[] = {25.0, 33.0, 12.5, 45.0};
  struct Case {
    const char* color;
    const double* age;
    int best;
    double score;
    int second;
    double secondScore;
    // The confidence is 0.5 + score - secondScore; for the first row 0.5 + 0.62586 - 0.36860 =
    // 0.75726, and for the last 0.5 + 0.6 - 0.4 = 0.7.
    double confidence;
  } cases[] = {
      // From twofields_scores.py.
      {"red", &ages[0], 0, 0.62586084496902505, 1, 0.36860198571830299, 0.75725885925072212},
      {"blue", &ages[1], 1, 0.52978523305557679, 0, 0.1350011252094922, 0.89478410784608464},
      {"green", &ages[2], 0, 0.41228745660687427, 1, 0.14354464837365269, 0.7687428082332215},
      // 45 lies above the highest limit: missing; the colour alone counts.
      {"red", &ages[3], 0, 0.6, 1, 0.4, 0.7},
  };
  for (const Case& k : cases) {
    m.cat(0)->setValue(k.color);
    setReal(m.num(m.model.activeContFields, 0), k.age);
    auto r = m.score();
    EXPECT_EQ(r->clusterId, k.best) << k.color;
    EXPECT_EQ(r->secondClusterId, k.second) << k.color;
    // Each flag adds 1, so 5 means that both ids, both scores and the confidence are valid.
    EXPECT_EQ(r->clusterIdValid + r->scoreValid + r->secondClusterIdValid + r->secondScoreValid +
                  r->confidenceValid,
              5);
    EXPECT_NEAR(r->score, k.score, 1e-12) << k.color;
    EXPECT_NEAR(r->secondScore, k.secondScore, 1e-12) << k.color;
    EXPECT_NEAR(r->confidence, k.confidence, 1e-12) << k.color;
  }
  // Every field missing.
  m.cat(0)->setValue(nullptr);
  // Both fields have to be cleared, as one present field is enough for a segment to be chosen; the
  // colour alone did so in the last row above.
  setReal(m.num(m.model.activeContFields, 0), nullptr);
  auto r = m.score();
  EXPECT_EQ(r->clusterId, -1);
  EXPECT_EQ(r->secondClusterId, -1);
  EXPECT_EQ(r->confidenceValid, 0);
  // DBL_MIN marks a number that was not set. It is a tiny positive value and not 0, so
  // confidenceValid is the thing to test.
  EXPECT_EQ(r->confidence, DBL_MIN);
}

// A document's discrete lists are read at the field's place among the
// active discrete fields (weights) and among the active discrete numeric
// ones (units): a categorical field before a discrete numeric one, with a
// supplementary field between, keeps its own weight.
TEST(KROSSegmentationModelXML, ListsOfADocumentAtTheFieldsPlaces) {
  KROTestMessages messages;
  XMLModel m(readFile(kMixed));
  ASSERT_EQ(m.rc, 0);
  ASSERT_EQ(m.model.activeCatFields->numberOfElements(), 1);
  ASSERT_EQ(m.model.supplCatFields->numberOfElements(), 1);
  ASSERT_EQ(m.model.activeDiscNumFields->numberOfElements(), 1);
  EXPECT_EQ(m.model.fieldWeighting, 1);
  EXPECT_DOUBLE_EQ(m.model.catFieldWeights->get(0), 1.5);
  // kids is the second active discrete field but the first active discrete numeric one. Its weight
  // is therefore looked up at place 1 of the document's list and its unit at place 0, while the
  // model keeps both at index 0 of its numeric arrays.
  EXPECT_DOUBLE_EQ(m.model.discNumFieldWeights->get(0), 2.0);
  EXPECT_DOUBLE_EQ(m.model.contFieldWeights->get(0), 0.75);
  EXPECT_DOUBLE_EQ(m.model.discDistanceUnits->get(0), 0.8);
  EXPECT_DOUBLE_EQ(m.model.contDistanceUnits->get(0), 7.0);
  EXPECT_EQ(m.model.outlierTreatment, 3);
}

// Field weights, the Gauss matrix of a discrete numeric field (or a table
// in its place), extreme values clamped, and a document without the
// outliers attribute (every slot scored): mixed_scores.py, "", "table",
// "none"; value weighting on every field, "info" and "prob".
TEST(KROSSegmentationModelXML, WeightsDiscreteNumericAndOutlierTreatments) {
  KROTestMessages messages;
  const std::string text = readFile(kMixed);
  // The cells give only the lower triangle, because the matrix is symmetric: 0.9 for the pair 1
  // and 0, 0.1 for 2 and 0, 0.4 for 2 and 1, with 1 on the diagonal. Field weight and scale match
  // the element it replaces, so only the similarities differ.
  const std::string kidsTable =
      "<ClusteringField field=\"kids\" fieldWeight=\"2\" similarityScale=\"0.8\" "
      "compareFunction=\"table\"><Comparisons><Matrix kind=\"symmetric\" nbRows=\"3\" "
      "nbCols=\"3\" diagDefault=\"1\" offDiagDefault=\"0\"><MatCell row=\"1\" "
      "col=\"0\">0.9</MatCell><MatCell row=\"2\" col=\"0\">0.1</MatCell><MatCell row=\"2\" "
      "col=\"1\">0.4</MatCell></Matrix></Comparisons></ClusteringField>";
  // Must match the element in mixed.xml character for character, or edit finds nothing to replace.
  const std::string kidsGauss =
      "<ClusteringField field=\"kids\" fieldWeight=\"2\" similarityScale=\"0.8\" "
      "compareFunction=\"gaussSim\"/>";
  struct Expected {
    int best;
    double score;
    int second;
    double secondScore;
    double confidence;
  };
  struct Variant {
    std::string text;
    // The expected outlierTreatment: 3 for outliers="asExtremeValues", 0 when the attribute is
    // absent.
    int treatment;
    // One row for each entry of records, in the same order.
    Expected rows[4];
  } variants[] = {
      {text, 3,
       {{0, 0.59585456393451119, 1, 0.33205062426437026, 0.76380393967014093},
        {1, 0.37958701758040925, 0, 0.10466901248179701, 0.77491800509861219},
        {0, 0.43227547631875707, 1, 0.37901014833373065, 0.55326532798502637},
        {1, 0.30185137823411595, 0, 0.21363597100670287, 0.58821540722741317}}},
      {edit(text, kidsGauss, kidsTable), 3,
       {{0, 0.69766484738615364, 1, 0.49934046333427068, 0.69832438405188291},
        {1, 0.4717241274717564, 0, 0.18147576793320622, 0.7902483595385501},
        {0, 0.59868148551851752, 1, 0.48448247315853549, 0.61419901235998198},
        {1, 0.44005704307113663, 0, 0.32535488802693441, 0.61470215504420223}}},
      {edit(text, " outliers=\"asExtremeValues\"", ""), 0,
       {{0, 0.59635771651358738, 1, 0.33262534906280927, 0.7637323674507781},
        {1, 0.35444474490802924, 0, 0.098193244548590797, 0.75625150035943856},
        {0, 0.41804413906292431, 1, 0.37897211961963961, 0.53907201944328476},
        {1, 0.30179433516297938, 0, 0.2382118018418139, 0.56358253332116548}}},
      {weighted(text, "info"), 3,
       {{0, 0.7163710647253283, 1, 0.46899729628781922, 0.74737376843750913},
        {1, 0.57619043552051097, 0, 0.18676743706488755, 0.88942299845562334},
        {0, 0.55260754179679372, 1, 0.54387635655420541, 0.5087311852425882},
        {1, 0.46374197032476527, 0, 0.34549484708152239, 0.61824712324324282}}},
      {weighted(text, "prob"), 3,
       {{0, 0.54001923648703776, 1, 0.25623552780657616, 0.78378370868046165},
        {1, 0.55554135358216106, 0, 0.14000346939143238, 0.91553788419072868},
        {0, 0.45934305476480419, 1, 0.30552409406232273, 0.65381896070248136},
        {1, 0.4301480954622664, 0, 0.30821811048553022, 0.62192998497673613}}},
  };
  struct Record {
    const char* color;
    double kids;
    double age;
  } records[] = {{"red", 0.0, 25.0}, {"blue", 2.5, 55.0}, {"green", 1.0, 3.0}, {nullptr, 2.5, 8.0}};
  for (const Variant& v : variants) {
    XMLModel m(v.text);
    ASSERT_EQ(m.rc, 0);
    EXPECT_EQ(m.model.outlierTreatment, v.treatment);
    // Read off the text, so the table of variants needs no column of its own for value weighting.
    const bool valueWeights = v.text.find("x-weightingType") != std::string::npos;
    EXPECT_EQ(m.model.valueWeighting, valueWeights ? 1 : 0);
    // All four records go through one model. A field value or a slot left over from one record
    // would spoil the numbers of the next, so each pass sets all three fields.
    for (int i = 0; i < 4; ++i) {
      const Record& rec = records[i];
      m.cat(0)->setValue(rec.color);
      setReal(m.num(m.model.activeDiscNumFields, 0), &rec.kids);
      setReal(m.num(m.model.activeContFields, 0), &rec.age);
      auto r = m.score();
      const Expected& e = v.rows[i];
      EXPECT_EQ(r->clusterId, e.best) << v.treatment << " " << i;
      EXPECT_EQ(r->secondClusterId, e.second) << v.treatment << " " << i;
      EXPECT_NEAR(r->score, e.score, 1e-12) << v.treatment << " " << i;
      EXPECT_NEAR(r->secondScore, e.secondScore, 1e-12) << v.treatment << " " << i;
      EXPECT_NEAR(r->confidence, e.confidence, 1e-12) << v.treatment << " " << i;
    }
  }
}

TEST(KROSSegmentationModelXML, TwoIdenticalClustersAndOneCluster) {
  KROTestMessages messages;
  const std::string text = readFile(kTwoFields);
  // c1 is cut out from its opening tag up to that of c2, line ends included, so that the copy can
  // be put back in place. Both tags must be in the document, with c1 directly before c2.
  const std::size_t from = text.find("    <Cluster name=\"c1\">");
  const std::size_t to = text.find("    <Cluster name=\"c2\">");
  const std::string c1 = text.substr(from, to - from);
  const double age = 25.0;
  {
    // c1, c1, c2: the later of the two equal clusters is best.
    XMLModel m(edit(text, c1, c1 + c1));
    ASSERT_EQ(m.rc, 0);
    m.cat(0)->setValue("red");
    setReal(m.num(m.model.activeContFields, 0), &age);
    auto r = m.score();
    EXPECT_EQ(r->clusterId, 1);
    EXPECT_EQ(r->secondClusterId, 0);
    // Exact equality is meant: the same arithmetic on the same numbers gives the same bits, and
    // the confidence is then 0.5 + 0.
    EXPECT_EQ(r->score, r->secondScore);
    EXPECT_DOUBLE_EQ(r->confidence, 0.5);
  }
  {
    const std::size_t end = text.find("  </ClusteringModel>");
    // Keeps the text before c2 and goes on at the closing tag of the model, which leaves c1 as the
    // only cluster.
    XMLModel m(text.substr(0, to) + text.substr(end));
    ASSERT_EQ(m.rc, 0);
    m.cat(0)->setValue("red");
    setReal(m.num(m.model.activeContFields, 0), &age);
    auto r = m.score();
    EXPECT_EQ(r->clusterId, 0);
    // The same score as beside c2 in the two-cluster document: a segment's score does not depend
    // on the other segments.
    EXPECT_NEAR(r->score, 0.62586084496902505, 1e-12);
    EXPECT_EQ(r->secondClusterIdValid, 0);
    EXPECT_EQ(r->secondScore, DBL_MIN);
    EXPECT_EQ(r->confidence, DBL_MIN);
  }
}

// Without any similarityScale the units come from the statistics: 0.5 sd,
// and 3148 with rc 1; a field of variance 0 gets 0.001 and 3106.
TEST(KROSSegmentationModelXML, DistanceUnitsFromTheStatistics) {
  KROTestMessages messages;
  const std::string text =
      edit(readFile(kTwoFields), " similarityScale=\"7\"", "");
  {
    XMLModel m(text);
    EXPECT_EQ(m.rc, 1);
    // n = 10 values, sum 250, squares 8000: variance (8000 - 6250) / 9.
    EXPECT_NEAR(m.model.contDistanceUnits->get(0), 0.5 * std::sqrt(1750.0 / 9.0), 1e-12);
    const std::vector<long> numbers = KROTestMessages::numbers(messages.take());
    // The log may hold other messages too, so the test looks for 3148 anywhere in it and makes
    // sure that 3147 is absent.
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 3148), numbers.end());
    EXPECT_EQ(std::find(numbers.begin(), numbers.end(), 3147), numbers.end());
  }
  {
    // Ten values of 25: sum 250, squares 6250.
    XMLModel m(edit(text, "totalSquaresSum=\"8000\"", "totalSquaresSum=\"6250\""));
    // The variance is (6250 - 250 * 250 / 10) / 9 = 0, and half its root would give a unit of 0;
    // the fixed 0.001 takes its place.
    EXPECT_EQ(m.rc, 1);
    EXPECT_DOUBLE_EQ(m.model.contDistanceUnits->get(0), 0.001);
    const std::vector<long> numbers = KROTestMessages::numbers(messages.take());
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 3106), numbers.end());
  }
}

// A table cell of 1.5 is no similarity: 3150 with the buffer name and the
// field, rc 1, and the field counts equal values only.
TEST(KROSSegmentationModelXML, UnsoundTableIsNotUsed) {
  KROTestMessages messages;
  // CELL is a placeholder for the one value that varies. Pairs without a cell take offDiagDefault,
  // 0, and equal values take 1.
  const std::string table =
      "<ClusteringField field=\"color\" compareFunction=\"table\"><Comparisons><Matrix "
      "kind=\"symmetric\" nbRows=\"3\" nbCols=\"3\" diagDefault=\"1\" offDiagDefault=\"0\">"
      "<MatCell row=\"2\" col=\"0\">CELL</MatCell></Matrix></Comparisons></ClusteringField>";
  const std::string plain = "<ClusteringField field=\"color\" compareFunction=\"equal\"/>";
  const std::string text = readFile(kTwoFields);
  {
    // The inner edit fills in the cell, the outer one puts the table in place of the plain
    // element. A value of 0.25 is accepted, so the flag is 1 and the mapping can be read back.
    XMLModel m(edit(text, plain, edit(table, "CELL", "0.25")));
    EXPECT_EQ(m.rc, 0);
    EXPECT_EQ(m.model.valueMappingFlags->get(0), 1);
    EXPECT_DOUBLE_EQ(m.model.valueMappings->get(0)->getElement(2, 0), 0.25);
  }
  // One value above 1 and one below 0, so both ends of the permitted range are tried.
  for (const char* cell : {"1.5", "-0.5"}) {
    // The buffer name given here has to turn up in the message, as it is all that identifies a
    // document loaded from memory.
    XMLModel m(edit(text, plain, edit(table, "CELL", cell)), "doc-7");
    EXPECT_EQ(m.rc, 1) << cell;
    EXPECT_EQ(m.model.valueMappingFlags->get(0), 0);
    const std::string log = messages.take();
    EXPECT_NE(log.find("doc-7"), std::string::npos);
    EXPECT_NE(log.find("color"), std::string::npos);
    // 3150 has to be the last message of the load.
    EXPECT_EQ(KROTestMessages::numbers(log).back(), 3150);
    // Scored as without a table (the first record of twofields_scores.py).
    const double age = 25.0;
    m.cat(0)->setValue("red");
    setReal(m.num(m.model.activeContFields, 0), &age);
    auto r = m.score();
    EXPECT_NEAR(r->score, 0.62586084496902505, 1e-12);
  }
  {
    // Without a buffer name the message calls the document "file 0" instead.
    XMLModel m(edit(text, plain, edit(table, "CELL", "1.5")), nullptr);
    EXPECT_EQ(m.rc, 1);
    EXPECT_NE(messages.take().find("file 0 "), std::string::npos);
  }
}

// The converter's document of the bundled sample loads and scores as
// households_scores.py works out from that document's numbers; ids follow
// the document's clusters (the sample's empty cluster is not among them).
TEST(KROSSegmentationModelXML, ConvertedSampleScores) {
  KROTestMessages messages;
  KROTestTempDir dir("kroscore");
  const std::string out = dir.path() + "/households.xml";
  // Only a negative return counts as failure here; a positive one still leaves a document to load.
  // The conversion has to come before readFile, which reads what it wrote.
  ASSERT_GE(kroDemogrClusterConvertV6XML(kSample.c_str(), out.c_str()), 0);
  XMLModel m(readFile(out));
  ASSERT_EQ(m.rc, 0);
  ASSERT_EQ(m.model.segments->numberOfElements(), 2);
  const double income[] = {20.0, 70.0, 55.0, 120.0};
  struct Case {
    double rooms;
    const char* color;
    const double* income;
    int best;
    double score;
    int second;
    double secondScore;
    // The confidence is not limited to 1: the first row gives 0.5 + 0.71894 - 0.11198 = 1.10696.
    double confidence;
  } cases[] = {
      {1.0, "red", &income[0], 0, 0.71894030950911847, 1, 0.11198242664276536, 1.1069578828663531},
      {4.0, "blue", &income[1], 1, 0.71581803890652818, 0, 0.10435204037006963, 1.1114659985364586},
      {2.0, "green", &income[2], 0, 0.61580950450345595, 1, 0.38717214458745153,
       0.72863735991600442},
      {3.0, nullptr, &income[3], 1, 0.74999999998239053, 0, 0.28124999997358585,
       0.96875000000880462},
  };
  for (const Case& k : cases) {
    // All three fields are set for each record, so the missing colour of the last row cannot leave
    // green from the row before.
    setReal(m.num(m.model.activeDiscNumFields, 0), &k.rooms);
    m.cat(0)->setValue(k.color);
    setReal(m.num(m.model.activeContFields, 0), k.income);
    auto r = m.score();
    EXPECT_EQ(r->clusterId, k.best) << k.rooms;
    EXPECT_EQ(r->secondClusterId, k.second) << k.rooms;
    EXPECT_NEAR(r->score, k.score, 1e-12) << k.rooms;
    EXPECT_NEAR(r->secondScore, k.secondScore, 1e-12) << k.rooms;
    EXPECT_NEAR(r->confidence, k.confidence, 1e-12) << k.rooms;
  }
}

TEST(KROSSegmentationModelXML, UnreadableDocument) {
  KROTestMessages messages;
  // The closing tag is cut short, so the text is not well-formed XML and the load fails before
  // there is a result.
  XMLModel m("<PMML version=\"1.1\"><Header/></PMM");
  EXPECT_EQ(m.rc, -2);
  // No result object is handed over on failure, and the model still has to be destroyed cleanly at
  // the end of the test.
  EXPECT_EQ(m.result, nullptr);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()).back(), 3112);
}

}  // namespace
