// KRODataSourceInput: the common base of the data sources (flat files,
// shell commands, text matrices). It implements the reading protocol once
// -- states, record limit, record filter, computed fields -- and leaves the
// physical reading to the hooks open2 ... close2 of the subclass.
//
// States: a source is created closed (3); open moves it to 0 (open2 sets 0
// or 2); reading moves it to 1 at the end of the data or at the record
// limit, or to 2 on a read error (the subclass reports it); rewind returns
// from 0 or 1 to 0; close moves any state to 3.
//
// Computed fields see, in the order of the source's life: declare (open),
// evaluate (each record read), undo (a record the filter rejected, only
// when a computed field keeps state from record to record), reset
// (rewind) and free (close).
//
// The source owns its record filter and the arrays of computed and multi
// fields. It owns no field except the computed fields that the reader of
// its data-cursor description made and handed over (adoptComputedField),
// which are deleted with it.
#ifndef KRO_DATAACCESS_KRODATASOURCEINPUT_H
#define KRO_DATAACCESS_KRODATASOURCEINPUT_H

#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KRO_CursorType.h"
#include "libdatacore/datamodel/KRO_ComputationState.h"

class KROMultiField;
class KRORecordFilter;

// Base table types returned by getBaseTableType.
enum {
  KRO_BASE_FLAT_FILE = 0,
  KRO_BASE_PIPE = 1,
  KRO_BASE_MATRIX = 3
};

class KRODataSourceInput : public KRODataInput {
 public:
  static constexpr long cvValidityMarker = 845088;

  // Closed, no record read, no limit, auxiliary cursor type, no filter.
  KRODataSourceInput();
  // Frees the record filter and the arrays of computed and multi fields.
  ~KRODataSourceInput() override;

  int getBaseTableType() override;
  KRODataInput* getLowerLevelInput() override;  // null
  // Closes a source that is not closed, counts from 0, declares the
  // computed fields and returns open2().
  short open() override;
  // Delivers the next record that passes the filter; false in any state
  // but 0, at the record limit (state 1) and when getNextRecord2 fails.
  int getNextRecord() override;
  // Passes over n records (accepted ones, when a filter or a stateful
  // computed field is present); n below 1 passes nothing and is true.
  int skipRecord(long n) override;
  int getState() const override;
  // In states 0 and 1: counts from 0, resets the computed fields and
  // returns rewind2(). In states 2 and 3: error 2049, -2.
  short rewind() override;
  // Frees the computed fields, calls close2() and moves to state 3; does
  // nothing when closed.
  void close() override;
  long getRecordNumber() const override;  // records delivered since open or rewind

  // ---- Further virtual operations, in this order -------------------------

  // Appends field (null is ignored) to the numeric list when its type is of
  // real data type, else to the categorical list, then to the all-fields
  // and computed-field lists. The field stays the caller's: a computed
  // field is one in the computed-field list; the cursors never read such a
  // field from their records.
  virtual void addComputedField(KROField* field);
  virtual void needMultiplePasses(int flag);  // does nothing here
  // The hooks of the subclass: open the data and set the state (0 or 2);
  // pass over n records; read one record into the fields (false at the end
  // of the data, state 1, or on an error, state 2); go back to the first
  // record; close the data.
  virtual short open2() = 0;
  virtual int skipRecord2(long n) = 0;
  virtual int getNextRecord2() = 0;
  virtual short rewind2() = 0;
  virtual void close2() = 0;

  // ---- Plain operations ---------------------------------------------------

  // addComputedField(field), and the source takes the field over: it is
  // deleted, with its term, when the source is destroyed. For the reader of
  // the data-cursor description.
  void adoptComputedField(KROField* field);
  // The first computed field of that name, or null.
  KROField* findComputedField(const char* name) const;
  // Calls updateComputedValue(state) on each computed field in the order
  // added; returns 1.
  int updateComputedFields(KRO_ComputationState state);

  // True for null, "" and a text of spaces only.
  static int onlyBlanks(const char* text);
  // A finite decimal number as strtod reads it in the process's current
  // numeric locale (leading white space, the locale's decimal point), with
  // only spaces after it: ok 1 and the value, else ok 0 and 0.0. "nan",
  // "inf" and hexadecimal forms are not accepted. A magnitude up to
  // 1.797693134862316e+308 reads as at most the largest double; a larger
  // one is not accepted; one too small for a double reads as a signed 0.
  static double stringToReal(const char* text, int& ok);
  // A decimal integer as strtol reads it, with only spaces after it; ok 0
  // (and 0) for anything else, a number outside the range of long included.
  static long stringToInteger(const char* text, int& ok);

  int statefulComputedFields;  // 1 once a computed field keeps state between records
  int baseTableType;           // set by the subclass constructor
  int state;
  long recordCount;
  long maxRecords;             // limit on delivered records; negative: none
  KRO_CursorType cursorType;   // given to the subclass constructor
  KRORecordFilter* recordFilter;          // owned; may be null
  KROArray<KROField*>* computedFields;    // owned array, borrowed fields
  KROArray<KROMultiField*>* multiFields;  // owned array
  long validityMarker;
  KROArray<KROField*>* adoptedFields;     // owned with its fields (adoptComputedField)

 protected:
  // The first step of each cursor's destructor, while the fields that the
  // computed fields read still exist: a source destroyed while not closed
  // sends the free state to its computed fields (as close does), then the
  // adopted fields are deleted and the computed-field list is emptied.
  // Later calls do nothing.
  void destroyComputedFields();

 private:
  bool limitReached() const { return maxRecords >= 0 && recordCount >= maxRecords; }
};

#endif  // KRO_DATAACCESS_KRODATASOURCEINPUT_H
