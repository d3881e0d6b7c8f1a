/*
 * Holds what the kinds of term share, namely constants, arguments and the value used for invalid
 * results, and builds the right kind from its keyword. readTerm picks the class, whose constructor
 * reads the rest of the text and reports through rc.
 */
#include "libdatacore/datamodel/KROTerm.h"

#include "libdatacore/datamodel/KRODiscrTerm.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KROFunctionTerm.h"
#include "libdatacore/datamodel/KRORulesTerm.h"
#include "libdatacore/datamodel/KROValueMappingTerm.h"
#include "libdatacore/foundation/KROBuffer.h"

namespace {

char kEmptyText[1] = "";

enum { kFunction = 0, kRules = 1, kDiscretization = 2, kValueMapping = 3 };

}  // namespace

template <class T>
KROTerm<T>::KROTerm() : constants(nullptr), arguments(nullptr), nbArguments(0) {
  this->width = 0;
  this->stateful = 0;
}

template <class T>
KROTerm<T>::~KROTerm() {
  if (constants != nullptr) {
    for (long i = 0; i < constants->numberOfElements(); ++i) delete constants->get(i);
    delete constants;
  }
  // Frees the pointer array only: the constant fields in it are already gone, and the others
  // belong to the data input.
  delete[] arguments;
  constants = nullptr;
  arguments = nullptr;
}

template <>
const char* KROTerm<double>::returnType() {
  return "KROREAL";
}

template <>
const char* KROTerm<char*>::returnType() {
  return "KROCHAR*";
}

template <>
double KROTerm<double>::invalidValue() {
  return 0.0;
}

template <>
char* KROTerm<char*>::invalidValue() {
  // Every caller gets the same static array, so it must not be freed.
  return kEmptyText;
}

template <class T>
short KROTerm<T>::readTerm(std::istream& in, const char* fieldName, KRO_FieldType type,
                           KRO_Cardinality cardinality, KRODataInput* input, KROTerm<T>*& term) {
  term = nullptr;
  // Writable arrays, because the token check takes char* and a string literal does not convert to
  // that.
  static char function[] = "function";
  static char rules[] = "rules";
  static char discr[] = "discr";
  static char value[] = "value";
  char* kinds[] = {function, rules, discr, value};
  long values[] = {kFunction, kRules, kDiscretization, kValueMapping};
  long kind = -1;
  if (!KROBuffer::checkTokens(in, 4, kinds, values, kind, -2)) return -2;

  short rc = 0;
  KROTerm<T>* made = nullptr;
  switch (kind) {
    case kFunction:
      made = new KROFunctionTerm<T>(rc, in, input);
      break;
    case kRules:
      made = new KRORulesTerm<T>(rc, in, input);
      break;
    case kDiscretization:
      made = new KRODiscrTerm<T>(rc, in, fieldName, type, cardinality, input);
      break;
    default:
      made = new KROValueMappingTerm<T>(rc, in, fieldName, type, cardinality, input);
      break;
  }
  // A constructor that reports failure still leaves a complete object, so it must be deleted here.
  // A positive rc keeps the term and is passed on.
  if (rc < 0) {
    delete made;
    return rc;
  }
  term = made;
  return rc;
}

template class KROTerm<double>;
template class KROTerm<char*>;
