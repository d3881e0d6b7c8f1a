#include "libdatacore/foundation/KROHashTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(KROHashTable, DenseIdsAndDoublingBeforeTheInsertThatWouldOverload) {
  KROHashTable t(10, 0.6);
  const char* letters[] = {"a", "b", "c", "d", "e", "f", "g"};
  for (long i = 0; i < 7; ++i) EXPECT_EQ(i, t.convert(letters[i]));
  EXPECT_EQ(10, t.numberOfSlots());
  EXPECT_EQ(7, t.convert("h"));  // 7 / 10 > 0.6: doubles first
  EXPECT_EQ(20, t.numberOfSlots());
  for (long i = 0; i < 7; ++i) {
    EXPECT_EQ(i, t.lookup(letters[i]));
    EXPECT_STREQ(letters[i], t.original(i));
  }
  EXPECT_EQ(3, t.convert("d"));
  EXPECT_EQ(8, t.numberOfKeys());
  EXPECT_EQ(-1, t.lookup("zz"));
  EXPECT_EQ(8, t.numberOfKeys());
  EXPECT_EQ(nullptr, t.original(-1));
  EXPECT_EQ(nullptr, t.originalSafe(8));
}

TEST(KROHashTable, NumbersInternThroughTheirText) {
  KROHashTable t(10, 0.6);
  long three = t.convert(3L);
  EXPECT_EQ(three, t.convert("3"));
  EXPECT_EQ(1, t.convert(0.5));
  EXPECT_STREQ("0.500000000000000", t.original(1));
  EXPECT_EQ(1, t.lookup(0.5));
  EXPECT_EQ(-1, t.lookup(7L));
  // Longs beyond the range of int keep all their digits.
  EXPECT_EQ(2, t.convert(1234567890123L));
  EXPECT_STREQ("1234567890123", t.original(2));
  // Texts of large magnitudes (hundreds of digits) are kept whole.
  EXPECT_EQ(3, t.convert(1e300));
  EXPECT_EQ(4, t.convert(1.0000000000000002e300));
  EXPECT_EQ(3, t.lookup(1e300));
  EXPECT_EQ(301u + 1 + 15, std::string(t.original(3)).size());
}

TEST(KROHashTable, HighBytesAndLongKeysHashWithoutOverflowFaults) {
  // Bytes above 0x7F enter the hash as negative values; long keys wrap the
  // 32-bit sum (the sanitizer build checks that no signed overflow happens).
  KROHashTable t(3, 0.6);
  std::string high = "\xC3\xA9t\xC3\xA9";
  std::string longKey(300, 'z');
  EXPECT_EQ(0, t.convert(high.c_str()));
  EXPECT_EQ(1, t.convert(longKey.c_str()));
  EXPECT_EQ(2, t.convert(""));
  EXPECT_EQ(0, t.lookup(high.c_str()));
  EXPECT_EQ(1, t.lookup(longKey.c_str()));
  EXPECT_EQ(2, t.lookup(""));
}

TEST(KROHashTable, DegenerateSizesAndLoadFactorsStillWork) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    long size;
    double load;
  } cases[] = {{0, 0.6}, {-5, 0.6}, {1, 1.0}, {1, 2.5}, {4, 0.0}, {4, -1}, {4, nan}, {2, 1e-300}};
  for (const Case& c : cases) {
    KROHashTable t(c.size, c.load);
    for (long i = 0; i < 200; ++i) ASSERT_EQ(i, t.convert(i)) << c.size << " " << c.load;
    for (long i = 0; i < 200; ++i) ASSERT_EQ(i, t.convert(i));  // no doubling per call
    EXPECT_LT(t.numberOfSlots(), 200 * 64);
  }
  // A one-slot table holding one key is full: a lookup of another key ends.
  KROHashTable full(1, 0.6);
  EXPECT_EQ(0, full.convert("only"));
  EXPECT_EQ(-1, full.lookup("other"));
  EXPECT_EQ(1, full.convert("other"));
}

