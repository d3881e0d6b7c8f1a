// The value similarity table of a field: defaults, the Gauss fill (cycles
// included), copying a table, scaling a value's row, and the refusals.
#include "cluster/KROSimilarityMatrix.h"

#include <gtest/gtest.h>

#include <vector>

#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "tests/support/KROTestMessages.h"

namespace {

// Fills the similarity tables of small fields and reads them back cell by cell. The matrix is
// built from a plain pointer to its field, so each test declares the field first and lets it
// outlive the matrix. A fill that is refused returns -2. Copying a table needs a matrix that holds
// no cell yet, while scaling works on one already filled.
KRONumericField* numeric(const std::vector<double>& values, double cycle = 0.0) {
  auto* f = new KRONumericField("n", 10, KRO_FIELD_DISCRETE_NUMERIC);
  f->cycleLength = cycle;
  KROArray<double> range(0.0, 2);
  for (double v : values) range.addAsLast(v);
  f->setValueRange(&range);
  return f;
}

TEST(KROSimilarityMatrix, DefaultsAndGaussFill) {
  KROTestMessages messages;
  std::unique_ptr<KRONumericField> f(numeric({1, 2, 3}));
  KROSimilarityMatrix m(f.get());
  EXPECT_EQ(m.getNbRows(), 3);
  for (long i = 0; i < 3; ++i)
    for (long j = 0; j < 3; ++j) EXPECT_EQ(m.getElement(i, j), i == j ? 1.0 : 0.0);

  EXPECT_EQ(m.setCmpFctGauss(1.0), 0);
  // At a distance of one unit the similarity is 0.5; at two units it is 0.5 to the fourth power,
  // 0.0625.
  EXPECT_NEAR(m.getElement(1, 0), 0.5, 1e-10);
  EXPECT_NEAR(m.getElement(1, 2), 0.5, 1e-10);
  EXPECT_NEAR(m.getElement(0, 2), 0.0625, 1e-10);
  EXPECT_EQ(m.getElement(2, 2), 1.0);

  // Kept to show that a refused fill leaves the cells of the earlier one as they were.
  const double before = m.getElement(2, 0);
  EXPECT_EQ(m.setCmpFctGauss(3.0), -2);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2568});
  EXPECT_EQ(m.getElement(2, 0), before);

  // A categorical field has no numbers to take distances from, so the Gauss fill is refused with a
  // message of its own.
  KROCategoricalField colour("c", 10, KRO_FIELD_CATEGORICAL);
  KROSimilarityMatrix text(&colour);
  EXPECT_EQ(text.setCmpFctGauss(1.0), -2);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2567});
  KROSimilarityMatrix none(nullptr);
  EXPECT_EQ(none.getNbRows(), 0);
  EXPECT_EQ(none.setCmpFctGauss(1.0), -2);
}

TEST(KROSimilarityMatrix, CyclicValuesTheShorterWayRound) {
  std::unique_ptr<KRONumericField> f(numeric({1, 23}, 24.0));
  KROSimilarityMatrix m(f.get());
  EXPECT_EQ(m.setCmpFctGauss(2.0), 0);
  // Directly, 1 and 23 lie 22 apart; moved on by one cycle, 1 becomes 25 and the distance is 2,
  // exactly one unit.
  EXPECT_EQ(m.getElement(1, 0), calcSimilarity(23.0, 25.0, 2.0));
  EXPECT_NEAR(m.getElement(1, 0), 0.5, 1e-10);
}

TEST(KROSimilarityMatrix, ScalingAValueInEveryStorageState) {
  // Values far apart leave most cells 0.0 (a cell list); close values fill
  // the triangle (full storage).
  for (double spacing : {100.0, 1.0}) {
    const long n = 40;
    std::vector<double> values;
    for (long i = 0; i < n; ++i) values.push_back(i * spacing);
    // At spacing 100 this puts value 2 at 101, next to 100, so the row to be scaled has a cell
    // besides its diagonal that is not 0.0. At spacing 1 it changes nothing.
    values[2] = values[1] + 1.0;
    std::unique_ptr<KRONumericField> f(numeric(values));
    KROSimilarityMatrix m(f.get());
    m.setCmpFctGauss(1.5);
    EXPECT_EQ(m.getState() == KRO_MAT_FULL_SYMMETRIC, spacing == 1.0);
    std::vector<std::vector<double>> before(n, std::vector<double>(n));
    for (long i = 0; i < n; ++i)
      for (long j = 0; j < n; ++j) before[i][j] = m.getElement(i, j);
    EXPECT_EQ(m.multiplySimOfValue(1, 0.5), 0);
    for (long i = 0; i < n; ++i)
      for (long j = 0; j < n; ++j) {
        // The diagonal cell belongs to both the row and the column of value 1, so it is scaled
        // twice: 0.5 x 0.5 = 0.25.
        const double factor = (i == 1 && j == 1) ? 0.25 : (i == 1 || j == 1) ? 0.5 : 1.0;
        EXPECT_EQ(m.getElement(i, j), factor * before[i][j]) << spacing << ": " << i << "," << j;
      }
    // An index outside the table is not refused: the call returns 0, unlike the fills with their
    // -2.
    EXPECT_EQ(m.multiplySimOfValue(n, 0.5), 0);
    EXPECT_EQ(m.multiplySimOfValue(-1, 0.5), 0);
  }
}

TEST(KROSimilarityMatrix, TableCopiedOnlyIntoAnEmptyMatrixOfItsSize) {
  std::unique_ptr<KRONumericField> f(numeric({1, 2, 3}));
  KRODSymmMatrix<double> table(3);
  table.setElement(2, 1, 0.75);
  KROSimilarityMatrix m(f.get());
  EXPECT_EQ(m.setCmpFctTable(table), 0);
  EXPECT_EQ(m.getElement(1, 2), 0.75);
  EXPECT_EQ(m.getElement(0, 0), 1.0);
  EXPECT_EQ(m.setCmpFctTable(table), -2);  // holds a cell now

  KRODSymmMatrix<double> other(4);
  KROSimilarityMatrix fresh(f.get());
  EXPECT_EQ(fresh.setCmpFctTable(other), -2);
  // The size is checked before anything is copied, so the matrix still holds only its defaults.
  EXPECT_EQ(fresh.getState(), KRO_MAT_DEFAULTS);
}

}  // namespace
