// Text form of numeric arrays: "count init e1 ...", "-1" for a missing
// array, the version-1 variant, reals that must read back exactly, and
// counts that promise more than the text holds.
#include "libdatacore/foundation/KROArrayIO.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>
#include <string>

#include "libdatacore/results/KRO_WeightingType.h"

namespace {

TEST(KROArrayIO, SaveNumeric) {
  KROArray<double> reals(0.0, 2);
  reals.addAsLast(1.5);
  reals.addAsLast(2);
  KROArray<double> empty(0.0, 2);
  KROArray<KRO_WeightingType> types(KRO_WEIGHTING_NONE, 2);
  types.addAsLast(KRO_WEIGHTING_PROB);
  types.addAsLast(KRO_WEIGHTING_COMP_PROB);

  std::ostringstream out;
  KROArrayIO<double>::saveNumeric(out, &reals);
  KROArrayIO<double>::saveNumeric(out, nullptr);
  KROArrayIO<double>::saveNumeric(out, &empty);
  KROArrayIO<KRO_WeightingType>::saveNumeric(out, &types);
  EXPECT_EQ(out.str(), "2 0 1.5 2\n-1\n0 0\n2 0 2 4\n");
}

TEST(KROArrayIO, LoadNumeric) {
  std::istringstream in("0 5\n-1 7\n3 -1 4 5 6\n");
  KROArray<long>* empty = KROArrayIO<long>::loadNumeric(in);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->numberOfElements(), 0);
  EXPECT_EQ(empty->initValue(), 5);
  EXPECT_EQ(KROArrayIO<long>::loadNumeric(in), nullptr);
  long next = 0;
  in >> next;  // nothing after -1 was read
  EXPECT_EQ(next, 7);
  KROArray<long>* three = KROArrayIO<long>::loadNumeric(in);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->numberOfElements(), 3);
  EXPECT_EQ(three->initValue(), -1);
  EXPECT_EQ(three->get(2), 6);
  EXPECT_TRUE(in.good());
  delete empty;
  delete three;
}

TEST(KROArrayIO, RealsRoundTripAtPrecision16) {
  KROArray<double> a(DBL_MAX, 2);
  a.addAsLast(-DBL_MAX);
  a.addAsLast(0.1);
  a.addAsLast(1.234567890123456e-300);
  a.addAsLast(-0.0);
  std::ostringstream out;
  out.precision(16);
  KROArrayIO<double>::saveNumeric(out, &a);
  EXPECT_EQ(out.str().substr(0, 25), "4 1.797693134862316e+308 ");
  std::istringstream in(out.str());
  KROArray<double>* back = KROArrayIO<double>::loadNumeric(in);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(back->initValue(), DBL_MAX);
  EXPECT_EQ(back->get(0), -DBL_MAX);
  EXPECT_EQ(back->get(1), 0.1);
  EXPECT_EQ(back->get(2), 1.234567890123456e-300);
  EXPECT_EQ(back->numberOfElements(), 4);
  delete back;
}

// Values outside the five weighting types (the init value included) read
// as none.
TEST(KROArrayIO, WeightingTypesOutsideTheKnownOnesReadAsNone) {
  std::istringstream in("4 7 1 4 9 -1");
  KROArray<KRO_WeightingType>* a = KROArrayIO<KRO_WeightingType>::loadNumeric(in);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->initValue(), KRO_WEIGHTING_NONE);
  ASSERT_EQ(a->numberOfElements(), 4);
  EXPECT_EQ(a->get(0), KRO_WEIGHTING_INFO);
  EXPECT_EQ(a->get(1), KRO_WEIGHTING_COMP_PROB);
  EXPECT_EQ(a->get(2), KRO_WEIGHTING_NONE);
  EXPECT_EQ(a->get(3), KRO_WEIGHTING_NONE);
  EXPECT_FALSE(in.fail());
  delete a;
}

// A count from a file is not trusted: the array holds what is there and
// the stream's state tells the caller that the text ended early.
TEST(KROArrayIO, CountLargerThanTextFailsTheStream) {
  std::istringstream in("2000000000000 0 1 2");
  KROArray<double>* a = KROArrayIO<double>::loadNumeric(in);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(a->numberOfElements(), 2);
  EXPECT_LE(a->size(), 1024);
  delete a;

  std::istringstream bad("2 0 1 x");
  a = KROArrayIO<double>::loadNumeric(bad);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(bad.fail());
  EXPECT_EQ(a->numberOfElements(), 1);
  delete a;

  std::istringstream noCount("x 1");
  EXPECT_EQ(KROArrayIO<long>::loadNumeric(noCount), nullptr);
}

TEST(KROArrayIO, LoadBasicReadsInitFirst) {
  KROArray<double>* a = new KROArray<double>(1.0, 2);  // replaced (and freed)
  std::istringstream in("5 2 1 2\n0 -1\n");
  KROArrayIO<double>::loadBasic(in, a);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->initValue(), 5.0);
  EXPECT_EQ(a->numberOfElements(), 2);
  EXPECT_EQ(a->get(1), 2.0);
  KROArrayIO<double>::loadBasic(in, a);  // negative count: no array
  EXPECT_EQ(a, nullptr);
}

}  // namespace
