/*
 * Tests sorting from the bottom up: the quantile index, the array and pair sorts, the sorting core
 * over a record buffer, and the output filter that holds records until finish. A record is
 * whatever the shared field objects hold at the moment: a store call takes their current values,
 * and delivery writes stored values back into the same fields, where the test or RecordingSink
 * reads them. The core runs through keys, fields, buffer, memoRecord, completeSort and then cursor
 * passes; the filter through setSortKey, initRecord, open, putRecordRC, finish and close.
 */
#include "libdatacore/dataaccess/KROSortFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KROOutSortFilter.h"
#include "libdatacore/dataaccess/KRORecordBuffer.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

// A null array gives an empty vector, so a comparison through this helper cannot tell null from
// empty; where that matters the test checks the pointer first.
std::vector<double> valuesOf(const KROArray<double>* a) {
  std::vector<double> out;
  for (long i = 0; a != nullptr && i < a->numberOfElements(); ++i) out.push_back(a->get(i));
  return out;
}

TEST(KROSortFilterQuantIndex, RoundsHalvesDownAndStaysInRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The expected index is n * q / 100, rounded with halves going down, less one, then held within
  // 0 and n - 1. So 10 values at 15 percent give 1.5, rounded to 1, index 0, while 16 percent
  // gives 1.6, rounded to 2, index 1. NaN, negative percentages and counts of zero or below end at
  // 0; 200 percent and infinity end at the last element.
  const struct {
    long n;
    double q;
    long index;
  } cases[] = {
      {10, 5, 0},    {3, 50, 0},     {4, 50, 1},     {4, 200, 3},   {10, 1e300, 9},
      {10, nan, 0},  {10, 50, 4},    {10, 25, 1},    {10, 15, 0},   {10, 16, 1},
      {10, 0, 0},    {10, 100, 9},   {0, 50, 0},     {-3, 50, 0},   {10, -40, 0},
      {10, inf, 9},  {10, -inf, 0},  {1, 100, 0},    {7, 99.99, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.index, KROSortFilter::getQuantIndex(c.n, c.q)) << c.n << " " << c.q;
  }
}

// Orders that once made quicksorts go wrong or slow: sorted, reversed, all
// equal, organ pipe, sawtooth, random; at the insertion-sort border too.
std::vector<std::vector<int>> patterns() {
  std::vector<std::vector<int>> out;
  // The fixed seed makes the shuffled patterns the same on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int n : {0, 1, 2, 10, 11, 12, 1000, 20000}) {
    std::vector<int> sorted(n), reversed(n), equal(n, 4), pipe(n), saw(n), shuffled(n);
    for (int i = 0; i < n; ++i) {
      sorted[i] = i;
      reversed[i] = n - i;
      // Rises to the middle and falls again: for n = 10 this is 0 1 2 3 4 5 4 3 2 1, so nearly all
      // keys come in pairs far apart.
      pipe[i] = i < n / 2 ? i : n - i;
      saw[i] = i % 7;
      shuffled[i] = static_cast<int>(random() % 50);
    }
    for (auto* p : {&sorted, &reversed, &equal, &pipe, &saw, &shuffled}) out.push_back(*p);
  }
  return out;
}

TEST(KROSortFilterRecordSort, SortsEveryPatternAndKeepsKeysWithTheirSlots) {
  for (const std::vector<int>& keys : patterns()) {
    SCOPED_TRACE(keys.size());
    const long n = static_cast<long>(keys.size());
    std::vector<KROSortTIPair<double>> r(keys.size());
    // The slot remembers where the key stood before the sort; the checks below use it to look up
    // the original key.
    for (long i = 0; i < n; ++i) r[i] = {static_cast<double>(keys[i]), i};
    // Both bounds are inclusive, so the empty pattern passes 0 and -1 and the sort has to accept a
    // right bound below the left one.
    KROSquickSortTI(r.data(), 0, n - 1);
    for (long i = 1; i < n; ++i) ASSERT_LE(r[i - 1].key, r[i].key) << i;
    std::vector<bool> seen(keys.size(), false);
    for (const auto& p : r) {
      // Ascending keys alone would not prove a correct sort. This shows that key and slot moved
      // together, and the count of seen slots shows that no pair was lost or doubled.
      ASSERT_EQ(keys[p.slot], p.key);
      seen[p.slot] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), n);

    std::vector<double> values(keys.begin(), keys.end());
    KROArray<double> array(0.0, n);
    for (double v : values) array.addAsLast(v);
    KROSanySortAR(&array);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, valuesOf(&array));
  }
  // A null array must simply be accepted; the test passes if the call returns.
  KROSanySortAR(nullptr);
}

