/*
 * Keeps an array of borrowed field pointers and reorders it by swaps as names are looked up, so
 * that a steady column order is found without searching.
 */
#include "libdatacore/dataaccess/KROFieldCache.h"

#include <cstring>

#include "libdatacore/datamodel/KROField.h"

KROFieldCache::KROFieldCache(KROArray<KROField*>* list) : nbFields(0), fields(nullptr) {
  if (list == nullptr || list->numberOfElements() == 0) return;
  nbFields = list->numberOfElements();
  fields = new KROField*[nbFields];
  for (long i = 0; i < nbFields; ++i) fields[i] = list->get(i);
}

KROFieldCache::~KROFieldCache() { delete[] fields; }

KROField* KROFieldCache::findField(const char* name, long position) {
  if (name == nullptr) return nullptr;
  return findField(name, std::strlen(name), position);
}

KROField* KROFieldCache::search(const char* name, size_t length, long position) {
  if (name == nullptr || nbFields == 0) return nullptr;
  const bool inCache = position >= 0 && position < nbFields;
  if (inCache && hasName(fields[position], name, length)) return fields[position];
  for (long i = 0; i < nbFields; ++i) {
    if (!hasName(fields[i], name, length)) continue;
    KROField* found = fields[i];
    if (inCache) {
      // A swap loses no entry: with A, B, C, asking for C at position 0 leaves C, B, A. A position
      // outside the cache changes nothing.
      fields[i] = fields[position];
      fields[position] = found;
    }
    return found;
  }
  return nullptr;
}
