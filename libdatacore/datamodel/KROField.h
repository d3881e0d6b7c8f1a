// KROField: one column of a record source. It holds the current record's
// value (in the concrete classes), whether that value is valid, the value's
// index in the field's table of values, value descriptions, and the
// discrete statistics of the records seen. KRONumericField and
// KROCategoricalField implement the virtual interface.
//
// Validity: a value is valid when allValuesValid or valid is set; every
// getter that returns a flag returns this validity.
//
// Value indexes (getIndexValue, statistics, mappings, record buffers):
//   -2  missing or invalid value, or no value table
//   -1  a value outside a fixed value range (valueRangeFixed)
//   0.. the value's id in valueTable
//
// Ownership: the field owns its name, descriptor, both tables, the index
// map, the name-mapping name, the descriptions (texts and array) and the
// statistics. Arrays returned by the getters belong to the caller,
// elements included. A field is used by one thread; cvMaxNbOfNumericValues
// and the two hooks are process-wide.
#ifndef KRO_DATAMODEL_KROFIELD_H
#define KRO_DATAMODEL_KROFIELD_H

#include <istream>
#include <ostream>

#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KROFieldDescr.h"
#include "libdatacore/datamodel/KROGeneralField.h"
#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROHashTable.h"

class KROField : public KROGeneralField {
 public:
  static constexpr long cvValidityMarker = 188402;
  // Index-map entry of a stable index not yet resolved to a value index.
  static constexpr long cvUnresolvedIndex = -3;

  // Copy of name (null stays null), the type, the descriptor (taken over),
  // all values valid, valid; the second form also takes over nameMapping
  // (a text made with new[]).
  KROField(const char* name, KRO_FieldType type, KROFieldDescr* descriptor);
  KROField(const char* name, KRO_FieldType type, KROFieldDescr* descriptor, char* nameMapping);
  KROField(const KROField&) = delete;
  KROField& operator=(const KROField&) = delete;

  // ---- Virtual interface, in this order --------------------------------
  // (updateComputedValue comes first, from KROGeneralField.)

  // Writes the value padded to the field width into buffer (room bytes);
  // the length written, or -1.
  virtual int putValue(char* buffer, unsigned int room, int cLocale) const = 0;
  // Writes the field parameter text, continuing the field's type line.
  virtual void writeFieldParFormat(std::ostream& out, int noNameMapping) = 0;
  // Writes the type-specific part of the compact field record.
  virtual void writeSpecificMnbFormat(std::ostream& out) = 0;
  virtual ~KROField();
  // Index in this field's value table of other's current value; never adds.
  virtual long getIndexValue(KROField* other) = 0;
  // Validity, and the text of the current value.
  virtual int getStringValue(const char*& text) const = 0;
  virtual const char* getStringValue() const = 0;
  // Validity, and the current value as a real.
  virtual int getRealValue(double& value) const = 0;
  virtual double getRealValue() const = 0;
  // Validity, and the value index of the current value.
  virtual int getIndexValue(long& index) const = 0;
  // The value index of the current value (may add the value to the table).
  virtual long getIndexValue() const = 0;
  // A new array of copies of the value texts in index order (the caller
  // frees texts and array), or null without a value table.
  virtual KROArray<char*>* getAllStringValues() const = 0;
  // A new array of one real per value index, or null without a value table.
  virtual KROArray<double>* getAllRealValues() const = 0;
  virtual int isOrdered() const = 0;
  virtual double getCycleLength() const = 0;
  virtual double getCycleBegin() const = 0;

  // ---- Plain operations -------------------------------------------------

  // allValuesValid or valid.
  int validity() const { return (allValuesValid | valid) != 0 ? 1 : 0; }
  // The descriptor's width, 0 without descriptor.
  long getFieldWidth() const;
  // Number of values in the value table, 0 without one.
  long numberOfValues() const;

  // Grows indexMap to 100 entries when empty, else to twice its size, or
  // to stableIndex + 1 when that is not enough; new entries are
  // cvUnresolvedIndex.
  void extendIndexMap(long stableIndex);
  // With a stable table: resolves every stable index against valueTable
  // (-1 for a text that is not a value) and drops the descriptions, which
  // are indexed by value index.
  void synchronizeIndexMap();
  // Unless table is the field's own, the value table becomes a copy of it
  // and the index map is resynchronized.
  void updateHashTable(const KROHashTable& table);

  // The discrete statistics become new empty ones.
  void initStatistics();
  void updateStatistics();
  // Counts the current value. A numeric field (type 4) whose value index
  // reaches cvMaxNbOfNumericValues turns continuous (info 2089) and
  // changedToContinuous becomes 1; otherwise 0.
  void updateDiscrStatistics(int& changedToContinuous);
  void completeStatistics();
  // Marks the statistics complete; a numeric field (type 4) becomes
  // discrete numeric (info 2090).
  void completeDiscrStatistics();

  // ---- Value descriptions ------------------------------------------------

