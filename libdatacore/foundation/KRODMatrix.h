#ifndef KRO_FOUNDATION_KRODMATRIX_H
#define KRO_FOUNDATION_KRODMATRIX_H

// A matrix with a default value for its diagonal cells and another for its
// off-diagonal cells, storing only what the cells that differ from the
// defaults require, and read and written as the PMML Matrix element.
//
// Storage states (KROMATTYPE) and where the values live:
//   0 defaults only   nothing stored
//   1 diagonal        one value per row for (r, r); other cells default
//   2 diagonal+cells  the diagonal array plus a sorted list of off-diagonal
//                     cells
//   3 cells           the sorted cell list only, diagonal cells included
//   4 full symmetric  packed lower triangle, rows x (cols + 1) / 2 values
//   5 full            rows x cols values
// Setting cells moves the matrix from 0 to 1 or 3, then to 2, and to full
// storage once the stored values (list records plus the diagonal array)
// would reach calcThreshold() of the concrete class; full storage is final.
// Removing the last listed cell moves 2 back to 1 and 3 back to 0.
//
// A cell (r, c) is diagonal when the matrix is square and r = c. In a
// symmetric matrix every operation orders a pair so that row >= col. The
// cell list is sorted by (row, col), holds at most one record per cell and
// no value equal to the cell's default.
//
// The matrix owns its dense storage and cell list. A matrix made with a
// dimension below 1 has 0 rows and 0 columns, holds no cells, and loadXML
// and readMatCellXML refuse it with -2. Cell access does not check indices:
// callers pass cells inside the matrix (the XML readers check theirs).
//
// PMML form (written in compact layout, one line), e.g. a 5 x 5 symmetric
// matrix with one cell:
//   <Matrix kind="symmetric" nbRows="5" nbCols="5" diagDefault="1"
//    offDiagDefault="0"><MatCell row="3" col="1">0.25</MatCell></Matrix>
// State 1 writes kind "diagonal" and one Array of the diagonal values; states
// 4 and 5 write one Array per row (the lower triangle in state 4).
//
// Instantiated for double (everything) and long (the reading side).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "libdatacore/foundation/DOM_Node.h"
#include "libdatacore/foundation/DOM_NodeList.h"
#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/foundation/KROString.h"
#include "libdatacore/foundation/KROUXMLostream.h"
#include "libdatacore/results/writeArray.h"

enum KROMATTYPE {
  KRO_MAT_DEFAULTS = 0,
  KRO_MAT_DIAGONAL = 1,
  KRO_MAT_DIAGONAL_CELLS = 2,
  KRO_MAT_CELLS = 3,
  KRO_MAT_FULL_SYMMETRIC = 4,
  KRO_MAT_FULL = 5
};

template <class T>
class KRODMatrix {
 public:
  struct Cell {
    long row;
    long col;
    T value;
  };

  virtual ~KRODMatrix() {
    delete[] dense;
    delete[] cells;
  }
  KRODMatrix(const KRODMatrix&) = delete;
  KRODMatrix& operator=(const KRODMatrix&) = delete;

  virtual void setElementBig(long row, long col, T value) = 0;
  virtual T& getElementBig(long row, long col) = 0;
  virtual long calcThreshold() = 0;

  long getNbRows() const { return nbRows; }
  long getNbCols() const { return nbCols; }
  KROMATTYPE getState() const { return state; }
  int isSymmetric() const { return symmetric; }
  T getDiagDefault() const { return diagDefault; }
  T getOffDiagDefault() const { return offDiagDefault; }
  long getCellCount() const { return cellCount; }
  // The stored cell records (borrowed), or null.
  const Cell* getCells() const { return cells; }

  // Effective only in state 0.
  void setDiagDefault(T value) {
    if (state == KRO_MAT_DEFAULTS) diagDefault = value;
  }
  void setOffDiagDefault(T value) {
    if (state == KRO_MAT_DEFAULTS) offDiagDefault = value;
  }

