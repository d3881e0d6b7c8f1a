// Item constraints of association and sequence mining: a sign and a
// disjunction of conjunctions of atomic constraints, each requiring that
// an item equal a text. Text of the reading constructor (tokens are
// blank-delimited):
//   +                 the sign: "+" (1) or "-" (0)
//   1                 the number of conjunctions
//   conjunctions 2    each conjunction: its number of atomic constraints,
//   equal milk        then each constraint: "equal", one separator, and
//   equal bread       the rest of the line as its value (trailing blanks
//                     kept)
//
// Ownership: the constraints own the disjunction with all its conjunctions
// and atomic constraints; an atomic constraint owns its value.
#ifndef KRO_DATAMODEL_KRODITEMCONSTRAINTS_H
#define KRO_DATAMODEL_KRODITEMCONSTRAINTS_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KRODAtomicConstraint {
 public:
  // type 0 (equal), no value.
  KRODAtomicConstraint();
  KRODAtomicConstraint(const KRODAtomicConstraint&) = delete;
  KRODAtomicConstraint& operator=(const KRODAtomicConstraint&) = delete;
  // Frees the value.
  ~KRODAtomicConstraint();

  int type;     // 0: the item equals value
  char* value;  // owned; may be null
};

class KRODItemConstraints {
 public:
  // sign 1, no disjunction.
  KRODItemConstraints();
  // Reads the text. rc = 0, or -2 where the reading stops (what was read
  // so far stays in the object):
  //   2002  a sign other than "-" or "+", a keyword other than "equal", a
  //         count that is not a number ("item-constraints <number>",
  //         "conjunctions <number>") or a negative conjunction count
  //   2001  "conjunctions" missing
  //   -2    the input ends where a value is due (warning 2006)
  // A count below 1 gives an empty disjunction and 0.
  KRODItemConstraints(short& rc, std::istream& in);
  KRODItemConstraints(const KRODItemConstraints&) = delete;
  KRODItemConstraints& operator=(const KRODItemConstraints&) = delete;
  // Deletes every atomic constraint, every conjunction and the disjunction.
  ~KRODItemConstraints();

  // Writes the constraints to standard output:
  //   ItemConstraints:
  //   + or
  //       and
  //         equal  milk
  void show() const;

  int sign;  // 1 for "+", 0 for "-"
  KROArray<KROArray<KRODAtomicConstraint*>*>* disjunction;  // owned; may be null
};

#endif  // KRO_DATAMODEL_KRODITEMCONSTRAINTS_H
