#include "libdatacore/dataaccess/KRODSingleRecordFeeder.h"

#include <cstdio>
#include <cstring>

#include "libdatacore/dataaccess/KROFieldCache.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"

KRODSingleRecordFeeder::KRODSingleRecordFeeder()
    : state(KRO_INPUT_CLOSED), recordReady(0), validityMarker(cvValidityMarker), rowCounter(0),
      fieldCache(nullptr), reader_{nullptr, 0, 0, std::string()} {}

KRODSingleRecordFeeder::~KRODSingleRecordFeeder() {
  delete fieldCache;
  fieldCache = nullptr;
  validityMarker = -3;
}

int KRODSingleRecordFeeder::getBaseTableType() { return 0; }

KRODataInput* KRODSingleRecordFeeder::getLowerLevelInput() { return nullptr; }

short KRODSingleRecordFeeder::open() {
  state = KRO_INPUT_OPEN;
  return 0;
}

long KRODSingleRecordFeeder::getInputSize() { return -1; }

int KRODSingleRecordFeeder::getNextRecord() {
  if (!recordReady) return 0;
  recordReady = 0;
  return 1;
}

int KRODSingleRecordFeeder::skipRecord(long) { return getNextRecord(); }

int KRODSingleRecordFeeder::getState() const { return state; }

short KRODSingleRecordFeeder::rewind() { return 0; }

void KRODSingleRecordFeeder::close() {}

long KRODSingleRecordFeeder::getRecordNumber() const { return 1; }

void KRODSingleRecordFeeder::rebuildCache() {
  delete fieldCache;
  fieldCache = nullptr;
  fieldCache = new KROFieldCache(allFields);
  reader_.cache = fieldCache;
  resetValues();
}

short KRODSingleRecordFeeder::setFields(const KROArray<KROField*>* fields) {
  if (fields != nullptr) {
    const long n = fields->numberOfElements();
    for (long i = 0; i < n; ++i) {
      KROField* field = fields->get(i);
      if (field == nullptr) continue;
      if (KROGeneralField::fieldTypeToDataType(field->fieldType) == KRO_DATA_REAL) {
        numericFields->addAsLast(static_cast<KRONumericField*>(field));
      } else {
        categoricalFields->addAsLast(static_cast<KROCategoricalField*>(field));
      }
      allFields->addAsLast(field);
    }
  }
  rebuildCache();
  return 0;
}

short KRODSingleRecordFeeder::setFields(const KROArray<KRONumericField*>* numeric,
                                        const KROArray<KROCategoricalField*>* categorical) {
  numericFields->removeAll();
  categoricalFields->removeAll();
  numericFields->append(numeric);
  categoricalFields->append(categorical);
  for (long i = 0; i < numericFields->numberOfElements(); ++i) {
    if (KROField* f = numericFields->get(i)) allFields->addAsLast(f);
  }
  for (long i = 0; i < categoricalFields->numberOfElements(); ++i) {
    if (KROField* f = categoricalFields->get(i)) allFields->addAsLast(f);
  }
  rebuildCache();
  return 0;
}

void KRODSingleRecordFeeder::resetValues() {
  const long n = allFields->numberOfElements();
  for (long i = 0; i < n; ++i) {
    if (KROField* field = allFields->get(i)) field->valid = 0;
  }
}

namespace {

// Reads columns at p until one fails.
void readColumns(const char*& p, const char* end, KRORowReader& reader) {
  while (kroParseCol(&p, end, reader)) {
  }
}

bool isBlank(char c) { return kroRowCharClass[static_cast<unsigned char>(c)] == 1; }

}  // namespace

// The steps of reading a row:
//  0. Every field becomes missing.
//  1. No record is ready; the row counter counts this call (the first row
//     is the first call since construction).
//  2. A null or empty text: error 2503, -2.
//  3. <row/>: as the first row, warning 2503 and 1 with no record; later
//     it is a row without columns.
//  4. <row> columns </row>; if that does not read, the text is read again
//     from its start as bare columns (what the first try set stays set).
//  5. Anything but blanks after what was read: on the first row error 2500
//     with the byte offset where reading stopped, -2; later it is ignored.
//  6. The record is ready.
//  7. Fewer recognised columns than fields: 1 (warning 2503 on the first
//     row); more (a field named twice): 0 (info 2504 on the first row).
short KRODSingleRecordFeeder::setRecordValues(const char* row) {
  resetValues();
  recordReady = 0;
  ++rowCounter;
  const int first = rowCounter == 1 ? 1 : 0;
  // The facility is looked up only to report: its lookup costs more than
  // reading a short row.
  auto msg = [] { return KROMsg::getInstance(); };

  if (row == nullptr || row[0] == '\0') {
    return msg()->iexception(-2, 0, 2503, row != nullptr ? row : "0");
  }
  const char* const end = row + std::strlen(row);
  reader_.cache = fieldCache;
  reader_.columns = 0;
  reader_.firstRow = first;

  const char* p = row;
  const char* next = nullptr;
  const int token = kroParseNextID(p, &next);
  if (token == KRO_ROW_EMPTY_ROW) {
    if (first) return msg()->iexception(1, 0, 2503, row);
    p = next;
  } else {
    bool asRow = false;
    if (token == KRO_ROW_ROW) {
      const char* q = next;
      readColumns(q, end, reader_);
      if (kroParseNextID(q, &next) == KRO_ROW_ROW_END) {
        p = next;
        asRow = true;
      }
    }
    if (!asRow) {
      p = row;
      readColumns(p, end, reader_);
    }
  }

  const char* rest = p;
  while (isBlank(*rest)) ++rest;
  if (*rest != '\0' && first) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "%ld", static_cast<long>(p - row));
    return msg()->iexception(-2, 0, 2500, offset, row);
  }

  recordReady = 1;
  const long nbFields = fieldCache != nullptr ? fieldCache->nbFields : 0;
  if (reader_.columns < nbFields) {
    if (first) msg()->iexception(1, 0, 2503, row);
    return 1;
  }
  if (reader_.columns > nbFields && first) msg()->iexception(0, 0, 2504, row);
  return 0;
}
