// KROTerm<T>: the descriptor of a computed field, which computes the
// field's value from other fields of the same record. T is double for
// numeric computed fields (types 1, 2, 4) and char* for categorical ones
// (types 0, 5). The field asks its term for a value whenever its record
// source sends a computation state (KRONumericField and
// KROCategoricalField::updateComputedValue).
//
// Text form, read after the computed field's type and cardinality in a
// data-cursor description: a kind keyword, then the text of that kind.
// Every line is a whole line, blanks around it cut, empty lines skipped;
// an argument line is "F<field name>" (any first character but 'C') or a
// constant "Cnum 2", "Ccont 2.5", "Ccat <text>":
//   function            KROFunctionTerm: a registered function
//   sum                 the function's name
//   2                   the argument count, then the argument lines
//   FAGE
//   Cnum 1
//
//   rules               KRORulesTerm: nothing follows
//
//   discr               KRODiscrTerm: the interval of a numeric argument
//   AGEBANDS            the discretization's name
//   FAGE                one numeric argument line
//
//   value               KROValueMappingTerm: a value-mapping lookup
//   CODES               the value mapping's name
//   default-value       optional, then the value for combinations that
//   unknown             are not in the mapping
//   FCOUNTRY            one argument line per argument field of the mapping
//
// Ownership: a term owns the constant fields made for its constant
// arguments and the argument array; the other argument fields belong to the
// data input. The term belongs to its field (the descriptor slot).
#ifndef KRO_DATAMODEL_KROTERM_H
#define KRO_DATAMODEL_KROTERM_H

#include <istream>

#include "libdatacore/datamodel/KROFieldDescr.h"
#include "libdatacore/datamodel/KRO_ComputationState.h"
#include "libdatacore/datamodel/KRO_FieldType.h"
#include "libdatacore/foundation/KROArray.h"

class KRODataInput;
class KROField;

template <class T>
class KROTerm : public KROFieldDescr {
 public:
  // No constants, no arguments, width and stateful 0.
  KROTerm();
  KROTerm(const KROTerm&) = delete;
  KROTerm& operator=(const KROTerm&) = delete;
  // Deletes every constant field, the constants array and the argument
  // array (not the fields of the data input).
  ~KROTerm() override;

  // Computes the value for the current record (state 1), or passes the
  // other states on (0 declare, 2 undo, 3 reset, 4 free). Non-zero when
  // value holds a valid result.
  virtual int eval(T& value, KRO_ComputationState state) = 0;

  // Reads the kind keyword ("function", "rules", "discr", "value"; anything
  // else gives 2002 and -2) and constructs the term of that kind from the
  // text that follows. fieldName, type and cardinality are those of the
  // computed field; the argument fields are looked up in input. A term
  // whose construction failed is deleted: a negative code comes with a null
  // term. The caller owns the term.
  static short readTerm(std::istream& in, const char* fieldName, KRO_FieldType type,
                        KRO_Cardinality cardinality, KRODataInput* input, KROTerm<T>*& term);

  // "KROREAL" for double, "KROCHAR*" for char*.
  static const char* returnType();
  // 0.0 for double; for char* a shared empty text, never written.
  static T invalidValue();

  KROArray<KROField*>* constants;  // owned with its fields; may be null
  KROField** arguments;            // owned array; may be null
  long nbArguments;
};

template <>
const char* KROTerm<double>::returnType();
template <>
const char* KROTerm<char*>::returnType();
template <>
double KROTerm<double>::invalidValue();
template <>
char* KROTerm<char*>::invalidValue();

extern template class KROTerm<double>;
extern template class KROTerm<char*>;

#endif  // KRO_DATAMODEL_KROTERM_H
