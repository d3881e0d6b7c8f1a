// Partitions of a descriptive-statistics result: made for a pass with the
// layout of the result's fields, made from statistics read elsewhere and
// checked against the result, counting records, completing, and their
// place in the result's partition list.
#include "libdatacore/results/KRODBasicPartition.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

// Shared setup for both groups of tests, since the fixture for given statistics derives from it.
// The fields live here and outlast the results, which are locals of the tests or members of the
// derived fixture and so are destroyed first.
class BasicPartitionTest : public ::testing::Test {
 protected:
  // Empties the collector while reading it, so a number is seen by one expectation only.
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  // An initialized result over the fields, all active.
  void initialize(KRODBasicDescrStatsResult& r, std::initializer_list<KRONumericField*> numeric,
                  std::initializer_list<KROField*> discrete) {
    auto n = kroListOf<KRONumericField*>(numeric);
    auto d = kroListOf<KROField*>(discrete);
    ASSERT_EQ(r.initialize(n.get(), d.get(), nullptr, nullptr), 0);
  }

  // Gives -1 both for a missing list and for a partition that is not in it. The cast only lets
  // find() take the const pointer.
  long positionOf(const KRODBasicDescrStatsResult& r, const KRODBasicPartition* p) {
    return r.partitions != nullptr ? r.partitions->find(const_cast<KRODBasicPartition*>(p)) : -1;
  }

  KROTestMessages msgs;
  KROStatsFields fields;
};

TEST_F(BasicPartitionTest, PassPartitionTakesTheLayoutOfTheResultsFields) {
  KROTestField* a = fields.categorical("a", {"u", "v"});
  KROTestField* b = fields.categorical("b", {"w"});
  KRONumericField* x = fields.continuous("x", 4, 0, 100, {10, 60});
  KRONumericField* l = fields.keep(new KRONumericField("l", 0, KRO_FIELD_CONTINUOUS));
  // Four limits enclose three buckets. This field covers the layout by explicit limits, whereas x
  // covers the one by bucket count and range.
  auto limits = kroListOf<double>({0, 1, 5, 10});
  l->continuousStatistics = new KROContinuousStatistics(limits.get(), KRO_WIDTH_ABSOLUTE);
  l->continuousStatistics->complete();
  KRODBasicDescrStatsResult result;
  initialize(result, {x, l}, {a, b});

  short rc = 5;
  // The partitions are not deleted here: a successful constructor enters them in the result's
  // list, and the result frees them.
  auto* first = new KRODBasicPartition(rc, "P1", &result);
  EXPECT_EQ(rc, 0);
  // A partition without a name is allowed; the name stays null and the partition still takes its
  // place in the list.
  auto* second = new KRODBasicPartition(rc, nullptr, &result);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(second->partitionName, nullptr);
  EXPECT_STREQ(first->partitionName, "P1");
  EXPECT_EQ(first->result, &result);
  ASSERT_EQ(result.partitions->numberOfElements(), 2);
  EXPECT_EQ(result.partitions->get(1), second);

  ASSERT_NE(first->discreteStatistics, nullptr);
  ASSERT_EQ(first->discreteStatistics->numberOfElements(), 2);
  for (long i = 0; i < 2; ++i) {
    EXPECT_EQ(first->discreteStatistics->get(i)->totalFrequency, 0);
    // The partition has to count into objects of its own, otherwise its records would change the
    // statistics of the result's fields.
    EXPECT_NE(first->discreteStatistics->get(i), result.discreteFields->get(i)->discreteStatistics);
  }
  ASSERT_NE(first->continuousStatistics, nullptr);
  ASSERT_EQ(first->continuousStatistics->numberOfElements(), 2);
  const KROContinuousStatistics* sx = first->continuousStatistics->get(0);
  EXPECT_EQ(sx->nbBuckets, 4);
  EXPECT_EQ(sx->lowestLimit, 0);
  EXPECT_EQ(sx->highestLimit, 100);
  // The field itself has counted two records; the partition takes over the buckets and the range
  // but starts from zero.
  EXPECT_EQ(sx->totalFrequency, 0);
  const KROContinuousStatistics* sl = first->continuousStatistics->get(1);
  ASSERT_NE(sl->bucketLimits, nullptr);
  EXPECT_EQ(sl->bucketLimits->numberOfElements(), 4);
  EXPECT_EQ(sl->bucketLimits->get(2), 5);
  EXPECT_EQ(sl->nbBuckets, 3);
  EXPECT_EQ(first->getFrequency(), 0);
  EXPECT_TRUE(reported().empty());
}

