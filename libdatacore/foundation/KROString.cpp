// KROString: construction, copy-on-write, UTF-16 and UTF-8 forms, positional
// edits, words, numbers and streams.
#include "libdatacore/foundation/KROString.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <istream>
#include <locale.h>
#include <ostream>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "libdatacore/foundation/KROUNLS.h"
#include "libdatacore/foundation/kroStringUtil.h"

// Holds each text in a reference-counted representation: local bytes in data, and beside them at
// most one cached Unicode form, UTF-16 in either byte order or UTF-8. Reads that need Unicode fill
// the cache on demand. Edits by position make the representation private, change the host-order
// units and rebuild the bytes from them, while append changes the bytes and drops the cache.
// Lengths are in bytes, but positions in substr, replace and find are UTF-16 units. Pointers
// handed out by asUTF16 and asUTF8 belong to the representation and last only until it is
// converted, changed or released.
const unsigned int KROString::npos = 0xFFFFFFFFu;

namespace {

// The converter for operations that use the default: never null as long as
// ICU can open any converter at all.
UConverter& defaultConv() {
  UConverter* c = KROString::getDefaultConverter();
  if (!c) c = KROString::getUTF8Converter(nullptr);
  if (!c) std::abort();  // ICU without any converter: nothing can work
  return *c;
}

// No-break spaces such as U+00A0 do not count as blank, because u_isWhitespace leaves them out, so
// they hold a word together.
bool isBlank(UChar32 c) { return c == 0x20 || u_isWhitespace(c); }

void swapUnits(char* buf, unsigned int bytes) { KROUNLS::swapBytes(buf, bytes); }

// Local text of units[0, n) through conv into a new owned buffer sized
// capacity(n * max bytes per character), grown when a stateful converter
// needs more. Returns the buffer; *len gets the bytes produced.
char* unitsToLocal(UConverter& conv, const UChar* units, unsigned int n, unsigned int* len) {
  unsigned int maxBytes = ucnv_getMaxCharSize(&conv);
  unsigned int size = KROStringRep::capacity(n * maxBytes);
  char* buf = new char[size];
  UErrorCode st = U_ZERO_ERROR;
  int32_t produced = ucnv_fromUChars(&conv, buf, static_cast<int32_t>(size), units,
                                     static_cast<int32_t>(n), &st);
  // On overflow ICU still returns the full length needed, which sizes the second buffer. The
  // not-terminated warning means the bytes filled the buffer with no room for the NUL, which
  // callers need for strlen, so it takes the same path.
  if (st == U_BUFFER_OVERFLOW_ERROR || st == U_STRING_NOT_TERMINATED_WARNING) {
    delete[] buf;
    size = KROStringRep::capacity(static_cast<unsigned int>(produced));
    buf = new char[size];
    st = U_ZERO_ERROR;
    produced = ucnv_fromUChars(&conv, buf, static_cast<int32_t>(size), units,
                               static_cast<int32_t>(n), &st);
  }
  if (U_FAILURE(st) || produced < 0) produced = 0;
  buf[produced] = '\0';
  *len = static_cast<unsigned int>(produced);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, copy, release

KROString::KROString() : rep(KROStringRep::emptyStringRep()) {}

KROString::KROString(const char* text) {
  if (!text || !*text) {
    rep = KROStringRep::emptyStringRep();
    return;
  }
  unsigned int n = static_cast<unsigned int>(std::strlen(text));
  rep = new KROStringRep(n);
  std::memcpy(rep->data, text, n);
}

// Shares the other representation when the whole string is asked for, pos 0 and len npos;
// otherwise pos and len count UTF-16 units, as in substr.
KROString::KROString(const KROString& other, unsigned int pos, unsigned int len) {
  if (len == 0) {
    rep = KROStringRep::emptyStringRep();
  } else if (pos == 0 && len == npos) {
    rep = other.rep;
    rep->addRef();
  } else {
    KROString sub = other.substr(pos, len);
    rep = sub.rep;
    rep->addRef();
  }
}

KROString::~KROString() { rep->removeRef(); }

KROString& KROString::operator=(const KROString& other) {
  if (this == &other || rep == other.rep) return *this;
  other.rep->addRef();
  rep->removeRef();
  rep = other.rep;
  return *this;
}

// Adds no reference: the caller hands over the one that r already carries.
void KROString::takeRep(KROStringRep* r) {
  rep->removeRef();
  rep = r;
}

// Const, because conversions on a const string need it too. The common empty representation is
// copied even at a count of 1, since other empty strings may come to point to it. Callers use the
// cache right afterwards, so the copy has to carry the cached form as well as the bytes.
void KROString::makeUnique() const {
  if (rep->refCount <= 1 && rep != KROStringRep::cvEmpty) return;
  KROStringRep* copy = new KROStringRep(*rep, 1);
  rep->removeRef();
  rep = copy;
}

unsigned int KROString::wcslen(const UChar* s) {
  if (!s) return 0;
  unsigned int n = 0;
  while (s[n]) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Strings from Unicode text

KROString::KROString(const KROUTF8ptr& p, unsigned int n, UConverter& conv) {
  if (!p.p || n == 0) {
    rep = KROStringRep::emptyStringRep();
    return;
  }
  UConverter* utf8 = getUTF8Converter(&conv);
  // With no converter to go through, the bytes are stored unchanged and the Unicode form is left
  // for later.
  if (!utf8) {
    rep = new KROStringRep(n);
    std::memcpy(rep->data, p.p, n);
    return;
  }
  // UTF-8 to UTF-16: at most one unit per byte.
  unsigned int unitsSize = KROStringRep::capacity(2 * n);
  char* units = new char[unitsSize];
  UErrorCode st = U_ZERO_ERROR;
  int32_t u = 0;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(units), static_cast<int32_t>(unitsSize / 2), &u,
                       p.p, static_cast<int32_t>(n), 0xFFFD, nullptr, &st);
  if (U_FAILURE(st)) u = 0;
  reinterpret_cast<UChar*>(units)[u] = 0;
  unsigned int produced = 0;
  char* local = unitsToLocal(conv, reinterpret_cast<UChar*>(units), static_cast<unsigned int>(u),
                             &produced);
  rep = new KROStringRep(0u);
  delete[] rep->data;
  rep->data = local;
  rep->length = static_cast<unsigned int>(std::strlen(local));
  rep->cache = units;
  rep->cacheLength = 2 * static_cast<unsigned int>(u);
  // The cached form describes the text only when no NUL cut it short.
  rep->cacheKind = rep->length == produced ? KROStringRep::kCacheUTF16 : KROStringRep::kNoCache;
}

KROString::KROString(const KROUTF8ptr& p, UConverter& conv)
    : KROString(p, p.p ? static_cast<unsigned int>(std::strlen(p.p)) : 0u, conv) {}

// Keeps a copy of the units as the host-order cache and derives the local bytes from it. For n =
// 3, 6 bytes are copied, bytes 6 and 7 become the terminator and cacheLength is 6.
void KROString::initFromUnits(const UChar* units, unsigned int n, bool swap, UConverter& conv) {
  if (!units || n == 0) {
    rep = KROStringRep::emptyStringRep();
    return;
  }
  char* buf = new char[KROStringRep::capacity(2 * n)];
  std::memcpy(buf, units, 2 * static_cast<size_t>(n));
  if (swap) swapUnits(buf, 2 * n);
  buf[2 * n] = buf[2 * n + 1] = 0;
  unsigned int produced = 0;
  char* local = nullptr;
  try {
    local = unitsToLocal(conv, reinterpret_cast<UChar*>(buf), n, &produced);
    rep = new KROStringRep(0u);
  } catch (...) {
    // Out of memory inside a constructor: nothing else releases these.
    delete[] local;
    delete[] buf;
    throw;
  }
  delete[] rep->data;
  rep->data = local;
  rep->length = static_cast<unsigned int>(std::strlen(local));
  rep->cache = buf;
  rep->cacheLength = 2 * n;
  // The units a, 0, b give three bytes in a one-byte character set, but strlen stops at 1; a cache
  // of three units would contradict that text and is dropped.
  rep->cacheKind = rep->length == produced ? KROStringRep::kCacheUTF16 : KROStringRep::kNoCache;
}

namespace {

// Both bytes of a unit must be zero to end the text: A in big-endian order is 00 41, and its first
// byte alone ends nothing. Reading bytes also avoids any need for alignment.
unsigned int byteUnitsLength(const char* p) {
  if (!p) return 0;
  unsigned int n = 0;
  while (p[2 * n] || p[2 * n + 1]) ++n;
  return n;
}

#if U_IS_BIG_ENDIAN
const bool kHostBig = true;
#else
const bool kHostBig = false;
#endif

}  // namespace

KROString::KROString(const KROUTF16ptr& p, unsigned int n, UConverter& conv) {
  initFromUnits(p.p, n, false, conv);
}
// Bytes are swapped only when their order differs from the host's: a little-endian host swaps here
// and copies the little-endian form as it is.
KROString::KROString(const KROUTF16BEptr& p, unsigned int n, UConverter& conv) {
  initFromUnits(reinterpret_cast<const UChar*>(p.p), n, !kHostBig, conv);
}
KROString::KROString(const KROUTF16LEptr& p, unsigned int n, UConverter& conv) {
  initFromUnits(reinterpret_cast<const UChar*>(p.p), n, kHostBig, conv);
}
KROString::KROString(const KROUTF16ptr& p, UConverter& conv) {
  initFromUnits(p.p, wcslen(p.p), false, conv);
}
KROString::KROString(const KROUTF16BEptr& p, UConverter& conv) {
  initFromUnits(reinterpret_cast<const UChar*>(p.p), byteUnitsLength(p.p), !kHostBig, conv);
}
KROString::KROString(const KROUTF16LEptr& p, UConverter& conv) {
  initFromUnits(reinterpret_cast<const UChar*>(p.p), byteUnitsLength(p.p), kHostBig, conv);
}
KROString::KROString(const KROUESCAPE& e, UConverter& conv) {
  const UChar* u = e.asUTF16();
  initFromUnits(u, wcslen(u), false, conv);
}

// ---------------------------------------------------------------------------
// Comparison and concatenation

int KROString::compare(const KROString& other) const {
  if (rep == other.rep) return 0;
  return rep->compare(*other.rep);
}

KROString& KROString::append(const KROString& s) {
  // Read before any change, because s may be this string: ab appended to itself adds 2 and gives
  // abab.
  unsigned int add = s.rep->length;
  if (add == 0) return *this;
  unsigned int newLength = rep->length + add;
  bool shared = rep->refCount > 1 || rep == KROStringRep::cvEmpty;
  if (!shared && rep->ownsData && KROStringRep::capacity(newLength) <= rep->bufferSize()) {
    // s may be this string itself: memmove copes with the overlap.
    std::memmove(rep->data + rep->length, s.rep->data, add);
    rep->length = newLength;
    rep->data[newLength] = '\0';
    rep->cacheKind = KROStringRep::kNoCache;
    return *this;
  }
  KROStringRep* r = new KROStringRep(newLength);
  std::memcpy(r->data, rep->data, rep->length);
  std::memcpy(r->data + rep->length, s.rep->data, add);
  // Comes last, since s may share the old representation, whose bytes are read just above.
  takeRep(r);
  return *this;
}

KROString& KROString::append(unsigned int n, char c) {
  if (n == 0) return *this;
  unsigned int oldLength = rep->length;
  unsigned int newLength = oldLength + n;
  bool shared = rep->refCount > 1 || rep == KROStringRep::cvEmpty;
  if (!shared && rep->ownsData && KROStringRep::capacity(newLength) <= rep->bufferSize()) {
    std::memset(rep->data + oldLength, c, n);
  } else {
    KROStringRep* r = new KROStringRep(newLength);
    std::memcpy(r->data, rep->data, oldLength);
    std::memset(r->data + oldLength, c, n);
    takeRep(r);
  }
  rep->length = newLength;
  rep->data[newLength] = '\0';
  rep->cacheKind = KROStringRep::kNoCache;
  return *this;
}

bool operator==(const KROString& a, const KROString& b) { return a.compare(b) == 0; }
bool operator!=(const KROString& a, const KROString& b) { return a.compare(b) != 0; }
bool operator<(const KROString& a, const KROString& b) { return a.compare(b) < 0; }

KROString operator+(const KROString& a, const char* b) {
  KROString r(a);
  r.append(KROString(b));
  return r;
}

KROString operator+(const KROString& a, const KROString& b) {
  KROString r(a);
  r.append(b);
  return r;
}

// ---------------------------------------------------------------------------
// UTF-16 and UTF-8 forms

void KROString::repCacheUCS(UConverter* conv) const {
  // Leaves UTF-16 in the cache in whichever order it has; asUTF16Order settles the order. A UTF-8
  // cache is the source when there is one, so conv plays no part then.
  KROStringRep* r = rep;
  if (r->cacheKind == KROStringRep::kCacheUTF16 || r->cacheKind == KROStringRep::kCacheUTF16Reversed)
    return;
  if (r->cacheKind == KROStringRep::kCacheUTF8) {
    // Another string sharing the representation may hold the UTF-8 form.
    if (r->refCount > 1) {
      makeUnique();
      r = rep;
    }
    unsigned int size = KROStringRep::capacity(2 * (r->cacheLength + 1));
    char* units = new char[size];
    UErrorCode st = U_ZERO_ERROR;
    int32_t u = 0;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(units), static_cast<int32_t>(size / 2), &u,
                         r->cache, static_cast<int32_t>(r->cacheLength), 0xFFFD, nullptr, &st);
    if (U_FAILURE(st)) u = 0;
    reinterpret_cast<UChar*>(units)[u] = 0;
    delete[] r->cache;
    r->cache = units;
    r->cacheLength = 2 * static_cast<unsigned int>(u);
    r->cacheKind = KROStringRep::kCacheUTF16;
    return;
  }
  UConverter& c = conv ? *conv : defaultConv();
  // No makeUnique here: with nothing cached, the form is added to the shared representation and
  // every holder gains it.
  r->resizeCache(2 * r->length);
  unsigned int room = KROStringRep::capacity(2 * r->length) / 2;  // units
  UErrorCode st = U_ZERO_ERROR;
  int32_t u = ucnv_toUChars(&c, reinterpret_cast<UChar*>(r->cache), static_cast<int32_t>(room),
                            r->data, static_cast<int32_t>(r->length), &st);
  // The first guess is one unit per byte. When a converter produces more, u is the count needed: u
  // = 10 asks for 22 bytes, 20 for the units and 2 for the terminator.
  if (st == U_BUFFER_OVERFLOW_ERROR || st == U_STRING_NOT_TERMINATED_WARNING) {
    r->resizeCache(2 * static_cast<unsigned int>(u) + 2);
    room = KROStringRep::capacity(2 * static_cast<unsigned int>(u) + 2) / 2;
    st = U_ZERO_ERROR;
    u = ucnv_toUChars(&c, reinterpret_cast<UChar*>(r->cache), static_cast<int32_t>(room), r->data,
                      static_cast<int32_t>(r->length), &st);
  }
  // After a failure the cached form is empty, so positional and word operations see a text of no
  // units although data still has its bytes.
  if (U_FAILURE(st)) {
    std::fprintf(stderr, "could not convert to UCS-2 bytes: %d ", static_cast<int>(st));
    u = 0;
  }
  reinterpret_cast<UChar*>(r->cache)[u] = 0;
  r->cacheLength = 2 * static_cast<unsigned int>(u);
  r->cacheKind = KROStringRep::kCacheUTF16;
}

// Goes through UTF-16 and then puts the UTF-8 form in its place, so pointers from an earlier
// asUTF16 of this string must not be used after it.
void KROString::repCacheUTF8(UConverter* conv) const {
  if (rep->cacheKind == KROStringRep::kCacheUTF8) return;
  repCacheUCS(conv);
  if (rep->refCount > 1) makeUnique();  // others may hold the UTF-16 form
  KROStringRep* r = rep;
  unsigned int units = r->cacheLength / 2;
  // u_strToUTF8WithSub reads host order. A shared representation has been copied by now, so the
  // swap is seen by no other string.
  if (r->cacheKind == KROStringRep::kCacheUTF16Reversed) {
    swapUnits(r->cache, r->cacheLength);
    r->cacheKind = KROStringRep::kCacheUTF16;
  }
  // At most three bytes per unit.
  unsigned int size = KROStringRep::capacity(2 * r->cacheLength);
  // cacheLength is two bytes per unit, so the size allows four: 5 units need at most 15 bytes and
  // ask for 20.
  char* utf8 = new char[size];
  UErrorCode st = U_ZERO_ERROR;
  int32_t n = 0;
  u_strToUTF8WithSub(utf8, static_cast<int32_t>(size), &n, reinterpret_cast<UChar*>(r->cache),
                     static_cast<int32_t>(units), 0xFFFD, nullptr, &st);
  if (U_FAILURE(st)) n = 0;
  utf8[n] = '\0';
  delete[] r->cache;
  r->cache = utf8;
  r->cacheLength = static_cast<unsigned int>(n);
  r->cacheKind = KROStringRep::kCacheUTF8;
}

// host tells whether the caller wants host order. The cache holds one order at a time, so asking
// for the other swaps it in place, and a pointer from an earlier call on the same string may then
// show swapped units.
const UChar* KROString::asUTF16Order(UConverter& conv, bool host) const {
  repCacheUCS(&conv);
  bool isHost = rep->cacheKind == KROStringRep::kCacheUTF16;
  if (isHost != host) {
    // Never swap a representation that another string shares: it may hold
    // a pointer to the units in the order they are in now.
    makeUnique();
    swapUnits(rep->cache, rep->cacheLength);
    rep->cacheKind = host ? KROStringRep::kCacheUTF16 : KROStringRep::kCacheUTF16Reversed;
  }
  return reinterpret_cast<const UChar*>(rep->cache);
}

const UChar* KROString::asUTF16(UConverter& conv) const { return asUTF16Order(conv, true); }
const UChar* KROString::asUTF16BE(UConverter& conv) const { return asUTF16Order(conv, kHostBig); }
const UChar* KROString::asUTF16LE(UConverter& conv) const { return asUTF16Order(conv, !kHostBig); }
const UChar* KROString::asUTF16() const { return asUTF16Order(defaultConv(), true); }

const char* KROString::asUTF8(UConverter& conv, unsigned int* len) const {
  repCacheUTF8(&conv);
  if (len) *len = rep->cacheLength;
  return rep->cache;
}

// Counts UTF-16 units, not characters: U+1F600 is a surrogate pair and counts 2.
unsigned int KROString::numUnits() const {
  asUTF16();
  return rep->cacheLength / 2;
}

// ---------------------------------------------------------------------------
// Edits through the UTF-16 form

void KROString::repFromCache(UConverter* conv) {
  // Rebuilds the local bytes from the cached units. The representation must be private and its
  // units in host order, which the callers see to; the cache is marked host order at the end
  // without being swapped.
  UConverter& c = conv ? *conv : defaultConv();
  KROStringRep* r = rep;
  unsigned int units = r->cacheLength / 2;
  unsigned int need = KROStringRep::capacity(units * ucnv_getMaxCharSize(&c));
  if (need > r->bufferSize()) {
    char* fresh = new char[need];  // before the old one goes: new may throw
    if (r->ownsData) delete[] r->data;
    r->data = fresh;
    r->ownsData = 1;
    r->length = 0;
  }
  unsigned int size = r->ownsData ? std::max(need, KROStringRep::capacity(r->length)) : need;
  UErrorCode st = U_ZERO_ERROR;
  int32_t produced = ucnv_fromUChars(&c, r->data, static_cast<int32_t>(size),
                                     reinterpret_cast<UChar*>(r->cache),
                                     static_cast<int32_t>(units), &st);
  if (st == U_BUFFER_OVERFLOW_ERROR || st == U_STRING_NOT_TERMINATED_WARNING) {
    unsigned int len = 0;
    char* buf = unitsToLocal(c, reinterpret_cast<UChar*>(r->cache), units, &len);
    if (r->ownsData) delete[] r->data;
    r->data = buf;
    r->ownsData = 1;
    produced = static_cast<int32_t>(len);
  } else if (U_FAILURE(st)) {
    std::fprintf(stderr, "could not convert UCS-2 bytes: ");
    produced = 0;
  }
  r->data[produced] = '\0';
  r->length = static_cast<unsigned int>(produced);
  r->cacheKind = KROStringRep::kCacheUTF16;
}

// Makes the representation private with its host-order UTF-16 form, and the
// cache buffer large enough for `units` units and a terminator.
UChar* KROString::editUnits(unsigned int units) {
  makeUnique();
  asUTF16(defaultConv());
  KROStringRep* r = rep;
  // Compares with what the cache is known to have for its present length. The copy takes
  // cacheLength + 2 bytes to bring the terminator along, and pointers to the old buffer are dead
  // after it.
  if (KROStringRep::capacity(r->cacheLength) < 2 * units + 2) {
    char* bigger = new char[KROStringRep::capacity(2 * units)];
    std::memcpy(bigger, r->cache, r->cacheLength + 2);
    delete[] r->cache;
    r->cache = bigger;
  }
  return reinterpret_cast<UChar*>(r->cache);
}

// Closes an edit: the units written through editUnits count for nothing until their new length is
// set here and the bytes are rebuilt with the default converter.
void KROString::setUnitsFromCache(unsigned int units) {
  reinterpret_cast<UChar*>(rep->cache)[units] = 0;
  rep->cacheLength = 2 * units;
  rep->cacheKind = KROStringRep::kCacheUTF16;
  repFromCache(&defaultConv());
}

KROString& KROString::insert(unsigned int pos, const KROString& s) {
  if (s.rep->length == 0) return *this;
  // The units are copied because s may be this string, whose cache the edit rewrites. asUTF16
  // comes before cacheLength is read, since it can give s another representation.
  std::vector<UChar> add;
  {
    const UChar* su = s.asUTF16();
    add.assign(su, su + s.rep->cacheLength / 2);
  }
  // An insertion is a replacement of 0 units: X at 1 in abc gives aXbc, and a position past the
  // end appends.
  return replace(pos, 0, KROString(KROUTF16ptr(add.data()), static_cast<unsigned int>(add.size()),
                                   defaultConv()));
}

// For abcdef with pos 2, n 3 and s = XY, units is 6 and newUnits is 6 - 3 + 2 = 5; the one unit
// after the cut moves from 5 to 4, XY goes to 2 and 3, and the text becomes abXYf.
KROString& KROString::replace(unsigned int pos, unsigned int n, const KROString& s) {
  if (s.rep->length == 0 && n == 0) return *this;
  std::vector<UChar> add;
  if (s.rep->length) {
    const UChar* su = s.asUTF16();
    add.assign(su, su + s.rep->cacheLength / 2);
  }
  unsigned int units = numUnits();
  if (pos > units) pos = units;
  // Subtracting avoids the overflow of pos + n, so npos can stand for the rest.
  if (n > units - pos) n = units - pos;
  if (n == 0 && add.empty()) return *this;
  unsigned int addUnits = static_cast<unsigned int>(add.size());
  unsigned int newUnits = units - n + addUnits;
  // The larger of both lengths, because the buffer must hold the old tail until it has been moved.
  UChar* u = editUnits(std::max(newUnits, units));
  // The ranges can overlap, hence memmove, and the tail must move before the new units are written
  // over it.
  std::memmove(u + pos + addUnits, u + pos + n, 2 * static_cast<size_t>(units - pos - n));
  if (addUnits) std::memcpy(u + pos, add.data(), 2 * static_cast<size_t>(addUnits));
  setUnitsFromCache(newUnits);
  return *this;
}

// Runs ICU twice, once to measure and once to write, since case mapping can change the length:
// straße has 6 units and STRASSE 7.
KROString& KROString::toUpper(KROLocale& locale) {
  if (rep->length == 0) return *this;
  unsigned int units = numUnits();
  const char* name = locale.locale ? locale.locale->getName() : "";
  // A separate source, because the result is written into the cache itself.
  std::vector<UChar> src(reinterpret_cast<const UChar*>(rep->cache),
                         reinterpret_cast<const UChar*>(rep->cache) + units);
  UErrorCode st = U_ZERO_ERROR;
  // Measuring into no buffer normally ends in U_BUFFER_OVERFLOW_ERROR, so only other failures
  // leave the text as it was.
  int32_t need = u_strToUpper(nullptr, 0, src.data(), static_cast<int32_t>(units), name, &st);
  if (st != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(st)) return *this;
  UChar* u = editUnits(static_cast<unsigned int>(need));
  st = U_ZERO_ERROR;
  int32_t got = u_strToUpper(u, need + 1, src.data(), static_cast<int32_t>(units), name, &st);
  if (U_FAILURE(st)) {
    std::memcpy(u, src.data(), 2 * static_cast<size_t>(units));
    got = static_cast<int32_t>(units);
  }
  setUnitsFromCache(static_cast<unsigned int>(got));
  return *this;
}

KROString& KROString::stripLeadingBlanks() {
  if (rep->length == 0) return *this;
  const UChar* u = asUTF16();
  int32_t units = static_cast<int32_t>(rep->cacheLength / 2);
  int32_t i = 0;
  while (i < units) {
    int32_t at = i;
    UChar32 c;
    U16_NEXT(u, i, units, c);
    if (!isBlank(c)) {
      i = at;
      break;
    }
  }
  if (i == 0) return *this;
  if (i >= units) {
    takeRep(KROStringRep::emptyStringRep());
    return *this;
  }
  makeUnique();
  // Moves the terminator too: with two blanks before ab, i is 2, units is 4 and 3 units move to
  // the front.
  rep->moveFrontU(static_cast<unsigned int>(i), static_cast<unsigned int>(units - i + 1), 0);
  repFromCache(&defaultConv());
  return *this;
}

KROString& KROString::stripTrailingBlanks() {
  if (rep->length == 0) return *this;
  const UChar* u = asUTF16();
  int32_t units = static_cast<int32_t>(rep->cacheLength / 2);
  int32_t end = units;
  while (end > 0) {
    int32_t at = end;
    UChar32 c;
    U16_PREV(u, 0, end, c);
    if (!isBlank(c)) {
      end = at;
      break;
    }
  }
  if (end == units) return *this;
  if (end <= 0) {
    takeRep(KROStringRep::emptyStringRep());
    return *this;
  }
  makeUnique();
  // Cutting the end only needs a new length: ab and two blanks give end 2.
  setUnitsFromCache(static_cast<unsigned int>(end));
  return *this;
}

// n counts bytes of local text. A longer text is cut between units and a shorter one is filled; a
// text that the cut leaves below n bytes is filled up too.
KROString& KROString::leftJustify(unsigned int n, char fill) {
  if (rep->length > n) {
    // Longest prefix of at most n units whose local text has at most n bytes.
    UConverter& c = defaultConv();
    makeUnique();
    const UChar* u = asUTF16(c);
    unsigned int units = rep->cacheLength / 2;
    auto bytesOf = [&](unsigned int k) {
      UErrorCode st = U_ZERO_ERROR;
      int32_t len = ucnv_fromUChars(&c, nullptr, 0, u, static_cast<int32_t>(k), &st);
      return static_cast<unsigned int>(len < 0 ? 0 : len);
    };
    unsigned int k = std::min(n, units);
    if (bytesOf(k) > n) {
      // Three é in UTF-8 are 6 bytes in 3 units. For n = 3: mid 1 takes 2 bytes, so lo = 1; mid 2
      // takes 4, so hi = 2. k = 1 leaves 2 bytes, and append adds one fill byte.
      unsigned int lo = 0, hi = k;  // bytesOf(lo) <= n < bytesOf(hi)
      while (hi - lo > 1) {
        unsigned int mid = lo + (hi - lo) / 2;
        if (bytesOf(mid) <= n)
          lo = mid;
        else
          hi = mid;
      }
      k = lo;
    }
    if (k == 0) {
      takeRep(KROStringRep::emptyStringRep());
    } else {
      setUnitsFromCache(k);
    }
  }
  if (rep->length < n) append(n - rep->length, fill);
  return *this;
}

// ---------------------------------------------------------------------------
// Substrings and search

KROString KROString::substr(unsigned int pos, unsigned int n) const {
  UConverter& c = defaultConv();
  const UChar* u = asUTF16(c);
  unsigned int units = rep->cacheLength / 2;
  if (pos >= units || n == 0) return KROString();
  // Limited to what is left, so npos means the rest: abcdef with pos 4 and n 10 gives 2 units, ef.
  unsigned int count = std::min(n, units - pos);
  return KROString(KROUTF16ptr(u + pos), count, c);
}

int KROString::find(const KROString& s, unsigned int start) const {
  if (s.rep->length == 0) return -1;
  const UChar* su = s.asUTF16();
  unsigned int sn = s.rep->cacheLength / 2;
  const UChar* u = asUTF16();
  su = s.asUTF16();  // same representation: both in host order now
  unsigned int units = rep->cacheLength / 2;
  if (start > units || sn == 0 || sn > units - start) return -1;
  const UChar* end = u + units;
  const UChar* hit =
      std::search(u + start, end, std::boyer_moore_horspool_searcher<const UChar*>(su, su + sn));
  return hit == end ? -1 : static_cast<int>(hit - u);
}

unsigned int KROString::occurrencesOf(const KROString& s) const {
  if (s.rep->length == 0 || rep->length == 0) return 0;
  unsigned int sn = s.numUnits();
  unsigned int count = 0;
  int at = find(s, 0);
  while (at >= 0) {
    ++count;
    // Continues after the match, so matches do not overlap: aa in aaaa is found at 0 and 2 and
    // counts 2.
    at = find(s, static_cast<unsigned int>(at) + sn);
  }
  return count;
}

// ---------------------------------------------------------------------------
// Words

unsigned int KROString::numWords() const {
  if (rep->length == 0) return 0;
  const UChar* u = asUTF16();
  int32_t units = static_cast<int32_t>(rep->cacheLength / 2);
  unsigned int words = 0;
  bool inWord = false;
  for (int32_t i = 0; i < units;) {
    UChar32 c;
    U16_NEXT(u, i, units, c);
    bool blank = isBlank(c);
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

// Words count from 1; 0 or a number past the last gives an empty string. In ab cd with n = 2, the
// first word ends at 2, the next runs from 3 to 5 and is returned.
KROString KROString::word(unsigned int n) const {
  if (n == 0 || rep->length == 0) return KROString();
  UConverter& conv = defaultConv();
  const UChar* u = asUTF16(conv);
  int32_t units = static_cast<int32_t>(rep->cacheLength / 2);
  unsigned int words = 0;
  int32_t i = 0;
  while (i < units) {
    int32_t at = i;
    UChar32 c;
    U16_NEXT(u, i, units, c);
    if (isBlank(c)) continue;
    // A word starts at `at`; find its end.
    int32_t end = i;
    while (end < units) {
      int32_t next = end;
      U16_NEXT(u, next, units, c);
      if (isBlank(c)) break;
      end = next;
    }
    if (++words == n)
      return KROString(KROUTF16ptr(u + at), static_cast<unsigned int>(end - at), conv);
    i = end;
  }
  return KROString();
}

KROString::WordIterator::WordIterator(const KROString& s)
    : position(0), length(0), text(nullptr), converter(nullptr) {
  UConverter& c = defaultConv();
  converter = KROUNLS::cloneConverter(&c);
  // No copy of the text: the pointer leads into the cache of s, which must stay alive, unedited
  // and in host-order UTF-16 while the iterator or a copy of it is in use.
  text = s.asUTF16(c);
  length = s.rep->cacheLength / 2;
  reset();
}

KROString::WordIterator::WordIterator(const WordIterator& other)
    : position(other.position),
      length(other.length),
      text(other.text),
      converter(KROUNLS::cloneConverter(other.converter)) {}

KROString::WordIterator& KROString::WordIterator::operator=(const WordIterator& other) {
  if (this == &other) return *this;
  UConverter* c = KROUNLS::cloneConverter(other.converter);
  if (converter) ucnv_close(converter);
  converter = c;
  position = other.position;
  length = other.length;
  text = other.text;
  return *this;
}

KROString::WordIterator::~WordIterator() {
  if (converter) ucnv_close(converter);
}

// Leaves position on the first unit of a word or at length; next and createNextWord rely on this
// and restore it by skipping the blanks behind the word they take.
void KROString::WordIterator::reset() {
  position = 0;
  while (position < length && isBlank(text[position])) ++position;
}

KROString KROString::WordIterator::next() {
  unsigned int start = position;
  while (position < length && !isBlank(text[position])) ++position;
  unsigned int end = position;
  while (position < length && isBlank(text[position])) ++position;
  if (end == start) return KROString();
  return KROString(KROUTF16ptr(text + start), end - start, converter ? *converter : defaultConv());
}

// Like next, but the caller owns the returned buffer and frees it with delete[]. At the end it
// returns an empty text, not null.
char* KROString::WordIterator::createNextWord() {
  unsigned int start = position;
  while (position < length && !isBlank(text[position])) ++position;
  unsigned int end = position;
  while (position < length && isBlank(text[position])) ++position;
  UConverter& c = converter ? *converter : defaultConv();
  unsigned int len = 0;
  char* buf = unitsToLocal(c, text + start, end - start, &len);
  return buf;
}

// ---------------------------------------------------------------------------
// Numbers to text

KROString KROString::fromInt(long value) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%ld", value);
  (void)n;
  return KROString(buf);
}

KROString KROString::fromSmallInt(short value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
  return KROString(buf);
}

KROString KROString::fromNumber(unsigned long value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lu", value);
  return KROString(buf);
}

KROString KROString::fromRealC(double value, int& ok, unsigned int precision, unsigned int width) {
  // The text never exceeds the longest "%.100f" of a double (about 420
  // characters), so a larger width needs no larger buffer.
  unsigned int room = std::min(width, 1024u);
  std::vector<char> buf(static_cast<size_t>(room) + 1);
  long p = precision > 100u ? 100 : static_cast<long>(precision);
  ok = kroRealToStringC(value, p, static_cast<long>(width), buf.data());
  if (!ok) return KROString();
  return KROString(buf.data());
}

namespace {
void replacePoints(KROString& s, char separator) {
  if (!separator || separator == '.') return;
  std::string t(s.c_str(), s.length());
  std::replace(t.begin(), t.end(), '.', separator);
  s = KROString(t.c_str());
}

std::string formatFixed(double value, unsigned int decimals) {
  // A count above INT_MAX would turn negative as an int, and printf treats a negative precision as
  // none given, which means 6 decimals.
  int prec = decimals > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(decimals);
  int n = std::snprintf(nullptr, 0, "%.*f", prec, value);
  if (n < 0) return std::string();
  // One byte more for the NUL that snprintf writes, taken off again below: 3.14159 with 2 decimals
  // gives n = 4 and 5 bytes.
  std::string t(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(&t[0], t.size(), "%.*f", prec, value);
  t.resize(static_cast<size_t>(n));
  return t;
}
}  // namespace

KROString KROString::fromRealNLS(double value, int& ok, KROLocale& locale, unsigned int precision,
                                 unsigned int width) {
  KROString s = fromRealC(value, ok, precision, width);
  replacePoints(s, locale.decimalSeparator);
  return s;
}

KROString KROString::fromRealCDecimal(double value, unsigned int decimals) {
  // Format in the "C" numeric locale for this thread only; the process's
  // locale is left as it is.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
  std::string t = formatFixed(value, decimals);
  if (previous) uselocale(previous);
  return KROString(t.c_str());
}

KROString KROString::fromRealNLSDecimal(double value, KROLocale& locale, unsigned int decimals) {
  KROString s(formatFixed(value, decimals).c_str());
  replacePoints(s, locale.decimalSeparator);
  return s;
}

// ---------------------------------------------------------------------------
// Text to numbers

int KROString::asInteger(int& ok) const { return kroStringToInteger(rep->data, ok); }

// Out of range gives the nearest limit and ok = 0: 40000 returns 32767.
short KROString::asSmallInt(int& ok) const {
  int v = kroStringToInteger(rep->data, ok);
  if (v > SHRT_MAX) {
    ok = 0;
    return SHRT_MAX;
  }
  if (v < SHRT_MIN) {
    ok = 0;
    return SHRT_MIN;
  }
  return static_cast<short>(v);
}

unsigned long KROString::asNumber(int& ok) const {
  ok = 0;
  if (rep->length == 0) return 0;
  const char* p = rep->data;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '-') return 0;  // strtoul would wrap a negative text
  errno = 0;
  char* end = nullptr;
  unsigned long v = std::strtoul(rep->data, &end, 10);
  // The whole text has to be a number: 12x returns 12 with ok = 0. Comparing end with the length
  // also turns down trailing blanks and a NUL inside the text.
  if (errno == ERANGE || end == rep->data || end != rep->data + rep->length) return v;
  ok = 1;
  return v;
}

double KROString::asRealC(int& ok) const { return kroStringToRealC(rep->data, ok); }
double KROString::asDoubleC(int& ok) const { return kroStringToRealC(rep->data, ok); }

double KROString::asRealNLS(int& ok, KROLocale& locale) const {
  std::string t(rep->data, rep->length);
  if (locale.decimalSeparator) std::replace(t.begin(), t.end(), locale.decimalSeparator, '.');
  return kroStringToRealC(t.c_str(), ok);
}

double KROString::asDoubleNLS(int& ok, KROLocale& locale) const {
  std::string t(rep->data, rep->length);
  if (locale.decimalSeparator) std::replace(t.begin(), t.end(), locale.decimalSeparator, '.');
  return kroStringToReal(t.c_str(), ok);
}

// ---------------------------------------------------------------------------
// Streams

namespace {
KROString fromBytes(const std::string& bytes) {
  if (bytes.empty()) return KROString();
  KROString s;
  // Blanks make a private buffer of the right size, and replace then overwrites them. The const
  // char* constructor would stop at a NUL in the bytes.
  s.append(static_cast<unsigned int>(bytes.size()), ' ');
  // s is unshared here: write the bytes in place.
  s.getRep()->replace(0, static_cast<unsigned int>(bytes.size()), bytes.data(), 0);
  return s;
}
}  // namespace

std::ostream& operator<<(std::ostream& out, const KROString& s) {
  // write uses the stored length, so a NUL inside the text is put out too, and the stream's width
  // and fill are not applied.
  return out.write(s.c_str(), static_cast<std::streamsize>(s.length()));
}

std::istream& operator>>(std::istream& in, KROString& s) {
  s = KROString();
  std::streamsize width = in.width();
  // Width applies to one read only, so it is cleared. As for a char array it counts a terminator:
  // width 5 takes at most 4 bytes.
  in.width(0);
  std::istream::sentry ok(in);  // skips white space when skipws is set
  if (!ok) return in;
  std::string token;
  std::streambuf* buf = in.rdbuf();
  int c = buf->sgetc();
  while (c != std::char_traits<char>::eof() && !std::isspace(static_cast<unsigned char>(c)) &&
         (width < 1 || static_cast<std::streamsize>(token.size()) < width - 1)) {
    token += static_cast<char>(c);
    // snextc steps on and then peeks, so the white space that ends the token stays in the stream.
    c = buf->snextc();
  }
  if (c == std::char_traits<char>::eof()) in.setstate(std::ios::eofbit);
  s = fromBytes(token);
  return in;
}

std::istream& getline(std::istream& in, KROString& s, char delimiter) {
  s = KROString();
  std::string line;
  std::getline(in, line, delimiter);
  s = fromBytes(line);
  return in;
}
