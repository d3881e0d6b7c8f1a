// Loading a legacy model file into the clustering model: fields by kind and
// usage, the per-field lists by the position of the field in the result's
// lists, distance units, weights, the similarity-matrix section with each
// of its faults, the version rules, value similarities from a result's
// tables, and the segments with the completion measures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cluster/KROSContinuousNumericDistribution.h"
#include "cluster/KROSDiscreteNonNumericDistribution.h"
#include "cluster/KROSDiscreteNumericDistribution.h"
#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "cluster/KROSimilarityMatrix.h"
#include "cluster/KROTriangularMatrix.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

// The directory macros have to expand to string literals: the compiler joins them with the literal
// that follows, so a macro holding a variable or an expression would not build.
const std::string kSample = KRO_TEST_SAMPLES_DIR "/households.res";
const std::string kNoSection = KRO_TEST_DATA_DIR "/cluster/nosection62.res";
const std::string kInterleaved = KRO_TEST_DATA_DIR "/cluster/interleaved62.res";

// A model for application loaded from a file; the result lives as long.
struct Loaded {
  // The initialiser hands rc to the model's constructor, which works because rc is declared before
  // model and members are set up in declaration order.
  explicit Loaded(const std::string& file, int complete = 1) : model(rc, KRO_USE_APPLICATION) {
    // The return value of the load replaces what the constructor left in rc, so m.rc in the tests
    // below is the load's code: 0, 1 after a warning, -2 when no model could be read.
    rc = model.loadModelV6(file.c_str(), raw, complete);
    // Ownership passes to result here. After a failed load raw is expected to be null still, which
    // the tests check through result.
    result.reset(raw);
  }
  short rc = 0;
  KRODClusteringResult* raw = nullptr;
  std::unique_ptr<KRODClusteringResult> result;  // released after the model
  // Keep this member last. Members are destroyed in reverse order, so the model goes first and
  // never points at a result that has already been deleted.
  KROSSegmentationModel model;
};

// The text of file with every `from` replaced by `to` (each must occur),
// written into dir; returns the new file's path.
std::string variant(const KROTestTempDir& dir, const std::string& file,
                    const std::vector<std::pair<std::string, std::string>>& changes,
                    const std::string& name = "model.res") {
  std::string text = readFile(file);
  for (const auto& c : changes) {
    // find gives the first occurrence alone, and each change searches the text left by the changes
    // before it. A pattern must therefore be long enough to hit the intended place first, which is
    // why many patterns span several lines.
    const std::string::size_type at = text.find(c.first);
    EXPECT_NE(at, std::string::npos) << c.first;
    // The expectation above does not stop the function, since the fatal ASSERT forms need a void
    // return type. Without this guard, replace would throw for a pattern that is not there.
    if (at != std::string::npos) text.replace(at, c.first.size(), c.second);
  }
  const std::string path = dir.path() + "/" + name;
  writeFile(path, text);
  return path;
}

// A null field and a field with a null name both give a text, so a wrong lookup shows up as a
// failed comparison instead of a crash.
std::string nameOf(const KROField* f) { return f && f->name ? f->name : "(null)"; }

