// Gauss similarity, the normal-distribution approximations, the integral
// tables and the table lookups, including distance units of no sense.
#include "cluster/kroGaussSimilarity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kM = 2.12893403886;   // whole-line integral for unit 1
const double kK = 1.1774100225;

double phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

using Table = std::unique_ptr<double[]>;
Table fieldTable(double du) {
  Table base(createGaussIntegralTable());
  return Table(createFieldIntegralTable(base.get(), du));
}

TEST(CalcSimilarity, HalfAtOneUnitAndNeverNaN) {
  struct Case {
    double x, y, du, expected;
  } cases[] = {
      {5.0, 5.0, 2.0, 1.0},
      {5.0, 7.0, 2.0, 0.5},
      {7.0, 5.0, 2.0, 0.5},
      {0.0, 3.0, 1.0, 1.0 / 512},   // 2^-9
      {0.0, 100.0, 1.0, 0.0},       // exponent below -307
      {1.0, 2.0, -1.0, 0.5},        // the unit enters squared
      {1.0, 1.0, 0.0, 1.0},         // unit 0: equal values stay fully similar
      {1.0, 2.0, 0.0, 0.0},
      {1.0, 1.0, kNaN, 1.0},
      {1.0, 2.0, kNaN, 0.0},
      {1.0, 2.0, kInf, 1.0},
      {kNaN, 1.0, 1.0, 0.0},
      {kNaN, kNaN, 1.0, 0.0},
      {kInf, 0.0, 1.0, 0.0},
      {kInf, kInf, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.du);
    EXPECT_NEAR(calcSimilarity(c.x, c.y, c.du), c.expected, 1e-10);
  }
  EXPECT_EQ(calcSimilarity(5.0, 5.0, 2.0), 1.0);
  EXPECT_EQ(calcSimilarity(0.0, 100.0, 1.0), 0.0);
}

TEST(CalcCycleSimilarity, ComparesAlongTheShorterWayRound) {
  struct Case {
    double a, b, cycle, expected;
  } cases[] = {
      {23.0, 1.0, 24.0, calcSimilarity(23.0, 25.0, 2.0)},  // distance 2, not 22
      {1.0, 23.0, 24.0, calcSimilarity(1.0, -1.0, 2.0)},
      {6.0, 0.0, 7.0, calcSimilarity(6.0, 7.0, 2.0)},
      {0.0, 12.0, 24.0, calcSimilarity(0.0, 12.0, 2.0)},   // half a cycle: no move
      {1.0, 23.0, 0.0, calcSimilarity(1.0, 23.0, 2.0)},    // no cycle
  };
  for (const Case& c : cases) EXPECT_EQ(calcCycleSimilarity(c.a, c.b, c.cycle, 2.0), c.expected);
  EXPECT_NEAR(calcCycleSimilarity(23.0, 1.0, 24.0, 2.0), 0.5, 1e-10);
}

TEST(Integrate, SymmetricAndWithinItsErrorBounds) {
  EXPECT_EQ(integrate(0.0), 0.5);
  EXPECT_EQ(integrateExacter(0.0), 0.5);
  for (double z = -6.0; z <= 6.0; z += 0.01) {
    EXPECT_NEAR(integrate(-z), 1.0 - integrate(z), 1e-15) << z;
    EXPECT_LT(std::fabs(integrate(z) - phi(z)), 2.5e-4) << z;
    if (z >= 0.0) {
      EXPECT_LT(std::fabs(integrateExacter(z) - phi(z)), 1.5e-7) << z;
    }
  }
  EXPECT_EQ(integrate(kInf), 1.0);
  EXPECT_EQ(integrate(-kInf), 0.0);
}

TEST(GaussIntegralTable, HoldsTheDistributionFunctionEveryStep) {
  Table base(createGaussIntegralTable());
  double z = 0.0;
  for (long i = 0; i < kroGaussBaseTableSize; ++i, z += 0.005) EXPECT_EQ(base[i], integrateExacter(z)) << i;
  EXPECT_EQ(base[0], 0.5);
  EXPECT_NEAR(base[700], 0.9997673, 1e-7);

  Table t(createFieldIntegralTable(base.get(), 2.0));
  for (long i = 0; i < kroGaussBaseTableSize; ++i) EXPECT_EQ(t[i], base[i] * 2.0 * kM);
  EXPECT_EQ(t[kroGaussWholeLine], 2.0 * kM);
  EXPECT_EQ(t[kroGaussZFactor], kK / 2.0);
}

