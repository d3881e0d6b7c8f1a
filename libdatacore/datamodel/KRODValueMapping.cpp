/*
 * Turns an auxiliary data source into a table that maps combinations of argument values to a value
 * index, and answers lookups against it. The reading constructor only resolves the field names and
 * registers the object under its source's name; initialize has to succeed before evalCurrentRecord
 * can find anything. Loading and evaluation both build their keys in combinedKey, so a record and
 * a query with the same known values reach the same entry. The free functions at the end forward
 * to the registry and to these members.
 */
#include "libdatacore/datamodel/KRODValueMapping.h"

#include <climits>
#include <cstdio>
#include <memory>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

// Heap objects that are never destroyed: the registered mappings stay
// reachable until the process ends.
KROHashTable& KRODValueMapping::cvHashTable = *new KROHashTable(10, 0.6);
// Position i holds the mapping whose name cvHashTable converted to i; a null entry reads as "no
// such mapping".
KROArray<KRODValueMapping*>& KRODValueMapping::cvExtend =
    *new KROArray<KRODValueMapping*>(nullptr, 2);

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

KRODValueMapping::KRODValueMapping()
    : status(-2),
      initialized(0),
      keyTable(10, 0.6),
      lookup(nullptr),
      radices(nullptr),
      dataInput(nullptr),
      argumentFields(nullptr),
      valueField(nullptr) {}

KRODValueMapping::KRODValueMapping(short& rc, std::istream& in) : KRODValueMapping() {
  KROMsg* msg = KROMsg::getInstance();
  KRODataSourceInput* source = nullptr;
  rc = KRODataCursorAux::createDataSourceInput(in, source, KRO_CURSOR_AUXILIARY);
  // Stored before rc is tested, so that the destructor frees whatever source came back, even with
  // a failure code.
  dataInput = source;
  if (rc < 0) {
    status = rc;
    return;
  }
  const char* sourceName = shown(dataInput->name);
  // Preset for the early returns below: each leaves rc negative and status at the -2 of the
  // default constructor, which makes initialize refuse the object.
  rc = -2;

  if (!KROBuffer::checkToken(in, "argument-fields", -2)) return;
  long n = 0;
  if (!KROField::readParameterNumber(in, n, "argument-fields")) return;
  // The array grows with the names read, never with the count.
  argumentFields = new KROArray<KROField*>(nullptr, 2);
  std::unique_ptr<char[]> line;
  // A count of 0 or less reads no names and leaves an empty array, not a null one.
  for (long i = 0; i < n; ++i) {
    if (!KRODataCursorAux::readLine(in, line)) return;
    KROField* field = nullptr;
    if (!dataInput->getField(line.get(), field)) {
      msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2009, sourceName, line.get());
      return;
    }
    argumentFields->addAsLast(field);
  }

  if (!KROBuffer::checkToken(in, "value-field", -2)) return;
  if (!KRODataCursorAux::readLine(in, line)) return;
  if (!dataInput->getField(line.get(), valueField)) {
    msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2009, sourceName, line.get());
    return;
  }

  // Tested before registering, so the mapping that already holds the name keeps its place.
  if (get(sourceName) != nullptr) {
    msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2012, sourceName);
    return;
  }
  cvExtend.replaceAtPosition(cvHashTable.convert(sourceName), this);
  rc = 0;
  status = 0;
}

KRODValueMapping::~KRODValueMapping() {
  // A registered mapping that its owner deletes leaves no dangling entry
  // behind.
  const char* sourceName = dataInput != nullptr ? dataInput->name : nullptr;
  // This must come before dataInput is deleted, because sourceName points to the source's own
  // name.
  if (sourceName != nullptr) {
    const long id = cvHashTable.lookup(sourceName);
    // The comparison with this matters for a mapping rejected as a duplicate: its name leads to
    // the other, registered mapping, which has to stay. The name itself remains in cvHashTable
    // with a null entry, so get returns null and the name can be registered again.
    if (id >= 0 && cvExtend.get(id) == this) cvExtend.replaceAtPosition(id, nullptr);
  }
  delete dataInput;
  delete argumentFields;
  delete radices;
  delete lookup;
  dataInput = nullptr;
  argumentFields = nullptr;
  radices = nullptr;
  lookup = nullptr;
  valueField = nullptr;
}

short KRODValueMapping::failLoading(short rc) {
  dataInput->close();
  return rc;
}

