// Quantile results: the checks of their figures against the owner and its
// field, adding to and leaving the owner, and the text form.
#include "libdatacore/results/KRODQuantileResult.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/results/KRODDescrStatsQuantResult.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;
using Reals = std::vector<double>;

// Appends the values in order, so index 0 is the first. An empty list gives an array without
// elements, not a null pointer, and the tests treat those as two different inputs.
std::unique_ptr<KROArray<double>> arrayOf(const Reals& values) {
  auto a = std::make_unique<KROArray<double>>(0.0, 2);
  for (double v : values) a->addAsLast(v);
  return a;
}

// Gives each test a fresh owner whose one continuous field, "age", has the extremes 18 and 90 that
// the range checks compare with. owner is declared last and so is destroyed first, while fields
// and msgs still exist.
class QuantileResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // age: minimum 18, maximum 90.
    KRONumericField* age = fields.continuous("age", 4, 0, 100, {18, 30, 41, 55, 90});
    KROTestField* region = fields.categorical("region", {"north", "south"});
    auto n = kroListOf<KRONumericField*>({age});
    auto d = kroListOf<KROField*>({region});
    ASSERT_EQ(owner.initialize(n.get(), d.get(), nullptr, nullptr), 0);
    owner.updateName("R");
  }

  // Takes the message numbers since the last take, in the order they were reported, so a test can
  // compare the whole sequence and would notice an extra message.
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  KROTestMessages msgs;
  KROStatsFields fields;
  KRODDescrStatsQuantResult owner;
};

// Follows one result from acceptance to deletion, with a refused duplicate in between. The
// duplicate has to come while q is still listed, as that is what makes its field name taken.
TEST_F(QuantileResultTest, AcceptedResultJoinsItsOwnerAndWritesItsTextForm) {
  auto limits = arrayOf({25, 50, 75});
  auto quantiles = arrayOf({30, 41, 55});
  auto low = arrayOf({18, 19});
  auto high = arrayOf({88, 90});
  // 5 is neither the 0 of success nor the -2 of failure, so the check of rc proves that the
  // constructor sets it.
  short rc = 5;
  // Held by a plain pointer because an accepted result belongs to its owner's list; a smart
  // pointer here would claim it a second time.
  auto* q = new KRODQuantileResult(rc, &owner, "age", limits.get(), quantiles.get(), low.get(),
                                   high.get());
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(q->owner, &owner);
  EXPECT_EQ(owner.getQuantileResult("age"), q);
  EXPECT_NE(q->quantileLimits, limits.get());  // copies
  std::ostringstream out;
  q->save(out);
  // After the name come limits, quantiles, low values and high values, one line each: the element
  // count, a 0, then the elements. The limits 25, 50, 75 thus become "3 0 25 50 75".
  EXPECT_EQ(out.str(), "age\n3 0 25 50 75\n3 0 30 41 55\n2 0 18 19\n2 0 88 90\n");

  // A second one for the field is refused and stays its creator's.
  std::unique_ptr<KRODQuantileResult> again(
      new KRODQuantileResult(rc, &owner, "age", limits.get(), nullptr, nullptr, nullptr));
  EXPECT_EQ(rc, -2);
  // With no owner set, the smart pointer can delete the refused result while q stays in the list,
  // as the next check shows.
  EXPECT_EQ(again->owner, nullptr);
  EXPECT_EQ(owner.getQuantileResult("age"), q);
  // Nothing was taken before this point, so the single number also shows that accepting q reported
  // no message.
  EXPECT_EQ(reported(), Numbers{2160});

  // Deleting an added one takes it out of the list.
  delete q;
  EXPECT_EQ(owner.getQuantileResult("age"), nullptr);
  EXPECT_EQ(owner.quantileResults->numberOfElements(), 0);
}

