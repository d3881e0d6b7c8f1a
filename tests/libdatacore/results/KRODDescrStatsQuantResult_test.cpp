// The statistics-with-quantiles result: partitions made per split value,
// the split field, the result file written and read back, reading files
// that are cut or wrong, and a save that fails part of the way.
#include "libdatacore/results/KRODDescrStatsQuantResult.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KROUAtomicFile.h"
#include "libdatacore/results/KRODPartition.h"
#include "libdatacore/results/KRODQuantileResult.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

// Appends the values in order. Callers lend the array with get() and it is freed when filledResult
// returns, so a quantile result must hold its own copy of the numbers.
std::unique_ptr<KROArray<double>> arrayOf(std::initializer_list<double> values) {
  auto a = std::make_unique<KROArray<double>>(0.0, 2);
  for (double v : values) a->addAsLast(v);
  return a;
}

class DescrStatsQuantResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    age = fields.continuous("age", 4, 0, 100, {18, 30, 41, 55, 90});
    income = fields.continuous("income", 2, 0, 10, {1.5, 2.25, 8});
    region = fields.categorical("region", {"north", "south", "north"});
    file = dir.path() + "/quant.res";
  }

  // A result over age, income and region with the given file name.
  std::unique_ptr<KRODDescrStatsQuantResult> makeResult(const std::string& fileName) {
    // rc starts at 5 so that the check for 0 proves the constructor stored its code; a start of 0
    // would hide one that left it alone.
    short rc = 5;
    auto r = std::make_unique<KRODDescrStatsQuantResult>(rc, "Shoppers", fileName.c_str());
    EXPECT_EQ(rc, 0);
    auto n = kroListOf<KRONumericField*>({age, income});
    auto d = kroListOf<KROField*>({region});
    EXPECT_EQ(r->initialize(n.get(), d.get(), nullptr, nullptr), 0);
    r->resultType = 20;
    return r;
  }

  // Two partitions by region counted through updateStatsWithCreate, the
  // split field, and quantile results of age and income.
  std::unique_ptr<KRODDescrStatsQuantResult> filledResult(const std::string& fileName) {
    auto r = makeResult(fileName);
    // The last member is the partition index handed to the update: 0, 1, 0. The first and third
    // records meet in partition 0, which leaves two partitions.
    const struct {
      const char* region;
      double age, income;
      long partition;
    } records[] = {{"north", 18, 1.5, 0}, {"south", 30, 2.25, 1}, {"north", 90, 8, 0}};
    for (const auto& rec : records) {
      // The update call gets just a name and an index and takes the record from the fields, so
      // their values must be set before it.
      region->set(rec.region);
      age->value = rec.age;
      age->valid = 1;
      income->value = rec.income;
      income->valid = 1;
      EXPECT_EQ(r->updateStatsWithCreate(rec.region, rec.partition), 0);
    }
    r->completeStatistics();
    EXPECT_EQ(r->setBivarStatsField("region"), 0);
    short rc = 5;
    auto l1 = arrayOf({25, 50, 75});
    auto q1 = arrayOf({30, 41, 55});
    auto lo = arrayOf({18, 19});
    auto hi = arrayOf({88, 90});
    // The new object attaches itself to r, its owner, so the pointer is not kept here. The four
    // arrays reach the file in this argument order.
    new KRODQuantileResult(rc, r.get(), "age", l1.get(), q1.get(), lo.get(), hi.get());
    EXPECT_EQ(rc, 0);
    auto l2 = arrayOf({10, 90});
    auto q2 = arrayOf({1.5, 7.123456789012345});
    // The last two arrays may be null; the file then shows -1 in their place. The value
    // 7.123456789012345 has 16 significant digits, so a file written with fewer fails the later
    // comparison.
    new KRODQuantileResult(rc, r.get(), "income", l2.get(), q2.get(), nullptr, nullptr);
    EXPECT_EQ(rc, 0);
    return r;
  }

  // take empties the collector, so a call gives the numbers of the messages since the previous
  // one. A test that also needs the text takes it once and passes that text to numbers.
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  // An empty result ready for loadResults, as the file constructor makes
  // it (partitions attach only to an initialized result).
  static std::unique_ptr<KRODDescrStatsQuantResult> reader() {
    auto r = std::make_unique<KRODDescrStatsQuantResult>();
    r->initialized = 1;
    return r;
  }

  KROTestMessages msgs;
  KROStatsFields fields;
  KROTestTempDir dir{"kroquant"};
  std::string file;
  KRONumericField* age = nullptr;
  KRONumericField* income = nullptr;
  KROTestField* region = nullptr;
};

