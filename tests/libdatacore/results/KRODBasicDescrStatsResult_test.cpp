// The descriptive-statistics result: construction, taking fields and
// indicators, looking fields up, completeness, partition updates, the size
// estimate of its legacy section and the matching of record-source fields.
#include "libdatacore/results/KRODBasicDescrStatsResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/results/KRODBasicPartition.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

// Shared setup: msgs collects the messages and fields makes the input fields. The results under
// test are locals of the test bodies, so they are destroyed before these members. That order
// matters because a result keeps the very field pointers it was given.
class DescrStatsResultTest : public ::testing::Test {
 protected:
  // Drains the collected messages and keeps just their numbers, so each expectation sees what was
  // reported since the previous call.
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  KROTestMessages msgs;
  KROStatsFields fields;
};

// A result holding the fields, all active.
void initialize(KRODBasicDescrStatsResult& result, std::initializer_list<KRONumericField*> numeric,
                std::initializer_list<KROField*> discrete) {
  // The lists exist for this call alone. The result goes on using the fields afterwards, which
  // works because it builds lists of its own holding the same field pointers.
  auto n = kroListOf<KRONumericField*>(numeric);
  auto d = kroListOf<KROField*>(discrete);
  // Null indicator lists give one indicator of 0 per field. A failed ASSERT leaves this helper
  // only: the test is marked as failed, but its body goes on.
  ASSERT_EQ(result.initialize(n.get(), d.get(), nullptr, nullptr), 0);
}

// ---------------------------------------------------------------------------
// Construction

TEST_F(DescrStatsResultTest, ConstructorsSetNameFileInitializedAndPartitionList) {
  // Two of the constructor calls below work on a file, so a real one is written first, with one
  // known line to read back.
  KROTestTempDir dir("descr");
  const std::string file = dir.path() + "/r.res";
  writeFile(file, "x\n");
  // Starts at a value no constructor is expected to give, so the first 0 below proves that rc was
  // written.
  short rc = 5;

  // The default constructor leaves the result uninitialized but with an empty partition list,
  // ready for partitions to enter. The three testNb counts start at -1, which cannot be mistaken
  // for a count of zero.
  KRODBasicDescrStatsResult plain;
  EXPECT_EQ(plain.resultName, nullptr);
  EXPECT_EQ(plain.resultFileName, nullptr);
  EXPECT_EQ(plain.initialized, 0);
  ASSERT_NE(plain.partitions, nullptr);
  EXPECT_EQ(plain.partitions->numberOfElements(), 0);
  EXPECT_EQ(plain.formatVersion, 0.0);
  EXPECT_EQ(plain.testNbNumericFields, -1);
  EXPECT_EQ(plain.testNbDiscreteFields, -1);
  EXPECT_EQ(plain.testNbPartitions, -1);
  EXPECT_EQ(plain.fTestField1 + plain.fTestField2 + plain.chiSquareField, 0);
  EXPECT_EQ(plain.outlierTreatment, 0);

  // A name and a file name do not initialize the result either; that is left to initialize(),
  // which takes the fields.
  KRODBasicDescrStatsResult named(rc, "R", file.c_str());
  EXPECT_EQ(rc, 0);
  EXPECT_STREQ(named.resultName, "R");
  EXPECT_STREQ(named.resultFileName, file.c_str());
  EXPECT_EQ(named.initialized, 0);
  ASSERT_NE(named.partitions, nullptr);

  // The constructors that take a file name without a result name do the reverse of those above:
  // initialized is 1 at once and there is no partition list, so code using partitions has to allow
  // for null.
  KRODBasicDescrStatsResult forReading(rc, file.c_str());
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(forReading.initialized, 1);
  EXPECT_EQ(forReading.partitions, nullptr);
  EXPECT_EQ(forReading.resultName, nullptr);

  std::ifstream in;
  // This overload opens the caller's stream. Reading "x" through it afterwards shows that the
  // constructor consumed nothing.
  KRODBasicDescrStatsResult opening(rc, file.c_str(), in);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(in.is_open());
  std::string line;
  EXPECT_TRUE(std::getline(in, line) && line == "x");
  EXPECT_EQ(opening.initialized, 1);

  // With a stream supplied by the caller the file name is an extra argument, and the position in
  // the stream must still be 0 after construction.
  std::istringstream text("y");
  KRODBasicDescrStatsResult overStream(rc, text, file.c_str());
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(overStream.initialized, 1);
  EXPECT_EQ(overStream.partitions, nullptr);
  EXPECT_EQ(text.tellg(), 0);  // nothing read
  EXPECT_TRUE(reported().empty());
}

