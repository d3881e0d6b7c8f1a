/*
 * Gives each distinct string a number, 0, 1, 2 and so on in order of first arrival, and finds
 * either from the other. keys and ids are parallel arrays searched by linear probing from the hash
 * slot, while keysById leads from an id to the same strings, which are freed through keys. convert
 * adds a missing key, growing the table first when it is too full; lookupBySlots gives -1 instead.
 * Both leave their hits in recent_, and numbers go through their text form.
 */
#include "libdatacore/foundation/KROHashTable.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "libdatacore/foundation/KROString.h"

long KROHashTable::mem_used = 0;
char KROHashTable::cvAuxString[100];

namespace {

const double kMinLoad = 0.05;
const double kMaxLoad = 0.95;

char* copyKey(const char* key) {
  size_t len = std::strlen(key);
  char* copy = new char[len + 1];
  std::memcpy(copy, key, len + 1);
  return copy;
}

std::atomic<unsigned long long> nextSerial{1};

long keyCost(const char* key) { return static_cast<long>(std::strlen(key)) + 5; }

const char* longText(long n) {
  std::snprintf(KROHashTable::cvAuxString, sizeof(KROHashTable::cvAuxString), "%ld", n);
  return KROHashTable::cvAuxString;
}

}  // namespace

KROHashTable::KROHashTable(long size_, double maxLoad_)
    : count(0), keys(nullptr), ids(nullptr), keysById(nullptr), size(size_ < 1 ? 1 : size_),
      maxLoad(maxLoad_), serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {
  // NaN would pass both limits below, since every ordering comparison with it is false.
  if (std::isnan(maxLoad)) maxLoad = 0.6;
  if (maxLoad < kMinLoad) maxLoad = kMinLoad;
  if (maxLoad > kMaxLoad) maxLoad = kMaxLoad;
  // Held by smart pointers until the last allocation succeeds, as the destructor does not run when
  // this constructor throws.
  std::unique_ptr<char*[]> k(new char*[size]());
  std::unique_ptr<long[]> i(new long[size]());
  keysById = new char*[size]();
  keys = k.release();
  ids = i.release();
  mem_used += 3 * 4 * size;
  clearRecent();
}

KROHashTable::KROHashTable(const KROHashTable& other)
    : count(other.count), keys(new char*[other.size]()), ids(new long[other.size]()),
      keysById(new char*[other.size]()), size(other.size), maxLoad(other.maxLoad),
      serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {
  mem_used += 3 * 4 * size;
  clearRecent();
  // The size is the same, so each key hashes as before and keeps its slot and id without probing.
  for (long s = 0; s < size; ++s) {
    if (!other.keys[s]) continue;
    keys[s] = copyKey(other.keys[s]);
    ids[s] = other.ids[s];
    keysById[ids[s]] = keys[s];
    mem_used += keyCost(keys[s]);
  }
}

KROHashTable::~KROHashTable() {
  for (long s = 0; s < size; ++s) {
    if (keys[s]) {
      mem_used -= keyCost(keys[s]);
      delete[] keys[s];
    }
  }
  mem_used -= 2 * 4 * size;
  delete[] keys;
  delete[] ids;
  delete[] keysById;
}

void KROHashTable::clearRecent() {
  for (Recent& r : recent_) r = Recent{-1, 0};
}

// h = sum of c_i * m_i over the key's characters taken as signed chars, with
// m_0 = 2 and m_{i+1} = 10 * m_i, in wrapping 32-bit arithmetic; the slot is h
// modulo size. "ab" hashes to 97 * 2 + 98 * 20 = 2154.
unsigned long KROHashTable::hash(const char* key) const {
  uint32_t h = 0;
  uint32_t m = 2;
  if (key) {
    for (const char* p = key; *p; ++p) {
      h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p))) * m;
      // m is 2 * 10^i, a multiple of 2^(i+1), so it wraps to 0 from the 32nd character on. Keys
      // that agree in their first 31 characters start at the same slot, and probe tells them apart
      // by strcmp.
      m *= 10;
    }
  }
  return static_cast<unsigned long>(h) % static_cast<unsigned long>(size);
}