// The index picks the partition and the name matters just for a new one. An index equal to the
// number of partitions creates one, a smaller index counts in an existing one, and a larger or
// negative index is refused.
TEST_F(DescrStatsQuantResultTest, PartitionsAreMadePerSplitValue) {
  auto r = makeResult(file);
  region->set("north");
  age->value = 20;
  age->valid = 1;
  ASSERT_EQ(r->updateStatsWithCreate("x", 0), 0);
  ASSERT_EQ(r->partitions->numberOfElements(), 1);
  auto* first = dynamic_cast<KRODPartition*>(r->partitions->get(0));
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->partitionName, "x");
  EXPECT_EQ(first->getFrequency(), 1);
  ASSERT_EQ(r->updateStatsWithCreate("ignored", 0), 0);  // an existing partition counts
  EXPECT_EQ(first->getFrequency(), 2);
  EXPECT_STREQ(first->partitionName, "x");

  // One partition exists, so the next free index is 1 and index 2 would leave a gap. The refused
  // call leaves the list as it was.
  EXPECT_EQ(r->updateStatsWithCreate("y", 2), -2);
  EXPECT_EQ(r->partitions->numberOfElements(), 1);
  const std::string text = msgs.take();
  EXPECT_EQ(KROTestMessages::numbers(text), Numbers{2162});
  EXPECT_NE(text.find("value y: there are 1 partitions and the index 2"), std::string::npos)
      << text;
  EXPECT_EQ(r->updateStatsWithCreate("z", -1), -2);
  EXPECT_EQ(reported(), Numbers{2027});
}

TEST_F(DescrStatsQuantResultTest, SplitFieldMustBeAFieldOfTheResult) {
  auto r = makeResult(file);
  EXPECT_EQ(r->setBivarStatsField("height"), -2);
  EXPECT_EQ(r->setBivarStatsField(nullptr), -2);
  EXPECT_EQ(reported(), (Numbers{2161, 2161}));
  EXPECT_EQ(r->bivarStatsField, nullptr);
  EXPECT_EQ(r->setBivarStatsField("age"), 0);
  EXPECT_EQ(r->setBivarStatsField("region"), 0);
  EXPECT_STREQ(r->bivarStatsField, "region");
  // The argument points at the buffer that the member itself holds. A setter that freed the old
  // text before copying the new one would read freed memory here.
  EXPECT_EQ(r->setBivarStatsField(r->bivarStatsField), 0);  // its own text: kept
  EXPECT_STREQ(r->bivarStatsField, "region");
}

