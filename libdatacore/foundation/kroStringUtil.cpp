// C-string and number-text utilities.
#include "libdatacore/foundation/kroStringUtil.h"

#include <cerrno>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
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

double kroStringToRealC(const char* s, int& ok) { return automaton(s, ok, kroSTRCType); }

double kroStringToRealAll(const char* s, int& ok) { return automaton(s, ok, kroSTRAllType); }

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