// The slot holding key or, when key is absent, the first empty slot on its
// probe path; -1 when every slot holds another key. A small table can fill
// up (one slot, one key), so the walk stops after size slots; convert never
// meets a full table, as it doubles first once count / size exceeds maxLoad.
long KROHashTable::probe(const char* key) const {
  long s = static_cast<long>(hash(key));
  for (long k = 0; k < size; ++k) {
    if (!keys[s] || std::strcmp(keys[s], key) == 0) return s;
    s = s + 1 == size ? 0 : s + 1;
  }
  return -1;
}

long KROHashTable::convert(const char* key) {
  if (!key) key = "";
  const size_t length = std::strlen(key);
  const unsigned slot = recentSlot(key, length);
  // Tested before the key is sought, so a known key can also trigger growth. With 4 slots and a
  // limit of 0.6, the third key goes in at load 0.5; the next call finds 0.75 and doubles to 8.
  const bool grows = static_cast<double>(count) / static_cast<double>(size) > maxLoad;
  if (!grows) {
    const long id = recentId(key, length, slot);
    if (id >= 0) return id;
  } else {
    expand_ht();
  }
  long s = probe(key);
  if (s < 0) {  // not reached: the table is never full here
    expand_ht();
    s = probe(key);
  }
  if (!keys[s]) {
    keys[s] = copyKey(key);
    ids[s] = count;
    keysById[count] = keys[s];
    mem_used += keyCost(key);
    ++count;
  }
  recent_[slot] = Recent{ids[s], length};
  return ids[s];
}

// A number shares its id with its text: convert(7L) and convert("7") give the same id.
long KROHashTable::convert(long n) { return convert(longText(n)); }

long KROHashTable::convert(double x) { return convert(KROString::fromRealCDecimal(x, 15).c_str()); }

long KROHashTable::lookupBySlots(const char* key, size_t length, unsigned slot) const {
  const long s = probe(key);
  if (s < 0 || !keys[s]) return -1;
  recent_[slot] = Recent{ids[s], length};
  return ids[s];
}

long KROHashTable::lookup(long n) const { return lookup(longText(n)); }

long KROHashTable::lookup(double x) const { return lookup(KROString::fromRealCDecimal(x, 15).c_str()); }

// The string stays the table's own. Growth moves the pointer, not the text, so the result holds
// until the table is destroyed.
char* KROHashTable::original(long id) const {
  if (id < 0 || id >= count) return nullptr;
  return keysById[id];
}

char* KROHashTable::originalSafe(long id) const { return original(id); }

char** KROHashTable::gen_map() const {
  // Indexed by id and ended by a null. The caller gets separate copies and frees each string, then
  // the array, with delete[].
  char** map = new char*[count + 1];
  for (long i = 0; i < count; ++i) map[i] = copyKey(keysById[i]);
  map[count] = nullptr;
  return map;
}

void KROHashTable::display() const {
  std::cout << count << " items. " << std::endl;
  for (long s = 0; s < size; ++s)
    if (keys[s]) std::cout << "(" << keys[s] << " -> " << ids[s] << ")\t";
  std::cout << std::endl;
  std::cout.flush();
}

void KROHashTable::expand_ht() {
  long oldSize = size;
  char** oldKeys = keys;
  long* oldIds = ids;
  // All three made before the table changes: new may throw.
  std::unique_ptr<char*[]> k(new char*[oldSize * 2]());
  std::unique_ptr<long[]> i(new long[oldSize * 2]());
  char** newById = new char*[oldSize * 2]();
  size = oldSize * 2;
  keys = k.release();
  ids = i.release();
  std::memcpy(newById, keysById, sizeof(char*) * count);
  delete[] keysById;
  keysById = newById;
  mem_used += 2 * 4 * oldSize;
  // Slots depend on size, so each key is probed afresh in the new arrays; ids stay, which keeps
  // keysById and recent_ valid.
  for (long s = 0; s < oldSize; ++s) {
    if (!oldKeys[s]) continue;
    long t = probe(oldKeys[s]);
    keys[t] = oldKeys[s];
    ids[t] = oldIds[s];
  }
  delete[] oldKeys;
  delete[] oldIds;
}
