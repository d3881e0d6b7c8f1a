// KRODTaxonomyPath: the levels of an item hierarchy, given by an auxiliary
// data source and a chain of its categorical fields, each with its level
// number. Text of the reading constructor:
//   <data-cursor description>   read with cursor type 1
//   taxonomy-path-fields 2
//   1 ITEM                      a level, then a categorical field name
//   2 GROUP                     (on its line or on the next non-empty one)
//
// Ownership: the path owns its data source (and through it the fields),
// the field array and the levels. Not registered anywhere.
#ifndef KRO_DATAMODEL_KRODTAXONOMYPATH_H
#define KRO_DATAMODEL_KRODTAXONOMYPATH_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KRODataInput;
class KROCategoricalField;

class KRODTaxonomyPath {
 public:
  // All three pointers null.
  KRODTaxonomyPath();
  // Reads the text. rc = 0, or the code of the failure, where the reading
  // stops (what was read so far stays):
  //   the description's codes (KRODataCursorAux::createDataSourceInput)
  //   2001  "taxonomy-path-fields" missing
  //   2002  the count or a level is not a number
  //         ("taxonomy-path-fields <number>")
  //   -2    the input ends where a field name is due (warning 2006)
  //   2032  no categorical field of that name
  KRODTaxonomyPath(short& rc, std::istream& in);
  KRODTaxonomyPath(const KRODTaxonomyPath&) = delete;
  KRODTaxonomyPath& operator=(const KRODTaxonomyPath&) = delete;
  // Deletes the field array, the levels and the data source.
  ~KRODTaxonomyPath();

  KRODataInput* dataInput;                   // owned; may be null
  KROArray<KROCategoricalField*>* pathFields;  // owned array; dataInput's fields
  KROArray<long>* levels;                    // owned; levels[i] belongs to pathFields[i]
};

#endif  // KRO_DATAMODEL_KRODTAXONOMYPATH_H
