// The classification result: the section written and read back, the label,
// count and sensitivity setters, the older test-results section with an
// embedded clustering section, files that are cut or hostile, and saves
// that fail.
#include "libdatacore/results/KRODClassificationResult.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROUAtomicFile.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

// A null row gives an empty vector, so tests that need to tell a missing row from an empty one
// compare the pointer itself.
std::vector<long> rowOf(const KROArray<long>* row) {
  std::vector<long> v;
  for (long i = 0; row != nullptr && i < row->numberOfElements(); ++i) v.push_back(row->get(i));
  return v;
}

class ClassificationResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    age = fields.continuous("age", 4, 0, 100, {18, 30, 41, 90});
    colour = fields.categorical("colour", {"red", "blue", "red"});
    file = dir.path() + "/class.res";
  }

  // A result over age and colour, nothing else set.
  std::unique_ptr<KRODClassificationResult> makeResult(const std::string& fileName) {
    // The constructor has to overwrite this 5 with 0. Given a name and a file name it makes an
    // empty result and reads nothing; the form without a name loads the file.
    short rc = 5;
    auto r = std::make_unique<KRODClassificationResult>(rc, "Buyers", fileName.c_str());
    EXPECT_EQ(rc, 0);
    auto n = kroListOf<KRONumericField*>({age});
    auto d = kroListOf<KROField*>({colour});
    EXPECT_EQ(r->initialize(n.get(), d.get(), nullptr, nullptr), 0);
    r->resultType = 4;
    return r;
  }

  // The result of the usual example: class 'class', labels 'yes' and 'no'
  // with counts 5 1 and 2 7, the sensitivity of 'age' 0.25.
  std::unique_ptr<KRODClassificationResult> exampleResult(const std::string& fileName) {
    auto r = makeResult(fileName);
    r->setClassFieldName("class");
    auto l = kroListOf<char*>({const_cast<char*>("yes"), const_cast<char*>("no")});
    // Labels come before counts, because setPredictions refuses a label it does not know. The
    // entries are string literals, so the result may neither change nor free them.
    EXPECT_EQ(r->setLabels(l.get()), 0);
    auto yes = kroListOf<long>({5, 1});
    auto no = kroListOf<long>({2, 7});
    EXPECT_EQ(r->setPredictions(const_cast<char*>("yes"), yes.get()), 0);
    EXPECT_EQ(r->setPredictions(const_cast<char*>("no"), no.get()), 0);
    auto names = kroListOf<char*>({const_cast<char*>("age")});
    auto values = kroListOf<double>({0.25});
    EXPECT_EQ(r->setSensitivity(names.get(), values.get()), 0);
    return r;
  }

  static std::string sectionOf(const KRODClassificationResult& r) {
    std::ostringstream out;
    EXPECT_EQ(r.saveResultsV6(out), 0);
    return out.str();
  }

  // What follows the statistics section (which ends with the mining
  // settings count "-1").
  static std::string tailAfterStatistics(const std::string& text) {
    // The match is four characters long, so the tail starts right after its line feed. If the
    // marker is missing the empty string makes the caller's comparison fail instead of throwing.
    const std::string::size_type at = text.find("\n-1\n");
    return at == std::string::npos ? std::string() : text.substr(at + 4);
  }

  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  KROTestMessages msgs;
  KROStatsFields fields;
  KROTestTempDir dir{"kroclass"};
  std::string file;
  KRONumericField* age = nullptr;
  KROTestField* colour = nullptr;
};

