/*
 * Checks a piecewise linear map from original to normalized numbers, its inverse, and an indicator
 * for one linked category. The numeric tests add points with setNumMap and then run tables of
 * inputs through normNum or normNumInvert. Both directions need at least two points and otherwise
 * report -2. normCat reports -2 in the same way until linkToCategory has been given a text.
 */
#include "libdatacore/datamodel/KRODNormalizedField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

void addPoints(KRODNormalizedField& f, std::initializer_list<std::pair<double, double>> points) {
  for (const auto& p : points) EXPECT_EQ(1, f.setNumMap(p.first, p.second));
}

// rc is 0 for an input within the points and 1 for one that normNum clamped to an end value.
// normNumInvert gives 0 outside the points too, because it extends the outer segments.
struct Case {
  double in;
  double out;
  int rc;
};

void expectNormNum(const KRODNormalizedField& f, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // No table expects -99, so a result that was never written shows up as a failure.
    double r = -99.0;
    EXPECT_EQ(c.rc, f.normNum(c.in, &r)) << "x = " << c.in;
    EXPECT_DOUBLE_EQ(c.out, r) << "x = " << c.in;
  }
}

void expectNormNumInvert(const KRODNormalizedField& f, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    double r = -99.0;
    EXPECT_EQ(c.rc, f.normNumInvert(&r, c.in)) << "y = " << c.in;
    EXPECT_DOUBLE_EQ(c.out, r) << "y = " << c.in;
  }
}

TEST(KRODNormalizedField, StartsEmpty) {
  KRODNormalizedField f;
  EXPECT_EQ(nullptr, f.field);
  EXPECT_EQ(nullptr, f.category);
  EXPECT_EQ(0, f.nbPoints);
  EXPECT_EQ(0, f.originals.numberOfElements());
  EXPECT_EQ(0, f.normalized.numberOfElements());
  EXPECT_EQ(438, f.validityMarker);
}

TEST(KRODNormalizedField, NormNumInterpolatesAndClampsOnTwoPoints) {
  KRODNormalizedField f;
  addPoints(f, {{0, 0}, {10, 1}});
  // Inside the map 2.5 gives 2.5 * 1 / 10 = 0.25. The end points count as inside, so 0 and 10
  // return 0.
  expectNormNum(f, {{5, 0.5, 0}, {-1, 0, 1}, {20, 1, 1}, {0, 0, 0}, {10, 1, 0}, {2.5, 0.25, 0}});
}

TEST(KRODNormalizedField, PointsStayAscendingAndEqualOriginalsKeepTheirOrder) {
  KRODNormalizedField f;
  // The second point at 10 goes behind the first one, and 0 moves to the front. The input 15 then
  // uses (10, 2) to (20, 3) and gives 2 + 5 * 0.1 = 2.5.
  addPoints(f, {{10, 1}, {0, 0}, {10, 2}, {20, 3}});
  ASSERT_EQ(4, f.nbPoints);
  const double orig[] = {0, 10, 10, 20};
  const double norm[] = {0, 1, 2, 3};
  for (long i = 0; i < 4; ++i) {
    EXPECT_EQ(orig[i], f.originals[i]) << i;
    EXPECT_EQ(norm[i], f.normalized[i]) << i;
  }
  // 10 lies on the segment from (0, 0) to the first point at 10; above 10
  // the segment starts at the last point at 10.
  expectNormNum(f, {{10, 1, 0}, {15, 2.5, 0}, {5, 0.5, 0}, {20, 3, 0}, {25, 3, 1}});
}

TEST(KRODNormalizedField, NormNumOnEqualOriginalsUsesSlopeOne) {
  // The map of a field without values: (0, 0) and (0, 1).
  KRODNormalizedField f;
  addPoints(f, {{0, 0}, {0, 1}});
  // The segment has width 0, so its points give no slope. The input 1 lies above the last original
  // and is clamped to the last normalized value.
  expectNormNum(f, {{0, 0, 0}, {-1, 0, 1}, {1, 1, 1}});
}

