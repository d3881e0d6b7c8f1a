// KRODValueMapping: a lookup table from combinations of values of one or
// more argument fields to a value, defined by an auxiliary data source:
// each record gives a combination and the value it maps to (a later record
// of the same combination wins). Section text of its reading constructor:
//   <data-cursor description>   read with cursor type 1; its name is the
//   argument-fields 2           mapping's name
//   COUNTRY                     fields of the data source
//   REGION
//   value-field
//   CODE
//
// Loading (initialize) reads the source twice: the first pass lets each
// argument field's value table learn its values, the second stores, per
// combination, the value index of the value field. A combination is a
// mixed-radix number: digit i is the value index in argument field i, its
// radix the field's number of values plus 1, the top digit standing for
// any value the mapping does not know. With two argument fields of two
// values each (radices 3 and 3), (first value, second value) is
// 0 * 3 + 1 = 1, and a combination whose second value is unknown has digit
// 2 and is never found. With two or more argument fields the keys are
// interned in keyTable to dense slots.
//
// Registry: mappings are registered by data source name for the rest of
// the process (cvHashTable, cvExtend); the registry never deletes them.
// Process-wide and unguarded.
//
// Ownership: the mapping owns its data source (and through it the argument
// and value fields), the argument field array, radices and lookup.
#ifndef KRO_DATAMODEL_KRODVALUEMAPPING_H
#define KRO_DATAMODEL_KRODVALUEMAPPING_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROHashTable.h"

class KRODataInput;
class KROField;

class KRODValueMapping {
 public:
  // The lookup's value for a combination that is not in the mapping.
  static constexpr long cvNotFound = -10;

  // status -2, not initialized, an empty key table, all pointers null.
  KRODValueMapping();
  // Reads the section text and registers the mapping. rc = status = 0, or
  // the code of the failure, where the reading stops (the mapping is then
  // not registered):
  //   the description's codes (KRODataCursorAux::createDataSourceInput)
  //   2001  "argument-fields" or "value-field" missing
  //   2002  the count is not a number ("argument-fields <number>")
  //   -2    the input ends where a field name is due (warning 2006)
  //   2009  a field name that the data source does not have
  //   2012  a mapping of that data source name is registered already
  KRODValueMapping(short& rc, std::istream& in);
  KRODValueMapping(const KRODValueMapping&) = delete;
  KRODValueMapping& operator=(const KRODValueMapping&) = delete;
  // Deletes the data source, the argument field array, radices and lookup;
  // a registered mapping leaves the registry.
  ~KRODValueMapping();

  // Loads the table; name is used in messages. 1 when it was loaded
  // before (nothing is read), 0 when loaded now; otherwise -2, nothing is
  // loaded and the data source is closed:
  //   2121  the reading constructor failed, or an earlier loading did
  //   2029  the data source cannot be opened
  //   2122  the data source cannot be rewound
  //   2520  the combined keys do not fit in a long (status becomes -2)
  //   -2    the data source reported a read error (status becomes -2)
  short initialize(const char* name);

  // The combined key of the current values of fields[0..n-1], looked up in
  // the argument fields' value tables; 0 for n < 1; -1 before loading, for
  // more fields than the mapping has, or for a value of an argument field
  // without a value table.
  long indexOfAllArgValues(long n, const KROField** fields);

  // The value index that the combination of the fields' current values
  // maps to, or a negative number (cvNotFound for a combination that is not
  // in the mapping). When it is 0 or more and the value field has a value
  // table, value becomes that value: the table's text (borrowed from the
  // value field, char*), or the text read as a number in any numeric
  // locale (double). Reads only memory; allocates nothing.
  long evalCurrentRecord(long n, const KROField** fields, double& value);
  long evalCurrentRecord(long n, const KROField** fields, char*& value);

  // The registered mapping of that name, or null. Borrowed.
  static KRODValueMapping* get(const char* name);

  // What the clustering model reads: the data source, the argument fields
  // (0 and 1 are the two values compared) and the value field.
  KRODataInput* getDataInput() const { return dataInput; }
  const KROArray<KROField*>* getArgumentFields() const { return argumentFields; }
  const KROField* getValueField() const { return valueField; }

  short status;
  int initialized;
  KROHashTable keyTable;             // combined key -> slot (two or more fields)
  KROArray<long>* lookup;            // owned: slot or key -> value index; init cvNotFound
  KROArray<long>* radices;           // owned: per argument field, its values + 1
  KRODataInput* dataInput;           // owned; may be null
  KROArray<KROField*>* argumentFields;  // owned array; the fields are dataInput's
  KROField* valueField;              // dataInput's

  // Data source name -> position in cvExtend (10 slots, load 0.6).
  static KROHashTable& cvHashTable;
  // The registered mappings at their positions (init value null).
  static KROArray<KRODValueMapping*>& cvExtend;

 private:
  long combinedKey(long n, const KROField** fields);
  long lookUp(long n, const KROField** fields);
  short failLoading(short rc);
};

// mapping = KRODValueMapping::get(name); when found, input, argumentFields
// and valueField are set from it and 1 is returned; else 0, the three left
// as they were.
int kroGetValueMapping(const char* name, KRODValueMapping*& mapping, KRODataInput*& input,
                       const KROArray<KROField*>*& argumentFields, const KROField*& valueField);
// mapping.initialize(name).
short kroInitializeVmp(KRODValueMapping& mapping, const char* name);
// mapping.evalCurrentRecord(n, fields, value).
long kroVmpEvalCurrentRecord(KRODValueMapping& mapping, long n, const KROField** fields,
                             double& value);
long kroVmpEvalCurrentRecord(KRODValueMapping& mapping, long n, const KROField** fields,
                             char*& value);

#endif  // KRO_DATAMODEL_KRODVALUEMAPPING_H
