#ifndef KRO_FOUNDATION_KROBASEMATRIX_H
#define KRO_FOUNDATION_KROBASEMATRIX_H

// A small dense matrix of numbers (double, long) or texts (char*, IString)
// with a plain text form. The index base (1 for KROMatrix, 0 for KROMatrix0)
// says where row and column numbers start. A symmetric matrix is square and
// stores every cell; setValue also writes the mirror cell.
//
// Text form, numbers on one line, texts one per line:
//   2 3 0                 rows, columns, symmetric flag
//   1.5 2 3 4 5 6
// or for texts
//   2 2 1
//   north
//   ...
//
// Return codes are message numbers handed to the caller, not reported:
// 1003 no memory (also: dimensions too large for the data read), 1030 rows
// below 1, 1031 columns below 1, 1032 row out of range, 1033 column out of
// range, 1034 symmetric but not square; 0 success. On a failure the matrix
// has 0 rows and 0 columns, and getValue gives the default value.
//
// The matrix owns its cell array. A char* matrix does not own the texts: the
// pointers given to setValue stay the caller's, and so do the texts made by
// load (free each with delete[], e.g. through getValue, before the matrix is
// loaded again or destroyed).

#include <climits>
#include <cstdio>
#include <istream>
#include <iostream>
#include <limits>
#include <new>
#include <ostream>
#include <utility>
#include <vector>

#include "libdatacore/foundation/IString.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/kroStringUtil.h"

// ---- Element functions ------------------------------------------------------
// Write one cell of the text form: a blank before every number but the
// first, a line end before every text but the first.
void KROMatrixWrite(std::ostream& out, long index, double value);
void KROMatrixWrite(std::ostream& out, long index, long value);
void KROMatrixWrite(std::ostream& out, long index, char* value);
void KROMatrixWrite(std::ostream& out, long index, const IString& value);
// Read one cell: numbers with the stream's extraction, texts as whole lines
// (char*: a new text the caller owns). 0 on success, else nonzero.
int KROMatrixRead(std::istream& in, double& value);
int KROMatrixRead(std::istream& in, long& value);
int KROMatrixRead(std::istream& in, char*& value);
int KROMatrixRead(std::istream& in, IString& value);
// What print shows of a cell: numbers "%.4f", texts as they are.
void KROMatrixPrint(double value);
void KROMatrixPrint(long value);
void KROMatrixPrint(char* value);
void KROMatrixPrint(const IString& value);

namespace kro_matrix_detail {
// Numbers share a line; texts take one line each.
template <class T>
struct IsText : std::false_type {};
template <>
struct IsText<char*> : std::true_type {};
template <>
struct IsText<IString> : std::true_type {};
inline void releaseRead(char* v) { delete[] v; }
template <class T>
inline void releaseRead(T&) {}
}  // namespace kro_matrix_detail

template <class T>
class KROBaseMatrix {
 public:
  KROBaseMatrix() : indexBase(1), rows(0), cols(0), defaultValue(), symmetric(0), cells(nullptr) {}

  KROBaseMatrix(long& rc, long indexBase_, long rows_, long cols_, T value, int symmetric_)
      : indexBase(indexBase_), rows(0), cols(0), defaultValue(value), symmetric(symmetric_),
        cells(nullptr) {
    rc = allocate(rows_, cols_, symmetric_);
    if (rc == 0)
      for (long i = 0; i < rows * cols; ++i) cells[i] = value;
  }

  KROBaseMatrix(long& rc, long indexBase_, std::istream& in)
      : indexBase(indexBase_), rows(0), cols(0), defaultValue(), symmetric(0), cells(nullptr) {
    rc = loadBasic(in);
  }

  KROBaseMatrix(const KROBaseMatrix& other)
      : indexBase(other.indexBase), rows(0), cols(0), defaultValue(other.defaultValue),
        symmetric(other.symmetric), cells(nullptr) {
    copyCells(other);
  }

  KROBaseMatrix& operator=(const KROBaseMatrix& other) {
    if (this == &other) return *this;
    release();
    indexBase = other.indexBase;
    defaultValue = other.defaultValue;
    symmetric = other.symmetric;
    copyCells(other);
    return *this;
  }

  virtual ~KROBaseMatrix() { release(); }

