/*
 * Implements a term with an empty rule list: construction consumes no text and evaluation reports
 * no valid value.
 */
#include "libdatacore/datamodel/KRORulesTerm.h"

#include "libdatacore/datamodel/KRODisjunctiveNF.h"

template <class T>
KRORulesTerm<T>::KRORulesTerm() : rules(nullptr), nbRules(0) {}

template <class T>
KRORulesTerm<T>::KRORulesTerm(short& rc, std::istream&, KRODataInput*) : KRORulesTerm() {
  rc = 0;
}

template <class T>
KRORulesTerm<T>::~KRORulesTerm() {
  // With nbRules 0 the loop never touches the null rule array.
  for (long i = 0; i < nbRules; ++i) delete rules[i].condition;
  delete[] rules;
  rules = nullptr;
  nbRules = 0;
}

template <class T>
int KRORulesTerm<T>::eval(T&, KRO_ComputationState) {
  return 0;
}

template class KRORulesTerm<double>;
template class KRORulesTerm<char*>;