TEST(KROSSegmentationModelLoad, SampleModel) {
  KROTestMessages messages;
  Loaded m(kSample);
  // The streamed text is evaluated only when the assertion fails. On success take() is not called
  // here, and the check two lines down still sees whatever the load reported.
  ASSERT_EQ(m.rc, 0) << messages.take();
  ASSERT_NE(m.result, nullptr);
  EXPECT_TRUE(messages.take().empty());
  const KROSSegmentationModel& s = m.model;

  ASSERT_EQ(s.activeCatFields->numberOfElements(), 1);
  EXPECT_EQ(nameOf(s.activeCatFields->get(0)), "COLOR");
  ASSERT_EQ(s.activeDiscNumFields->numberOfElements(), 1);
  EXPECT_EQ(nameOf(s.activeDiscNumFields->get(0)), "ROOMS");
  ASSERT_EQ(s.activeContFields->numberOfElements(), 1);
  EXPECT_EQ(nameOf(s.activeContFields->get(0)), "INCOME");
  ASSERT_EQ(s.supplCatFields->numberOfElements(), 1);
  EXPECT_EQ(nameOf(s.supplCatFields->get(0)), "REGION");
  EXPECT_EQ(s.supplDiscNumFields->numberOfElements(), 0);
  EXPECT_EQ(s.supplContFields->numberOfElements(), 0);

  // EXPECT_EQ compares doubles exactly. That holds where the model keeps the number as read from
  // the file, while derived numbers further down get a tolerance.
  EXPECT_EQ(s.resultVersion, 6.2);
  EXPECT_EQ(s.outlierTreatment, KRO_OUTLIER_AS_MISSING);
  EXPECT_EQ(s.firstScoreBucket, 1);
  EXPECT_EQ(s.extraScoreBuckets, 0);
  EXPECT_EQ(s.discDistanceUnits->get(0), 1.0);
  EXPECT_EQ(s.contDistanceUnits->get(0), 20.0);
  EXPECT_EQ(s.fieldWeighting, 1);
  EXPECT_EQ(s.discNumFieldWeights->get(0), 2.0);
  EXPECT_EQ(s.catFieldWeights->get(0), 0.5);
  EXPECT_EQ(s.contFieldWeights->get(0), 1.5);
  EXPECT_EQ(s.valueWeighting, 1);
  EXPECT_EQ(s.catWeightingTypes->get(0), KRO_WEIGHTING_PROB);
  EXPECT_EQ(s.discNumWeightingTypes->get(0), KRO_WEIGHTING_NONE);
  ASSERT_NE(s.catValueWeights->get(0), nullptr);  // probability weights N / n
  // N is 10, the member count of the global segment, so a weight of 2.5 belongs to a value that
  // occurs 4 times: 10 / 4.
  EXPECT_DOUBLE_EQ(s.catValueWeights->get(0)->probWeights->get(0), 2.5);
  // A field without value weights still has its entry, a null one, so that the weight lists keep
  // the same positions as the field lists.
  EXPECT_EQ(s.discNumValueWeights->get(0), nullptr);
  EXPECT_EQ(s.contValueWeights->get(0), nullptr);

  // The section's matrix for COLOR, kept for the export only.
  ASSERT_NE(s.catSimilarityMatrices, nullptr);
  KROSimilarityMatrix* colour = s.catSimilarityMatrices->get(0);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->getNbRows(), 3);
  // The cells are asked for on both sides of the diagonal, (1, 0) and (0, 2), so the matrix has to
  // answer for either order of the two values.
  EXPECT_EQ(colour->getElement(1, 0), 0.5);
  EXPECT_EQ(colour->getElement(0, 2), 0.0);
  EXPECT_EQ(colour->getElement(2, 1), 0.25);
  EXPECT_EQ(colour->getElement(2, 2), 1.0);
  // No discrete numeric field has a matrix in the section, and then the list itself is null, not a
  // list of null entries. Code that uses it must test the list before calling get.
  EXPECT_EQ(s.discNumSimilarityMatrices, nullptr);
  EXPECT_EQ(s.valueMappingFlags->get(0), 0);  // not used for scoring

  ASSERT_EQ(s.segments->numberOfElements(), 3);
  EXPECT_EQ(s.maxNumberOfClusters, 3);
  // The segment without members keeps its place in the list, so the indices of the file stay
  // valid: 6 + 0 + 4 gives the 10 members of the global segment.
  EXPECT_EQ(s.segments->get(0)->memberCount, 6);
  EXPECT_EQ(s.segments->get(1)->memberCount, 0);
  EXPECT_EQ(s.segments->get(2)->memberCount, 4);
  EXPECT_EQ(s.globalSegment->memberCount, 10);
  EXPECT_EQ(s.totalRecordCount, 10);
  ASSERT_EQ(s.distanceMatrices->numberOfElements(), 1);
  // One matrix for the one active discrete numeric field, with a row for each of the four values
  // of ROOMS.
  EXPECT_EQ(s.distanceMatrices->get(0)->getSize(), 4);
  ASSERT_EQ(s.integralTables->numberOfElements(), 1);

  // Completion.
  EXPECT_EQ(s.passNumber, 4);
  EXPECT_DOUBLE_EQ(s.accuracy, 0.1);
  EXPECT_EQ(s.resultType, 10);
  EXPECT_STREQ(s.resultName, "Households");
  EXPECT_EQ(s.miningSettings, nullptr);
}

