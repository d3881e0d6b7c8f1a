/*
 * Keeps what fields of different types share: a table of value texts, and the statistics,
 * descriptions and index map that all refer to the table's value indexes. For each record the
 * concrete class supplies the index, updateDiscrStatistics counts it, and completeDiscrStatistics
 * settles the type at the end. Descriptions are read at the first query through a hook, whose
 * reader calls back beginMappedDescriptions and then addMappedDescription. Since an index means
 * something only together with its table, exchanging the table also means resolving the index map
 * again. The last part writes and reads the field's text forms.
 */
#include "libdatacore/datamodel/KROField.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "libdatacore/datamodel/KRODNameMapping.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

long KROField::cvMaxNbOfNumericValues = 50;
// The three hooks may be set to null; each use below tests for that and has a fallback.
void (*KROField::pcvForceContinuous)(KROField& field) = &kroForceContinuous;
int (*KROField::pcvNameMappingArgumentType)(const char* mappingName) = &kroNameMappingArgumentType;
int (*KROField::pcvNameMappingReader)(KROField& field, const char* mappingName) = &kroReadNameMapping;

namespace {

// A name for messages: the facility uses only the leading non-null
// arguments, so a missing name must not cut off the ones after it.
const char* shown(const char* text) { return text != nullptr ? text : ""; }

// The text lives inside the temporary, which lasts until the end of the full expression.
// Number(n).text can therefore be passed straight to a message call, but the pointer must not be
// kept.
struct Number {
  explicit Number(long n) { std::snprintf(text, sizeof text, "%ld", n); }
  char text[32];
};

// Null elements, left where a value has no description, are harmless to delete[]. The caller's
// pointer still holds the old address afterwards, so it has to be reset or replaced.
void freeTexts(KROArray<char*>* texts) {
  if (texts == nullptr) return;
  const long n = texts->numberOfElements();
  for (long i = 0; i < n; ++i) delete[] texts->get(i);
  delete texts;
}

}  // namespace

KROField::KROField(const char* fieldName, KRO_FieldType type, KROFieldDescr* descr)
    : KROField(fieldName, type, descr, nullptr) {}

// The descriptor and nameMapping belong to the field from the call on, even when copying the name
// throws; the caller must not free them in either case.
KROField::KROField(const char* fieldName, KRO_FieldType type, KROFieldDescr* descr,
                   char* nameMapping)
    : descriptor(descr), valid(1), valueTable(nullptr), stableTable(nullptr),
      indexMap(nullptr), indexMapSize(0), nameMappingName(nameMapping),
      nameMappingUsable(1), descriptions(nullptr), valueRangeFixed(0),
      discreteStatistics(nullptr), notRepresentableReported(0),
      validityMarker(cvValidityMarker) {
  try {
    name = kroNewStr(fieldName);
  } catch (...) {
    // No destructor runs for a constructor that throws: what it took goes here.
    delete descriptor;
    delete[] nameMappingName;
    throw;
  }
  fieldType = type;
  allValuesValid = 1;
}

KROField::~KROField() {
  delete descriptor;
  delete discreteStatistics;
  delete valueTable;
  delete stableTable;
  delete[] indexMap;
  freeTexts(descriptions);
  delete[] nameMappingName;
  descriptor = nullptr;
  discreteStatistics = nullptr;
  valueTable = nullptr;
  stableTable = nullptr;
  indexMap = nullptr;
  descriptions = nullptr;
  nameMappingName = nullptr;
  validityMarker = 0;
}

long KROField::getFieldWidth() const { return descriptor != nullptr ? descriptor->width : 0; }

long KROField::numberOfValues() const {
  return valueTable != nullptr ? valueTable->numberOfKeys() : 0;
}

// ---- Index map -------------------------------------------------------------

void KROField::extendIndexMap(long stableIndex) {
  long newSize = indexMapSize == 0 ? 100 : indexMapSize * 2;
  // From size 100, index 150 gives 200 entries by doubling, while index 250 needs 251.
  if (newSize <= stableIndex) newSize = stableIndex + 1;
  long* grown = new long[newSize];
  for (long i = 0; i < indexMapSize; ++i) grown[i] = indexMap[i];
  // The marker differs from -1, which means that the text was looked up and is not a value.
  for (long i = indexMapSize; i < newSize; ++i) grown[i] = cvUnresolvedIndex;
  delete[] indexMap;
  indexMap = grown;
  indexMapSize = newSize;
}

