// Element types of the multi-valued field lists of a record source. No
// record source of the system creates such fields; the classes exist so
// that the lists have a type.
#ifndef KRO_DATAMODEL_KROMULTIFIELD_H
#define KRO_DATAMODEL_KROMULTIFIELD_H

#include "libdatacore/foundation/KROArray.h"

class KROMultiField {};

class KROMultiNumericField : public KROMultiField {
 public:
  // No values are ever held: always null.
  KROArray<double>* getRealValues() const { return nullptr; }
};

class KROMultiCategoricalField : public KROMultiField {};

#endif  // KRO_DATAMODEL_KROMULTIFIELD_H
