// KROFunctionTerm<T>: a computed-field term that calls a registered
// computed-field function (KROFunction<T>) on its arguments:
//   function
//   sum          the function's name
//   2            the argument count
//   FAGE         the argument lines
//   Cnum 1
// The function's protocol (declare, evaluate, undo, reset, free) is in
// KROFunction.h; stateData is the slot the term keeps for the function,
// which the function alone allocates and frees.
#ifndef KRO_DATAMODEL_KROFUNCTIONTERM_H
#define KRO_DATAMODEL_KROFUNCTIONTERM_H

#include <istream>

#include "libdatacore/datamodel/KROFunction.h"
#include "libdatacore/datamodel/KROTerm.h"

template <class T>
class KROFunctionTerm : public KROTerm<T> {
 public:
  // No function, no state.
  KROFunctionTerm();
  // Reads the text after "function". rc = 0, or the severity (-2) of the
  // failure, where the reading stops:
  //   2002  the count is not a number ("<function name> <number>")
  //   2076  a negative count
  //   -2    the input ends where an argument line is due (warning 2006)
  //   2009  an argument line that names no field of input and no constant
  //   2019, 2101, 2102  from initialize
  KROFunctionTerm(short& rc, std::istream& in, KRODataInput* input);

  // Binds the registered function functionName. None: error 2019 (the name
  // and returnType()), -2, and arguments stays the caller's. Otherwise the
  // term takes over arguments (an array of n fields made with new[]; the
  // fields are not taken), becomes stateful unless the function is declared
  // stateless, and returns the signature check's code (2101, 2102).
  short initialize(const char* functionName, KROField** arguments, long n);

  // The function called with the arguments, the state, the value and the
  // term's width and state slot; 0 without a function. A text function's
  // result buffer is kept in the term and handed to the field as its value.
  int eval(T& value, KRO_ComputationState state) override;

  typename KROFunction<T>::Function function;
  void* stateData;

 private:
  // The function's result slot, which a text function points at the buffer
  // it allocates in state 0 and frees in state 4.
  T result_;
};

extern template class KROFunctionTerm<double>;
extern template class KROFunctionTerm<char*>;

#endif  // KRO_DATAMODEL_KROFUNCTIONTERM_H
