#ifndef KRO_FOUNDATION_KRODNONSYMMMATRIX_H
#define KRO_FOUNDATION_KRODNONSYMMMATRIX_H

// PMML matrix without symmetry, rows x cols: diagonal default 1 (for a
// square matrix), off-diagonal default 0; its full storage (state 5) is
// row-major, cell (i, j) at i x cols + j. It goes to full storage once the
// stored values would reach a third of its cells.

#include "libdatacore/foundation/KRODMatrix.h"

template <class T>
class KRODNonSymmMatrix : public KRODMatrix<T> {
 public:
  KRODNonSymmMatrix(long rows, long cols) : KRODMatrix<T>(rows, cols) {
    this->symmetric = 0;
    this->diagDefault = T(1);
    this->offDiagDefault = T(0);
  }
  KRODNonSymmMatrix(const KRODNonSymmMatrix<T>& other)
      : KRODNonSymmMatrix<T>(other.nbRows, other.nbCols) {
    this->copyFrom(other);
  }
  KRODNonSymmMatrix& operator=(const KRODNonSymmMatrix&) = delete;
  ~KRODNonSymmMatrix() override = default;

  void setElementBig(long row, long col, T value) override { getElementBig(row, col) = value; }
  T& getElementBig(long row, long col) override { return this->dense[row * this->nbCols + col]; }
  long calcThreshold() override { return this->nbRows * this->nbCols / 3; }
};

#endif  // KRO_FOUNDATION_KRODNONSYMMMATRIX_H
