// The five best records of a segment: order, replacement of the lowest, and
// the values kept of each record.
#include "cluster/KROSBestRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/KROTestClusterModel.h"

namespace {

// The scores from the head to the tail, and that every back link matches.
std::vector<double> order(const KROSBestRecords& r) {
  std::vector<double> scores;
  // Follows the next links by slot number, because the slot a record sits in says nothing about
  // its rank. The walk ends only on reaching cvTail, so a broken chain would not come back from
  // here.
  int at = r.slots[KROSBestRecords::cvHead]->next;
  int before = KROSBestRecords::cvHead;
  while (at != KROSBestRecords::cvTail) {
    EXPECT_EQ(r.slots[at]->previous, before);
    scores.push_back(r.slots[at]->score);
    before = at;
    at = r.slots[at]->next;
  }
  // An empty list passes too: the loop is skipped, before is still cvHead, and the tail must link
  // straight back to the head.
  EXPECT_EQ(r.slots[KROSBestRecords::cvTail]->previous, before);
  EXPECT_EQ(static_cast<long>(scores.size()), r.count);
  return scores;
}

TEST(KROSBestRecords, KeepsTheFiveBestInOrder) {
  KROSBestRecords r;
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.slots[0]->score, HUGE_VAL);
  // The infinite scores at both ends mean that a finite score has its place somewhere between
  // slots 0 and 6.
  EXPECT_EQ(r.slots[6]->score, -HUGE_VAL);
  EXPECT_EQ(r.slots[0]->categoricalValues->numberOfElements(), 0);
  EXPECT_EQ(r.slots[6]->continuousValid->numberOfElements(), 0);
  EXPECT_TRUE(order(r).empty());

  // The scores arrive unsorted, so the order has to come from the insertion. Null field lists are
  // accepted, and only the score matters here.
  for (double s : {5.0, 3.0, 1.0, 2.0, 4.0}) r.addRecord(s, nullptr, nullptr, nullptr);
  EXPECT_EQ(order(r), (std::vector<double>{5, 4, 3, 2, 1}));
  // With five records held, 0.0 is below the lowest score, 1, and changes nothing.
  r.addRecord(0.0, nullptr, nullptr, nullptr);
  EXPECT_EQ(order(r), (std::vector<double>{5, 4, 3, 2, 1}));
  // 3.5 pushes out the 1 and is linked between 4 and 3; the 7.0 that follows pushes out the 2 and
  // becomes the new first.
  r.addRecord(3.5, nullptr, nullptr, nullptr);
  EXPECT_EQ(order(r), (std::vector<double>{5, 4, 3.5, 3, 2}));
  r.addRecord(7.0, nullptr, nullptr, nullptr);
  EXPECT_EQ(order(r), (std::vector<double>{7, 5, 4, 3.5, 3}));
  r.addRecord(1.0, nullptr, nullptr, nullptr);
  EXPECT_EQ(order(r), (std::vector<double>{7, 5, 4, 3.5, 3}));
}

TEST(KROSBestRecords, EqualToTheLowestReplacesIt) {
  KROTestClusterModel m;
  KRONumericField& x = m.continuous("x", 2, 0.0, 2.0, 1.0);
  KROSBestRecords r;
  for (double s : {5.0, 4.0, 3.0, 2.0, 1.0}) {
    // Each record carries ten times its score in x, so records of equal score can be told apart by
    // their value.
    KROTestClusterModel::set(x, s * 10);
    r.addRecord(s, nullptr, nullptr, m.model.activeContFields);
  }
  const int lowest = r.slots[KROSBestRecords::cvTail]->previous;
  KROTestClusterModel::set(x, 99.0);
  r.addRecord(1.0, nullptr, nullptr, m.model.activeContFields);
  // The tail still links back to the same slot, whose x went from 10 to 99: the slot is refilled
  // in place.
  EXPECT_EQ(r.slots[KROSBestRecords::cvTail]->previous, lowest);
  EXPECT_EQ(r.slots[lowest]->continuousValues->get(0), 99.0);
  EXPECT_EQ(order(r), (std::vector<double>{5, 4, 3, 2, 1}));
  // A new record goes before stored records of its score.
  KROTestClusterModel::set(x, 77.0);
  r.addRecord(4.0, nullptr, nullptr, m.model.activeContFields);
  // Two steps from the head give the second rank. It holds 77, so the older 4.0 record, with x at
  // 40, now comes third.
  const int second = r.slots[r.slots[KROSBestRecords::cvHead]->next]->next;
  EXPECT_EQ(r.slots[second]->continuousValues->get(0), 77.0);
  EXPECT_EQ(order(r), (std::vector<double>{5, 4, 4, 3, 2}));
}

TEST(KROSBestRecords, RecordValuesMissingAndRefilled) {
  KROTestClusterModel m;
  KROCategoricalField& colour = m.categorical("colour");
  KROCategoricalField& shape = m.categorical("shape");
  KRONumericField& rooms = m.discreteNumeric("rooms", {1, 2, 3}, 1.0);
  KRONumericField& age = m.continuous("age", 2, 0.0, 2.0, 1.0);
  colour.setValue("red");
  shape.setValue(nullptr);
  KROTestClusterModel::set(rooms, 2.0);
  // The last argument marks the value as not valid, so the buffer must show 0.0 with flag 0 and
  // not the 33.
  KROTestClusterModel::set(age, 33.0, 0);
  KROSBestRecords r;
  KROSRecordBuffer* b = r.constructRecordBuffer(
      0.7, m.model.activeCatFields, m.model.activeDiscNumFields, m.model.activeContFields);
  EXPECT_EQ(b->score, 0.7);
  // A buffer that is not linked into the list has -1 for both neighbours.
  EXPECT_EQ(b->previous, -1);
  EXPECT_EQ(b->next, -1);
  EXPECT_STREQ(b->categoricalValues->get(0), "red");
  EXPECT_EQ(b->categoricalValid->get(0), 1);
  EXPECT_EQ(b->categoricalValues->get(1), nullptr);
  EXPECT_EQ(b->categoricalValid->get(1), 0);
  EXPECT_EQ(b->discreteNumericValues->get(0), 2.0);
  EXPECT_EQ(b->discreteNumericValid->get(0), 1);
  EXPECT_EQ(b->continuousValues->get(0), 0.0);
  EXPECT_EQ(b->continuousValid->get(0), 0);

  // A valid value known only by its index, whose text cannot be had, is
  // kept as missing.
  shape.setValueByIndex(5);
  colour.setValue("blue");
  // Refills the same buffer. The null lists must empty the numeric arrays, or the values of rooms
  // and age would linger from the first fill.
  r.constructRecordBuffer(0.2, m.model.activeCatFields, nullptr, nullptr, *b);
  EXPECT_EQ(b->score, 0.2);
  EXPECT_EQ(b->categoricalValues->numberOfElements(), 2);
  EXPECT_STREQ(b->categoricalValues->get(0), "blue");
  EXPECT_EQ(b->categoricalValues->get(1), nullptr);
  EXPECT_EQ(b->categoricalValid->get(1), 0);
  EXPECT_EQ(b->discreteNumericValues->numberOfElements(), 0);
  EXPECT_EQ(b->continuousValid->numberOfElements(), 0);
  // The buffer was never added to the list, so the test releases it itself.
  KROSBestRecords::releaseRecordBuffer(b);
}

}  // namespace
