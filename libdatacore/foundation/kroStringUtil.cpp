// C-string and number-text utilities.
#include "libdatacore/foundation/kroStringUtil.h"

#include <cerrno>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include "libdatacore/foundation/KROString.h"

// Character classes, by unsigned byte value:
// 0 other, 1 blank (tab, LF, CR, space), 2 digit, 3 'E'/'e', 4 '+', 5 '-',
// 6 decimal point, 7 NUL.
const int kroSTRCType[256] = {
    7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 5, 6, 0,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

const int kroSTRAllType[256] = {
    7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 6, 5, 6, 0,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Rows: states 0 start, 1 after sign, 2 integer digits, 3 after point,
// 4 fraction digits, 5 after exponent letter, 6 after exponent sign,
// 7 exponent digits, 8 point without integer digits, 9 trailing blanks.
// Columns: the classes above. 10 accepts, 33 rejects.
const int kroSTRCNextState[10][8] = {
    {33, 0, 2, 33, 1, 1, 8, 33},
    {33, 33, 2, 33, 33, 33, 8, 33},
    {33, 9, 2, 5, 33, 33, 3, 10},
    {33, 9, 4, 5, 33, 33, 33, 10},
    {33, 9, 4, 5, 33, 33, 33, 10},
    {33, 33, 7, 33, 6, 6, 33, 33},
    {33, 33, 7, 33, 33, 33, 33, 33},
    {33, 9, 7, 33, 33, 33, 33, 10},
    {33, 33, 4, 33, 33, 33, 33, 33},
    {33, 9, 33, 33, 33, 33, 33, 10},
};

const int kroSTRCNextAction[10][8] = {
    {0, 0, 2, 0, 0, 1, 0, 0},
    {0, 0, 2, 0, 0, 0, 0, 0},
    {0, 0, 2, 0, 0, 0, 0, 0},
    {0, 0, 3, 0, 0, 0, 0, 0},
    {0, 0, 3, 0, 0, 0, 0, 0},
    {0, 0, 5, 0, 0, 4, 0, 0},
    {0, 0, 5, 0, 0, 0, 0, 0},
    {0, 0, 5, 0, 0, 0, 0, 0},
    {0, 0, 3, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

void kroRemoveTrailingBlanks(char* s) {
  if (!s) return;
  size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') --n;
  s[n] = '\0';
}

void kroRemoveTrailingBlanksLen(char* s, long n) {
  if (!s || n < 0) return;
  long end = n;
  while (end > 0 && s[end - 1] == ' ') --end;
  s[end] = '\0';
}

int kroIsNullOrOnlyBlanks(const char* s) {
  if (!s || !*s) return 1;
  size_t n = std::strlen(s);
  UConverter* conv = KROString::getDefaultConverter();
  // ASCII text in an ASCII-based code page needs no conversion.
  UConverterType type = conv ? ucnv_getType(conv) : UCNV_UNSUPPORTED_CONVERTER;
  if (type == UCNV_UTF8 || type == UCNV_LATIN_1 || type == UCNV_US_ASCII) {
    bool ascii = true;
    for (size_t i = 0; i < n && ascii; ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80)
        ascii = false;
      else if (c != 0x20 && !u_isWhitespace(c))
        return 0;
    }
    if (ascii) return 1;
  }
  std::vector<UChar> units;
  if (conv) {
    UErrorCode st = U_ZERO_ERROR;
    int32_t need = ucnv_toUChars(conv, nullptr, 0, s, static_cast<int32_t>(n), &st);
    if (st != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(st)) need = 0;
    units.resize(static_cast<size_t>(need) + 1);
    st = U_ZERO_ERROR;
    need = ucnv_toUChars(conv, units.data(), need + 1, s, static_cast<int32_t>(n), &st);
    if (U_FAILURE(st)) need = 0;
    units.resize(static_cast<size_t>(need));
  } else {
    for (size_t i = 0; i < n; ++i) units.push_back(static_cast<unsigned char>(s[i]));
  }
  int32_t len = static_cast<int32_t>(units.size());
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U16_NEXT(units.data(), i, len, c);
    if (c != 0x20 && !u_isWhitespace(c)) return 0;
  }
  return 1;
}

char* kroNewStr(const char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s);
  char* r = new char[n + 1];
  std::memcpy(r, s, n + 1);
  return r;
}

int kroStringToInteger(const char* s, int& ok) {
  ok = 0;
  if (!s) return 0;
  errno = 0;
  char* end = nullptr;
  double d = std::strtod(s, &end);
  bool rangeError = errno == ERANGE;
  errno = 0;
  long l = std::strtol(s, nullptr, 10);
  bool intRange = errno != ERANGE && l >= INT_MIN && l <= INT_MAX;
  int value = l < INT_MIN ? INT_MIN : l > INT_MAX ? INT_MAX : static_cast<int>(l);
  if (!rangeError && intRange && kroIsNullOrOnlyBlanks(end) &&
      d - static_cast<double>(value) == 0.0)
    ok = 1;
  return value;
}

double kroStringToReal(const char* s, int& ok) {
  ok = 0;
  if (!s) return 0.0;
  errno = 0;
  char* end = nullptr;
  double d = std::strtod(s, &end);
  if (errno != ERANGE && kroIsNullOrOnlyBlanks(end)) ok = 1;
  return d;
}

namespace {

// Largest double as the system writes it with 16 significant digits.
const char kMaxDigits[] = "1797693134862316";
const long long kMaxDecimalExponent = 308;

// Value of a text that the automaton accepted, from its pieces: sign,
// integer digits, fraction digits, exponent sign and digits.
double exactValue(bool negative, const std::string& intDigits, const std::string& fracDigits,
                  bool expNegative, const std::string& expDigits, int& ok) {
  std::string text;
  if (negative) text += '-';
  text += intDigits.empty() ? std::string("0") : intDigits;
  if (!fracDigits.empty()) text += '.' + fracDigits;
  // Exponent with saturation: beyond any double's range either way.
  long long exp = 0;
  for (char c : expDigits) {
    exp = exp * 10 + (c - '0');
    if (exp > 1000000000LL) exp = 1000000000LL;
  }
  if (expNegative) exp = -exp;
  text += 'e' + std::to_string(exp);

  double value = 0.0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  ok = 1;
  if (res.ec != std::errc::result_out_of_range) return value;

  // Out of range: find the decimal order of magnitude of the first
  // significant digit and the significant digits themselves.
  std::string digits = intDigits + fracDigits;
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return negative ? -0.0 : 0.0;
  long long order = static_cast<long long>(intDigits.size()) - 1 - static_cast<long long>(first) + exp;
  if (order < 0) return negative ? -0.0 : 0.0;  // too small: signed zero
  std::string sig = digits.substr(first);
  size_t last = sig.find_last_not_of('0');
  sig.resize(last + 1);
  bool withinMax = false;
  if (order < kMaxDecimalExponent) {
    withinMax = true;
  } else if (order == kMaxDecimalExponent) {
    std::string maxDigits(kMaxDigits);
    size_t n = std::max(sig.size(), maxDigits.size());
    sig.resize(n, '0');
    maxDigits.resize(n, '0');
    withinMax = sig <= maxDigits;
  }
  if (withinMax) return negative ? -DBL_MAX : DBL_MAX;
  ok = 0;
  return negative ? -HUGE_VAL : HUGE_VAL;
}

double automatonInPieces(const char* s, int& ok, const int* classes) {
  ok = 0;
  if (!s) return 0.0;
  double integer = 0.0, fraction = 0.0, scale = 0.1, exponent = 0.0;
  double mantissaSign = 1.0, exponentSign = 1.0;
  std::string intDigits, fracDigits, expDigits;
  int state = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  while (state < 10) {
    unsigned char c = *p;
    int cls = classes[c];
    int action = kroSTRCNextAction[state][cls];
    state = kroSTRCNextState[state][cls];
    int digit = c - '0';
    switch (action) {
      case 1: mantissaSign = -1.0; break;
      case 2: integer = integer * 10.0 + digit; intDigits += static_cast<char>(c); break;
      case 3: fraction += digit * scale; scale *= 0.1; fracDigits += static_cast<char>(c); break;
      case 4: exponentSign = -1.0; break;
      case 5: exponent = exponent * 10.0 + digit; expDigits += static_cast<char>(c); break;
      default: break;
    }
    if (c == '\0') break;  // the end class always stops the automaton
    ++p;
  }
  if (state != 10) {
    ok = 0;
    return mantissaSign * (integer + fraction) * std::pow(10.0, exponentSign * exponent);
  }
  return exactValue(mantissaSign < 0, intDigits, fracDigits, exponentSign < 0, expDigits, ok);
}

// The automaton in one tight pass: a number written plainly (no '+' before
// it, '.' as its point) that from_chars reads whole within the range of a
// double is the correctly rounded value at once; any other text is read
// again in pieces, which gives the same value where both apply.
double automaton(const char* s, int& ok, const int* classes) {
  if (!s) return automatonInPieces(s, ok, classes);
  const char* p = s;
  int state = 0;
  bool plain = true;
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const int cls = classes[c];
    if ((cls == 4 && state == 0) || (cls == 6 && c != '.')) plain = false;
    state = kroSTRCNextState[state][cls];
    if (state >= 10 || c == '\0') break;
    ++p;
  }
  if (state == 10 && plain) {
    // Accepted: p is on the NUL; the number lies between the blanks.
    const char* begin = s;
    while (classes[static_cast<unsigned char>(*begin)] == 1) ++begin;
    const char* end = p;
    while (end > begin && classes[static_cast<unsigned char>(end[-1])] == 1) --end;
    double value = 0.0;
    auto res = std::from_chars(begin, end, value);
    if (res.ec == std::errc() && res.ptr == end) {
      ok = 1;
      return value;
    }
  }
  return automatonInPieces(s, ok, classes);
}

}  // namespace