TEST(KRODNormalizedField, NormNumInvertExtendsTheOuterSegments) {
  KRODNormalizedField two;
  addPoints(two, {{0, 0}, {10, 1}});
  expectNormNumInvert(two, {{0.5, 5, 0}, {-0.5, -5, 0}, {0, 0, 0}, {1, 10, 0}, {2, 20, 0}});

  // Above the last normalized value the last segment (slope 10 / 2) is
  // extended, not the first.
  KRODNormalizedField three;
  addPoints(three, {{0, 0}, {10, 1}, {20, 3}});
  // For 5 the last segment gives 20 + (5 - 3) * 5 = 30; the first one would give 50.
  expectNormNumInvert(three, {{5, 30, 0}, {2, 15, 0}, {1, 10, 0}, {-1, -10, 0}});
}

TEST(KRODNormalizedField, NormNumInvertOnAFlatSegmentGivesItsLowerOriginal) {
  KRODNormalizedField lastFlat;
  addPoints(lastFlat, {{0, 0}, {10, 1}, {20, 1}});
  expectNormNumInvert(lastFlat, {{2, 10, 0}, {1, 10, 0}, {0.5, 5, 0}});

  KRODNormalizedField firstFlat;
  addPoints(firstFlat, {{0, 1}, {10, 1}, {20, 2}});
  expectNormNumInvert(firstFlat, {{0.5, 0, 0}, {1, 0, 0}, {1.5, 15, 0}});
}

TEST(KRODNormalizedField, NormNumInvertUndoesNormNumInsideTheMap) {
  KRODNormalizedField f;
  addPoints(f, {{-4, 0}, {1, 0.2}, {6, 0.9}, {8, 1}});
  // The values cover each point and one place inside each segment. The way back is unique because
  // the normalized values rise strictly.
  for (double x : {-4.0, -1.5, 1.0, 3.25, 6.0, 7.0, 8.0}) {
    double y = 0, back = 0;
    ASSERT_EQ(0, f.normNum(x, &y));
    ASSERT_EQ(0, f.normNumInvert(&back, y));
    EXPECT_NEAR(x, back, 1e-12) << x;
  }
}

TEST(KRODNormalizedField, FewerThanTwoPointsLeaveTheResultUntouched) {
  KRODNormalizedField none;
  KRODNormalizedField one;
  addPoints(one, {{3, 0.5}});
  for (const KRODNormalizedField* f : {&none, &one}) {
    double r = 42.0;
    EXPECT_EQ(-2, f->normNum(3, &r));
    EXPECT_EQ(-2, f->normNumInvert(&r, 0.5));
    EXPECT_EQ(42.0, r);
  }
}

TEST(KRODNormalizedField, NaNStaysWithinThePoints) {
  KRODNormalizedField f;
  addPoints(f, {{0, 0}, {10, 1}});
  double r = 0;
  // Comparisons with NaN are false, so it is not clamped. The return code alone does not reveal
  // it.
  EXPECT_EQ(0, f.normNum(std::nan(""), &r));
  EXPECT_TRUE(std::isnan(r));
  EXPECT_EQ(0, f.normNumInvert(&r, std::nan("")));
  EXPECT_TRUE(std::isnan(r));
}

TEST(KRODNormalizedField, NormCatIsAnIndicatorOfTheLinkedCategory) {
  KRODNormalizedField f;
  double r = 7.0;
  EXPECT_EQ(-2, f.normCat("M", &r));
  EXPECT_EQ(7.0, r);

  char text[] = "M";
  f.linkToCategory(text);
  text[0] = 'X';  // the field holds its own copy
  EXPECT_EQ(0, f.normCat("M", &r));
  EXPECT_EQ(1.0, r);
  // The comparison is exact: case and trailing blanks count, and null matches nothing.
  EXPECT_EQ(0, f.normCat("m", &r));
  EXPECT_EQ(0.0, r);
  EXPECT_EQ(0, f.normCat("M ", &r));
  EXPECT_EQ(0.0, r);
  EXPECT_EQ(0, f.normCat(nullptr, &r));
  EXPECT_EQ(0.0, r);

  f.linkToCategory("female");  // the first copy is freed (leak check)
  EXPECT_EQ(0, f.normCat("female", &r));
  EXPECT_EQ(1.0, r);
  f.linkToCategory(nullptr);
  EXPECT_EQ(-2, f.normCat("female", &r));
}

}  // namespace
