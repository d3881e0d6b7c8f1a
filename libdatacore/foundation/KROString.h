// KROString: the text type of the whole system.
//
// A KROString holds its text in the local code page (the code page of the
// process-wide default converter) and shares one reference-counted
// KROStringRep among all its copies; a representation is copied only when a
// shared one is about to change. Next to the local text a representation
// caches one other form of the same text: UTF-16 (host or reversed byte
// order) or UTF-8.
//
// Positions and counts of substr, find, insert, replace and of the word
// operations are UTF-16 code units of the form made with the default
// converter; lengths, appending, justification and comparison work on the
// bytes of the local text.
//
// Every char* that a function here returns is allocated with new[]; the
// caller frees it with delete[].
//
// Not thread-safe: a string and its copies are used from one thread; the
// empty representation and the converter and locale defaults are
// process-wide.
#ifndef KRO_FOUNDATION_KROSTRING_H
#define KRO_FOUNDATION_KROSTRING_H

#include <iosfwd>
#include <map>

#include <unicode/ucnv.h>
#include <unicode/utypes.h>

class KROLocale;
class KROUESCAPE;

// Shared representation of a KROString.
//
// Buffer sizes follow capacity(n): the smallest power of two >= n + 1, never
// less than 16. A text of length n lives in a buffer of capacity(n) bytes
// (when ownsData is set; otherwise the buffer is taken as length bytes).
class KROStringRep {
 public:
  int refCount;             // number of KROString objects sharing it
  int ownsData;             // 1: data belongs to the representation
  unsigned int length;      // byte length of data without its NUL
  char* data;               // local text, NUL at data[length]
  unsigned int cacheLength; // byte length of the cached form without terminator
  char* cache;              // buffer of the cached form, or null
  int cacheKind;            // see the constants below

  enum {
    kNoCache = 0,
    kCacheUTF8 = 1,         // terminated by one NUL byte
    kCacheUTF16 = 3,        // host order, terminated by a 0 unit
    kCacheUTF16Reversed = 4 // reverse byte order, terminated by a 0 unit
  };

  // Count 1, owns, length n, buffer of capacity(n) bytes with a NUL at n;
  // the caller fills the other bytes.
  explicit KROStringRep(unsigned int n);
  // Private copy for copy-on-write; withCache != 0 copies the cached form too.
  KROStringRep(const KROStringRep& other, int withCache);
  KROStringRep& operator=(const KROStringRep&) = delete;

  static unsigned int capacity(unsigned int n);

  // The shared empty representation; each call adds one to its count.
  // It lives for the whole process: releasing it never frees it.
  static KROStringRep* emptyStringRep();
  static KROStringRep* cvEmpty;

  // Count + 1 / count - 1 (frees everything at 0, except cvEmpty).
  void addRef() { ++refCount; }
  void removeRef();

  // Byte-level edits of data; each drops the cached form (kind 0, buffer kept).
  // No bound checks: the caller has made room.
  void replace(unsigned int pos, unsigned int n, const char* src, unsigned int srcPos);
  void replace(unsigned int pos, unsigned int n, char c);
  // Move n bytes from `from` to `to` (moveBack for to > from, moveFront for
  // to < from); both add to - from to length.
  void moveBack(unsigned int from, unsigned int n, unsigned int to);
  void moveFront(unsigned int from, unsigned int n, unsigned int to);
  // Move n UTF-16 units of the cached form from unit `from` to unit `to`
  // (to < from); subtracts 2 * (from - to) from cacheLength.
  void moveFrontU(unsigned int from, unsigned int n, unsigned int to);
  // Make the cache buffer hold at least capacity(bytes) bytes (contents are
  // not kept when it is replaced).
  void resizeCache(unsigned int bytes);

  // Bytes compared as signed char over the shorter length, then the shorter
  // text is smaller; -1, 0 or 1.
  int compare(const KROStringRep& other) const;

  // Size of the text buffer: capacity(length) when owned, else length.
  unsigned int bufferSize() const;

 private:
  ~KROStringRep();
};

// Tag types selecting the KROString constructor from Unicode text. Each holds
// a pointer to text that the caller owns.
struct KROUTF8ptr {
  const char* p;        // UTF-8 bytes
  explicit KROUTF8ptr(const char* t) : p(t) {}
};
struct KROUTF16ptr {
  const UChar* p;       // UTF-16 units in host byte order
  explicit KROUTF16ptr(const UChar* t) : p(t) {}
};
struct KROUTF16BEptr {
  const char* p;        // big-endian UTF-16 bytes
  explicit KROUTF16BEptr(const char* t) : p(t) {}
};
struct KROUTF16LEptr {
  const char* p;        // little-endian UTF-16 bytes
  explicit KROUTF16LEptr(const char* t) : p(t) {}
};

