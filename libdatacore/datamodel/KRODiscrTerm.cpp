#include "libdatacore/datamodel/KRODiscrTerm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRODDiscretization.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

// The value of the value field, as a term of type T holds it: the real
// value, or a new copy of the text (null for none).
void takeValue(const KROField& field, double& value, int& valid) {
  valid = field.getRealValue(value);
}
void takeValue(const KROField& field, char*& value, int& valid) {
  const char* text = nullptr;
  valid = field.getStringValue(text);
  value = text != nullptr ? kroNewStr(text) : nullptr;
}

void release(double) {}
void release(char* text) { delete[] text; }

}  // namespace

template <class T>
KRODiscrTerm<T>::KRODiscrTerm()
    : boundaries(nullptr),
      openFlags(nullptr),
      resultValues(nullptr),
      resultValid(nullptr),
      boundaryElements(nullptr),
      openFlagElements(nullptr),
      resultValueElements(nullptr),
      resultValidElements(nullptr),
      nbIntervals(0) {}

template <class T>
KRODiscrTerm<T>::KRODiscrTerm(short& rc, std::istream& in, const char* fieldName,
                              KRO_FieldType type, KRO_Cardinality cardinality, KRODataInput* input)
    : KRODiscrTerm() {
  KROMsg* msg = KROMsg::getInstance();
  std::unique_ptr<char[]> name;
  if (!KRODataCursorAux::readLine(in, name)) {
    rc = -2;
    return;
  }
  KRODataInput* table = nullptr;
  const KRONumericField* boundaryField = nullptr;
  const KROCategoricalField* flagField = nullptr;
  const KROField* valueField = nullptr;
  if (!kroGetDiscretization(name.get(), table, boundaryField, flagField, valueField)) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2017, name.get());
    return;
  }
  this->width = valueField->getFieldWidth();

  std::unique_ptr<char[]> line;
  if (!KRODataCursorAux::readLine(in, line)) {
    rc = -2;
    return;
  }
  KRONumericField* argument = nullptr;
  if (!kroGetNumericField(input, line.get(), this->constants, argument)) {
    const char* source = kroDataInputName(input);
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2163, shown(source), line.get() + 1);
    return;
  }
  this->arguments = new KROField*[1];
  this->arguments[0] = argument;
  this->nbArguments = 1;
  if (argument->cardinality != cardinality) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2034, shown(fieldName), line.get());
    return;
  }
  if (KROGeneralField::fieldTypeToDataType(valueField->fieldType) !=
      KROGeneralField::fieldTypeToDataType(type)) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2035, shown(fieldName), name.get(),
                         shown(valueField->name));
    return;
  }

  // Missing boundaries and values count as missing.
  table->allValuesAreValid(0);
  const short opened = table->open();
  if (opened < 0) {
    rc = msg->iexception(opened, KRO_COMP_DATA_ACCESS, 2030, shown(kroDataInputName(table)),
                         name.get());
    table->close();
    return;
  }

  // The records with a boundary, in reading order; the first record
  // without one gives the value beyond the last boundary.
  struct Entry {
    double boundary;
    int open;
    T value;
    int valid;
  };
  std::vector<Entry> entries;
  T beyond = T();
  int beyondValid = 0;
  bool beyondSeen = false;
  while (table->getNextRecord()) {
    double b = 0.0;
    const int hasBoundary = boundaryField->getRealValue(b);
    if (hasBoundary && std::isnan(b)) continue;  // a boundary that no x falls below
    if (!hasBoundary && beyondSeen) continue;
    const char* flag = nullptr;
    const int flagValid = flagField->getStringValue(flag);
    Entry e{b, flagValid && flag != nullptr && std::strcmp(flag, "<") == 0 ? 1 : 0, T(), 0};
    takeValue(*valueField, e.value, e.valid);
    if (hasBoundary) {
      entries.push_back(e);
    } else {
      beyond = e.value;
      beyondValid = e.valid;
      beyondSeen = true;
    }
  }
  const bool readError = table->getState() == KRO_INPUT_ERROR;  // reported by the source
  table->close();

  // Ascending boundaries, the first record of each boundary kept: a stable
  // sort keeps the reading order among equal boundaries.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.boundary < b.boundary; });
  boundaries = new KROArray<double>(0.0, static_cast<long>(entries.size()) + 1);
  openFlags = new KROArray<int>(0, static_cast<long>(entries.size()) + 1);
  initResultValues();
  resultValid = new KROArray<int>(0, static_cast<long>(entries.size()) + 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (i > 0 && entries[i - 1].boundary == e.boundary) {
      release(e.value);  // a later record of a boundary already taken
      continue;
    }
    boundaries->addAsLast(e.boundary);
    openFlags->addAsLast(e.open);
    resultValues->addAsLast(e.value);
    resultValid->addAsLast(e.valid);
  }
  boundaries->addAsLast(0.0);
  openFlags->addAsLast(0);
  resultValues->addAsLast(beyondSeen ? beyond : resultValues->initValue());
  resultValid->addAsLast(beyondSeen ? beyondValid : 0);
  nbIntervals = boundaries->numberOfElements();
  boundaryElements = boundaries->array();
  openFlagElements = openFlags->array();
  resultValueElements = resultValues->array();
  resultValidElements = resultValid->array();
  rc = readError ? -2 : 0;
}

template <class T>
KRODiscrTerm<T>::~KRODiscrTerm() {
  if (resultValues != nullptr) {
    for (long i = 0; i < resultValues->numberOfElements(); ++i) release(resultValues->get(i));
  }
  delete boundaries;
  delete openFlags;
  delete resultValues;
  delete resultValid;
  boundaries = nullptr;
  openFlags = nullptr;
  resultValues = nullptr;
  resultValid = nullptr;
}

template <class T>
void KRODiscrTerm<T>::initResultValues() {
  delete resultValues;
  resultValues = new KROArray<T>(T(), 2);
}

template <class T>
int KRODiscrTerm<T>::eval(T& value, KRO_ComputationState) {
  double x = 0.0;
  if (nbIntervals < 1 || this->nbArguments < 1 || !this->arguments[0]->getRealValue(x)) {
    value = KROTerm<T>::invalidValue();
    return 0;
  }
  // The boundaries ascend, so the entries that take x are a tail of the
  // table: the first entry whose boundary is above x, or equal to it and
  // closed. Without one (and for a NaN) the last entry.
  const long last = nbIntervals - 1;
  long i = last;
  if (!std::isnan(x)) {
    i = std::lower_bound(boundaryElements, boundaryElements + last, x) - boundaryElements;
    if (i < last && boundaryElements[i] == x && openFlagElements[i]) ++i;
  }
  if (!resultValidElements[i]) {
    value = KROTerm<T>::invalidValue();
    return 0;
  }
  value = resultValueElements[i];
  return 1;
}

template class KRODiscrTerm<double>;
template class KRODiscrTerm<char*>;
