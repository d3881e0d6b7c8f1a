#ifndef KRO_CLUSTER_KROTRIANGULARMATRIX_H
#define KRO_CLUSTER_KROTRIANGULARMATRIX_H

// A symmetric size x size matrix of doubles, indexed from 0, that keeps only
// its lower triangle: (i, j) and (j, i) name the same cell.
//
// Stored form: the cells packed row by row, cell (i, j) with j <= i at
// i(i+1)/2 + j, all 0.0 when made.
//
// Computed form, for the value similarity of a discrete numeric field with
// many values: the matrix keeps the field's values, its cycle length and
// distance unit instead of the cells, and works a cell out when it is read:
// (r, r) is 1.0 and (r, c), r > c, is calcCycleSimilarity(values[r],
// values[c], cycleLength, distanceUnit), the double a stored matrix filled
// with the same rule holds. Cells set with setElement are kept in a sparse
// overlay over the computed ones; when the overlay grows to a fair share of
// the triangle the matrix turns into the stored form, computing every cell
// once. Cells beyond the values (after enlarge) read 0.0 until set.
//
// Identity form, for the value similarities a mapping sets: the computed
// form without values whose diagonal reads 1.0 (also after enlarge) and
// every other cell 0.0 until set, so memory follows the cells set.
//
// The matrix owns its cells, values and overlay; it is not copied.

#include <unordered_map>

template <class T>
class KROMatrix;

class KROTriangularMatrix {
 public:
  // Stored form, every cell 0.0; a negative size counts as 0.
  explicit KROTriangularMatrix(long size);
  // Computed form of size count over a copy of values[0..count-1]
  // (borrowed for the call).
  KROTriangularMatrix(const double* values, long count, double cycleLength, double distanceUnit);
  ~KROTriangularMatrix();
  // Identity form of that size (a negative size counts as 0).
  static KROTriangularMatrix* identity(long size);

  KROTriangularMatrix(const KROTriangularMatrix&) = delete;
  KROTriangularMatrix& operator=(const KROTriangularMatrix&) = delete;

  // The cell, 0.0 when i or j lies outside 0 .. size - 1.
  double getElement(long i, long j) const {
    if (i < 0 || j < 0 || i >= size || j >= size) return 0.0;
    const long r = i > j ? i : j;
    const long c = i > j ? j : i;
    const long at = r * (r + 1) / 2 + c;
    if (cells) return cells[at];
    return computedOrSet(r, c, at);
  }

  // 0, or -2 when i or j lies outside 0 .. size - 1 (nothing stored).
  int setElement(long i, long j, double value);

  // Copies cells (i, j), j <= i < size, from (i + 1, j + 1) of a dense
  // matrix indexed from 1 (its default value where it is smaller); a
  // computed matrix turns into the stored form. A null matrix copies nothing.
  void convertToTriangularMatrix(KROMatrix<double>* full);

  // A new symmetric dense matrix indexed from 1 whose cell (i + 1, j + 1)
  // is cell (i, j); null for size 0. The caller owns it.
  KROMatrix<double>* convertToFullMatrix() const;

  // 1 when every diagonal cell is exactly 1.0 and every other cell exactly
  // 0.0 (so for size 0), else 0.
  int checkIfIdentityMatrix() const;

  // Grows to newSize, keeping every cell; new cells are 0.0. A newSize not
  // greater than the size changes nothing.
  void enlarge(long newSize);

  long getSize() const { return size; }
  // 1 while the matrix computes its cells, 0 in the stored form.
  int isComputed() const { return cells ? 0 : 1; }

 private:
  double computedOrSet(long r, long c, long at) const;
  double computed(long r, long c) const;
  // Allocates the packed cells of the current size and fills them from the
  // computed form and its overlay; drops values and overlay.
  void toStoredForm();

  double* cells;  // stored form: size(size+1)/2 doubles; null when computed
  long size;
  // Computed form only.
  double* values;
  long valueCount;
  double cycleLength;
  double distanceUnit;
  int unitDiagonal;  // identity form: (r, r) reads 1.0 at every size
  std::unordered_map<long, double> setCells;  // packed position -> value
};

#endif  // KRO_CLUSTER_KROTRIANGULARMATRIX_H
