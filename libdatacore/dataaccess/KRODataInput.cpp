/*
 * Gives a record source its field lists and the ways to search them. Derived sources fill the
 * lists; the find methods scan the numeric and categorical ones by name, the getField family wraps
 * them with a 1/0 result, and the list getters build new arrays of pointers to the same fields. A
 * numeric field is preferred to a categorical one of the same name wherever both could match. The
 * free functions at the end accept a null input and resolve argument texts to fields or to new
 * constants.
 */
#include "libdatacore/dataaccess/KRODataInput.h"

#include <cstring>

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROMultiField.h"
#include "libdatacore/datamodel/KRONumericField.h"

namespace {

// A null entry or a field without a name matches nothing. The name searched for must not be null,
// which firstNamed checks beforehand.
bool named(const KROField* field, const char* name) {
  return field != nullptr && field->name != nullptr && std::strcmp(field->name, name) == 0;
}

bool isContinuous(const KROField* field) { return field->fieldType == KRO_FIELD_CONTINUOUS; }

// Used on the numeric list, where it accepts the four types named here. A field there whose type
// is neither one of these nor continuous is found by findNumField, but by neither findContField
// nor findDiscrNumField.
bool isDiscreteNumeric(const KROField* field) {
  switch (field->fieldType) {
    case KRO_FIELD_CATEGORICAL:
    case KRO_FIELD_DISCRETE_NUMERIC:
    case KRO_FIELD_NUMERIC:
    case KRO_FIELD_BINARY:
      return true;
    default:
      return false;
  }
}

// The first field of list named name that passes keep, or null.
template <class F, class Keep>
F* firstNamed(const KROArray<F*>* list, const char* name, Keep keep) {
  // With duplicate names the first field that passes keep wins; a namesake that fails keep does
  // not end the search.
  if (list == nullptr || name == nullptr) return nullptr;
  const long n = list->numberOfElements();
  for (long i = 0; i < n; ++i) {
    F* field = list->get(i);
    if (named(field, name) && keep(field)) return field;
  }
  return nullptr;
}

// Accepts each field it is given; null entries are dropped before it is asked.
bool any(const KROField*) { return true; }

// Appends the fields of from that pass keep to to.
template <class To, class F, class Keep>
void appendIf(KROArray<To*>* to, const KROArray<F*>* from, Keep keep) {
  if (from == nullptr) return;
  const long n = from->numberOfElements();
  for (long i = 0; i < n; ++i) {
    F* field = from->get(i);
    // To may be a base of F, which lets numeric and categorical fields end up in one KROField
    // list.
    if (field != nullptr && keep(field)) to->addAsLast(field);
  }
}

// For each name in order, the field that find gives; names not found are skipped.
template <class F, class Find>
KROArray<F*>* byNames(const KROArray<char*>* names, Find find) {
  // The result is a new array even for null names, so the caller gets an empty list to free, not
  // null. A name given twice puts its field in twice.
  auto* out = new KROArray<F*>(nullptr, 2);
  if (names == nullptr) return out;
  const long n = names->numberOfElements();
  for (long i = 0; i < n; ++i) {
    F* field = find(names->get(i));
    if (field != nullptr) out->addAsLast(field);
  }
  return out;
}

// Common end of the getters: field is overwritten also when nothing was found, so it is null
// whenever 0 is returned.
template <class F>
int found(F* result, F*& field) {
  field = result;
  return result != nullptr ? 1 : 0;
}

}  // namespace

KRODataInput::KRODataInput()
    : numericFields(nullptr),
      categoricalFields(nullptr),
      multiNumericFields(nullptr),
      multiCategoricalFields(nullptr),
      allFields(nullptr),
      name(nullptr),
      validityMarker(cvValidityMarker) {
  // The pointers were all set to null above, so the handler can delete lists that were not yet
  // created.
  try {
    numericFields = new KROArray<KRONumericField*>(nullptr, 2);
    categoricalFields = new KROArray<KROCategoricalField*>(nullptr, 2);
    multiNumericFields = new KROArray<KROMultiNumericField*>(nullptr, 2);
    multiCategoricalFields = new KROArray<KROMultiCategoricalField*>(nullptr, 2);
    // Being the last allocation, this list needs no delete in the handler: if creating it throws,
    // allFields is still null.
    allFields = new KROArray<KROField*>(nullptr, 2);
  } catch (...) {
    // No destructor runs for a constructor that throws.
    delete numericFields;
    delete categoricalFields;
    delete multiNumericFields;
    delete multiCategoricalFields;
    throw;
  }
}

