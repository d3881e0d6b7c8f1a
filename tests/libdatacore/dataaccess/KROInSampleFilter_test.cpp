// Sample filter: the modes, complement and deliver-all, predicted sizes,
// reproducible random samples, refused settings, splits and buffer failures.
// The random samples were worked out with sample_draws.py beside this file,
// which runs the filter's generator on its own.
#include "libdatacore/dataaccess/KROInSampleFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRORecordBuffer.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestSource.h"

namespace {

// Records 1 .. n with the position in the field "pos".
class Positions {
 public:
  explicit Positions(long n) {
    pos = source.numeric("pos");
    texts.reserve(static_cast<size_t>(n));
    for (long i = 1; i <= n; ++i) texts.push_back(std::to_string(i));
    // The texts are complete before the first c_str() is taken, so growth of the vector can't move
    // a string whose pointer was already handed out.
    for (const std::string& t : texts) source.addRecord({t.c_str()});
  }
  KROTestSource source;
  // Holds the value of the record read last, so it has to be picked up before the next read.
  KRONumericField* pos;

 private:
  // A member rather than a local of the constructor, so the texts stay alive as long as the
  // records made from them.
  std::vector<std::string> texts;
};

// The two vectors run in parallel: inSample[i] belongs to records[i].
struct Pass {
  std::vector<long> records;
  std::vector<int> inSample;
};

// Reads until getNextRecord returns false, which happens at the end of the data, on an error and
// on a filter that is not open. A caller that must know which asks getState.
Pass readPass(KROInSampleFilter& f, KRONumericField* pos) {
  Pass p;
  while (f.getNextRecord()) {
    p.records.push_back(static_cast<long>(pos->value));
    // The answer concerns the record just delivered, so it is asked before the next one is
    // fetched.
    p.inSample.push_back(f.recordIsInSample());
  }
  return p;
}

// Both ends are included: range(4, 6) is 4, 5, 6. With first above last the result is empty.
std::vector<long> range(long first, long last) {
  std::vector<long> out;
  for (long i = first; i <= last; ++i) out.push_back(i);
  return out;
}

class KROInSampleFilterTest : public ::testing::Test {
 protected:
  KROTestMessages messages;
};

TEST_F(KROInSampleFilterTest, ModesOverTenRecords) {
  // The predicted size is worked out from the settings: alternating 2 in and 3 out over 12 records
  // gives two full rounds with 4 records, and the 2 left over are both in, so 6. Under complement
  // it is the source size less the sample, 10 - 3 = 7 for every 3rd. Percentages outside 0 to 100
  // are brought to the nearer end.
  struct Case {
    const char* name;
    long records;
    std::function<void(KROInSampleFilter&)> set;
    long predicted;
    std::vector<long> expected;
  };
  const std::vector<Case> cases = {
      {"every record", 10, [](KROInSampleFilter&) {}, 10, range(1, 10)},
      {"every 3rd", 10, [](KROInSampleFilter& f) { f.setSampleEveryNth(3); }, 3, {3, 6, 9}},
      {"every 3rd, complement", 10,
       [](KROInSampleFilter& f) {
         f.setSampleEveryNth(3);
         f.setComplementBehavior(1);
       },
       7, {1, 2, 4, 5, 7, 8, 10}},
      {"every 0th is every record", 10, [](KROInSampleFilter& f) { f.setSampleEveryNth(0); }, 10,
       range(1, 10)},
      {"alternate 2 in, 3 out", 12, [](KROInSampleFilter& f) { f.setSampleAlternate(2, 3); }, 6,
       {1, 2, 6, 7, 11, 12}},
      {"first 3", 10, [](KROInSampleFilter& f) { f.setSampleFirstN(3); }, 3, {1, 2, 3}},
      {"last 4", 10, [](KROInSampleFilter& f) { f.setSampleLastN(4); }, 4, {7, 8, 9, 10}},
      {"last 4, complement", 10,
       [](KROInSampleFilter& f) {
         f.setSampleLastN(4);
         // Called without an argument, this turns the complement on just as
         // setComplementBehavior(1) does.
         f.complementBehavior();
       },
       6, range(1, 6)},
      {"last 20 of 10", 10, [](KROInSampleFilter& f) { f.setSampleLastN(20); }, 10, range(1, 10)},
      {"range 4 to 6", 10, [](KROInSampleFilter& f) { f.setSampleRange(4, 6); }, 3, {4, 5, 6}},
      {"first 2 and last 2", 10, [](KROInSampleFilter& f) { f.setSampleFirstMLastN(2, 2); }, 4,
       {1, 2, 9, 10}},
      {"first 2 and last 2, complement", 10,
       [](KROInSampleFilter& f) {
         f.setSampleFirstMLastN(2, 2);
         f.setComplementBehavior(1);
       },
       6, range(3, 8)},
      {"random size 0", 10,
       [](KROInSampleFilter& f) {
         f.setSampleRandomSize(0);
         f.setRandomReproducible(7);
       },
       0, {}},
      {"last 0", 10, [](KROInSampleFilter& f) { f.setSampleLastN(0); }, 0, {}},
      {"percent 100", 10, [](KROInSampleFilter& f) { f.setSamplePercent(250.0f); }, 10,
       range(1, 10)},
      {"percent 0", 10, [](KROInSampleFilter& f) { f.setSamplePercent(-3.0f); }, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Positions data(c.records);
    // Declared after the data, so the filter is destroyed before the source it points to.
    KROInSampleFilter f(&data.source);
    c.set(f);
    // Asked before open: the prediction needs no record to be read.
    EXPECT_EQ(c.predicted, f.getInputSize());
    ASSERT_EQ(0, f.open());
    Pass p = readPass(f, data.pos);
    EXPECT_EQ(c.expected, p.records);
    EXPECT_EQ(KRO_INPUT_END_OF_DATA, f.getState());
    // The record number counts delivered records, not positions in the source: every 3rd of 10
    // ends at 3.
    EXPECT_EQ(static_cast<long>(c.expected.size()), f.getRecordNumber());
    // The same records in a second pass.
    ASSERT_EQ(0, f.rewind());
    EXPECT_EQ(c.expected, readPass(f, data.pos).records);
    f.close();
    EXPECT_EQ(KRO_INPUT_CLOSED, f.getState());
  }
  // No row may leave a message, so percentages of 250 and -3 are adjusted silently and not
  // refused.
  EXPECT_TRUE(messages.take().empty());
}

TEST_F(KROInSampleFilterTest, PredictedSizes) {
  Positions data(10);
  KROInSampleFilter f(&data.source);
  f.setSamplePercent(25.0f);
  EXPECT_EQ(2, f.getInputSize());  // 2.5 rounds down
  f.setComplementBehavior(1);
  // The complement is taken from the rounded size, 10 - 2 = 8. Rounding down 75 percent of 10
  // would give 7.
  EXPECT_EQ(8, f.getInputSize());
  f.setComplementBehavior(0);
  f.setSamplePercent(33.9f);  // truncated to 33
  EXPECT_EQ(33, f.percent);
  // Deliver-all overrides the prediction but keeps the sample setting beneath it.
  f.getAll(1);
  EXPECT_EQ(10, f.getInputSize());
  f.getAll(0);
  f.setSampleFirstMLastN(4, 5);
  EXPECT_EQ(9, f.getInputSize());
  f.setComplementBehavior(1);
  // The sample covers 4 + 5 = 9 records, so one is left between the two ends.
  EXPECT_EQ(1, f.getInputSize());
  f.setComplementBehavior(0);
  f.setSampleFirstMLastN(1, std::numeric_limits<long>::max());  // M + N saturates
  // The sum is then limited to the 10 records there are. A plain 1 + max would overflow a signed
  // long.
  EXPECT_EQ(10, f.getInputSize());
  f.setSampleRandomNth(4);
  EXPECT_EQ(2, f.getInputSize());

  // A source of unknown size.
  class Unknown : public KROTestSource {
    // A negative size stands for unknown, and the filter has to pass it on instead of calculating
    // with it.
    long getInputSize() override { return -1; }
  } unknown;
  KROInSampleFilter g(&unknown);
  g.setSampleEveryNth(2);
  EXPECT_EQ(-1, g.getInputSize());
  g.setSampleLastN(3);
  // Even a fixed number of last records can't be promised, as the source may hold fewer than 3.
  EXPECT_EQ(-1, g.getInputSize());
}

TEST_F(KROInSampleFilterTest, LastRecordsComeAfterTheSourceEnded) {
  Positions data(10);
  KROInSampleFilter f(&data.source);
  f.setSampleLastN(4);
  ASSERT_EQ(0, f.open());
  ASSERT_TRUE(f.getNextRecord());
  EXPECT_EQ(7.0, data.pos->value);
  // Which records are the last four is known only once the source has ended, so the first delivery
  // costs 10 records and the read that finds the end.
  EXPECT_EQ(11, data.source.reads);  // every record and the end
}

TEST_F(KROInSampleFilterTest, DeliverAllTellsWhichRecordsBelong) {
  {
    Positions data(10);
    KROInSampleFilter f(&data.source);
    f.setSampleEveryNth(2);
    f.getAll(1);
    Pass p = readPass(f, data.pos);
    EXPECT_TRUE(p.records.empty());  // not open
    ASSERT_EQ(0, f.open());
    p = readPass(f, data.pos);
    EXPECT_EQ(range(1, 10), p.records);
    EXPECT_EQ((std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1}), p.inSample);
  }
  {
    // Held records that are replaced come out at once, not in the sample.
    Positions data(10);
    KROInSampleFilter f(&data.source);
    f.setSampleLastN(4);
    f.getAll(1);
    ASSERT_EQ(0, f.open());
    Pass p = readPass(f, data.pos);
    EXPECT_EQ(range(1, 10), p.records);
    // With four records held, reading 5 releases 1, and so on until 10 releases 6. Then 7 to 10
    // follow from the buffer, so the source order is kept.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1}), p.inSample);
  }
  {
    // The same under complement: the sample now is the first six.
    Positions data(10);
    KROInSampleFilter f(&data.source);
    f.setSampleLastN(4);
    f.getAll(1);
    f.setComplementBehavior(1);
    ASSERT_EQ(0, f.open());
    Pass p = readPass(f, data.pos);
    EXPECT_EQ(range(1, 10), p.records);
    // The complement swaps the marks and leaves the order of delivery as it was.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0}), p.inSample);
  }
}

TEST_F(KROInSampleFilterTest, ReproducibleRandomSamples) {
  struct Case {
    const char* name;
    long records;
    std::function<void(KROInSampleFilter&)> set;
    // The order counts too. The random sample of size 3 comes as 1, 10, 7, not sorted: a later
    // record takes the place of the one it replaces.
    std::vector<long> expected;
  };
  const std::vector<Case> cases = {
      {"percent 50", 10, [](KROInSampleFilter& f) { f.setSamplePercent(50.0f); },
       {2, 3, 6, 9, 10}},
      {"random nth 3", 10, [](KROInSampleFilter& f) { f.setSampleRandomNth(3); }, {5, 7}},
      {"random size 3", 10, [](KROInSampleFilter& f) { f.setSampleRandomSize(3); }, {1, 10, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Positions data(c.records);
    KROInSampleFilter f(&data.source);
    c.set(f);
    f.setRandomReproducible(7);
    ASSERT_EQ(0, f.open());
    EXPECT_EQ(c.expected, readPass(f, data.pos).records);
    // A rewind has to start the random numbers again from the seed. If they ran on, the second
    // pass would draw other records.
    ASSERT_EQ(0, f.rewind());
    EXPECT_EQ(c.expected, readPass(f, data.pos).records);
    f.close();
    // Closing and opening again must restart them as well.
    ASSERT_EQ(0, f.open());
    EXPECT_EQ(c.expected, readPass(f, data.pos).records);
  }

  Positions many(10000);
  KROInSampleFilter f(&many.source);
  f.setSamplePercent(50.0f);
  f.setRandomReproducible(7);
  ASSERT_EQ(0, f.open());
  // The percentage is a chance and not a quota, so the sample is near 5000 without meeting it. The
  // exact number is tied to the seed 7.
  EXPECT_EQ(5045u, readPass(f, many.pos).records.size());
}

TEST_F(KROInSampleFilterTest, ReservoirBeyondOneDrawIsUniform) {
  Positions data(100000);
  KROInSampleFilter f(&data.source);
  f.setSampleRandomSize(40000);
  f.setRandomReproducible(7);
  ASSERT_EQ(0, f.open());
  Pass p = readPass(f, data.pos);
  ASSERT_EQ(40000u, p.records.size());
  long secondHalf = 0;
  for (long r : p.records) secondHalf += r > 50000;
  // A uniform sample of 40000 has about 20000 records from the upper half. The exact figure holds
  // for this seed and changes with the way the draws are made.
  EXPECT_EQ(19996, secondHalf);
}

TEST_F(KROInSampleFilterTest, RandomNumbersCoverWideRanges) {
  Positions data(1);
  KROInSampleFilter f(&data.source);
  f.seedRandom(1);
  long highest = 0;
  for (int i = 0; i < 2000; ++i) highest = std::max(highest, f.randomNumber(0, 99999));
  // In 2000 even draws, missing the top tenth is practically impossible, while a generator limited
  // to 15 bits would stop at 32767.
  EXPECT_GT(highest, 90000);
  for (int i = 0; i < 2000; ++i) {
    // Needs a long wider than 40 bits. Both bounds can be drawn.
    long r = f.randomNumber(5, (1L << 40) + 5);
    ASSERT_GE(r, 5);
    ASSERT_LE(r, (1L << 40) + 5);
    highest = std::max(highest, r);
  }
  // The value carried over from the first loop is at most 99999, far below this limit, so the wide
  // draws alone can meet it.
  EXPECT_GT(highest, 1L << 39);
  EXPECT_EQ(3, f.randomNumber(3, 3));
  // With the upper bound below the lower one, the lower bound comes back.
  EXPECT_EQ(3, f.randomNumber(3, 1));
}

TEST_F(KROInSampleFilterTest, RefusedSettingsKeepThePreviousOne) {
  Positions data(10);
  KROInSampleFilter f(&data.source);
  ASSERT_EQ(0, f.setSampleEveryNth(5));
  EXPECT_EQ(-2, f.setSampleAlternate(0, 0));
  EXPECT_EQ(-2, f.setSampleAlternate(-1, 3));
  EXPECT_EQ(-2, f.setSampleRange(5, 2));
  // Positions start at 1, so a range can't begin at 0.
  EXPECT_EQ(-2, f.setSampleRange(0, 2));
  // NaN compares false with both limits, so adjusting to 0 or 100 would not catch it. It is
  // refused, unlike finite values out of range.
  EXPECT_EQ(-2, f.setSamplePercent(std::nanf("")));
  EXPECT_EQ(-2, f.setSampleFirstN(-1));
  EXPECT_EQ(-2, f.setSampleLastN(-2));
  EXPECT_EQ(-2, f.setSampleFirstMLastN(2, -1));
  EXPECT_EQ(-2, f.setSampleRandomSize(-4));
  EXPECT_EQ(-2, f.setSampleSplit(0, 3));
  // Taken once and kept, because taking empties the collector and the text is examined three
  // times.
  std::string text = messages.take();
  EXPECT_EQ((std::vector<long>{2541, 2541, 2541, 2541, 2541, 2541, 2541, 2541, 2541, 2043}),
            KROTestMessages::numbers(text));
  EXPECT_NE(std::string::npos, text.find("The sample setting setSampleAlternate is not valid: 0, 0."))
      << text;
  EXPECT_NE(std::string::npos, text.find("setSamplePercent is not valid: nan")) << text;
  EXPECT_EQ(KROSampleFilter::SAMPLE_EVERY_NTH, f.mode);
  ASSERT_EQ(0, f.open());
  // The mode and also its number 5 have survived, so a refused setting must be checked before
  // anything is stored.
  EXPECT_EQ((std::vector<long>{5, 10}), readPass(f, data.pos).records);
}

TEST_F(KROInSampleFilterTest, SplitReadsInAndOutParts) {
  Positions data(12);
  KROInSampleFilter f(&data.source);
  ASSERT_EQ(0, f.setSampleSplit(2, 3));
  // A split predicts both parts together, as both can be read.
  EXPECT_EQ(12, f.getInputSize());
  short rc = 0;
  ASSERT_EQ(0, f.open());
  std::vector<long> in;
  // An out-part that has not been started is skipped whole: after 2 comes 6.
  while (f.getNextInSampleRecord(rc)) {
    in.push_back(static_cast<long>(data.pos->value));
    EXPECT_TRUE(f.recordIsInSample());
  }
  // The loop also ends with false at the end of the data; rc is what tells that from a call out of
  // turn, which gives -2.
  EXPECT_EQ(0, rc);
  EXPECT_EQ((std::vector<long>{1, 2, 6, 7, 11, 12}), in);

  ASSERT_EQ(0, f.rewind());
  std::vector<long> out;
  while (f.getNextOutSampleRecord(rc)) {
    out.push_back(static_cast<long>(data.pos->value));
    EXPECT_FALSE(f.recordIsInSample());
  }
  EXPECT_EQ(0, rc);
  EXPECT_EQ((std::vector<long>{3, 4, 5, 8, 9, 10}), out);

  // An in-part half read: an out-part record is out of turn, and the other
  // way round.
  ASSERT_EQ(0, f.rewind());
  ASSERT_TRUE(f.getNextInSampleRecord(rc));
  // Record 2 of the in-part is still due, so the call is refused. It uses up nothing: the next
  // in-sample read delivers that record.
  EXPECT_FALSE(f.getNextOutSampleRecord(rc));
  EXPECT_EQ(-2, rc);
  ASSERT_TRUE(f.getNextInSampleRecord(rc));
  ASSERT_TRUE(f.getNextOutSampleRecord(rc));  // the in-part is done
  EXPECT_EQ(3.0, data.pos->value);
  // Records 4 and 5 of the out-part are still unread.
  EXPECT_FALSE(f.getNextInSampleRecord(rc));
  EXPECT_EQ(-2, rc);
  EXPECT_EQ((std::vector<long>{2044, 2045}), KROTestMessages::numbers(messages.take()));
}

TEST_F(KROInSampleFilterTest, BufferThatCannotBeOpenedEndsWithAnError) {
  Positions data(10);
  KROInSampleFilter f(&data.source);
  f.setSampleRandomSize(3);
  f.setRandomReproducible(7);
  KRORecordBuffer::pcvPageAllocator = [](size_t) -> void* { return nullptr; };
  // Opening succeeds because the buffer is first needed when a record is read.
  ASSERT_EQ(0, f.open());
  EXPECT_FALSE(f.getNextRecord());
  // The allocator is static and shared by other buffers, so it is put back at once. Null brings
  // back the normal allocation.
  KRORecordBuffer::pcvPageAllocator = nullptr;
  EXPECT_EQ(KRO_INPUT_ERROR, f.getState());
  EXPECT_EQ((std::vector<long>{2201}), KROTestMessages::numbers(messages.take()));
  // The next pass can have its buffer.
  ASSERT_EQ(0, f.rewind());
  // The same records as in an undisturbed pass with seed 7, so the failed attempt has not shifted
  // the random numbers.
  EXPECT_EQ((std::vector<long>{1, 10, 7}), readPass(f, data.pos).records);
  EXPECT_EQ(KRO_INPUT_END_OF_DATA, f.getState());
}

TEST_F(KROInSampleFilterTest, LowerInputThatFailsToOpenLeavesTheFilterClosed) {
  Positions data(3);
  data.source.failOpen = true;
  KROInSampleFilter f(&data.source);
  EXPECT_EQ(-2, f.open());
  // The filter does not count as open when its source refused, and a read then returns false.
  EXPECT_EQ(KRO_INPUT_CLOSED, f.getState());
  EXPECT_FALSE(f.getNextRecord());
}

TEST_F(KROInSampleFilterTest, SkipPassesDeliveredRecords) {
  Positions data(10);
  KROInSampleFilter f(&data.source);
  f.setSampleEveryNth(2);
  ASSERT_EQ(0, f.open());
  EXPECT_TRUE(f.skipRecord(0));
  // Skipping counts in sample records: 2 and 4 are passed, so 6 comes next.
  EXPECT_TRUE(f.skipRecord(2));
  ASSERT_TRUE(f.getNextRecord());
  EXPECT_EQ(6.0, data.pos->value);
  // After 6 only 8 and 10 remain, fewer than the five asked for.
  EXPECT_FALSE(f.skipRecord(5));
  // Skipped records count as delivered, including those passed by the skip that failed: 2, 4, 6, 8
  // and 10.
  EXPECT_EQ(5, f.getRecordNumber());
}

}  // namespace
