// KRODDiscretization: intervals of a numeric value and a result value per
// interval, defined by an auxiliary data source whose records hold a
// boundary, a flag ("<" marks an open boundary) and the value of the
// interval that ends at the boundary. Section text of its reading
// constructor:
//   <data-cursor description>   read with cursor type 1; its name is the
//   boundary-field              discretization's name
//   BOUND                       a numeric field of the data source
//   interval-flag-field
//   FLAG                        a categorical field
//   value-field
//   BAND                        any field
// The intervals themselves are built by each discretization term that
// uses it (KRODiscrTerm), which reads the data source.
//
// Registry: discretizations are registered by data source name for the
// rest of the process (cvHashTable, cvExtend); the registry never deletes
// them. Process-wide and unguarded.
//
// Ownership: the discretization owns its data source and through it the
// three fields.
#ifndef KRO_DATAMODEL_KRODDISCRETIZATION_H
#define KRO_DATAMODEL_KRODDISCRETIZATION_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROHashTable.h"

class KROCategoricalField;
class KRODataInput;
class KROField;
class KRONumericField;

class KRODDiscretization {
 public:
  // All four fields null.
  KRODDiscretization();
  // Reads the section text and registers the discretization. rc = 0, or
  // the code of the failure, where the reading stops (it is then not
  // registered):
  //   the description's codes (KRODataCursorAux::createDataSourceInput)
  //   2001  a keyword of the section missing
  //   -2    the input ends where a field name is due (warning 2006)
  //   2163  no numeric field of the boundary's name
  //   2032  no categorical field of the flag's name
  //   2009  no field of the value's name
  //   2013  a discretization of that data source name is registered
  KRODDiscretization(short& rc, std::istream& in);
  KRODDiscretization(const KRODDiscretization&) = delete;
  KRODDiscretization& operator=(const KRODDiscretization&) = delete;
  // Deletes the data source; a registered discretization leaves the
  // registry.
  ~KRODDiscretization();

  // The registered discretization of that name, or null. Borrowed.
  static KRODDiscretization* get(const char* name);

  KRODataInput* dataInput;  // owned; may be null
  KRONumericField* boundaryField;
  KROCategoricalField* intervalFlagField;
  KROField* valueField;

  // Data source name -> position in cvExtend (10 slots, load 0.6).
  static KROHashTable& cvHashTable;
  // The registered discretizations at their positions (init value null).
  static KROArray<KRODDiscretization*>& cvExtend;
};

// 1 and the four parts of the discretization registered under name; 0
// with the outputs left as they were.
int kroGetDiscretization(const char* name, KRODataInput*& input,
                         const KRONumericField*& boundaryField,
                         const KROCategoricalField*& intervalFlagField,
                         const KROField*& valueField);

#endif  // KRO_DATAMODEL_KRODDISCRETIZATION_H
