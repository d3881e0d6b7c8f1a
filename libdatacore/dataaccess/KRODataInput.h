// KRODataInput: the abstract record source. Every consumer of records sees
// them through it: open, then getNextRecord until it returns false (the
// source has put the record's values into its fields, where the consumer
// reads them), optionally rewind for further passes, then close; getState
// tells why reading stopped.
//
// Fields are classified by list and field type:
//   numeric           every field of the numeric list (types 1, 2, 4)
//   continuous        a numeric field of type 1
//   discrete numeric  a numeric field of type 0, 2, 4 or 5 (type 3 is
//                     neither continuous nor discrete numeric)
//   categorical       every field of the categorical list (types 0, 5),
//                     also called discrete non-numeric
//   discrete          the categorical fields, then the discrete numeric ones
//   binary            a categorical field of type 5
//
// The lists never own their fields: whoever created a field frees it. The
// arrays returned by the list getters belong to the caller, the fields in
// them do not. A record source is used by one thread.
#ifndef KRO_DATAACCESS_KRODATAINPUT_H
#define KRO_DATAACCESS_KRODATAINPUT_H

#include "libdatacore/foundation/KROArray.h"

class KROField;
class KRONumericField;
class KROCategoricalField;
class KROMultiNumericField;
class KROMultiCategoricalField;

// A query a record source might answer; no source of the system does.
class KRODaccQueryPar {};

// States returned by getState.
enum {
  KRO_INPUT_OPEN = 0,         // records can be read
  KRO_INPUT_END_OF_DATA = 1,
  KRO_INPUT_ERROR = 2,        // reported where it happened
  KRO_INPUT_CLOSED = 3
};

// Kinds returned by getInputType.
enum {
  KRO_INPUT_PLAIN = 0,
  KRO_INPUT_FILTER = 1,       // a record filter stacked on another source
  KRO_INPUT_FILE_PIPE = 4,    // flat file or shell command
  KRO_INPUT_MATRIX = 6
};

class KRODataInput {
 public:
  static constexpr long cvValidityMarker = 838388;

  // Empty lists (init value null, room 2), no name.
  KRODataInput();
  KRODataInput(const KRODataInput&) = delete;
  KRODataInput& operator=(const KRODataInput&) = delete;

  // ---- Virtual interface, in this order ----------------------------------

  // Frees the name and the five arrays, never the fields; the marker
  // becomes -4.
  virtual ~KRODataInput();
  virtual int getInputType();  // KRO_INPUT_PLAIN
  virtual int getBaseTableType() = 0;
  // The source below a record filter; null for a source of its own.
  virtual KRODataInput* getLowerLevelInput() = 0;
  virtual int willHandleQueryPar(KRODaccQueryPar* query);  // 0
  virtual short open() = 0;
  // Stores this into *self, then opens.
  virtual short openO(KRODataInput** self);
  // Number of records, where the source knows it.
  virtual long getInputSize() = 0;
  // True when a record was delivered into the fields.
  virtual int getNextRecord() = 0;
  // True when n records were passed over.
  virtual int skipRecord(long n) = 0;
  virtual int getState() const = 0;
  virtual short rewind() = 0;
  virtual void close() = 0;
  virtual long getRecordNumber() const = 0;

  // ---- Lookups by exact name (strcmp): the first match in list order ------

  KRONumericField* findNumField(const char* name) const;
  KRONumericField* findContField(const char* name) const;
  KRONumericField* findDiscrNumField(const char* name) const;
  KROCategoricalField* findDiscrNonNumField(const char* name) const;
  // Numeric, else categorical.
  KROField* findField(const char* name) const;
  // Discrete numeric, else categorical.
  KROField* findDiscrField(const char* name) const;

  // ---- Typed lookups: true when found; the reference gets the field or null

  int getField(const char* name, KROField*& field) const;
  int getNumericField(const char* name, KRONumericField*& field) const;
  int getContinuousField(const char* name, KRONumericField*& field) const;
  int getDiscreteField(const char* name, KROField*& field) const;
  int getDiscreteNumericField(const char* name, KRONumericField*& field) const;
  int getDiscreteNonNumericField(const char* name, KROCategoricalField*& field) const;
  // The continuous field of that name into continuous, else the discrete
  // one into other; the reference not set is null.
  int getField(const char* name, KRONumericField*& continuous, KROField*& other) const;
  // Continuous, then discrete numeric, then categorical: the one found is
  // set, the other two are null (all three when none is found).
  int getField(const char* name, KRONumericField*& continuous, KRONumericField*& discreteNumeric,
               KROCategoricalField*& categorical) const;
  // Discrete numeric, then categorical; the other reference is null.
  int getDiscreteField(const char* name, KRONumericField*& discreteNumeric,
                       KROCategoricalField*& categorical) const;