  // Copies defaults, state and storage of other. Nothing happens when other
  // is this matrix or differs in its dimensions or its symmetric flag (the
  // storage of one would not fit the other).
  void copyFrom(const KRODMatrix<T>& other) {
    if (&other == this || other.nbRows != nbRows || other.nbCols != nbCols ||
        other.symmetric != symmetric)
      return;
    freeStorage();
    diagDefault = other.diagDefault;
    offDiagDefault = other.offDiagDefault;
    state = other.state;
    long n = 0;
    if (state == KRO_MAT_DIAGONAL || state == KRO_MAT_DIAGONAL_CELLS) n = nbRows;
    if (state == KRO_MAT_FULL_SYMMETRIC) n = triangleSize();
    if (state == KRO_MAT_FULL) n = nbRows * nbCols;
    if (n > 0) {
      dense = new T[n];
      for (long i = 0; i < n; ++i) dense[i] = other.dense[i];
    }
    if (state == KRO_MAT_DIAGONAL_CELLS || state == KRO_MAT_CELLS) {
      cellCapacity = other.cellCapacity;
      cellCount = other.cellCount;
      cells = new Cell[cellCapacity];
      for (long i = 0; i < cellCapacity; ++i) cells[i] = other.cells[i];
    }
  }

  // The value of a cell, as a reference to where it is held (the diagonal
  // array, a list record, full storage, or a default field). Read only
  // through it; it stays valid until the matrix changes.
  T& getElement(long row, long col) {
    order(row, col);
    switch (state) {
      case KRO_MAT_DIAGONAL:
        if (row == col) return dense[row];
        return offDiagDefault;
      case KRO_MAT_DIAGONAL_CELLS:
      case KRO_MAT_CELLS: {
        if (state == KRO_MAT_DIAGONAL_CELLS && row == col) return dense[row];
        long i = findIndexSparse(row, col);
        if (i >= 0) return cells[i].value;
        return defaultRef(row, col);
      }
      case KRO_MAT_FULL_SYMMETRIC:
      case KRO_MAT_FULL:
        return getElementBig(row, col);
      default:
        return defaultRef(row, col);
    }
  }

  // Sets one cell, changing the storage state when needed. The value is
  // copied first, so a reference into this matrix (getElement) is safe.
  void setElement(long row, long col, const T& valueRef) {
    T value = valueRef;
    order(row, col);
    switch (state) {
      case KRO_MAT_DEFAULTS:
        if (value == cellDefault(row, col)) return;
        if (calcThreshold() <= 1) {
          toFull();
          setElementBig(row, col, value);
        } else if (row == col) {
          changeState(KRO_MAT_DIAGONAL);
          dense[row] = value;
        } else {
          changeState(KRO_MAT_CELLS);
          setElementSparse(row, col, value);
        }
        return;
      case KRO_MAT_DIAGONAL:
        if (row == col) {
          dense[row] = value;
          return;
        }
        if (value == offDiagDefault) return;
        if (nbRows + 1 < calcThreshold()) {
          changeState(KRO_MAT_DIAGONAL_CELLS);
          setElementSparse(row, col, value);
        } else {
          toFull();
          setElementBig(row, col, value);
        }
        return;
      case KRO_MAT_DIAGONAL_CELLS:
        if (row == col) {
          dense[row] = value;
          return;
        }
        listStep(row, col, value);
        return;
      case KRO_MAT_CELLS:
        listStep(row, col, value);
        return;
      default:
        setElementBig(row, col, value);
        return;
    }
  }

