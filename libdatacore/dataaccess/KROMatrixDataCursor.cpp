/*
 * Serves the rows of a matrix held in memory as records. The constructor reads the description
 * through readMatrixPart: first the matrix, then the fields, each tied to one column. open2 and
 * rewind2 put rowPosition before the first row, and getNextRecord2 moves it on and fills the
 * fields from the cells of that row. The slot lists pair each field with its column and serve both
 * for filling and for deleting the fields.
 */
#include "libdatacore/dataaccess/KROMatrixDataCursor.h"

#include <cstring>
#include <memory>
#include <string>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KROMatrixFieldDescr.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

KROMatrixDataCursor::KROMatrixDataCursor() : rowPosition(0) { baseTableType = KRO_BASE_MATRIX; }

// The object exists even when rc is negative; the destructor then frees the fields and cells read
// so far.
KROMatrixDataCursor::KROMatrixDataCursor(short& rc, std::istream& description,
                                         const char* sourceName, KRO_CursorType type)
    : rowPosition(0) {
  name = sourceName != nullptr ? kroNewStr(sourceName) : nullptr;
  baseTableType = KRO_BASE_MATRIX;
  cursorType = type;
  rc = readMatrixPart(description);
}

KROMatrixDataCursor::~KROMatrixDataCursor() {
  destroyComputedFields();
  for (const NumericSlot& s : numericRead_) delete s.field;
  for (const CategoricalSlot& s : categoricalRead_) delete s.field;
  // The cells are arrays that the cursor frees itself, one by one; rows and columns count from 1.
  for (long r = 1; r <= matrix.getNbRows(); ++r) {
    for (long c = 1; c <= matrix.getNbColumns(); ++c) delete[] matrix.getValue(r, c);
  }
}

// Reads in the fixed order of the description: the matrix, the number of fields, then for each
// field its name line, its parameters, its column and the part its own constructor reads. The
// order of the calls is therefore the format.
short KROMatrixDataCursor::readMatrixPart(std::istream& in) {
  KROMsg* msg = KROMsg::getInstance();
  const long loaded = matrix.load(in);
  // The matrix's code is the number of the message that explains it.
  if (loaded != 0) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, loaded);

  if (!KROBuffer::checkToken(in, "datafields", -2)) return -2;
  long nbFields = 0;
  if (!KROField::readParameterNumber(in, nbFields, "datafields")) return -2;
  const long rows = matrix.getNbRows();
  const long columns = matrix.getNbColumns();
  for (long i = 0; i < nbFields; ++i) {
    char* line = nullptr;
    const short got = KROBuffer::getLine(in, line, 1, 1);
    // Takes the line over at once, so that each early return below frees it.
    std::unique_ptr<char[]> fieldName(line);
    if (got != 0) return -2;  // the input ended (warning 2006)
    KRO_FieldType type = KRO_FIELD_UNCLASSIFIED;
    KRO_Cardinality cardinality = KRO_CARD_SINGLE;
    if (KRODataCursorAux::readFieldParams(in, type, cardinality) != 0) return -2;
    long column = 0;
    if (!KROField::readParameterNumber(in, column, cardinality == KRO_CARD_SINGLE ? "single"
                                                                                : "multiple")) {
      return -2;
    }
    // Columns count from 1: in a matrix of 4 columns, 0 and 5 both end with message 2086.
    if (column < 1 || column > columns) {
      const std::string c = std::to_string(column);
      const std::string n = std::to_string(columns);
      return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2086, fieldName.get(), c.c_str(),
                             n.c_str());
    }
    // The longest cell of the column, with null counting as 0: the cells 7, 12.5 and null give 4.
    // Trailing blanks still count, as they are removed only when a row is read.
    long longest = 0;
    for (long r = 1; r <= rows; ++r) {
      const char* cell = matrix.getValue(r, column);
      const long n = cell != nullptr ? static_cast<long>(std::strlen(cell)) : 0;
      if (n > longest) longest = n;
    }
    short rc = 0;
    switch (type) {
      case KRO_FIELD_CONTINUOUS:
      case KRO_FIELD_DISCRETE_NUMERIC:
      case KRO_FIELD_NUMERIC: {
        auto* field = new KRONumericField(rc, in, fieldName.get(), type,
                                          new KROMatrixFieldDescr(longest, column));
        field->cardinality = cardinality;
        // The field enters the slot list before rc is tested, so the destructor frees it even if
        // its description was faulty.
        numericRead_.push_back({field, column});
        numericFields->addAsLast(field);
        break;
      }
      case KRO_FIELD_CATEGORICAL:
      case KRO_FIELD_BINARY: {
        auto* field = new KROCategoricalField(rc, in, fieldName.get(), type,
                                              new KROMatrixFieldDescr(longest, column));
        field->cardinality = cardinality;
        categoricalRead_.push_back({field, column});
        categoricalFields->addAsLast(field);
        break;
      }
      default: {
        const std::string text = std::to_string(static_cast<int>(type));
        return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2003, text.c_str());
      }
    }
    // Only negative codes stop the reading; a positive one is dropped and the next field follows.
    if (rc < 0) return rc;
  }
  return 0;
}

int KROMatrixDataCursor::getInputType() { return KRO_INPUT_MATRIX; }

long KROMatrixDataCursor::getInputSize() { return matrix.getNbRows(); }

// Position 0 stands before row 1, so the first read delivers row 1.
short KROMatrixDataCursor::open2() {
  rowPosition = 0;
  state = KRO_INPUT_OPEN;
  return 0;
}

short KROMatrixDataCursor::rewind2() {
  rowPosition = 0;
  state = KRO_INPUT_OPEN;
  return 0;
}

// Nothing is released: matrix and fields stay until destruction, and open2 can start again.
void KROMatrixDataCursor::close2() {}

int KROMatrixDataCursor::skipRecord2(long n) {
  // A skip is done whole or not at all: at row 7 of 10, n = 3 succeeds, while n = 4 returns 0 and
  // leaves position and state as they were.
  if (n > matrix.getNbRows() - rowPosition) return 0;
  rowPosition += n;
  return 1;
}

int KROMatrixDataCursor::getNextRecord2() {
  if (rowPosition >= matrix.getNbRows()) {
    state = KRO_INPUT_END_OF_DATA;
    return 0;
  }
  // The raised position is the row being delivered, so after the last row it equals the row count
  // and the next call ends the data.
  const long row = ++rowPosition;
  for (const NumericSlot& s : numericRead_) {
    int ok = 0;
    s.field->value = stringToReal(matrix.getValue(row, s.column), ok);
    s.field->valid = ok;
  }
  for (const CategoricalSlot& s : categoricalRead_) {
    char* cell = matrix.getValue(row, s.column);
    // Trimming comes before the validity test, so a cell of blanks only becomes empty and thus
    // invalid. Later passes find the cell already trimmed.
    if (cell != nullptr) kroRemoveTrailingBlanks(cell);  // in the matrix itself
    KROCategoricalField* f = s.field;
    f->value = cell;
    // Both marks belong to the value of the previous row and are cleared with each new one.
    f->indexCached = 0;
    f->stableIndexSet = 0;
    f->valid = cell != nullptr && cell[0] != '\0' ? 1 : 0;
  }
  return 1;
}
