/*
 * Keeps a symmetric matrix as its lower triangle, either as packed cells or as a rule that
 * computes a cell on reading. A null cells pointer marks the computed form, and reads then look in
 * the overlay of set cells before they compute. Writes fill that overlay until toStoredForm packs
 * everything; no method leads back to the computed form. Both forms use the same packed position,
 * so cells keep their place through conversion and growth.
 */
#include "cluster/KROTriangularMatrix.h"

#include <algorithm>
#include <new>

#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/foundation/KROMatrix.h"

namespace {

// The largest size whose packed position r(r+1)/2 + c fits a long.
const long kMaxSize = 3037000499L;

// Has to run before cellCount, whose product would overflow for a larger size. Too large a size is
// reported like a failed allocation.
long checkedSize(long size) {
  if (size < 0) return 0;
  if (size > kMaxSize) throw std::bad_alloc();
  return size;
}

// Also the position of the first cell of row size: row 3 starts at 6, so cell (3, 1) lies at 7.
long cellCount(long size) { return size * (size + 1) / 2; }

}  // namespace

KROTriangularMatrix::KROTriangularMatrix(long size_)
    : cells(nullptr), size(checkedSize(size_)), values(nullptr), valueCount(0), cycleLength(0.0),
      distanceUnit(0.0), unitDiagonal(0) {
  const long n = cellCount(size);
  // Size 0 gets a block too, since null cells would mean the computed form.
  cells = new double[n > 0 ? n : 1];
  std::fill(cells, cells + n, 0.0);
}

// Null values give size 0 whatever count says. valueCount is initialised from size, which works
// because size is declared before it.
KROTriangularMatrix::KROTriangularMatrix(const double* values_, long count, double cycleLength_,
                                         double distanceUnit_)
    : cells(nullptr), size(checkedSize(values_ ? count : 0)), values(nullptr), valueCount(size),
      cycleLength(cycleLength_), distanceUnit(distanceUnit_), unitDiagonal(0) {
  values = new double[valueCount > 0 ? valueCount : 1];
  std::copy(values_, values_ + valueCount, values);
}

KROTriangularMatrix::~KROTriangularMatrix() {
  delete[] cells;
  delete[] values;
}

KROTriangularMatrix* KROTriangularMatrix::identity(long size) {
  static const double noValues[1] = {0.0};
  auto* m = new KROTriangularMatrix(noValues, 0, 0.0, 0.0);
  // The size is set after construction, so valueCount stays 0. Every row then lies beyond the
  // values, and computed answers from unitDiagonal alone.
  m->size = checkedSize(size);
  m->unitDiagonal = 1;
  return m;
}

// Expects c <= r, so testing the row covers the column as well. That test comes first: in a
// computed matrix that was enlarged, the diagonal of the new rows reads 0.0, not 1.0.
double KROTriangularMatrix::computed(long r, long c) const {
  if (r >= valueCount) return unitDiagonal && r == c ? 1.0 : 0.0;
  if (r == c) return 1.0;
  return calcCycleSimilarity(values[r], values[c], cycleLength, distanceUnit);
}

double KROTriangularMatrix::computedOrSet(long r, long c, long at) const {
  if (!setCells.empty()) {
    auto it = setCells.find(at);
    if (it != setCells.end()) return it->second;
  }
  return computed(r, c);
}

int KROTriangularMatrix::setElement(long i, long j, double value) {
  if (i < 0 || j < 0 || i >= size || j >= size) return -2;
  const long r = std::max(i, j), c = std::min(i, j);
  const long at = cellCount(r) + c;
  if (cells) {
    cells[at] = value;
    return 0;
  }
  // Setting a cell again replaces its entry, so the overlay counts distinct cells. Size 1000 has
  // 500,500 cells and converts at the 62,563rd; with size 3 the limit is 0 and the first write
  // converts.
  setCells[at] = value;
  // A hash entry costs several times a packed double: past an eighth of the
  // triangle the packed cells are the smaller form.
  if (static_cast<long>(setCells.size()) > cellCount(size) / 8) toStoredForm();
  return 0;
}

void KROTriangularMatrix::toStoredForm() {
  if (cells) return;
  const long n = cellCount(size);
  double* packed = new double[n > 0 ? n : 1];
  for (long r = 0, at = 0; r < size; ++r)
    for (long c = 0; c <= r; ++c, ++at) packed[at] = computed(r, c);
  // The set cells go in last so that they override the computed ones. Members change only after
  // this, so a failed allocation leaves the matrix as it was, and values is still there while
  // computed reads it.
  for (const auto& cell : setCells) packed[cell.first] = cell.second;
  cells = packed;
  delete[] values;
  values = nullptr;
  valueCount = 0;
  std::unordered_map<long, double>().swap(setCells);
}

void KROTriangularMatrix::convertToTriangularMatrix(KROMatrix<double>* full) {
  if (full == nullptr) return;
  toStoredForm();
  for (long i = 0, at = 0; i < size; ++i)
    for (long j = 0; j <= i; ++j, ++at) cells[at] = full->getValue(i + 1, j + 1);
}

KROMatrix<double>* KROTriangularMatrix::convertToFullMatrix() const {
  long rc = 0;
  KROMatrix<double>* full = new KROMatrix<double>(rc, size, size, 0.0, 1);
  if (rc != 0) {
    delete full;
    return nullptr;
  }
  // The matrix is symmetric: setValue writes (j + 1, i + 1) as well.
  for (long i = 0; i < size; ++i)
    for (long j = 0; j <= i; ++j) full->setValue(i + 1, j + 1, getElement(i, j));
  return full;
}

// The lower triangle is enough because of the symmetry. The comparison has no tolerance, so a cell
// off by a rounding error makes the answer 0.
int KROTriangularMatrix::checkIfIdentityMatrix() const {
  for (long i = 0; i < size; ++i)
    for (long j = 0; j <= i; ++j)
      if (getElement(i, j) != (i == j ? 1.0 : 0.0)) return 0;
  return 1;
}

void KROTriangularMatrix::enlarge(long newSize) {
  if (newSize <= size) return;
  newSize = checkedSize(newSize);
  if (cells) {
    // Row-by-row packing keeps every old cell at its place.
    const long oldCount = cellCount(size), newCount = cellCount(newSize);
    double* grown = new double[newCount];
    // From size 2 to 3, the old cells stay at positions 0 to 2 and the new row takes 3 to 5.
    // Overlay positions stay valid for the same reason: a position does not depend on the size.
    std::copy(cells, cells + oldCount, grown);
    std::fill(grown + oldCount, grown + newCount, 0.0);
    delete[] cells;
    cells = grown;
  }
  // The computed form reads 0.0 for rows at or beyond valueCount.
  size = newSize;
}
