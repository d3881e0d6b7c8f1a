#ifndef KRO_CLUSTER_KROSIMILARITYMATRIX_H
#define KRO_CLUSTER_KROSIMILARITYMATRIX_H

// The value similarity table of one field: a symmetric matrix whose rows and
// columns are the field's value indexes, 1.0 on the diagonal and 0.0 off it
// until cells are set. The model keeps the tables read from a legacy model
// file in this form; a table can also be copied from another matrix or
// filled from the Gauss similarity of the field's numeric values, and a
// value's row and column can be scaled by a weight.
//
// The field is borrowed and must outlive the matrix. The matrix owns its
// cells (through KRODSymmMatrix).

#include "libdatacore/foundation/KRODSymmMatrix.h"

class KROField;

class KROSimilarityMatrix : public KRODSymmMatrix<double> {
 public:
  // A size x size matrix, size = the number of values in the field's value
  // table (0 for a null field or one without a table); no cell stored.
  explicit KROSimilarityMatrix(KROField* field);
  ~KROSimilarityMatrix() override;

  // Fills the cells below the diagonal with the Gauss similarity of the
  // field's values (a cyclic field's values compared the shorter way round
  // the cycle). -2 with message 2567 when the field's data type is not real
  // (or there is no field), -2 with 2568 when a cell is stored already;
  // the matrix is then unchanged. Else 0.
  short setCmpFctGauss(double distanceUnit);

  // Copies table whole (defaults, storage state, cells). -2 without a
  // message, and nothing copied, when a cell is stored already or table
  // differs in its dimensions; else 0.
  short setCmpFctTable(const KRODSymmMatrix<double>& table);

  // Scales row and column valueIndex by factor, cell (v, v) by factor
  // squared. An index outside the matrix changes nothing. Returns 0.
  short multiplySimOfValue(long valueIndex, double factor);

  KROField* field;  // borrowed
};

#endif  // KRO_CLUSTER_KROSIMILARITYMATRIX_H
