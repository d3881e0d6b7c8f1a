/*
 * Computes a field by looking up its argument fields in a named value mapping. The constructor
 * reads the name, an optional default and one line per mapping argument, checks the types, and
 * prepares the mapping last. For each evaluation the arguments go to the lookup, whose code
 * decides between the mapped value, the default and an invalid result.
 */
#include "libdatacore/datamodel/KROValueMappingTerm.h"

#include <cstring>
#include <memory>
#include <vector>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

// One overload per value type lets the shared destructor free a text default and do nothing for a
// number.
void releaseDefault(double) {}
void releaseDefault(char* text) { delete[] text; }

}  // namespace

template <class T>
KROValueMappingTerm<T>::KROValueMappingTerm() : defaultValue(T()), hasDefault(0), mapping(nullptr) {}

template <class T>
KROValueMappingTerm<T>::KROValueMappingTerm(short& rc, std::istream& in, const char* fieldName,
                                            KRO_FieldType type, KRO_Cardinality cardinality,
                                            KRODataInput* input)
    : KROValueMappingTerm() {
  KROMsg* msg = KROMsg::getInstance();
  std::unique_ptr<char[]> name;
  if (!KRODataCursorAux::readLine(in, name)) {
    rc = -2;
    return;
  }
  KRODataInput* table = nullptr;
  const KROArray<KROField*>* mappingArguments = nullptr;
  const KROField* valueField = nullptr;
  if (!kroGetValueMapping(name.get(), mapping, table, mappingArguments, valueField)) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2016, name.get());
    return;
  }

  long defaultLength = 0;
  if (KROBuffer::checkOptionalToken(in, "default-value")) {
    std::unique_ptr<char[]> line;
    if (!KRODataCursorAux::readLine(in, line)) {
      rc = -2;
      return;
    }
    // Measured now because setDefaultValue takes the line over and may free it. A value field of
    // width 5 with the default "unknown" gives width 7.
    defaultLength = static_cast<long>(std::strlen(line.get()));
    hasDefault = setDefaultValue(line.release());
  }
  this->width = valueField->getFieldWidth();
  if (defaultLength > this->width) this->width = defaultLength;

  // One argument line per argument field of the mapping; the array grows
  // with the lines read.
  const long n = mappingArguments != nullptr ? mappingArguments->numberOfElements() : 0;
  std::vector<KROField*> fields;
  rc = 0;
  // Lines must follow the order of the mapping's arguments, since each is checked against the
  // argument at the same index. The first error ends the loop.
  for (long i = 0; i < n && rc == 0; ++i) {
    std::unique_ptr<char[]> line;
    if (!KRODataCursorAux::readLine(in, line)) {
      rc = -2;
      break;
    }
    KROField* field = nullptr;
    const KROField* expected = mappingArguments->get(i);
    if (!kroGetArgumentField(input, line.get(), this->constants, field)) {
      // The message skips the kind character, so "FAGE" is shown as "AGE".
      rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2009, shown(kroDataInputName(input)),
                           line.get() + 1);
    } else if (KROGeneralField::fieldTypeToDataType(field->fieldType) !=
               KROGeneralField::fieldTypeToDataType(expected->fieldType)) {
      rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2020, shown(kroDataInputName(input)),
                           line.get(), name.get(), shown(expected->name));
    } else if (field->cardinality != cardinality) {
      rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2021, shown(fieldName), line.get());
    } else {
      fields.push_back(field);
    }
  }
  // Fields accepted before an error are stored too, which keeps the array and nbArguments
  // consistent. Without any, the array stays null.
  if (!fields.empty()) {
    this->arguments = new KROField*[fields.size()];
    for (size_t i = 0; i < fields.size(); ++i) this->arguments[i] = fields[i];
  }
  this->nbArguments = static_cast<long>(fields.size());
  if (rc != 0) return;

  if (KROGeneralField::fieldTypeToDataType(valueField->fieldType) !=
      KROGeneralField::fieldTypeToDataType(type)) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2022, shown(fieldName), name.get(),
                         shown(valueField->name));
    return;
  }
  // Reached only when all checks have passed; its code becomes the result of the construction.
  rc = kroInitializeVmp(*mapping, name.get());
}

template <class T>
KROValueMappingTerm<T>::~KROValueMappingTerm() {
  releaseDefault(defaultValue);
  defaultValue = T();
  // The mapping is borrowed, so the pointer is only cleared.
  mapping = nullptr;
}

template <>
int KROValueMappingTerm<char*>::setDefaultValue(char* text) {
  if (text == nullptr) return 0;
  kroRemoveTrailingBlanks(text);
  delete[] defaultValue;
  defaultValue = text;
  // A blank text is kept, and freed later, but counts as no default.
  return KRODataSourceInput::onlyBlanks(text) ? 0 : 1;
}

template <>
int KROValueMappingTerm<double>::setDefaultValue(char* text) {
  int ok = 0;
  defaultValue = KRODataSourceInput::stringToReal(text, ok);
  // The number no longer needs its text, which this function owns.
  delete[] text;
  return ok;
}

template <class T>
int KROValueMappingTerm<T>::eval(T& value, KRO_ComputationState) {
  if (mapping == nullptr) {
    value = KROTerm<T>::invalidValue();
    return 0;
  }
  // The state is ignored, as the term keeps nothing of its own between records.
  const long r = kroVmpEvalCurrentRecord(*mapping, this->nbArguments,
                                         const_cast<const KROField**>(this->arguments), value);
  if (r >= 0) return 1;
  if (r == KRODValueMapping::cvNotFound) {
    // Nothing is assigned to value here, so callers must go by the returned 0.
    if (!hasDefault) return 0;
    // For a text this hands out the term's own pointer, which the caller must not free.
    value = defaultValue;
    return 1;
  }
  // Any other negative code is a failed lookup, and the default does not apply to it.
  value = KROTerm<T>::invalidValue();
  return 0;
}

template class KROValueMappingTerm<double>;
template class KROValueMappingTerm<char*>;
