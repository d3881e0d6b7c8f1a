// The statistics filter: passes, the second pass of relative histograms,
// fields that turn continuous, chosen fields, skips, and the merge hooks.
#include "libdatacore/dataaccess/KROInStatisticsFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROFieldsStatistics.h"
#include "tests/libdatacore/dataaccess/KROCursorTestSupport.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestSource.h"

namespace {

// The list is deleted here, so pass only one that the caller owns. A null list gives an empty
// vector.
std::vector<std::string> namesOf(KROArray<KRONumericField*>* list) {
  std::vector<std::string> out;
  for (long i = 0; list != nullptr && i < list->numberOfElements(); ++i) out.push_back(list->get(i)->name);
  delete list;
  return out;
}

// Counts from where the input stands, not from its start: after four of six records it returns 2.
// It leaves the input at its end, so another pass needs a rewind.
long countAll(KRODataInput& input) {
  long n = 0;
  while (input.getNextRecord()) ++n;
  return n;
}

class KROInStatisticsFilterTest : public ::testing::Test {
 protected:
  KROTestMessages msgs;
  KROTestSource source;
};

// The width is 0.5 standard deviations, and the deviation is known only when all values have been
// seen. The first pass gathers it and the second fills the buckets.
TEST_F(KROInStatisticsFilterTest, AWidthInStandardDeviationsTakesTwoPasses) {
  KRONumericField* x = source.numeric("X");
  x->bucketWidth = 0.5;
  x->widthUnit = KRO_WIDTH_STAND_DEV;
  for (const char* v : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}) source.addRecord({v});
  KROInStatisticsFilter f(&source);
  EXPECT_EQ(700988, f.validityMarker);
  ASSERT_EQ(0, f.open());
  EXPECT_FALSE(f.completeStatsInNextPass());
  EXPECT_EQ(10, countAll(f));
  // Reading to the end does not move the filter on to the next pass; the rewind does. That is why
  // the answer changes only after the next line.
  EXPECT_FALSE(f.completeStatsInNextPass());
  ASSERT_EQ(0, f.rewind());
  EXPECT_TRUE(f.completeStatsInNextPass());
  // The second pass has begun but is not counted yet, so the statistics become complete only at
  // the rewind that follows it.
  EXPECT_FALSE(f.complete);
  EXPECT_EQ(10, countAll(f));
  ASSERT_EQ(0, f.rewind());
  EXPECT_TRUE(f.complete);
  EXPECT_EQ(10, countAll(f));  // nothing more is counted

  const KROContinuousStatistics& s = *x->continuousStatistics;
  // For 1 to 10 the standard deviation is about 3.0277, so a bucket is 1.5138 wide. Three buckets
  // on either side of the mean 5.5 make six, and the lowest limit is 5.5 - 3 * 1.5138 = 0.9585.
  EXPECT_EQ(6, s.nbBuckets);
  EXPECT_DOUBLE_EQ(0.9585244688537626, s.lowestLimit);
  EXPECT_DOUBLE_EQ(1.5138251770487459, s.bucketWidth);
  std::vector<long> frequencies;
  // Buckets 1 to 6 lie between the limits; 0 and 7 are the ends outside them and stay empty. The
  // first inner limit is about 2.47, so 1 and 2 share bucket 1 and 3 is alone in bucket 2.
  for (long b = 0; b <= 7; ++b) frequencies.push_back(s.getFrequency(b));
  EXPECT_EQ((std::vector<long>{0, 2, 1, 2, 2, 1, 2, 0}), frequencies);
  // Three passes were read, yet each value counts once.
  EXPECT_EQ(10, s.nbValidValues);
  f.close();
}

TEST_F(KROInStatisticsFilterTest, AnUnclassifiedFieldPastTheLimitIsNoLongerWaitedFor) {
  // The limit is static and so shared with other tests; it is kept here and put back at the end.
  const long limit = KROField::cvMaxNbOfNumericValues;
  KROField::cvMaxNbOfNumericValues = 3;
  KRONumericField* n = source.numeric("N", KRO_FIELD_NUMERIC);
  n->bucketLimits = new KROArray<double>(0.0, 3);
  for (double b : {0.0, 5.0, 10.0}) n->bucketLimits->addAsLast(b);
  KROCategoricalField* c = source.categorical("C");
  for (const char* v : {"1", "2", "3", "4", "5", "6"}) source.addRecord({v, "a"});
  KROInStatisticsFilter f(&source);
  ASSERT_EQ(0, f.open());
  EXPECT_EQ(std::vector<std::string>{}, namesOf(f.getContStatisticsFields()));
  EXPECT_FALSE(f.completeStatsInNextPass());  // N may still be discrete
  // With a limit of 3, the fourth distinct value is the one that makes N continuous. The message
  // and the changed answers below depend on reading exactly four records.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(f.getNextRecord());
  EXPECT_EQ(std::vector<long>{2089}, KROTestMessages::numbers(msgs.take()));
  EXPECT_EQ(std::vector<std::string>{"N"}, namesOf(f.getContStatisticsFields()));
  EXPECT_TRUE(f.completeStatsInNextPass());
  EXPECT_EQ(2, countAll(f));
  ASSERT_NE(nullptr, n->continuousStatistics);
  // Four values carried over from the discrete counts and two counted directly: the switch in
  // mid-pass loses none and needs no second pass.
  EXPECT_EQ(6, n->continuousStatistics->nbValidValues);
  EXPECT_EQ(4, n->continuousStatistics->getFrequency(1L));  // [0, 5), from the discrete counts
  EXPECT_EQ(2, n->continuousStatistics->getFrequency(2L));  // [5, 10)
  f.close();
  EXPECT_TRUE(f.completeStatsInNextPass());
  EXPECT_EQ(6, c->discreteStatistics->frequencies->get(0));
  KROField::cvMaxNbOfNumericValues = limit;
}

