/*
 * Maintains a process-wide registry of value descriptions and applies them to fields. A mapping
 * reads its data source description and two field names, then enters itself under the source's
 * name; cvHashTable turns that name into an id and cvExtend holds the mapping at it. A field's
 * parameter text is checked against the registry by kroGetNameMapping, so the mapping has to be
 * registered before that text is read. The records are read separately, by kroReadNameMapping,
 * which stores each description at the index its value has in the field's value table.
 */
#include "libdatacore/datamodel/KRODNameMapping.h"

#include <memory>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KROGeneralField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

// Heap objects that are never destroyed: the registered mappings stay
// reachable until the process ends.
KROHashTable& KRODNameMapping::cvHashTable = *new KROHashTable(10, 0.6);
// An entry can be null for a name the hash table still knows: the destructor clears the position
// but does not remove the key.
KROArray<KRODNameMapping*>& KRODNameMapping::cvExtend =
    *new KROArray<KRODNameMapping*>(nullptr, 2);

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

void freeTexts(KROArray<char*>* texts) {
  if (texts == nullptr) return;
  for (long i = 0; i < texts->numberOfElements(); ++i) delete[] texts->get(i);
  delete texts;
}

}  // namespace

KRODNameMapping::KRODNameMapping()
    : dataInput(nullptr), argumentField(nullptr), descriptionField(nullptr) {}

KRODNameMapping::KRODNameMapping(short& rc, std::istream& in) : KRODNameMapping() {
  KROMsg* msg = KROMsg::getInstance();
  KRODataSourceInput* source = nullptr;
  rc = KRODataCursorAux::createDataSourceInput(in, source, KRO_CURSOR_AUXILIARY);
  // Stored before rc is tested, so the destructor frees whatever source the call handed back, even
  // with a failure code.
  dataInput = source;
  if (rc < 0) return;
  const char* sourceName = shown(dataInput->name);
  rc = -2;

  std::unique_ptr<char[]> line;
  if (!KROBuffer::checkToken(in, "argument-field", -2)) return;
  if (!KRODataCursorAux::readLine(in, line)) return;
  if (!dataInput->getDiscreteField(line.get(), argumentField)) {
    msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2010, sourceName, line.get());
    return;
  }
  if (!KROBuffer::checkToken(in, "description-field", -2)) return;
  if (!KRODataCursorAux::readLine(in, line)) return;
  if (!dataInput->getDiscreteNonNumericField(line.get(), descriptionField)) {
    msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2032, sourceName, line.get());
    return;
  }
  if (get(sourceName) != nullptr) {
    msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2014, sourceName);
    return;
  }
  // Registration comes last, so a mapping found through get(name) has its source and both fields
  // set.
  cvExtend.replaceAtPosition(cvHashTable.convert(sourceName), this);
  rc = 0;
}

KRODNameMapping::~KRODNameMapping() {
  // A registered mapping that its owner deletes leaves no dangling entry.
  const char* sourceName = dataInput != nullptr ? dataInput->name : nullptr;
  if (sourceName != nullptr) {
    const long id = cvHashTable.lookup(sourceName);
    // A mapping refused as a duplicate has the same source name as the registered one; comparing
    // with this keeps its destruction from removing the other's entry.
    if (id >= 0 && cvExtend.get(id) == this) cvExtend.replaceAtPosition(id, nullptr);
  }
  // Comes after the lookup because sourceName points to the source's own name.
  delete dataInput;
  dataInput = nullptr;
  argumentField = nullptr;
  descriptionField = nullptr;
}

KRODNameMapping* KRODNameMapping::get(const char* name) {
  if (name == nullptr) return nullptr;
  const long id = cvHashTable.lookup(name);
  return id >= 0 ? cvExtend.get(id) : nullptr;
}

void KRODNameMapping::get(KRODataInput*& input, const KROCategoricalField*& argument,
                          const KROCategoricalField*& description) const {
  input = dataInput;
  argument = argumentField != nullptr && argumentField->fieldType == KRO_FIELD_CATEGORICAL
                 ? static_cast<const KROCategoricalField*>(argumentField)
                 : nullptr;
  description = descriptionField;
}

short kroGetNameMapping(std::istream& in, const char* fieldName, KRO_FieldDataType dataType,
                        char*& mappingName) {
  mappingName = nullptr;
  if (!KROBuffer::checkOptionalToken(in, "name-mapping")) return 0;
  const short rc = KROBuffer::getLine(in, mappingName, 1, 0);
  if (rc < 0) return rc;
  const int argumentType = kroNameMappingArgumentType(mappingName);
  KROMsg* msg = KROMsg::getInstance();
  if (argumentType < 0) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2018, mappingName);
  // Matching types matter later: kroReadNameMapping compares by real value when the field is
  // numeric and by text otherwise, and reads the argument field in that same form.
  if (argumentType != dataType) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2031, mappingName, shown(fieldName));
  }
  return 0;
}