TEST_F(BasicPartitionTest, PassPartitionNeedsAnInitializedResult) {
  short rc = 0;
  // A partition that fails to be made is not in any list, so it can be a local variable without
  // being freed twice.
  KRODBasicPartition orphan(rc, "P", nullptr);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(orphan.discreteStatistics, nullptr);

  KRODBasicDescrStatsResult fresh(rc, "R", "r.res");
  // This result has a name and a partition list but no fields yet, so there is no layout to take
  // over. The partition is refused with 2116 and stays out of the list.
  KRODBasicPartition early(rc, "P", &fresh);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(fresh.partitions->numberOfElements(), 0);
  const std::string text = msgs.take();
  EXPECT_EQ(KROTestMessages::numbers(text), (Numbers{2069, 2116}));
  EXPECT_NE(text.find("Result R is not initialized (partition: P)"), std::string::npos) << text;
}

TEST_F(BasicPartitionTest, CountsRecordsAndCompletes) {
  KROTestField* a = fields.categorical("a", {"u", "v"});
  KRONumericField* x = fields.continuous("x", 2, 0, 10, {1, 6});
  KRODBasicDescrStatsResult result;
  initialize(result, {x}, {a});
  short rc = 0;
  new KRODBasicPartition(rc, "P0", &result);
  // This partition stands at index 1, the index passed to updateStatistics() below. P0 is there to
  // show that its counts stay at 0.
  KRODBasicPartition* p = new KRODBasicPartition(rc, "P1", &result);

  // The current record: the fields hold its values, and their own
  // validity counts.
  a->allValuesValid = 0;
  x->allValuesValid = 0;
  struct Record {
    const char* a;
    double x;
    int xValid;
  };
  // For a, the four records give one "u", two "v" and one missing value. For x, the values 7, 2
  // and 3 are valid, and 12 is marked invalid, so it is not counted as a value above the range.
  const Record records[] = {{"v", 7, 1}, {nullptr, 2, 1}, {"v", 12, 0}, {"u", 3, 1}};
  for (const Record& r : records) {
    a->set(r.a);
    x->value = r.x;
    x->valid = r.xValid;
    ASSERT_EQ(result.updateStatistics(1), 0);
  }
  const KRODiscreteStatistics* da = p->discreteStatistics->get(0);
  EXPECT_EQ(da->totalFrequency, 4);
  EXPECT_EQ(da->frequencies->get(0), 1);  // "u"
  EXPECT_EQ(da->frequencies->get(1), 2);  // "v"
  EXPECT_EQ(da->outOfRangeFrequency, 0);  // the missing value is invalid
  const KROContinuousStatistics* cx = p->continuousStatistics->get(0);
  EXPECT_EQ(cx->totalFrequency, 4);
  EXPECT_EQ(cx->nbValidValues, 3);
  // The buckets are numbered from 1 and are 5 wide here. The L suffix selects the overload that
  // takes a bucket number instead of a value.
  EXPECT_EQ(cx->getFrequency(1L), 2);  // 2 and 3
  EXPECT_EQ(cx->getFrequency(2L), 1);  // 7
  EXPECT_EQ(p->getFrequency(), 4);
  EXPECT_EQ(result.partitions->get(0)->getFrequency(), 0);

  // Completes the partitions in place, which is why the pointers fetched before are still good for
  // the checks below.
  result.completeStatistics();
  // Discrete statistics are only marked complete; no sum is cached.
  EXPECT_EQ(da->isComplete, 1);
  EXPECT_EQ(da->cachedSumOfFrequencies, -1);
  EXPECT_EQ(cx->isComplete, 1);
  EXPECT_EQ(cx->momentsFixed, 1);
  // Only valid values enter the mean: (7 + 2 + 3) / 3 = 4. With the invalid 12 it would be 6.
  EXPECT_DOUBLE_EQ(cx->getMean(), 4.0);
}