// The values printed by tests/data/cluster/households_measures.py, which
// works them out from the formulas alone.
TEST(KROSSegmentationModelLoad, SampleMeasuresAgreeWithTheWorkedOutValues) {
  KROTestMessages messages;
  Loaded m(kSample);
  ASSERT_EQ(m.rc, 0);
  const KROSSegmentationModel& s = m.model;
  struct Expected {
    double value, colour, rooms, income;
  } clusters[] = {
      {0.63190909123905992, 0.53333333333333333, 0.74999999998239053, 0.56572839616066184},
      {0.0, 1.0, 1.0, 1.0},
      {0.6292807588236663, 0.625, 0.74999999998239053, 0.47307816930499635},
  };
  for (int k = 0; k < 3; ++k) {
    const KROSSegment* seg = s.segments->get(k);
    // The tolerance is absolute. For values between 0.5 and 1 neighbouring doubles lie about
    // 1.1e-16 apart, so 1e-14 leaves room for some ninety rounding steps and no more.
    EXPECT_NEAR(seg->condorcetValue, clusters[k].value, 1e-14) << k;
    EXPECT_NEAR(seg->categoricalCondorcet->get(0), clusters[k].colour, 1e-14) << k;
    EXPECT_NEAR(seg->discreteNumericCondorcet->get(0), clusters[k].rooms, 1e-14) << k;
    EXPECT_NEAR(seg->continuousCondorcet->get(0), clusters[k].income, 1e-14) << k;
  }
  EXPECT_NEAR(s.modelCondorcet, 0.63106910871455268, 1e-14);
  // The diagonal repeats each segment's own value from the table above, 0.6319 and 0.6293, and the
  // row and column of the empty segment are 0. The loop reads j up to i, so the zeros above the
  // diagonal are fillers and are not compared.
  const double similarities[3][3] = {{0.63190909123905992, 0, 0},
                                     {0, 0, 0},
                                     {0.17343294224555444, 0, 0.62928075882366619}};
  ASSERT_EQ(s.segmentSimilarityMatrix->getSize(), 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j)
      EXPECT_NEAR(s.segmentSimilarityMatrix->getElement(i, j), similarities[i][j], 1e-14)
          << i << "," << j;
}

TEST(KROSSegmentationModelLoad, PerFieldListsFollowThePositionsOfTheResultsLists) {
  // Discrete list COLOR, REGION (supplementary), ROOMS; numeric list AGE
  // (supplementary), INCOME: each list entry belongs to the field at its
  // position, the discrete units to the discrete numeric fields.
  KROTestMessages messages;
  // Each kind has a supplementary field standing between or before the active ones, so an index
  // counted over the active fields alone would pick a wrong entry in the checks that follow.
  Loaded m(kInterleaved);
  ASSERT_EQ(m.rc, 0) << messages.take();
  const KROSSegmentationModel& s = m.model;
  EXPECT_EQ(nameOf(s.activeCatFields->get(0)), "COLOR");
  EXPECT_EQ(nameOf(s.activeDiscNumFields->get(0)), "ROOMS");
  EXPECT_EQ(nameOf(s.activeContFields->get(0)), "INCOME");
  EXPECT_EQ(nameOf(s.supplContFields->get(0)), "AGE");
  EXPECT_EQ(s.catFieldWeights->get(0), 0.5);
  // ROOMS is entry 0 of its own list here but entry 2 of the result's discrete list. Counting past
  // COLOR alone would land on REGION's entry.
  EXPECT_EQ(s.discNumFieldWeights->get(0), 2.0);
  EXPECT_EQ(s.contFieldWeights->get(0), 1.5);
  EXPECT_EQ(s.catWeightingTypes->get(0), KRO_WEIGHTING_INFO);
  EXPECT_EQ(s.discNumWeightingTypes->get(0), KRO_WEIGHTING_COMP_PROB);
  EXPECT_EQ(s.contWeightingTypes->get(0), KRO_WEIGHTING_PROB);
  EXPECT_EQ(s.discDistanceUnits->get(0), 3.0);
  EXPECT_EQ(s.contDistanceUnits->get(0), 20.0);
  // Types 3 and 4 keep the field weight in a result of version 6.1 on.
  EXPECT_EQ(s.discNumFieldWeights->get(0), 2.0);
  // The section's matrix for the discrete numeric field.
  ASSERT_NE(s.discNumSimilarityMatrices, nullptr);
  // ROOMS has the matrix this time and COLOR has none, the reverse of the other sample, so here it
  // is the categorical list that stays null.
  EXPECT_EQ(s.discNumSimilarityMatrices->get(0)->getElement(2, 0), 0.25);
  EXPECT_EQ(s.catSimilarityMatrices, nullptr);
  // The segments take each field's statistics from its own position.
  ASSERT_EQ(s.segments->numberOfElements(), 2);
  KROSSegment* second = s.segments->get(1);
  EXPECT_EQ(second->activeCategorical->get(0)->frequencies->get(1), 2);   // blue
  EXPECT_EQ(second->supplementaryCategorical->get(0)->frequencies->get(0), 1);  // north
  EXPECT_EQ(second->activeDiscreteNumeric->get(0)->frequencies->get(2), 2);     // 5 rooms
  EXPECT_EQ(second->activeContinuous->get(0)->minimum, 70.0);
  // The two minimums differ, 70 for INCOME and 50 for AGE, so statistics taken from the other
  // field's position cannot pass unnoticed.
  EXPECT_EQ(second->supplementaryContinuous->get(0)->minimum, 50.0);
}