TEST(KROSortFilterRecordSort, PairsCompareTheFirstKeyThenTheSecond) {
  // Texts compare as unsigned bytes: "\xe9" comes after "z".
  const char* texts[] = {"b", "a", "z", "\xe9", "a"};
  std::vector<KROSortTIPair<KROSortSRPair>> sr;
  std::vector<KROSortTIPair<KROSortRSPair>> rs;
  for (long i = 0; i < 25; ++i) {
    // The number repeats every 3 records and the text every 5, so both kinds of pair have many
    // ties in the first key and the second has to decide. Records 0 and 15 agree in both keys.
    const double r = static_cast<double>((i * 7) % 3);
    sr.push_back({{texts[i % 5], r}, i});
    rs.push_back({{r, texts[i % 5]}, i});
  }
  KROSquickSortTI(sr.data(), 0, 24);
  KROSquickSortTI(rs.data(), 0, 24);
  for (size_t i = 1; i < sr.size(); ++i) {
    const int c = std::strcmp(sr[i - 1].key.s, sr[i].key.s);
    EXPECT_TRUE(c < 0 || (c == 0 && sr[i - 1].key.r <= sr[i].key.r)) << i;
    EXPECT_TRUE(rs[i - 1].key.r < rs[i].key.r ||
                (rs[i - 1].key.r == rs[i].key.r && std::strcmp(rs[i - 1].key.s, rs[i].key.s) <= 0))
        << i;
  }
  // If bytes were compared as signed characters, this text would sort first instead of last.
  EXPECT_STREQ("\xe9", sr.back().key.s);

  // The insertion sort is stable: equal keys keep their slots' order.
  KROSortTIPair<KROSortSVal> s[] = {{"b", 0}, {"a", 1}, {"b", 2}, {"a", 3}};
  // Takes a count, unlike the quicksort above, which takes the first and last index. Both "a"
  // entries come first with slots 1 and 3 in their old order, then both "b" entries with 0 and 2.
  KROSinsertSortTI(s, 4);
  EXPECT_EQ((std::vector<long>{1, 3, 0, 2}), (std::vector<long>{s[0].slot, s[1].slot, s[2].slot, s[3].slot}));
}

// A sink that keeps what reaches it: the key and text of each record, and
// which calls came.
// Records through the sorting core with the record buffer's pages limited
// to 1 KB (limited) or in memory: record i has key (i * 37) % 50 (many
// ties), text "t" + (i * 11) % 5 and id i; 20 bytes a record, 51 a page.
class PagedSort {
 public:
  PagedSort() {
    key.allValuesValid = id.allValuesValid = 0;
    for (int i = 0; i < 5; ++i) texts.push_back("t" + std::to_string(i));
  }
  // 37 and 50 share no factor, so the key runs through all 50 values before it repeats: 0, 37, 24,
  // 11 and so on. 600 records therefore hold each key 12 times. The text depends on i modulo 5 and
  // so is fixed by the key, which leaves the same 12 records tied when both keys are used.
  static double keyOf(long i) { return static_cast<double>((i * 37) % 50); }
  const std::string& textOf(long i) const { return texts[static_cast<size_t>((i * 11) % 5)]; }