TEST_F(DescrStatsResultTest, MissingOrUnopenableFileNameIsReported) {
  short rc = 0;
  // Null and the empty string are treated alike. Each pass builds two results and each of them
  // reports 2024 once, hence two numbers per pass.
  for (const char* file : {static_cast<const char*>(nullptr), ""}) {
    KRODBasicDescrStatsResult named(rc, "R", file);
    EXPECT_EQ(rc, -2);
    // A refused file name is stored as null, while the result name given beside it is kept.
    EXPECT_EQ(named.resultFileName, nullptr);
    EXPECT_STREQ(named.resultName, "R");
    std::ifstream in;
    KRODBasicDescrStatsResult opening(rc, file, in);
    EXPECT_EQ(rc, -2);
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(reported(), (Numbers{2024, 2024}));
  }
  std::ifstream in;
  // A usable name whose file cannot be opened is a different case: the number is 2023 instead of
  // 2024, and the name stays stored.
  KRODBasicDescrStatsResult missing(rc, "/nonexistent/dir/r.res", in);
  EXPECT_EQ(rc, -2);
  EXPECT_STREQ(missing.resultFileName, "/nonexistent/dir/r.res");
  EXPECT_EQ(reported(), Numbers{2023});

  // A refused update must leave the earlier name in place, so "a.res" survives both bad calls and
  // is replaced only by "b.res".
  KRODBasicDescrStatsResult result(rc, "R", "a.res");
  EXPECT_EQ(result.updateResultFile(""), -2);
  EXPECT_EQ(result.updateResultFile(nullptr), -2);
  EXPECT_STREQ(result.resultFileName, "a.res");
  EXPECT_EQ(result.updateResultFile("b.res"), 0);
  EXPECT_STREQ(result.resultFileName, "b.res");
  EXPECT_EQ(reported(), (Numbers{2024, 2024}));
}

TEST_F(DescrStatsResultTest, ResetMembersFreesOwnedFieldsAndPartitionsOnce) {
  KRODBasicDescrStatsResult empty;
  empty.resetMembers();  // nothing held but the partition list
  // The reset drops even the partition list and leaves null, not an empty list. The second call
  // therefore runs with nothing held and must accept that.
  EXPECT_EQ(empty.partitions, nullptr);
  empty.resetMembers();

  KRODBasicDescrStatsResult result;
  result.updateName("R");
  result.setMiningSettings("a\nb");
  // Fields the result owns, as a reader leaves them.
  auto* a = new KROTestField("a");
  // initialize() refuses a discrete field that has no statistics, so they are made before the
  // field is handed over.
  a->initStatistics();
  a->discreteStatistics->isComplete = 1;
  // The field is now reachable through two lists, ownedFields here and discreteFields after
  // initialize(). Only one of them may free it, and the fixture does not hold it, so the result is
  // its sole owner.
  result.ownedFields = new KROArray<KROField*>(nullptr, 2);
  result.ownedFields->addAsLast(a);
  auto d = kroListOf<KROField*>({a});
  ASSERT_EQ(result.initialize(nullptr, d.get(), nullptr, nullptr), 0);
  short rc = 0;
  // The pointers are not kept: the constructor enters each partition in the result's list, and the
  // result frees it from there.
  new KRODBasicPartition(rc, "P1", &result);
  new KRODBasicPartition(rc, "P2", &result);
  ASSERT_EQ(result.partitions->numberOfElements(), 2);
  result.formatVersion = 6.2;
  result.outlierTreatment = KRO_OUTLIER_AS_MISSING;

  // The reset frees what the result points to and nulls those pointers, but plain values stay. In
  // particular initialized is still 1 although the field lists are gone, so that flag alone does
  // not prove that fields are present.
  result.resetMembers();
  EXPECT_EQ(result.resultName, nullptr);
  EXPECT_EQ(result.ownedFields, nullptr);
  EXPECT_EQ(result.discreteFields, nullptr);
  EXPECT_EQ(result.discreteIndicators, nullptr);
  EXPECT_EQ(result.numericIndicators, nullptr);
  EXPECT_EQ(result.miningSettings, nullptr);
  EXPECT_EQ(result.partitions, nullptr);
  EXPECT_EQ(result.formatVersion, 6.2);
  EXPECT_EQ(result.initialized, 1);
  EXPECT_EQ(result.outlierTreatment, KRO_OUTLIER_AS_MISSING);
}  // the destructor runs resetMembers again: nothing is freed twice

// ---------------------------------------------------------------------------
// initialize

