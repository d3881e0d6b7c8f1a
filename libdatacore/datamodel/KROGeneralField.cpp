/*
 * Gives a new field its neutral starting values, frees the owned name at destruction and maps
 * field types onto three data types.
 */
#include "libdatacore/datamodel/KROGeneralField.h"

KROGeneralField::KROGeneralField()
    : name(nullptr), cardinality(KRO_CARD_SINGLE), fieldType(KRO_FIELD_UNCLASSIFIED),
      allValuesValid(0), validityMarker(cvValidityMarker) {}

KROGeneralField::~KROGeneralField() {
  delete[] name;
  name = nullptr;
  // A live field carries cvValidityMarker, so 0 marks a destroyed one.
  validityMarker = 0;
}

KRO_FieldDataType KROGeneralField::fieldTypeToDataType(KRO_FieldType type) {
  switch (type) {
    case KRO_FIELD_CATEGORICAL:
    case KRO_FIELD_BINARY:
      return KRO_DATA_STRING;
    case KRO_FIELD_CONTINUOUS:
    case KRO_FIELD_DISCRETE_NUMERIC:
    case KRO_FIELD_NUMERIC:
      return KRO_DATA_REAL;
    default:
      return KRO_DATA_OTHER;
  }
}
