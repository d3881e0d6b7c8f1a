#ifndef KRO_FOUNDATION_KRODSYMMMATRIX_H
#define KRO_FOUNDATION_KRODSYMMMATRIX_H

// Square symmetric PMML matrix: diagonal default 1, off-diagonal default 0;
// its full storage (state 4) is the packed lower triangle, cell (i, j) with
// i >= j at i x (i + 1) / 2 + j. It goes to full storage once the stored
// values would reach a third of the triangle's cells.

#include "libdatacore/foundation/KRODMatrix.h"

template <class T>
class KRODSymmMatrix : public KRODMatrix<T> {
 public:
  explicit KRODSymmMatrix(long n) : KRODMatrix<T>(n, n) {
    this->symmetric = 1;
    this->diagDefault = T(1);
    this->offDiagDefault = T(0);
  }
  KRODSymmMatrix(const KRODSymmMatrix<T>& other) : KRODSymmMatrix<T>(other.nbRows) {
    this->copyFrom(other);
  }
  KRODSymmMatrix& operator=(const KRODSymmMatrix&) = delete;
  ~KRODSymmMatrix() override = default;

  void setElementBig(long row, long col, T value) override { getElementBig(row, col) = value; }

  T& getElementBig(long row, long col) override {
    if (row < col) std::swap(row, col);
    return this->dense[row * (row + 1) / 2 + col];
  }

  long calcThreshold() override { return this->nbRows * (this->nbCols + 1) / 6; }

  // Sets (row, 0) .. (row, n - 1) from the n values of the array, meant for
  // a lower-triangle row (n = row + 1); values for columns beyond the row
  // are set as their mirror cells, values beyond the matrix are ignored.
  void setSymm(long row, const KROArray<T>& values) {
    if (row < 0 || row >= this->nbRows) return;
    long n = values.numberOfElements();
    if (n > this->nbCols) n = this->nbCols;
    long inRow = n < row + 1 ? n : row + 1;
    setLowerRow(row, values, inRow);
    for (long j = inRow; j < n; ++j) this->setElement(row, j, values.get(j));
  }

 private:
  void setLowerRow(long row, const KROArray<T>& values, long n) {
    KROMATTYPE s = this->state;
    if (s == KRO_MAT_FULL_SYMMETRIC) {
      for (long j = 0; j < n; ++j) setElementBig(row, j, values.get(j));
      return;
    }
    if (s != KRO_MAT_DEFAULTS && s != KRO_MAT_DIAGONAL && s != KRO_MAT_DIAGONAL_CELLS &&
        s != KRO_MAT_CELLS)
      return;
    long stored = this->cellCount + (this->dense ? this->nbRows : 0);
    long threshold = calcThreshold();
    if (s == KRO_MAT_DEFAULTS) this->changeState(KRO_MAT_CELLS);
    if (s == KRO_MAT_DIAGONAL) this->changeState(KRO_MAT_DIAGONAL_CELLS);
    long cursor = this->findIndexSparse(row, -1);
    for (long j = 0; j < n; ++j) {
      T v = values.get(j);
      if (j == row && this->state == KRO_MAT_DIAGONAL_CELLS) {
        this->dense[row] = v;
        continue;
      }
      T def = j == row ? this->diagDefault : this->offDiagDefault;
      bool onRow = cursor >= 0 && cursor < this->cellCount && this->cells[cursor].row == row;
      if (onRow && this->cells[cursor].col == j) {
        if (v == def) {
          this->removeElementSparse(cursor);
          --stored;
        } else {
          this->cells[cursor].value = v;
          ++cursor;
        }
        continue;
      }
      if (v == def) continue;
      this->setElementSparse(row, j, v);
      if (cursor >= 0) ++cursor;
      ++stored;
      if (stored >= threshold) {
        this->changeState(KRO_MAT_FULL_SYMMETRIC);
        for (long k = j; k < n; ++k) setElementBig(row, k, values.get(k));
        return;
      }
    }
    if (this->cellCount == 0) {
      if (this->state == KRO_MAT_DIAGONAL_CELLS) this->changeState(KRO_MAT_DIAGONAL);
      if (this->state == KRO_MAT_CELLS) this->changeState(KRO_MAT_DEFAULTS);
    }
  }
};

#endif  // KRO_FOUNDATION_KRODSYMMMATRIX_H