int kroGetNameMapping(const char* name, KRODataInput*& input, const KROField*& argumentField,
                      const KROCategoricalField*& descriptionField) {
  const KRODNameMapping* mapping = KRODNameMapping::get(name);
  if (mapping == nullptr) return 0;
  input = mapping->dataInput;
  argumentField = mapping->argumentField;
  descriptionField = mapping->descriptionField;
  return 1;
}

int kroNameMappingArgumentType(const char* name) {
  const KRODNameMapping* mapping = KRODNameMapping::get(name);
  if (mapping == nullptr || mapping->argumentField == nullptr) return -1;
  return KROGeneralField::fieldTypeToDataType(
      static_cast<KRO_FieldType>(mapping->argumentField->fieldType));
}

// Collects the texts in a separate array, and the keys in a separate table unless the field's
// table is fixed, and changes the field only after the scan has ended without error.
int kroReadNameMapping(KROField& field, const char* name) {
  KRODataInput* input = nullptr;
  const KROField* argument = nullptr;
  const KROCategoricalField* description = nullptr;
  if (!kroGetNameMapping(name, input, argument, description)) return 0;
  if (input == nullptr || argument == nullptr || description == nullptr) return 0;
  if (input->open() < 0) {
    input->close();
    KROMsg::getInstance()->iexception(1, KRO_COMP_DATA_ACCESS, 2028, shown(input->name),
                                      shown(name));
    return -2;
  }
  // A numeric field's keys are the 15-decimal texts of its values, so it
  // is matched by the argument's real value, not by its text.
  const bool numeric = KROGeneralField::fieldTypeToDataType(
                           static_cast<KRO_FieldType>(field.fieldType)) == KRO_DATA_REAL;
  const bool fixedTable = field.numberOfValues() >= 2;
  KROHashTable* table = fixedTable ? field.valueTable : new KROHashTable(100, 0.6);
  auto* texts = new KROArray<char*>(nullptr, fixedTable ? field.numberOfValues() : 2);

  while (input->getNextRecord()) {
    if (!argument->validity()) continue;
    const char* text = description->getStringValue();
    if (text == nullptr) continue;
    long index = -1;
    if (numeric) {
      const double x = argument->getRealValue();
      index = fixedTable ? table->lookup(x) : table->convert(x);
    } else {
      const char* key = argument->getStringValue();
      if (key == nullptr) continue;
      index = fixedTable ? table->lookup(key) : table->convert(key);
    }
    // A value the fixed table lacks gives a negative index, and its record is dropped. When a
    // value occurs twice the later record wins: after (A, one) and (A, two), "one" comes back from
    // replaceAtPosition and is deleted, and "two" stays.
    if (index >= 0) delete[] texts->replaceAtPosition(index, kroNewStr(text));
  }
  // The loop ends alike at the end of the data and on an error, so the state has to tell them
  // apart.
  const bool failed = input->getState() == KRO_INPUT_ERROR;  // reported by the source
  input->close();
  if (failed) {
    if (!fixedTable) delete table;
    freeTexts(texts);
    return -2;
  }

  if (!fixedTable) {
    // The one value the old table held joins the mapping's values, and its
    // frequency moves with it.
    if (field.valueTable != nullptr && field.numberOfValues() == 1) {
      // Must precede numberOfKeys() below, since it may add a key. With source values A, B, C and
      // an old value D of frequency 7, the new frequencies are 0, 0, 0, 7; an old value B would
      // give 0, 7, 0.
      const long to = table->convert(field.valueTable->original(0));
      KRODiscreteStatistics* statistics = field.discreteStatistics;
      if (statistics != nullptr && statistics->frequencies != nullptr) {
        auto* carried = new KROArray<long>(0, table->numberOfKeys());
        for (long i = 0; i < table->numberOfKeys(); ++i) carried->addAsLast(0);
        carried->replaceAtPosition(to, statistics->frequencies->get(0));
        statistics->updateFrequencies(carried);
      }
    }
    // Freed only now, as the carried value was read from it.
    delete field.valueTable;
    field.valueTable = table;
    // Stable indexes must follow the new ids; this drops the descriptions,
    // so they are set after it.
    field.synchronizeIndexMap();
  }
  // With a fixed table the earlier descriptions are replaced as a whole, so a value missing from
  // the source loses its old text.
  freeTexts(field.descriptions);
  field.descriptions = texts;
  return 1;
}
