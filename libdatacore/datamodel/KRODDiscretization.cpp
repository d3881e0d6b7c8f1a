/*
 * Builds a discretization from a text stream and keeps it in a process-wide registry under the
 * name of its data source. The constructor reads the source first, then looks up three fields in
 * it by name, and registers the object only when all of that has succeeded. The hash table turns a
 * name into an id and the array holds the object at that id, so lookups by name go through both.
 * The destructor undoes the registration and frees the source.
 */
#include "libdatacore/datamodel/KRODDiscretization.h"

#include <memory>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"

// Heap objects that are never destroyed: the registered discretizations
// stay reachable until the process ends.
KROHashTable& KRODDiscretization::cvHashTable = *new KROHashTable(10, 0.6);
KROArray<KRODDiscretization*>& KRODDiscretization::cvExtend =
    *new KROArray<KRODDiscretization*>(nullptr, 2);

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

// The keyword, then the line that names a field; false (reported) when
// either is missing.
bool readFieldName(std::istream& in, const char* keyword, std::unique_ptr<char[]>& line) {
  if (!KROBuffer::checkToken(in, keyword, -2)) return false;
  return KRODataCursorAux::readLine(in, line);
}

}  // namespace

KRODDiscretization::KRODDiscretization()
    : dataInput(nullptr), boundaryField(nullptr), intervalFlagField(nullptr), valueField(nullptr) {}

// On a negative rc the object is only partly filled and not registered, yet it can still be
// destroyed. The three parts must come in the order boundary, interval flag, value.
KRODDiscretization::KRODDiscretization(short& rc, std::istream& in) : KRODDiscretization() {
  KROMsg* msg = KROMsg::getInstance();
  KRODataSourceInput* source = nullptr;
  rc = KRODataCursorAux::createDataSourceInput(in, source, KRO_CURSOR_AUXILIARY);
  // Stored before rc is tested, so that the destructor frees whatever source was created even when
  // the call failed.
  dataInput = source;
  if (rc < 0) return;
  const char* sourceName = shown(dataInput->name);

  std::unique_ptr<char[]> line;
  if (!readFieldName(in, "boundary-field", line)) {
    rc = -2;
    return;
  }
  if (!dataInput->getNumericField(line.get(), boundaryField)) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2163, sourceName, line.get());
    return;
  }
  if (!readFieldName(in, "interval-flag-field", line)) {
    rc = -2;
    return;
  }
  if (!dataInput->getDiscreteNonNumericField(line.get(), intervalFlagField)) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2032, sourceName, line.get());
    return;
  }
  if (!readFieldName(in, "value-field", line)) {
    rc = -2;
    return;
  }
  if (!dataInput->getField(line.get(), valueField)) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2009, sourceName, line.get());
    return;
  }
  // A name counts as taken only while its slot holds an object; after a registered one is
  // destroyed, the name can be used again.
  if (get(sourceName) != nullptr) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2013, sourceName);
    return;
  }
  cvExtend.replaceAtPosition(cvHashTable.convert(sourceName), this);
  rc = 0;
}

KRODDiscretization::~KRODDiscretization() {
  // A registered discretization that its owner deletes leaves no dangling
  // entry behind.
  const char* sourceName = dataInput != nullptr ? dataInput->name : nullptr;
  if (sourceName != nullptr) {
    const long id = cvHashTable.lookup(sourceName);
    // The comparison with this matters for an object refused as a duplicate: it has the same
    // source name, but the slot belongs to the first one. The id stays in the table and only the
    // slot is cleared.
    if (id >= 0 && cvExtend.get(id) == this) cvExtend.replaceAtPosition(id, nullptr);
  }
  // Must follow the lookup above, because sourceName points to the name held by the source.
  delete dataInput;
  dataInput = nullptr;
  boundaryField = nullptr;
  intervalFlagField = nullptr;
  valueField = nullptr;
}

KRODDiscretization* KRODDiscretization::get(const char* name) {
  if (name == nullptr) return nullptr;
  const long id = cvHashTable.lookup(name);
  return id < 0 ? nullptr : cvExtend.get(id);
}

// Returns 0 and leaves the outputs untouched when the name is not registered. On 1 the source
// still belongs to the discretization, which deletes it in its destructor, so callers must not
// delete it.
int kroGetDiscretization(const char* name, KRODataInput*& input,
                         const KRONumericField*& boundaryField,
                         const KROCategoricalField*& intervalFlagField,
                         const KROField*& valueField) {
  KRODDiscretization* d = KRODDiscretization::get(name);
  if (d == nullptr) return 0;
  input = d->dataInput;
  boundaryField = d->boundaryField;
  intervalFlagField = d->intervalFlagField;
  valueField = d->valueField;
  return 1;
}
