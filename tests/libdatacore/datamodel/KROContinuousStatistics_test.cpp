/*
 * Exercises a histogram-and-moments object through its whole life: values counted with update,
 * moments fixed by complete, and for shapes given relative to the mean a second pass of update2
 * ended by complete2. Later tests change the shape of a counted object, merge two objects, and
 * rebuild one from stored figures. Expected numbers are worked by hand, and many checks read
 * public fields directly, so renaming or re-timing a field breaks them. The tests share one log
 * file, emptied before each test, which is how warnings and refusals are checked.
 */
#include "libdatacore/datamodel/KROContinuousStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/foundation/KROHashTable.h"
#include "libdatacore/foundation/KROMsg.h"
#include "tests/support/KROTestFiles.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// An empty list gives an array without elements, which the restoring tests use as a case distinct
// from a null array. The caller owns the result and passes get(), so an object under test that
// keeps the data needs a copy.
template <class T>
std::unique_ptr<KROArray<T>> arrayOf(std::initializer_list<T> values) {
  auto a = std::make_unique<KROArray<T>>(T(), 2);
  for (T v : values) a->addAsLast(v);
  return a;
}

// Frequencies of bucket numbers 0 .. n + 1.
std::vector<long> histogram(const KROContinuousStatistics& s) {
  std::vector<long> out;
  // The loop runs through nbBuckets + 1 because numbers 0 and nbBuckets + 1 hold the values below
  // and above the range. Five regular buckets give seven entries, and a shape with none still
  // gives two.
  for (long b = 0; b <= s.nbBuckets + 1; ++b) out.push_back(s.getFrequency(b));
  return out;
}

// The number comes back through the reference argument while the return value 1 reports success.
// The start value -99 is expected by no test, so a call that leaves b unset also fails the
// caller's comparison.
long bucketOf(const KROContinuousStatistics& s, double x) {
  long b = -99;
  EXPECT_EQ(1, s.getHistoBucket(x, b));
  return b;
}

// Messages go to a file of their own, read back by the tests.
class KROContinuousStatisticsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The directory comes first because the message file given to init lies inside it.
    dir = new KROTestTempDir("krocstat");
    KROMsg::init(KRO_TEST_CATALOG, (dir->path() + "/msg").c_str());
  }
  static void TearDownTestSuite() {
    // Messaging is ended before the directory object is deleted, the reverse of the set-up order.
    KROMsg::exit();
    delete dir;
    dir = nullptr;
  }
  // Emptying the log here keeps a message of an earlier test from satisfying logged(), or from
  // spoiling a check that nothing was written.
  void SetUp() override { writeFile(dir->path() + "/msg", ""); }
  static std::string messages() { return readFile(dir->path() + "/msg"); }
  // A plain substring search over the whole log, so a short text such as the number with its
  // severity matches whatever wording follows it.
  static bool logged(const std::string& text) { return messages().find(text) != std::string::npos; }
  static KROTestTempDir* dir;
};
KROTestTempDir* KROContinuousStatisticsTest::dir = nullptr;

// ---- Shapes -------------------------------------------------------------

TEST_F(KROContinuousStatisticsTest, DefaultObjectCountsMomentsOnly) {
  KROContinuousStatistics s;
  // The count of 10 is there by default, but without a width, limits or range no value can be
  // placed, so update adds to the moments and allocates no bucket array.
  EXPECT_EQ(10, s.nbBuckets);
  EXPECT_EQ(1, s.bucketOffset);
  // The value -1 stands for "no sum cached"; 0 could not serve, as it is a possible sum.
  EXPECT_EQ(-1, s.cachedSumOfFrequencies);
  EXPECT_EQ(0, s.freqInFirstPass());
  s.update(2.0, 1, 1);
  s.update(4.0, 1, 1);
  EXPECT_EQ(nullptr, s.frequencies);
  // The mean can be asked for before complete(): it is worked out from the running sum, (2 + 4) /
  // 2 = 3.
  EXPECT_DOUBLE_EQ(3.0, s.getMean());
  s.complete();
  EXPECT_EQ(1, s.momentsFixed);
  EXPECT_EQ(0, s.isComplete);  // the histogram is still to be counted
}

TEST_F(KROContinuousStatisticsTest, InitDerivesCountWidthAndRange) {
  // The first five fields are the constructor arguments, the rest the expected shape. With no
  // count given, it follows from the range: 10 / 3 needs 4 buckets, which moves the highest limit
  // to 4 x 3 = 12. Without a usable width the count falls back to 10. The tiny width would need
  // 1e300 buckets, so the count is held at 2147483646 and the highest limit shrinks to match.
  struct Case {
    long n;
    double width, low, high;
    KRO_WidthUnit unit;
    long nbBuckets;
    double bucketWidth, lowest, highest;
    int inFirstPass;
  } cases[] = {
      {5, 0, 0, 10, KRO_WIDTH_ABSOLUTE, 5, 2, 0, 10, 1},
      {5, 3, 0, 10, KRO_WIDTH_ABSOLUTE, 5, 3, 0, 10, 1},   // not checked against n x width
      {5, 0, 0, 10, KRO_WIDTH_STAND_DEV, 5, 0, 0, 10, 0},  // width comes later
      {0, 3, 0, 10, KRO_WIDTH_ABSOLUTE, 4, 3, 0, 12, 1},   // whole buckets past 10
      {0, 2, 0, 10, KRO_WIDTH_ABSOLUTE, 5, 2, 0, 10, 1},
      {0, 2, 5, 5, KRO_WIDTH_ABSOLUTE, 0, 2, 0, 0, 1},  // open
      {0, 0, 0, 10, KRO_WIDTH_ABSOLUTE, 10, 1, 0, 10, 1},
      {0, 0, 3, 1, KRO_WIDTH_ABSOLUTE, 10, 0, 0, 0, 0},  // inverted range dropped
      {0, 0.5, 0, 1, KRO_WIDTH_RANGE, 2, 0.5, 0, 1, 0},
      {0, kInf, 0, 1, KRO_WIDTH_ABSOLUTE, 10, 0.1, 0, 1, 1},  // an infinite width is none
      {0, 1e-300, 0, 1, KRO_WIDTH_ABSOLUTE, 2147483646, 1e-300, 0, 2147483646e-300, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.width << " [" << c.low << ", " << c.high
                                    << ") unit " << c.unit);
    KROContinuousStatistics s(c.n, c.width, c.low, c.high, c.unit);
    EXPECT_EQ(c.unit, s.widthUnit);
    EXPECT_EQ(c.nbBuckets, s.nbBuckets);
    EXPECT_DOUBLE_EQ(c.bucketWidth, s.bucketWidth);
    EXPECT_DOUBLE_EQ(c.lowest, s.lowestLimit);
    EXPECT_DOUBLE_EQ(c.highest, s.highestLimit);
    // An absolute width with a known position lets counting start at once. Relative units need the
    // mean and spread first, and so wait for the second pass.
    EXPECT_EQ(c.inFirstPass, s.countInFirstPass);
  }
}

TEST_F(KROContinuousStatisticsTest, ExplicitLimitsAreCopied) {
  auto limits = arrayOf<double>({0, 1, 5});
  KROContinuousStatistics s(limits.get(), KRO_WIDTH_ABSOLUTE);
  // Changing the caller's array after construction must not reach the object; position 0 still
  // reads 0 below.
  limits->replaceAtPosition(0, -7);
  // Three limits bound two buckets, and the first and last limit become the range.
  EXPECT_EQ(2, s.nbBuckets);
  EXPECT_EQ(0.0, s.bucketLimits->get(0));
  EXPECT_EQ(0.0, s.lowestLimit);
  EXPECT_EQ(5.0, s.highestLimit);
  EXPECT_EQ(1, s.countInFirstPass);
  // Null limits are accepted and leave the same default count of 10 as an object built without
  // arguments.
  KROContinuousStatistics none(nullptr, KRO_WIDTH_ABSOLUTE);
  EXPECT_EQ(10, none.nbBuckets);
  EXPECT_EQ(nullptr, none.bucketLimits);
}

// ---- First pass ---------------------------------------------------------

// 5 buckets of width 2 over [0, 10), worked by hand:
//   valid 4, 10, -0.1, 0, 9.9, 2 and 1 three times; 5.5 invalid; NaN.
//   n = 9 valid, sum = 25.8 + 3 = 28.8, squares = 218.02 + 3 = 221.02,
//   mean = 3.2, variance = (221.02 - 28.8 x 3.2) / 8 = 128.86 / 8.
TEST_F(KROContinuousStatisticsTest, RegularBucketsMomentsAndOutsideValues) {
  KROContinuousStatistics s(5, 0, 0, 10, KRO_WIDTH_ABSOLUTE);
  for (double x : {4.0, 10.0, -0.1, 0.0, 9.9, 2.0}) s.update(x, 1, 1);
  s.update(1.0, 1, 3);
  s.update(5.5, 0, 1);
  s.update(kNaN, 1, 1);  // counted, not valid
  s.update(7.0, 1, 0);   // nothing
  // The total takes in the invalid 5.5 and the NaN: 6 + 3 + 1 + 1 = 11. Valid values leave those
  // two out, giving 9, and the moments and buckets rest on these 9 alone.
  EXPECT_EQ(11, s.totalFrequency);
  EXPECT_EQ(9, s.nbValidValues);
  EXPECT_DOUBLE_EQ(-0.1, s.minimum);
  EXPECT_DOUBLE_EQ(10.0, s.maximum);
  EXPECT_DOUBLE_EQ(28.8, s.valuesSum);
  EXPECT_DOUBLE_EQ(221.02, s.squaresSum);
  EXPECT_EQ(nullptr, s.sparseBuckets);
  // From the left: -0.1 is below the range; 0 and three times 1 give 4 in [0, 2); 2 and 4 open
  // their own buckets because lower limits are inclusive; [6, 8) is empty; 9.9 is in the fifth;
  // and 10 counts as above because the highest limit is exclusive.
  EXPECT_EQ((std::vector<long>{1, 4, 1, 1, 0, 1, 1}), histogram(s));
  EXPECT_DOUBLE_EQ(3.0, s.getValuesSum(1));
  EXPECT_DOUBLE_EQ(3.0, s.getSquaresSum(1));
  EXPECT_DOUBLE_EQ(9.9, s.getValuesSum(5));
  EXPECT_DOUBLE_EQ(9.9 * 9.9, s.getSquaresSum(5));
  // A double argument is taken as a value and looked up, a long as a bucket number. So 4.5 finds
  // [4, 6) with one member, whereas 99L is a number past the last bucket and gives 0. Dropping the
  // L or the decimal point changes which of the two is asked.
  EXPECT_EQ(1, s.getFrequency(4.5));
  EXPECT_EQ(0, s.getFrequency(99L));
  EXPECT_EQ(0, s.isComplete);
  s.complete();
  EXPECT_EQ(1, s.isComplete);
  EXPECT_DOUBLE_EQ(3.2, s.getMean());
  EXPECT_NEAR(128.86 / 8, s.getVariance(), 1e-12);
  // The sum covers the two outer buckets too, 1 + 4 + 1 + 1 + 0 + 1 + 1 = 9, and is stored for the
  // next call. Whatever changes the buckets later has to clear that stored value.
  EXPECT_EQ(9, s.getSumOfFrequencies(0));
  EXPECT_EQ(9, s.cachedSumOfFrequencies);
}

