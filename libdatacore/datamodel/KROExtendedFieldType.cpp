/*
 * Packs a cardinality and the admitted data types into one number and checks argument fields
 * against lists of such entries. The constructors build the code, checkCardinality and checkType
 * take it apart again, and checkSignature applies both to one argument after the other, stopping
 * at the first that does not fit.
 */
#include "libdatacore/datamodel/KROExtendedFieldType.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

// The bit of data type t; "other" (any) sets both. An unnamed value admits none.
long typeBits(KRO_FieldDataType t) {
  switch (t) {
    case KRO_DATA_STRING: return 1;
    case KRO_DATA_REAL: return 2;
    case KRO_DATA_OTHER: return 3;
    default: return 0;
  }
}

}  // namespace

KROExtendedFieldType::KROExtendedFieldType(KRO_Cardinality c, KRO_FieldDataType t)
    : code(static_cast<long>(c) * 4 + typeBits(t)) {}

KROExtendedFieldType::KROExtendedFieldType(KRO_Cardinality c)
    : code(static_cast<long>(c) * 4 + 3) {}

int KROExtendedFieldType::checkCardinality(KRO_Cardinality c) const {
  // The division drops the two type bits: 7 / 4 = 1, the multiple cardinality.
  return code / 4 == static_cast<long>(c) ? 1 : 0;
}

int KROExtendedFieldType::checkType(KRO_FieldDataType t) const {
  // The data type serves as a bit number below, so a value other than these two would test
  // something that is not a type bit.
  if (t != KRO_DATA_STRING && t != KRO_DATA_REAL) return 0;
  // For code 6, 6 >> 1 = 3 has its lowest bit set and real is admitted; 6 >> 0 = 6 has not, so
  // string is refused.
  return ((code >> t) & 1) != 0 ? 1 : 0;
}

const char* KROExtendedFieldType::cardinalityName() const {
  return checkCardinality(KRO_CARD_SINGLE) ? "single" : "multiple";
}

char* KROExtendedFieldType::fieldTypeNames() const {
  const bool string = checkType(KRO_DATA_STRING) != 0;
  const bool real = checkType(KRO_DATA_REAL) != 0;
  const char* text = string && real ? "KROCHAR*, KROREAL" : string ? "KROCHAR*" : real ? "KROREAL" : "";
  const size_t len = std::strlen(text);
  // An entry that admits no type still yields a new, empty text, so the caller frees the result in
  // every case.
  char* names = new char[len + 1];
  std::memcpy(names, text, len + 1);
  return names;
}

KROArray<KROExtendedFieldType*>* KROExtendedFieldType::signature(KROExtendedFieldType* e) {
  auto* s = new KROArray<KROExtendedFieldType*>(nullptr, 1);
  s->addAsLast(e);
  return s;
}

KROArray<KROExtendedFieldType*>* KROExtendedFieldType::signature(KRO_Cardinality c) {
  return signature(new KROExtendedFieldType(c));
}

KROArray<KROExtendedFieldType*>* KROExtendedFieldType::signature(KRO_Cardinality c,
                                                                 KRO_FieldDataType t) {
  return signature(new KROExtendedFieldType(c, t));
}

namespace {

// The field's type is first reduced to a data type, because an entry makes no finer distinction.
bool fits(const KROExtendedFieldType* entry, const KROField* field) {
  return entry != nullptr && field != nullptr && entry->checkCardinality(field->cardinality) &&
         entry->checkType(KROGeneralField::fieldTypeToDataType(field->fieldType));
}

short reportMismatch(const char* name, long position, const KROExtendedFieldType* entry) {
  char pos[32];
  std::snprintf(pos, sizeof pos, "%ld", position);
  std::unique_ptr<char[]> types(entry != nullptr ? entry->fieldTypeNames() : nullptr);
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2101, name, pos,
                                           entry != nullptr ? entry->cardinalityName() : "",
                                           types ? types.get() : "");
}

}  // namespace

short KROExtendedFieldType::checkSignature(const char* name, KROField** args, long n,
                                           const KROArray<KROExtendedFieldType*>* signature,
                                           long nargs) {
  // Messages use only the leading non-null arguments, so a null name would cut off the numbers
  // after it.
  if (name == nullptr) name = "";
  if (nargs >= 1 && nargs != n) {
    char declared[32], given[32];
    std::snprintf(declared, sizeof declared, "%ld", nargs);
    std::snprintf(given, sizeof given, "%ld", n);
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2102, name, declared, given);
  }
  // Without arguments a missing signature is no error, so this comes before the test for entries.
  if (n <= 0) return 0;
  const long k = signature != nullptr ? signature->numberOfElements() : 0;
  // Without an entry there is nothing to hold the arguments against (and no
  // last entry to read).
  if (k < 1) return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2165, name);
  for (long i = 0; i < n; ++i) {
    // With k = 2 and n = 4, the arguments 0, 1, 2, 3 are held against the entries 0, 1, 1, 1.
    const KROExtendedFieldType* entry = signature->get(i < k ? i : k - 1);
    // A null args array is treated as null fields and ends in 2101 for argument 1.
    const KROField* field = args != nullptr ? args[i] : nullptr;
    if (!fits(entry, field)) return reportMismatch(name, i + 1, entry);
  }
  return 0;
}
