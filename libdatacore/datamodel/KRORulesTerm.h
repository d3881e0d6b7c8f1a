// KRORulesTerm<T>: a computed-field term that would pick a function by the
// first of its rules whose condition holds. Its text is the keyword
// "rules" alone: no text defines a rule, so a rules term has none and
// never yields a valid value.
#ifndef KRO_DATAMODEL_KRORULESTERM_H
#define KRO_DATAMODEL_KRORULESTERM_H

#include <istream>

#include "libdatacore/datamodel/KROFunction.h"
#include "libdatacore/datamodel/KROTerm.h"

class KRODisjunctiveNF;

template <class T>
class KRORulesTerm : public KROTerm<T> {
 public:
  struct Rule {
    KRODisjunctiveNF* condition;
    typename KROFunction<T>::Function function;
  };

  // No rules.
  KRORulesTerm();
  // Reads nothing; rc = 0.
  KRORulesTerm(short& rc, std::istream& in, KRODataInput* input);
  // Frees the rule array and the conditions in it.
  ~KRORulesTerm() override;

  // 0, the value untouched: there is no rule to hold.
  int eval(T& value, KRO_ComputationState state) override;

  Rule* rules;  // owned, with the conditions; null while there are none
  long nbRules;
};

extern template class KRORulesTerm<double>;
extern template class KRORulesTerm<char*>;

#endif  // KRO_DATAMODEL_KRORULESTERM_H
