// KROValueMappingTerm<T>: a computed-field term that looks the combination
// of its argument values up in a registered value mapping
// (KRODValueMapping):
//   value
//   CODES            the value mapping's name
//   default-value    optional, then the value of a combination that is not
//   unknown          in the mapping
//   FCOUNTRY         one argument line per argument field of the mapping
//   FREGION
// The mapping loads its table when the first term over it is read.
//
// Ownership: the mapping stays the registry's; the term owns its default
// text (char*).
#ifndef KRO_DATAMODEL_KROVALUEMAPPINGTERM_H
#define KRO_DATAMODEL_KROVALUEMAPPINGTERM_H

#include <istream>

#include "libdatacore/datamodel/KROTerm.h"

class KRODValueMapping;

template <class T>
class KROValueMappingTerm : public KROTerm<T> {
 public:
  // No mapping, no default.
  KROValueMappingTerm();
  // Reads the text after "value" and loads the mapping. rc = the loading's
  // code (0, or 1 when the mapping was loaded before), or the code of the
  // failure, where the reading stops:
  //   -2    the input ends where a line is due (warning 2006)
  //   2016  no value mapping of that name
  //   2009  an argument line that names no field of input and no constant
  //   2020  an argument whose data type differs from the mapping's field
  //   2021  an argument whose cardinality differs from the computed field's
  //   2022  the mapping's values differ in data type from the field
  //   2121, 2029, 2122, 2520  from loading the mapping
  // The width becomes that of the mapping's value field, or the length of
  // the default-value line when that is longer.
  KROValueMappingTerm(short& rc, std::istream& in, const char* fieldName, KRO_FieldType type,
                      KRO_Cardinality cardinality, KRODataInput* input);
  // Frees the default text.
  ~KROValueMappingTerm() override;

  // The mapping's value for the current argument values: 1 and value set.
  // A combination that is not in the mapping gives the default and 1, or
  // without a default 0 and value untouched; any other failure of the
  // lookup invalidValue() and 0.
  int eval(T& value, KRO_ComputationState state) override;

  // Takes text (made with new[]) as the default value. char*: null gives
  // 0; trailing blanks are cut and the text becomes the default; 1 unless
  // it is only blanks. double: the text read by
  // KRODataSourceInput::stringToReal becomes the default and is freed; the
  // conversion's ok flag.
  int setDefaultValue(char* text);

  T defaultValue;
  int hasDefault;
  KRODValueMapping* mapping;  // borrowed from the registry
};

template <>
int KROValueMappingTerm<double>::setDefaultValue(char* text);
template <>
int KROValueMappingTerm<char*>::setDefaultValue(char* text);

extern template class KROValueMappingTerm<double>;
extern template class KROValueMappingTerm<char*>;

#endif  // KRO_DATAMODEL_KROVALUEMAPPINGTERM_H