class KROString {
 public:
  static const unsigned int npos;  // all bits set; as a length: to the end

  // ---- construction, copy, release -------------------------------------
  KROString();
  KROString(const char* text);  // NOLINT: implicit on purpose
  // Copy constructor and substring (pos and len in UTF-16 units).
  KROString(const KROString& other, unsigned int pos = 0, unsigned int len = npos);
  ~KROString();
  KROString& operator=(const KROString& other);

  // From Unicode text; conv is the converter of the local code page that the
  // new string holds.
  KROString(const KROUTF8ptr& p, unsigned int n, UConverter& conv);
  KROString(const KROUTF8ptr& p, UConverter& conv);
  KROString(const KROUTF16ptr& p, unsigned int n, UConverter& conv);
  KROString(const KROUTF16BEptr& p, unsigned int n, UConverter& conv);
  KROString(const KROUTF16LEptr& p, unsigned int n, UConverter& conv);
  KROString(const KROUTF16ptr& p, UConverter& conv);
  KROString(const KROUTF16BEptr& p, UConverter& conv);
  KROString(const KROUTF16LEptr& p, UConverter& conv);
  KROString(const KROUESCAPE& e, UConverter& conv);

  // Number of UTF-16 units before the first 0 unit.
  static unsigned int wcslen(const UChar* s);

  // ---- read access -----------------------------------------------------
  const char* c_str() const { return rep->data; }  // NUL-terminated local text
  const char* data() const { return rep->data; }
  unsigned int length() const { return rep->length; }  // bytes
  bool isEmpty() const { return rep->length == 0; }
  // Number of UTF-16 units of the text (builds the UTF-16 form).
  unsigned int numUnits() const;

  // ---- comparison and concatenation -------------------------------------
  int compare(const KROString& other) const;
  KROString& append(const KROString& s);
  KROString& append(unsigned int n, char c);
  KROString& operator+=(const KROString& s) { return append(s); }

  // ---- UTF-16 and UTF-8 forms -------------------------------------------
  // Pointer to the cached UTF-16 units (0-terminated) in host, big-endian or
  // little-endian order. Valid until the string changes, is destroyed or is
  // asked for another order. A shared representation is never swapped in
  // place: the string first takes a private copy.
  const UChar* asUTF16(UConverter& conv) const;
  const UChar* asUTF16BE(UConverter& conv) const;
  const UChar* asUTF16LE(UConverter& conv) const;
  const UChar* asUTF16() const;  // with the default converter
  // Pointer to the cached UTF-8 form (NUL-terminated); *len gets its byte
  // length when len is not null. Same validity as asUTF16.
  const char* asUTF8(UConverter& conv, unsigned int* len = nullptr) const;
  void repCacheUCS(UConverter* conv) const;
  void repCacheUTF8(UConverter* conv) const;

  // ---- substrings, search, editing (UTF-16 units) -----------------------
  // Empty when pos lies past the end.
  KROString substr(unsigned int pos, unsigned int n = npos) const;
  // -1 when not found, s is empty or start lies past the end.
  int find(const KROString& s, unsigned int start = 0) const;
  unsigned int occurrencesOf(const KROString& s) const;
  KROString& insert(unsigned int pos, const KROString& s);
  KROString& replace(unsigned int pos, unsigned int n, const KROString& s);
  KROString& toUpper(KROLocale& locale);
  KROString& stripLeadingBlanks();
  KROString& stripTrailingBlanks();
  KROString& leftJustify(unsigned int n, char fill);

  // ---- words (blank: U+0020 or u_isWhitespace) --------------------------
  unsigned int numWords() const;
  KROString word(unsigned int n) const;  // from 1; empty when out of range

  // Walks the words of a string. Holds the string's UTF-16 form (valid only
  // while the string is neither changed nor destroyed) and its own clone of
  // the default converter taken at construction, so that replacing the
  // default does not leave it with a closed converter.
  class WordIterator {
   public:
    unsigned int position;   // current UTF-16 unit
    unsigned int length;     // UTF-16 units of the text
    const UChar* text;       // borrowed from the string
    UConverter* converter;   // owned clone, may be null

    explicit WordIterator(const KROString& s);
    WordIterator(const WordIterator& other);
    WordIterator& operator=(const WordIterator& other);
    ~WordIterator();

    KROString next();
    // The next word as a new NUL-terminated text in the iterator's code page
    // (a new "" at the end). The caller frees it with delete[].
    char* createNextWord();
    void reset();
  };