  // ---- List getters: new arrays (init value null) in list order -----------

  // A copy of the all-fields list when it holds a field, else the numeric
  // fields followed by the categorical ones.
  KROArray<KROField*>* getFields() const;
  KROArray<KRONumericField*>* getNumericFields() const;
  KROArray<KROCategoricalField*>* getCategoricalFields() const;
  KROArray<KROCategoricalField*>* getDiscreteNonNumericFields() const;
  KROArray<KROCategoricalField*>* getBinaryFields() const;
  KROArray<KRONumericField*>* getContinuousFields() const;
  // Categorical first, then discrete numeric.
  KROArray<KROField*>* getDiscreteFields() const;
  KROArray<KRONumericField*>* getDiscreteNumericFields() const;

  // ---- Named list getters: for each name in order the field the matching
  // lookup finds; names not found are skipped. The names are borrowed.

  KROArray<KROField*>* getFields(const KROArray<char*>* names) const;
  KROArray<KRONumericField*>* getNumericFields(const KROArray<char*>* names) const;
  KROArray<KRONumericField*>* getContinuousFields(const KROArray<char*>* names) const;
  KROArray<KROField*>* getDiscreteFields(const KROArray<char*>* names) const;
  KROArray<KRONumericField*>* getDiscreteNumericFields(const KROArray<char*>* names) const;
  KROArray<KROCategoricalField*>* getDiscreteNonNumericFields(const KROArray<char*>* names) const;

  // Sets the all-values-valid switch of every field of the numeric,
  // categorical, multi-numeric and multi-categorical lists.
  void allValuesAreValid(int flag);
  // Appends other's numeric, categorical, multi-numeric and
  // multi-categorical lists to this input's (null does nothing).
  void copyFieldArraysFrom(KRODataInput* other);

  KROArray<KRONumericField*>* numericFields;                // owned array
  KROArray<KROCategoricalField*>* categoricalFields;        // owned array
  KROArray<KROMultiNumericField*>* multiNumericFields;      // owned array
  KROArray<KROMultiCategoricalField*>* multiCategoricalFields;  // owned array
  KROArray<KROField*>* allFields;  // owned array; every field in declaration order, where filled
  char* name;                      // owned (new[]), set by the subclass; may be null
  long validityMarker;
};

// The input's name; null for a null input or a source without a name.
const char* kroDataInputName(KRODataInput* input);
// open, getNextRecord, getState and close of the input; a null input gives
// -2, false, state 2 and nothing.
short kroOpen(KRODataInput* input);
int kroGetNextRecord(KRODataInput* input);
int kroGetState(KRODataInput* input);
void kroClose(KRODataInput* input);

// Resolves an argument text of a computed-field term or predicate:
//   "Fage"       (any first character but 'C') the field "age" of the input
//                (getField); its result is returned
//   "Cnum 2.5"   a new numeric constant; "Ccont" likewise; the number text
//                must be one that KRODataSourceInput::stringToReal accepts
//                (blanks before and after allowed)
//   "Ccat x"     a new categorical constant: after "Ccat" one separator
//                character, then the value ("x")
// A created constant is appended to constants (a new array when null),
// field points to it and 1 is returned; the caller owns the array and the
// constants. Anything else after "C" (also a bad number, or "Ccat" without
// its separator) gives 0 and a null field; a null or empty text gives 0.
int kroGetArgumentField(const KRODataInput* input, const char* argument,
                        KROArray<KROField*>*& constants, KROField*& field);
// The same for numeric arguments: a field name is looked up with
// getNumericField; of the constants only "Ccont" is accepted.
int kroGetNumericField(const KRODataInput* input, const char* argument,
                       KROArray<KROField*>*& constants, KRONumericField*& field);

#endif  // KRO_DATAACCESS_KRODATAINPUT_H
