// KROGeneralField: the root of the field hierarchy: name, cardinality, type
// and the all-values-valid switch. Built only as part of a concrete field
// and deleted through KROField's virtual destructor.
#ifndef KRO_DATAMODEL_KROGENERALFIELD_H
#define KRO_DATAMODEL_KROGENERALFIELD_H

#include "libdatacore/datamodel/KRO_ComputationState.h"
#include "libdatacore/datamodel/KRO_FieldType.h"

class KROGeneralField {
 public:
  static constexpr long cvValidityMarker = 1384882;

  // Name null, single, unclassified, all values valid 0.
  KROGeneralField();
  KROGeneralField(const KROGeneralField&) = delete;
  KROGeneralField& operator=(const KROGeneralField&) = delete;

  // Evaluates the field's term for the state and stores its validity.
  virtual int updateComputedValue(KRO_ComputationState state) = 0;

  // Data type of a field type: string for categorical and binary, real for
  // continuous, discrete numeric and numeric, other for anything else.
  static KRO_FieldDataType fieldTypeToDataType(KRO_FieldType type);

  char* name;  // owned copy; may be null
  KRO_Cardinality cardinality;
  KRO_FieldType fieldType;
  // When set every value counts as valid, whatever the field's own flag says.
  int allValuesValid;
  long validityMarker;

 protected:
  // Frees the name; the marker becomes 0.
  ~KROGeneralField();
};

#endif  // KRO_DATAMODEL_KROGENERALFIELD_H