TEST_F(DescrStatsResultTest, InitializeWithoutFieldsCanBeRepeated) {
  KRODBasicDescrStatsResult result;
  // A list holding nothing but null counts as having no fields, just like an empty or a null list.
  auto noNumeric = kroListOf<KRONumericField*>({nullptr});
  auto noDiscrete = kroListOf<KROField*>({});
  EXPECT_EQ(result.initialize(nullptr, nullptr, nullptr, nullptr), -2);
  EXPECT_EQ(result.initialize(noNumeric.get(), noDiscrete.get(), nullptr, nullptr), -2);
  EXPECT_EQ(reported(), (Numbers{2068, 2068}));
  // The refused calls leave initialized at 0 and no lists behind, which is what lets the next call
  // succeed.
  EXPECT_EQ(result.initialized, 0);
  EXPECT_EQ(result.discreteFields, nullptr);

  KRONumericField* x = fields.continuous("x", 2, 0, 10, {1, 4});
  initialize(result, {x}, {});
  EXPECT_EQ(result.initialized, 1);
  ASSERT_NE(result.numericFields, nullptr);
  EXPECT_EQ(result.numericFields->get(0), x);
  EXPECT_EQ(result.numericIndicators->numberOfElements(), 1);
  // One kind of field is enough. The other kind still gets an empty list and an empty indicator
  // list instead of null.
  EXPECT_EQ(result.discreteIndicators->numberOfElements(), 0);
  ASSERT_NE(result.discreteFields, nullptr);
  EXPECT_EQ(result.discreteFields->numberOfElements(), 0);

  // A second call changes nothing.
  KROTestField* a = fields.categorical("a", {"u"});
  auto d = kroListOf<KROField*>({a});
  // Once initialized, the result refuses further fields with 2115, not the 2068 of a call without
  // fields, and keeps what it has.
  EXPECT_EQ(result.initialize(nullptr, d.get(), nullptr, nullptr), -2);
  EXPECT_EQ(reported(), Numbers{2115});
  EXPECT_EQ(result.numericFields->get(0), x);
  EXPECT_EQ(result.discreteFields->numberOfElements(), 0);
}

TEST_F(DescrStatsResultTest, InitializeDropsNullFieldsAndCopiesIndicatorsAsGiven) {
  KROTestField* a = fields.categorical("a", {"u"});
  KROTestField* b = fields.categorical("b", {"v"});
  KRONumericField* x = fields.continuous("x", 2, 0, 10, {1});
  // Nulls at the front and in the middle check that the remaining fields close up in their order:
  // a moves from position 1 to 0 and b from 3 to 1.
  auto d = kroListOf<KROField*>({nullptr, a, nullptr, b});
  auto n = kroListOf<KRONumericField*>({x, nullptr});
  // Three indicators for two remaining fields: they are copied position by position and are not
  // thinned out along with the null fields. So 0 goes with b at position 1, and -3 at position 2
  // goes with no field.
  auto dInd = kroListOf<long>({-1, 0, -3});
  auto nInd = kroListOf<long>({-2});

  KRODBasicDescrStatsResult result;
  ASSERT_EQ(result.initialize(n.get(), d.get(), nInd.get(), dInd.get()), 0);
  ASSERT_EQ(result.discreteFields->numberOfElements(), 2);
  EXPECT_EQ(result.discreteFields->get(0), a);
  EXPECT_EQ(result.discreteFields->get(1), b);
  EXPECT_EQ(result.numericFields->numberOfElements(), 1);
  // The indicator lists are copies, as long as given.
  ASSERT_NE(result.discreteIndicators, dInd.get());
  EXPECT_EQ(result.discreteIndicators->numberOfElements(), 3);
  EXPECT_EQ(result.discreteIndicators->get(2), -3);
  EXPECT_EQ(result.numericIndicators->get(0), -2);
  // The given lists stay as they were.
  EXPECT_EQ(d->numberOfElements(), 4);
}