TEST(KROHashTable, CopyMapAndDisplay) {
  KROHashTable t(2, 0.6);
  t.convert("x");
  t.convert("y");
  t.convert("z");
  KROHashTable copy(t);
  EXPECT_EQ(3, copy.numberOfKeys());
  EXPECT_NE(t.original(1), copy.original(1));
  EXPECT_STREQ("y", copy.original(1));
  EXPECT_EQ(3, copy.convert("w"));
  EXPECT_EQ(-1, t.lookup("w"));

  char** map = t.gen_map();
  EXPECT_STREQ("x", map[0]);
  EXPECT_STREQ("z", map[2]);
  EXPECT_EQ(nullptr, map[3]);
  for (int i = 0; map[i]; ++i) delete[] map[i];
  delete[] map;

  KROHashTable empty(5, 0.6);
  char** none = empty.gen_map();
  EXPECT_EQ(nullptr, none[0]);
  delete[] none;

  KROHashTable one(4, 0.6);
  one.convert("ab");  // 97 * 2 + 98 * 20 = 2154, slot 2
  one.convert("c");   // 99 * 2 = 198, slot 2 taken: slot 3
  testing::internal::CaptureStdout();
  one.display();
  EXPECT_EQ("2 items. \n(ab -> 0)\t(c -> 1)\t\n", testing::internal::GetCapturedStdout());

  // A byte above 0x7F counts as a negative value: 0xE9 is -23, and -46 taken
  // as an unsigned 32-bit number is slot 0 of 5 (unsigned, 466 would be
  // slot 1, already taken by "b", 196).
  KROHashTable high(5, 0.6);
  high.convert("b");
  high.convert("\xE9");
  testing::internal::CaptureStdout();
  high.display();
  EXPECT_EQ("2 items. \n(\xE9 -> 1)\t(b -> 0)\t\n", testing::internal::GetCapturedStdout());
}

// Keys that share their length and end bytes (and so the remembered entry
// of a recent lookup) are looked up and added in a random order: every
// answer is the id of first insertion, -1 for a key never added, and the
// table doubles exactly before the insert that would overload it.
TEST(KROHashTable, RecentLookupsNeverChangeTheAnswers) {
  std::vector<std::string> pool = {"", "a", "b", "ab", "aab", "abb", "acb", "axxb", "ayyb",
                                   "value0", "value1", "valu0", "v", "vv", "value10",
                                   "0123456789abcdef", "0123456789abcdeg", "0123456789Abcdef",
                                   "a long key that is longer than sixteen bytes",
                                   "a long key that is longer than sixteen bytez"};
  for (int i = 0; i < 40; ++i) pool.push_back("k" + std::to_string(i * 7) + "z");
  std::mt19937 random(7u);
  KROHashTable t(3, 0.6);
  std::map<std::string, long> ids;
  long slots = 3;
  for (int step = 0; step < 5000; ++step) {
    const std::string& key = pool[random() % pool.size()];
    const auto known = ids.find(key);
    if (random() % 3 == 0) {
      if (static_cast<double>(ids.size()) / static_cast<double>(slots) > 0.6) slots *= 2;
      const long expected = known != ids.end() ? known->second : static_cast<long>(ids.size());
      ids.emplace(key, expected);
      ASSERT_EQ(expected, t.convert(key.c_str())) << key;
      ASSERT_EQ(slots, t.numberOfSlots()) << key;
    } else {
      ASSERT_EQ(known != ids.end() ? known->second : -1, t.lookup(key.c_str())) << key;
      ASSERT_EQ(known != ids.end() ? known->second : -1, t.lookup(key.c_str(), key.size())) << key;
    }
    if (step % 500 == 0) {
      const KROHashTable copy(t);  // a copy answers the same
      for (const auto& k : ids) ASSERT_EQ(k.second, copy.lookup(k.first.c_str())) << k.first;
    }
  }
  EXPECT_EQ(static_cast<long>(ids.size()), t.numberOfKeys());
  EXPECT_EQ(t.lookup(""), t.lookup(nullptr));
}

}  // namespace
