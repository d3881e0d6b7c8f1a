/*
 * Fixes the index base of KROBaseMatrix at 1 and leaves storing, filling and reading to that
 * class.
 */
#ifndef KRO_FOUNDATION_KROMATRIX_H
#define KRO_FOUNDATION_KROMATRIX_H

// Dense text matrix whose rows and columns count from 1.

#include "libdatacore/foundation/KROBaseMatrix.h"

template <class T>
class KROMatrix : public KROBaseMatrix<T> {
 public:
  KROMatrix() : KROBaseMatrix<T>() {}
  KROMatrix(long& rc, std::istream& in) : KROBaseMatrix<T>(rc, 1, in) {}
  KROMatrix(long& rc, long rows, long cols, T value, int symmetric)
      : KROBaseMatrix<T>(rc, 1, rows, cols, value, symmetric) {}
  KROMatrix(const KROMatrix& other) = default;
  KROMatrix& operator=(const KROMatrix& other) = default;
  ~KROMatrix() override = default;

  long load(std::istream& in) override {
    // Set before loadBasic, which is not passed the base, so that a load runs with 1 whatever the
    // field held.
    this->indexBase = 1;
    return this->loadBasic(in);
  }
};

#endif  // KRO_FOUNDATION_KROMATRIX_H