void KROField::synchronizeIndexMap() {
  if (stableTable == nullptr) return;
  const long n = stableTable->numberOfKeys();
  if (n > indexMapSize) extendIndexMap(n - 1);
  for (long i = 0; i < n; ++i) {
    // lookup is used rather than convert, so resolving adds nothing to the value table. With
    // stable texts red, blue and a value table holding only blue, the map becomes -1, 0.
    indexMap[i] = valueTable != nullptr ? valueTable->lookup(stableTable->original(i)) : -1;
  }
  freeTexts(descriptions);
  descriptions = nullptr;
}

void KROField::updateHashTable(const KROHashTable& table) {
  if (&table == valueTable) return;
  // The copy is made before the old table goes, so a failing allocation leaves the field as it
  // was.
  KROHashTable* copy = new KROHashTable(table);
  delete valueTable;
  valueTable = copy;
  synchronizeIndexMap();
}

// ---- Discrete statistics ---------------------------------------------------

void KROField::initStatistics() {
  KRODiscreteStatistics* fresh = new KRODiscreteStatistics();
  delete discreteStatistics;
  discreteStatistics = fresh;
}

void KROField::updateStatistics() {
  int changed = 0;
  updateDiscrStatistics(changed);
}

void KROField::updateDiscrStatistics(int& changedToContinuous) {
  changedToContinuous = 0;
  // Fetching the index may add the current value to the table, so a new distinct value already has
  // its own position when it is counted.
  const long index = getIndexValue();
  if (discreteStatistics == nullptr) discreteStatistics = new KRODiscreteStatistics();
  discreteStatistics->update(index, validity(), 1);
  // With a limit of 50, the indexes 0 to 49 keep the field numeric; the 51st distinct value gets
  // index 50, is counted above, and then turns the field. The negative indexes of missing and
  // out-of-range values cannot trigger this.
  if (fieldType == KRO_FIELD_NUMERIC && index >= cvMaxNbOfNumericValues) {
    if (pcvForceContinuous != nullptr) {
      pcvForceContinuous(*this);
    } else {
      fieldType = KRO_FIELD_CONTINUOUS;
    }
    changedToContinuous = 1;
    KROMsg::getInstance()->iexception(0, KRO_COMP_DATA_ACCESS, 2089, shown(name),
                                      Number(cvMaxNbOfNumericValues).text);
  }
}

void KROField::completeStatistics() { completeDiscrStatistics(); }

void KROField::completeDiscrStatistics() {
  // From here on the sum of frequencies may be cached, so further counts would not show in it.
  if (discreteStatistics != nullptr) discreteStatistics->isComplete = 1;
  // A field that turned continuous while counting is left alone. A second call gives no second
  // message, since the type is no longer numeric.
  if (fieldType == KRO_FIELD_NUMERIC) {
    fieldType = KRO_FIELD_DISCRETE_NUMERIC;
    KROMsg::getInstance()->iexception(0, KRO_COMP_DATA_ACCESS, 2090, shown(name),
                                      Number(cvMaxNbOfNumericValues).text);
  }
}

// ---- Value descriptions ----------------------------------------------------

void KROField::initDescriptions() {
  if (descriptions != nullptr || nameMappingName == nullptr || !nameMappingUsable) return;
  // Reading the mapping's source may switch the numeric locale; the text
  // setlocale returns is overwritten by the next call, so keep a copy.
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  const bool haveLocale = current != nullptr;
  const std::string saved = haveLocale ? current : "";
  // Without a reader the result is 0, the same as for a mapping that is not registered.
  const int read = pcvNameMappingReader != nullptr ? pcvNameMappingReader(*this, nameMappingName) : 0;
  if (haveLocale) std::setlocale(LC_NUMERIC, saved.c_str());
  if (read == 0) {
    nameMappingUsable = 0;
    KROMsg::getInstance()->iexception(1, KRO_COMP_DATA_ACCESS, 2018, nameMappingName);
  } else if (read < 0) {
    nameMappingUsable = 0;  // the reader reported why
  }
}

int KROField::beginMappedDescriptions() {
  // The threshold is two values: a table with one value or none is replaced and filled from the
  // mapping.
  const int fixedTable = numberOfValues() >= 2 ? 1 : 0;
  if (!fixedTable) {
    KROHashTable* fresh = new KROHashTable(100, 0.6);
    delete valueTable;
    valueTable = fresh;
    // Stable indexes must not keep pointing at ids of the old table.
    synchronizeIndexMap();
  }
  freeTexts(descriptions);
  // The array is made even if no record follows. initDescriptions then finds it and does not read
  // the mapping again.
  descriptions = new KROArray<char*>(nullptr, numberOfValues());
  return fixedTable;
}

