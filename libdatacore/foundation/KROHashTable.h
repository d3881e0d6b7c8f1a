#ifndef KRO_FOUNDATION_KROHASHTABLE_H
#define KRO_FOUNDATION_KROHASHTABLE_H

// Interning table: maps each distinct text to a dense id 0, 1, 2, ... in the
// order of first insertion, and ids back to the texts. Numbers are interned
// through their text. Keys are never removed; the table only grows, doubling
// its slot count when the load count / size would exceed maxLoad.
//
// Open addressing with linear probing. The table owns copies of its keys;
// keysById points at the same copies. Not thread-safe: the integer
// operations share the static print buffer cvAuxString.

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
  long lookup(const char* key) const;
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

  // Running estimate of the bytes held by all tables.
  static long mem_used;
  // Print buffer of the integer operations.
  static char cvAuxString[100];

 private:
  unsigned long hash(const char* key) const;
  long probe(const char* key) const;  // slot of key or of the first empty slot
  void expand_ht();

  long count;
  char** keys;      // size slots: the key in the slot, or null
  long* ids;        // size slots: the id of the key in the slot
  char** keysById;  // size entries: the key of each id
  long size;
  double maxLoad;
};

#endif  // KRO_FOUNDATION_KROHASHTABLE_H
