/*
 * Binds a term of a computed field to a registered function and passes each evaluation state on to
 * it. The stream constructor reads the function name, the argument count and one line per
 * argument, resolves the lines to fields and hands them to initialize, which looks the function up
 * and checks its signature. eval then calls it with the same result, width and state slots each
 * time.
 */
#include "libdatacore/datamodel/KROFunctionTerm.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/datamodel/KROExtendedFieldType.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"

template <class T>
KROFunctionTerm<T>::KROFunctionTerm() : function(nullptr), stateData(nullptr), result_() {}

// Delegating first sets function to null, so after an early return here eval yields 0 instead of
// calling through a stray pointer.
template <class T>
KROFunctionTerm<T>::KROFunctionTerm(short& rc, std::istream& in, KRODataInput* input)
    : KROFunctionTerm() {
  KROMsg* msg = KROMsg::getInstance();
  char* token = nullptr;
  KROBuffer::readToken(in, token);
  const std::string name = token;
  delete[] token;

  long n = 0;
  if (!KROField::readParameterNumber(in, n, name.c_str())) {
    rc = -2;
    return;
  }
  if (n < 0) {
    char count[32];
    std::snprintf(count, sizeof count, "%ld", n);
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2076, name.c_str(), count);
    return;
  }

  // The arguments grow with the lines read, never with the count.
  std::vector<KROField*> fields;
  for (long i = 0; i < n; ++i) {
    std::unique_ptr<char[]> line;
    if (!KRODataCursorAux::readLine(in, line)) {
      rc = -2;
      return;
    }
    KROField* field = nullptr;
    if (!kroGetArgumentField(input, line.get(), this->constants, field)) {
      const char* source = kroDataInputName(input);
      rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2009, source != nullptr ? source : "",
                           line.get() + 1);
      return;
    }
    fields.push_back(field);
  }

  KROField** args = nullptr;
  if (!fields.empty()) {
    args = new KROField*[fields.size()];
    for (size_t i = 0; i < fields.size(); ++i) args[i] = fields[i];
  }
  rc = initialize(name.c_str(), args, n);
  // initialize stores the array before it checks the signature, so after a failed check the term
  // still holds it. Only a failed lookup leaves it to be freed here.
  if (this->arguments != args) delete[] args;  // not taken over
}

template <class T>
short KROFunctionTerm<T>::initialize(const char* functionName, KROField** args, long n) {
  KROFunction<T>* f = KROFunction<T>::get(functionName);
  if (f == nullptr) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2019,
                                             functionName != nullptr ? functionName : "",
                                             KROTerm<T>::returnType());
  }
  function = f->function;
  // Passing the array the term already holds must not free it.
  if (this->arguments != args) delete[] this->arguments;
  this->arguments = args;
  this->nbArguments = n;
  this->stateful = f->stateless ? 0 : 1;
  return KROExtendedFieldType::checkSignature(functionName, args, n, f->signature,
                                              f->nbArguments);
}

template <class T>
int KROFunctionTerm<T>::eval(T& value, KRO_ComputationState state) {
  if (function == nullptr) return 0;
  // result_ outlives the call because text functions allocate their buffer in state 0 and reuse it
  // until state 4. For char* the caller receives that same pointer, not a copy of the text.
  const int valid =
      function(this->arguments, this->nbArguments, state, result_, this->width, stateData);
  value = result_;
  return valid;
}

template class KROFunctionTerm<double>;
template class KROFunctionTerm<char*>;