  // Sets (r, r) to values element r for every row; elements beyond the
  // array read as its fill value. Stored even when equal to the default.
  void setDiagonal(const KROArray<T>& values) {
    if (nbRows < 1) return;
    switch (state) {
      case KRO_MAT_DEFAULTS:
        changeState(KRO_MAT_DIAGONAL);
        copyDiagonal(values);
        return;
      case KRO_MAT_DIAGONAL:
      case KRO_MAT_DIAGONAL_CELLS:
        copyDiagonal(values);
        return;
      case KRO_MAT_CELLS:
        if (cellCount + nbRows < calcThreshold()) {
          changeState(KRO_MAT_DIAGONAL_CELLS);
          copyDiagonal(values);
          return;
        }
        toFull();
        [[fallthrough]];
      default:
        for (long r = 0; r < diagonalLength(); ++r) setElementBig(r, r, values.get(r));
        return;
    }
  }

  // A new array (the caller owns it) of the columns j, ascending, whose
  // getElement(row, j) differs from value; its fill value is value as an
  // integer.
  KROArray<long>* getIndicesOfNonDefault(long row, T value) {
    KROArray<long>* result = new KROArray<long>(asLong(value), nbCols);
    for (long j = 0; j < nbCols; ++j)
      if (getElement(row, j) != value) result->addAsLast(j);
    return result;
  }
  KROArray<long>* getIndicesOfNonDefault(long row) { return getIndicesOfNonDefault(row, offDiagDefault); }

  // Converts the storage; pairs of states without a conversion leave the
  // matrix unchanged.
  void changeState(KROMATTYPE target) {
    KROMATTYPE from = state;
    if (from == target) return;
    switch (from) {
      case KRO_MAT_DEFAULTS:
        if (target == KRO_MAT_DIAGONAL) {
          dense = new T[nbRows];
          for (long i = 0; i < nbRows; ++i) dense[i] = diagonalArrayDefault();
        } else if (target == KRO_MAT_CELLS) {
          newCellList();
        } else if (target == KRO_MAT_FULL_SYMMETRIC || target == KRO_MAT_FULL) {
          fillFull(target, nullptr);
        } else {
          return;
        }
        break;
      case KRO_MAT_DIAGONAL:
        if (target == KRO_MAT_DIAGONAL_CELLS) {
          newCellList();
        } else if (target == KRO_MAT_FULL_SYMMETRIC || target == KRO_MAT_FULL) {
          T* diag = dense;
          dense = nullptr;
          fillFull(target, diag);
          delete[] diag;
        } else {
          return;
        }
        break;
      case KRO_MAT_DIAGONAL_CELLS:
        if (target == KRO_MAT_DIAGONAL) {
          freeCellList();
        } else if (target == KRO_MAT_FULL_SYMMETRIC || target == KRO_MAT_FULL) {
          T* diag = dense;
          dense = nullptr;
          fillFull(target, diag);
          delete[] diag;
          moveCellsToFull();
        } else {
          return;
        }
        break;
      case KRO_MAT_CELLS:
        if (target == KRO_MAT_DEFAULTS) {
          freeCellList();
        } else if (target == KRO_MAT_DIAGONAL_CELLS) {
          dense = new T[nbRows];
          for (long i = 0; i < nbRows; ++i) dense[i] = diagonalArrayDefault();
          long kept = 0;
          for (long i = 0; i < cellCount; ++i) {
            if (cells[i].row == cells[i].col)
              dense[cells[i].row] = cells[i].value;
            else
              cells[kept++] = cells[i];
          }
          for (long i = kept; i < cellCount; ++i) cells[i] = vacant();
          cellCount = kept;
          indexUnsorted();
        } else if (target == KRO_MAT_FULL_SYMMETRIC || target == KRO_MAT_FULL) {
          fillFull(target, nullptr);
          moveCellsToFull();
        } else {
          return;
        }
        break;
      default:
        return;
    }
    state = target;
  }

  // Binary search over the list; the index of the record of (row, col), or
  // -1. With a negative col: the first record of the row, or -1.
  long findIndexSparse(long row, long col) const {
    if (unsorted) return findIndexUnsorted(row, col);
    long lo = 0, hi = cellCount;
    long key = col < 0 ? std::numeric_limits<long>::min() : col;
    while (lo < hi) {
      long mid = lo + (hi - lo) / 2;
      if (less(cells[mid].row, cells[mid].col, row, key))
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo >= cellCount || cells[lo].row != row) return -1;
    if (col >= 0 && cells[lo].col != col) return -1;
    return lo;
  }