void KROField::addMappedDescription(int fixedTable, const char* argument, const char* description) {
  if (argument == nullptr || description == nullptr) return;
  if (valueTable == nullptr) {
    if (fixedTable) return;
    valueTable = new KROHashTable(100, 0.6);
  }
  const long index = fixedTable ? valueTable->lookup(argument) : valueTable->convert(argument);
  // With a fixed table, a record whose argument is not among the values is dropped here.
  if (index < 0) return;
  if (descriptions == nullptr) descriptions = new KROArray<char*>(nullptr, 2);
  // The replaced text comes back and is freed, so of two records for the same argument the later
  // one wins.
  delete[] descriptions->replaceAtPosition(index, kroNewStr(description));
}

// The first call may read the mapping's source. The returned pointer refers to a text inside the
// descriptions or the value table and lasts only until that one is replaced.
const char* KROField::getDescriptionOfIndex(long index) {
  initDescriptions();
  if (descriptions != nullptr && descriptions->get(index) != nullptr) return descriptions->get(index);
  return valueTable != nullptr ? valueTable->original(index) : nullptr;
}

KROArray<char*>* KROField::getAllDescriptionsOnly() {
  initDescriptions();
  if (descriptions == nullptr) return nullptr;
  // The count comes from the value table, not from the descriptions, so each value gets a text. A
  // count above 0 also implies that valueTable exists, which the loop relies on.
  const long n = numberOfValues();
  auto* texts = new KROArray<char*>(nullptr, n);
  for (long i = 0; i < n; ++i) {
    const char* d = descriptions->get(i);
    texts->addAsLast(kroNewStr(d != nullptr ? d : valueTable->original(i)));
  }
  return texts;
}

KROArray<char*>* KROField::getAllDescriptions() {
  KROArray<char*>* texts = getAllDescriptionsOnly();
  return texts != nullptr ? texts : getAllStringValues();
}

void KROField::setDescriptions(const KROArray<char*>* texts) {
  // The copies are complete before the old texts are freed, so texts may be the field's own array.
  KROArray<char*>* copy = nullptr;
  if (texts != nullptr) {
    const long n = texts->numberOfElements();
    copy = new KROArray<char*>(nullptr, n);
    for (long i = 0; i < n; ++i) copy->addAsLast(kroNewStr(texts->get(i)));
  }
  freeTexts(descriptions);
  descriptions = copy;
}

// ---- Statistics from elsewhere -----------------------------------------------

short KROField::mergeWith(const KROField& other) {
  // Two fields without a name count as having the same name.
  const bool sameName = (name == nullptr && other.name == nullptr) ||
                        (name != nullptr && other.name != nullptr && std::strcmp(name, other.name) == 0);
  if (!sameName) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2060, shown(name),
                                             shown(other.name));
  }
  // Other's figures are taken before anything is counted: other may be this field.
  const KRODiscreteStatistics* theirs = other.discreteStatistics;
  const long outOfRange = theirs != nullptr ? theirs->outOfRangeFrequency : 0;
  const long invalid =
      theirs != nullptr ? theirs->totalFrequency - theirs->getSumOfFrequencies() - outOfRange : 0;
  const KROArray<long>* frequencies = theirs != nullptr ? theirs->frequencies : nullptr;

  if (discreteStatistics == nullptr) discreteStatistics = new KRODiscreteStatistics();
  if (other.valueTable != nullptr) {
    if (valueTable == nullptr) valueTable = new KROHashTable(100, 0.6);
    const long n = other.valueTable->numberOfKeys();
    for (long i = 0; i < n; ++i) {
      // Values are matched by text because the same value can have different indexes in the two
      // tables. A value with frequency 0 enters this table as well.
      const long index = valueTable->convert(other.valueTable->original(i));
      discreteStatistics->update(index, 1, frequencies != nullptr ? frequencies->get(i) : 0);
    }
  }
  // With a total of 10, a sum of 7 and 1 out of range, 2 are invalid. The loop added 7 to the
  // total, and these calls add 1 and 2, so it grows by the full 10.
  if (theirs != nullptr) {
    discreteStatistics->update(-1, 1, outOfRange);
    discreteStatistics->update(-2, 0, invalid);
  }
  return 0;
}

