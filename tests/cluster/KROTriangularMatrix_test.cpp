// The packed symmetric matrix in its stored and its computed form.
#include "cluster/KROTriangularMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/foundation/KROMatrix.h"

namespace {

// A size-n stored matrix with cell (i, j), j <= i, = 10 i + j + 1.
std::unique_ptr<KROTriangularMatrix> numbered(long n) {
  auto m = std::make_unique<KROTriangularMatrix>(n);
  for (long i = 0; i < n; ++i)
    for (long j = 0; j <= i; ++j) m->setElement(i, j, 10.0 * i + j + 1);
  return m;
}

// The similarity matrix of a discrete numeric field filled cell by cell:
// 1.0 on the diagonal, below it the similarity of values r and c, where c
// first moves one cycle towards r when they lie more than half a cycle apart.
std::unique_ptr<KROTriangularMatrix> storedSimilarities(const std::vector<double>& v, double cycle,
                                                        double du) {
  const long n = static_cast<long>(v.size());
  auto m = std::make_unique<KROTriangularMatrix>(n);
  for (long r = 0; r < n; ++r) m->setElement(r, r, 1.0);
  for (long r = 1; r < n; ++r)
    for (long c = 0; c < r; ++c) {
      double a = v[r], b = v[c];
      if (cycle > 0.0 && std::fabs(a - b) > cycle / 2) b = a > b ? b + cycle : b - cycle;
      m->setElement(r, c, calcSimilarity(a, b, du));
    }
  return m;
}

TEST(KROTriangularMatrix, CellsAreSymmetricAndBounded) {
  KROTriangularMatrix m(6);
  for (long i = 0; i < 6; ++i)
    for (long j = 0; j < 6; ++j) EXPECT_EQ(m.getElement(i, j), 0.0);
  EXPECT_EQ(m.setElement(5, 2, 0.25), 0);
  EXPECT_EQ(m.getElement(2, 5), 0.25);
  EXPECT_EQ(m.setElement(2, 5, 0.75), 0);
  EXPECT_EQ(m.getElement(5, 2), 0.75);

  const long outside[][2] = {{-1, 0}, {0, -1}, {6, 0}, {0, 6}, {6, 6}};
  for (const auto& at : outside) {
    EXPECT_EQ(m.setElement(at[0], at[1], 9.0), -2);
    EXPECT_EQ(m.getElement(at[0], at[1]), 0.0);
  }
  double sum = 0.0;
  for (long i = 0; i < 6; ++i)
    for (long j = 0; j <= i; ++j) sum += m.getElement(i, j);
  EXPECT_EQ(sum, 0.75);

  KROTriangularMatrix none(-1);
  EXPECT_EQ(none.getSize(), 0);
  EXPECT_EQ(none.getElement(0, 0), 0.0);
  EXPECT_EQ(none.setElement(0, 0, 1.0), -2);
}

TEST(KROTriangularMatrix, EnlargeKeepsCellsAndZeroesNewOnes) {
  auto m = numbered(2);
  m->enlarge(3);
  ASSERT_EQ(m->getSize(), 3);
  EXPECT_EQ(m->getElement(0, 0), 1.0);
  EXPECT_EQ(m->getElement(1, 0), 11.0);
  EXPECT_EQ(m->getElement(1, 1), 12.0);
  EXPECT_EQ(m->getElement(2, 0), 0.0);
  EXPECT_EQ(m->getElement(2, 1), 0.0);
  EXPECT_EQ(m->getElement(2, 2), 0.0);
  m->enlarge(3);
  m->enlarge(1);
  EXPECT_EQ(m->getSize(), 3);
  EXPECT_EQ(m->getElement(1, 0), 11.0);
}

TEST(KROTriangularMatrix, DenseMatrixInBothDirections) {
  EXPECT_EQ(KROTriangularMatrix(0).convertToFullMatrix(), nullptr);

  auto m = numbered(3);
  std::unique_ptr<KROMatrix<double>> full(m->convertToFullMatrix());
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->getNbRows(), 3);
  EXPECT_EQ(full->getNbColumns(), 3);
  EXPECT_TRUE(full->isSymmetrical());
  for (long i = 0; i < 3; ++i)
    for (long j = 0; j < 3; ++j) EXPECT_EQ(full->getValue(i + 1, j + 1), m->getElement(i, j));

