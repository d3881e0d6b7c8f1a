// KROFieldCache: the fields of a single-record feeder in the order their
// columns are expected. A lookup by name that finds its field elsewhere
// swaps the two entries, so that rows whose columns keep one order find
// each field at once from the second row on.
//
// The cache owns its array of pointers, never the fields.
#ifndef KRO_DATAACCESS_KROFIELDCACHE_H
#define KRO_DATAACCESS_KROFIELDCACHE_H

#include <cstddef>

#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROArray.h"

class KROFieldCache {
 public:
  // The fields of the array in its order (null: none). Borrowed fields.
  explicit KROFieldCache(KROArray<KROField*>* fields);
  ~KROFieldCache();
  KROFieldCache(const KROFieldCache&) = delete;
  KROFieldCache& operator=(const KROFieldCache&) = delete;

  // The field named name: the one at position when its name matches, else
  // the first of that name from the start, which then changes places with
  // the entry at position (when position is within the cache). Null for a
  // null name, an empty cache or a name no field has.
  KROField* findField(const char* name, long position);
  // The same for a name of length bytes that need not be terminated.
  KROField* findField(const char* name, size_t length, long position) {
    // The field at position first: rows keep their column order.
    if (name != nullptr && position >= 0 && position < nbFields) {
      const KROField* expected = fields[position];
      if (expected != nullptr && hasName(expected, name, length)) return fields[position];
    }
    return search(name, length, position);
  }

  long nbFields;
  KROField** fields;  // owned array of nbFields borrowed fields

 private:
  // Whether field is named by the length bytes of name.
  static bool hasName(const KROField* field, const char* name, size_t length);
  // findField past the check of the entry at position.
  KROField* search(const char* name, size_t length, long position);
};

// Byte by byte up to the first difference, so that a shorter field name is
// never read past its NUL; names are short and mostly match at once.
inline bool KROFieldCache::hasName(const KROField* field, const char* name, size_t length) {
  if (field == nullptr || field->name == nullptr) return false;
  const char* own = field->name;
  for (size_t i = 0; i < length; ++i) {
    if (own[i] != name[i] || own[i] == '\0') return false;
  }
  return own[length] == '\0';
}

#endif  // KRO_DATAACCESS_KROFIELDCACHE_H