short KROField::checkHashTable(const KROArray<long>* frequencies) {
  const long values = numberOfValues();
  const long counted = frequencies != nullptr ? frequencies->numberOfElements() : 0;
  // A frequency position needs a value text behind it: 5 values with 3 frequencies pass, 2 values
  // with 3 frequencies give 2050. Values without a frequency are allowed.
  if (values >= counted) return 0;
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2050, shown(name),
                                           Number(values).text, Number(counted).text);
}

short KROField::setStatistics(const KRODiscreteStatistics& statistics) {
  if (&statistics == discreteStatistics) return 0;
  const KROArray<long>* f = statistics.frequencies;
  const short rc = checkHashTable(f != nullptr && f->numberOfElements() > 0 ? f : nullptr);
  if (rc != 0) return rc;
  KRODiscreteStatistics* copy = new KRODiscreteStatistics(statistics);
  delete discreteStatistics;
  discreteStatistics = copy;
  return 0;
}

short KROField::setStatistics(const KROArray<long>* frequencies, long outOfRange, long total) {
  short rc = checkHashTable(frequencies);
  if (rc != 0) return rc;
  // Built before the old statistics go: frequencies may be their array.
  KRODiscreteStatistics* restored =
      new KRODiscreteStatistics(rc, frequencies, outOfRange, total, name);
  // The exchange happens whatever rc the restoring constructor gave: after a negative frequency
  // the field holds empty statistics with total 0. Only a failed checkHashTable keeps the old
  // ones.
  delete discreteStatistics;
  discreteStatistics = restored;
  return rc;
}

// ---- Text forms --------------------------------------------------------------

void KROField::writeCommonParFormat(std::ostream& out, int noNameMapping) {
  // A continuous field writes neither its values nor its mapping name, even when it has them.
  if (fieldType == KRO_FIELD_CONTINUOUS) return;
  if (valueRangeFixed) {
    const long n = numberOfValues();
    out << "value-range " << n << '\n';
    for (long i = 0; i < n; ++i) out << valueTable->original(i) << '\n';
  }
  if (nameMappingName != nullptr && !noNameMapping) out << "name-mapping " << nameMappingName << '\n';
}

void KROField::writeFieldMnbFormat(std::ostream& out) {
  out << static_cast<int>(fieldType) << ' ';
  writeSpecificMnbFormat(out);
  // The compact form has no keywords, so the count and the mapping flag are written in every case,
  // as 0 when nothing follows. The parameter text leaves such lines out instead.
  const long n = valueRangeFixed ? numberOfValues() : 0;
  out << n << '\n';
  for (long i = 0; i < n; ++i) out << valueTable->original(i) << '\n';
  if (nameMappingName != nullptr) {
    out << "1\n" << nameMappingName << '\n';
  } else {
    out << "0\n";
  }
}

namespace {

template <class T>
int readNumber(std::istream& in, T& x, const char* keyword) {
  // Extraction goes into a local because a failed one may overwrite its target, and x has to keep
  // its value.
  T v{};
  in >> v;
  if (!in.fail()) {
    x = v;
    return 1;
  }
  // A stream in the failed state refuses further reads, so it is cleared before the offending text
  // is fetched for the message.
  in.clear();
  const char* found = KROBuffer::nextToken(in);
  const std::string expected = std::string(keyword) + " <number>";
  KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2002, found, expected.c_str());
  return 0;
}

}  // namespace

int KROField::readParameterNumber(std::istream& in, double& x, const char* keyword) {
  return readNumber(in, x, keyword);
}

// Given 2.5, extraction into a long stops at the point: x becomes 2 and .5 stays in the stream.
int KROField::readParameterNumber(std::istream& in, long& x, const char* keyword) {
  return readNumber(in, x, keyword);
}

short KROField::readNameMapping(std::istream& in, KRO_FieldDataType dataType) {
  if (!KROBuffer::checkOptionalToken(in, "name-mapping")) return 0;
  char* line = nullptr;
  const short rc = KROBuffer::getLine(in, line, 1, 0);
  // The line is taken over before rc is looked at, so it has an owner even when reading it failed.
  // After the errors below, the name likewise stays in the field.
  delete[] nameMappingName;
  nameMappingName = line;
  if (rc < 0) return rc;
  // Without the hook the type is -1, and each name then ends in 2018.
  const int argumentType =
      pcvNameMappingArgumentType != nullptr ? pcvNameMappingArgumentType(nameMappingName) : -1;
  if (argumentType < 0) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2018, nameMappingName);
  }
  if (argumentType != dataType) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2031, nameMappingName,
                                             shown(name));
  }
  return 0;
}