TEST_F(BasicPartitionTest, FrequencyIsTheLargestTotal) {
  KROTestField* a = fields.categorical("a", {"u"});
  KRONumericField* x = fields.continuous("x", 2, 0, 10, {1});
  KRODBasicDescrStatsResult result;
  initialize(result, {x}, {a});
  short rc = 0;
  KRODBasicPartition* p = new KRODBasicPartition(rc, "P", &result);
  // The totals are set by hand to make the fields disagree. The larger one wins on either side: 7
  // from the continuous field, then 5 from the discrete one once the other drops to 2.
  p->discreteStatistics->get(0)->totalFrequency = 5;
  p->continuousStatistics->get(0)->totalFrequency = 7;
  EXPECT_EQ(p->getFrequency(), 7);
  p->continuousStatistics->get(0)->totalFrequency = 2;
  EXPECT_EQ(p->getFrequency(), 5);

  // A partition with no result and no statistics lists: counting and completing must pass over the
  // missing lists.
  KRODBasicPartition none;
  EXPECT_EQ(none.getFrequency(), 0);
  none.updateStatistics();
  none.completeStatistics();
  none.updateName("N");
  EXPECT_STREQ(none.partitionName, "N");
}

// Statistics given for a partition of a result with a categorical field of
// three values and a numeric field of 4 buckets over [0, 100).
class GivenStatisticsTest : public BasicPartitionTest {
 public:
  // The order matters: the result needs its fields, and makeStatistics() copies the statistics of
  // x. The members are public because the change functions in the mismatch table reach them
  // through a reference to this class.
  void SetUp() override {
    a = fields.categorical("a", {"u", "v", "w"});
    x = fields.continuous("x", 4, 0, 100, {10, 60});
    initialize(result, {x}, {a});
    makeStatistics();
  }
  void TearDown() override { freeStatistics(); }

  // Statistics that match the result's fields: 2 of the 3 value
  // frequencies, and a copy of the numeric field's own.
  void makeStatistics() {
    short rc = 0;
    // Fewer frequencies than the field has values are acceptable; more are not, as the mismatch
    // table shows. Their sum of 3 is the total expected later.
    auto freqs = kroListOf<long>({1, 2});
    disc.addAsLast(new KRODiscreteStatistics(rc, freqs.get(), 0, 3, "a"));
    cont.addAsLast(new KROContinuousStatistics(*x->continuousStatistics));
    ASSERT_EQ(rc, 0);
  }
  void freeStatistics() {
    // The lists hold bare pointers, so the elements are deleted one by one. Slots emptied by
    // adoption are null, which delete ignores. Clearing the lists afterwards keeps old pointers
    // from being freed again.
    for (long i = 0; i < disc.numberOfElements(); ++i) delete disc.get(i);
    for (long i = 0; i < cont.numberOfElements(); ++i) delete cont.get(i);
    disc.removeAll();
    cont.removeAll();
  }

  KROTestField* a = nullptr;
  KRONumericField* x = nullptr;
  // Declared in the derived class, so it is destroyed before the fields of the base class to which
  // it points.
  KRODBasicDescrStatsResult result;
  KROArray<KRODiscreteStatistics*> disc{nullptr, 2};
  KROArray<KROContinuousStatistics*> cont{nullptr, 2};
};

TEST_F(GivenStatisticsTest, AcceptedStatisticsAreCopied) {
  // Limits are compared with a tolerance: a difference of 0.0000005 passes here, while 0.000002 is
  // refused in the mismatch table.
  cont.get(0)->lowestLimit += 0.0000005;
  // The insertion moves the real statistics to position 1 of the caller's list, but they end up at
  // position 0 in the partition.
  disc.addAtPosition(0, nullptr);  // null entries are dropped
  short rc = 5;
  auto* p = new KRODBasicPartition(rc, "P", &result, &cont, &disc);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(reported().empty());
  EXPECT_EQ(result.partitions->get(0), p);
  ASSERT_EQ(p->discreteStatistics->numberOfElements(), 1);
  EXPECT_NE(p->discreteStatistics->get(0), disc.get(1));
  EXPECT_EQ(p->discreteStatistics->get(0)->totalFrequency, 3);
  EXPECT_EQ(p->discreteStatistics->get(0)->frequencies->get(1), 2);
  ASSERT_EQ(p->continuousStatistics->numberOfElements(), 1);
  EXPECT_NE(p->continuousStatistics->get(0), cont.get(0));
  EXPECT_EQ(p->continuousStatistics->get(0)->totalFrequency, 2);
  // The given statistics hold 3 discrete and 2 continuous records, and the larger total is the
  // partition's frequency.
  EXPECT_EQ(p->getFrequency(), 3);
}