  // ---- numbers to text ---------------------------------------------------
  static KROString fromInt(long value);
  static KROString fromSmallInt(short value);
  static KROString fromNumber(unsigned long value);
  static KROString fromRealC(double value, int& ok, unsigned int precision, unsigned int width);
  static KROString fromRealNLS(double value, int& ok, KROLocale& locale, unsigned int precision,
                               unsigned int width);
  // "%.*f" in the numeric locale "C" (the process locale is not touched).
  static KROString fromRealCDecimal(double value, unsigned int decimals);
  // "%.*f" in the current numeric locale, '.' replaced by the locale's separator.
  static KROString fromRealNLSDecimal(double value, KROLocale& locale, unsigned int decimals);

  // ---- text to numbers (ok: 1 valid, 0 not) -------------------------------
  int asInteger(int& ok) const;
  short asSmallInt(int& ok) const;       // ok 0 outside the range of short
  unsigned long asNumber(int& ok) const; // ok 0 for a sign or out of range
  double asRealC(int& ok) const;
  double asDoubleC(int& ok) const;
  double asRealNLS(int& ok, KROLocale& locale) const;
  double asDoubleNLS(int& ok, KROLocale& locale) const;

  // ---- converters (process-wide default under key 42) --------------------
  // The default converter; opened on first use. Owned by the table: never
  // close it, and do not keep it across a setDefaultConverter call.
  static UConverter* getDefaultConverter();
  // New converter (0: platform default) or null. The caller owns it.
  static UConverter* createConverter(int ccsid);
  static UConverter* createConverter(const KROString& name);
  static void deleteConverter(UConverter* conv);
  // conv becomes the default (the table takes it over); the previous default,
  // unless it is conv, is closed.
  static UConverter* setDefaultConverter(UConverter* conv);
  static short setDefaultConverter(const KROString& name);  // 0 or -2
  static short setDefaultConverter(int ccsid);              // 0 or -2
  // Makes the converter of ccsid the default and hands the previous one back
  // to the caller unclosed (null when there was none); rc -2 and null when
  // the converter cannot be opened.
  static UConverter* temporarilyReplaceDefaultConverter(short& rc, int ccsid);
  // The process's UTF-8 converter (never close it), or null when conv is
  // itself UTF-8 or the UTF-8 converter cannot be opened.
  static UConverter* getUTF8Converter(UConverter* conv);
  // MIME name, else IANA name, else ICU name; "" on an ICU error.
  static KROString getConverterName(UConverter& conv);

  // ---- locales (process-wide default under key 42) -----------------------
  // New locale or null; the caller owns it.
  static KROLocale* createLocale(const KROString& language, const KROString& country);
  // locale becomes the default (taken over); the previous one is deleted.
  static KROLocale* setDefaultLocale(KROLocale* locale);
  static short setDefaultLocale(const KROString& language, const KROString& country);  // 0 or -2
  // The default locale; made from ICU's default locale on first use. Owned by
  // the table: do not keep it across a setDefaultLocale call.
  static KROLocale* getDefaultLocale();

  // Tables behind the defaults, keyed by 42 (the process).
  static std::map<int, UConverter*>& cvThread2Converter();
  static std::map<int, KROLocale*>& cvThread2Locale();
  static UConverter* cvUTF8Converter;

  KROStringRep* getRep() const { return rep; }  // for tests and diagnostics

 private:
  mutable KROStringRep* rep;  // never null

  void makeUnique() const;                 // copy-on-write
  void takeRep(KROStringRep* r);           // release the current rep, take r
  UChar* editUnits(unsigned int units);    // host UTF-16 form with room for units
  void repFromCache(UConverter* conv);     // rebuild the local text from UTF-16
  void setUnitsFromCache(unsigned int units);
  void initFromUnits(const UChar* units, unsigned int n, bool swap, UConverter& conv);
  const UChar* asUTF16Order(UConverter& conv, bool host) const;
};

bool operator==(const KROString& a, const KROString& b);
bool operator!=(const KROString& a, const KROString& b);
bool operator<(const KROString& a, const KROString& b);
KROString operator+(const KROString& a, const char* b);
KROString operator+(const KROString& a, const KROString& b);

std::ostream& operator<<(std::ostream& out, const KROString& s);
std::istream& operator>>(std::istream& in, KROString& s);
std::istream& getline(std::istream& in, KROString& s, char delimiter = '\n');

#include "libdatacore/foundation/KROLocale.h"
#include "libdatacore/foundation/KROUESCAPE.h"
#include "libdatacore/foundation/KROLangContext.h"

#endif  // KRO_FOUNDATION_KROSTRING_H
