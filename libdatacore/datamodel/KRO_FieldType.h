// Field types, cardinalities and data types of the data model.
//
// The enumerations have int as underlying type, so that a value read from a
// file outside the named ones is still a defined value (fieldTypeToDataType
// maps any unnamed field type to KRO_DATA_OTHER).
#ifndef KRO_DATAMODEL_KRO_FIELDTYPE_H
#define KRO_DATAMODEL_KRO_FIELDTYPE_H

// How a field's values are treated. The keywords are those of the
// data-cursor description.
enum KRO_FieldType : int {
  KRO_FIELD_CATEGORICAL = 0,       // "cat"
  KRO_FIELD_CONTINUOUS = 1,        // "cont"
  KRO_FIELD_DISCRETE_NUMERIC = 2,  // "discr-num"
  KRO_FIELD_UNCLASSIFIED = 3,      // no keyword; the type of a bare KROGeneralField
  KRO_FIELD_NUMERIC = 4,           // "num": numeric, not yet continuous or discrete
  KRO_FIELD_BINARY = 5             // "bin": categorical with exactly two values
};

// One value or several values per record.
enum KRO_Cardinality : int {
  KRO_CARD_SINGLE = 0,    // "single"
  KRO_CARD_MULTIPLE = 1   // "multiple"
};

// Data type of a field's values. In a signature KRO_DATA_OTHER admits any
// data type.
enum KRO_FieldDataType : int {
  KRO_DATA_STRING = 0,
  KRO_DATA_REAL = 1,
  KRO_DATA_OTHER = 2
};

#endif  // KRO_DATAMODEL_KRO_FIELDTYPE_H