TEST_F(DescrStatsResultTest, InitializeRefusesFieldsWithoutUsableStatistics) {
  // One row per combination of unusable fields. Each flag adds one bad field to otherwise good
  // lists, and expected holds the numbers in the order they are reported.
  struct Case {
    const char* what;
    bool discreteWithout;   // a discrete field without statistics (2111)
    bool numericIncomplete; // a type-4 field with incomplete statistics (2114)
    bool numericWithout;    // a numeric field without statistics (2112)
    bool neitherFlag;       // numeric statistics with neither flag (2113)
    Numbers expected;
  };
  // The discrete fields are checked to the end before a decision is made, so one call can report
  // both 2111 and 2114. Numeric fields are looked at only if the discrete ones passed, as the last
  // row shows.
  const Case cases[] = {
      {"all fine", false, false, false, false, {}},
      {"discrete without", true, false, false, false, {2111}},
      {"type 4 incomplete", false, true, false, false, {2114}},
      {"both discrete errors", true, true, false, false, {2111, 2114}},
      {"numeric without", false, false, true, false, {2112}},
      {"neither flag", false, false, false, true, {2113}},
      // A discrete error hides the numeric ones.
      {"discrete first", true, false, true, true, {2111}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate holder for each row, so that no field or statistics object carries over from one
    // case to the next.
    KROStatsFields f;
    // Incomplete statistics of a categorical field are accepted.
    KROTestField* a = f.categorical("a", {"u"}, false);
    KROTestField* noStats = f.keep(new KROTestField("s"));
    KRONumericField* t4 = f.discreteNumeric("t4", {1}, false, KRO_FIELD_NUMERIC);
    KRONumericField* x = f.continuous("x", 2, 0, 10, {1});
    KRONumericField* bare = f.keep(new KRONumericField("y", 0, KRO_FIELD_CONTINUOUS));
    KRONumericField* open = f.keep(new KRONumericField("z", 0, KRO_FIELD_CONTINUOUS));
    // Statistics exist here, unlike for bare, but nothing has been counted or completed in them.
    // That separates 2113 from 2112.
    open->continuousStatistics = new KROContinuousStatistics();

    auto d = kroListOf<KROField*>({a});
    // The order of these two lines fixes the order of the messages in the row with both discrete
    // errors.
    if (c.discreteWithout) d->addAsLast(noStats);
    if (c.numericIncomplete) d->addAsLast(t4);
    auto n = kroListOf<KRONumericField*>({x});
    if (c.numericWithout) n->addAsLast(bare);
    if (c.neitherFlag) n->addAsLast(open);

    KRODBasicDescrStatsResult result;
    const short rc = result.initialize(n.get(), d.get(), nullptr, nullptr);
    EXPECT_EQ(rc, c.expected.empty() ? 0 : -2);
    EXPECT_EQ(reported(), c.expected);
    EXPECT_EQ(result.initialized, c.expected.empty() ? 1 : 0);
    if (!c.expected.empty()) {
      // Even when the discrete fields were fine and a numeric one failed, no discrete list is left
      // behind: the result takes all of the fields or none.
      EXPECT_EQ(result.discreteFields, nullptr);
    }
  }
}

// ---------------------------------------------------------------------------
// Looking fields up and indicators

TEST_F(DescrStatsResultTest, NameInBothListsAndIndicators) {
  KROTestField* dupD = fields.categorical("dup", {"u"});
  KROTestField* a = fields.categorical("a", {"u"});
  KRONumericField* dupN = fields.continuous("dup", 2, 0, 10, {1});
  KRONumericField* x = fields.continuous("x", 2, 0, 10, {1});
  KRODBasicDescrStatsResult result;
  // The name "dup" sits at position 1 of both lists, so the position alone cannot tell which list
  // was used; the pointers and indicators below do.
  initialize(result, {x, dupN}, {a, dupD});

  // A lookup by name prefers the discrete list, whereas setting an indicator below prefers the
  // numeric one. For a name in both lists the two calls therefore act on different fields.
  EXPECT_EQ(result.findFieldByName("dup"), dupD);
  EXPECT_EQ(result.findFieldByName("x"), x);
  EXPECT_EQ(result.findFieldByName("none"), nullptr);
  EXPECT_EQ(result.findFieldByName(nullptr), nullptr);
  // The result is a position counted from 0, and -1 stands for a name not found or for a missing
  // list.
  EXPECT_EQ(result.findFirstIndexOfField(result.discreteFields, "dup"), 1);
  EXPECT_EQ(result.findFirstIndexOfField(static_cast<KROArray<KROField*>*>(nullptr), "a"), -1);

  // The numeric indicator is the one set.
  EXPECT_EQ(result.setFieldIndicator("dup", -2), 0);
  EXPECT_EQ(result.numericIndicators->get(1), -2);
  EXPECT_EQ(result.discreteIndicators->get(1), 0);
  EXPECT_EQ(result.findFieldByIndicator(-2), dupN);
  // The numeric indicators are now 0 and -2 and the discrete ones 0 and 0. The first 0 in search
  // order is that of x.
  EXPECT_EQ(result.findFieldByIndicator(0), x);  // numeric fields first
  result.setFieldIndicator("x", -1);
  result.setFieldIndicator("a", -3);
  // With -1 and -2 on the numeric side and -3 and 0 on the discrete side, the only 0 left belongs
  // to the discrete dup.
  EXPECT_EQ(result.findFieldByIndicator(0), dupD);
  EXPECT_EQ(result.findFieldByIndicator(-4), nullptr);

  auto names = kroListOf<char*>({const_cast<char*>("a"), const_cast<char*>("nope"),
                                 const_cast<char*>("x")});
  // An unknown name makes the call return -2 but does not stop it: "x", which comes after "nope",
  // still gets its indicator.
  EXPECT_EQ(result.setFieldIndicators(names.get(), -4), -2);
  EXPECT_EQ(reported(), Numbers{2118});
  EXPECT_EQ(result.discreteIndicators->get(0), -4);
  EXPECT_EQ(result.numericIndicators->get(0), -4);
  // A null list of names is accepted as nothing to do.
  EXPECT_EQ(result.setFieldIndicators(nullptr, 0), 0);
}

TEST_F(DescrStatsResultTest, SetFieldIndicatorMakesAMissingList) {
  KRONumericField* x = fields.continuous("x", 2, 0, 10, {1});
  KRONumericField* y = fields.continuous("y", 2, 0, 10, {1});
  KRONumericField* z = fields.continuous("z", 2, 0, 10, {1});
  KRODBasicDescrStatsResult result;
  initialize(result, {x, y, z}, {});
  // The pointer is nulled after the delete because the result would otherwise read the freed list,
  // and free it again when destroyed.
  delete result.numericIndicators;
  result.numericIndicators = nullptr;
  EXPECT_EQ(result.findFieldByIndicator(0), nullptr);  // no list, not searched

  // The missing list is rebuilt with one entry per numeric field, all 0, before the named one is
  // set: 0, 0, -1.
  EXPECT_EQ(result.setFieldIndicator("z", -1), 0);
  ASSERT_NE(result.numericIndicators, nullptr);
  EXPECT_EQ(result.numericIndicators->numberOfElements(), 3);
  EXPECT_EQ(result.numericIndicators->get(0), 0);
  EXPECT_EQ(result.numericIndicators->get(1), 0);
  EXPECT_EQ(result.numericIndicators->get(2), -1);
  EXPECT_EQ(result.findFieldByIndicator(0), x);
}

// ---------------------------------------------------------------------------
// Completeness, totals and partition updates

TEST_F(DescrStatsResultTest, BasicStatsCompleteAndTotalFrequency) {
  KRODBasicDescrStatsResult empty;
  // With no fields there is nothing incomplete, so an empty result counts as complete, and its
  // total is 0.
  EXPECT_EQ(empty.basicStatsComplete(1), 1);
  EXPECT_EQ(empty.getTotalFrequency(), 0);

  // A numeric field counted in the first pass but not completed.
  KRONumericField* x = fields.continuous("x", 2, 0, 10, {1, 2, 3, NAN, 4, 5}, false);
  KROTestField* a = fields.categorical("a", {"u", "v", nullptr});
  KRODBasicDescrStatsResult result;
  initialize(result, {x}, {a});
  // x has 6 records and a has 3. The total is 6, so it is not a sum over the fields and not taken
  // from the discrete field.
  EXPECT_EQ(result.getTotalFrequency(), 6);
  // The argument decides only whether a message is written; the answer is 0 either way.
  EXPECT_EQ(result.basicStatsComplete(0), 0);
  EXPECT_TRUE(reported().empty());
  EXPECT_EQ(result.basicStatsComplete(1), 0);
  // Taking the messages empties the collector, so the text is kept here to check both its number
  // and its wording.
  const std::string text = msgs.take();
  EXPECT_EQ(KROTestMessages::numbers(text), Numbers{2025});
  EXPECT_NE(text.find("x"), std::string::npos);

  x->continuousStatistics->complete();
  EXPECT_EQ(result.basicStatsComplete(1), 1);
  // The discrete statistics count too: clearing their flag makes the result incomplete again
  // although x is now complete.
  a->discreteStatistics->isComplete = 0;
  EXPECT_EQ(result.basicStatsComplete(0), 0);
}

TEST_F(DescrStatsResultTest, UpdateStatisticsOutsideThePartitions) {
  KROTestField* a = fields.categorical("a", {"u"});
  KRODBasicDescrStatsResult result;
  initialize(result, {}, {a});
  short rc = 0;
  new KRODBasicPartition(rc, "P1", &result);
  new KRODBasicPartition(rc, "P2", &result);
  // With two partitions the valid indexes are 0 and 1, so -1 and 2 are the nearest ones outside on
  // either side.
  for (long i : {-1L, 2L}) {
    EXPECT_EQ(result.updateStatistics(i), -2);
    const std::string text = msgs.take();
    EXPECT_EQ(KROTestMessages::numbers(text), Numbers{2027});
    EXPECT_NE(text.find("index " + std::to_string(i) + " is outside the 2 partitions"),
              std::string::npos)
        << text;
  }
  // updateStatistics() takes no record: it counts the values the fields hold at that moment, so
  // the value has to be set first. Only the partition at the given index is counted.
  a->set("u");
  EXPECT_EQ(result.updateStatistics(1), 0);
  EXPECT_EQ(result.partitions->get(1)->getFrequency(), 1);
  EXPECT_EQ(result.partitions->get(0)->getFrequency(), 0);

  KRODBasicDescrStatsResult bare(rc, "B", "b.res");  // no partition list at all
  // Setting the pointer to null keeps the destructor from freeing the list a second time.
  delete bare.partitions;
  bare.partitions = nullptr;
  EXPECT_EQ(bare.updateStatistics(0), -2);
  // There is no value to compare here; the call just has to get through without a partition list.
  bare.completeStatistics();
}

// ---------------------------------------------------------------------------
// Size estimate

TEST_F(DescrStatsResultTest, ResultSizeFigures) {
  // Empty: 1 for the name line, 28 + 14 for the counts with one statistics
  // object, and 2 for one frequency figure ("0" and its blank).
  KRODBasicDescrStatsResult empty;
  EXPECT_EQ(empty.getResultSize(), 1 + 42 + 2);

  // Name "R", one partition "P1" (2 statistics objects), a categorical field
  // "color" with values red and blue (3 records) and descriptions, and a
  // numeric field "x" with 2 buckets (4 records): frequency figures of
  // 2 characters.
  KROTestField* color = fields.categorical("color", {"red", "blue", "red"});
  auto texts = kroListOf<char*>({const_cast<char*>("Red colour"), const_cast<char*>("Blue colour")});
  // The largest total is 4, a single digit, so a frequency figure takes 2 characters together with
  // its blank.
  KRONumericField* x = fields.continuous("x", 2, 0, 10, {1, 4, 6, 9});
  short rc = 0;
  KRODBasicDescrStatsResult result(rc, "R", "r.res");
  initialize(result, {x}, {color});
  new KRODBasicPartition(rc, "P1", &result);
  // The sum is 548: 2 for the name, 56 for the counts, 28 for the indicators, 3 for the partition
  // name, 4 for the frequency line, 57 for color and 398 for x. A name or value costs its length
  // plus one separator, as in 4 for "red" and 5 for "blue".
  const long withoutDescriptions = 2              // "R"
                                   + 28 + 14 * 2  // counts
                                   + 14 * 2       // two indicators
                                   + 3            // "P1"
                                   + 2 * 2        // frequency line
                                   + (5 + 31) + (4 + 5) + 2 * 3 * 2  // color
                                   + (1 + 45) + 56 * 2 + 30 * 4 * 2;  // x
  EXPECT_EQ(result.getResultSize(), withoutDescriptions);
  color->setDescriptions(texts.get());
  // Each description also adds its length plus one: 10 + 1 and 11 + 1, which brings 548 to 571.
  EXPECT_EQ(result.getResultSize(), withoutDescriptions + 11 + 12);
}

// ---------------------------------------------------------------------------
// Matching record-source fields

TEST_F(DescrStatsResultTest, CheckFieldsForStatisticFixesTypesValuesAndStatistics) {
  // Three records with two distinct values: 1.5 occurs twice and 2 once. These are the counts
  // looked for in the input field further down.
  KRONumericField* count = fields.discreteNumeric("count", {1.5, 2, 1.5});
  KRONumericField* amount = fields.continuous("amount", 4, 0, 100, {10, 20});
  KROTestField* shop = fields.categorical("shop", {"n", "s"});
  KRODBasicDescrStatsResult result;
  // The list in which a field stands decides what a matching input becomes: count is among the
  // discrete fields, amount among the numeric ones.
  initialize(result, {amount}, {count, shop});

  // Inputs of a record source, of the kind not yet classified.
  auto* inCount = fields.keep(new KRONumericField("count", 0, KRO_FIELD_NUMERIC));
  auto* inAmount = fields.keep(new KRONumericField("amount", 0, KRO_FIELD_NUMERIC));
  auto* inShop = fields.keep(new KROCategoricalField("shop", 8, KRO_FIELD_CATEGORICAL));
  auto inputs = kroListOf<KROField*>({inCount, inAmount, inShop});
  EXPECT_EQ(result.checkFieldsForStatistic(inputs.get()), 0);
  EXPECT_TRUE(reported().empty());

  // Both numeric inputs started as KRO_FIELD_NUMERIC. The match settles the kind: discrete numeric
  // for count here, continuous for amount below.
  EXPECT_EQ(inCount->fieldType, KRO_FIELD_DISCRETE_NUMERIC);
  EXPECT_EQ(inCount->valueRangeFixed, 1);
  // The returned list belongs to the caller, hence the unique_ptr.
  std::unique_ptr<KROArray<double>> values(inCount->getAllRealValues());
  ASSERT_NE(values, nullptr);
  ASSERT_EQ(values->numberOfElements(), 2);
  EXPECT_EQ(values->get(0), 1.5);
  EXPECT_EQ(values->get(1), 2.0);
  ASSERT_NE(inCount->discreteStatistics, nullptr);
  // The input gets a statistics object of its own with the same counts, so later changes to one do
  // not reach the other.
  EXPECT_NE(inCount->discreteStatistics, count->discreteStatistics);
  EXPECT_EQ(inCount->discreteStatistics->totalFrequency, 3);
  EXPECT_EQ(inCount->discreteStatistics->frequencies->get(0), 2);

  EXPECT_EQ(inAmount->fieldType, KRO_FIELD_CONTINUOUS);
  ASSERT_NE(inAmount->continuousStatistics, nullptr);
  EXPECT_NE(inAmount->continuousStatistics, amount->continuousStatistics);
  EXPECT_EQ(inAmount->continuousStatistics->totalFrequency, 2);
  EXPECT_EQ(inAmount->continuousStatistics->nbBuckets, 4);

  EXPECT_EQ(inShop->valueRangeFixed, 1);
  EXPECT_EQ(inShop->numberOfValues(), 2);
  EXPECT_EQ(inShop->discreteStatistics->totalFrequency, 2);

  // A name the result does not know, and a type that differs.
  auto* other = fields.keep(new KROCategoricalField("other", 8, KRO_FIELD_CATEGORICAL));
  auto* wrong = fields.keep(new KROCategoricalField("count", 8, KRO_FIELD_CATEGORICAL));
  // The first bad field does not end the check, so both are reported in input order: 2118 for the
  // unknown name, 2117 for a categorical input meeting a numeric field.
  auto bad = kroListOf<KROField*>({other, wrong});
  EXPECT_EQ(result.checkFieldsForStatistic(bad.get()), -2);
  EXPECT_EQ(reported(), (Numbers{2118, 2117}));
  EXPECT_EQ(result.checkFieldsForStatistic(nullptr), 0);
}

TEST_F(DescrStatsResultTest, CheckTypeAndSetStatsFlags) {
  KRONumericField* amount = fields.continuous("amount", 4, 0, 100, {10, 20});
  KROTestField* shop = fields.categorical("shop", {"n", "s"});
  KRODBasicDescrStatsResult result;
  initialize(result, {amount}, {shop});

  // Without values nothing but the type is touched.
  auto* inShop = fields.keep(new KROCategoricalField("shop", 8, KRO_FIELD_CATEGORICAL));
  EXPECT_EQ(result.checkTypeAndSetDiscrStats(inShop, shop, 0, 0), 0);
  EXPECT_EQ(inShop->valueRangeFixed, 0);
  // Values without statistics.
  EXPECT_EQ(result.checkTypeAndSetDiscrStats(inShop, shop, 1, 1), 0);
  EXPECT_EQ(inShop->valueRangeFixed, 1);
  EXPECT_EQ(inShop->numberOfValues(), 2);
  EXPECT_TRUE(inShop->discreteStatistics == nullptr ||
              inShop->discreteStatistics->totalFrequency == 0);

  // A copy of the layout with the counts cleared.
  auto* inAmount = fields.keep(new KRONumericField("amount", 0, KRO_FIELD_CONTINUOUS));
  // The bucket layout is copied and the counts are not: 4 buckets up to 100 stay, while the total
  // of 2 records becomes 0.
  EXPECT_EQ(result.checkTypeAndSetContStats(inAmount, amount, 1, 1), 0);
  ASSERT_NE(inAmount->continuousStatistics, nullptr);
  EXPECT_EQ(inAmount->continuousStatistics->totalFrequency, 0);
  EXPECT_EQ(inAmount->continuousStatistics->nbBuckets, 4);
  EXPECT_EQ(inAmount->continuousStatistics->highestLimit, 100);
  // A discrete numeric input is not a continuous one.
  auto* inDiscrete = fields.keep(new KRONumericField("amount", 0, KRO_FIELD_DISCRETE_NUMERIC));
  // The type is checked even with both flags at 0, so a mismatch is refused when nothing would be
  // copied.
  EXPECT_EQ(result.checkTypeAndSetContStats(inDiscrete, amount, 0, 0), -2);
  EXPECT_EQ(reported(), Numbers{2117});
}

TEST_F(DescrStatsResultTest, CheckFieldsForApplicationSelectsActiveFields) {
  KROTestField* a = fields.categorical("a", {"u"});
  KROTestField* b = fields.categorical("b", {"v"});
  KRONumericField* x = fields.continuous("x", 2, 0, 10, {1});
  KRONumericField* y = fields.continuous("y", 2, 0, 10, {1});
  KRODBasicDescrStatsResult result;
  initialize(result, {x, y}, {a, b});
  // Setting b to -1 and y to -3 leaves a and x as the active fields, those whose indicator is
  // still 0.
  result.setFieldIndicator("b", -1);
  result.setFieldIndicator("y", -3);

  auto* inA = fields.keep(new KROCategoricalField("a", 8, KRO_FIELD_CATEGORICAL));
  auto* inA2 = fields.keep(new KROCategoricalField("a", 8, KRO_FIELD_CATEGORICAL));
  auto* inA3 = fields.keep(new KROCategoricalField("a", 8, KRO_FIELD_CATEGORICAL));
  auto* inB = fields.keep(new KROCategoricalField("b", 8, KRO_FIELD_CATEGORICAL));
  auto* inX = fields.keep(new KRONumericField("x", 0, KRO_FIELD_NUMERIC));
  auto* inY = fields.keep(new KRONumericField("y", 0, KRO_FIELD_CONTINUOUS));
  auto* inZ = fields.keep(new KRONumericField("z", 0, KRO_FIELD_CONTINUOUS));
  // The three inputs named "a" are spread over the list to show that the first one is taken and
  // the later ones are reported, wherever they stand.
  auto inputs = kroListOf<KROField*>({inA, inX, inA2, inB, inY, inA3, inZ});

  KROArray<KROField*>* discreteOut = nullptr;
  KROArray<KRONumericField*>* numericOut = nullptr;
  // The return value is 1, between a clean 0 and the error -2: there were messages, but both
  // active fields were found.
  EXPECT_EQ(result.checkFieldsForApplication(inputs.get(), discreteOut, numericOut, 1, 0), 1);
  std::unique_ptr<KROArray<KROField*>> d(discreteOut);
  std::unique_ptr<KROArray<KRONumericField*>> n(numericOut);
  // The numbers follow the input order of the five fields not taken: 2216 for the second a, 2118
  // for b, 2119 for y, 2216 for the third a and 2118 for z. So b with its -1 gets the same number
  // as the unknown z, while y with -3 gets another.
  EXPECT_EQ(reported(), (Numbers{2216, 2118, 2119, 2216, 2118}));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->numberOfElements(), 1);
  EXPECT_EQ(d->get(0), inA);
  EXPECT_EQ(inA->valueRangeFixed, 1);
  // Only the input that was chosen is given values; its namesakes stay as they were.
  EXPECT_EQ(inA2->valueRangeFixed, 0);
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(n->numberOfElements(), 1);
  EXPECT_EQ(n->get(0), inX);
  EXPECT_EQ(inX->fieldType, KRO_FIELD_CONTINUOUS);
}

