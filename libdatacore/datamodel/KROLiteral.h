// KROLiteral: a predicate applied to argument fields, possibly negated; one
// term of a conjunction of a record filter (KRODisjunctiveNF).
//
// Text form, as read:
//   <sign> <predicate> <n>      sign "+" (holds when the predicate holds)
//   <argument 1>                or "-" (holds when it does not); then n
//   ...                         argument lines, each a field of the record
//   <argument n>                source or a constant:
//                                 "F<field name>"  (any first character but C)
//                                 "Cnum 5", "Ccont 2.5", "Ccat <text>"
// e.g. "+ = 2" with the lines "Fcolour" and "Ccat red".
#ifndef KRO_DATAMODEL_KROLITERAL_H
#define KRO_DATAMODEL_KROLITERAL_H

#include <istream>

#include "libdatacore/datamodel/KROPredicate.h"
#include "libdatacore/foundation/KROArray.h"

class KRODataInput;
class KROField;

class KROLiteral {
 public:
  // All 0.
  KROLiteral();
  // Takes the values; arguments (an array of n fields made with new[]) is
  // taken over, the fields are not.
  KROLiteral(int positive, KROPredicate::Function function, KROField** arguments, long n);
  // Reads a literal of the text form above. Fields are looked up in input;
  // constants are created and appended to constants (a new array when
  // null), which belongs to the caller with the constants in it. rc = 0, or
  // the severity (-2) of the failure:
  //   2002  sign other than "+" or "-"; a count that is not an integer
  //         ("<predicate> <number>" expected)
  //   2066  no predicate of that name
  //   -2 without a message: a negative count
  //   2009  an argument line that names no field and no valid constant
  //   2101, 2102  arguments that do not fit the predicate's signature
  KROLiteral(short& rc, std::istream& in, KRODataInput* input, KROArray<KROField*>*& constants);
  KROLiteral(const KROLiteral&) = delete;
  KROLiteral& operator=(const KROLiteral&) = delete;
  // Frees the argument array.
  ~KROLiteral();

  int positive;  // 1 for "+", 0 for "-"
  KROPredicate::Function function;
  KROField** arguments;  // owned array; the fields are not owned
  long nbArguments;
};

#endif  // KRO_DATAMODEL_KROLITERAL_H