  // Inserts a record for an absent cell, keeping the list sorted; the list
  // doubles when full.
  void setElementSparse(long row, long col, T value) {
    if (!cells) newCellList();
    if (cellCount == cellCapacity) {
      long capacity = cellCapacity * 2;
      Cell* grown = new Cell[capacity];
      for (long i = 0; i < cellCount; ++i) grown[i] = cells[i];
      for (long i = cellCount; i < capacity; ++i) grown[i] = vacant();
      delete[] cells;
      cells = grown;
      cellCapacity = capacity;
    }
    if (unsorted) {
      cells[cellCount] = Cell{row, col, value};
      (*unsorted)[CellKey{row, col}] = cellCount;
      ++cellCount;
      return;
    }
    long i = cellCount;
    while (i > 0 && less(row, col, cells[i - 1].row, cells[i - 1].col)) {
      cells[i] = cells[i - 1];
      --i;
    }
    cells[i] = Cell{row, col, value};
    ++cellCount;
  }

  void removeElementSparse(long index) {
    if (index < 0 || index >= cellCount) return;
    if (unsorted) {
      long last = cellCount - 1;
      unsorted->erase(CellKey{cells[index].row, cells[index].col});
      if (index != last) {
        cells[index] = cells[last];
        (*unsorted)[CellKey{cells[index].row, cells[index].col}] = index;
      }
      cells[last] = vacant();
      --cellCount;
      return;
    }
    for (long i = index; i + 1 < cellCount; ++i) cells[i] = cells[i + 1];
    cells[cellCount - 1] = vacant();
    --cellCount;
  }

  // ---- PMML ---------------------------------------------------------------

  // Writes the Matrix element (compact layout); the defaults are written in
  // states 0 to 3, diagDefault only for a square matrix.
  void saveXML(KROUXMLostream& out) {
    out.startElemCompact("Matrix");
    const char* kind = state == KRO_MAT_DIAGONAL ? "diagonal" : symmetric ? "symmetric" : "any";
    out.writeAttr("kind", kind);
    out.writeAttr("nbRows", nbRows);
    out.writeAttr("nbCols", nbCols);
    bool square = nbRows == nbCols;
    switch (state) {
      case KRO_MAT_DEFAULTS:
      case KRO_MAT_DIAGONAL_CELLS:
      case KRO_MAT_CELLS:
        if (square) out.writeAttr("diagDefault", diagDefault);
        out.writeAttr("offDiagDefault", offDiagDefault);
        break;
      case KRO_MAT_DIAGONAL:
        out.writeAttr("offDiagDefault", offDiagDefault);
        break;
      default:
        break;
    }
    switch (state) {
      case KRO_MAT_DIAGONAL:
        writeRow(out, dense, nbRows);
        break;
      case KRO_MAT_DIAGONAL_CELLS:
        for (long r = 0; r < diagonalLength(); ++r)
          if (dense[r] != diagonalArrayDefault()) writeMatCellXML(out, r, r, dense[r]);
        [[fallthrough]];
      case KRO_MAT_CELLS:
        for (long i = 0; i < cellCount; ++i) writeMatCellXML(out, cells[i].row, cells[i].col, cells[i].value);
        break;
      case KRO_MAT_FULL_SYMMETRIC:
      case KRO_MAT_FULL: {
        KROArray<double> row(0.0, nbCols);
        for (long i = 0; i < nbRows; ++i) {
          row.removeAll();
          long last = state == KRO_MAT_FULL_SYMMETRIC ? i : nbCols - 1;
          for (long j = 0; j <= last; ++j) row.addAsLast(static_cast<double>(getElementBig(i, j)));
          writeArray(out, &row);
        }
        break;
      }
      default:
        break;
    }
    out.endElem("Matrix");
  }