TEST(KROSSegmentationModelLoad, VersionsAndTheSection) {
  KROTestTempDir dir("krosload");
  KROTestMessages messages;
  {
    // 6.2 without a section loads like one with a count of 0.
    Loaded m(kNoSection);
    EXPECT_EQ(m.rc, 0);
    EXPECT_EQ(m.model.catSimilarityMatrices, nullptr);
    EXPECT_TRUE(messages.take().empty());
  }
  {
    // 6.1: the section is not read; outliers as missing values (3149,
    // which leaves the code at 0).
    Loaded m(variant(dir, kSample,
                     {{"RESULTS 6.2", "RESULTS 6.1"}}));
    EXPECT_EQ(m.rc, 0);
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{3149});
    EXPECT_EQ(m.model.catSimilarityMatrices, nullptr);
    EXPECT_EQ(m.model.outlierTreatment, KRO_OUTLIER_AS_MISSING);
    EXPECT_EQ(m.model.fieldWeighting, 1);  // 6.1 has its weights
  }
  {
    // 2.0: no weighting part, so no weights and no value weighting; no
    // outlier-treatment line either.
    const std::string text = readFile(kNoSection);
    std::string v20 = text;
    // 11 is the length of "RESULTS 6.2", and the new text is as long, so nothing behind it moves.
    v20.replace(v20.find("RESULTS 6.2"), 11, "RESULTS 2.0");
    const std::string::size_type treatment = v20.find("\n2\n-1\nweighting-flags\n");
    ASSERT_NE(treatment, std::string::npos);
    const std::string::size_type end = v20.find("3 3 1\n");
    // The cut starts at the line end before the outlier-treatment line and stops just before "3 3
    // 1". The -1 line that stood between the treatment and the weighting part belongs to the older
    // layout too and is put back.
    v20.replace(treatment, end - treatment, "\n-1\n");
    writeFile(dir.path() + "/v20.res", v20);
    Loaded m(dir.path() + "/v20.res");
    EXPECT_EQ(m.rc, 0) << messages.take();
    EXPECT_EQ(m.model.fieldWeighting, 0);
    EXPECT_EQ(m.model.valueWeighting, 0);
    // Without weighting the lists are not made at all, so a reader has to look at fieldWeighting
    // or test for null before using them.
    EXPECT_EQ(m.model.catFieldWeights, nullptr);
    EXPECT_EQ(m.model.outlierTreatment, KRO_OUTLIER_AS_MISSING);
    // What the 2.0 load reported is not part of this check; taking it here keeps it out of the
    // next block.
    messages.take();
  }
  {
    // An embedded data sample starting where the count would be read: no
    // matrix is read.
    const std::string text = readFile(kSample);
    // The section ends the file and has six lines: the count, the name, the size and three rows.
    // The number of line ends less 6 is therefore the number of lines in front of the count.
    const long countLine = static_cast<long>(std::count(text.begin(), text.end(), '\n')) - 6;
    std::string offsets = "KRO-DATA-SAMPLE-OFFSETS " + std::to_string(countLine) + " 0";
    // The replaced header text is 25 characters and 200 blanks long. Padding the new one to the
    // same 225 keeps the header's length and the place of everything after it.
    offsets += std::string(225 - offsets.size(), ' ');
    const std::string path = variant(
        dir, kSample, {{"KRO-DATA-SAMPLE-OFFSETS 0" + std::string(200, ' '), offsets}}, "sampled.res");
    Loaded m(path);
    EXPECT_EQ(m.rc, 0) << messages.take();
    EXPECT_EQ(m.model.catSimilarityMatrices, nullptr);
    messages.take();
  }
}