TEST_F(DescrStatsQuantResultTest, SavedFileReadsBackEqual) {
  auto r = filledResult(file);
  r->restText = kroNewStr("a note after the section\n");
  ASSERT_EQ(r->save(), 0);
  const std::string written = readFile(file);
  // After the statistics section (which ends with the mining settings).
  const std::string tail =
      "-1\n1 region\n2\n"
      "age\n3 0 25 50 75\n3 0 30 41 55\n2 0 18 19\n2 0 88 90\n"
      "income\n2 0 10 90\n2 0 1.5 7.123456789012345\n-1\n-1\n"
      "a note after the section\n";
  // Guards the subtraction below: both sizes are unsigned, and a file shorter than the tail would
  // wrap to a huge offset.
  ASSERT_GE(written.size(), tail.size());
  // In the tail, "1 region" is the flag and name of the split field and 2 the number of quantile
  // results. The array 25 50 75 is stored as its length 3, a 0 and its values; -1 stands for an
  // absent array.
  EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
  EXPECT_EQ(written.compare(0, 16, "KRO-RESULT-TYPE "), 0);
  EXPECT_NE(written.find("\nKRO-DESCR-STATS-QUANT-RESULTS 2.0\n"), std::string::npos);

  short rc = 5;
  KRODDescrStatsQuantResult back(rc, file.c_str());
  ASSERT_EQ(rc, 0) << msgs.take();
  EXPECT_EQ(back.resultType, 20);
  EXPECT_STREQ(back.resultName, "Shoppers");
  EXPECT_STREQ(back.bivarStatsField, "region");
  ASSERT_EQ(back.partitions->numberOfElements(), 2);
  EXPECT_NE(dynamic_cast<KRODPartition*>(back.partitions->get(1)), nullptr);
  EXPECT_STREQ(back.partitions->get(1)->partitionName, "south");
  ASSERT_EQ(back.quantileResults->numberOfElements(), 2);
  const KRODQuantileResult* q = back.getQuantileResult("income");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->owner, &back);
  EXPECT_EQ(q->quantileValues->get(1), 7.123456789012345);
  EXPECT_STREQ(back.restText, "a note after the section\n");

  // Written again, the file is the same.
  const std::string again = dir.path() + "/again.res";
  back.updateResultFile(again.c_str());
  ASSERT_EQ(back.save(), 0);
  EXPECT_EQ(readFile(again), written);
  EXPECT_TRUE(reported().empty());
}

TEST_F(DescrStatsQuantResultTest, ResultWithoutSplitFieldOrQuantilesWritesTwoZeros) {
  auto r = makeResult(file);
  std::ostringstream out;
  ASSERT_EQ(r->saveResults(out), 0);
  const std::string text = out.str();
  // The last seven characters are the -1 line that ends the part before, a 0 for no split field
  // and a 0 for no quantile results: 3 + 2 + 2.
  EXPECT_EQ(text.substr(text.size() - 7), "-1\n0\n0\n");
  r->bivarStatsField = kroNewStr("");  // an empty name counts as none
  std::ostringstream empty;
  ASSERT_EQ(r->saveResults(empty), 0);
  EXPECT_EQ(empty.str(), text);

  // The section reads back without them.
  std::istringstream in(text);
  auto back = reader();
  EXPECT_EQ(back->loadResults(in), 0);
  EXPECT_EQ(back->bivarStatsField, nullptr);
  EXPECT_EQ(back->quantileResults, nullptr);

  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_EQ(r->saveResults(failed), -2);
  EXPECT_TRUE(reported().empty());
}

