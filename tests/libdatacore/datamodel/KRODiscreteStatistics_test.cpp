/*
 * Checks weighted counts per index, the figures derived from them, and the restoring of stored
 * counts. update adds its weight to the total and, for a valid observation, also to the frequency
 * of its index or to the out-of-range count. Mode, sum and number of values come from the
 * frequencies array, which may be null. Setting isComplete freezes the sum at its next query until
 * resetAll. The restoring constructors check the stored figures against each other and report
 * through rc and messages.
 */
#include "libdatacore/datamodel/KRODiscreteStatistics.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/KROTestMessages.h"

namespace {

KROArray<long> longs(std::initializer_list<long> values) {
  KROArray<long> a(0, 2);
  for (long v : values) a.addAsLast(v);
  return a;
}

std::vector<long> frequenciesOf(const KRODiscreteStatistics& s) {
  std::vector<long> out;
  // A null array gives an empty vector as well, so a test that must tell the two apart has to look
  // at the pointer itself.
  if (s.frequencies == nullptr) return out;
  for (long i = 0; i < s.frequencies->numberOfElements(); ++i) out.push_back(s.frequencies->get(i));
  return out;
}

TEST(KRODiscreteStatistics, UpdateCountsFrequenciesOutOfRangeAndInvalid) {
  KRODiscreteStatistics s;
  EXPECT_EQ(0, s.isComplete);
  EXPECT_EQ(-1, s.cachedSumOfFrequencies);
  EXPECT_EQ(-1, s.getMode());
  // The arguments are index, validity and weight. An index beyond the array makes it grow, with
  // zeros in the gap: index 3 gives four entries.
  EXPECT_EQ(0, s.update(3, 1, 2));
  EXPECT_EQ((std::vector<long>{0, 0, 0, 2}), frequenciesOf(s));
  EXPECT_EQ(2, s.totalFrequency);
  s.update(-1, 1, 1);  // out of range
  s.update(5, 0, 1);   // invalid: only the total
  s.update(0, 1, 4);
  EXPECT_EQ((std::vector<long>{4, 0, 0, 2}), frequenciesOf(s));
  EXPECT_EQ(1, s.outOfRangeFrequency);
  // The total is 2 + 1 + 1 + 4 = 8. The sum below covers only the array, 4 + 2 = 6, and the number
  // of values counts its non-zero entries.
  EXPECT_EQ(8, s.totalFrequency);
  EXPECT_EQ(6, s.getSumOfFrequencies());
  EXPECT_EQ(2, s.getNumberOfValues());
  EXPECT_EQ(0, s.getMode());
  // Takes the weight back from both places: 4 - 3 = 1 at index 0 and 8 - 3 = 5 in the total.
  s.updateRemove(0, 1, 3);
  EXPECT_EQ(1, s.frequencies->get(0));
  EXPECT_EQ(5, s.totalFrequency);
}

TEST(KRODiscreteStatistics, ModeTakesTheLowestIndexOnTies) {
  KRODiscreteStatistics s;
  s.updateFrequencies(new KROArray<long>(longs({2, 5, 5})));
  EXPECT_EQ(1, s.getMode());
  s.updateFrequencies(new KROArray<long>(longs({0, 0})));
  // An array of zeros still has a mode, its first index. The result -1 is left for the case
  // without an array.
  EXPECT_EQ(0, s.getMode());
  EXPECT_EQ(0, s.getNumberOfValues());
  s.updateFrequencies(nullptr);
  EXPECT_EQ(-1, s.getMode());
  EXPECT_EQ(0, s.getSumOfFrequencies());
  s.resetAll();  // creates the missing array
  ASSERT_NE(nullptr, s.frequencies);
  s.update(1, 1, 1);
  EXPECT_EQ(1, s.getMode());
}

TEST(KRODiscreteStatistics, CompleteObjectKeepsItsFirstSumUntilReset) {
  KRODiscreteStatistics s;
  s.update(0, 1, 3);
  EXPECT_EQ(3, s.getSumOfFrequencies());
  EXPECT_EQ(-1, s.cachedSumOfFrequencies);  // not complete: nothing cached
  s.isComplete = 1;
  // This first query after isComplete was set stores the 3. The update that follows raises the
  // true sum to 7, but the stored value is still returned.
  EXPECT_EQ(3, s.getSumOfFrequencies());
  s.update(1, 1, 4);
  EXPECT_EQ(3, s.getSumOfFrequencies());
  s.resetAll();
  EXPECT_EQ(0, s.isComplete);
  EXPECT_EQ(0, s.totalFrequency);
  EXPECT_EQ(0, s.getSumOfFrequencies());
  EXPECT_EQ(0, s.frequencies->numberOfElements());
}

TEST(KRODiscreteStatistics, CopiesAreDeep) {
  KRODiscreteStatistics s;
  s.update(1, 1, 2);
  s.update(-1, 1, 1);
  KRODiscreteStatistics copy(s);
  // Changing the source after copying would show up in the copy if both shared one array.
  s.update(1, 1, 5);
  EXPECT_EQ((std::vector<long>{0, 2}), frequenciesOf(copy));
  EXPECT_EQ(1, copy.outOfRangeFrequency);
  EXPECT_EQ(3, copy.totalFrequency);
  KRODiscreteStatistics assigned;
  assigned = s;
  // Assigning an object to itself must leave its counts intact, so the old array cannot simply be
  // dropped before copying.
  assigned = assigned;
  EXPECT_EQ((std::vector<long>{0, 7}), frequenciesOf(assigned));
  s.updateFrequencies(nullptr);
  assigned = s;
  EXPECT_EQ(nullptr, assigned.frequencies);
  KRODiscreteStatistics fromNull(s);
  EXPECT_EQ(nullptr, fromNull.frequencies);
}

TEST(KRODiscreteStatistics, RestoreChecksTheStoredFigures) {
  KROTestMessages msgs;
  // given is false for a null array. kept and keptTotal describe the object after restoring, which
  // can differ from the input when a check fails.
  struct Case {
    std::vector<long> frequencies;
    bool given;
    long outOfRange, total;
    const char* name;
    short rc;
    std::vector<long> kept;
    long keptTotal;
    std::vector<long> messages;
    const char* text;
  };
  // No count may be negative, and the frequencies plus the out-of-range count may not exceed the
  // total: 1 + 2 + 1 = 4 passes with total 4 but not with 3. A negative out-of-range count fails
  // yet leaves the array and total in place, while the other failures empty them.
  const Case cases[] = {
      {{1, 2}, true, 1, 4, "AGE", 0, {1, 2}, 4, {}, nullptr},
      {{1, 2}, true, 1, 3, "AGE", -2, {}, 0, {2110, 2083},
       "2083 (E): The frequencies and the values out of range add up to 4, more than the total 3."},
      {{1, 2}, true, -1, 10, "AGE", -2, {1, 2}, 10, {2110, 2082},
       "2082 (E): The stored count of values out of range, -1, is negative."},
      {{1, -7, 2}, true, 0, 10, nullptr, -2, {}, 0, {2051}, "2051 (E): A stored frequency, -7, is negative."},
      {{}, false, 2, 2, "X", 0, {}, 2, {}, nullptr},
      // A sum beyond the long range is refused, not wrapped around.
      {{LONG_MAX, LONG_MAX}, true, 0, 5, "BIG", -2, {}, 0, {2110, 2083}, nullptr},
  };
  // Each case through the copying and the taking constructor: the taking
  // one keeps the caller's array itself where the copying one keeps a copy.
  for (const Case& c : cases)
  for (const bool take : {false, true}) {
    SCOPED_TRACE(c.total);
    SCOPED_TRACE(take ? "taken" : "copied");
    KROArray<long> given(0, 2);
    for (long f : c.frequencies) given.addAsLast(f);
    std::unique_ptr<KROArray<long>> owned;
    if (c.given) {
      owned.reset(new KROArray<long>(0, 2));
      for (long f : c.frequencies) owned->addAsLast(f);
    }
    // Remembers the address, because a constructor that takes the array empties owned.
    const KROArray<long>* const ownedArray = owned.get();
    short rc = 99;
    std::unique_ptr<KRODiscreteStatistics> made(
        take ? new KRODiscreteStatistics(rc, owned, c.outOfRange, c.total, c.name)
             : new KRODiscreteStatistics(rc, c.given ? &given : nullptr, c.outOfRange, c.total, c.name));
    const KRODiscreteStatistics& s = *made;
    if (take) {
      // An unchanged total marks the cases where the array was kept, including the one that
      // returns -2. Otherwise the refused array stays with the caller, so owned must still hold
      // it.
      const bool kept = c.given && c.keptTotal == c.total;
      EXPECT_EQ(kept || !c.given, owned == nullptr);
      if (kept) {
        EXPECT_EQ(ownedArray, s.frequencies);
      }
    }
    EXPECT_EQ(c.rc, rc);
    // Restored statistics count as complete even when a check failed.
    EXPECT_EQ(1, s.isComplete);
    EXPECT_EQ(c.outOfRange, s.outOfRangeFrequency);
    EXPECT_EQ(c.kept, frequenciesOf(s));
    ASSERT_NE(nullptr, s.frequencies);  // a failed restore is usable and empty
    EXPECT_EQ(c.keptTotal, s.totalFrequency);
    const std::string text = msgs.take();
    EXPECT_EQ(c.messages, KROTestMessages::numbers(text)) << text;
    if (c.text != nullptr) {
      EXPECT_NE(std::string::npos, text.find(c.text)) << text;
    }
    // Message 2110 names the field, so it appears only when a name was passed.
    if (c.name != nullptr && !c.messages.empty()) {
      EXPECT_NE(std::string::npos,
                text.find(std::string("2110 (E): Restoring the discrete statistics of field ") + c.name))
          << text;
    }
  }
}

TEST(KRODiscreteStatistics, Report) {
  KRODiscreteStatistics s;
  s.update(1, 1, 3);
  s.update(0, 1, 1);
  s.update(-1, 1, 2);
  // An invalid observation raises the total to 7, while row 0 of the report stays at 1.
  s.update(0, 0, 1);
  std::ostringstream out;
  out << s;
  EXPECT_EQ(
      "Total frequency:    7\n"
      "Sum of frequencies: 4\n"
      "Complete:           0\n"
      "Out of range freq.: 2\n"
      "Most frequent index:1\n"
      "0: 1\n"
      "1: 3\n",
      out.str());
}

}  // namespace
