// KROExtendedFieldType: a cardinality together with a set of admitted data
// types, the entry type of the argument signatures of computed-field
// functions and record-filter predicates.
//
// The code is cardinality * 4 + the data-type bits, data type t giving the
// bit 2^t (string 1, real 2; "any" sets both):
//   single string 1, single real 2, single any 3,
//   multiple string 5, multiple real 6, multiple any 7.
//
// A signature is a KROArray<KROExtendedFieldType*>: entry i describes
// argument i, and the last entry every argument after the end of the list.
#ifndef KRO_DATAMODEL_KROEXTENDEDFIELDTYPE_H
#define KRO_DATAMODEL_KROEXTENDEDFIELDTYPE_H

#include "libdatacore/datamodel/KRO_FieldType.h"
#include "libdatacore/foundation/KROArray.h"

class KROField;

class KROExtendedFieldType {
 public:
  // Code c * 4 + 2^t, or c * 4 + 3 for KRO_DATA_OTHER (any data type).
  KROExtendedFieldType(KRO_Cardinality c, KRO_FieldDataType t);
  // Any data type: code c * 4 + 3.
  explicit KROExtendedFieldType(KRO_Cardinality c);

  // 1 when code / 4 equals c.
  int checkCardinality(KRO_Cardinality c) const;
  // 1 when the bit of t is set; always 0 for KRO_DATA_OTHER: a field of
  // data type "other" fits no entry, not even one that admits any type.
  int checkType(KRO_FieldDataType t) const;
  // "single" or "multiple".
  const char* cardinalityName() const;
  // A new text (the caller frees it with delete[]) naming the admitted data
  // types in the order string, real: "KROCHAR*", "KROREAL" or
  // "KROCHAR*, KROREAL".
  char* fieldTypeNames() const;

  // New one-entry signatures (init value null, room 1). The caller owns the
  // array and its entry.
  static KROArray<KROExtendedFieldType*>* signature(KROExtendedFieldType* e);
  static KROArray<KROExtendedFieldType*>* signature(KRO_Cardinality c);
  static KROArray<KROExtendedFieldType*>* signature(KRO_Cardinality c, KRO_FieldDataType t);

  // Checks the n argument fields args[0..n-1] of the function or predicate
  // `name` (used only in messages) against the signature and the declared
  // argument count nargs (nargs < 1: any count). Returns 0 when they fit,
  // else the severity (-2) of the message reported:
  //   2102  nargs >= 1 and n differs from it (checked first)
  //   2165  no signature (null or empty) while there are arguments
  //   2101  the first argument that does not fit its entry (a null field
  //         never fits)
  // Changes nothing.
  static short checkSignature(const char* name, KROField** args, long n,
                              const KROArray<KROExtendedFieldType*>* signature, long nargs);

  long code;
};

#endif  // KRO_DATAMODEL_KROEXTENDEDFIELDTYPE_H