  // Sets the index base of the concrete class and reads the text form.
  virtual long load(std::istream& in) = 0;

  // row and col in index-base coordinates.
  long setValue(long row, long col, T value) {
    long r = row - indexBase, c = col - indexBase;
    if (r < 0 || r >= rows) return 1032;
    if (c < 0 || c >= cols) return 1033;
    cells[r * cols + c] = value;
    if (symmetric) cells[c * cols + r] = value;
    return 0;
  }

  // The cell, or the default value when row or column lies outside.
  T getValue(long row, long col) const {
    long r = row - indexBase, c = col - indexBase;
    if (r < 0 || r >= rows || c < 0 || c >= cols) return defaultValue;
    return cells[r * cols + c];
  }

  long getNbRows() const { return rows; }
  long getNbColumns() const { return cols; }
  int isSymmetrical() const { return symmetric; }

  // Reads the text form, replacing the cells. The cells are collected as
  // they are read, so a header that announces more cells than the input
  // holds costs no more memory than the input itself; such a header, and
  // dimensions whose product overflows, give 1003.
  long loadBasic(std::istream& in) {
    release();
    long r = 0, c = 0;
    if (!(in >> r)) r = 0;
    if (!(in >> c)) c = 0;
    char* rest = nullptr;
    KROBuffer::getWholeLine(in, rest, 1);
    int ok = 0;
    int sym = rest ? kroStringToInteger(rest, ok) : 0;
    delete[] rest;
    return loadCells(in, r, c, sym);
  }

  // The cells of the text form, once the caller has read the header line
  // "rows cols symmetric" itself; replaces the cells. Codes as loadBasic.
  long loadCells(std::istream& in, long r, long c, int sym) {
    release();
    symmetric = sym;
    if (r < 1) return 1030;
    if (c < 1) return 1031;
    if (sym && r != c) return 1034;
    if (r > LONG_MAX / c) return 1003;
    long n = r * c;
    std::vector<T> read;
    for (long i = 0; i < n; ++i) {
      T v{};
      if (KROMatrixRead(in, v) != 0) {
        for (T& x : read) kro_matrix_detail::releaseRead(x);
        return 1003;
      }
      read.push_back(std::move(v));
    }
    if (!kro_matrix_detail::IsText<T>::value) {
      // The line end after the last number.
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    cells = new (std::nothrow) T[n];
    if (!cells) {
      for (T& x : read) kro_matrix_detail::releaseRead(x);
      return 1003;
    }
    for (long i = 0; i < n; ++i) cells[i] = std::move(read[i]);
    rows = r;
    cols = c;
    return 0;
  }

  void save(std::ostream& out) const {
    out << rows << ' ' << cols << ' ' << (symmetric ? 1 : 0) << '\n';
    for (long i = 0; i < rows * cols; ++i) KROMatrixWrite(out, i, cells[i]);
    out << '\n';
  }

  void print() const {
    std::cout << "\nA matrix of order " << rows << " x " << cols << " :\n\n";
    for (long r = 0; r < rows; ++r) {
      for (long c = 0; c < cols; ++c) {
        KROMatrixPrint(cells[r * cols + c]);
        std::cout << '\t';
      }
      std::cout << std::endl;
    }
    std::cout.flush();
  }
  void show_self() const { print(); }

 protected:
  long indexBase;
  long rows;
  long cols;
  T defaultValue;
  int symmetric;
  T* cells;

 private:
  long allocate(long r, long c, int sym) {
    if (r < 1) return 1030;
    if (c < 1) return 1031;
    if (sym && r != c) return 1034;
    if (r > LONG_MAX / c) return 1003;
    cells = new (std::nothrow) T[r * c];
    if (!cells) return 1003;
    rows = r;
    cols = c;
    return 0;
  }

  void copyCells(const KROBaseMatrix& other) {
    if (!other.cells) return;
    cells = new (std::nothrow) T[other.rows * other.cols];
    if (!cells) return;
    for (long i = 0; i < other.rows * other.cols; ++i) cells[i] = other.cells[i];
    rows = other.rows;
    cols = other.cols;
  }

  void release() {
    delete[] cells;
    cells = nullptr;
    rows = 0;
    cols = 0;
  }
};

#endif  // KRO_FOUNDATION_KROBASEMATRIX_H