KRODataInput::~KRODataInput() {
  delete numericFields;
  delete categoricalFields;
  delete multiNumericFields;
  delete multiCategoricalFields;
  delete allFields;
  // Whoever sets name must allocate it with new[], as it is freed here.
  delete[] name;
  numericFields = nullptr;
  categoricalFields = nullptr;
  multiNumericFields = nullptr;
  multiCategoricalFields = nullptr;
  allFields = nullptr;
  name = nullptr;
  validityMarker = -4;
}

int KRODataInput::getInputType() { return KRO_INPUT_PLAIN; }

int KRODataInput::willHandleQueryPar(KRODaccQueryPar*) { return 0; }

short KRODataInput::openO(KRODataInput** self) {
  // Stored before open runs, so the caller has the pointer even when open fails.
  if (self != nullptr) *self = this;
  return open();
}

// ---- Lookups ----------------------------------------------------------------

KRONumericField* KRODataInput::findNumField(const char* fieldName) const {
  return firstNamed(numericFields, fieldName, any);
}

KRONumericField* KRODataInput::findContField(const char* fieldName) const {
  return firstNamed(numericFields, fieldName, isContinuous);
}

KRONumericField* KRODataInput::findDiscrNumField(const char* fieldName) const {
  return firstNamed(numericFields, fieldName, isDiscreteNumeric);
}

KROCategoricalField* KRODataInput::findDiscrNonNumField(const char* fieldName) const {
  return firstNamed(categoricalFields, fieldName, any);
}

// Looks only in the numeric and categorical lists; a field held just in allFields or in a
// multi-valued list is not found.
KROField* KRODataInput::findField(const char* fieldName) const {
  KROField* field = findNumField(fieldName);
  return field != nullptr ? field : findDiscrNonNumField(fieldName);
}

// Passes over continuous fields. If AGE is continuous in the numeric list and also stands in the
// categorical list, findField gives the numeric one and this method the categorical one.
KROField* KRODataInput::findDiscrField(const char* fieldName) const {
  KROField* field = findDiscrNumField(fieldName);
  return field != nullptr ? field : findDiscrNonNumField(fieldName);
}

int KRODataInput::getField(const char* fieldName, KROField*& field) const {
  return found(findField(fieldName), field);
}

int KRODataInput::getNumericField(const char* fieldName, KRONumericField*& field) const {
  return found(findNumField(fieldName), field);
}

int KRODataInput::getContinuousField(const char* fieldName, KRONumericField*& field) const {
  return found(findContField(fieldName), field);
}

int KRODataInput::getDiscreteField(const char* fieldName, KROField*& field) const {
  return found(findDiscrField(fieldName), field);
}

int KRODataInput::getDiscreteNumericField(const char* fieldName, KRONumericField*& field) const {
  return found(findDiscrNumField(fieldName), field);
}

int KRODataInput::getDiscreteNonNumericField(const char* fieldName,
                                             KROCategoricalField*& field) const {
  return found(findDiscrNonNumField(fieldName), field);
}

// At most one of the two results is set: a continuous match leaves other null without a further
// search.
int KRODataInput::getField(const char* fieldName, KRONumericField*& continuous,
                           KROField*& other) const {
  continuous = findContField(fieldName);
  other = continuous != nullptr ? nullptr : findDiscrField(fieldName);
  return (continuous != nullptr || other != nullptr) ? 1 : 0;
}

int KRODataInput::getField(const char* fieldName, KRONumericField*& continuous,
                           KRONumericField*& discreteNumeric,
                           KROCategoricalField*& categorical) const {
  // The three searches run in order and each one is skipped after a hit, so at most one result is
  // not null and the caller can branch on it.
  continuous = findContField(fieldName);
  discreteNumeric = continuous != nullptr ? nullptr : findDiscrNumField(fieldName);
  categorical = (continuous != nullptr || discreteNumeric != nullptr)
                    ? nullptr
                    : findDiscrNonNumField(fieldName);
  return (continuous != nullptr || discreteNumeric != nullptr || categorical != nullptr) ? 1 : 0;
}