TEST_F(ClassificationResultTest, ExampleWritesItsLinesAndReadsBackEqual) {
  auto r = exampleResult(file);
  // Text behind the section is carried along unread: it is written after the last value and must
  // come back unchanged when the file is loaded.
  r->restText = kroNewStr("a note after the section\n");
  ASSERT_EQ(r->save(1), 0);
  const std::string written = readFile(file);
  EXPECT_EQ(written.compare(0, 16, "KRO-RESULT-TYPE "), 0);
  EXPECT_NE(written.find("\nKRO-CLASSIFICATION-RESULTS 2.0\n"), std::string::npos);
  // Each list is preceded by its length. "1 class" says that a class field name follows, "2 5 1"
  // is a row of two counts, 5 and 1, and the last four lines are one sensitivity name and one
  // value.
  EXPECT_EQ(tailAfterStatistics(written),
            "1 class\n2\nyes\nno\n2 5 1 \n2 2 7 \n1\nage\n1\n0.25\na note after the section\n");

  short rc = 5;
  KRODClassificationResult back(rc, file.c_str());
  ASSERT_EQ(rc, 0) << msgs.take();
  EXPECT_EQ(back.resultType, 4);
  EXPECT_STREQ(back.resultName, "Buyers");
  EXPECT_STREQ(back.classFieldName, "class");
  ASSERT_EQ(back.labels->numberOfElements(), 2);
  EXPECT_STREQ(back.labels->get(1), "no");
  EXPECT_EQ(rowOf(back.getPredictions(const_cast<char*>("yes"))), (std::vector<long>{5, 1}));
  EXPECT_EQ(rowOf(back.getPredictions(const_cast<char*>("no"))), (std::vector<long>{2, 7}));
  EXPECT_STREQ(back.sensitivityFieldNames->get(0), "age");
  EXPECT_EQ(back.sensitivityValues->get(0), 0.25);
  EXPECT_TRUE(back.partitions == nullptr || back.partitions->numberOfElements() == 0);
  ASSERT_NE(back.findFieldByName("colour"), nullptr);
  EXPECT_STREQ(back.restText, "a note after the section\n");

  // Written again the file is the same; save(fstream&) writes the section.
  const std::string again = dir.path() + "/again.res";
  // Points the loaded result at a second file, so the first stays as the reference for a
  // byte-for-byte comparison.
  back.updateResultFile(again.c_str());
  ASSERT_EQ(back.save(1), 0);
  EXPECT_EQ(readFile(again), written);
  std::fstream stream;
  // save opens the result's file on the stream it is given and leaves it open. The close that
  // follows flushes it; without that readFile could see only part of the section.
  ASSERT_EQ(back.save(stream), 0);
  stream.close();
  EXPECT_EQ(readFile(again), sectionOf(*r));
  EXPECT_TRUE(reported().empty());
}

TEST_F(ClassificationResultTest, EmptyPartsAndUntrimmedLabels) {
  auto r = makeResult(file);
  // With nothing set, four zeros remain: no class field name, no labels, no sensitivity names, no
  // sensitivity values.
  EXPECT_EQ(tailAfterStatistics(sectionOf(*r)), "0\n0\n0\n0\n");

  // Labels are whole lines; the class field name loses its blanks; a label
  // without counts is written as "0" and reads back without a row.
  r->setClassFieldName(" class ");
  EXPECT_EQ(r->addLabel(" a "), 0);
  EXPECT_EQ(r->addLabel("b"), 0);
  // Counts one record at position 0 for label number 1, "b", which gives it the row "1 1". Label "
  // a " gets no row and is written as "0".
  ASSERT_EQ(r->updatePrediction(1, 0), 0);
  const std::string text = sectionOf(*r);
  EXPECT_EQ(tailAfterStatistics(text), "1  class \n2\n a \nb\n0\n1 1 \n0\n0\n");
  std::istringstream in(text);
  short rc = 5;
  KRODClassificationResult back(rc, in, "x.res");
  ASSERT_EQ(rc, 0) << msgs.take();
  EXPECT_STREQ(back.classFieldName, "class");
  EXPECT_STREQ(back.labels->get(0), " a ");
  EXPECT_EQ(back.getPredictions(const_cast<char*>(" a ")), nullptr);
  EXPECT_EQ(rowOf(back.getPredictions(const_cast<char*>("b"))), (std::vector<long>{1}));
  EXPECT_EQ(back.sensitivityFieldNames, nullptr);
  EXPECT_EQ(back.sensitivityValues, nullptr);
  // The writer keeps the blanks around the class field name and the reader drops them, so writing
  // the loaded result again differs from the first text in this one line.
  std::string trimmed = text;
  trimmed.replace(trimmed.find("1  class \n"), 10, "1 class\n");
  EXPECT_EQ(sectionOf(back), trimmed);

  // CR LF line ends read alike; the last line may lack its line feed.
  std::string crlf;
  for (const std::string& line : lines(text)) crlf += line + "\r\n";
  // Cutting two characters removes the final CR LF, which tests the missing line end together with
  // the CR LF input.
  std::istringstream crlfIn(crlf.substr(0, crlf.size() - 2));
  KRODClassificationResult fromCrlf(rc, crlfIn, "x.res");
  ASSERT_EQ(rc, 0) << msgs.take();
  EXPECT_STREQ(fromCrlf.labels->get(1), "b");
  EXPECT_EQ(sectionOf(fromCrlf), trimmed);
  EXPECT_TRUE(reported().empty());
}

