// KROMatrixDataCursor: a record source over a small table of texts that
// stands in the data-cursor description itself: each row of the matrix is
// a record, each field takes its value from one column. Its part of a
// description, read after "datatype MATRIX":
//   3 2 0               rows, columns, symmetric flag; then one cell per
//   Berlin              line, row by row
//   25
//   ...
//   datafields 2        per field: its name on a line of its own, type,
//   CITY                cardinality, the column (from 1), then the field
//   cat single 1        parameter text
//   AGE
//   cont single 2
//
// The fields go to the numeric and categorical lists only, not to the list
// of all fields. The cursor owns the matrix with its texts and the fields
// it created.
#ifndef KRO_DATAACCESS_KROMATRIXDATACURSOR_H
#define KRO_DATAACCESS_KROMATRIXDATACURSOR_H

#include <istream>
#include <vector>

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/foundation/KROMatrix.h"

class KROCategoricalField;
class KROMatrixFieldDescr;
class KRONumericField;

class KROMatrixDataCursor : public KRODataSourceInput {
 public:
  // An empty cursor: no rows, no fields.
  KROMatrixDataCursor();
  // Reads the matrix part of a description; rc is 0 or the code of the
  // first failure reported. name is copied.
  KROMatrixDataCursor(short& rc, std::istream& description, const char* name,
                      KRO_CursorType type);
  // Frees the fields it created and the matrix's texts.
  ~KROMatrixDataCursor() override;

  int getInputType() override;   // KRO_INPUT_MATRIX
  long getInputSize() override;  // the number of rows
  short open2() override;        // back to row 1
  // Passes over n rows when that many are left; otherwise false, and the
  // position and the state stay as they were.
  int skipRecord2(long n) override;
  // The next row into the fields; at the end state 1 and false.
  int getNextRecord2() override;
  short rewind2() override;      // back to row 1
  void close2() override;        // nothing to release

  KROMatrix<char*> matrix;  // the table, indexes from 1; its texts are the cursor's
  long rowPosition;         // rows read since open or rewind

 private:
  struct NumericSlot {
    KRONumericField* field;
    long column;
  };
  struct CategoricalSlot {
    KROCategoricalField* field;
    long column;
  };
  short readMatrixPart(std::istream& description);

  std::vector<NumericSlot> numericRead_;  // owned fields
  std::vector<CategoricalSlot> categoricalRead_;
};

#endif  // KRO_DATAACCESS_KROMATRIXDATACURSOR_H