TEST(KROSSegmentationModelLoad, FaultsOfTheSectionWarnAndKeepWhatIsSound) {
  KROTestTempDir dir("krosload");
  KROTestMessages messages;
  // This file stops where the section would begin, so each case can append its own section to it
  // and leave the rest of the model untouched.
  const std::string base = readFile(kNoSection);
  // A matrix is the field's name, its size and the lower triangle row by row with the diagonal:
  // for three values rows of 1, 2 and 3 cells.
  const std::string colour = "COLOR\n3\n1\n0.5 1\n0 0.25 1\n";
  const std::string rooms = "ROOMS\n4\n1\n0.5 1\n0.1 0.5 1\n0 0.1 0.5 1\n";
  // How far reading gets depends on the kind of fault. A size that does not match the field, such
  // as 2 for the three values of COLOR, still tells how many cells to pass over, so ROOMS behind
  // it is kept. A cell outside 0 to 1 ends the section, and ROOMS is lost with it. Matrices
  // completed before a fault stay.
  struct Case {
    const char* what;
    std::string section;
    bool warned;          // 3150 once, rc 1
    // "0" stands here for a fault that belongs to no named field. The pointer is null in the cases
    // without a warning and is read only when warned is set, since a string cannot be joined with
    // a null pointer.
    const char* field;    // its second argument
    bool colourKept;
    bool roomsKept;
  } cases[] = {
      {"end of input for the count", "", false, nullptr, false, false},
      {"count 0", "0\n", false, nullptr, false, false},
      {"count not a number", "x\n" + colour, true, "0", false, false},
      {"count 2.5", "2.5\n" + colour + rooms, true, "0", false, false},
      {"negative count", "-1\n" + colour, true, "0", false, false},
      {"count the rest cannot hold", "99999999\n" + colour, true, "0", false, false},
      {"more matrices announced than given", "2\n" + colour, true, "0", true, false},
      {"size not a number", "1\nCOLOR\nthree\n1\n", true, "COLOR", false, false},
      {"size that the rest cannot hold", "1\nCOLOR\n9999\n1\n", true, "COLOR", false, false},
      {"wrong size: rows read and dropped", "2\nCOLOR\n2\n1\n0.5 1\n" + rooms, true, "COLOR",
       false, true},
      {"cell above 1", "2\nCOLOR\n3\n1\n1.5 1\n0 0 1\n" + rooms, true, "COLOR", false, false},
      {"negative cell", "1\nCOLOR\n3\n1\n-0.5 1\n0 0 1\n", true, "COLOR", false, false},
      {"cell not a number", "1\nCOLOR\n3\n1\nnan 1\n0 0 1\n", true, "COLOR", false, false},
      {"input ends inside a matrix", "2\n" + rooms + "COLOR\n3\n1\n0.5 1\n0", true, "COLOR",
       false, true},
      {"supplementary field: read and dropped", "2\nREGION\n2\n1\n0.5 1\n" + colour, false,
       nullptr, true, false},
      {"second matrix for a field replaces the first",
       "2\n" + colour + "COLOR\n3\n1\n0.75 1\n0 0.25 1\n", true, "COLOR", true, false},
      {"blank lines, blanks, rows on one line, fields in any order",
       "2\n\n  ROOMS  \n4\n1 0.5 1 0.1 0.5 1 0 0.1 0.5 1\n\n" + colour, false, nullptr, true,
       true},
  };
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/section.res";
    // The same path is written anew for each case, so the previous section is gone before the
    // load.
    writeFile(path, base + c.section);
    Loaded m(path);
    const std::string text = messages.take();
    const std::vector<long> numbers = KROTestMessages::numbers(text);
    if (c.warned) {
      EXPECT_EQ(m.rc, 1) << c.what;
      EXPECT_EQ(numbers, std::vector<long>{3150}) << c.what << "\n" << text;
      EXPECT_NE(text.find(path), std::string::npos) << c.what;
      EXPECT_NE(text.find(std::string("at field ") + c.field), std::string::npos)
          << c.what << "\n" << text;
    } else {
      EXPECT_EQ(m.rc, 0) << c.what;
      EXPECT_TRUE(numbers.empty()) << c.what << "\n" << text;
    }
    const KROSSegmentationModel& s = m.model;
    // A list that was never made and a list without a matrix at position 0 both count as not kept.
    const KROSimilarityMatrix* col = s.catSimilarityMatrices ? s.catSimilarityMatrices->get(0) : nullptr;
    const KROSimilarityMatrix* roo =
        s.discNumSimilarityMatrices ? s.discNumSimilarityMatrices->get(0) : nullptr;
    EXPECT_EQ(col != nullptr, c.colourKept) << c.what;
    EXPECT_EQ(roo != nullptr, c.roomsKept) << c.what;
    if (s.catSimilarityMatrices) {
      EXPECT_EQ(s.catSimilarityMatrices->numberOfElements(), c.colourKept ? 1 : 0) << c.what;
    }
    if (roo) {
      // Cell (3, 1) is the second of the last row. In the case with the rows on one line, the
      // first three rows take 1 + 2 + 3 = 6 numbers, so it is the eighth number, 0.1: line breaks
      // carry no meaning.
      EXPECT_EQ(s.discNumSimilarityMatrices->get(0)->getElement(3, 1), 0.1) << c.what;
    }
    // The conversion goes on: the model is whole.
    EXPECT_EQ(s.segments->numberOfElements(), 3) << c.what;
  }
  // The replacing matrix is the one kept.
  writeFile(dir.path() + "/twice.res", base + "2\n" + colour + "COLOR\n3\n1\n0.75 1\n0 0.25 1\n");
  Loaded twice(dir.path() + "/twice.res");
  // The second matrix has 0.75 where the first has 0.5, so this cell tells which of the two
  // survived.
  EXPECT_EQ(twice.model.catSimilarityMatrices->get(0)->getElement(1, 0), 0.75);
  messages.take();
}

