// KRODSingleRecordFeeder: a record source fed one XML row record at a time
// (kroXMLRow.h). It is given its fields once (the model's active fields
// when scoring); each setRecordValues reads a row, puts each column's value
// into the field of that name and makes the row the next record, which
// getNextRecord delivers once. Consumers may also read the fields directly
// after setRecordValues.
//
// Every row starts from missing values: a field that a row does not name
// is invalid after it, whatever the row before set.
//
// Messages about a row's format come from the first row only (the first
// setRecordValues since construction, whatever it was given), so that a
// long scoring run reports a problem once; a null or empty text is an
// error on every row.
//
// The feeder owns its field cache, never the fields. One feeder serves one
// thread.
#ifndef KRO_DATAACCESS_KRODSINGLERECORDFEEDER_H
#define KRO_DATAACCESS_KRODSINGLERECORDFEEDER_H

#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/kroXMLRow.h"

class KROFieldCache;

class KRODSingleRecordFeeder : public KRODataInput {
 public:
  static constexpr long cvValidityMarker = 9933;

  // No fields, closed.
  KRODSingleRecordFeeder();
  // Frees the field cache; the marker becomes -3.
  ~KRODSingleRecordFeeder() override;

  int getBaseTableType() override;              // 0
  KRODataInput* getLowerLevelInput() override;  // null
  short open() override;                        // state 0
  long getInputSize() override;                 // -1
  // True once after each setRecordValues that made a record ready.
  int getNextRecord() override;
  int skipRecord(long n) override;  // as getNextRecord; n is not used
  int getState() const override;
  short rewind() override;  // 0, nothing changes
  void close() override;    // nothing
  long getRecordNumber() const override;  // 1

  // Takes the fields (borrowed; null: none): those of real data type join
  // the numeric list, the others the categorical list (so they must be
  // KRONumericField and KROCategoricalField objects), all of them the
  // all-fields list in the order given. The cache is rebuilt over the
  // all-fields list and every field becomes missing. Returns 0.
  short setFields(const KROArray<KROField*>* fields);
  // The numeric and categorical lists become copies of the given arrays;
  // the numeric, then the categorical fields join the all-fields list.
  short setFields(const KROArray<KRONumericField*>* numeric,
                  const KROArray<KROCategoricalField*>* categorical);
  // Reads one row into the fields (see the steps in the source). Returns
  //   -2  null or empty text (error 2503); on the first row also unread
  //       text after the row (error 2500 with its byte offset)
  //    1  fewer columns recognised than fields (warning 2503 on the first
  //       row), or <row/> as the first row (no record then)
  //    0  otherwise (info 2504 on the first row when a field was named
  //       twice)
  short setRecordValues(const char* row);
  // Every field of the all-fields list becomes missing (valid 0).
  void resetValues();

  int state;
  int recordReady;
  long validityMarker;
  long rowCounter;            // setRecordValues calls since construction
  KROFieldCache* fieldCache;  // owned; null until setFields

 private:
  void rebuildCache();

  KRORowReader reader_;  // keeps its scratch buffer from row to row
};

#endif  // KRO_DATAACCESS_KRODSINGLERECORDFEEDER_H