short KRODValueMapping::initialize(const char* name) {
  KROMsg* msg = KROMsg::getInstance();
  if (initialized) return 1;
  // A failed open or rewind leaves status alone, so a later call may try again; a read error or
  // keys that do not fit set it to -2 and end up here.
  if (status < 0 || dataInput == nullptr || argumentFields == nullptr || valueField == nullptr) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2121, shown(name));
  }
  const char* sourceName = shown(dataInput->name);
  const long n = argumentFields->numberOfElements();
  KROField** fields = argumentFields->array();

  // Missing values in the table count as missing, not as values.
  dataInput->allValuesAreValid(0);
  if (dataInput->open() < 0) {
    return failLoading(msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2029, sourceName, shown(name)));
  }

  // First pass: every argument field's value table learns its values.
  while (dataInput->getNextRecord()) {
    // Called for its effect on the value table; the index is not needed yet.
    for (long i = 0; i < n; ++i) fields[i]->getIndexValue();
  }
  // The loop ends the same way at the end of the data and on an error, so only the state tells
  // them apart.
  if (dataInput->getState() == KRO_INPUT_ERROR) {  // reported by the source
    status = -2;
    return failLoading(-2);
  }
  const short rewound = dataInput->rewind();
  if (rewound < 0) {
    msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2122, sourceName, shown(name));
    return failLoading(rewound);
  }

  // The radices, their product checked: every combined key must fit in a
  // long, or two combinations could share a key.
  auto* r = new KROArray<long>(0, n);
  long product = 1;
  bool fits = true;
  for (long i = 0; i < n; ++i) {
    // Fields with 2 and 3 values get radices 3 and 4: the product is 12 and the keys run from 0 to
    // 11. Radix 0 marks a field without a value table, for which combinedKey gives up.
    const long radix = fields[i]->valueTable != nullptr ? fields[i]->numberOfValues() + 1 : 0;
    r->addAsLast(radix);
    if (fits && __builtin_mul_overflow(product, radix, &product)) fits = false;
  }
  if (!fits) {
    delete r;
    char count[32];
    std::snprintf(count, sizeof count, "%ld", n);
    status = -2;
    return failLoading(msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2520, shown(name), count));
  }
  delete radices;
  radices = r;
  // Only now, since the first pass still had to add values. The radices just computed hold only
  // while these tables do not grow.
  for (long i = 0; i < n; ++i) fields[i]->valueRangeFixed = 1;
  delete lookup;
  lookup = new KROArray<long>(cvNotFound, valueField->numberOfValues());
  initialized = 1;

  // Second pass: each combination stores the value index of its value; a
  // later record of the same combination replaces an earlier one.
  const KROField** keyFields = const_cast<const KROField**>(fields);
  while (dataInput->getNextRecord()) {
    long key = combinedKey(n, keyFields);
    if (key < 0) continue;
    // A single field's key is already a small index. With more fields the keys spread widely: two
    // fields of 1000 values each allow keys up to 1001 * 1001 - 1 = 1002000, while 500 records
    // need at most 500 slots.
    if (n >= 2) key = keyTable.convert(key);
    // A negative value index is stored as it is; evalCurrentRecord later returns it and leaves
    // value untouched.
    lookup->replaceAtPosition(key, valueField->getIndexValue());
  }
  if (dataInput->getState() == KRO_INPUT_ERROR) {  // reported by the source
    // Undoes the loaded state: with lookup null, lookUp answers cvNotFound, and status -2 keeps a
    // later call from loading on top of the keys already interned.
    initialized = 0;
    status = -2;
    delete lookup;
    lookup = nullptr;
    return failLoading(-2);
  }
  dataInput->close();
  return rewound;
}

long KRODValueMapping::combinedKey(long n, const KROField** fields) {
  if (n < 1) return 0;
  if (fields == nullptr || n > argumentFields->numberOfElements()) return -1;
  const long* radix = radices->array();
  long key = 0;
  for (long i = 0; i < n; ++i) {
    KROField* argument = argumentFields->get(i);
    // The current value of fields[i] is looked up in the mapping's own value table. While loading,
    // both are the same field; later fields[i] is the caller's.
    long d = argument->getIndexValue(const_cast<KROField*>(fields[i]));
    if (d < 0) d = radix[i] - 1;  // the spare digit: a value the mapping does not know
    if (d < 0) return -1;         // a field without a value table matches nothing
    // With radices 3 and 4, digits 1 and 2 give 0 * 3 + 1 = 1, then 1 * 4 + 2 = 6. The product
    // check in initialize keeps this from overflowing.
    key = key * radix[i] + d;
  }
  return key;
}

long KRODValueMapping::indexOfAllArgValues(long n, const KROField** fields) {
  if (!initialized || radices == nullptr) return -1;
  return combinedKey(n, fields);
}

long KRODValueMapping::lookUp(long n, const KROField** fields) {
  if (lookup == nullptr) return cvNotFound;
  long key = indexOfAllArgValues(n, fields);
  // Uses lookup where loading used convert, so a query does not intern new keys. A negative key
  // goes on to lookup->get, which is relied on to give the initial value cvNotFound for it.
  if (n >= 2 && key >= 0) key = keyTable.lookup(key);
  return lookup->get(key);
}

long KRODValueMapping::evalCurrentRecord(long n, const KROField** fields, double& value) {
  const long v = lookUp(n, fields);
  if (v < 0) return v;
  if (valueField->valueTable != nullptr) {
    // The value texts are written with a '.', which the numeric locale a
    // flat source has set may not read as the decimal point.
    int ok = 0;
    value = kroStringToRealC(valueField->valueTable->original(v), ok);
  }
  return v;
}

long KRODValueMapping::evalCurrentRecord(long n, const KROField** fields, char*& value) {
  const long v = lookUp(n, fields);
  if (v < 0) return v;
  if (valueField->valueTable != nullptr) value = valueField->valueTable->original(v);
  return v;
}

KRODValueMapping* KRODValueMapping::get(const char* name) {
  if (name == nullptr) return nullptr;
  const long id = cvHashTable.lookup(name);
  return id < 0 ? nullptr : cvExtend.get(id);
}

int kroGetValueMapping(const char* name, KRODValueMapping*& mapping, KRODataInput*& input,
                       const KROArray<KROField*>*& argumentFields, const KROField*& valueField) {
  mapping = KRODValueMapping::get(name);
  if (mapping == nullptr) return 0;
  input = mapping->dataInput;
  argumentFields = mapping->argumentFields;
  valueField = mapping->valueField;
  return 1;
}

short kroInitializeVmp(KRODValueMapping& mapping, const char* name) {
  return mapping.initialize(name);
}

long kroVmpEvalCurrentRecord(KRODValueMapping& mapping, long n, const KROField** fields,
                             double& value) {
  return mapping.evalCurrentRecord(n, fields, value);
}

long kroVmpEvalCurrentRecord(KRODValueMapping& mapping, long n, const KROField** fields,
                             char*& value) {
  return mapping.evalCurrentRecord(n, fields, value);
}
