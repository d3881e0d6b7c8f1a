/*
 * Supplies KROBaseMatrix with index base 0, in every constructor that builds a new matrix and
 * again in load.
 */
#ifndef KRO_FOUNDATION_KROMATRIX0_H
#define KRO_FOUNDATION_KROMATRIX0_H

// Dense text matrix whose rows and columns count from 0.

#include "libdatacore/foundation/KROBaseMatrix.h"

template <class T>
class KROMatrix0 : public KROBaseMatrix<T> {
 public:
  // This base constructor is given no index base, so 0 is stored after it has run.
  KROMatrix0() : KROBaseMatrix<T>() { this->indexBase = 0; }
  KROMatrix0(long& rc, std::istream& in) : KROBaseMatrix<T>(rc, 0, in) {}
  KROMatrix0(long& rc, long rows, long cols, T value, int symmetric)
      : KROBaseMatrix<T>(rc, 0, rows, cols, value, symmetric) {}
  KROMatrix0(const KROMatrix0& other) = default;
  KROMatrix0& operator=(const KROMatrix0& other) = default;
  ~KROMatrix0() override = default;

  long load(std::istream& in) override {
    // Comes before loadBasic, whose only argument is the stream.
    this->indexBase = 0;
    return this->loadBasic(in);
  }
};

#endif  // KRO_FOUNDATION_KROMATRIX0_H
