// KRODataCursorAux: readers of the data-cursor description, the keyword
// text that names a data source and lays out its records. So far it reads
// the type and cardinality of a field entry, for the cursors' readers; the
// reader of a whole description joins it here.
//
// Field type keywords, in the order they are tried, and their KRO_FieldType:
//   cont 1   num 4   cat 0   discr-num 2   bin 5
// Cardinality keywords: single 0, multiple 1. A field is declared by its
// type keyword followed by its cardinality keyword:
//   cont single
#ifndef KRO_DATAACCESS_KRODATACURSORAUX_H
#define KRO_DATAACCESS_KRODATACURSORAUX_H

#include <istream>

#include "libdatacore/datamodel/KRO_FieldType.h"

class KRODataCursorAux {
 public:
  KRODataCursorAux() = delete;

  // Reads a type keyword, then a cardinality keyword. An unknown token gets
  // error 2002 with the token and the valid keywords ("cont, num, cat,
  // discr-num, bin" or "single, multiple"), and -2 is returned without
  // reading further; type and cardinality then keep what they held.
  static short readFieldParams(std::istream& in, KRO_FieldType& type,
                               KRO_Cardinality& cardinality);

  // The keyword of a field type in a description: "cat" 0, "cont" 1,
  // "discr-num" 2, "num" 4, "bin" 5; null for any other value (3 has none).
  static const char* fieldTypeKeyword(int type);
};

// The same as KRODataCursorAux::readFieldParams.
short kroReadFieldParams(std::istream& in, KRO_FieldType& type, KRO_Cardinality& cardinality);

#endif  // KRO_DATAACCESS_KRODATACURSORAUX_H