TEST(KROSSegmentationModelLoad, DistanceUnitsThatCannotBeUsedAreComputed) {
  KROTestTempDir dir("krosload");
  KROTestMessages messages;
  // ROOMS: values 1..4 with counts 3 3 2 2; INCOME: the statistics' variance.
  const double roomsUnit = 0.5 * std::sqrt((3 * 1 + 3 * 4 + 2 * 9 + 2 * 16 - 10 * 2.3 * 2.3) / 9.0);
  // The same formula from the stored sums: 27525 is the sum of squares, 455 the sum and 45.5 the
  // mean of 10 values, which gives a unit of about 13.77.
  const double incomeUnit = 0.5 * std::sqrt((27525.0 - 455.0 * 45.5) / 9.0);
  struct Case {
    const char* what;
    // The text of the list's line. "1 0 20" holds one entry, 20, while a bare "-1" means that
    // there is no list. Message 3147 comes when both lists are absent; a list with an unusable
    // entry falls back to the computed unit silently.
    const char* cont;
    const char* disc;
    std::vector<long> messages;
    double rooms, income;
  } cases[] = {
      {"stored units", "1 0 20", "1 0 1", {}, 1.0, 20.0},
      {"0 and negative", "1 0 0", "1 0 -3", {}, roomsUnit, incomeUnit},
      {"-1 means none", "1 0 -1", "1 0 -1", {}, roomsUnit, incomeUnit},
      {"none of either kind", "-1", "-1", {3147}, roomsUnit, incomeUnit},
      {"continuous only", "1 0 20", "-1", {}, roomsUnit, 20.0},
      {"discrete only", "-1", "1 0 1", {}, 1.0, incomeUnit},
  };
  for (const Case& c : cases) {
    // The pattern covers both lines, the continuous list first and the discrete one second, so a
    // case sets the two together.
    const std::string path = variant(
        dir, kNoSection,
        {{"\n1 0 20\n1 0 1\n", std::string("\n") + c.cont + "\n" + c.disc + "\n"}});
    Loaded m(path);
    EXPECT_EQ(m.rc, c.messages.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), c.messages) << c.what;
    EXPECT_NEAR(m.model.discDistanceUnits->get(0), c.rooms, 1e-12) << c.what;
    EXPECT_NEAR(m.model.contDistanceUnits->get(0), c.income, 1e-12) << c.what;
  }

  // A field whose values do not vary gives 0: 3106 and 0.001.
  const std::string flat = variant(dir, kNoSection,
                                   {{"\n1 0 20\n1 0 1\n", "\n1 0 20\n1 0 -1\n"},
                                    {"10 0 3 3 2 2 \n6 0 3 3 0 0 \n0 0 0 0 0 0 \n4 0 0 0 2 2 \n",
                                     "10 0 10 0 0 0 \n6 0 6 0 0 0 \n0 0 0 0 0 0 \n4 0 4 0 0 0 \n"}});
  Loaded m(flat);
  EXPECT_EQ(m.rc, 1);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{3106});
  EXPECT_EQ(m.model.discDistanceUnits->get(0), 0.001);
}