TEST_F(DescrStatsResultTest, CheckFieldsForApplicationErrors) {
  KROTestField* a = fields.categorical("a", {"u"});
  KRONumericField* x = fields.continuous("x", 2, 0, 10, {1});
  short rc = 0;
  KRODBasicDescrStatsResult fresh(rc, "R", "r.res");
  // A list of the caller's own, used to see whether a refused call replaces the output pointer.
  KROArray<KROField*> callers(nullptr, 2);
  KROArray<KROField*>* discreteOut = &callers;
  KROArray<KRONumericField*>* numericOut = nullptr;
  auto inputs = kroListOf<KROField*>({});
  // The test for an initialized result comes before anything is written to the output arguments.
  EXPECT_EQ(fresh.checkFieldsForApplication(inputs.get(), discreteOut, numericOut, 0, 0), -2);
  EXPECT_EQ(reported(), Numbers{2116});
  EXPECT_EQ(discreteOut, &callers);  // untouched

  // Without indicator lists every field is active: a is missing, x has
  // another type, z is not the result's (a warning after an error).
  KRODBasicDescrStatsResult result;
  initialize(result, {x}, {a});
  delete result.discreteIndicators;
  result.discreteIndicators = nullptr;
  delete result.numericIndicators;
  result.numericIndicators = nullptr;
  auto* inX = fields.keep(new KRONumericField("x", 0, KRO_FIELD_DISCRETE_NUMERIC));
  auto* inZ = fields.keep(new KROCategoricalField("z", 8, KRO_FIELD_CATEGORICAL));
  auto some = kroListOf<KROField*>({inX, inZ});
  // Unlike the refusal above, this failure comes after new lists were put into both arguments. The
  // pointer to callers has been replaced, so the unique_ptrs below own heap lists and not the
  // local one.
  EXPECT_EQ(result.checkFieldsForApplication(some.get(), discreteOut, numericOut, 0, 0), -2);
  std::unique_ptr<KROArray<KROField*>> d(discreteOut);
  std::unique_ptr<KROArray<KRONumericField*>> n(numericOut);
  // The active fields are worked through first, discrete before numeric, giving 2120 for a and
  // 2117 for x. The unmatched input z comes last with 2118.
  EXPECT_EQ(reported(), (Numbers{2120, 2117, 2118}));
  // The missing indicator list was made again on the way, so the check can change the result it is
  // called on.
  EXPECT_NE(result.discreteIndicators, nullptr);
  EXPECT_EQ(d->numberOfElements(), 0);
  EXPECT_EQ(n->numberOfElements(), 0);
}

