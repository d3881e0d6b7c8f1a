#include "libdatacore/dataaccess/KRODataSourceInput.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROMultiField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/datamodel/KRORecordFilter.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

KRODataSourceInput::KRODataSourceInput()
    : statefulComputedFields(0),
      baseTableType(KRO_BASE_FLAT_FILE),
      state(KRO_INPUT_CLOSED),
      recordCount(0),
      maxRecords(-1),
      cursorType(KRO_CURSOR_AUXILIARY),
      recordFilter(nullptr),
      computedFields(new KROArray<KROField*>(nullptr, 2)),
      multiFields(new KROArray<KROMultiField*>(nullptr, 2)),
      validityMarker(cvValidityMarker),
      adoptedFields(new KROArray<KROField*>(nullptr, 2)) {}

KRODataSourceInput::~KRODataSourceInput() {
  // A subclass that did not call destroyComputedFields: the adopted fields
  // go without the free state, whose arguments may be gone already.
  for (long i = 0; i < adoptedFields->numberOfElements(); ++i) delete adoptedFields->get(i);
  delete adoptedFields;
  adoptedFields = nullptr;
  delete recordFilter;
  delete computedFields;
  delete multiFields;
  recordFilter = nullptr;
  computedFields = nullptr;
  multiFields = nullptr;
  validityMarker = 0;
}

int KRODataSourceInput::getBaseTableType() { return baseTableType; }

KRODataInput* KRODataSourceInput::getLowerLevelInput() { return nullptr; }

int KRODataSourceInput::getState() const { return state; }

long KRODataSourceInput::getRecordNumber() const { return recordCount; }

short KRODataSourceInput::open() {
  // Opening an open source (or one left in error) first closes it, so
  // that nothing of the earlier opening stays open.
  if (state != KRO_INPUT_CLOSED) close();
  recordCount = 0;
  updateComputedFields(KRO_STATE_DECLARE);
  return open2();
}

int KRODataSourceInput::getNextRecord() {
  for (;;) {
    if (state != KRO_INPUT_OPEN) return 0;
    if (limitReached()) {
      state = KRO_INPUT_END_OF_DATA;
      return 0;
    }
    if (!getNextRecord2()) return 0;
    updateComputedFields(KRO_STATE_EVALUATE);
    if (recordFilter == nullptr || recordFilter->eval()) {
      ++recordCount;
      return 1;
    }
    if (statefulComputedFields) updateComputedFields(KRO_STATE_UNDO);
  }
}

int KRODataSourceInput::skipRecord(long n) {
  if (state != KRO_INPUT_OPEN) return 0;
  if (n < 1) return 1;
  if (limitReached()) {
    state = KRO_INPUT_END_OF_DATA;
    return 0;
  }
  if (recordFilter == nullptr && !statefulComputedFields) {
    if (!skipRecord2(n)) return 0;
    recordCount += n;
    return 1;
  }
  int result = 1;
  for (long i = 0; i < n && result; ++i) result = getNextRecord();
  return result;
}

short KRODataSourceInput::rewind() {
  if (state != KRO_INPUT_OPEN && state != KRO_INPUT_END_OF_DATA) {
    return KROMsg::getInstance()->iexception(-2, 0, 2049, name != nullptr ? name : "");
  }
  recordCount = 0;
  updateComputedFields(KRO_STATE_RESET);
  return rewind2();
}

void KRODataSourceInput::close() {
  // An error state is closed as well: its data and the computed fields'
  // state are released.
  if (state == KRO_INPUT_CLOSED) return;
  updateComputedFields(KRO_STATE_FREE);
  close2();
  state = KRO_INPUT_CLOSED;
}

void KRODataSourceInput::addComputedField(KROField* field) {
  if (field == nullptr) return;
  if (KROGeneralField::fieldTypeToDataType(field->fieldType) == KRO_DATA_REAL) {
    numericFields->addAsLast(static_cast<KRONumericField*>(field));
  } else {
    categoricalFields->addAsLast(static_cast<KROCategoricalField*>(field));
  }
  allFields->addAsLast(field);
  computedFields->addAsLast(field);
  if (field->descriptor != nullptr && field->descriptor->stateful != 0) statefulComputedFields = 1;
}

void KRODataSourceInput::needMultiplePasses(int) {}

void KRODataSourceInput::adoptComputedField(KROField* field) {
  if (field == nullptr) return;
  adoptedFields->addAsLast(field);
  addComputedField(field);
}

void KRODataSourceInput::destroyComputedFields() {
  if (state != KRO_INPUT_CLOSED) updateComputedFields(KRO_STATE_FREE);
  for (long i = 0; i < adoptedFields->numberOfElements(); ++i) delete adoptedFields->get(i);
  adoptedFields->removeAll();
  computedFields->removeAll();
}

KROField* KRODataSourceInput::findComputedField(const char* fieldName) const {
  if (fieldName == nullptr) return nullptr;
  const long n = computedFields->numberOfElements();
  for (long i = 0; i < n; ++i) {
    KROField* field = computedFields->get(i);
    if (field != nullptr && field->name != nullptr && std::strcmp(field->name, fieldName) == 0) {
      return field;
    }
  }
  return nullptr;
}

int KRODataSourceInput::updateComputedFields(KRO_ComputationState computation) {
  const long n = computedFields->numberOfElements();
  for (long i = 0; i < n; ++i) {
    if (KROField* field = computedFields->get(i)) field->updateComputedValue(computation);
  }
  return 1;
}

// ---- Number texts of the data -------------------------------------------------

int KRODataSourceInput::onlyBlanks(const char* text) {
  if (text == nullptr) return 1;
  while (*text == ' ') ++text;
  return *text == '\0' ? 1 : 0;
}

double KRODataSourceInput::stringToReal(const char* text, int& ok) {
  ok = 0;
  if (text == nullptr) return 0.0;
  // Leading white space as strtod skips it.
  while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) ++text;
  // The number runs to the trailing spaces.
  const char* end = text + std::strlen(text);
  while (end > text && end[-1] == ' ') --end;
  if (end == text) return 0.0;

  // The locale's decimal point becomes '.', and the number is read by the
  // foundation's automaton, which accepts finite decimal forms only and
  // applies the range rule of the system's number texts. Any character the
  // locale's strtod would not read as part of the number (a '.' that is
  // not the locale's point, a blank inside) makes the text unacceptable.
  const char* point = std::localeconv()->decimal_point;
  const size_t pointLength = (point != nullptr && *point != '\0') ? std::strlen(point) : 1;
  if (point == nullptr || *point == '\0') point = ".";
  const bool pointIsDot = pointLength == 1 && point[0] == '.';

  std::string number;
  number.reserve(static_cast<size_t>(end - text));
  for (const char* p = text; p < end;) {
    if (!pointIsDot && static_cast<size_t>(end - p) >= pointLength &&
        std::memcmp(p, point, pointLength) == 0) {
      number += '.';
      p += pointLength;
      continue;
    }
    const char c = *p++;
    if ((c == '.' && !pointIsDot) || c == ',' || c == ' ' || c == '\t' || c == '\n' ||
        c == '\r') {
      return 0.0;
    }
    number += c;
  }
  int accepted = 0;
  const double value = kroStringToRealC(number.c_str(), accepted);
  if (!accepted) return 0.0;
  ok = 1;
  return value;
}

long KRODataSourceInput::stringToInteger(const char* text, int& ok) {
  ok = 0;
  if (text == nullptr) return 0;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || !onlyBlanks(end)) return 0;
  ok = 1;
  return value;
}