TEST(KROSSegmentationModelLoad, FieldWeightsAndTypesOfOneKindOrUnusable) {
  KROTestTempDir dir("krosload");
  KROTestMessages messages;
  {
    // Discrete weights only: the continuous field weighs 1; types for the
    // discrete fields only: the continuous field has type 0.
    Loaded m(variant(dir, kNoSection,
                     {{"weighting-flags\n1 0 1.5\n3 0 2 0.5 1\n1 0 0\n",
                       "weighting-flags\n-1\n3 0 2 0.5 1\n-1\n"}}));
    EXPECT_EQ(m.rc, 0) << messages.take();
    // One kind with weights is enough to switch field weighting on for the model, and the other
    // kind is then filled with the neutral weight.
    EXPECT_EQ(m.model.fieldWeighting, 1);
    EXPECT_EQ(m.model.contFieldWeights->get(0), 1.0);
    EXPECT_EQ(m.model.catFieldWeights->get(0), 0.5);
    EXPECT_EQ(m.model.contWeightingTypes->get(0), KRO_WEIGHTING_NONE);
    EXPECT_EQ(m.model.catWeightingTypes->get(0), KRO_WEIGHTING_PROB);
  }
  {
    // Neither kind: both weightings off.
    Loaded m(variant(dir, kNoSection,
                     {{"weighting-flags\n1 0 1.5\n3 0 2 0.5 1\n1 0 0\n3 0 0 2 0\n",
                       "weighting-flags\n-1\n-1\n-1\n-1\n"}}));
    EXPECT_EQ(m.rc, 0) << messages.take();
    EXPECT_EQ(m.model.fieldWeighting, 0);
    EXPECT_EQ(m.model.valueWeighting, 0);
    EXPECT_EQ(m.model.catFieldWeights, nullptr);
    EXPECT_EQ(m.model.catValueWeights, nullptr);
  }
  {
    // A negative weight: 3151 with the field and the value, weight 1.
    Loaded m(variant(dir, kNoSection, {{"3 0 2 0.5 1\n", "3 0 -2 0.5 1\n"}}));
    EXPECT_EQ(m.rc, 1);
    const std::string text = messages.take();
    EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{3151});
    EXPECT_NE(text.find("ROOMS has the field weight -2"), std::string::npos) << text;
    // The replacement is for this one entry. COLOR's weight in the same list is kept, and the load
    // ends with a warning code, not a failure.
    EXPECT_EQ(m.model.discNumFieldWeights->get(0), 1.0);
    EXPECT_EQ(m.model.catFieldWeights->get(0), 0.5);
  }
}

