// Field lookup by name, copying value ranges and statistics between fields,
// and the round default histogram limits.
#include "cluster/kroModelFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestCountedFields.h"
#include "tests/support/KROTestMessages.h"

namespace {

// The null entry at position 1 has to be stepped over, and of the two AGE entries, at 0 and 3, the
// first one wins.
TEST(kroModelFields, LookupFindsTheFirstFieldOfTheName) {
  KROTestMessages messages;
  KROStatsFields f;
  // The 2 given here does not cap the list: four entries follow, at positions 0 to 3.
  KROArray<KRONumericField*> nums(nullptr, 2);
  nums.addAsLast(f.continuous("AGE", 2, 0, 1, {}));
  nums.addAsLast(nullptr);
  nums.addAsLast(f.continuous("INCOME", 2, 0, 1, {}));
  nums.addAsLast(f.continuous("AGE", 2, 0, 1, {}));
  long index = 7;
  findNumField("INCOME", &nums, index);
  EXPECT_EQ(index, 2);
  findNumField("AGE", &nums, index);
  EXPECT_EQ(index, 0);
  findNumField("age", &nums, index);  // names compare byte for byte
  EXPECT_EQ(index, -1);
  // In the quiet form a null name or a null list counts as not found: index becomes -1 and no
  // message is issued.
  findNumField(nullptr, &nums, index);
  EXPECT_EQ(index, -1);
  findNumField("AGE", nullptr, index);
  EXPECT_EQ(index, -1);
  // The form without an index returns a status, not a position: INCOME stands at 2 and the answer
  // is still 0.
  EXPECT_EQ(findNumField("INCOME", &nums), 0);
  EXPECT_TRUE(messages.take().empty());

  // The reporting forms: 3113 with the name; the index stays.
  index = 7;
  EXPECT_EQ(findContField("INCOME", &nums, index), 0);
  EXPECT_EQ(index, 2);
  // On failure index keeps the 2 of the lookup before, where the quiet form would have set it to
  // -1.
  EXPECT_EQ(findContField("HEIGHT", &nums, index), -2);
  EXPECT_EQ(index, 2);
  std::string text = messages.take();
  EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{3113});
  EXPECT_NE(text.find("HEIGHT"), std::string::npos) << text;
  EXPECT_EQ(findNumField("HEIGHT", &nums), -2);

  KROArray<KROCategoricalField*> cats(nullptr, 2);
  cats.addAsLast(kroCountedCategorical(f, "COLOR", {}));
  findCatField("COLOR", &cats, index);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(findCatField("COLOR", &cats), 0);
  EXPECT_EQ(findCatField("SHAPE", &cats), -2);
  // This list mixes categorical and numeric fields through their common base. INCOME moves from
  // position 2 in nums to position 1 here, and AGE is left out so that its lookup fails.
  KROArray<KROField*> disc(nullptr, 2);
  disc.addAsLast(cats.get(0));
  disc.addAsLast(nums.get(2));
  EXPECT_EQ(findDiscField("INCOME", &disc, index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(findDiscField("AGE", &disc, index), -2);
  EXPECT_EQ(index, 1);
  // One message each for the later HEIGHT lookup, SHAPE and AGE; that of the first HEIGHT lookup
  // went with the take() above.
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), (std::vector<long>{3113, 3113, 3113}));
}