  // The ids delivered by a full pass and then by a pass that skips every
  // other record, after n records were stored under `announced`.
  std::vector<long> run(bool limited, bool twoKeys, int direction, long announced, long n) {
    // Both variants go through the same calls; only the limited one gets a record buffer from
    // here, set up before allocateBuffer. The three member fields serve as input while storing and
    // as output while reading.
    KROSortFilter f;
    if (twoKeys) {
      f.setSortKey(&text, direction);
      // The second key is given direction 0 even when the first descends. The caller still expects
      // the pair as a whole to descend then, so the first key's direction governs both.
      f.setSortKey2(&key, 0);
    } else {
      f.setSortKey(&key, direction);
    }
    f.recordFields = new KROArray<KROField*>(nullptr, 3);
    f.recordFields->addAsLast(&key);
    f.recordFields->addAsLast(&text);
    f.recordFields->addAsLast(&id);
    if (limited) {
      f.recordBuffer = new KRORecordBuffer(f.recordFields, announced);
      f.recordBuffer->limitMemSizeKB(1);
      f.recordBuffer->setTempSpaceDirectory(dir.path().c_str());
      EXPECT_EQ(0, f.recordBuffer->open());
    }
    EXPECT_EQ(0, f.allocateBuffer(announced));
    for (long i = 0; i < n; ++i) {
      key.value = keyOf(i);
      key.valid = 1;
      text.setValue(textOf(i).c_str());
      id.value = static_cast<double>(i);
      id.valid = 1;
      EXPECT_EQ(0, f.memoRecord());
    }
    f.completeSort();
    std::vector<long> out;
    for (int pass = 0; pass < 2; ++pass) {
      // Resets the cursor, so the second pass reads the same sorted buffer without another sort.
      f.initCursorOnBuffer();
      while (f.getNextFromBuffer()) {
        const long i = static_cast<long>(id.value);
        // The id tells which record came back, so key and text can be computed again and compared;
        // a mix of values from two records would show here.
        EXPECT_EQ(keyOf(i), key.value) << i;
        EXPECT_EQ(textOf(i), text.getStringValue()) << i;
        out.push_back(i);
        // Each read already moves the cursor by one, and this moves it once more in the reading
        // direction, which is backwards for a descending sort. The second pass thus delivers the
        // 1st, 3rd, 5th record and so on, 300 of 600.
        if (pass == 1) f.cursor += f.firstAscending ? 1 : -1;  // as a skip does
      }
    }
    EXPECT_FALSE(f.bufferFailed());
    if (limited) {
      EXPECT_EQ(51, f.recordBuffer->recordsPerPage);
    }
    return out;
  }

  KROTestTempDir dir{"kropagedsort"};
  KRONumericField key{"K", 10, KRO_FIELD_CONTINUOUS};
  KROCategoricalField text{"T", 10, KRO_FIELD_CATEGORICAL};
  KRONumericField id{"I", 10, KRO_FIELD_CONTINUOUS};
  std::vector<std::string> texts;
};

TEST(KROSortFilterRecordSort, RecordsInPageFilesComeBackInTheOrderOfRecordsInMemory) {
  KROTestMessages msgs;
  PagedSort sort;
  struct Case {
    bool twoKeys;
    int direction;
    long announced;
  };
  // 600 records make 12 pages; 10 announced makes the buffer grow.
  for (const Case& c : std::vector<Case>{{false, 0, 600}, {false, 1, 600}, {true, 0, 10}, {true, 1, 600}}) {
    SCOPED_TRACE(testing::Message() << c.twoKeys << " " << c.direction << " " << c.announced);
    const std::vector<long> paged = sort.run(true, c.twoKeys, c.direction, c.announced, 600);
    const std::vector<long> inMemory = sort.run(false, c.twoKeys, c.direction, c.announced, 600);
    // 600 ids from the full pass and 300 from the skipping one. It is an assertion because the
    // loop below indexes the first 600.
    ASSERT_EQ(900u, paged.size());
    // Compares ids, not keys, so the 12 records that share a key must also come in the same order
    // from page files as from memory.
    EXPECT_EQ(inMemory, paged);
    // Keys in order over the full pass.
    for (size_t j = 1; j < 600; ++j) {
      const long a = paged[j - 1], b = paged[j];
      // With one key, both texts become empty and the pair comparison is decided by the number
      // alone.
      const auto ka = std::make_pair(c.twoKeys ? sort.textOf(a) : "", PagedSort::keyOf(a));
      const auto kb = std::make_pair(c.twoKeys ? sort.textOf(b) : "", PagedSort::keyOf(b));
      EXPECT_TRUE(c.direction == 0 ? !(kb < ka) : !(ka < kb)) << j;
    }
  }
  EXPECT_EQ("", msgs.take());
}

// Stands in as the next sink behind the filter. It does not get the record as an argument but
// reads the two fields at the time of the call, so it must be given the same field objects the
// filter writes to. It copies both values, since the next record overwrites them.
class RecordingSink : public KRODataOutput {
 public:
  RecordingSink(const KRONumericField* k, const KROCategoricalField* c) : key(k), text(c) {}
  short initRecord(KROArray<KROField*>*) override { return 0; }
  short open(long) override {
    opened++;
    return 0;
  }
  int getState() override { return 0; }
  short putRecordRC() override {
    const char* t = text->getStringValue();
    records.emplace_back(key->value, t != nullptr ? t : "");
    // The record is kept before the failure is reported, so the failing one is counted in records.
    // As the size is at least 1 here, failAt = 0 never matches.
    return records.size() == failAt ? -2 : 0;
  }
  short finish() override {
    finished++;
    return 0;
  }
  void close() override { closed++; }

  const KRONumericField* key;
  const KROCategoricalField* text;
  std::vector<std::pair<double, std::string>> records;
  size_t failAt = 0;  // 1-based record whose write fails; 0 none
  int opened = 0, finished = 0, closed = 0;
};