  // <MatCell row="2" col="0">0.5</MatCell>
  void writeMatCellXML(KROUXMLostream& out, long row, long col, T value) {
    out.startElemCompact("MatCell");
    out.writeAttr("row", row);
    out.writeAttr("col", col);
    out.writePCDATA(value);
    out.endElem("MatCell");
  }

  // Reads a Matrix element into this matrix (normally a fresh one: its
  // dimensions come from the constructor, the defaults are taken only in
  // state 0). 0 on success; -2 for a kind that contradicts the symmetric
  // flag (a missing kind reads as "any"), nbRows or nbCols other than the
  // matrix's, a "diagonal" matrix without exactly one Array, a number of row
  // Arrays other than the row count, a row Array with more values than
  // columns or values that are no numbers, and a matrix without rows; or the
  // negative code of the first bad MatCell. Cells set before a failure stay
  // set. Reports nothing.
  short loadXML(const KRODOMDocument& doc, const DOM_Node& matrixElement) {
    if (nbRows < 1 || matrixElement.getNodeType() != 1) return -2;
    KROString kind("any");
    doc.getAttributeValue(matrixElement, KROString("kind"), kind);
    bool diagonal = std::strcmp(kind.c_str(), "diagonal") == 0;
    if (std::strcmp(kind.c_str(), "symmetric") == 0 && !symmetric) return -2;
    if (!diagonal && std::strcmp(kind.c_str(), "symmetric") != 0 && symmetric) return -2;
    long n = 0;
    if (doc.getAttributeValue(matrixElement, KROString("nbRows"), n) == 0 && n != nbRows) return -2;
    if (doc.getAttributeValue(matrixElement, KROString("nbCols"), n) == 0 && n != nbCols) return -2;
    T value{};
    if (doc.getAttributeValue(matrixElement, KROString("diagDefault"), value) == 0) setDiagDefault(value);
    if (doc.getAttributeValue(matrixElement, KROString("offDiagDefault"), value) == 0)
      setOffDiagDefault(value);

    UnsortedReading reading(*this);
    DOM_NodeList arrays;
    doc.getElementsByTagName(matrixElement, KROString("Array"), arrays);
    unsigned long nbArrays = arrays.getLength();
    if (diagonal) {
      if (nbArrays != 1) return -2;
      KROArray<T>* read = nullptr;
      const short rc = doc.getContentArray(arrays.item(0), read);
      const std::unique_ptr<KROArray<T>> values(read);
      if (rc != 0 || !values) return -2;
      setDiagonal(*values);
      return 0;
    }
    if (nbArrays > 0) {
      if (nbArrays != static_cast<unsigned long>(nbRows)) return -2;
      for (long i = 0; i < nbRows; ++i) {
        KROArray<T>* read = nullptr;
        const short rc = doc.getContentArray(arrays.item(i), read);
        const std::unique_ptr<KROArray<T>> values(read);
        if (rc != 0 || !values || values->numberOfElements() > nbCols) return -2;
        for (long j = 0; j < values->numberOfElements(); ++j) setElement(i, j, values->get(j));
      }
      return 0;
    }
    DOM_NodeList matCells;
    doc.getElementsByTagName(matrixElement, KROString("MatCell"), matCells);
    // The length of a tag-name list is counted by walking the whole list, and
    // items are found fastest in order: count once, then walk.
    unsigned long nbCells = matCells.getLength();
    for (unsigned long i = 0; i < nbCells; ++i) {
      short rc = readMatCellXML(doc, matCells.item(i));
      if (rc < 0) return rc;
    }
    return 0;
  }