TEST_F(GivenStatisticsTest, AdoptedStatisticsLeaveTheirSlotsAndTheRestStaysTheCallers) {
  disc.addAtPosition(0, nullptr);  // null entries are passed over
  // The addresses are noted beforehand because adoption empties the slots; comparing them later
  // proves that the objects were moved and not copied.
  const KRODiscreteStatistics* d = disc.get(1);
  const KROContinuousStatistics* c = cont.get(0);
  short rc = 5;
  auto* p = new KRODBasicPartition(rc, "P", &result, &cont, &disc, KRODBasicPartition::Adopt());
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(result.partitions->get(0), p);
  ASSERT_EQ(p->discreteStatistics->numberOfElements(), 1);
  EXPECT_EQ(p->discreteStatistics->get(0), d);
  EXPECT_EQ(p->continuousStatistics->get(0), c);
  // The list keeps its length and only the slot becomes null, so the caller can still run over it
  // and free whatever was not taken.
  EXPECT_EQ(disc.numberOfElements(), 2);
  EXPECT_EQ(disc.get(1), nullptr);
  EXPECT_EQ(cont.get(0), nullptr);

  // A bucket mismatch: the discrete statistics are taken before it, the
  // continuous ones stay in the list.
  makeStatistics();
  cont.get(1)->nbBuckets = 5;
  rc = 0;
  {
    // Even a failed constructor keeps what it had already taken: q frees the discrete statistics
    // when its block ends, and the caller still has to free the continuous ones.
    KRODBasicPartition q(rc, "Q", &result, &cont, &disc, KRODBasicPartition::Adopt());
    EXPECT_EQ(rc, -2);
    EXPECT_EQ(KROTestMessages::numbers(msgs.take()), Numbers{2073});
    EXPECT_EQ(disc.get(2), nullptr);
    EXPECT_NE(cont.get(1), nullptr);
    EXPECT_EQ(positionOf(result, &q), -1);
  }
}