// Owns the two fields that make up a record and lends pointers to them to the filter and the sink.
// The tests check what comes out in those same objects.
class KROOutSortFilterTest : public ::testing::Test {
 protected:
  KROOutSortFilterTest() : k("K", 10, KRO_FIELD_CONTINUOUS), c("C", 10, KRO_FIELD_CATEGORICAL) {
    fields.addAsLast(&k);
    fields.addAsLast(&c);
    k.allValuesValid = 0;
  }
  // Sets the fields and stores them as one record. It expects success, also for records the filter
  // drops, so a put that should fail has to call putRecordRC directly.
  void put(KROOutSortFilter& f, double key, const char* text, int valid = 1) {
    k.value = key;
    k.valid = valid;
    c.setValue(text);
    EXPECT_EQ(0, f.putRecordRC());
  }

  KROTestMessages msgs;
  KRONumericField k;
  KROCategoricalField c;
  KROArray<KROField*> fields{nullptr, 2};
};

TEST_F(KROOutSortFilterTest, RecordsReachTheNextSinkOnlyAtFinishInKeyOrder) {
  for (int direction : {0, 1}) {
    SCOPED_TRACE(direction);
    RecordingSink sink(&k, &c);
    KROOutSortFilter f(&sink);
    EXPECT_EQ(KRO_INPUT_CLOSED, f.getState());
    f.setSortKey(&k, direction);
    EXPECT_EQ(0, f.initRecord(&fields));
    EXPECT_EQ(0, f.open(3));
    EXPECT_EQ(KRO_INPUT_OPEN, f.getState());
    put(f, 3, "c");
    put(f, 1, "a");
    put(f, 7, "missing", 0);  // dropped
    // Marked valid on purpose: the value itself, not the flag, must cause the drop.
    put(f, std::nan(""), "nan");  // a NaN key counts as missing
    put(f, 2, "b");
    EXPECT_TRUE(sink.records.empty());
    EXPECT_EQ(0, f.finish());
    using R = std::vector<std::pair<double, std::string>>;
    const R up = {{1, "a"}, {2, "b"}, {3, "c"}};
    // Three of the five records arrive; direction 0 is ascending and 1 the exact reverse.
    EXPECT_EQ(direction == 0 ? up : R(up.rbegin(), up.rend()), sink.records);
    // The filter's finish writes the records on but does not finish the next sink, whereas its
    // close, checked below, does close it.
    EXPECT_EQ(0, sink.finished);
    f.close();
    EXPECT_EQ(KRO_INPUT_CLOSED, f.getState());
    EXPECT_EQ(1, sink.closed);
  }
}

TEST_F(KROOutSortFilterTest, AnUnclassifiedKeyIsARealKeyAndASecondOpenStartsAfresh) {
  RecordingSink sink(&k, &c);
  KROOutSortFilter f(&sink);
  // The key is not among the fields given to initRecord. It is read when a record is put, so each
  // value must be set before put, and the sink's texts are what shows the order.
  KRONumericField u("U", 10, KRO_FIELD_UNCLASSIFIED);
  f.setSortKey(&u, 0);
  f.initRecord(&fields);
  ASSERT_EQ(0, f.open(2));
  u.value = 9;
  // Stored under key 9, this record would come out last if the second open kept it.
  put(f, 0, "lost");
  ASSERT_EQ(0, f.open(2));  // closes first: the record above is gone
  EXPECT_EQ(1, sink.closed);
  for (double x : {3.0, 1.0, 2.0}) {
    u.value = x;
    put(f, 0, x == 3 ? "c" : x == 1 ? "a" : "b");
  }
  EXPECT_EQ(0, f.finish());
  std::vector<std::string> texts;
  for (const auto& r : sink.records) texts.push_back(r.second);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), texts);
}

