#include "libdatacore/datamodel/KROContinuousStatistics.h"

#include <gtest/gtest.h>

namespace {

TEST(KROContinuousStatistics, DefaultObjectCountsMomentsOnly) {
  KROContinuousStatistics s;
  EXPECT_EQ(10, s.nbBuckets);
  EXPECT_EQ(1, s.bucketOffset);
  EXPECT_EQ(-1, s.cachedSumOfFrequencies);
  EXPECT_EQ(0, s.freqInFirstPass());
  s.update(2.0, 1, 1);
  s.update(4.0, 1, 1);
  EXPECT_EQ(nullptr, s.frequencies);
  EXPECT_DOUBLE_EQ(3.0, s.getMean());
}

}  // namespace