TEST_F(KROContinuousStatisticsTest, BucketNumbersOfTheThreeRules) {
  KROContinuousStatistics regular(5, 0, 0, 10, KRO_WIDTH_ABSOLUTE);
  auto limits = arrayOf<double>({0, 1, 5});
  KROContinuousStatistics explicitLimits(limits.get(), KRO_WIDTH_ABSOLUTE);
  auto seven = arrayOf<double>({0, 1, 2, 3, 4, 5, 6});
  KROContinuousStatistics manyLimits(seven.get(), KRO_WIDTH_ABSOLUTE);
  KROContinuousStatistics open(0, 2, 0, 0, KRO_WIDTH_ABSOLUTE);
  // Regular buckets take 1 + floor((x - low) / width), so 4.0 gives 1 + 2 = 3. Explicit limits
  // give the number of limits at or below x, so 2.5 against 0 to 6 gives 3. An open histogram
  // takes floor(x / width), negative for values below zero: -4.5 / 2 = -2.25 gives -3, where
  // truncation would give -2. Infinities land in the outer buckets of a regular shape.
  struct Case {
    const KROContinuousStatistics* s;
    double x;
    long bucket;
  } cases[] = {
      {&regular, 4.0, 3},        {&regular, 10.0, 6},      {&regular, -0.1, 0},
      {&regular, 0.0, 1},        {&regular, 9.99, 5},      {&regular, 0.6, 1},
      {&regular, kInf, 6},       {&regular, -kInf, 0},     {&explicitLimits, 1.0, 2},
      {&explicitLimits, 5.0, 3}, {&explicitLimits, -1, 0}, {&explicitLimits, 0.0, 1},
      {&explicitLimits, 4.9, 2}, {&manyLimits, -0.5, 0},   {&manyLimits, 0.0, 1},
      {&manyLimits, 2.5, 3},     {&manyLimits, 5.0, 6},    {&manyLimits, 5.9, 6},
      {&manyLimits, 6.0, 7},     {&open, 3.5, 1},          {&open, -0.5, -1},
      {&open, -2.0, -1},         {&open, -2.0001, -2},     {&open, 0.0, 0},
      {&open, 1e-310, 0},        {&open, -4.5, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x = " << c.x << " nbBuckets " << c.s->nbBuckets);
    EXPECT_EQ(c.bucket, bucketOf(*c.s, c.x));
  }
  // No width, no limits and no count: no bucket.
  KROContinuousStatistics none(5, 0, 0, 0, KRO_WIDTH_ABSOLUTE);
  EXPECT_EQ(-1, none.internalBucketNumber(3.0, 0));
  EXPECT_EQ(-1, regular.internalBucketNumber(kNaN, 0));
  // For an open histogram -1 is also the real bucket of -0.5, so the number by itself does not
  // tell a NaN from a small negative value. NaN has to be sorted out before the number is used.
  EXPECT_EQ(-1, open.internalBucketNumber(kNaN, 1));
  EXPECT_TRUE(messages().empty());
}

TEST_F(KROContinuousStatisticsTest, ExplicitLimitsCountInTheirBuckets) {
  auto limits = arrayOf<double>({0, 1, 5});
  KROContinuousStatistics s(limits.get(), KRO_WIDTH_ABSOLUTE);
  for (double x : {1.0, 5.0, -1.0, 0.5, 4.0, 3.0}) s.update(x, 1, 1);
  // 1, 4 and 3 share [1, 5), as a value equal to a limit belongs to the bucket that starts there.
  // For the same reason 5 falls in the bucket above the range.
  EXPECT_EQ((std::vector<long>{1, 1, 3, 1}), histogram(s));
  EXPECT_DOUBLE_EQ(8.0, s.getValuesSum(2));
  double lo = 0, hi = 0;
  EXPECT_EQ(1, s.getBucketLimits(2, lo, hi));
  EXPECT_EQ(1.0, lo);
  EXPECT_EQ(5.0, hi);
  // Nothing counted lies beyond 5, so the bucket above the range is reported with zero width, 5 at
  // both ends.
  EXPECT_EQ(1, s.getBucketLimits(3, lo, hi));
  EXPECT_EQ(5.0, lo);
  EXPECT_EQ(5.0, hi);
}

// Width 2, no limits, no count: buckets by multiples of the width, kept in
// the table, and ranged by complete(): open buckets -1 .. 1 become buckets
// 1 .. 3 over [-2, 4).
TEST_F(KROContinuousStatisticsTest, OpenHistogramGetsItsRangeAtCompletion) {
  KROContinuousStatistics s(0, 2, 0, 0, KRO_WIDTH_ABSOLUTE);
  for (double x : {3.5, -0.5, 3.9, -0.5}) s.update(x, 1, 1);
  ASSERT_NE(nullptr, s.sparseBuckets);
  // The two keys are open buckets -1, for the two -0.5, and 1, for 3.5 and 3.9. The table holds
  // just the buckets that were hit, since the range is unknown while counting.
  EXPECT_EQ(2, s.sparseBuckets->numberOfKeys());
  EXPECT_EQ(2, s.getFrequency(1L));  // open bucket 1 before completion
  s.complete();
  // The lowest open bucket becomes the offset, and open number b is then asked for as b - offset +
  // 1: 1 turns into 1 + 1 + 1 = 3. A bucket number kept from before complete() therefore names a
  // different bucket afterwards.
  EXPECT_EQ(-1, s.bucketOffset);
  EXPECT_DOUBLE_EQ(-2.0, s.lowestLimit);
  EXPECT_EQ(3, s.nbBuckets);
  EXPECT_DOUBLE_EQ(4.0, s.highestLimit);
  EXPECT_EQ((std::vector<long>{0, 2, 0, 2, 0}), histogram(s));
  EXPECT_EQ(3, bucketOf(s, 3.5));
  EXPECT_EQ(1, bucketOf(s, -2.0));
  // This is a lookup by value: -1.0 lies in [-2, 0), the first bucket, which holds the two -0.5.
  EXPECT_EQ(2, s.getFrequency(-1.0));
  EXPECT_DOUBLE_EQ(-1.0, s.getValuesSum(1));
  EXPECT_DOUBLE_EQ(7.4, s.getValuesSum(3));
  double lo = 0, hi = 0;
  s.getBucketLimits(1, lo, hi);
  EXPECT_EQ(-2.0, lo);
  EXPECT_EQ(0.0, hi);
}

TEST_F(KROContinuousStatisticsTest, FortyTwoBucketsStayDenseFortyThreeAreHashed) {
  KROContinuousStatistics dense(42, 0, 0, 42, KRO_WIDTH_ABSOLUTE);
  KROContinuousStatistics hashed(43, 0, 0, 43, KRO_WIDTH_ABSOLUTE);
  for (KROContinuousStatistics* s : {&dense, &hashed}) {
    // In both shapes -1.0 is below and 100.0 above the range, while 20.2 and 20.7 share bucket 21.
    // That makes five distinct buckets, which is the number of keys expected in the hashed object.
    for (double x : {0.5, 41.5, -1.0, 100.0, 20.2, 20.7}) s->update(x, 1, 1);
  }
  EXPECT_EQ(nullptr, dense.sparseBuckets);
  ASSERT_NE(nullptr, hashed.sparseBuckets);
  EXPECT_EQ(5, hashed.sparseBuckets->numberOfKeys());
  // Number 43 is left out of the common loop because it means "above the range" for 42 buckets and
  // a regular bucket for 43. Apart from that shift, the two storages must answer alike.
  for (long b : {0L, 1L, 21L, 42L}) {
    SCOPED_TRACE(b);
    EXPECT_EQ(dense.getFrequency(b), hashed.getFrequency(b));
  }
  EXPECT_EQ(1, dense.getFrequency(0L));
  EXPECT_EQ(2, dense.getFrequency(21L));
  EXPECT_EQ(1, dense.getFrequency(43L));   // 100 above the 42 buckets
  EXPECT_EQ(0, hashed.getFrequency(43L));  // 43 is a regular bucket there
  EXPECT_EQ(1, hashed.getFrequency(44L));
  EXPECT_DOUBLE_EQ(40.9, hashed.getValuesSum(21L));
  EXPECT_EQ(dense.getSumOfFrequencies(1), hashed.getSumOfFrequencies(1));
}

// Bucket numbers beyond the 32-bit range are held at its ends, with a warning;
// a quotient of exactly 2^31 is beyond it too.
TEST_F(KROContinuousStatisticsTest, OpenBucketsBeyondTheIntegerRangeAreClamped) {
  // 1.0 / 1e-300 is about 1e300, far outside what a 32-bit number can hold. Converting such a
  // quotient without a check would be undefined in C++, so it is compared with the limits first.
  KROContinuousStatistics s(0, 1e-300, 0, 0, KRO_WIDTH_ABSOLUTE);
  EXPECT_EQ(2147483647L, s.internalBucketNumber(1.0, 0));
  EXPECT_TRUE(logged("2127 (W)"));
  EXPECT_EQ(-2147483647L - 1, s.internalBucketNumber(-1.0, 0));
  EXPECT_TRUE(logged("2126 (W)"));
  KROContinuousStatistics unit(0, 1, 0, 0, KRO_WIDTH_ABSOLUTE);
  EXPECT_EQ(2147483520L, unit.internalBucketNumber(2147483520.0, 0));  // largest float below 2^31
  EXPECT_EQ(2147483647L, unit.internalBucketNumber(2147483648.0, 0));
  EXPECT_EQ(2147483647L, unit.internalBucketNumber(kInf, 0));
  EXPECT_EQ(-2147483647L - 1, unit.internalBucketNumber(-kInf, 0));
  // The far values are counted at the ends and give a range at completion.
  unit.update(0.5, 1, 1);
  unit.update(1e12, 1, 1);
  unit.complete();
  EXPECT_EQ(0, unit.bucketOffset);
  // Open buckets 0 to 2147483647 make 2147483648 buckets, one more than a signed 32-bit number can
  // hold, so counts and numbers need a wider type here.
  EXPECT_EQ(2147483648L, unit.nbBuckets);
  // After the renumbering the clamped 1e12 sits in the last bucket and 0.5 in the first; both are
  // still found.
  EXPECT_EQ(1, unit.getFrequency(2147483648L));
  EXPECT_EQ(1, unit.getFrequency(1L));
}

TEST_F(KROContinuousStatisticsTest, RegularQuotientsBeyondTheIntegerRangeAreClamped) {
  KROContinuousStatistics s(3000000000L, 1e-300, 0, 1, KRO_WIDTH_ABSOLUTE);
  // The quotient is clamped first and the 1 for the bucket below the range added afterwards,
  // giving 2147483648. With three billion buckets asked for, that is still a regular number, so
  // the addition must not be done in 32 bits.
  EXPECT_EQ(2147483647L + 1, s.internalBucketNumber(0.5, 0));
  s.update(0.5, 1, 1);
  EXPECT_NE(nullptr, s.sparseBuckets);
  // The lookup clamps the same way as the update did, so it reaches the same bucket.
  EXPECT_EQ(1, s.getFrequency(0.5));
}

TEST_F(KROContinuousStatisticsTest, UpdateRemoveTakesBackOneOccurrence) {
  KROContinuousStatistics s(5, 0, 0, 10, KRO_WIDTH_ABSOLUTE);
  for (double x : {1.0, 3.0, 3.5}) s.update(x, 1, 1);
  s.updateRemove(3.0, 1);
  s.updateRemove(8.0, 0);
  s.updateRemove(kNaN, 1);
  // Each of the three calls takes one off the total, 3 - 3 = 0, including the invalid value and
  // the NaN. The sums and buckets change for the valid 3.0 alone.
  EXPECT_EQ(0, s.totalFrequency);
  EXPECT_EQ(3, s.nbValidValues);  // left to the caller
  EXPECT_DOUBLE_EQ(3.5, s.maximum);
  EXPECT_EQ(1, s.getFrequency(2L));
  // Bucket 2 held 3.0 and 3.5. Taking back 3.0 leaves one member with sum 3.5 and square 12.25.
  EXPECT_DOUBLE_EQ(3.5, s.getValuesSum(2L));
  EXPECT_DOUBLE_EQ(12.25, s.getSquaresSum(2L));
  EXPECT_DOUBLE_EQ(4.5, s.valuesSum);
  EXPECT_DOUBLE_EQ(13.25, s.squaresSum);
}

TEST_F(KROContinuousStatisticsTest, VarianceIsNeverNegativeNorNaN) {
  KROContinuousStatistics same;
  // With nearly equal large values the sum of squares and sum x mean are almost the same huge
  // number, so rounding can leave a small negative difference. It must come out as 0 or more, as a
  // standard deviation is drawn from it.
  for (int i = 0; i < 3; ++i) same.update(1e8 + 0.1, 1, 1);
  EXPECT_GE(same.getVariance(), 0.0);
  same.complete();
  EXPECT_GE(same.variance, 0.0);
  KROContinuousStatistics infinite;
  // One infinite value makes both terms of the variance infinite, and infinity minus infinity is
  // NaN. The result given instead is 0, before complete() and in the stored field after it.
  infinite.update(kInf, 1, 1);
  infinite.update(1.0, 1, 1);
  EXPECT_EQ(0.0, infinite.getVariance());
  infinite.complete();
  EXPECT_EQ(0.0, infinite.variance);
  KROContinuousStatistics one;
  // With a single value the divisor n - 1 is 0, so the variance is given as 0 without dividing.
  one.update(5.0, 1, 1);
  EXPECT_EQ(0.0, one.getVariance());
}

TEST_F(KROContinuousStatisticsTest, BucketLimitsAndTheirText) {
  KROContinuousStatistics s(5, 0, 0, 10, KRO_WIDTH_ABSOLUTE);
  s.update(3.0, 1, 1);
  s.update(4.0, 1, 1);
  double lo = -1, hi = -1;
  EXPECT_EQ(1, s.getBucketLimits(0, lo, hi));  // minimum above the lowest limit
  EXPECT_EQ(0.0, lo);
  EXPECT_EQ(0.0, hi);
  EXPECT_EQ(1, s.getBucketLimits(3, lo, hi));
  EXPECT_EQ(4.0, lo);
  EXPECT_EQ(6.0, hi);
  EXPECT_EQ(1, s.getBucketLimits(6, lo, hi));  // maximum below the highest limit
  EXPECT_EQ(10.0, lo);
  EXPECT_EQ(10.0, hi);
  // The marker value -1 shows that a refused bucket number leaves the output arguments as they
  // were; a caller has to look at the return value before using them.
  lo = hi = -1;
  EXPECT_EQ(0, s.getBucketLimits(7, lo, hi));
  EXPECT_EQ(0, s.getBucketLimits(-1, lo, hi));
  EXPECT_EQ(-1.0, lo);
  char* text = nullptr;
  EXPECT_EQ(1, s.getBucketLimitsAsString(3, text));
  // The text is allocated for the caller, who frees it with delete[]; the array form of unique_ptr
  // does so even if a check fails.
  std::unique_ptr<char[]> owner(text);
  EXPECT_STREQ("[4.000000, 6.000000)", text);
  // The pointer starts out non-null, and is never followed, to prove that a refused number sets it
  // to null. A caller may then delete it without looking at the return value.
  char* none = reinterpret_cast<char*>(1);
  EXPECT_EQ(0, s.getBucketLimitsAsString(7, none));
  EXPECT_EQ(nullptr, none);
}

TEST_F(KROContinuousStatisticsTest, ReportListsFiguresThenBuckets) {
  KROContinuousStatistics s(2, 0, 0, 4, KRO_WIDTH_ABSOLUTE);
  s.update(1.0, 1, 1);
  s.update(3.0, 1, 1);
  s.complete();
  // In the bucket rows the columns are number, lower limit, upper limit, frequency, sum of values
  // and sum of squares. The outer buckets 0 and 3 are printed with both ends at the range limit.
  // The variance is (10 - 4 x 2) / 1 = 2. The comparison is exact, so column padding and number
  // format are part of what is fixed here.
  std::ostringstream out;
  out << s;
  EXPECT_EQ(
      "Total frequency:    2\n"
      "Sum of frequencies: 2\n"
      "Nb of valid values: 2\n"
      "Mean value:         2\n"
      "Values sum:         4\n"
      "Minimum value:      1\n"
      "Maximum value:      3\n"
      "Lowest limit:       0\n"
      "Highest limit:      4\n"
      "Variance:           2\n"
      "Standard deviation: 1.41421\n"
      "Squares sum:        10\n"
      "Basic statistics:   1\n"
      "Complete:           1\n"
      "Number of buckets: 2\n"
      "Bucket width:      2\n"
      "0 0 0 0 0 0\n"
      "1 0 2 1 1 1\n"
      "2 2 4 1 3 9\n"
      "3 4 4 0 0 0\n",
      out.str());
}

TEST_F(KROContinuousStatisticsTest, CopiesAreDeepAndIndependent) {
  KROContinuousStatistics open(0, 2, 0, 0, KRO_WIDTH_ABSOLUTE);
  open.update(3.0, 1, 1);
  auto limits = arrayOf<double>({0, 1, 5});
  KROContinuousStatistics withLimits(limits.get(), KRO_WIDTH_ABSOLUTE);
  withLimits.update(2.0, 1, 1);

  // The source is still open and has a hash table. Sharing the table or the arrays would let the
  // update of the copy show up in the original, and both destructors would free the same memory.
  KROContinuousStatistics copy(open);
  EXPECT_NE(open.sparseBuckets, copy.sparseBuckets);
  EXPECT_NE(open.frequencies, copy.frequencies);
  copy.update(3.0, 1, 1);
  EXPECT_EQ(1, open.getFrequency(1L));
  EXPECT_EQ(2, copy.getFrequency(1L));

  copy = withLimits;  // frees the table and arrays it had
  EXPECT_EQ(nullptr, copy.sparseBuckets);
  EXPECT_NE(withLimits.bucketLimits, copy.bucketLimits);
  EXPECT_EQ(1, copy.getFrequency(2L));
  // Self-assignment needs care because assignment frees the arrays of the target: without a check
  // it would then copy from memory it had just released.
  copy = copy;
  EXPECT_EQ(1, copy.getFrequency(2L));
  EXPECT_EQ(5.0, copy.bucketLimits->get(2));
}

// A shape-only copy is what a copy holds after resetAll, for a hashed open
// histogram, explicit limits and completed regular buckets.
TEST_F(KROContinuousStatisticsTest, ShapeOnlyCopyIsACopyAfterResetAll) {
  KROContinuousStatistics open(0, 2, 0, 0, KRO_WIDTH_ABSOLUTE);
  open.update(3.0, 1, 1);
  auto limits = arrayOf<double>({0, 1, 5});
  KROContinuousStatistics withLimits(limits.get(), KRO_WIDTH_ABSOLUTE);
  withLimits.update(2.0, 1, 1);
  KROContinuousStatistics regular(5, 0, 0, 10, KRO_WIDTH_ABSOLUTE);
  for (double x : {1.0, 3.0, 12.0}) regular.update(x, 1, 1);
  regular.complete();
  const KROContinuousStatistics empty(4, 0, 0, 8, KRO_WIDTH_ABSOLUTE);
  // The four cases cover a hashed object, one with limits of its own, a completed one with a value
  // above its range, and one that never counted anything.
  const KROContinuousStatistics* const others[] = {&open, &withLimits, &regular, &empty};
  for (const KROContinuousStatistics* other : others) {
    // The reference is built the long way, a full copy that is then reset, so the shortcut
    // constructor has to follow any later change in what resetAll keeps.
    KROContinuousStatistics expected(*other);
    expected.resetAll();
    const KROContinuousStatistics shape(*other, KROContinuousStatistics::ShapeOnly());
    std::ostringstream a, b;
    a << expected;
    b << shape;
    // The report compares the figures and the shape in one go; the checks below cover fields it
    // does not print.
    EXPECT_EQ(a.str(), b.str());
    EXPECT_EQ(nullptr, shape.frequencies);
    EXPECT_EQ(nullptr, shape.sparseBuckets);
    EXPECT_EQ(expected.bucketsReset, shape.bucketsReset);
    EXPECT_EQ(expected.bucketOffset, shape.bucketOffset);
    EXPECT_EQ(expected.countInFirstPass, shape.countInFirstPass);
    EXPECT_EQ(expected.secondPassFrequency, shape.secondPassFrequency);
    EXPECT_EQ(expected.cachedSumOfFrequencies, shape.cachedSumOfFrequencies);
    // An assertion that stops the test, since the block below follows the pointers of both
    // objects.
    ASSERT_EQ(expected.bucketLimits == nullptr, shape.bucketLimits == nullptr);
    if (shape.bucketLimits != nullptr) {
      EXPECT_NE(other->bucketLimits, shape.bucketLimits);
      EXPECT_EQ(expected.bucketLimits->numberOfElements(), shape.bucketLimits->numberOfElements());
      EXPECT_EQ(5.0, shape.bucketLimits->get(2));
    }
  }
}

// ---- Second pass --------------------------------------------------------

// Width 0.5 standard deviations over 1 .. 5: mean 3, variance 2.5, so the
// width is 0.5 x sqrt(2.5) = 0.790569; k = 3 buckets down from the mean
// (1 < 3 - 2w), j = trunc(2 / w + 1) = 3 up: 6 buckets over
// [3 - 3w, 3 + 3w), and 1, 2, 3, 4, 5 fall in 1, 2, 4, 5, 6.
TEST_F(KROContinuousStatisticsTest, StandardDeviationWidthIsAnchoredAtTheMean) {
  KROContinuousStatistics s(0, 0.5, 0, 0, KRO_WIDTH_STAND_DEV);
  EXPECT_EQ(0, s.countInFirstPass);
  for (double x : {1.0, 2.0, 3.0, 4.0, 5.0}) s.update(x, 1, 1);
  EXPECT_EQ(nullptr, s.frequencies);
  // The moments must be fixed before the first update2, because the width and the limits are
  // worked out from the mean and the variance.
  s.complete();
  EXPECT_EQ(0, s.isComplete);
  EXPECT_DOUBLE_EQ(2.5, s.variance);
  for (double x : {1.0, 2.0, 3.0, 4.0, 5.0}) s.update2(x, 1, 1, 0);
  // Its frequency is 0, so it must change neither a bucket nor the count of the second pass.
  s.update2(2.0, 1, 0, 0);  // nothing
  const double w = 0.5 * std::sqrt(2.5);
  EXPECT_DOUBLE_EQ(w, s.bucketWidth);
  EXPECT_DOUBLE_EQ(3 - 3 * w, s.lowestLimit);
  EXPECT_DOUBLE_EQ(3 + 3 * w, s.highestLimit);
  EXPECT_EQ(6, s.nbBuckets);
  // Once the limits are worked out the shape is stored as an absolute one, which keeps a later
  // call from applying the relative width a second time.
  EXPECT_EQ(KRO_WIDTH_ABSOLUTE, s.widthUnit);
  EXPECT_EQ((std::vector<long>{0, 1, 1, 0, 1, 1, 1, 0}), histogram(s));
  // A result of 1 means the histogram is finished; 0 asks the caller to run the second pass again.
  EXPECT_EQ(1, s.complete2());
  EXPECT_EQ(1, s.isComplete);
  // The second pass keeps its own count in secondPassFrequency, so the records are not added twice
  // to the total.
  EXPECT_EQ(5, s.totalFrequency);
  s.update2(3.0, 1, 1, 0);  // complete: nothing
  EXPECT_EQ(5, s.secondPassFrequency);
}

// 10 buckets over [0, 7) rounded: the raw width 0.7 takes the mantissa 5,
// so 14 buckets of 0.5 from 0 to 7.
TEST_F(KROContinuousStatisticsTest, NiceAbsoluteWidthIsRounded) {
  KROContinuousStatistics s(10, 0, 0, 7, KRO_WIDTH_NICE_ABSOLUTE);
  // The width stays 0 until the values have been seen, because rounding is done only when the
  // limits are made absolute.
  EXPECT_EQ(0.0, s.bucketWidth);
  EXPECT_EQ(0, s.countInFirstPass);
  for (double x : {0.2, 6.9, 3.3}) s.update(x, 1, 1);
  s.complete();
  for (double x : {0.2, 6.9, 3.3}) s.update2(x, 1, 1, 0);
  EXPECT_DOUBLE_EQ(0.5, s.bucketWidth);
  EXPECT_EQ(14, s.nbBuckets);
  EXPECT_DOUBLE_EQ(0.0, s.lowestLimit);
  EXPECT_DOUBLE_EQ(7.0, s.highestLimit);
  EXPECT_EQ(1, s.getFrequency(1L));
  // 3.3 / 0.5 = 6.6 puts the value in bucket 7; in the same way 0.2 is in bucket 1 and 6.9 in
  // bucket 14.
  EXPECT_EQ(1, s.getFrequency(7L));
  EXPECT_EQ(1, s.getFrequency(14L));
  EXPECT_EQ(1, s.complete2());
}

TEST_F(KROContinuousStatisticsTest, NiceWidthMantissas) {
  // The raw width is high / 10. The cases sit on both sides of two switching points: 1.4 is
  // rounded to 1 but 1.5 to 2, and 7.4 to 5 but 7.5 to 10. The value 0.06 becomes 0.05, so the
  // rule looks at the leading digits and keeps the power of ten.
  struct Case {
    double high;  // 10 buckets over [0, high)
    double width;
    long nbBuckets;
  } cases[] = {{14, 1, 14}, {15, 2, 8}, {30, 2.5, 12}, {74, 5, 15}, {75, 10, 8}, {0.6, 0.05, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.high);
    KROContinuousStatistics s(10, 0, 0, c.high, KRO_WIDTH_NICE_ABSOLUTE);
    s.update(0.0, 1, 1);
    s.update(c.high / 2, 1, 1);
    s.complete();
    // Called directly, without update2, to look at the shape before anything is counted in it.
    s.makeAbsoluteLimits();
    EXPECT_DOUBLE_EQ(c.width, s.bucketWidth);
    EXPECT_EQ(c.nbBuckets, s.nbBuckets);
    // The highest limit moves out to a whole number of widths: 15 with width 2 needs 8 buckets and
    // so ends at 16.
    EXPECT_NEAR(c.width * c.nbBuckets, s.highestLimit, 1e-12);
  }
}

TEST_F(KROContinuousStatisticsTest, RelativeLimitsBecomeAbsolute) {
  // Limits in ranges from the mean: values 0 and 10, mean 5, range 10.
  KROContinuousStatistics range(4, 0, -0.5, 0.5, KRO_WIDTH_RANGE);
  range.update(0.0, 1, 1);
  range.update(10.0, 1, 1);
  range.complete();
  range.update2(0.0, 1, 1, 0);
  range.update2(10.0, 1, 1, 0);
  // The limits come from mean + limit x range: 5 - 0.5 x 10 = 0 and 5 + 0.5 x 10 = 10. Four
  // buckets then have width 2.5. The value 10 equals the exclusive highest limit, so it is counted
  // above the range.
  EXPECT_DOUBLE_EQ(0.0, range.lowestLimit);
  EXPECT_DOUBLE_EQ(10.0, range.highestLimit);
  EXPECT_DOUBLE_EQ(2.5, range.bucketWidth);
  EXPECT_EQ((std::vector<long>{0, 1, 0, 0, 0, 1}), histogram(range));

  // Explicit limits in standard deviations: 1 .. 5, mean 3, sd sqrt(2.5).
  auto limits = arrayOf<double>({-1, 0, 1});
  KROContinuousStatistics sd(limits.get(), KRO_WIDTH_STAND_DEV);
  EXPECT_EQ(0, sd.countInFirstPass);
  for (double x : {1.0, 2.0, 3.0, 4.0, 5.0}) sd.update(x, 1, 1);
  sd.complete();
  for (double x : {1.0, 2.0, 3.0, 4.0, 5.0}) sd.update2(x, 1, 1, 0);
  EXPECT_DOUBLE_EQ(3 - std::sqrt(2.5), sd.bucketLimits->get(0));
  EXPECT_DOUBLE_EQ(3.0, sd.bucketLimits->get(1));
  EXPECT_DOUBLE_EQ(3 + std::sqrt(2.5), sd.highestLimit);
  EXPECT_EQ(KRO_WIDTH_ABSOLUTE, sd.widthUnit);
  // The limits are now about 1.42, 3 and 4.58: 1 lies below them, 2 in the first bucket, 3 and 4
  // in the second, and 5 above.
  EXPECT_EQ((std::vector<long>{1, 1, 2, 1}), histogram(sd));

  // All values equal: one bucket of width 1 from the value.
  KROContinuousStatistics flat(5, 0, -1, 1, KRO_WIDTH_STAND_DEV);
  flat.update(2.0, 1, 2);
  flat.complete();
  flat.update2(2.0, 1, 2, 0);
  EXPECT_EQ(1, flat.nbBuckets);
  EXPECT_DOUBLE_EQ(2.0, flat.lowestLimit);
  EXPECT_DOUBLE_EQ(3.0, flat.highestLimit);
  EXPECT_EQ(2, flat.getFrequency(1L));
}

TEST_F(KROContinuousStatisticsTest, AbsoluteShapeWithoutRangeTakesTheValues) {
  // The highest limit is exclusive, so it is placed just above the largest value to keep that
  // value inside. A positive maximum is multiplied by slightly more than 1 and a negative one by
  // slightly less, which both move it up. Multiplying 0 would not move it, so 1e-07 is used there.
  struct Case {
    double a, b, high;
  } cases[] = {{2, 4, 4 * 1.0000001}, {-4, 0, 1e-07}, {-4, -2, -2 * 0.9999999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    KROContinuousStatistics s(4, 0, 0, 0, KRO_WIDTH_ABSOLUTE);
    EXPECT_EQ(0, s.countInFirstPass);
    s.update(c.a, 1, 1);
    s.update(c.b, 1, 1);
    s.complete();
    s.makeAbsoluteLimits();
    EXPECT_DOUBLE_EQ(c.a, s.lowestLimit);
    EXPECT_DOUBLE_EQ(c.high, s.highestLimit);
    EXPECT_DOUBLE_EQ((c.high - c.a) / 4, s.bucketWidth);
  }
}

// A relative width far below the spread of the values would need about a
// billion buckets: it is widened to at most 2^20 covering the values.
TEST_F(KROContinuousStatisticsTest, RelativeWidthGivesAtMostTwoToTheTwentyBuckets) {
  KROContinuousStatistics s(0, 1e-9, 0, 0, KRO_WIDTH_STAND_DEV);
  for (double x : {0.0, 1.0, 2.0}) s.update(x, 1, 1);
  s.complete();
  s.makeAbsoluteLimits();
  EXPECT_LE(s.nbBuckets, 1048576);
  // The lower bound shows that the width grows no further than the cap requires, instead of
  // falling back to a handful of buckets.
  EXPECT_GT(s.nbBuckets, 1000000);
  EXPECT_LE(s.lowestLimit, 0.0);
  // Strictly above 2, as a maximum equal to the exclusive limit would be counted outside the
  // range; the lookup of 2.0 at the end depends on this.
  EXPECT_GT(s.highestLimit, 2.0);
  s.update2(2.0, 1, 1, 0);
  EXPECT_EQ(1, s.getFrequency(2.0));
}

TEST_F(KROContinuousStatisticsTest, SecondPassCountsAndResets) {
  KROContinuousStatistics s(0, 0.5, 0, 0, KRO_WIDTH_STAND_DEV);
  for (double x : {1.0, 2.0, 3.0, 4.0, 5.0}) s.update(x, 1, 1);
  s.complete();
  // Fewer records in the second pass: reported only when tracing the run,
  // then the larger count is kept.
  KROMiningParameters::pcvTraceLevel = 0;
  for (double x : {1.0, 2.0, 3.0, 4.0}) s.update2(x, 1, 1, 0);
  s.update2(9.0, 0, 1, 0);  // counted, not bucketed
  s.update2(kNaN, 1, 1, 0);
  // Four bucketed values plus the invalid 9.0 and the NaN make 6, while the buckets hold 4.
  EXPECT_EQ(6, s.secondPassFrequency);
  EXPECT_EQ(4, s.getSumOfFrequencies(1));
  // A shape change during the pass asks for another one.
  EXPECT_EQ(0, s.updateNumberOfHistoBuckets(3));
  EXPECT_EQ(nullptr, s.frequencies);
  EXPECT_EQ(0, s.secondPassFrequency);
  // The counts belonged to the old shape, so the pass cannot be finished. This call also clears
  // bucketsReset, and without that the next complete2 would ask for yet another pass.
  EXPECT_EQ(0, s.complete2());
  EXPECT_EQ(0, s.bucketsReset);
  for (double x : {1.0, 2.0, 3.0}) s.update2(x, 1, 1, 0);
  EXPECT_EQ(1, s.complete2());
  // This pass saw three records against five in the first; the larger number, 5, ends up in both
  // counters.
  EXPECT_EQ(5, s.totalFrequency);
  EXPECT_EQ(5, s.secondPassFrequency);
  EXPECT_FALSE(logged("2067"));

  KROMiningParameters::pcvTraceLevel = 1;
  // Drops the buckets but keeps the first-pass figures, as the count of 5 in the message below
  // shows.
  s.reset();
  EXPECT_EQ(0, s.complete2());  // the buckets were thrown away
  // A single call with frequency 7 makes the second pass the larger one, so this time the total is
  // raised from 5 to 7.
  s.update2(1.0, 1, 7, 0);
  EXPECT_EQ(1, s.complete2());
  EXPECT_TRUE(logged("2067 (I)"));
  EXPECT_TRUE(logged(" 5 in the first pass, 7 in the second."));
  EXPECT_EQ(7, s.totalFrequency);
  KROMiningParameters::pcvTraceLevel = 0;
}

TEST_F(KROContinuousStatisticsTest, SecondPassWithoutRecordsStillFixesTheShape) {
  KROContinuousStatistics s(4, 0, -0.5, 0.5, KRO_WIDTH_RANGE);
  s.update(0.0, 1, 1);
  s.update(10.0, 1, 1);
  s.complete();
  // No update2 was called, so complete2 itself has to turn the relative limits into absolute ones.
  // Otherwise an object without second-pass records would keep a shape that cannot be reported or
  // merged.
  EXPECT_EQ(1, s.complete2());
  EXPECT_DOUBLE_EQ(2.5, s.bucketWidth);
  EXPECT_EQ(KRO_WIDTH_ABSOLUTE, s.widthUnit);
  EXPECT_EQ(2, s.totalFrequency);
}

// ---- Shape changes ------------------------------------------------------

TEST_F(KROContinuousStatisticsTest, ShapeChangesDiscardCountedBuckets) {
  KROContinuousStatistics s(5, 0, 0, 10, KRO_WIDTH_ABSOLUTE);
  s.update(3.0, 1, 1);
  s.complete();
  // Fills the cached sum on purpose, so that the later check for 0 fails if a shape change leaves
  // it in place.
  EXPECT_EQ(1, s.getSumOfFrequencies(0));

  EXPECT_EQ(-2, s.updateLimits(5, 1));
  EXPECT_TRUE(
      logged("2103 (E): The lowest limit 5.000000 is not below the highest limit 1.000000."));
  // A NaN limit compares false with anything, so a plain "low is not less than high" test catches
  // it, while "low is above high" would let it pass. A refused change leaves the object complete
  // and its buckets in place.
  EXPECT_EQ(-2, s.updateLimits(kNaN, 1));
  EXPECT_EQ(1, s.isComplete);
  EXPECT_EQ(0, s.updateLimits(0, 10));  // the same limits: nothing
  EXPECT_NE(nullptr, s.frequencies);

  EXPECT_EQ(0, s.updateLimits(0, 20));  // count and width kept
  // With count and width both kept, 5 x 2 no longer spans the range of 20; changing the limits by
  // itself does not adjust them.
  EXPECT_EQ(5, s.nbBuckets);
  EXPECT_EQ(2.0, s.bucketWidth);
  EXPECT_EQ(20.0, s.highestLimit);
  EXPECT_EQ(nullptr, s.frequencies);
  EXPECT_EQ(1, s.bucketsReset);
  EXPECT_EQ(0, s.isComplete);
  EXPECT_EQ(0, s.getSumOfFrequencies(0));  // no stale cached sum

  // Over [0, 20) a width of 3 needs 7 buckets, which moves the highest limit to 21.
  EXPECT_EQ(0, s.updateBucketWidth(3));  // count from the width
  EXPECT_EQ(7, s.nbBuckets);
  EXPECT_EQ(21.0, s.highestLimit);
  // A width that is not positive is ignored and still returns 0, so a result of 0 does not prove
  // that anything changed.
  EXPECT_EQ(0, s.updateBucketWidth(-1));
  EXPECT_EQ(3.0, s.bucketWidth);

  // The range now ends at 21, so three buckets have width 7. The 0 passed next is ignored just as
  // the negative width was.
  EXPECT_EQ(0, s.updateNumberOfHistoBuckets(3));  // width from the count
  EXPECT_EQ(7.0, s.bucketWidth);
  EXPECT_EQ(0, s.updateNumberOfHistoBuckets(0));
  EXPECT_EQ(3, s.nbBuckets);

  auto limits = arrayOf<double>({1, 2});
  EXPECT_EQ(0, s.updateBucketLimits(limits.get()));
  EXPECT_EQ(1, s.nbBuckets);
  // The argument is the array the object itself holds. Freeing the old limits before copying the
  // new ones would read released memory.
  EXPECT_EQ(0, s.updateBucketLimits(s.bucketLimits));  // its own limits
  EXPECT_EQ(2.0, s.bucketLimits->get(1));
  s.update(1.5, 1, 1);
  EXPECT_EQ(1, s.getFrequency(1L));
}

// A shape set after an open histogram was ranged numbers its buckets from 0
// again, so that a dense histogram keeps bucket 0.
TEST_F(KROContinuousStatisticsTest, NewShapeAfterAnOpenRangeKeepsBucketZero) {
  KROContinuousStatistics s(0, 2, 0, 0, KRO_WIDTH_ABSOLUTE);
  s.update(-5.0, 1, 1);
  s.update(3.0, 1, 1);
  s.complete();
  // -5 / 2 = -2.5 goes down to open bucket -3, which becomes the offset.
  EXPECT_EQ(-3, s.bucketOffset);
  s.resetAll();
  EXPECT_EQ(0, s.updateLimits(0, 10));
  // -1 lies below the new range and must be counted in bucket 0. A leftover offset of -3 would
  // shift the numbers and lose that bucket.
  s.update(-1.0, 1, 1);
  s.update(1.0, 1, 1);
  EXPECT_EQ(1, s.getFrequency(0L));
  EXPECT_EQ(1, s.getFrequency(1L));
}

TEST_F(KROContinuousStatisticsTest, ResetAllKeepsTheShape) {
  KROContinuousStatistics s(5, 0, 0, 10, KRO_WIDTH_ABSOLUTE);
  for (double x : {1.0, 3.0}) s.update(x, 1, 1);
  s.complete();
  // Fills the cached sum, so that the check for -1 below proves that resetAll clears it.
  s.getSumOfFrequencies(0);
  s.resetAll();
  EXPECT_EQ(0, s.totalFrequency);
  EXPECT_EQ(0, s.nbValidValues);
  EXPECT_EQ(0, s.momentsFixed);
  EXPECT_EQ(0, s.isComplete);
  EXPECT_EQ(-1, s.cachedSumOfFrequencies);
  EXPECT_EQ(0.0, s.valuesSum);
  EXPECT_EQ(0.0, s.mean);
  EXPECT_EQ(nullptr, s.frequencies);
  EXPECT_EQ(5, s.nbBuckets);
  EXPECT_EQ(2.0, s.bucketWidth);
  EXPECT_EQ(1, s.countInFirstPass);
}

// ---- Merging ------------------------------------------------------------

KROContinuousStatistics completed(std::initializer_list<double> values, long n, double low,
                                  double high) {
  // A width of 0 makes the object derive it as (high - low) / n. It is completed before it is
  // returned because a merge combines buckets only when both sides are complete.
  KROContinuousStatistics s(n, 0, low, high, KRO_WIDTH_ABSOLUTE);
  for (double x : values) s.update(x, 1, 1);
  s.complete();
  return s;
}

TEST_F(KROContinuousStatisticsTest, MergeWithEmptyStatistics) {
  KROContinuousStatistics empty;
  // Four invalid records: the total is 4 but there are no valid values, and it is the valid count
  // that makes an object empty for a merge.
  empty.update(1.0, 0, 4);
  empty.secondPassFrequency = 3;
  KROContinuousStatistics s = completed({1.0, 3.0}, 5, 0, 10);
  EXPECT_EQ(0, s.mergeWith(empty, 0, "a", "a"));
  EXPECT_EQ(6, s.totalFrequency);
  EXPECT_EQ(2, s.nbValidValues);
  // The second argument selects a partition merge, where both sides are taken to have seen the
  // same first pass. The total therefore stays at 6 and the second-pass count grows by 3 instead.
  EXPECT_EQ(0, s.mergeWith(empty, 1, nullptr, nullptr));
  EXPECT_EQ(6, s.totalFrequency);
  EXPECT_EQ(3, s.secondPassFrequency);

  // Empty into full: a copy of the other with the totals added.
  KROContinuousStatistics target;
  target.update(0.0, 0, 2);
  EXPECT_EQ(0, target.mergeWith(s, 0, nullptr, nullptr));
  // The two invalid records of the target are added to the six of the source, 2 + 6 = 8, while the
  // shape, moments and buckets are taken over as they are.
  EXPECT_EQ(8, target.totalFrequency);
  EXPECT_EQ(2, target.nbValidValues);
  EXPECT_EQ(5, target.nbBuckets);
  EXPECT_NE(s.frequencies, target.frequencies);
  EXPECT_EQ((std::vector<long>{0, 1, 1, 0, 0, 0, 0}), histogram(target));
  KROContinuousStatistics partition;
  partition.update(0.0, 0, 2);
  partition.secondPassFrequency = 2;
  EXPECT_EQ(0, partition.mergeWith(s, 1, nullptr, nullptr));
  // In a partition merge the copied total of 6 stands without the target's own 2, and the
  // second-pass counts are added: 2 + 3 = 5.
  EXPECT_EQ(6, partition.totalFrequency);
  EXPECT_EQ(5, partition.secondPassFrequency);
}

// {1, 3} and {3, 9, 12} over [0, 10) in 5 buckets: 5 values, sum 28, mean
// 5.6, squares 244, variance (244 - 28 x 5.6) / 4 = 21.8.
TEST_F(KROContinuousStatisticsTest, MergeAddsMomentsAndRebinsBuckets) {
  KROContinuousStatistics s = completed({1.0, 3.0}, 5, 0, 10);
  const KROContinuousStatistics other = completed({3.0, 9.0, 12.0}, 5, 0, 10);
  EXPECT_EQ(2, s.getSumOfFrequencies(0));  // cached
  EXPECT_EQ(0, s.mergeWith(other, 0, "f", "f"));
  // The sum of 2 cached above must be dropped by the merge, or the old number would be returned
  // here.
  EXPECT_EQ(5, s.getSumOfFrequencies(0));
  EXPECT_EQ(5, s.totalFrequency);
  EXPECT_EQ(5, s.nbValidValues);
  EXPECT_DOUBLE_EQ(28.0, s.valuesSum);
  EXPECT_DOUBLE_EQ(5.6, s.mean);
  EXPECT_DOUBLE_EQ(21.8, s.variance);
  EXPECT_EQ(1.0, s.minimum);
  EXPECT_EQ(12.0, s.maximum);
  EXPECT_EQ(1, s.isComplete);
  EXPECT_EQ((std::vector<long>{0, 1, 2, 0, 0, 1, 1}), histogram(s));
  EXPECT_DOUBLE_EQ(6.0, s.getValuesSum(2L));
  EXPECT_DOUBLE_EQ(18.0, s.getSquaresSum(2L));
  EXPECT_EQ(5, s.getSumOfFrequencies(1));

  // A partition merge combines the histograms and counts their values.
  KROContinuousStatistics p = completed({1.0, 3.0}, 5, 0, 10);
  EXPECT_EQ(0, p.mergeWith(other, 1, nullptr, nullptr));
  // The total and the maximum are still those of p, although 9 and 12 are now in its buckets: a
  // partition merge leaves the first-pass figures alone and takes the valid count from the
  // combined histogram.
  EXPECT_EQ(2, p.totalFrequency);
  EXPECT_EQ(5, p.nbValidValues);
  EXPECT_EQ(3.0, p.maximum);
  EXPECT_EQ((std::vector<long>{0, 1, 2, 0, 0, 1, 1}), histogram(p));

  // Not both complete: moments only.
  KROContinuousStatistics partial(5, 0, 0, 10, KRO_WIDTH_ABSOLUTE);
  partial.update(1.0, 1, 1);
  EXPECT_EQ(0, partial.mergeWith(other, 0, nullptr, nullptr));
  EXPECT_EQ(0, partial.isComplete);
  // The moments still add up, 1 + 3 = 4 valid values, but the buckets keep only the value counted
  // here, since adding a finished histogram to a growing one would mix two states.
  EXPECT_EQ(4, partial.nbValidValues);
  EXPECT_EQ((std::vector<long>{0, 1, 0, 0, 0, 0, 0}), histogram(partial));

  // With itself: everything twice.
  KROContinuousStatistics twice = completed({1.0, 3.0}, 5, 0, 10);
  // Source and target are the same object, so the merge has to read from it while writing to it;
  // counting an already doubled bucket again would give more than 2.
  EXPECT_EQ(0, twice.mergeWith(twice, 0, nullptr, nullptr));
  EXPECT_EQ(4, twice.nbValidValues);
  EXPECT_EQ((std::vector<long>{0, 2, 2, 0, 0, 0, 0}), histogram(twice));
}

// [0, 10) in 5 buckets with {1}, and [-6, 0) in 3 with {-5}: the range grows
// by 3 buckets in front, 1 moves to bucket 4 and -5 lands in bucket 1.
TEST_F(KROContinuousStatisticsTest, MergeExtendsADenseRangeByWholeBuckets) {
  KROContinuousStatistics s = completed({1.0}, 5, 0, 10);
  const KROContinuousStatistics other = completed({-5.0}, 3, -6, 0);
  EXPECT_EQ(0, s.mergeWith(other, 0, nullptr, nullptr));
  EXPECT_DOUBLE_EQ(-6.0, s.lowestLimit);
  EXPECT_DOUBLE_EQ(10.0, s.highestLimit);
  EXPECT_EQ(8, s.nbBuckets);
  EXPECT_EQ((std::vector<long>{0, 1, 0, 0, 1, 0, 0, 0, 0, 0}), histogram(s));
  // The sums move together with the frequencies when buckets are put in front; otherwise bucket 4
  // would count the value 1 but sum to 0.
  EXPECT_DOUBLE_EQ(1.0, s.getValuesSum(4L));
  EXPECT_DOUBLE_EQ(-5.0, s.getValuesSum(1L));
  EXPECT_EQ(-5.0, s.minimum);
}

// Open histograms of width 1: {0.5, 2.5} ranged [0, 3) and {-3.5, 0.2}
// ranged [-4, 1). Merged over [-4, 3) in 7 buckets.
TEST_F(KROContinuousStatisticsTest, MergeOfOpenHistograms) {
  KROContinuousStatistics s(0, 1, 0, 0, KRO_WIDTH_ABSOLUTE);
  s.update(0.5, 1, 1);
  s.update(2.5, 1, 1);
  s.complete();
  KROContinuousStatistics other(0, 1, 0, 0, KRO_WIDTH_ABSOLUTE);
  other.update(-3.5, 1, 1);
  other.update(0.2, 1, 1);
  other.complete();
  // -3.5 falls in open bucket -4 and 0.2 in 0, so the range covers 0 + 4 + 1 = 5 buckets.
  EXPECT_EQ(-4, other.bucketOffset);
  EXPECT_EQ(5, other.nbBuckets);
  EXPECT_EQ(0, s.mergeWith(other, 0, nullptr, nullptr));
  EXPECT_DOUBLE_EQ(-4.0, s.lowestLimit);
  EXPECT_EQ(7, s.nbBuckets);
  EXPECT_EQ(-4, s.bucketOffset);
  // With offset -4, open number b is asked for as b + 5. 0.5 and 0.2 are both in open bucket 0 and
  // meet in bucket 5, 2.5 goes to 7 and -3.5 to 1.
  EXPECT_EQ((std::vector<long>{0, 1, 0, 0, 0, 2, 0, 1, 0}), histogram(s));
  EXPECT_DOUBLE_EQ(0.7, s.getValuesSum(5L));
}

// A merge never widens a range by more than 2^20 buckets.
TEST_F(KROContinuousStatisticsTest, MergeKeepsARangeThatWouldGrowTooFar) {
  KROContinuousStatistics s = completed({1.0}, 5, 0, 10);
  // Reaching down to -1e10 in steps of 2 would take 5e9 more buckets. The range is kept instead,
  // and -5e9 is counted in the bucket below it.
  const KROContinuousStatistics far = completed({-5e9}, 2, -1e10, 0);
  EXPECT_EQ(0, s.mergeWith(far, 0, nullptr, nullptr));
  EXPECT_EQ(5, s.nbBuckets);
  EXPECT_EQ(0.0, s.lowestLimit);
  EXPECT_EQ((std::vector<long>{1, 1, 0, 0, 0, 0, 0}), histogram(s));
}

// ---- Restoring ----------------------------------------------------------

TEST_F(KROContinuousStatisticsTest, RestoringWithTheCompleteFlagCountsTheFrequencies) {
  auto freq = arrayOf<long>({1, 2, 3});
  // Starts at a value no call is expected to return, so a constructor that does not write the
  // result code is noticed.
  short rc = 9;
  KROContinuousStatistics s(rc, 0.5, 2.5, 9.0, nullptr, 17.0, nullptr, 1.0, 2.0, nullptr,
                            freq.get(), 6, "age", 0, 1);
  EXPECT_EQ(0, rc);
  // The valid count was passed as 0; with the complete flag it is taken from the frequencies, 1 +
  // 2 + 3 = 6, and the mean 9 / 6 = 1.5 follows from it.
  EXPECT_EQ(6, s.nbValidValues);
  // Three stored frequencies are one regular bucket and the two outer ones, so the count is the
  // array length less 2.
  EXPECT_EQ(1, s.nbBuckets);
  EXPECT_DOUBLE_EQ(1.0, s.bucketWidth);
  EXPECT_EQ(1, s.isComplete);
  EXPECT_EQ(1, s.momentsFixed);
  EXPECT_DOUBLE_EQ(1.5, s.mean);
  EXPECT_DOUBLE_EQ((17.0 - 9.0 * 1.5) / 5, s.variance);
  EXPECT_EQ((std::vector<long>{1, 2, 3}), histogram(s));
  // A lookup by value: 2.0 is the exclusive highest limit, so it finds the bucket above the range
  // with its 3 members.
  EXPECT_EQ(3, s.getFrequency(2.0));

  // The same figures with a total of 5 are refused. A constructor cannot return an error, so it
  // reports through rc and leaves an object without buckets that can still be asked questions.
  KROContinuousStatistics bad(rc, 0.5, 2.5, 9.0, nullptr, 17.0, nullptr, 1.0, 2.0, nullptr,
                              freq.get(), 5, "age", 0, 1);
  EXPECT_EQ(-2, rc);
  EXPECT_TRUE(logged("2109 (E): Restoring the continuous statistics of field age failed."));
  EXPECT_TRUE(
      logged("2052 (E): The stored bucket frequencies add up to 6, more than the total 5."));
  EXPECT_EQ(nullptr, bad.frequencies);
  EXPECT_EQ(0, bad.getFrequency(1L));
  EXPECT_EQ(0, bad.isComplete);
  EXPECT_DOUBLE_EQ(9.0, bad.valuesSum);  // the moments remain
}

TEST_F(KROContinuousStatisticsTest, RestoringRefusesInconsistentFigures) {
  auto freq = arrayOf<long>({1, 2, 3});
  auto negative = arrayOf<long>({1, -2, 3});
  // Even a histogram without regular buckets has its two outer ones, so one frequency on its own
  // fits no shape.
  auto one = arrayOf<long>({3});
  struct Case {
    const char* what;
    double minimum, maximum, low, high;
    const KROArray<long>* frequencies;
    long total, valid;
    int complete;
    const char* message;
  } cases[] = {
      {"negative total", 0, 1, 0, 1, nullptr, -1, 0, 0,
       "2051 (E): A stored frequency, -1, is negative."},
      {"negative valid", 0, 1, 0, 1, nullptr, 5, -3, 0,
       "2168 (E): The valid count -3 is negative."},
      {"valid above total", 0, 1, 0, 1, nullptr, 5, 6, 0,
       "2169 (E): The valid count 6 is above the total 5."},
      {"inverted limits", 0, 1, 2, 1, nullptr, 5, 5, 0,
       "2103 (E): The lowest limit 2.000000 is not below the highest limit 1.000000."},
      {"NaN limit", 0, 1, kNaN, 1, nullptr, 5, 5, 0, "2103 (E)"},
      {"minimum above maximum", 3, 1, 0, 1, nullptr, 5, 5, 0,
       "2053 (E): The stored minimum 3.000000 is above the maximum 1.000000."},
      {"negative frequency", 0, 1, 0, 1, negative.get(), 9, 2, 0,
       "2051 (E): A stored frequency, -2, is negative."},
      {"a single frequency", 0, 1, 0, 1, one.get(), 9, 3, 0, "2109 (E)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, because several cases share the 2109 line and an earlier one could
    // satisfy the check.
    writeFile(dir->path() + "/msg", "");
    short rc = 0;
    KROContinuousStatistics s(rc, c.minimum, c.maximum, 1.0, nullptr, 1.0, nullptr, c.low, c.high,
                              nullptr, c.frequencies, c.total, "f", c.valid, c.complete);
    EXPECT_EQ(-2, rc);
    EXPECT_TRUE(logged(c.message)) << messages();
    EXPECT_TRUE(logged("2109 (E): Restoring the continuous statistics of field f failed."));
    EXPECT_EQ(nullptr, s.frequencies);
    EXPECT_EQ(0, s.isComplete);
  }
  // Without a field name there is no introduction.
  writeFile(dir->path() + "/msg", "");
  short rc = 0;
  // Without a field name the introduction is left out, but the reason for the refusal is still
  // logged: the frequencies add up to 6 against a total of 2.
  KROContinuousStatistics s(rc, 0, 1, 1, nullptr, 1, nullptr, 0, 1, nullptr, freq.get(), 2, nullptr,
                            2, 1);
  EXPECT_EQ(-2, rc);
  EXPECT_FALSE(logged("2109"));
  EXPECT_TRUE(logged("2052 (E)"));
}

TEST_F(KROContinuousStatisticsTest, RestoringMomentsOnly) {
  short rc = 9;
  // Squares below sum x mean by rounding: the variance is raised to 0.
  KROContinuousStatistics s(rc, 1, 1, 3, nullptr, 2.999999, nullptr, 0, 1, nullptr, nullptr, 4, "f",
                            3, 0);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(1, s.momentsFixed);
  EXPECT_EQ(0, s.isComplete);
  EXPECT_DOUBLE_EQ(1.0, s.mean);
  EXPECT_EQ(0.0, s.variance);
  EXPECT_EQ(nullptr, s.frequencies);
  // An array without elements is treated like a missing histogram: no error, and the complete flag
  // is ignored because there is nothing to be complete.
  auto empty = arrayOf<long>({});
  KROContinuousStatistics e(rc, 1, 1, 3, nullptr, 3, nullptr, 0, 1, nullptr, empty.get(), 4, "f", 3,
                            1);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(nullptr, e.frequencies);
  EXPECT_EQ(0, e.isComplete);
}

TEST_F(KROContinuousStatisticsTest, RestoringExplicitLimitsAndBucketSums) {
  auto limits = arrayOf<double>({0, 1, 5});
  auto freq = arrayOf<long>({1, 2, 3, 4});
  auto vsums = arrayOf<double>({-1, 1, 9, 24});
  auto ssums = arrayOf<double>({1, 0.5, 27, 144});
  short rc = 9;
  KROContinuousStatistics s(rc, -1, 6, 33, vsums.get(), 172.5, ssums.get(), 0, 5, limits.get(),
                            freq.get(), 12, "f", 10, 0);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(2, s.nbBuckets);
  // The buckets are loaded and readable, but the flag was passed as 0, so the object does not
  // count as complete.
  EXPECT_EQ(0, s.isComplete);
  EXPECT_NE(limits.get(), s.bucketLimits);
  EXPECT_EQ((std::vector<long>{1, 2, 3, 4}), histogram(s));
  EXPECT_DOUBLE_EQ(9.0, s.getValuesSum(2L));
  EXPECT_DOUBLE_EQ(144.0, s.getSquaresSum(3L));
  EXPECT_EQ(3, s.getFrequency(4.9));
}

// Stored bucket arrays keep only the buckets with members: a sum given for
// an empty bucket is dropped, entries past a shorter array read 0, and each
// array ends after its last bucket with members.
TEST_F(KROContinuousStatisticsTest, RestoredBucketArraysEndAtTheirLastBucketWithMembers) {
  KROContinuousStatistics s(4, 0, 0, 40, KRO_WIDTH_ABSOLUTE);
  // The total has to be set before set2, which refuses frequencies that add up to more than it;
  // here 3 + 2 = 5 stays below 10.
  s.totalFrequency = 10;
  auto freq = arrayOf<long>({0, 3, 0, 2, 0, 0, 7});  // the 7 is past bucket 5
  auto vsums = arrayOf<double>({0, 1.5, 9, 4});
  ASSERT_EQ(0, s.set2("f", freq.get(), vsums.get(), nullptr));
  ASSERT_NE(nullptr, s.frequencies);
  // The last bucket with members is number 3, so four entries are kept. Numbers 4 and 5 still read
  // as 0 in the histogram check.
  EXPECT_EQ(4, s.frequencies->numberOfElements());
  EXPECT_EQ((std::vector<long>{0, 3, 0, 2, 0, 0}), histogram(s));
  ASSERT_NE(nullptr, s.bucketValuesSums);
  EXPECT_EQ(4, s.bucketValuesSums->numberOfElements());
  // Bucket 2 has no members, so the 9 stored for it is not kept. A sum without a count would
  // distort figures drawn from the bucket.
  EXPECT_EQ(0.0, s.bucketValuesSums->get(2));
  EXPECT_EQ(4.0, s.bucketValuesSums->get(3));
  EXPECT_EQ(nullptr, s.bucketSquaresSums);
  EXPECT_EQ(5, s.nbValidValues);

  auto shortSums = arrayOf<double>({0, 1.5});
  // A second call replaces the arrays of the first one; the value sums set earlier must be gone,
  // not left beside the new frequencies.
  ASSERT_EQ(0, s.set2("f", freq.get(), nullptr, shortSums.get()));
  EXPECT_EQ(nullptr, s.bucketValuesSums);
  ASSERT_NE(nullptr, s.bucketSquaresSums);
  EXPECT_EQ(2, s.bucketSquaresSums->numberOfElements());
}

// Handing the arrays over gives what reading them gives; the dense shapes
// take them, the hashed shape and refused figures leave them to the caller.
TEST_F(KROContinuousStatisticsTest, HandedOverBucketArraysGiveWhatCopiesGive) {
  struct Case {
    const char* what;
    long buckets;  // regular buckets over [0, 10 x buckets)
    std::vector<long> frequencies;
    std::vector<double> sums, squares;
    // The flags withSums and withSquares tell a missing array from an empty one. The flag taken
    // says whether the caller's pointers must be null after the handing-over call.
    bool withSums, withSquares, taken;
    short rc;
  };
  const Case cases[] = {
      {"dense", 4, {0, 3, 0, 2, 0, 0, 7}, {0, 1.5, 9, 4}, {1, 2, 3, 4, 5, 6, 7, 8}, true, true, true, 0},
      {"frequencies only", 4, {1, 0, 0}, {}, {}, false, false, true, 0},
      {"no members", 4, {0, 0}, {5}, {}, true, false, true, 0},
      {"negative", 4, {1, -1}, {}, {}, false, false, false, -2},
      {"above the total", 4, {6, 6}, {}, {}, false, false, false, -2},
      {"hashed", 50, {1, 0, 2}, {1, 2, 3}, {}, true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto make = [&c]() {
      auto s = std::make_unique<KROContinuousStatistics>(c.buckets, 0, 0, 10.0 * c.buckets,
                                                         KRO_WIDTH_ABSOLUTE);
      // Set in both objects, since set2 compares the frequencies with it; the case with 6 + 6 = 12
      // fails for this reason.
      s->totalFrequency = 10;
      return s;
    };
    auto list = [](const std::vector<double>& v) {
      auto a = std::make_unique<KROArray<double>>(0.0, 2);
      for (double x : v) a->addAsLast(x);
      return a;
    };
    auto freq = std::make_unique<KROArray<long>>(0, 2);
    for (long f : c.frequencies) freq->addAsLast(f);
    auto sums = c.withSums ? list(c.sums) : nullptr;
    auto squares = c.withSquares ? list(c.squares) : nullptr;
    // The message lines (without their time lines) logged since from.
    auto logged = [](size_t from) {
      std::istringstream in(messages().substr(from));
      std::string line, texts;
      while (std::getline(in, line)) {
        if (line.find("TID:") == std::string::npos) texts += line + "\n";
      }
      return texts;
    };
    const size_t start = messages().size();
    auto copied = make();
    // The copying call has to come first: it leaves the arrays untouched, whereas the handing-over
    // call may take them from the pointers.
    EXPECT_EQ(c.rc, copied->set2("f", freq.get(), sums.get(), squares.get()));
    const size_t middle = messages().size();
    auto taking = make();
    EXPECT_EQ(c.rc, taking->set2("f", freq, sums, squares));
    // The text since start holds the messages of both calls, the copying one first. Cutting it to
    // the length of the second part compares the messages of the two calls with each other.
    EXPECT_EQ(logged(start).substr(0, logged(middle).size()), logged(middle));
    EXPECT_EQ(c.rc != 0, !logged(middle).empty());
    EXPECT_EQ(c.taken, freq == nullptr);
    if (c.taken) {
      EXPECT_EQ(nullptr, sums);
      EXPECT_EQ(nullptr, squares);
    }
    std::ostringstream a, b;
    a << *copied;
    b << *taking;
    EXPECT_EQ(a.str(), b.str());
    EXPECT_EQ(copied->nbValidValues, taking->nbValidValues);
    EXPECT_EQ(copied->bucketOffset, taking->bucketOffset);
    EXPECT_EQ(copied->sparseBuckets == nullptr, taking->sparseBuckets == nullptr);
    // Null gives -1, so an array that is missing in one object and merely empty in the other shows
    // up as a difference.
    const auto count = [](const auto* array) { return array != nullptr ? array->numberOfElements() : -1; };
    EXPECT_EQ(count(copied->frequencies), count(taking->frequencies));
    EXPECT_EQ(count(copied->bucketValuesSums), count(taking->bucketValuesSums));
    EXPECT_EQ(count(copied->bucketSquaresSums), count(taking->bucketSquaresSums));
    // A later bucket past the end finds nothing left over.
    if (taking->frequencies != nullptr && c.buckets < 42) {
      // Writing at position 7 grows the array past its trimmed end. In the dense case the caller's
      // array had a 7 at position 6, which was cut off; it must not come back when the gap is
      // filled.
      taking->frequencies->replaceAtPosition(7, 1);
      copied->frequencies->replaceAtPosition(7, 1);
      for (long i = 0; i < 8; ++i) EXPECT_EQ(copied->frequencies->get(i), taking->frequencies->get(i)) << i;
    }
  }
}

TEST_F(KROContinuousStatisticsTest, RestoringManyBucketsHashesThem) {
  auto freq = std::make_unique<KROArray<long>>(0, 52);
  // Only the buckets divisible by 3 have members and each count equals its bucket number, so a
  // shifted or swapped bucket is noticed. The 52 entries are 50 regular buckets and the two outer
  // ones.
  for (long i = 0; i < 52; ++i) freq->addAsLast(i % 3 == 0 ? i : 0);
  long total = 0;
  for (long i = 0; i < 52; ++i) total += freq->get(i);
  short rc = 9;
  KROContinuousStatistics s(rc, -2.5, 47.5, 0, nullptr, 0, nullptr, 0, 50, nullptr, freq.get(),
                            total, "f", 0, 1);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(50, s.nbBuckets);
  ASSERT_NE(nullptr, s.sparseBuckets);
  EXPECT_EQ(-3, s.bucketOffset);  // open bucket of the minimum
  for (long b = 0; b < 52; ++b) {
    SCOPED_TRACE(b);
    // The stored order is by bucket number, so reading by number must give the array back in spite
    // of the offset of -3 used inside the table.
    EXPECT_EQ(freq->get(b), s.getFrequency(b));
  }
  EXPECT_EQ(6, s.getFrequency(5.5));  // bucket 6 is [5, 6)
  EXPECT_EQ(total, s.getSumOfFrequencies(1));
}

// Histograms without regular buckets read back as written.
TEST_F(KROContinuousStatisticsTest, RestoringTwoBucketsWithoutRegularOnes) {
  auto freq = arrayOf<long>({4, 6});
  short rc = 9;
  KROContinuousStatistics plain(rc, 0, 3, 10, nullptr, 20, nullptr, 1, 2, nullptr, freq.get(), 10,
                                "f", 0, 1);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(0, plain.nbBuckets);
  EXPECT_EQ(0.0, plain.bucketWidth);
  // With no regular bucket the two entries are below and above, at numbers 0 and 1. There is no
  // width to derive, so it stays 0 and is not the result of a division by zero.
  EXPECT_EQ((std::vector<long>{4, 6}), histogram(plain));

  auto limit = arrayOf<double>({5});
  KROContinuousStatistics oneLimit(rc, 0, 9, 50, nullptr, 300, nullptr, 0, 0, limit.get(),
                                   freq.get(), 10, "f", 0, 1);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(0, oneLimit.nbBuckets);
  EXPECT_EQ((std::vector<long>{4, 6}), histogram(oneLimit));
  // A single limit splits the values in two, and the limit itself belongs to the upper part.
  EXPECT_EQ(0, bucketOf(oneLimit, 4.9));
  EXPECT_EQ(1, bucketOf(oneLimit, 5.0));

  // set into a shape of one explicit limit, and counting there.
  KROContinuousStatistics s(limit.get(), KRO_WIDTH_ABSOLUTE);
  EXPECT_EQ(0, s.set("f", 10, 0, 0, 9, 50, 300, freq.get(), nullptr, nullptr));
  EXPECT_EQ((std::vector<long>{4, 6}), histogram(s));
  EXPECT_EQ(1, s.isComplete);
  // The shape of one limit survives the reset, and counting again uses the same rule: 7.0 is above
  // 5 and falls in bucket 1.
  s.resetAll();
  s.update(7.0, 1, 1);
  s.complete();
  EXPECT_EQ((std::vector<long>{0, 1}), histogram(s));
  EXPECT_EQ(0, s.nbBuckets);
}

// set into 5 buckets over [0, 10): 10 values, sum 30, squares 120, so mean 3
// and variance (120 - 90) / 9.
TEST_F(KROContinuousStatisticsTest, SetLoadsFiguresIntoTheCurrentShape) {
  KROContinuousStatistics s(5, 0, 0, 10, KRO_WIDTH_ABSOLUTE);
  // A value counted beforehand, to show that set replaces the figures: a total of 13 or a maximum
  // of 99 would mean they had been added.
  s.update(99.0, 1, 1);
  auto freq = arrayOf<long>({0, 2, 3, 0, 4, 1, 0});
  auto vsums = arrayOf<double>({0, 2, 9, 0, 15, 4});
  EXPECT_EQ(0, s.set("f", 12, 0, 1, 9, 30, 120, freq.get(), vsums.get(), nullptr));
  EXPECT_EQ(12, s.totalFrequency);
  EXPECT_EQ(10, s.nbValidValues);  // from the frequencies
  EXPECT_DOUBLE_EQ(3.0, s.mean);
  EXPECT_DOUBLE_EQ(30.0 / 9, s.variance);
  EXPECT_EQ(1, s.isComplete);
  EXPECT_EQ((std::vector<long>{0, 2, 3, 0, 4, 1, 0}), histogram(s));
  EXPECT_DOUBLE_EQ(15.0, s.getValuesSum(4L));
  EXPECT_EQ(nullptr, s.bucketSquaresSums);
  // No square sums were handed over, so the read gives 0 and does not follow the missing array.
  EXPECT_EQ(0.0, s.getSquaresSum(4L));

  auto many = arrayOf<long>({5, 5, 5});
  EXPECT_EQ(-2, s.set("f", 12, 0, 1, 9, 30, 120, many.get(), nullptr, nullptr));
  EXPECT_TRUE(
      logged("2052 (E): The stored bucket frequencies add up to 15, more than the total 12."));
  EXPECT_EQ(nullptr, s.frequencies);
  // The value sums of the earlier successful call are dropped along with the frequencies, so a
  // refused load leaves no sums that belong to other counts.
  EXPECT_EQ(nullptr, s.bucketValuesSums);
  EXPECT_EQ(0, s.isComplete);

  // The object can be loaded again after a refusal. Without frequencies the valid count is the 4
  // that is passed, giving the mean 8 / 4 = 2.
  EXPECT_EQ(0, s.set("f", 4, 4, 1, 3, 8, 18, nullptr, nullptr, nullptr));
  EXPECT_DOUBLE_EQ(2.0, s.mean);
  EXPECT_EQ(nullptr, s.frequencies);
}

}  // namespace