TEST_F(KROOutSortFilterTest, FailuresOfTheNextSinkAndOfTheCaller) {
  RecordingSink sink(&k, &c);
  sink.failAt = 2;
  KROOutSortFilter f(&sink);
  f.setSortKey(&c, 0);
  f.initRecord(&fields);
  // Empties the collector, so that the two messages expected below can only come from the next two
  // calls.
  msgs.take();
  EXPECT_EQ(-2, f.putRecordRC());  // not open yet
  EXPECT_EQ(-2, f.open(-1));
  // The failed open leaves the error state, yet a later open with a valid count must still
  // succeed.
  EXPECT_EQ(KRO_INPUT_ERROR, f.getState());
  EXPECT_EQ((std::vector<long>{2207, 2204}), KROTestMessages::numbers(msgs.take()));

  EXPECT_EQ(0, f.open(0));  // an announced 0 is only a first size
  for (const char* t : {"d", "b", "a", "c"}) put(f, 0, t);
  // The sorted order is a, b, c, d. The sink fails on b, and c and d are never passed on.
  EXPECT_EQ(-2, f.finish());  // the second record's write fails and stops
  EXPECT_EQ(2u, sink.records.size());
  EXPECT_EQ("b", sink.records[1].second);

  // Another batch after forgetting the first.
  f.forgetRecords();
  // The sink compares failAt with the size of this list, and the check below counts from zero, so
  // both have to be reset between batches. No new open is needed after forgetRecords.
  sink.records.clear();
  sink.failAt = 0;
  put(f, 0, "y");
  put(f, 0, "x");
  EXPECT_EQ(0, f.finish());
  ASSERT_EQ(2u, sink.records.size());
  EXPECT_EQ("x", sink.records[0].second);
}

TEST_F(KROOutSortFilterTest, ValueFieldsCollectValidValuesAndAnswerQueries) {
  KROOutSortFilter f(nullptr);
  KRONumericField other("O", 10, KRO_FIELD_CONTINUOUS);
  KROArray<KRONumericField*> values(nullptr, 2);
  values.addAsLast(&k);
  f.setSortValueFields(&values);
  // The announced count is no promise of memory: an enormous number must not make open fail.
  EXPECT_EQ(0, f.open(1000000000000L));  // only 65536 values are reserved
  put(f, 5, "x");
  put(f, 3, "x");
  put(f, 0, "x", 0);
  put(f, 9, "x");
  put(f, 1, "x");
  KROArray<double> fifty(0.0, 1);
  fifty.addAsLast(50);
  // Before sorting the array is read in collection order.
  std::unique_ptr<KROArray<double>> q(f.GetQuantiles(&k, &fifty));
  EXPECT_EQ(std::vector<double>{3}, valuesOf(q.get()));
  EXPECT_EQ((std::vector<double>{5, 3, 9, 1}), valuesOf(f.findFieldValues(&k)));

  EXPECT_EQ(0, f.finish());
  KROArray<long> p(0, 4);
  for (long x : {0L, 25L, 50L, 100L}) p.addAsLast(x);
  q.reset(f.GetQuantiles(&k, &p));
  // The values are now 1, 3, 5, 9. 0 and 25 percent both give index 0, 50 gives 1 and 100 gives 3.
  EXPECT_EQ((std::vector<double>{1, 1, 3, 9}), valuesOf(q.get()));
  q.reset(f.getMaxValues(&k, 2));
  EXPECT_EQ((std::vector<double>{9, 5}), valuesOf(q.get()));
  q.reset(f.getMinValues(&k, 10));
  // Asking for 10 of 4 values returns the 4 there are.
  EXPECT_EQ((std::vector<double>{1, 3, 5, 9}), valuesOf(q.get()));
  q.reset(f.getMaxValues(&k, 0));
  // A count of 0 gives an empty array, while a field that was not registered, as below, gives
  // null.
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(0, q->numberOfElements());
  EXPECT_EQ(nullptr, f.GetQuantiles(&other, &p));
  EXPECT_EQ(nullptr, f.getMaxValues(&other, 2));
  EXPECT_EQ(nullptr, f.getQuantiles(&p));  // no key
  f.close();
}

TEST_F(KROOutSortFilterTest, QuantilesOfARealKey) {
  KROOutSortFilter f(nullptr);
  f.setSortKey(&k, 1);
  f.initRecord(&fields);
  KROArray<long> p(0, 3);
  for (long x : {0L, 50L, 100L}) p.addAsLast(x);
  std::unique_ptr<KROArray<double>> q(f.getQuantiles(&p));
  EXPECT_EQ((std::vector<double>{0, 0, 0}), valuesOf(q.get()));  // nothing stored
  f.open(10);
  for (double x : {40, 10, 30, 20}) put(f, x, "t");
  q.reset(f.getQuantiles(&p));  // sorts first
  // Quantiles count from the smallest value although the key sorts descending: index 0, 1 and 3 of
  // 10, 20, 30, 40.
  EXPECT_EQ((std::vector<double>{10, 20, 40}), valuesOf(q.get()));
  f.setSortKey(&c, 0);
  EXPECT_EQ(nullptr, f.getQuantiles(&p));  // a string key has none
}

}  // namespace
