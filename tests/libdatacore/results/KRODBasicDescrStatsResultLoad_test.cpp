// Loading a legacy result file by its result type: the class made for each
// type, the files that give no result, and names that cannot be read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "libdatacore/results/KRODClassificationResult.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "libdatacore/results/KRODDescrStatsQuantResult.h"
#include "libdatacore/results/KRODPredictionResult.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

// Brings s to exactly width characters: shorter text gains trailing spaces, longer text is cut.
std::string pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// Gives each test its own message collector and its own temporary directory, so neither messages
// nor files carry over from one test to the next.
class LoadByTypeTest : public ::testing::Test {
 protected:
  // Taking the messages also empties the collector, so each call gives only the numbers reported
  // since the previous one; tests that call it twice rely on this.
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  // load into an owned result.
  short load(const std::string& file, KRO_ResultType& type,
             std::unique_ptr<KRODBasicDescrStatsResult>& result) {
    // Starts as null so that a load that makes no object leaves result empty.
    KRODBasicDescrStatsResult* r = nullptr;
    const short rc = KRODBasicDescrStatsResult::load(file.c_str(), r, type);
    // Ownership passes whatever the return code is, because a failed load can still hand back an
    // object that must be freed.
    result.reset(r);
    return rc;
  }

  KROTestMessages msgs;
  KROTestTempDir dir{"kroload"};
};

TEST_F(LoadByTypeTest, ClusteringFileIsReadWholeWithRestTextAndEmbeddedData) {
  // The version 6.2 fixture as a center-based result (type 13), followed by
  // a rest line and a data-sample section that the offsets point at.
  std::vector<std::string> l = lines(readFile(KRO_TEST_DATA_DIR "/results/clusters62.res"));
  // Number of lines ahead of the data-sample section, which is also its line index counted from
  // zero. With a fixture of 40 lines (0 to 39), the rest line is 40 and the section starts at 41.
  const long dataLine = static_cast<long>(l.size()) + 1;
  l[0] = "KRO-RESULT-TYPE       13";
  l[2] = pad("KRO-DATA-SAMPLE-OFFSETS " + std::to_string(dataLine) + " 0", 225);
  std::string text;
  // The last fixture line gets its newline too, so the rest line appended next starts on a line of
  // its own.
  for (const std::string& line : l) text += line + "\n";
  text += "a rest line\nKRO-DATA-SAMPLE-RESULT 2.0\nrecords\n";
  const std::string file = dir.path() + "/clusters.res";
  writeFile(file, text);

  KRO_ResultType type = 0;
  std::unique_ptr<KRODBasicDescrStatsResult> result;
  ASSERT_EQ(load(file, type, result), 0) << msgs.take();
  EXPECT_EQ(type, 13);
  auto* clustering = dynamic_cast<KRODClusteringResult*>(result.get());
  ASSERT_NE(clustering, nullptr);
  EXPECT_STREQ(clustering->resultName, "Customers");
  EXPECT_EQ(clustering->resultType, 13);
  // The offset splits the tail in two: text before the data-sample header becomes restText, and
  // embeddedData begins with the header line itself.
  EXPECT_STREQ(clustering->restText, "a rest line\n");
  EXPECT_STREQ(clustering->embeddedData, "KRO-DATA-SAMPLE-RESULT 2.0\nrecords\n");
}

TEST_F(LoadByTypeTest, QuantileResultFilesOfBothTypes) {
  KROStatsFields fields;
  KRONumericField* age = fields.continuous("age", 4, 0, 100, {18, 90});
  // Both types must come back as the same class, with the type number kept as written.
  for (KRO_ResultType written : {20L, 29L}) {
    const std::string file = dir.path() + "/quant" + std::to_string(written) + ".res";
    short rc = 0;
    KRODDescrStatsQuantResult saved(rc, "Q", file.c_str());
    auto n = kroListOf<KRONumericField*>({age});
    ASSERT_EQ(saved.initialize(n.get(), nullptr, nullptr, nullptr), 0);
    // Has to be set before save, since load picks the class from the type stored in the file.
    saved.resultType = written;
    ASSERT_EQ(saved.save(), 0);

    KRO_ResultType type = 0;
    std::unique_ptr<KRODBasicDescrStatsResult> result;
    ASSERT_EQ(load(file, type, result), 0) << msgs.take();
    EXPECT_EQ(type, written);
    auto* quant = dynamic_cast<KRODDescrStatsQuantResult*>(result.get());
    ASSERT_NE(quant, nullptr);
    EXPECT_STREQ(quant->resultName, "Q");
    EXPECT_EQ(quant->numericFields->numberOfElements(), 1);
  }
}

