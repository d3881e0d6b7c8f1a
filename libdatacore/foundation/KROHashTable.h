#ifndef KRO_FOUNDATION_KROHASHTABLE_H
#define KRO_FOUNDATION_KROHASHTABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// Interning table: maps each distinct text to a dense id 0, 1, 2, ... in the
// order of first insertion, and ids back to the texts. Numbers are interned
// through their text. Keys are never removed; the table only grows, doubling
// its slot count when the load count / size would exceed maxLoad.
//
// Open addressing with linear probing. The table owns copies of its keys;
// keysById points at the same copies. Not thread-safe: the integer
// operations share the static print buffer cvAuxString, and lookup notes
// what it found in the table's recent entries.

class KROHashTable {
 public:
  // A table of `size` slots (at least 1) tolerating count / size up to
  // maxLoad before it doubles. maxLoad is kept within [0.05, 0.95] (a NaN
  // becomes 0.6), so that a full table, which would probe without end, and
  // a doubling on every call cannot happen.
  KROHashTable(long size, double maxLoad);
  // Deep copy: same count, size and load factor, every key copied into the
  // same slot with the same id.
  KROHashTable(const KROHashTable& other);
  KROHashTable& operator=(const KROHashTable&) = delete;
  ~KROHashTable();

  // The id of key, adding a copy of it with the next id when it is new.
  long convert(const char* key);
  // convert of the text of n ("%ld").
  long convert(long n);
  // convert of the text of x with 15 decimals in the "C" locale.
  long convert(double x);

  // The id of key, or -1; never adds and never grows.
  long lookup(const char* key) const {
    if (key == nullptr) key = "";
    return lookup(key, std::strlen(key));
  }
  // The same for a key whose NUL is at key[length].
  long lookup(const char* key, size_t length) const {
    const unsigned slot = recentSlot(key, length);
    const long id = recentId(key, length, slot);
    return id >= 0 ? id : lookupBySlots(key, length, slot);
  }
  long lookup(long n) const;
  long lookup(double x) const;

  // The stored key of id (borrowed from the table), or null when id < 0 or
  // id >= count.
  char* original(long id) const;
  char* originalSafe(long id) const;

  // A new array of count + 1 entries: entry i a new copy of the key of id i,
  // entry count null. The caller frees the copies and the array (delete[]).
  char** gen_map() const;

  // Writes the count and every occupied slot in slot order to standard
  // output:  "2 items. \n(a -> 0)\t(b -> 1)\t\n".
  void display() const;

  long numberOfKeys() const { return count; }
  long numberOfSlots() const { return size; }
  // A number that no other table of the process has had, so that a cache
  // of lookups made in this table tells it from a later table at the same
  // address.
  unsigned long long serial() const { return serial_; }

  // Running estimate of the bytes held by all tables.
  static long mem_used;
  // Print buffer of the integer operations.
  static char cvAuxString[100];

 private:
  // The ids of keys found lately, by a small hash of a key's length and end
  // bytes (recentSlot): lookup and convert try the entry first and take it
  // only when the stored key equals the key, so a wrong guess costs one
  // comparison. Ids never change, so the entries stay true as keys are
  // added and the table doubles.
  struct Recent {
    long id;        // -1: empty
    size_t length;  // of the key of id
  };
  static const unsigned kRecentSlots = 16;
  static unsigned recentSlot(const char* key, size_t length) {
    if (length == 0) return 0;
    const unsigned first = static_cast<unsigned char>(key[0]);
    const unsigned last = static_cast<unsigned char>(key[length - 1]);
    return (static_cast<unsigned>(length) * 7u + last * 3u + first) % kRecentSlots;
  }
  // The id of key through its recent entry, or -1.
  long recentId(const char* key, size_t length, unsigned slot) const {
    const Recent& r = recent_[slot];
    if (r.id < 0 || r.length != length) return -1;
    return sameBytes(keysById[r.id], key, length) ? r.id : -1;
  }
  // Whether the first n bytes of a and b (both at least n bytes) are equal;
  // up to 16 bytes by two loads of each that may overlap.
  static bool sameBytes(const char* a, const char* b, size_t n) {
    if (n > 16) return std::memcmp(a, b, n) == 0;
    if (n >= 8) return load<uint64_t>(a) == load<uint64_t>(b) &&
                       load<uint64_t>(a + n - 8) == load<uint64_t>(b + n - 8);
    if (n >= 4) return load<uint32_t>(a) == load<uint32_t>(b) &&
                       load<uint32_t>(a + n - 4) == load<uint32_t>(b + n - 4);
    for (size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  template <typename T>
  static T load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  // lookup past its recent entry, which it sets when key is found.
  long lookupBySlots(const char* key, size_t length, unsigned slot) const;
  void clearRecent();

  unsigned long hash(const char* key) const;
  long probe(const char* key) const;  // slot of key or of the first empty slot
  void expand_ht();

  long count;
  char** keys;      // size slots: the key in the slot, or null
  long* ids;        // size slots: the id of the key in the slot
  char** keysById;  // size entries: the key of each id
  long size;
  double maxLoad;
  mutable Recent recent_[kRecentSlots];
  unsigned long long serial_;
};

#endif  // KRO_FOUNDATION_KROHASHTABLE_H
