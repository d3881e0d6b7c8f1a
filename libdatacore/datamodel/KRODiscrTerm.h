// KRODiscrTerm<T>: a computed-field term that maps a numeric argument to
// the value of the interval it falls in. The intervals come from a
// registered discretization (KRODDiscretization), whose data source the
// term reads once, when it is constructed:
//   discr
//   AGEBANDS     the discretization's name
//   FAGE         the numeric argument line (a numeric field or "Ccont 2.5")
//
// The interval table: one entry per distinct boundary, ascending (the
// first record of a boundary wins), then a last entry for the values
// beyond the last boundary. For the records
//   boundary 1, flag "<", value a
//   boundary 1,           value b    (dropped: boundary 1 came before)
//   boundary 5,           value c
//   no boundary,          value d    (the value beyond the last boundary)
// x < 1 gives a, 1 <= x <= 5 gives c, x > 5 gives d: a flag "<" leaves
// its boundary open (x equal to it belongs to the next interval), any
// other flag closes the interval at it.
//
// Ownership: the term owns the four arrays and, for char*, the copies of
// the result texts.
#ifndef KRO_DATAMODEL_KRODISCRTERM_H
#define KRO_DATAMODEL_KRODISCRTERM_H

#include <istream>

#include "libdatacore/datamodel/KROTerm.h"

template <class T>
class KRODiscrTerm : public KROTerm<T> {
 public:
  // No table.
  KRODiscrTerm();
  // Reads the text after "discr" and builds the table from the
  // discretization's data source. rc = 0, or the code of the failure, where
  // the reading stops:
  //   -2    the input ends where a line is due (warning 2006)
  //   2017  no discretization of that name
  //   2163  the argument names no numeric field of input and no numeric
  //         constant
  //   2034  the argument's cardinality differs from the computed field's
  //   2035  the discretization's values differ in data type from the field
  //   2030  the data source cannot be opened (with the open's code)
  //   -2    the data source reported a read error while it was read
  // The width becomes that of the discretization's value field.
  KRODiscrTerm(short& rc, std::istream& in, const char* fieldName, KRO_FieldType type,
               KRO_Cardinality cardinality, KRODataInput* input);
  // Frees the arrays and the result texts.
  ~KRODiscrTerm() override;

  // The value of the interval of the argument's real value and its
  // validity; an invalid argument, or an interval without a valid value,
  // gives invalidValue() and 0. Found by binary search.
  int eval(T& value, KRO_ComputationState state) override;

  // resultValues becomes a new empty array (room 2, init value null or
  // 0.0).
  void initResultValues();

  KROArray<double>* boundaries;
  KROArray<int>* openFlags;  // 1: the boundary is open ("<")
  KROArray<T>* resultValues;
  KROArray<int>* resultValid;
  double* boundaryElements;  // the elements of the four arrays
  int* openFlagElements;
  T* resultValueElements;
  int* resultValidElements;
  long nbIntervals;  // entries, the last one included; 0 before reading
};

extern template class KRODiscrTerm<double>;
extern template class KRODiscrTerm<char*>;

#endif  // KRO_DATAMODEL_KRODISCRTERM_H