TEST(GetGaussIntegral, NearestPointAndSymmetry) {
  Table t = fieldTable(2.0);
  const double whole = t[701];
  EXPECT_EQ(getGaussIntegral(0.0, t.get()), whole - t[0]);
  EXPECT_EQ(getGaussIntegral(0.0, t.get()), whole / 2);
  EXPECT_EQ(getGaussIntegral(0.0123, t.get()), t[2]);           // 2.46 rounds to 2
  EXPECT_EQ(getGaussIntegral(0.0138, t.get()), t[3]);           // 2.76 rounds to 3
  EXPECT_EQ(getGaussIntegral(-0.0123, t.get()), whole - t[2]);
  EXPECT_EQ(getGaussIntegral(3.5, t.get()), t[700]);
  EXPECT_EQ(getGaussIntegral(-3.5, t.get()), whole - t[700]);
  EXPECT_EQ(getGaussIntegral(3.5001, t.get()), whole);
  EXPECT_EQ(getGaussIntegral(-3.5001, t.get()), 0.0);
  EXPECT_EQ(getGaussIntegral(kInf, t.get()), whole);
  EXPECT_EQ(getGaussIntegral(-kInf, t.get()), 0.0);
  EXPECT_EQ(getGaussIntegral(kNaN, t.get()), 0.0);
  EXPECT_EQ(getGaussIntegral(1.0, nullptr), 0.0);
}

TEST(CalcSimInt, WholeLineIsUnitTimesM) {
  EXPECT_NEAR(calcSimInt(3.0, 2.0, -1e6, 1e6), 2.0 * kM, 1e-12);
  EXPECT_NEAR(calcSimInt(3.0, 2.0, 3.0, 1e6), kM, 1e-12);
  EXPECT_EQ(calcSimInt(3.0, 2.0, 4.0, 4.0), 0.0);
}

TEST(CalcSimIntFast, FollowsTheClosedFormToWithinTheTableStep) {
  Table t = fieldTable(2.0);
  // Beyond 3.5 standard units on both sides: exactly the whole-line entry.
  EXPECT_EQ(calcSimIntFast(5.0, -100.0, 100.0, t.get()), t[701]);
  EXPECT_EQ(calcSimIntFast(5.0, 100.0, 200.0, t.get()), 0.0);
  EXPECT_EQ(calcSimIntFast(5.0, 5.0, 5.0, t.get()), 0.0);
  struct Case {
    double x, low, high;
  } cases[] = {{5.0, 4.0, 6.0}, {5.0, 5.0, 9.0}, {0.0, 1.0, 2.5}, {-3.0, -10.0, -2.9}, {10.0, 0.0, 9.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " [" << c.low << ", " << c.high << "]");
    // Two endpoints, each off by at most half a step of a density below
    // 0.4, plus the closed form's own approximation error.
    EXPECT_NEAR(calcSimIntFast(c.x, c.low, c.high, t.get()), calcSimInt(c.x, 2.0, c.low, c.high),
                2.0 * kM * (2 * 0.4 * 0.0025 + 5e-4));
  }
  EXPECT_EQ(calcSimIntFast(1.0, 0.0, 2.0, nullptr), 0.0);
}

// A distance unit that makes no sense gives a table whose lookups stay
// inside it (the sanitizer build checks the reads) and never answer NaN.
TEST(CalcSimIntFast, AnyUnitGivesNoNaN) {
  const double units[] = {0.0, -0.0, kNaN, kInf, -kInf, 1e308, 1e-320, -2.0};
  const double points[] = {0.0, 1.0, -1.0, 1e300, -1e300, kInf, -kInf, kNaN};
  for (double du : units) {
    Table t = fieldTable(du);
    for (double x : points) {
      EXPECT_FALSE(std::isnan(getGaussIntegral(x, t.get()))) << du << " " << x;
      EXPECT_FALSE(std::isnan(calcSimilarity(x, 1.0, du))) << du << " " << x;
      for (double low : points)
        for (double high : points)
          EXPECT_FALSE(std::isnan(calcSimIntFast(x, low, high, t.get())))
              << du << " " << x << " " << low << " " << high;
    }
  }
  // Unit 0: nothing is similar but the value itself, so every integral is 0.
  Table zero = fieldTable(0.0);
  EXPECT_EQ(calcSimIntFast(1.0, 0.0, 2.0, zero.get()), 0.0);
  EXPECT_EQ(calcSimIntFast(1.0, 1.0, 1.0, zero.get()), 0.0);
  // A negative unit integrates like its magnitude, as the closed form does.
  Table neg = fieldTable(-2.0), pos = fieldTable(2.0);
  for (double high : {4.5, 5.0, 6.0, 9.0, 100.0}) {
    EXPECT_NEAR(calcSimIntFast(5.0, 4.0, high, neg.get()), calcSimIntFast(5.0, 4.0, high, pos.get()), 1e-12);
    EXPECT_NEAR(calcSimInt(5.0, -2.0, 4.0, high), calcSimInt(5.0, 2.0, 4.0, high), 1e-12);
  }
}

}  // namespace