  // Reads the descriptions from the field's name mapping once; does nothing
  // when descriptions exist, no mapping is named or it failed before. A
  // mapping that is not registered gives warning 2018 and is not tried again.
  void initDescriptions();
  // The description of index, else its value text, else null. Borrowed.
  const char* getDescriptionOfIndex(long index);
  // Null without descriptions; else a new array of copies, one per value
  // index, the description or, where none, the value text. Keeps the
  // process's numeric locale.
  KROArray<char*>* getAllDescriptionsOnly();
  // getAllDescriptionsOnly(), or getAllStringValues() when that is null.
  KROArray<char*>* getAllDescriptions();
  // Replaces the descriptions by copies of texts (borrowed); null: none.
  void setDescriptions(const KROArray<char*>* texts);

  // Called by a name-mapping reader (pcvNameMappingReader) once its source
  // is open: keeps a value table of at least 2 values fixed (returns 1),
  // else replaces it by a new one that the mapping fills (returns 0), and
  // makes an empty descriptions array.
  int beginMappedDescriptions();
  // One record of the mapping: the description text of the argument text,
  // stored at the argument's value index (looked up when fixedTable, else
  // added). Both texts are borrowed; null texts are skipped.
  void addMappedDescription(int fixedTable, const char* argument, const char* description);

  // ---- Statistics from elsewhere ----------------------------------------

  // Adds other's discrete statistics to this field's, value by value text
  // (new values enter this field's table). Error 2060 when the names
  // differ.
  short mergeWith(const KROField& other);
  // 0 when the value table holds at least as many values as frequencies
  // has elements (null counts 0); else error 2050.
  short checkHashTable(const KROArray<long>* frequencies);
  // The statistics become a copy of statistics, after checkHashTable.
  short setStatistics(const KRODiscreteStatistics& statistics);
  // The statistics become the restored KRODiscreteStatistics of these
  // figures, after checkHashTable; its return code.
  short setStatistics(const KROArray<long>* frequencies, long outOfRange, long total);

  // ---- Text forms ----------------------------------------------------------

  // Common tail of the field parameter text: nothing for a continuous
  // field; else the fixed values and the name-mapping line:
  //   value-range 2
  //   1.5
  //   2
  //   name-mapping AGES
  void writeCommonParFormat(std::ostream& out, int noNameMapping);
  // One field of the compact field list: the type, a blank, the specific
  // part, then the fixed values and the name mapping:
  //   <type> <specific part>
  //   2          (number of fixed values, 0 when not fixed)
  //   1.5
  //   2
  //   1          (or 0 without a name mapping)
  //   AGES
  void writeFieldMnbFormat(std::ostream& out);

  // Reads one number of a field parameter text with the stream's
  // extraction. A failed read reports error 2002 with the text found and
  // "<keyword> <number>", consumes that text, leaves x unchanged and gives
  // 0; else 1.
  static int readParameterNumber(std::istream& in, double& x, const char* keyword);
  static int readParameterNumber(std::istream& in, long& x, const char* keyword);

  // Reads the optional name-mapping reference of a field parameter text:
  //   name-mapping AGES
  // Without the keyword 0 and nothing is read (the token stays for the next
  // reader). Otherwise the rest of the line becomes nameMappingName; a
  // mapping of that name must be registered (else error 2018) with an
  // argument field of dataType (else error 2031). 0 or the error's severity.
  short readNameMapping(std::istream& in, KRO_FieldDataType dataType);

  // ---- Hooks filled by the field classes of later layers ------------------

  // Turns a numeric field continuous; kroForceContinuous by default. Null:
  // only the field type becomes continuous.
  static void (*pcvForceContinuous)(KROField& field);
  // The data type of the argument field of the registered name mapping
  // `mappingName`, or -1 when no mapping of that name is registered;
  // kroNameMappingArgumentType by default. Null: no mapping is registered.
  static int (*pcvNameMappingArgumentType)(const char* mappingName);
  // Reads the registered name mapping `mappingName` into field's value
  // table and descriptions; kroReadNameMapping by default. Returns 1 when
  // read, 0 when no mapping of that name is registered, a negative code
  // when the source cannot be opened (the reader reports 2028). Null: no
  // mapping is registered.
  static int (*pcvNameMappingReader)(KROField& field, const char* mappingName);

  // Distinct values up to which a numeric field (type 4) is still taken as
  // discrete; the mining parameters overwrite it.
  static long cvMaxNbOfNumericValues;

  KROFieldDescr* descriptor;  // owned; may be null
  int valid;
  KROHashTable* valueTable;   // owned; may be null
  KROHashTable* stableTable;  // owned; made on first use
  long* indexMap;             // owned; stable index -> value index
  long indexMapSize;
  char* nameMappingName;      // owned; may be null
  int nameMappingUsable;
  KROArray<char*>* descriptions;  // owned with its texts; may be null
  int valueRangeFixed;
  KRODiscreteStatistics* discreteStatistics;  // owned; may be null
  mutable int notRepresentableReported;  // set by putValue, which is const
  long validityMarker;
};

#endif  // KRO_DATAMODEL_KROFIELD_H
