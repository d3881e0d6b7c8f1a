/*
 * Fills and scales the similarity table of a field's values. Both fill methods require a matrix
 * with no stored cell and refuse to run otherwise, so a table is filled once, from the Gauss
 * similarity or from another matrix, and scaled by value weights afterwards.
 */
#include "cluster/KROSimilarityMatrix.h"

#include <memory>

#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROMsg.h"

KROSimilarityMatrix::KROSimilarityMatrix(KROField* field_)
    : KRODSymmMatrix<double>(field_ ? field_->numberOfValues() : 0), field(field_) {}

KROSimilarityMatrix::~KROSimilarityMatrix() = default;

short KROSimilarityMatrix::setCmpFctGauss(double distanceUnit) {
  if (field == nullptr || KROGeneralField::fieldTypeToDataType(field->fieldType) != KRO_DATA_REAL)
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_KERNEL, 2567);
  if (getState() != KRO_MAT_DEFAULTS)
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_KERNEL, 2568);
  // Cells that are not stored read these defaults, so the loop below starts at row 1 and leaves
  // the diagonal out. They also remain in force when the field has no values to compare.
  setDiagDefault(1.0);
  setOffDiagDefault(0.0);
  std::unique_ptr<KROArray<double>> values(field->getAllRealValues());
  if (!values) return 0;
  const double cycle = field->getCycleLength();
  const long n = getNbRows();
  for (long i = 1; i < n; ++i) {
    const double a = values->get(i);
    for (long j = 0; j < i; ++j)
      setElement(i, j, calcCycleSimilarity(a, values->get(j), cycle, distanceUnit));
  }
  return 0;
}

short KROSimilarityMatrix::setCmpFctTable(const KRODSymmMatrix<double>& table) {
  if (getState() != KRO_MAT_DEFAULTS) return -2;
  // copyFrom does nothing for a table of other dimensions: that is no copy.
  if (table.getNbRows() != getNbRows() || table.getNbCols() != getNbCols()) return -2;
  copyFrom(table);
  return 0;
}

short KROSimilarityMatrix::multiplySimOfValue(long v, double factor) {
  const long n = getNbRows();
  if (v < 0 || v >= n) return 0;
  // Value v is both row and column of its diagonal cell, hence the squared factor there. With
  // factor 2, an off-diagonal 0.5 becomes 1.0 and a diagonal 1.0 becomes 4.0.
  auto scale = [&](long j) {
    const double cell = getElement(v, j);
    setElement(v, j, j == v ? factor * factor * cell : factor * cell);
  };
  const KROMATTYPE s = getState();
  if (s == KRO_MAT_FULL_SYMMETRIC || s == KRO_MAT_FULL) {
    for (long j = 0; j < n; ++j) scale(j);
    return 0;
  }
  // Cells of value 0.0 stay 0.0: only the others need scaling.
  std::unique_ptr<KROArray<long>> columns(getIndicesOfNonDefault(v, 0.0));
  // The column list is complete before the first write, so cells stored while scaling do not
  // disturb the walk.
  for (long k = 0; k < columns->numberOfElements(); ++k) scale(columns->get(k));
  return 0;
}