TEST_F(DescrStatsResultTest, CheckPredictedField) {
  KROTestField* target = fields.categorical("target", {"yes", "no"});
  KROTestField* a = fields.categorical("a", {"u"});
  KRONumericField* amount = fields.continuous("amount", 2, 0, 10, {1});
  KRODBasicDescrStatsResult result;
  initialize(result, {amount}, {a, target});
  // The accepted fields carry -4 (discrete) and -2 (numeric), while a keeps 0 and stands for an
  // ordinary active field.
  result.setFieldIndicator("target", -4);
  result.setFieldIndicator("amount", -2);

  auto* inTarget = fields.keep(new KROCategoricalField("target", 8, KRO_FIELD_CATEGORICAL));
  EXPECT_EQ(result.checkPredictedField(inTarget, 1, 0), 0);
  EXPECT_EQ(inTarget->numberOfValues(), 2);
  auto* inAmount = fields.keep(new KRONumericField("amount", 0, KRO_FIELD_CONTINUOUS));
  EXPECT_EQ(result.checkPredictedField(inAmount, 1, 0), 0);
  EXPECT_NE(inAmount->continuousStatistics, nullptr);
  auto* inA = fields.keep(new KROCategoricalField("a", 8, KRO_FIELD_CATEGORICAL));
  // Name and type both match here, so it is the indicator 0 that gets the field refused with 2125.
  EXPECT_EQ(result.checkPredictedField(inA, 1, 0), -2);
  EXPECT_EQ(reported(), Numbers{2125});
}

TEST_F(DescrStatsResultTest, MessagesKeepTheirArgumentsWithoutAResultName) {
  KRODBasicDescrStatsResult result;
  KRONumericField* x = fields.continuous("x", 2, 0, 10, {1}, false);
  initialize(result, {x}, {});
  // The result has no name, so one of the message arguments is null. The field name has to appear
  // in its place all the same.
  EXPECT_EQ(result.basicStatsComplete(1), 0);
  const std::string text = msgs.take();
  EXPECT_NE(text.find("the statistics of field x are not complete"), std::string::npos) << text;
  // The call hands back -2 itself, so code that meets an exception can return its value directly.
  EXPECT_EQ(result.exceptionMessageNL("a\nb"), -2);
  EXPECT_EQ(reported(), Numbers{2213});
}

}  // namespace