TEST_F(LoadByTypeTest, ClassificationFilesOfTheFirstAndLastType) {
  KROStatsFields fields;
  KRONumericField* age = fields.continuous("age", 4, 0, 100, {18, 90});
  for (KRO_ResultType written : {4L, 9L}) {
    const std::string file = dir.path() + "/class" + std::to_string(written) + ".res";
    short rc = 0;
    KRODClassificationResult saved(rc, "C", file.c_str());
    auto n = kroListOf<KRONumericField*>({age});
    ASSERT_EQ(saved.initialize(n.get(), nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(saved.addLabel("yes"), 0);
    saved.resultType = written;
    // The text must survive the round trip with its newline, and is compared in full after
    // loading.
    saved.restText = kroNewStr("a rest line\n");
    ASSERT_EQ(saved.save(1), 0);

    KRO_ResultType type = 0;
    std::unique_ptr<KRODBasicDescrStatsResult> result;
    ASSERT_EQ(load(file, type, result), 0) << msgs.take();
    EXPECT_EQ(type, written);
    auto* classification = dynamic_cast<KRODClassificationResult*>(result.get());
    ASSERT_NE(classification, nullptr);
    EXPECT_STREQ(classification->resultName, "C");
    EXPECT_STREQ(classification->labels->get(0), "yes");
    EXPECT_STREQ(classification->restText, "a rest line\n");
  }
}

TEST_F(LoadByTypeTest, PredictionFilesOfTheFirstAndLastType) {
  const std::string text = readFile(KRO_TEST_DATA_DIR "/results/pred61.res");
  for (KRO_ResultType written : {16L, 19L}) {
    const std::string file = dir.path() + "/pred" + std::to_string(written) + ".res";
    std::string typed = text;
    // Replaces only the characters before the first newline, so the type line changes, for example
    // to end in 16, and the rest of the fixture keeps its line structure.
    typed.replace(0, typed.find('\n'), "KRO-RESULT-TYPE       " + std::to_string(written));
    writeFile(file, typed + "a rest line\n");

    KRO_ResultType type = 0;
    std::unique_ptr<KRODBasicDescrStatsResult> result;
    ASSERT_EQ(load(file, type, result), 0) << msgs.take();
    EXPECT_EQ(type, written);
    auto* prediction = dynamic_cast<KRODPredictionResult*>(result.get());
    ASSERT_NE(prediction, nullptr);
    EXPECT_STREQ(prediction->resultName, "Prices");
    EXPECT_EQ(prediction->partitions->numberOfElements(), 2);
    EXPECT_STREQ(prediction->restText, "a rest line\n");
  }
}

TEST_F(LoadByTypeTest, OtherFilesGiveNoResult) {
  const std::string header1 = "KRO-RESULT-TYPE       ";
  // The leading newline ends the type line, so header1 + "24" + offsets makes two complete lines.
  const std::string offsets = "\nKRO-DATA-SAMPLE-OFFSETS 0\n";
  const struct {
    const char* what;
    std::string text;
    KRO_ResultType type;
  } cases[] = {
      {"a statistics text result", header1 + "24" + offsets + "anything\n", 24},
      {"a data-sample file", header1 + "27" + offsets + "KRO-DATA-SAMPLE-RESULT 2.0\n", 27},
      {"a type no class has", header1 + "3" + offsets, 3},
      {"a PMML document", "<?xml version=\"1.0\"?>\n<PMML version=\"1.1\"></PMML>\n", 0},
      {"an empty file", "", 0},
  };
  // The same file is overwritten on each round, and the trace text tells which case failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.path() + "/other.res";
    writeFile(file, c.text);
    // A value no case expects, so the 0 for the PMML document and the empty file proves that load
    // sets the type itself.
    KRO_ResultType type = -7;
    std::unique_ptr<KRODBasicDescrStatsResult> result;
    EXPECT_EQ(load(file, type, result), 0);
    EXPECT_EQ(type, c.type);
    // A return code of 0 does not promise an object: callers have to test the pointer as well.
    EXPECT_EQ(result, nullptr);
  }
  // Checked once after the loop, so it covers all the cases: a file without a result class is not
  // reported as an error.
  EXPECT_TRUE(reported().empty());
}

TEST_F(LoadByTypeTest, NamesThatCannotBeRead) {
  KRO_ResultType type = -7;
  std::unique_ptr<KRODBasicDescrStatsResult> result;
  EXPECT_EQ(load(dir.path() + "/missing.res", type, result), -2);
  EXPECT_EQ(load(dir.path(), type, result), -2);  // a directory
  // One message for each of the two failed calls, the missing file and the directory.
  EXPECT_EQ(reported(), (Numbers{2038, 2038}));
  EXPECT_EQ(result, nullptr);
  // Still the starting value: when the file cannot be read, the type is left untouched.
  EXPECT_EQ(type, -7);

  // Called directly because the helper takes a std::string, which cannot carry a null name.
  KRODBasicDescrStatsResult* r = nullptr;
  EXPECT_EQ(KRODBasicDescrStatsResult::load(nullptr, r, type), -2);
  EXPECT_EQ(KRODBasicDescrStatsResult::load("", r, type), -2);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(reported(), (Numbers{2024, 2024}));

  // A file that fails to read: the result comes back with the code.
  const std::string bad = dir.path() + "/bad.res";
  // Type 20 is accepted and selects the quantile class, but the third line is not a header that
  // class can read, so the failure comes after the object has been made.
  writeFile(bad, "KRO-RESULT-TYPE       20\nKRO-DATA-SAMPLE-OFFSETS 0\nKRO-OTHER 2.0\n");
  EXPECT_EQ(load(bad, type, result), -2);
  EXPECT_NE(result, nullptr);
  EXPECT_EQ(reported(), Numbers{2001});
}

}  // namespace