TEST_F(ClassificationResultTest, SettersGiveTheirCodes) {
  short rc0 = 0;
  KRODClassificationResult none(rc0, "R", "r.res");
  // Without labels there is nothing to attach counts to, so both setters fail with 2046, while the
  // getter just returns null without a message.
  EXPECT_EQ(none.setPredictions(const_cast<char*>("a"), nullptr), -2);
  EXPECT_EQ(none.updatePrediction(0, 0), -2);
  EXPECT_EQ(none.getPredictions(const_cast<char*>("a")), nullptr);
  EXPECT_EQ(none.setLabels(nullptr), 0);
  EXPECT_EQ(none.labels, nullptr);
  EXPECT_EQ(reported(), (Numbers{2046, 2046}));

  short rc = 0;
  KRODClassificationResult r(rc, "R", "r.res");
  auto four = kroListOf<char*>(
      {const_cast<char*>("a"), const_cast<char*>(""), const_cast<char*>("b"), const_cast<char*>("a")});
  // The empty label and the second "a" are skipped and the return value is 1: the labels are set,
  // though not all of them. Two entries are dropped but only one 2042 is reported.
  EXPECT_EQ(r.setLabels(four.get()), 1);
  ASSERT_EQ(r.labels->numberOfElements(), 2);
  EXPECT_STREQ(r.labels->get(0), "a");
  EXPECT_STREQ(r.labels->get(1), "b");
  // Labels can be set as a whole only once; the second call is refused with 2039 and the existing
  // labels stay.
  EXPECT_EQ(r.setLabels(four.get()), -2);
  EXPECT_EQ(reported(), (Numbers{2042, 2039}));

  // The row is made on the first call and filled with zeros up to the position, so two calls for
  // position 1 give 0 2.
  EXPECT_EQ(r.updatePrediction(0, 1), 0);
  EXPECT_EQ(r.updatePrediction(0, 1), 0);
  EXPECT_EQ(rowOf(r.getPredictions(const_cast<char*>("a"))), (std::vector<long>{0, 2}));
  // Two labels have the numbers 0 and 1, so 2 is the first one out of range. Its message is taken
  // right away to check the text, and so is missing from the list of numbers below.
  EXPECT_EQ(r.updatePrediction(2, 0), -2);
  EXPECT_NE(msgs.take().find("label number 2 "), std::string::npos);
  EXPECT_EQ(r.updatePrediction(0, -1), -2);
  EXPECT_EQ(r.setPredictions(nullptr, nullptr), -2);
  EXPECT_EQ(r.setPredictions(const_cast<char*>("c"), nullptr), -2);
  // An empty or repeated label is skipped with 1, a milder answer than the -2 for a call that
  // cannot be carried out.
  EXPECT_EQ(r.addLabel(""), 1);
  EXPECT_EQ(r.addLabel("b"), 1);
  EXPECT_EQ(reported(), (Numbers{2047, 2041, 2040, 2042, 2042}));
  // Counts replaced, then dropped.
  auto counts = kroListOf<long>({3});
  EXPECT_EQ(r.setPredictions(const_cast<char*>("a"), counts.get()), 0);
  EXPECT_EQ(rowOf(r.getPredictions(const_cast<char*>("a"))), (std::vector<long>{3}));
  EXPECT_EQ(r.setPredictions(const_cast<char*>("a"), nullptr), 0);
  EXPECT_EQ(r.getPredictions(const_cast<char*>("a")), nullptr);

  // setLabels refuses once addLabel made labels; an empty array makes an
  // index that later additions still use.
  KRODClassificationResult added(rc, "R", "r.res");
  EXPECT_EQ(added.addLabel("x"), 0);
  EXPECT_EQ(added.setLabels(four.get()), -2);
  KRODClassificationResult empty(rc, "R", "r.res");
  auto noLabels = kroListOf<char*>({});
  EXPECT_EQ(empty.setLabels(noLabels.get()), 0);
  EXPECT_EQ(empty.getPredictions(const_cast<char*>("x")), nullptr);
  EXPECT_EQ(empty.addLabel("x"), 0);
  EXPECT_EQ(empty.addLabel("y"), 0);
  // Label numbers follow the order of the additions, so 1 is "y", and its row becomes 0 1.
  EXPECT_EQ(empty.updatePrediction(1, 1), 0);
  EXPECT_EQ(rowOf(empty.getPredictions(const_cast<char*>("y"))), (std::vector<long>{0, 1}));

  // A bad name drops the old sensitivities too.
  auto names = kroListOf<char*>({const_cast<char*>("age")});
  // One name with two values is accepted: setSensitivity does not ask for equal lengths.
  auto values = kroListOf<double>({0.5, 0.25});
  EXPECT_EQ(r.setSensitivity(names.get(), values.get()), 0);
  EXPECT_EQ(r.sensitivityValues->numberOfElements(), 2);
  auto bad = kroListOf<char*>({const_cast<char*>("age"), nullptr});
  // The null second name makes the whole call fail. The valid first name is not kept, and the
  // arrays set before are gone as well, so a caller cannot fall back on them.
  EXPECT_EQ(r.setSensitivity(bad.get(), values.get()), -2);
  EXPECT_EQ(r.sensitivityFieldNames, nullptr);
  EXPECT_EQ(r.sensitivityValues, nullptr);
  EXPECT_EQ(reported(), (Numbers{2039, 2065}));
}