TEST_F(KROInStatisticsFilterTest, ChosenFieldsSkipsAndNoFields) {
  KRONumericField* x = source.numeric("X");
  KRONumericField* y = source.numeric("Y");
  KROCategoricalField* c = source.categorical("C");
  for (const char* v : {"1", "2", "3", "4"}) source.addRecord({v, v, v});

  // Only the named fields; two skipped records are not counted.
  KROInStatisticsFilter f(&source);
  KROArray<char*> names(nullptr, 2);
  names.addAsLast(const_cast<char*>("Y"));
  names.addAsLast(const_cast<char*>("C"));
  f.setWithStatistics(&names);
  ASSERT_EQ(0, f.open());
  // Two of the four records are skipped, so both counts below are 2.
  EXPECT_TRUE(f.skipRecord(2));
  EXPECT_EQ(2, countAll(f));
  f.close();
  // X was not named and gets no statistics object at all, not an empty one.
  EXPECT_EQ(nullptr, x->continuousStatistics);
  ASSERT_NE(nullptr, y->continuousStatistics);
  EXPECT_EQ(2, y->continuousStatistics->nbValidValues);
  EXPECT_EQ(2, c->discreteStatistics->totalFrequency);

  // No field at all: statistics off, the records pass unchanged.
  KROInStatisticsFilter off(&source);
  off.setWithStatistics(nullptr);
  ASSERT_EQ(0, off.open());
  EXPECT_FALSE(off.withStatistics);
  ASSERT_TRUE(off.getNextRecord());
  EXPECT_EQ("1|1|1", recordText(off));
  EXPECT_EQ(3, countAll(off));
  off.close();
  // Still the 2 from the first filter, although four more records went through the second.
  EXPECT_EQ(2, y->continuousStatistics->nbValidValues);
  EXPECT_TRUE(KROTestMessages::numbers(msgs.take()).empty());
}

TEST_F(KROInStatisticsFilterTest, MergeHooksAnswerAsOneTask) {
  KRONumericField* x = source.numeric("X");
  KRONumericField* d = source.numeric("D", KRO_FIELD_DISCRETE_NUMERIC);
  for (const char* v : {"1", "2", "3"}) source.addRecord({v, v});
  KROInStatisticsFilter f(&source);
  ASSERT_EQ(0, f.open());
  EXPECT_EQ(3, countAll(f));
  f.close();

  // With a single task there is nobody to exchange statistics with: this hook answers null and the
  // others -2, as does an update from null.
  EXPECT_EQ(nullptr, f.gatherMergeStatsFromSlaves(0, 0, 1));
  EXPECT_EQ(-2, f.sendStatsToMaster(0));
  EXPECT_EQ(-2, f.receiveMergedStats(0));
  EXPECT_EQ(-2, f.allgatherMergeStats(0, 0, 1));
  EXPECT_EQ(-2, f.broadcastMergedStats(0, nullptr));
  EXPECT_EQ(-2, f.updateStatsFields(nullptr));

  // Merged statistics that hold D as continuous: D takes them and moves.
  KRONumericField otherX("X", KRO_FIELD_CONTINUOUS, nullptr);
  KRONumericField otherD("D", KRO_FIELD_CONTINUOUS, nullptr);
  // These stand in for the merged result of other tasks. Each is initialized first, takes 10 and
  // 20 through its value, and is completed last.
  for (KRONumericField* o : {&otherX, &otherD}) {
    o->initStatistics();
    for (double v : {10.0, 20.0}) {
      o->value = v;
      o->updateContStatistics();
    }
    o->completeContStatistics();
  }
  KROArray<KRONumericField*> numeric(nullptr, 2);
  numeric.addAsLast(&otherX);
  numeric.addAsLast(&otherD);
  // The start value differs from 0, so the check below shows that the constructor has set rc.
  short rc = -9;
  KROFieldsStatistics merged(rc, &numeric, nullptr);
  ASSERT_EQ(0, rc);
  EXPECT_EQ(0, f.updateStatsFields(&merged));
  EXPECT_EQ((std::vector<std::string>{"X", "D"}), namesOf(f.getContStatisticsFields()));
  EXPECT_EQ(0, f.nbDiscrFields);
  // The merged statistics replace the field's own: X had counted 3 values and now holds 2.
  EXPECT_EQ(2, x->continuousStatistics->nbValidValues);
  EXPECT_EQ(KRO_FIELD_CONTINUOUS, d->fieldType);
  // The mean of 10 and 20; the records read by the filter would have given 2.
  EXPECT_DOUBLE_EQ(15, d->continuousStatistics->getMean());
}

}  // namespace