TEST(kroModelFields, CopiesValueRangesAndStatisticsFromTheFieldOfTheSameName) {
  KROStatsFields f;
  KROArray<KROCategoricalField*> cats(nullptr, 2);
  // OTHER stands first with a single value, so a copy that took the first field instead of the
  // matching one would show as 1 value, not 2.
  cats.addAsLast(kroCountedCategorical(f, "OTHER", {"z"}));
  // Three records with two distinct values: the target must end up with 2 values and a frequency
  // sum of 3.
  cats.addAsLast(kroCountedCategorical(f, "COLOR", {"red", "blue", "red"}));
  KROCategoricalField* target = f.keep(new KROCategoricalField("COLOR", 10, KRO_FIELD_CATEGORICAL));
  EXPECT_EQ(setCatStatistics(target, &cats, 1), 0);
  EXPECT_EQ(target->numberOfValues(), 2);
  ASSERT_NE(target->discreteStatistics, nullptr);
  EXPECT_EQ(target->discreteStatistics->getSumOfFrequencies(), 3);
  // Without statistics only the value range; a name not in the list copies
  // nothing.
  KROCategoricalField* plain = f.keep(new KROCategoricalField("COLOR", 10, KRO_FIELD_CATEGORICAL));
  setCatStatistics(plain, &cats, 0);
  EXPECT_EQ(plain->numberOfValues(), 2);
  EXPECT_EQ(plain->discreteStatistics, nullptr);
  KROCategoricalField* stranger = f.keep(new KROCategoricalField("SHAPE", 10, KRO_FIELD_CATEGORICAL));
  // A name that is not found is no error here: the result is 0, unlike the -2 of the reporting
  // lookups.
  EXPECT_EQ(setCatStatistics(stranger, &cats, 1), 0);
  EXPECT_EQ(stranger->numberOfValues(), 0);

  KROArray<KRONumericField*> nums(nullptr, 2);
  // The repeated 5 is one value but two records, hence 3 values with 9 at position 2, and a
  // frequency sum of 4.
  nums.addAsLast(f.discreteNumeric("N", {1, 5, 5, 9}));
  KRONumericField* n = f.keep(new KRONumericField("N", 0, KRO_FIELD_DISCRETE_NUMERIC));
  setNumStatistics(n, &nums, 1);
  // The returned array is the caller's to delete, which the unique_ptr does.
  std::unique_ptr<KROArray<double>> values(n->getAllRealValues());
  ASSERT_NE(values, nullptr);
  ASSERT_EQ(values->numberOfElements(), 3);
  EXPECT_EQ(values->get(2), 9.0);
  EXPECT_EQ(n->discreteStatistics->getSumOfFrequencies(), 4);

  KROArray<KRONumericField*> conts(nullptr, 2);
  conts.addAsLast(f.continuous("X", 4, 0.0, 8.0, {1.0, 3.0}));
  // The target differs from the source in bucket count and in both limits, so each of the shape
  // checks below proves a copy. The count of valid values stays 0 until the call with flag 1
  // brings over the source's two.
  KRONumericField* x = f.continuous("X", 2, 10.0, 20.0, {});
  setContStatistics(x, &conts, 0);  // the shape only
  EXPECT_EQ(x->continuousStatistics->nbBuckets, 4);
  EXPECT_EQ(x->continuousStatistics->lowestLimit, 0.0);
  EXPECT_EQ(x->continuousStatistics->highestLimit, 8.0);
  EXPECT_EQ(x->continuousStatistics->nbValidValues, 0);
  setContStatistics(x, &conts, 1);  // the whole statistics
  EXPECT_EQ(x->continuousStatistics->nbValidValues, 2);
}

TEST(kroModelFields, DefaultLimitsAreRoundAndDropBucketsAboveTheRange) {
  // No values are added to these statistics; mean and variance are set by hand and momentsFixed is
  // set with them.
  KROContinuousStatistics s(10, 10.0, 0.0, 100.0, KRO_WIDTH_ABSOLUTE);
  s.mean = 50.0;
  s.variance = 100.0;
  s.momentsFixed = 1;
  double low = 0.0, high = 0.0;
  // The standard deviation is the root of 100, that is 10, so 30 to 70 is the mean plus and minus
  // two of them. Eight buckets of width 5 starting at 30 end exactly at 70.
  computeContinuousDefaults(&s, &low, &high);
  // Range 30 .. 70; width 4 rounds to 5; 10 buckets reach 80, two drop.
  EXPECT_DOUBLE_EQ(low, 30.0);
  EXPECT_DOUBLE_EQ(high, 70.0);
  EXPECT_EQ(s.nbBuckets, 8);

  // No spread, or no buckets: the limits as they are.
  KROContinuousStatistics flat(10, 10.0, 0.0, 100.0, KRO_WIDTH_ABSOLUTE);
  flat.mean = 50.0;
  flat.momentsFixed = 1;
  // low and high still hold 30 and 70 from the call above, so 0 and 100 show that the limits are
  // written in this case too.
  computeContinuousDefaults(&flat, &low, &high);
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(high, 100.0);
  EXPECT_EQ(flat.nbBuckets, 10);

  // A width lost in rounding against huge limits ends with one bucket.
  KROContinuousStatistics huge(4, 1.0, 1e20, 1e20 + 4e5, KRO_WIDTH_ABSOLUTE);
  huge.mean = 1e20;
  huge.variance = 1e-6;
  huge.momentsFixed = 1;
  // The caller may pass null for a limit it does not want.
  computeContinuousDefaults(&huge, &low, nullptr);
  EXPECT_GE(huge.nbBuckets, 1);
}

}  // namespace