// The test-results section before the hand-written clustering section.
std::string testSection(const std::string& labelsPart) {
  // The "1" after labelsPart announces an embedded clustering section, here the contents of a
  // whole file. The blanks around the run name test that it is trimmed.
  return "KRO-CLASSIFCATION-TEST-RESULTS 1.0\n Test run \n" + labelsPart + "1\n" +
         readFile(KRO_TEST_DATA_DIR "/results/clusters62.res");
}

TEST_F(ClassificationResultTest, TestResultsSectionTakesOverTheClusteringFields) {
  // The leading -1 says that a class field name follows, and the label count then comes on the
  // next line. The labels have the rows "2 5 1" and "0", the latter meaning no counts.
  std::istringstream in(testSection("-1 class\n2\nyes\nno\n2 5 1\n0\n1\nage\n1\n0.25\n"));
  short rc = 5;
  KRODClassificationResult r(rc, in, "test.res");
  ASSERT_EQ(rc, 0) << msgs.take();
  EXPECT_STREQ(r.resultName, "Test run");
  EXPECT_STREQ(r.classFieldName, "class");
  ASSERT_EQ(r.labels->numberOfElements(), 2);
  EXPECT_EQ(rowOf(r.getPredictions(const_cast<char*>("yes"))), (std::vector<long>{5, 1}));
  EXPECT_EQ(r.getPredictions(const_cast<char*>("no")), nullptr);
  EXPECT_EQ(r.sensitivityValues->get(0), 0.25);
  // The fields of the released clustering result are this result's now,
  // their statistics readable.
  ASSERT_NE(r.ownedFields, nullptr);
  // The clustering result is only a temporary carrier, so its fields must change owner before it
  // goes. Reading the statistics through them would touch freed memory if they had not.
  ASSERT_GT(r.ownedFields->numberOfElements(), 0);
  ASSERT_GT(r.numericFields->numberOfElements(), 0);
  const KRONumericField* numeric = r.numericFields->get(0);
  ASSERT_NE(numeric->continuousStatistics, nullptr);
  EXPECT_GE(numeric->continuousStatistics->nbBuckets, 1);
  ASSERT_GT(r.discreteFields->numberOfElements(), 0);
  EXPECT_NE(r.discreteFields->get(0)->discreteStatistics, nullptr);
  EXPECT_EQ(r.initialized, 1);

  // A first number of 0 or more is the label count; no clustering section.
  std::istringstream plain(
      "KRO-CLASSIFCATION-TEST-RESULTS 1.0\nT\n1\nonly\n0\n0\n0\n0\n");
  KRODClassificationResult p(rc, plain, "test.res");
  ASSERT_EQ(rc, 0) << msgs.take();
  EXPECT_EQ(p.classFieldName, nullptr);
  EXPECT_STREQ(p.labels->get(0), "only");
  EXPECT_EQ(p.numericFields, nullptr);

  // A clustering section cut short gives its code; nothing leaks.
  std::string cut = testSection("0\n0\n0\n");
  // Removes the last 200 characters, so the labels part is complete and the error arises inside
  // the clustering section. Only the last message is compared, since others may come before it.
  cut.resize(cut.size() - 200);
  std::istringstream cutIn(cut);
  KRODClassificationResult c(rc, cutIn, "test.res");
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(reported().back(), 2038);
  EXPECT_EQ(c.numericFields, nullptr);
}