int KRODataInput::getDiscreteField(const char* fieldName, KRONumericField*& discreteNumeric,
                                   KROCategoricalField*& categorical) const {
  // A continuous field of this name does not count as a hit here; the categorical list is still
  // searched.
  discreteNumeric = findDiscrNumField(fieldName);
  categorical = discreteNumeric != nullptr ? nullptr : findDiscrNonNumField(fieldName);
  return (discreteNumeric != nullptr || categorical != nullptr) ? 1 : 0;
}

// ---- List getters -----------------------------------------------------------

KROArray<KROField*>* KRODataInput::getFields() const {
  auto* out = new KROArray<KROField*>(nullptr, 2);
  // A filled all-fields list keeps its own order, for example CITY before AGE. The fallback puts
  // numeric fields before categorical ones, so the same two come out as AGE, CITY.
  if (allFields != nullptr && allFields->numberOfElements() > 0) {
    out->append(allFields);
  } else {
    appendIf(out, numericFields, any);
    appendIf(out, categoricalFields, any);
  }
  return out;
}

// Copies pointers into a new array, so the caller may change or delete the array without touching
// numericFields.
KROArray<KRONumericField*>* KRODataInput::getNumericFields() const {
  auto* out = new KROArray<KRONumericField*>(nullptr, 2);
  appendIf(out, numericFields, any);
  return out;
}

KROArray<KROCategoricalField*>* KRODataInput::getCategoricalFields() const {
  auto* out = new KROArray<KROCategoricalField*>(nullptr, 2);
  appendIf(out, categoricalFields, any);
  return out;
}

KROArray<KROCategoricalField*>* KRODataInput::getDiscreteNonNumericFields() const {
  return getCategoricalFields();
}

KROArray<KROCategoricalField*>* KRODataInput::getBinaryFields() const {
  auto* out = new KROArray<KROCategoricalField*>(nullptr, 2);
  // Only the categorical list is searched; a binary field in the numeric list shows up among the
  // discrete numeric fields instead.
  appendIf(out, categoricalFields,
           [](const KROField* f) { return f->fieldType == KRO_FIELD_BINARY; });
  return out;
}

KROArray<KRONumericField*>* KRODataInput::getContinuousFields() const {
  auto* out = new KROArray<KRONumericField*>(nullptr, 2);
  appendIf(out, numericFields, isContinuous);
  return out;
}

KROArray<KROField*>* KRODataInput::getDiscreteFields() const {
  auto* out = new KROArray<KROField*>(nullptr, 2);
  // Categorical fields come first here, the reverse of the fallback order in getFields.
  appendIf(out, categoricalFields, any);
  appendIf(out, numericFields, isDiscreteNumeric);
  return out;
}

KROArray<KRONumericField*>* KRODataInput::getDiscreteNumericFields() const {
  auto* out = new KROArray<KRONumericField*>(nullptr, 2);
  appendIf(out, numericFields, isDiscreteNumeric);
  return out;
}

// The result follows the order of names, not that of the lists, and may be shorter than names.
// Positions in the two arrays therefore need not agree.
KROArray<KROField*>* KRODataInput::getFields(const KROArray<char*>* names) const {
  return byNames<KROField>(names, [this](const char* n) { return findField(n); });
}

KROArray<KRONumericField*>* KRODataInput::getNumericFields(const KROArray<char*>* names) const {
  return byNames<KRONumericField>(names, [this](const char* n) { return findNumField(n); });
}

KROArray<KRONumericField*>* KRODataInput::getContinuousFields(const KROArray<char*>* names) const {
  return byNames<KRONumericField>(names, [this](const char* n) { return findContField(n); });
}

KROArray<KROField*>* KRODataInput::getDiscreteFields(const KROArray<char*>* names) const {
  return byNames<KROField>(names, [this](const char* n) { return findDiscrField(n); });
}

KROArray<KRONumericField*>* KRODataInput::getDiscreteNumericFields(
    const KROArray<char*>* names) const {
  return byNames<KRONumericField>(names, [this](const char* n) { return findDiscrNumField(n); });
}

KROArray<KROCategoricalField*>* KRODataInput::getDiscreteNonNumericFields(
    const KROArray<char*>* names) const {
  return byNames<KROCategoricalField>(names,
                                      [this](const char* n) { return findDiscrNonNumField(n); });
}

// ---- Whole lists ---------------------------------------------------------------