TEST(KROSSegmentationModelLoad, UnreadableModelFiles) {
  KROTestTempDir dir("krosload");
  KROTestMessages messages;
  {
    Loaded m(dir.path() + "/missing.res");
    EXPECT_EQ(m.rc, -2);
    EXPECT_EQ(m.result, nullptr);
    const std::vector<long> numbers = KROTestMessages::numbers(messages.take());
    // Calling back() on an empty vector is undefined, so this has to stop the test. Messages about
    // the cause may come first; 3112 is expected last.
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), 3112);
  }
  {
    // A cluster block cut short.
    const std::string text = readFile(kNoSection);
    // The flags word and its line end are 16 characters, so 20 keeps "1 0 " of the first weight
    // list and ends before its value: the input stops inside a list.
    writeFile(dir.path() + "/cut.res", text.substr(0, text.find("weighting-flags") + 20));
    Loaded m(dir.path() + "/cut.res");
    EXPECT_EQ(m.rc, -2);
    EXPECT_EQ(m.result, nullptr);
    EXPECT_EQ(KROTestMessages::numbers(messages.take()).back(), 3112);
  }
  {
    // A model without a file name reads its document: an empty one does
    // not parse.
    short rc = 0;
    KROSSegmentationModel model(rc, KRO_USE_APPLICATION);
    KRODClusteringResult* result = nullptr;
    // The result is passed by reference and has to stay null on failure, so that a caller never
    // deletes or uses a half-read one.
    EXPECT_EQ(model.readResultStatistics(result, 0), -2);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(KROTestMessages::numbers(messages.take()).back(), 3112);
  }
}

TEST(KROSSegmentationModelLoad, SimilarityTablesOfTheResultBecomeValueSimilarities) {
  KROTestMessages messages;
  Loaded m(kSample, 0);
  ASSERT_EQ(m.rc, 0);
  // Tables for the active discrete fields in the result's order: ROOMS, COLOR.
  auto* tables = new KROArray<KRODSymmMatrix<double>*>(nullptr, 2);
  auto rooms = std::make_unique<KRODSymmMatrix<double>>(4);
  rooms->setDiagDefault(1.0);
  rooms->setElement(3, 0, 0.875);
  auto colour = std::make_unique<KRODSymmMatrix<double>>(3);
  colour->setDiagDefault(1.0);
  colour->setElement(2, 1, 0.25);
  // The list holds bare pointers while rooms and colour stay the owners. The order counts: tables
  // are matched to fields by position, not by name.
  tables->addAsLast(rooms.get());
  tables->addAsLast(colour.get());
  m.result->setSimilarityTables(tables, 0);
  m.model.readValueMapping(m.result.get());
  EXPECT_EQ(m.model.valueMappingFlags->get(0), 1);
  ASSERT_EQ(m.model.valueMappings->numberOfElements(), 1);
  const KROTriangularMatrix* v = m.model.valueMappings->get(0);
  EXPECT_EQ(v->getSize(), 3);
  // The table was set at (2, 1) and is read at (1, 2): the two orders name the same cell.
  EXPECT_EQ(v->getElement(1, 2), 0.25);
  EXPECT_EQ(v->getElement(1, 1), 1.0);
  EXPECT_EQ(v->getElement(1, 0), 0.0);
  // The discrete numeric table overwrites the lower triangle of the
  // field's distance matrix.
  const KROTriangularMatrix* d = m.model.distanceMatrices->get(0);
  EXPECT_EQ(d->getElement(0, 3), 0.875);
  // This cell was never set in the table, so its 0 was copied as well. The table replaces the
  // computed similarities as a whole and is not merged into them.
  EXPECT_EQ(d->getElement(1, 0), 0.0);
  // rooms and colour are destroyed before m, so the result has to let go of the list that points
  // at them first.
  m.result->setSimilarityTables(nullptr, 0);
}

}  // namespace
