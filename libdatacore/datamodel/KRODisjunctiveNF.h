// KRODisjunctiveNF: a condition in disjunctive normal form: it holds when
// one of its conjunctions holds, and a conjunction holds when all its
// literals (KROLiteral) hold. Without conjunctions it holds; so does a
// conjunction without literals.
//
// Text form of k conjunctions (k is given by the caller):
//   conjunctions <m>      then m literals in the text form of KROLiteral
// e.g. two conjunctions, the first with two literals, the second with one:
//   conjunctions 2
//   + equal 2
//   Fage
//   Cnum 30
//   - = 2
//   Fcolour
//   Ccat red
//   conjunctions 1
//   + > 2
//   Fincome
//   Ccont 1000
//
// The form owns its literals and arrays; the argument fields belong to the
// record source or, for constants, to whoever holds the constants array.
#ifndef KRO_DATAMODEL_KRODISJUNCTIVENF_H
#define KRO_DATAMODEL_KRODISJUNCTIVENF_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KRODataInput;
class KROField;
class KROLiteral;

class KRODisjunctiveNF {
 public:
  // No conjunctions.
  KRODisjunctiveNF();
  // Reads k conjunctions of the text form above (constants as in
  // KROLiteral). rc = 0, or the severity (-2) of the failure, where the
  // reading stops; what was read before stays in the form:
  //   -2 without a message: k < 1 (the form stays empty), a negative count
  //   2001  "conjunctions" missing
  //   2002  a count that is not an integer ("conjunctions <number>"
  //         expected)
  //   the messages of a literal that fails (KROLiteral), which is dropped
  KRODisjunctiveNF(short& rc, long k, std::istream& in, KRODataInput* input,
                   KROArray<KROField*>*& constants);
  KRODisjunctiveNF(const KRODisjunctiveNF&) = delete;
  KRODisjunctiveNF& operator=(const KRODisjunctiveNF&) = delete;
  // Frees every literal and the arrays.
  ~KRODisjunctiveNF();

  // 1 when the form holds for the current values of the argument fields.
  int eval();

  KROLiteral*** literals;  // owned: one owned array of literals per conjunction
  long* nbLiterals;        // owned: the literal count of each conjunction
  long nbConjunctions;
};

#endif  // KRO_DATAMODEL_KRODISJUNCTIVENF_H