namespace {

const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool quickBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline unsigned digitOf(unsigned char c) { return static_cast<unsigned>(c) - '0'; }

// Eight digit bytes at once (bytes in memory order, least significant byte
// first): whether all eight are '0' to '9', and their value.
inline uint64_t loadEight(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline bool eightDigits(uint64_t v) {
  return (((v & 0xF0F0F0F0F0F0F0F0ull) | (((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
          0x3333333333333333ull);
}
inline uint64_t valueOfEight(uint64_t v) {
  v = ((v & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
  return ((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const bool kEightAtOnce = true;
#else
const bool kEightAtOnce = false;
#endif

// Appends the digits at p to w (wrapping: the caller counts the digits and
// refuses too many), eight at a time where a bounded text has eight bytes
// left.
template <bool Bounded>
inline const unsigned char* addDigits(const unsigned char* p, const unsigned char* end, uint64_t& w) {
  if (Bounded && kEightAtOnce) {
    while (end - p >= 8) {
      const uint64_t v = loadEight(p);
      if (!eightDigits(v)) break;
      w = w * 100000000u + valueOfEight(v);
      p += 8;
    }
  }
  while ((!Bounded || p != end) && digitOf(*p) < 10) w = w * 10 + digitOf(*p++);
  return p;
}

// The common number texts in one pass without the automaton:
//   [blanks] [+|-] digits [point [digits]] [(e|E) [+|-] digits] [blanks]
//   [blanks] [+|-] point digits [(e|E) [+|-] digits] [blanks]
// with at most 19 significant digits making an integer w of at most 2^53
// and a decimal exponent e within [-22, 22]. Both w and 10^|e| are exact
// doubles, so w * 10^e or w / 10^-e is one rounding of the exact value: the
// correctly rounded double the automaton gives. Any other text (which the
// automaton may still accept) gives false. A bounded text ends at end (a
// NUL before it is a byte that stops the reading); else at its NUL.
template <bool Bounded>
bool quickValue(const unsigned char* p, const unsigned char* end, bool commaPoint, double& value) {
  // Whether a byte is left; the NUL of an unbounded text is never a digit,
  // point, sign, letter or blank, so the tests of those stop on it too.
  auto more = [end](const unsigned char* q) { return !Bounded || q != end; };
  while (more(p) && quickBlank(*p)) ++p;
  if (!more(p)) return false;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  const unsigned char* const first = p;
  while (more(p) && *p == '0') ++p;  // leading zeros
  const unsigned char* const digits = p;
  uint64_t w = 0;
  p = addDigits<Bounded>(p, end, w);
  long significant = p - digits;
  bool any = p != first;
  long exponent = 0;
  if (more(p) && (*p == '.' || (commaPoint && *p == ','))) {
    ++p;
    const unsigned char* const fraction = p;
    if (w == 0) {
      while (more(p) && *p == '0') ++p;  // zeros before the first significant digit
    }
    const unsigned char* const fractionDigits = p;
    p = addDigits<Bounded>(p, end, w);
    significant += p - fractionDigits;
    exponent = -(p - fraction);
    any = any || p != fraction;
  }
  if (!any || significant > 19) return false;
  if (more(p) && (*p == 'e' || *p == 'E')) {
    ++p;
    bool expNegative = false;
    if (more(p) && (*p == '-' || *p == '+')) {
      expNegative = *p == '-';
      ++p;
    }
    const unsigned char* const expDigits = p;
    long e = 0;
    while (more(p) && digitOf(*p) < 10) {
      e = e * 10 + digitOf(*p++);
      if (e > 1000) return false;
    }
    if (p == expDigits) return false;
    exponent += expNegative ? -e : e;
  }
  while (more(p) && quickBlank(*p)) ++p;
  if (Bounded ? p != end : *p != '\0') return false;
  if (w > (uint64_t{1} << 53) || exponent < -22 || exponent > 22) return false;
  const double m = static_cast<double>(w);
  const double v = exponent >= 0 ? m * kPowersOfTen[exponent] : m / kPowersOfTen[-exponent];
  value = negative ? -v : v;
  return true;
}

// The plainest texts, as numbers are mostly written: [-] digits [. digits]
// and nothing around them, at most 19 digits in all. The digits make the
// integer quickValue makes and the digits after the point its exponent, so
// where this gives a value (w within 2^53, at most 22 digits after the
// point) it is the one quickValue gives; any other text gives false.
inline bool plainDecimal(const char* s, double& value) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  const bool negative = *p == '-';
  p += negative;
  const unsigned char* const first = p;
  uint64_t w = 0;
  while (digitOf(*p) < 10) w = w * 10 + digitOf(*p++);
  const unsigned char* const point = p;
  long fraction = 0;
  if (*p == '.') {
    ++p;
    const unsigned char* const digits = p;
    while (digitOf(*p) < 10) w = w * 10 + digitOf(*p++);
    fraction = p - digits;
  }
  const long all = (point - first) + fraction;
  if (*p != '\0' || all == 0 || all > 19 || w > (uint64_t{1} << 53)) return false;
  const double m = static_cast<double>(w);
  const double v = fraction == 0 ? m * kPowersOfTen[0] : m / kPowersOfTen[fraction];
  value = negative ? -v : v;
  return true;
}

// A NUL-terminated number text: the plain and the quick readings first,
// the automaton of the given character classes for everything else.
double realOfText(const char* s, int& ok, bool all, const int* classes) {
  double value = 0.0;
  if (s != nullptr && plainDecimal(s, value)) {
    ok = 1;
    return value;
  }
  if (s != nullptr &&
      quickValue<false>(reinterpret_cast<const unsigned char*>(s), nullptr, all, value)) {
    ok = 1;
    return value;
  }
  return automaton(s, ok, classes);
}

}  // namespace

double kroStringToRealC(const char* s, int& ok) { return realOfText(s, ok, false, kroSTRCType); }

double kroStringToRealAll(const char* s, int& ok) {
  return realOfText(s, ok, true, kroSTRAllType);
}

bool kroStringToRealAllQuick(const char* begin, const char* end, double& value) {
  return begin != nullptr && end != nullptr && begin < end &&
         quickValue<true>(reinterpret_cast<const unsigned char*>(begin),
                          reinterpret_cast<const unsigned char*>(end), true, value);
}

namespace {

std::string format(const char* fmt, int precision, double value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, fmt, precision, value);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(&big[0], big.size(), fmt, precision, value);
  big.resize(static_cast<size_t>(n));
  return big;
}

}  // namespace

// The width-fitting loop shared by kroRealToString and KROString::fromRealC:
// "%.*g" first, "%.*f" when it is shorter, lowering the precision by 1 while
// the text is close to the width and by 2 while it is far from it.
static bool kroRealToText(double value, long precision, long width, std::string& out) {
  out.clear();
  if (width < 0) return false;
  long p = (precision < 0 || precision >= 100) ? 100 : precision;
  if (p > width) p = width;
  std::string text;
  long n;
  do {
    text = format("%.*g", static_cast<int>(p), value);
    n = static_cast<long>(text.size());
    if (n > width) {
      std::string f = format("%.*f", static_cast<int>(p), value);
      if (static_cast<long>(f.size()) < n) {
        text.swap(f);
        n = static_cast<long>(text.size());
      }
    }
    if (n - width < 3) {  // n < width + 3, without overflow for a huge width
      if (n > width) p -= 1;
    } else {
      p -= 2;
    }
  } while (n > width && p >= 1);
  if (n > width) return false;
  out.swap(text);
  return true;
}

int kroRealToString(double value, long precision, long width, char* dst) {
  std::string text;
  bool fits = kroRealToText(value, precision, width, text);
  if (!dst || width < 0) return fits ? 1 : 0;
  std::memcpy(dst, text.c_str(), text.size() + 1);
  return fits ? 1 : 0;
}

int kroRealToStringC(double value, long precision, long width, char* dst) {
  int rc = kroRealToString(value, precision, width, dst);
  if (rc && dst) {
    char* comma = std::strchr(dst, ',');
    char* point = std::strchr(dst, '.');
    if (comma && (!point || comma < point)) *comma = '.';
  }
  return rc;
}

// Texts that go into the document must be characters the document may
// hold: well-formed UTF-8 (no lone continuation byte, no cut, overlong or
// surrogate form, nothing above U+10FFFF) without the characters XML 1.0
// forbids (controls other than TAB, LF and CR, U+FFFE and U+FFFF). A NUL
// byte is such a control; it would also cut the text short.
bool kroIsDocumentText(const char* text, size_t n) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
      ++i;
      continue;
    }
    size_t len;
    unsigned long cp;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;  // overlong below U+0800
      if (c == 0xED) hi = 0x9F;  // surrogates U+D800..U+DFFF
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;  // overlong below U+10000
      if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      return false;  // continuation byte, C0/C1 overlong lead, F5..FF
    }
    if (n - i < len) return false;
    if (s[i + 1] < lo || s[i + 1] > hi) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (cp == 0xFFFE || cp == 0xFFFF) return false;
    i += len;
  }
  return true;
}

bool kroIsDocumentText(const char* text) {
  return text == nullptr || kroIsDocumentText(text, std::strlen(text));
}