void KRODataInput::allValuesAreValid(int flag) {
  // Walks the two typed lists, not allFields: a field held only there keeps its old switch.
  for (long i = 0; i < numericFields->numberOfElements(); ++i) {
    if (KROField* f = numericFields->get(i)) f->allValuesValid = flag;
  }
  for (long i = 0; i < categoricalFields->numberOfElements(); ++i) {
    if (KROField* f = categoricalFields->get(i)) f->allValuesValid = flag;
  }
  // The element types of the multi-valued lists carry no values and so no
  // switch of their own.
}

// Appends to what is already here, so a second call enters the fields again. Both inputs then
// point to the same field objects. allFields is not extended: while it is empty, getFields builds
// its answer from the typed lists, otherwise the fields added here are missing from it.
void KRODataInput::copyFieldArraysFrom(KRODataInput* other) {
  if (other == nullptr) return;
  numericFields->append(other->numericFields);
  categoricalFields->append(other->categoricalFields);
  multiNumericFields->append(other->multiNumericFields);
  multiCategoricalFields->append(other->multiCategoricalFields);
}

// ---- Free functions -----------------------------------------------------------

const char* kroDataInputName(KRODataInput* input) { return input != nullptr ? input->name : nullptr; }

// A null input gives the failure code -2, while kroGetNextRecord answers 0 as at the end of the
// records.
short kroOpen(KRODataInput* input) { return input != nullptr ? input->open() : -2; }

int kroGetNextRecord(KRODataInput* input) { return input != nullptr ? input->getNextRecord() : 0; }

int kroGetState(KRODataInput* input) { return input != nullptr ? input->getState() : KRO_INPUT_ERROR; }

void kroClose(KRODataInput* input) {
  if (input != nullptr) input->close();
}

namespace {

// "num" or "cont" after the 'C', then a number: a new numeric constant.
KRONumericField* numericConstant(const char* number) {
  // stringToReal reports through ok whether the text was a number; otherwise no field is created
  // and the callers return 0.
  int ok = 0;
  const double value = KRODataSourceInput::stringToReal(number, ok);
  return ok ? new KRONumericField(value) : nullptr;
}

void keepConstant(KROArray<KROField*>*& constants, KROField* constant) {
  // The array is created with the first constant, so a caller may start with null and, if no
  // constant occurs, has nothing to free.
  if (constants == nullptr) constants = new KROArray<KROField*>(nullptr, 2);
  constants->addAsLast(constant);
}

}  // namespace

int kroGetArgumentField(const KRODataInput* input, const char* argument,
                        KROArray<KROField*>*& constants, KROField*& field) {
  field = nullptr;
  if (argument == nullptr || argument[0] == '\0') return 0;
  // Any first character but 'C' marks a field name and is cut off without being checked: "FAGE"
  // looks up AGE.
  if (argument[0] != 'C') return input != nullptr ? input->getField(argument + 1, field) : 0;

  const char* rest = argument + 1;
  KROField* constant = nullptr;
  // For "Cnum 25", rest is "num 25" and numericConstant gets " 25", blank included.
  if (std::strncmp(rest, "num", 3) == 0) {
    constant = numericConstant(rest + 3);
  } else if (std::strncmp(rest, "cont", 4) == 0) {
    constant = numericConstant(rest + 4);
  } else if (std::strncmp(rest, "cat", 3) == 0 && rest[3] != '\0') {
    // "Ccat SF" gives the constant "SF". The test of rest[3] keeps rest + 4 inside the text: a
    // bare "Ccat" ends at rest[3] and yields no constant.
    constant = new KROCategoricalField(rest + 4);  // after one separator character
  }
  if (constant == nullptr) return 0;
  keepConstant(constants, constant);
  // The field handed back and the entry in constants are one object, so it must not be deleted
  // through both.
  field = constant;
  return 1;
}

int kroGetNumericField(const KRODataInput* input, const char* argument,
                       KROArray<KROField*>*& constants, KRONumericField*& field) {
  field = nullptr;
  if (argument == nullptr || argument[0] == '\0') return 0;
  if (argument[0] != 'C') return input != nullptr ? input->getNumericField(argument + 1, field) : 0;
  // Only "cont" is taken as a constant here: "Cnum 1" gives 0, though kroGetArgumentField knows
  // that form.
  if (std::strncmp(argument + 1, "cont", 4) != 0) return 0;
  // Skips the 'C' and the four letters of "cont": "Ccont 2.5" passes " 2.5".
  KRONumericField* constant = numericConstant(argument + 5);
  if (constant == nullptr) return 0;
  keepConstant(constants, constant);
  field = constant;
  return 1;
}