  // Reads one MatCell element: integer attributes row and col inside the
  // matrix, the value as its text; -2 (or the text reader's negative code)
  // with the matrix unchanged otherwise.
  short readMatCellXML(const KRODOMDocument& doc, const DOM_Node& matCell) {
    long row = -1, col = -1;
    if (doc.getAttributeValue(matCell, KROString("row"), row) != 0 || row < 0 || row >= nbRows) return -2;
    if (doc.getAttributeValue(matCell, KROString("col"), col) != 0 || col < 0 || col >= nbCols) return -2;
    T value{};
    short rc = doc.getContent(matCell.getFirstChild(), value);
    if (rc != 0) return rc < 0 ? rc : -2;
    setElement(row, col, value);
    return 0;
  }

 protected:
  KRODMatrix(long rows, long cols)
      : nbRows(rows < 1 || cols < 1 ? 0 : rows), nbCols(rows < 1 || cols < 1 ? 0 : cols),
        diagDefault(), offDiagDefault(), state(KRO_MAT_DEFAULTS), symmetric(0), dense(nullptr),
        cells(nullptr), cellCount(0), cellCapacity(0) {}

  long triangleSize() const { return nbRows * (nbCols + 1) / 2; }

  long nbRows;
  long nbCols;
  T diagDefault;
  T offDiagDefault;
  KROMATTYPE state;
  int symmetric;
  T* dense;
  Cell* cells;
  long cellCount;
  long cellCapacity;

 private:
  static bool less(long r1, long c1, long r2, long c2) { return r1 < r2 || (r1 == r2 && c1 < c2); }
  static Cell vacant() { return Cell{-1, -1, T()}; }
  static long asLong(T value) {
    if constexpr (std::is_floating_point<T>::value) {
      if (!(value > -9.2e18 && value < 9.2e18)) return 0;
    }
    return static_cast<long>(value);
  }

  static void writeRow(KROUXMLostream& out, const T* values, long n) {
    KROArray<double> row(0.0, n);
    for (long i = 0; i < n; ++i) row.addAsLast(static_cast<double>(values[i]));
    writeArray(out, &row);
  }

  void order(long& row, long& col) const {
    if (symmetric && row < col) std::swap(row, col);
  }
  bool isDiagonalCell(long row, long col) const { return nbRows == nbCols && row == col; }
  T cellDefault(long row, long col) const { return isDiagonalCell(row, col) ? diagDefault : offDiagDefault; }
  T& defaultRef(long row, long col) { return isDiagonalCell(row, col) ? diagDefault : offDiagDefault; }
  // What the diagonal array holds for an (r, r) that was never set: the
  // diagonal default, or in a matrix that is not square, where (r, r) is an
  // ordinary cell, the off-diagonal default.
  T diagonalArrayDefault() const { return nbRows == nbCols ? diagDefault : offDiagDefault; }
  // Cells (r, r) that exist in the matrix.
  long diagonalLength() const { return nbRows < nbCols ? nbRows : nbCols; }

  // While loadXML reads cells, new records are appended to the list and found
  // through a hash index instead of being inserted in order, and a removal
  // moves the last record into the gap; the list is sorted once when the
  // reading ends. Its records, count and capacity then come out as the
  // ordered insertion makes them, but reading k cells in any order costs
  // O(k log k) instead of O(k^2) (a symmetric matrix read from full rows puts
  // most cells in the middle of the list). Only setElement, setDiagonal and
  // the state changes run meanwhile.
  struct CellKey {
    long row;
    long col;
    bool operator==(const CellKey& o) const { return row == o.row && col == o.col; }
  };
  struct CellKeyHash {
    size_t operator()(const CellKey& k) const {
      return static_cast<size_t>(k.row) * static_cast<size_t>(0x9E3779B97F4A7C15ULL) ^ static_cast<size_t>(k.col);
    }
  };
  using UnsortedIndex = std::unordered_map<CellKey, long, CellKeyHash>;
  class UnsortedReading {
   public:
    explicit UnsortedReading(KRODMatrix& m) : m_(m) {
      m_.unsorted.reset(new UnsortedIndex());
      m_.indexUnsorted();
    }
    ~UnsortedReading() {
      m_.unsorted.reset();
      if (m_.cells)
        std::sort(m_.cells, m_.cells + m_.cellCount,
                  [](const Cell& a, const Cell& b) { return less(a.row, a.col, b.row, b.col); });
    }
    UnsortedReading(const UnsortedReading&) = delete;
    UnsortedReading& operator=(const UnsortedReading&) = delete;

