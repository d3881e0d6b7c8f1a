// KROStringRep: the shared, reference-counted representation of KROString.
#include <cstring>

#include "libdatacore/foundation/KROString.h"

KROStringRep* KROStringRep::cvEmpty = nullptr;

// Smallest power of two, at least 16, that holds n bytes and the terminator: 15 gives 16, while 16
// gives 32.
unsigned int KROStringRep::capacity(unsigned int n) {
  unsigned int c = 16;
  while (c < n + 1u && c != 0x80000000u) c <<= 1;
  if (c < n + 1u) c = n + 1u;  // beyond 2^31: exact size
  return c;
}

// The count of 1 is the creator's share. Only the terminator is written; the caller fills the n
// bytes before it.
KROStringRep::KROStringRep(unsigned int n)
    : refCount(1),
      ownsData(1),
      length(n),
      data(new char[capacity(n)]),
      cacheLength(0),
      cache(nullptr),
      cacheKind(kNoCache) {
  data[n] = '\0';
}

KROStringRep::KROStringRep(const KROStringRep& other, int withCache)
    : refCount(1),
      ownsData(1),
      length(other.length),
      data(new char[capacity(other.length)]),
      cacheLength(0),
      cache(nullptr),
      cacheKind(kNoCache) {
  std::memcpy(data, other.data, length);
  data[length] = '\0';
  if (withCache && other.cache && other.cacheKind != kNoCache) {
    cacheLength = other.cacheLength;
    cacheKind = other.cacheKind;
    cache = new char[capacity(cacheLength)];
    // A UTF-8 cache ends in one zero byte, the other kinds in a two-byte zero unit. For an even
    // length capacity leaves room for both bytes: 14 gives 16.
    unsigned int terminator = cacheKind == kCacheUTF8 ? 1 : 2;
    std::memcpy(cache, other.cache, cacheLength + terminator);
  }
}

KROStringRep::~KROStringRep() {
  // With ownsData 0 the text is borrowed and stays with its owner; the cache is always this
  // object's own.
  if (ownsData) delete[] data;
  delete[] cache;
}

KROStringRep* KROStringRep::emptyStringRep() {
  if (!cvEmpty) {
    cvEmpty = new KROStringRep(0u);
    return cvEmpty;  // count 1: this caller's share
  }
  ++cvEmpty->refCount;
  return cvEmpty;
}

void KROStringRep::removeRef() {
  if (--refCount > 0) return;
  // The shared empty representation survives at count 0, and the next emptyStringRep call raises
  // it to 1 again.
  if (this == cvEmpty) {
    refCount = 0;
    return;
  }
  delete this;
}

// Borrowed text has no known spare room, so only its length counts.
unsigned int KROStringRep::bufferSize() const { return ownsData ? capacity(length) : length; }

// Overwrites in place without changing the length; the caller makes sure pos + n fits. Resetting
// cacheKind marks the converted text as stale but keeps its buffer for reuse.
void KROStringRep::replace(unsigned int pos, unsigned int n, const char* src, unsigned int srcPos) {
  std::memmove(data + pos, src + srcPos, n);
  cacheKind = kNoCache;
}

void KROStringRep::replace(unsigned int pos, unsigned int n, char c) {
  std::memset(data + pos, c, n);
  cacheKind = kNoCache;
}

// Opens a gap and lengthens the text: with length 5, moveBack(2, 3, 4) gives length 7 and leaves
// bytes 2 and 3 to be filled. The buffer must already be large enough, and the terminator moves
// only if n includes it.
void KROStringRep::moveBack(unsigned int from, unsigned int n, unsigned int to) {
  std::memmove(data + to, data + from, n);
  length += to - from;
  cacheKind = kNoCache;
}

// The reverse of moveBack: closes the gap between to and from and shortens the text by its size.
void KROStringRep::moveFront(unsigned int from, unsigned int n, unsigned int to) {
  std::memmove(data + to, data + from, n);
  length -= from - to;
  cacheKind = kNoCache;
}

// Positions and n count two-byte units, while cacheLength counts bytes. The cache kind is kept, as
// the cache itself is what is edited.
void KROStringRep::moveFrontU(unsigned int from, unsigned int n, unsigned int to) {
  std::memmove(cache + 2 * to, cache + 2 * from, 2 * static_cast<size_t>(n));
  cacheLength -= 2 * (from - to);
}

void KROStringRep::resizeCache(unsigned int bytes) {
  // A buffer that is large enough is kept with its contents and kind; otherwise the cached text is
  // dropped.
  if (cache && capacity(cacheLength) >= capacity(bytes)) return;
  char* fresh = new char[capacity(bytes)];  // before the old one goes: new may throw
  delete[] cache;
  cache = fresh;
  cacheLength = 0;
  cacheKind = kNoCache;
}

int KROStringRep::compare(const KROStringRep& other) const {
  unsigned int n = length < other.length ? length : other.length;
  for (unsigned int i = 0; i < n; ++i) {
    // Bytes compare as signed, so those above 0x7F sort before ASCII: 0xE9 is -23 and comes before
    // 'a', which is 97.
    signed char a = static_cast<signed char>(data[i]);
    signed char b = static_cast<signed char>(other.data[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (length == other.length) return 0;
  return length < other.length ? -1 : 1;
}