TEST_F(DescrStatsQuantResultTest, BadFilesGiveTheirCodesAndTheLocaleComesBack) {
  auto r = filledResult(file);
  std::ostringstream out;
  // A string stream starts at six significant digits; 16 are needed to write 7.123456789012345 in
  // full.
  out.precision(16);
  ASSERT_EQ(r->saveResults(out), 0);
  const std::string good = out.str();
  const std::string::size_type split = good.find("1 region\n");
  ASSERT_NE(split, std::string::npos);
  const std::string head = good.substr(0, split);
  const std::string quantiles = good.substr(split + 9 + 2);  // after "1 region\n2\n"

  // The first ten rows join head, the valid part before the split-field flag, to one broken
  // remainder. Message numbers must match in order and count: a count of 4000000000000 ends like a
  // cut file, with 2006 and 2038, while -1 gives 2038 alone.
  const struct {
    const char* what;
    std::string text;
    Numbers messages;
  } cases[] = {
      {"cut after the count", head + "1 region\n2\n", {2006, 2038}},
      {"cut inside a quantile result", head + "1 region\n2\nage\n3 0 25 50", {2038}},
      {"cut after the first quantile result", head + "1 region\n2\n" +
           quantiles.substr(0, quantiles.find("income")), {2006, 2038}},
      {"a count that no file could hold", head + "0\n4000000000000\n", {2006, 2038}},
      {"a negative count", head + "0\n-1\n", {2038}},
      {"no count", head + "0\nx\n", {2038}},
      {"no split-field flag", head + "y\n", {2038}},
      {"an unknown split field", head + "1 height\n0\n", {2161}},
      {"a quantile result that fails its check", head + "0\n1\nage\n2 0 25 25\n-1\n-1\n-1\n",
       {2153}},
      {"the same field twice", head + "0\n2\nage\n-1\n-1\n-1\n-1\nage\n-1\n-1\n-1\n-1\n", {2160}},
      {"a wrong tag", "KRO-RESULT-TYPE       20\nKRO-DATA-SAMPLE-OFFSETS 0\nKRO-OTHER 2.0\n",
       {2001}},
      {"a wrong version",
       "KRO-RESULT-TYPE       20\nKRO-DATA-SAMPLE-OFFSETS 0\nKRO-DESCR-STATS-QUANT-RESULTS 6.2\n",
       {2001}},
  };
  // German number rules use a decimal comma, while these texts use a point, so the reader has to
  // switch the locale and put it back even when it fails. The locale must be installed, or the
  // test ends here.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.utf8"), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    auto back = reader();
    EXPECT_EQ(back->loadResults(in), -2);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.utf8");
    EXPECT_EQ(reported(), c.messages);
  }
  // The locale belongs to the whole process, so it must be reset for later tests. The loop uses
  // EXPECT, which goes on after a failure, so this line is still reached.
  std::setlocale(LC_NUMERIC, "C");

  // The last line may lack its line feed; a quantile result that was read
  // before an error stays.
  std::istringstream last(good.substr(0, good.size() - 1));
  auto back = reader();
  EXPECT_EQ(back->loadResults(last), 0);
  EXPECT_EQ(back->quantileResults->numberOfElements(), 2);
  // Two entries for age, each with four absent arrays. The second is refused with 2160, and the
  // count of 1 below shows that the first was kept.
  std::istringstream twice(head + "0\n2\nage\n-1\n-1\n-1\n-1\nage\n-1\n-1\n-1\n-1\n");
  auto firstStays = reader();
  EXPECT_EQ(firstStays->loadResults(twice), -2);
  EXPECT_EQ(firstStays->quantileResults->numberOfElements(), 1);
  std::istringstream failed;
  failed.setstate(std::ios::failbit);
  EXPECT_EQ(back->loadResults(failed), -2);
  EXPECT_EQ(reported(), (Numbers{2160, 2038}));
}

// Installed as the hook that gets the open stream before the commit; marking the stream bad makes
// the save see a failed write.
void failTheWrite(std::fstream& out) { out.setstate(std::ios::badbit); }

TEST_F(DescrStatsQuantResultTest, FailedSaveLeavesTheOldFile) {
  writeFile(file, "the old file\n");
  auto r = filledResult(file);
  // The hook is static and would act on later saves too, so it is set after the result is built
  // and cleared right after the one save that should fail.
  KROUAtomicFile::pcvBeforeCommit = failTheWrite;
  EXPECT_EQ(r->save(), -2);
  KROUAtomicFile::pcvBeforeCommit = nullptr;
  EXPECT_EQ(reported(), Numbers{2023});
  EXPECT_EQ(readFile(file), "the old file\n");
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);  // no temporary file left

  auto nowhere = filledResult(dir.path() + "/missing/quant.res");
  EXPECT_EQ(nowhere->save(), -2);
  EXPECT_EQ(reported(), Numbers{2023});
  KRODDescrStatsQuantResult unnamed;
  EXPECT_EQ(unnamed.save(), -2);
  EXPECT_EQ(reported(), Numbers{2024});

  // The failed save has not spoilt r: with the hook gone, the same object replaces the old file.
  ASSERT_EQ(r->save(), 0);
  EXPECT_NE(readFile(file), "the old file\n");
}

}  // namespace