   private:
    KRODMatrix& m_;
  };
  void indexUnsorted() {
    if (!unsorted) return;
    unsorted->clear();
    for (long i = 0; i < cellCount; ++i) (*unsorted)[CellKey{cells[i].row, cells[i].col}] = i;
  }
  long findIndexUnsorted(long row, long col) const {
    if (col >= 0) {
      auto it = unsorted->find(CellKey{row, col});
      return it == unsorted->end() ? -1 : it->second;
    }
    long first = -1;
    for (long i = 0; i < cellCount; ++i)
      if (cells[i].row == row && (first < 0 || cells[i].col < cells[first].col)) first = i;
    return first;
  }
  std::unique_ptr<UnsortedIndex> unsorted;

  long storedValues() const { return cellCount + (dense ? nbRows : 0); }

  void toFull() { changeState(symmetric ? KRO_MAT_FULL_SYMMETRIC : KRO_MAT_FULL); }

  void copyDiagonal(const KROArray<T>& values) {
    for (long r = 0; r < nbRows; ++r) dense[r] = values.get(r);
  }

  void listStep(long row, long col, const T& value) {
    long i = findIndexSparse(row, col);
    if (i < 0) {
      if (value == cellDefault(row, col)) return;
      if (storedValues() + 1 < calcThreshold()) {
        setElementSparse(row, col, value);
      } else {
        toFull();
        setElementBig(row, col, value);
      }
      return;
    }
    if (value == cellDefault(row, col)) {
      removeElementSparse(i);
      if (cellCount == 0) changeState(state == KRO_MAT_DIAGONAL_CELLS ? KRO_MAT_DIAGONAL : KRO_MAT_DEFAULTS);
    } else {
      cells[i].value = value;
    }
  }

  void newCellList() {
    cellCapacity = (nbRows + nbCols) / 2;
    if (cellCapacity < 1) cellCapacity = 1;
    cells = new Cell[cellCapacity];
    for (long i = 0; i < cellCapacity; ++i) cells[i] = vacant();
    cellCount = 0;
  }
  void freeCellList() {
    delete[] cells;
    cells = nullptr;
    cellCount = 0;
    cellCapacity = 0;
    if (unsorted) unsorted->clear();
  }
  void freeStorage() {
    delete[] dense;
    dense = nullptr;
    freeCellList();
  }

  // Allocates full storage for target and fills it with the defaults, the
  // diagonal taken from diag when given. state is set first so that
  // setElementBig of the concrete class addresses the new storage.
  void fillFull(KROMATTYPE target, const T* diag) {
    long n = target == KRO_MAT_FULL_SYMMETRIC ? triangleSize() : nbRows * nbCols;
    dense = new T[n > 0 ? n : 1];
    KROMATTYPE previous = state;
    state = target;
    for (long i = 0; i < nbRows; ++i) {
      long last = target == KRO_MAT_FULL_SYMMETRIC ? i : nbCols - 1;
      for (long j = 0; j <= last; ++j) {
        T v = offDiagDefault;
        if (i == j) v = diag ? diag[i] : cellDefault(i, j);
        setElementBig(i, j, v);
      }
    }
    state = previous;
  }
  void moveCellsToFull() {
    KROMATTYPE previous = state;
    state = symmetric ? KRO_MAT_FULL_SYMMETRIC : KRO_MAT_FULL;
    for (long i = 0; i < cellCount; ++i) setElementBig(cells[i].row, cells[i].col, cells[i].value);
    state = previous;
    freeCellList();
  }
};

#endif  // KRO_FOUNDATION_KRODMATRIX_H
