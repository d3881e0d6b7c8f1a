// The F-test: its distribution function against high-precision values, the
// statistic and probability, the fields a descriptive-statistics result
// offers to it, the pair cursor, and the report.
//
// Reference values come from scripts/fit_polynomials.py --references
// (50-digit arithmetic).
#include "libdatacore/results/KRODFTestResult.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

TEST(FTestFunctions, DistributionFunctionMatchesHighPrecisionValues) {
  // The first row can be checked by hand: x = 4*3 / (4*3 + 6) = 2/3, and the binomial sum for 4
  // and 6 degrees of freedom gives 72/81 = 8/9. The rows behind the cut-off comment have tolerance
  // 0.0, so they must give exactly 0 or 1.
  const struct {
    double f;
    long m, n;
    double p, tolerance;
  } cases[] = {
      {3.0, 4, 6, 0.8888888888888888, 1e-15},   // even, even
      {161.4476387, 1, 1, 0.95, 1e-9},          // odd, odd
      {0.5, 3, 5, 0.30154736269507583, 1e-13},
      {2.5, 7, 4, 0.80331976739623104, 1e-13},  // odd, even
      {1.7, 10, 10, 0.79209542555566677, 1e-13},
      {4.2, 2, 9, 0.94852223591960429, 1e-13},  // even, odd
      {1.2, 15, 30, 0.67609713948095116, 1e-13},
      {1.0, 100, 2, 0.37152788212696184, 1e-13},
      {0.8, 5, 5, 0.40626706537206168, 1e-13},
      {3.5, 1, 20, 0.92392597595481908, 1e-13},
      // Cut-offs.
      {20.0, 30, 30, 1.0, 0.0},
      {5e-8, 3, 4, 0.0, 0.0},
      {700000.0, 1, 1, 1.0, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(KRODFTestResult::fpcum(c.f, c.m, c.n), c.p, c.tolerance)
        << c.f << " " << c.m << " " << c.n;
  }
  EXPECT_EQ(KROS_MIN_SQRT_DBL, std::sqrt(DBL_MIN));
}

class FTestTest : public ::testing::Test {
 protected:
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  // The tests reuse one result object, so reinit comes first to drop what the previous case left;
  // the names and inputs are stored after it because computeFTest works from them.
  static void set(KRODFTestResult& r, double v1, long n1, double v2, long n2) {
    r.reinit();
    r.setNumFieldName(1, "one");
    r.setNumFieldName(2, "two");
    r.variance1 = v1;
    r.count1 = n1;
    r.variance2 = v2;
    r.count2 = n2;
  }

  KROTestMessages msgs;
  KROStatsFields fields;
};

TEST_F(FTestTest, StatisticAndTwoSidedProbability) {
  KRODFTestResult r;
  // Equal variances with m much larger than n: the doubled tail (1.257)
  // is capped.
  set(r, 2.0, 101, 2.0, 3);
  // Both variances are 2.0, so the statistic is 1 with 100 and 2 degrees of freedom. The
  // distribution value is 0.3715, and 2 * (1 - 0.3715) = 1.257 is no probability, hence the limit
  // of 1.
  ASSERT_EQ(r.computeFTest(), 0);
  EXPECT_EQ(r.fStatistic, 1.0);
  EXPECT_EQ(r.probability, 1.0);
  EXPECT_EQ(r.isValid, 1);

  // The larger variance is the numerator whichever field holds it.
  set(r, 2.25, 21, 4.5, 11);
  // 4.5 / 2.25 = 2, so field two is the numerator with 10 degrees of freedom and field one the
  // denominator with 20. The degrees of freedom asked for below still follow the field number, not
  // the role in the quotient.
  ASSERT_EQ(r.computeFTest(), 0);
  EXPECT_EQ(r.fStatistic, 2.0);
  EXPECT_NEAR(r.probability, 2 * (1 - 0.91021728515625), 1e-14);
  EXPECT_EQ(r.getDegreeOfFreedom(1), 20);
  EXPECT_EQ(r.getDegreeOfFreedom(2), 10);
  // A field number other than 1 or 2 gives 0 or null instead of an error.
  EXPECT_EQ(r.getDegreeOfFreedom(3), 0);
  EXPECT_EQ(r.getVariance(0), 0.0);
  EXPECT_EQ(r.getNumFieldName(3), nullptr);

  // Fields that cannot be tested: -2, reported only when tracing.
  const struct {
    double v1;
    long n1;
    double v2;
    long n2;
  } bad[] = {{1.0, 1, 1.0, 5}, {1.0, 5, 1.0, 0}, {0.0, 5, 1.0, 5}, {1.0, 5, 0.0, 5}};
  // The four bad inputs run twice, first silent and then traced, so eight failures leave four
  // messages: 2172 for the two counts below 2 and 2173 for the two zero variances.
  for (int tracing = 0; tracing <= 1; ++tracing) {
    KROMsg::cvTraceLevel = tracing;
    for (const auto& b : bad) {
      set(r, b.v1, b.n1, b.v2, b.n2);
      EXPECT_EQ(r.computeFTest(), -2);
      EXPECT_EQ(r.isValid, 0);
    }
  }
  KROMsg::cvTraceLevel = 0;
  const std::string text = msgs.take();
  EXPECT_EQ(KROTestMessages::numbers(text), (Numbers{2172, 2172, 2173, 2173}));
  EXPECT_NE(text.find("Field one has fewer"), std::string::npos) << text;
  EXPECT_NE(text.find("field two is 0"), std::string::npos) << text;
}

TEST_F(FTestTest, ReportEqualsTheGoldenFile) {
  KRODFTestResult r;
  std::ostringstream invalid;
  invalid << r;
  EXPECT_EQ(invalid.str(), "The F-Test result is not valid.\n");

  set(r, 2.25, 21, 4.5, 11);
  delete[] r.fieldName1;
  r.fieldName1 = kroNewStr("age");
  delete[] r.fieldName2;
  r.fieldName2 = kroNewStr("income");
  ASSERT_EQ(r.computeFTest(), 0);
  std::ostringstream out;
  out << r;
  EXPECT_EQ(out.str(), readFile(KRO_TEST_DATA_DIR "/results/ftest_report.txt"));
}

TEST_F(FTestTest, ResultOffersNumericFieldsAndDiscreteRealOnes) {
  // Sample variances: a 2.5 (5 values), b 10 (5 values), c 0.5 (2
  // values), d a discrete numeric field, k categorical.
  KRONumericField* a = fields.continuous("a", 4, 0, 10, {1, 2, 3, 4, 5});
  // b is a doubled, so its variance is four times as large: the squared deviations of a sum to 10,
  // and 10 / 4 = 2.5 against 40 / 4 = 10. That is the statistic of 4 expected below.
  KRONumericField* b = fields.continuous("b", 4, 0, 20, {2, 4, 6, 8, 10});
  KRONumericField* one = fields.continuous("one", 4, 0, 10, {3});
  KROTestField* k = fields.categorical("k", {"x", "y"});
  KRONumericField* d = fields.discreteNumeric("d", {1, 2, 2, 3});
  KRODBasicDescrStatsResult result;
  result.updateName("R");
  auto n = kroListOf<KRONumericField*>({a, b, one});
  auto disc = kroListOf<KROField*>({k, d});
  ASSERT_EQ(result.initialize(n.get(), disc.get(), nullptr, nullptr), 0);

  KRODFTestResult r;
  ASSERT_EQ(result.fTest("a", "b", r), 0);
  EXPECT_DOUBLE_EQ(r.fStatistic, 4.0);
  EXPECT_EQ(r.count1, 5);
  EXPECT_DOUBLE_EQ(r.variance1, 2.5);
  std::ostringstream ab;
  ab << r;
  const double p = r.probability;
  // Swapping the names must change neither the statistic, the probability nor the printed report,
  // so the report cannot depend on the argument order.
  ASSERT_EQ(result.fTest("b", "a", r), 0);
  EXPECT_DOUBLE_EQ(r.fStatistic, 4.0);
  EXPECT_EQ(r.probability, p);
  std::ostringstream ba;
  ba << r;
  EXPECT_EQ(ba.str(), ab.str());

  EXPECT_EQ(result.fTest("d", "a", r), 0);  // discrete numeric: eligible
  EXPECT_EQ(result.fTest("a", "a", r), 0);
  EXPECT_EQ(r.fStatistic, 1.0);
  EXPECT_TRUE(reported().empty());

  EXPECT_EQ(result.fTest("a", "k", r), -2);
  EXPECT_EQ(result.fTest("zz", "a", r), -2);
  EXPECT_EQ(result.fTest(nullptr, "a", r), -2);
  EXPECT_EQ(result.fTest("a", nullptr, r), -2);
  EXPECT_EQ(reported(), (Numbers{2171, 2171, 2170, 2170}));
  // r held a valid test before these calls; a refused call must clear that, or a caller could read
  // the old numbers as new ones.
  EXPECT_EQ(r.isValid, 0);

  // A single value leaves no degree of freedom. The field itself is eligible, so this fails in the
  // computation, which is silent while tracing is off.
  EXPECT_EQ(result.fTest("one", "a", r), -2);  // one value
  EXPECT_TRUE(reported().empty());

  // The cursor: every pair of a, b, one, d once; k is skipped.
  EXPECT_EQ(result.numberOfFTestResults(), 6);
  std::vector<std::pair<std::string, std::string>> pairs;
  short rc = 9;
  // The return value 1 means that there is a pair, not that its test worked: the pairs with the
  // one-value field are delivered too, and rc carries the outcome. Four eligible fields give 4 * 3
  // / 2 = 6 pairs, numeric fields first and then the discrete one.
  for (int more = result.getFirstFTestResult(rc, r); more == 1;
       more = result.getNextFTestResult(rc, r)) {
    pairs.emplace_back(r.fieldName1, r.fieldName2);
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a", "b"}, {"a", "one"}, {"a", "d"}, {"b", "one"}, {"b", "d"}, {"one", "d"}};
  EXPECT_EQ(pairs, expected);
  // Past the last pair the cursor returns 0 and leaves rc as it was, so rc tells nothing once the
  // loop has ended.
  rc = 9;
  EXPECT_EQ(result.getNextFTestResult(rc, r), 0);
  EXPECT_EQ(rc, 9);
  const char* n1 = nullptr;
  const char* n2 = nullptr;
  EXPECT_EQ(result.getNextFTestFields(n1, n2), 0);
}

TEST_F(FTestTest, CursorOverThreeFieldsAndNone) {
  KRONumericField* x = fields.continuous("x", 4, 0, 10, {1, 2, 4});
  KRONumericField* y = fields.continuous("y", 4, 0, 10, {1, 5, 9});
  KRONumericField* z = fields.continuous("z", 4, 0, 10, {2, 3, 7, 8});
  KRODBasicDescrStatsResult result;
  KRODFTestResult r;
  short rc = 9;
  // A result that has no fields yet offers no pairs and is not an error. The same object is
  // initialized below, after it has been asked once, so a remembered count of 0 would show.
  EXPECT_EQ(result.numberOfFTestResults(), 0);
  EXPECT_EQ(result.getFirstFTestResult(rc, r), 0);
  EXPECT_EQ(rc, 9);

  auto n = kroListOf<KRONumericField*>({x, y, z});
  ASSERT_EQ(result.initialize(n.get(), nullptr, nullptr, nullptr), 0);
  // The counts are taken afresh: the fields given since the last look count.
  EXPECT_EQ(result.numberOfFTestResults(), 3);
  std::vector<std::string> pairs;
  for (int more = result.getFirstFTestResult(rc, r); more == 1;
       more = result.getNextFTestResult(rc, r)) {
    EXPECT_EQ(rc, 0);
    pairs.push_back(std::string(r.fieldName1) + r.fieldName2);
  }
  EXPECT_EQ(pairs, (std::vector<std::string>{"xy", "xz", "yz"}));
}

}  // namespace