  // Only the lower triangle is read; a smaller matrix gives its default.
  long rc = 0;
  KROMatrix<double> dense(rc, 2, 2, -1.0, 0);
  ASSERT_EQ(rc, 0);
  dense.setValue(1, 1, 5.0);
  dense.setValue(2, 1, 6.0);
  dense.setValue(1, 2, 99.0);
  dense.setValue(2, 2, 7.0);
  m->convertToTriangularMatrix(&dense);
  EXPECT_EQ(m->getElement(0, 0), 5.0);
  EXPECT_EQ(m->getElement(0, 1), 6.0);
  EXPECT_EQ(m->getElement(1, 1), 7.0);
  EXPECT_EQ(m->getElement(2, 0), -1.0);
  EXPECT_EQ(m->getElement(2, 2), -1.0);
  m->convertToTriangularMatrix(nullptr);
  EXPECT_EQ(m->getElement(1, 1), 7.0);

  auto back = std::make_unique<KROTriangularMatrix>(3);
  std::unique_ptr<KROMatrix<double>> round(numbered(3)->convertToFullMatrix());
  back->convertToTriangularMatrix(round.get());
  for (long i = 0; i < 3; ++i)
    for (long j = 0; j <= i; ++j) EXPECT_EQ(back->getElement(i, j), 10.0 * i + j + 1);
}

TEST(KROTriangularMatrix, IdentityNeedsExactOnesAndZeros) {
  struct Case {
    long size, i, j;
    double value;
    int identity;
  } cases[] = {
      {0, 0, 0, 0.0, 1},    // nothing to check
      {3, 0, 0, 1.0, 1},    // set below: the rest of the diagonal is 1.0 too
      {3, 2, 2, 0.0, 0},
      {3, 2, 1, 1e-300, 0},
      {3, 1, 2, -0.0, 1},   // -0.0 equals 0.0
      {3, 1, 1, 1.0 + 1e-15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " (" << c.i << ", " << c.j << ")");
    KROTriangularMatrix m(c.size);
    for (long d = 0; d < c.size; ++d) m.setElement(d, d, 1.0);
    m.setElement(c.i, c.j, c.value);
    EXPECT_EQ(m.checkIfIdentityMatrix(), c.identity);
  }
  EXPECT_EQ(KROTriangularMatrix(2).checkIfIdentityMatrix(), 0);
}

TEST(KROTriangularMatrix, ComputedSimilaritiesOfAField) {
  const double values[] = {1.0, 2.0, 3.0};
  KROTriangularMatrix m(values, 3, 0.0, 1.0);
  EXPECT_EQ(m.getSize(), 3);
  EXPECT_EQ(m.isComputed(), 1);
  for (long i = 0; i < 3; ++i) EXPECT_EQ(m.getElement(i, i), 1.0);
  EXPECT_NEAR(m.getElement(1, 0), 0.5, 1e-10);
  EXPECT_NEAR(m.getElement(2, 1), 0.5, 1e-10);
  EXPECT_NEAR(m.getElement(0, 2), 0.0625, 1e-10);
  EXPECT_EQ(m.getElement(3, 0), 0.0);
  EXPECT_EQ(m.checkIfIdentityMatrix(), 0);

  const double week[] = {0.0, 6.0};
  KROTriangularMatrix cyclic(week, 2, 7.0, 1.0);
  EXPECT_NEAR(cyclic.getElement(1, 0), 0.5, 1e-10);  // 6 and 7, one day apart

  const double one[] = {4.0};
  EXPECT_EQ(KROTriangularMatrix(one, 1, 0.0, 1.0).checkIfIdentityMatrix(), 1);
  EXPECT_EQ(KROTriangularMatrix(nullptr, 5, 0.0, 1.0).getSize(), 0);
}