// Each row breaks one rule or sits just inside it. Limits must not be negative and must rise
// strictly, while quantiles may repeat but not fall, so 30, 30, 55 passes and 41, 30, 55 does not.
// Values equal to the extremes 18 and 90 are accepted. For "height" the owner has no extremes to
// compare with, so 300 and 500 pass, yet 95 followed by 30 is still refused.
TEST_F(QuantileResultTest, FiguresAreCheckedInOrder) {
  const struct {
    const char* what;
    const char* field;
    Reals limits, quantiles, low, high;
    // Passes a null pointer in place of the quantile array. Three limits with no quantiles are
    // accepted, whereas three limits with two quantiles fail the count check.
    bool noQuantiles;
    long msgNo;  // 0: accepted
    // Texts that must occur somewhere in the message; their order is not checked.
    std::vector<std::string> arguments;
  } cases[] = {
      {"equal limits", "age", {25, 25}, {30, 40}, {}, {}, false, 2153, {"age", "25", "25"}},
      {"a negative limit", "age", {-5, 50}, {30, 40}, {}, {}, false, 2152, {"age", "-5"}},
      {"equal quantiles", "age", {25, 50, 75}, {30, 30, 55}, {}, {}, false, 0, {}},
      {"falling quantiles", "age", {25, 50, 75}, {41, 30, 55}, {}, {}, false, 2155,
       {"age", "41", "30"}},
      {"a quantile above the maximum", "age", {25, 50, 95}, {30, 41, 95}, {}, {}, false, 2157,
       {"age", "95", "90"}},
      {"a quantile below the minimum", "age", {5, 50}, {10, 41}, {}, {}, false, 2156,
       {"age", "10", "18"}},
      {"a low value below the minimum", "age", {}, {}, {17.5}, {}, true, 2158,
       {"age", "17.5", "18"}},
      {"a high value above the maximum", "age", {}, {}, {18}, {88, 91}, true, 2159,
       {"age", "91", "90"}},
      {"the extremes themselves", "age", {0, 100}, {18, 90}, {18}, {90}, false, 0, {}},
      {"three limits, two quantiles", "age", {25, 50, 75}, {30, 41}, {}, {}, false, 2154,
       {"age", "3", "2"}},
      {"limits without quantiles", "age", {25, 50, 75}, {}, {}, {}, true, 0, {}},
      {"a field the owner does not have", "height", {25, 50}, {95, 300}, {1}, {500}, false, 0, {}},
      {"... passes the order checks only", "height", {25, 50}, {95, 30}, {}, {}, false, 2155,
       {"height", "95", "30"}},
      {"no field name", nullptr, {25}, {30}, {}, {}, false, 2151, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto limits = arrayOf(c.limits);
    auto quantiles = arrayOf(c.quantiles);
    auto low = arrayOf(c.low);
    auto high = arrayOf(c.high);
    short rc = 5;
    // The smart pointer suits both outcomes: a refused result was never handed over, and an
    // accepted one takes itself off the owner's list when deleted. Without that removal the next
    // accepted "age" row would be refused as a duplicate.
    std::unique_ptr<KRODQuantileResult> q(new KRODQuantileResult(
        rc, &owner, c.field, limits.get(), c.noQuantiles ? nullptr : quantiles.get(), low.get(),
        high.get()));
    // Taken once per row, so that the number and the arguments are read from the same text and the
    // next row starts with no messages.
    const std::string text = msgs.take();
    if (c.msgNo == 0) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(q->owner, &owner);
      EXPECT_TRUE(KROTestMessages::numbers(text).empty()) << text;
      continue;  // q leaves the owner when it goes
    }
    EXPECT_EQ(rc, -2);
    EXPECT_EQ(q->owner, nullptr);
    EXPECT_EQ(q->fieldName, nullptr);  // nothing kept
    // Exactly one number is expected, so checking stops at the first rule that fails.
    EXPECT_EQ(KROTestMessages::numbers(text), Numbers{c.msgNo});
    for (const std::string& a : c.arguments) EXPECT_NE(text.find(a), std::string::npos) << a;
  }
  // Shows that accepted rows have all left the list and that no refused row was put into it.
  EXPECT_EQ(owner.quantileResults->numberOfElements(), 0);
}

TEST_F(QuantileResultTest, EmptyArraysAreKeptAsMissingOnes) {
  auto empty = arrayOf({});
  auto limits = arrayOf({25, 50});
  short rc = 5;
  auto* q = new KRODQuantileResult(rc, &owner, "age", limits.get(), nullptr, empty.get(), nullptr);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(q->quantileValues, nullptr);
  EXPECT_EQ(q->lowExtremeValues, nullptr);
  std::ostringstream out;
  q->save(out);
  // The three -1 lines come from a null, an empty and another null array, so the text form no
  // longer tells these inputs apart.
  EXPECT_EQ(out.str(), "age\n2 0 25 50\n-1\n-1\n-1\n");
  // q belongs to owner now.
}

TEST_F(QuantileResultTest, OwnerAndItsStatisticsAreNeeded) {
  auto limits = arrayOf({25});
  short rc = 5;
  // An automatic object works here, as does early below, because a refused result joins no list
  // that would delete it.
  KRODQuantileResult orphan(rc, nullptr, "age", limits.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(rc, -2);
  KRONumericField* open = fields.continuous("x", 4, 0, 100, {1, 2}, false);
  KRODDescrStatsQuantResult incomplete;
  auto n = kroListOf<KRONumericField*>({open});
  open->continuousStatistics->countInFirstPass = 1;  // accepted by initialize
  ASSERT_EQ(incomplete.initialize(n.get(), nullptr, nullptr, nullptr), 0);
  // initialize took this owner, but its field's statistics are still open, and the result is
  // refused with a number different from that for a null owner.
  KRODQuantileResult early(rc, &incomplete, "x", limits.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(reported(), (Numbers{2150, 2026}));
}

// Reading tolerates a blank line before the name, a blank after it and a last line without line
// feed. -1 gives a null array, but "0 0" gives an existing array with no elements, unlike the
// constructor that takes arrays, which turns an empty one into null.
TEST_F(QuantileResultTest, TextFormReadsBack) {
  std::istringstream in("\nage \n3 0 25 50 75\n-1\n0 0\n2 0 88 90");
  short rc = 5;
  auto* q = new KRODQuantileResult(rc, &owner, in);
  ASSERT_EQ(rc, 0);
  EXPECT_STREQ(q->fieldName, "age");
  ASSERT_NE(q->quantileLimits, nullptr);
  EXPECT_EQ(q->quantileLimits->numberOfElements(), 3);
  EXPECT_EQ(q->quantileLimits->get(2), 75);
  EXPECT_EQ(q->quantileValues, nullptr);
  ASSERT_NE(q->lowExtremeValues, nullptr);
  EXPECT_EQ(q->lowExtremeValues->numberOfElements(), 0);
  EXPECT_EQ(q->highExtremeValues->get(1), 90);
  EXPECT_EQ(owner.getQuantileResult("age"), q);

  // Cut short: nothing is checked or added.
  std::istringstream cut("\nage\n3 0 25 50");
  std::unique_ptr<KRODQuantileResult> partial(new KRODQuantileResult(rc, &owner, cut));
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(partial->owner, nullptr);
  // "age" is still taken by q, so an attempt to add the partial result would have reported 2160.
  // No message at all shows that reading stopped before that step.
  EXPECT_TRUE(reported().empty());
}

}  // namespace