TEST_F(GivenStatisticsTest, MismatchesAreReportedAndLeaveTheResultsList) {
  struct Case {
    const char* what;
    std::function<void(GivenStatisticsTest&)> change;
    bool nullDisc;
    bool nullCont;
    long expected;
    const char* shown;  // part of the message text
  };
  // Each row spoils one thing: change alters the given statistics, and the two flags pass null for
  // a whole list. Writing to position 3 of a list of two frequencies makes it four long, one more
  // than the field's three values.
  const Case cases[] = {
      {"one more value frequency",
       [](GivenStatisticsTest& t) { t.disc.get(0)->frequencies->replaceAtPosition(3, 1); }, false,
       false, 2071, "Field a of partition P: 4 value frequencies were given, but the field of "
                    "result R has 3 values."},
      {"no discrete statistics", nullptr, true, false, 2070,
       "Partition P: 0 discrete statistics were given, but result R has 1 discrete fields."},
      {"two discrete statistics",
       [](GivenStatisticsTest& t) { t.disc.addAsLast(new KRODiscreteStatistics()); }, false, false,
       2070, "Partition P: 2 discrete statistics"},
      {"no continuous statistics", nullptr, false, true, 2072,
       "Partition P: 0 continuous statistics were given, but result R has 1 numeric fields."},
      {"bucket count",
       [](GivenStatisticsTest& t) { t.cont.get(0)->nbBuckets = 5; }, false, false, 2073,
       "the bucket count 5 differs from the bucket count of result R, 4."},
      {"lowest limit",
       [](GivenStatisticsTest& t) { t.cont.get(0)->lowestLimit = 0.000002; }, false, false, 2074,
       "the lowest limit 2e-06 differs from the lowest limit of result R, 0."},
      {"highest limit",
       [](GivenStatisticsTest& t) { t.cont.get(0)->highestLimit = 99.5; }, false, false, 2075,
       "the highest limit 99.5 differs from the highest limit of result R, 100."},
  };
  result.updateName("R");
  short rc = 0;
  // A valid partition made first, so that the loop can tell a list left unchanged from one that
  // was emptied or reordered.
  KRODBasicPartition* kept = new KRODBasicPartition(rc, "K", &result, &cont, &disc);
  ASSERT_EQ(rc, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.change) c.change(*this);
    rc = 0;
    {
      // The partition is a local in its own block, so its destructor has run before the list is
      // checked again below.
      KRODBasicPartition p(rc, "P", &result, c.nullCont ? nullptr : &cont,
                           c.nullDisc ? nullptr : &disc);
      EXPECT_EQ(rc, -2);
      const std::string text = msgs.take();
      EXPECT_EQ(KROTestMessages::numbers(text), Numbers{c.expected});
      EXPECT_NE(text.find(c.shown), std::string::npos) << text;
      EXPECT_EQ(positionOf(result, &p), -1);
      // The bucket count is compared only after the discrete statistics were accepted, so at this
      // error the partition already holds its copies.
      if (c.expected == 2073) {
        // The discrete statistics copied before the error stay with it.
        ASSERT_NE(p.discreteStatistics, nullptr);
        EXPECT_EQ(p.discreteStatistics->numberOfElements(), 1);
      }
    }
    // Destroying it left the list as it was.
    ASSERT_EQ(result.partitions->numberOfElements(), 1);
    EXPECT_EQ(result.partitions->get(0), kept);
    // Back to the matching statistics.
    freeStatistics();
    // Each row starts from matching statistics again, so that its message comes from its own
    // change alone.
    makeStatistics();
  }
}

TEST_F(GivenStatisticsTest, ResultWithoutDiscreteFieldsTakesNoDiscreteStatistics) {
  // This result uses the same x as the fixture's result; a partition copies statistics, so the two
  // do not disturb each other.
  KRODBasicDescrStatsResult numericOnly;
  initialize(numericOnly, {x}, {});
  short rc = 5;
  auto* p = new KRODBasicPartition(rc, "P", &numericOnly, &cont, nullptr);
  EXPECT_EQ(rc, 0);
  // With no discrete fields a null list is the matching input, and the partition keeps null
  // instead of an empty list.
  EXPECT_EQ(p->discreteStatistics, nullptr);
  EXPECT_EQ(positionOf(numericOnly, p), 0);
}

TEST_F(GivenStatisticsTest, ResultMustBeCompleteAndPresent) {
  short rc = 0;
  KRODBasicPartition orphan(rc, "P", nullptr, &cont, &disc);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(reported(), Numbers{2069});

  // The given statistics still match. It is the result's own field that is incomplete, and that
  // alone refuses the partition with 2026.
  a->discreteStatistics->isComplete = 0;
  KRODBasicPartition early(rc, "P", &result, &cont, &disc);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(reported(), Numbers{2026});
  EXPECT_EQ(positionOf(result, &early), -1);
}

TEST_F(BasicPartitionTest, DestroyingAPartitionKeepsTheOrderOfTheOthers) {
  KROTestField* a = fields.categorical("a", {"u"});
  KRODBasicDescrStatsResult result;
  initialize(result, {}, {a});
  short rc = 0;
  auto* p1 = new KRODBasicPartition(rc, "1", &result);
  auto* p2 = new KRODBasicPartition(rc, "2", &result);
  auto* p3 = new KRODBasicPartition(rc, "3", &result);
  // The destructor takes the partition out of the result's list, and the later ones move up: "3"
  // goes from index 2 to index 1.
  delete p2;
  ASSERT_EQ(result.partitions->numberOfElements(), 2);
  EXPECT_EQ(result.partitions->get(0), p1);
  EXPECT_EQ(result.partitions->get(1), p3);
  // Deleting from the end and then the front empties the list, so the result has no partitions
  // left to free when it is destroyed.
  delete p3;
  delete p1;
  EXPECT_EQ(result.partitions->numberOfElements(), 0);
}

}  // namespace