// The computed matrix must hold exactly the doubles of the stored one: the
// values are unordered, some lie more than half a cycle apart in either
// direction and one pair exactly half a cycle apart.
TEST(KROTriangularMatrix, ComputedEqualsStoredOnEveryCell) {
  const std::vector<double> hours = {1.0, 23.0, 12.0, 0.0, 13.0, 6.5, 18.0, 11.99, 23.5, 0.25, 17.0, 5.0};
  struct Case {
    double cycle, du;
  } cases[] = {{24.0, 3.5}, {24.0, 0.7}, {0.0, 3.5}, {24.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cycle " << c.cycle << " unit " << c.du);
    auto stored = storedSimilarities(hours, c.cycle, c.du);
    KROTriangularMatrix computed(hours.data(), static_cast<long>(hours.size()), c.cycle, c.du);
    const long n = static_cast<long>(hours.size());
    for (long i = -1; i <= n; ++i)
      for (long j = -1; j <= n; ++j) EXPECT_EQ(computed.getElement(i, j), stored->getElement(i, j)) << i << "," << j;
    std::unique_ptr<KROMatrix<double>> a(stored->convertToFullMatrix()), b(computed.convertToFullMatrix());
    for (long i = 1; i <= n; ++i)
      for (long j = 1; j <= n; ++j) EXPECT_EQ(a->getValue(i, j), b->getValue(i, j));
  }
}

TEST(KROTriangularMatrix, ComputedFormKeepsCellsSetExplicitly) {
  std::vector<double> v;
  for (int i = 0; i < 40; ++i) v.push_back(0.5 * i);
  auto stored = storedSimilarities(v, 0.0, 2.0);
  KROTriangularMatrix m(v.data(), 40, 0.0, 2.0);

  EXPECT_EQ(m.setElement(30, 3, 0.125), 0);
  EXPECT_EQ(m.setElement(7, 7, 0.5), 0);
  EXPECT_EQ(m.setElement(40, 0, 1.0), -2);
  EXPECT_EQ(m.isComputed(), 1);
  EXPECT_EQ(m.getElement(3, 30), 0.125);
  EXPECT_EQ(m.getElement(7, 7), 0.5);
  EXPECT_EQ(m.getElement(30, 4), stored->getElement(30, 4));

  // Grown like a table that gained values: old cells stay, new ones are 0.0
  // until set.
  m.enlarge(42);
  EXPECT_EQ(m.getSize(), 42);
  EXPECT_EQ(m.getElement(40, 40), 0.0);
  EXPECT_EQ(m.getElement(41, 2), 0.0);
  EXPECT_EQ(m.setElement(41, 41, 1.0), 0);
  EXPECT_EQ(m.getElement(41, 41), 1.0);
  EXPECT_EQ(m.getElement(39, 38), stored->getElement(39, 38));
  EXPECT_EQ(m.getElement(30, 3), 0.125);

  // Setting most cells turns the matrix into the stored form; every cell
  // keeps what it read before.
  std::vector<double> expected;
  for (long r = 0; r < 42; ++r)
    for (long c = 0; c <= r; ++c) expected.push_back(r % 2 == 0 ? -1.0 * (r + c) : m.getElement(r, c));
  for (long r = 0; r < 42; r += 2)
    for (long c = 0; c <= r; ++c) m.setElement(r, c, -1.0 * (r + c));
  EXPECT_EQ(m.isComputed(), 0);
  for (long r = 0, at = 0; r < 42; ++r)
    for (long c = 0; c <= r; ++c, ++at) EXPECT_EQ(m.getElement(c, r), expected[at]) << r << "," << c;
}

TEST(KROTriangularMatrix, ComputedFormTakesADenseMatrix) {
  const double values[] = {1.0, 2.0, 3.0};
  KROTriangularMatrix m(values, 3, 0.0, 1.0);
  std::unique_ptr<KROMatrix<double>> full(numbered(3)->convertToFullMatrix());
  m.convertToTriangularMatrix(full.get());
  EXPECT_EQ(m.isComputed(), 0);
  for (long i = 0; i < 3; ++i)
    for (long j = 0; j <= i; ++j) EXPECT_EQ(m.getElement(j, i), 10.0 * i + j + 1);
}

}  // namespace