TEST_F(ClassificationResultTest, BadInputGivesItsCodeAndTheLocaleComesBack) {
  auto r = exampleResult(file);
  const std::string good = sectionOf(*r);
  // head is everything before the class field line, statistics included, so each text built on it
  // is valid up to the part that is spoiled.
  const std::string head = good.substr(0, good.find("1 class\n"));
  const struct {
    const char* what;
    std::string text;
    long last;  // the last message reported
  } cases[] = {
      {"a label count no file could hold", head + "0\n1000000000000\na\n", 2038},
      {"a row count beyond the file", head + "0\n1\na\n4000000000 1 2\n0\n0\n", 2038},
      {"a name count beyond the file", head + "0\n0\n900000\nage\n0\n", 2038},
      {"a value count beyond the file", head + "0\n0\n0\n900000\n0.5\n", 2038},
      {"cut inside the labels", head + "1 class\n3\nyes\nno", 2038},
      {"cut inside the counts", head + "0\n2\nyes\nno\n2 5", 2038},
      {"a value that is no number", head + "0\n0\n0\n1\nx\n", 2038},
      {"a wrong tag after the header",
       "KRO-RESULT-TYPE       4\nKRO-DATA-SAMPLE-OFFSETS 0\nKRO-CLUSTERING-RESULTS 2.0\n", 2001},
      {"a wrong version", "KRO-RESULT-TYPE       4\nKRO-DATA-SAMPLE-OFFSETS 0\n"
                          "KRO-CLASSIFICATION-RESULTS 1.0\n", 2001},
      {"a test-results section of another version", "KRO-CLASSIFCATION-TEST-RESULTS 2.0\n", 2001},
      {"a test-results label count no file could hold",
       "KRO-CLASSIFCATION-TEST-RESULTS 1.0\nT\n-1 c\n1000000000000\n", 2038},
  };
  // This locale writes a decimal comma, unlike the files. If it is not installed setlocale returns
  // null and the test stops here.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.utf8"), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    short rc = 5;
    KRODClassificationResult back(rc, in, "bad.res");
    EXPECT_EQ(rc, -2);
    // Calling setlocale with null only asks for the current setting. The reader must restore the
    // caller's locale on its error paths too, not just after a good read.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.utf8");
    const Numbers got = reported();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), c.last);
  }
  std::setlocale(LC_NUMERIC, "C");

  // What was read before the error stays.
  std::istringstream cut(head + "1 class\n2\nyes\nno\n2 5");
  short rc = 5;
  KRODClassificationResult partial(rc, cut, "bad.res");
  EXPECT_EQ(rc, -2);
  EXPECT_STREQ(partial.classFieldName, "class");
  EXPECT_EQ(partial.labels->numberOfElements(), 2);
  std::istringstream failed;
  failed.setstate(std::ios::failbit);
  EXPECT_EQ(partial.loadResults(failed), -2);
  EXPECT_EQ(reported(), (Numbers{2038, 2038}));
}

// Run by the atomic file just before it would replace the target. It breaks the stream after the
// writing is done, as a full disk might.
void failTheWrite(std::fstream& out) { out.setstate(std::ios::badbit); }

TEST_F(ClassificationResultTest, FailedSaveLeavesTheOldFile) {
  writeFile(file, "the old file\n");
  auto r = exampleResult(file);
  KROUAtomicFile::pcvBeforeCommit = failTheWrite;
  EXPECT_EQ(r->save(1), -2);
  // The hook is static, so it has to be cleared, or every later save in this program would fail as
  // well.
  KROUAtomicFile::pcvBeforeCommit = nullptr;
  EXPECT_EQ(reported(), Numbers{2023});
  EXPECT_EQ(readFile(file), "the old file\n");
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  // The one entry is the old file itself.
  EXPECT_EQ(entries, 1u);  // no temporary file left

  // The directory does not exist. Both forms of save must report this and must not create it.
  auto nowhere = exampleResult(dir.path() + "/missing/class.res");
  EXPECT_EQ(nowhere->save(0), -2);
  std::fstream stream;
  EXPECT_EQ(nowhere->save(stream), -2);
  EXPECT_EQ(reported(), (Numbers{2023, 2023}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/missing"));
  // A result without a file name fails with its own message, 2024, as there is nothing to open.
  KRODClassificationResult unnamed;
  EXPECT_EQ(unnamed.save(0), -2);
  EXPECT_EQ(reported(), Numbers{2024});
  std::ostringstream failedOut;
  failedOut.setstate(std::ios::badbit);
  EXPECT_EQ(r->saveResultsV6(failedOut), -2);
  EXPECT_EQ(reported(), Numbers{2023});
}

}  // namespace
