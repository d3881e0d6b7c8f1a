// KRODNameMapping: descriptions for the values of a field, defined by an
// auxiliary data source whose records pair a value of an argument field
// with a description text. Section text of its reading constructor:
//   <data-cursor description>   read with cursor type 1; its name is the
//   argument-field              mapping's name
//   CODE                        a discrete field of the data source
//   description-field
//   LABEL                       a categorical field of the data source
//
// A field names its mapping in its parameter text ("name-mapping LABELS")
// and reads the descriptions of its values when it first needs them
// (kroReadNameMapping, installed as KROField::pcvNameMappingReader).
//
// Registry: mappings are registered by data source name for the rest of
// the process (cvHashTable, cvExtend); the registry never deletes them.
// Process-wide and unguarded.
//
// Ownership: the mapping owns its data source and through it both fields.
#ifndef KRO_DATAMODEL_KRODNAMEMAPPING_H
#define KRO_DATAMODEL_KRODNAMEMAPPING_H

#include <istream>

#include "libdatacore/datamodel/KRO_FieldType.h"
#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROHashTable.h"

class KRODataInput;
class KROField;
class KROCategoricalField;

class KRODNameMapping {
 public:
  // All three pointers null.
  KRODNameMapping();
  // Reads the section text and registers the mapping. rc = 0, or the code
  // of the failure, where the reading stops (the mapping is then not
  // registered):
  //   the description's codes (KRODataCursorAux::createDataSourceInput)
  //   2001  "argument-field" or "description-field" missing
  //   -2    the input ends where a field name is due (warning 2006)
  //   2010  no discrete field of that name
  //   2032  no categorical field of that name
  //   2014  a mapping of that data source name is registered already
  KRODNameMapping(short& rc, std::istream& in);
  KRODNameMapping(const KRODNameMapping&) = delete;
  KRODNameMapping& operator=(const KRODNameMapping&) = delete;
  // Deletes the data source; a registered mapping leaves the registry.
  ~KRODNameMapping();

  // The registered mapping of that name, or null. Borrowed.
  static KRODNameMapping* get(const char* name);
  // input = dataInput; argument = argumentField when it is categorical
  // (type 0), else null; description = descriptionField. All borrowed.
  void get(KRODataInput*& input, const KROCategoricalField*& argument,
           const KROCategoricalField*& description) const;

  KRODataInput* dataInput;                 // owned; may be null
  KROField* argumentField;                 // dataInput's
  KROCategoricalField* descriptionField;   // dataInput's

  // Data source name -> position in cvExtend (10 slots, load 0.6).
  static KROHashTable& cvHashTable;
  // The registered mappings at their positions (init value null).
  static KROArray<KRODNameMapping*>& cvExtend;
};

// Reads the optional name-mapping reference of a field's parameter text:
//   name-mapping LABELS
// Without the keyword: mappingName = null, 0, and the token stays for the
// next reader. Otherwise mappingName = the next non-empty line (a new text
// for the caller, also on failure) and the mapping must be registered
// (else error 2018) with an argument field of dataType (else error 2031
// with the mapping name and fieldName). 0 or the failure's severity.
short kroGetNameMapping(std::istream& in, const char* fieldName, KRO_FieldDataType dataType,
                        char*& mappingName);

// The registered mapping of that name: 1 and its three parts (borrowed;
// the argument field whatever its discrete type), or 0 with the outputs
// untouched.
int kroGetNameMapping(const char* name, KRODataInput*& input, const KROField*& argumentField,
                      const KROCategoricalField*& descriptionField);

// The data type of the registered mapping's argument field, -1 when no
// mapping of that name is registered (KROField::pcvNameMappingArgumentType).
int kroNameMappingArgumentType(const char* name);

// Reads the registered mapping `name` into field's descriptions
// (KROField::pcvNameMappingReader). A value table of at least 2 values
// stays fixed and only its values get descriptions; otherwise the
// mapping's argument values make a new table, and a single value the old
// table held is added after them, keeping its frequency. A numeric field
// matches the argument field's real values, a categorical one its texts.
// 1 when read; 0 when no mapping of that name is registered; -2 when the
// source cannot be opened (warning 2028 with the source and mapping names)
// or reports a read error (the field is then left as it was).
int kroReadNameMapping(KROField& field, const char* name);

#endif  // KRO_DATAMODEL_KRODNAMEMAPPING_H
