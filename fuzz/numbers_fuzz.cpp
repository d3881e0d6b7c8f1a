// The number text functions on any text (up to its first NUL).
//
// kroStringToRealC and kroStringToRealAll are held against the grammar of
// their header and against strtod in the "C" locale: an accepted text reads
// as the double strtod gives for it (blanks and a leading '+' removed, a
// comma made a point), bit for bit, so a signed zero keeps its sign; where
// strtod overflows, a magnitude up to 1.797693134862316e+308 reads as the
// largest double with ok 1 and a larger one as +-HUGE_VAL with ok 0. The
// integer reader is checked to accept only what strtod reads as that same
// integer; the writers are checked to keep to their width. No seeds: the
// dictionary holds the pieces of number texts and the values at the ends of
// the range.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "libdatacore/foundation/KROString.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

locale_t cLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool isBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text that strtod is to read when s is one number as the automaton
// takes it, or false when it is none:
//   [blanks] [+|-] ( digits [. [digits]] | . digits ) [(e|E) [+|-] digits] [blanks]
bool numberText(const std::string& s, bool commaIsPoint, std::string& forStrtod) {
  size_t i = 0, n = s.size();
  forStrtod.clear();
  while (i < n && isBlank(s[i])) ++i;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') forStrtod += '-';
    ++i;
  }
  size_t digits = 0;
  while (i < n && isDigit(s[i])) forStrtod += s[i++], ++digits;
  if (i < n && (s[i] == '.' || (commaIsPoint && s[i] == ','))) {
    forStrtod += '.';
    ++i;
    while (i < n && isDigit(s[i])) forStrtod += s[i++], ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    forStrtod += s[i++];
    if (i < n && (s[i] == '+' || s[i] == '-')) forStrtod += s[i++];
    size_t expDigits = 0;
    while (i < n && isDigit(s[i])) forStrtod += s[i++], ++expDigits;
    if (expDigits == 0) return false;
  }
  while (i < n && isBlank(s[i])) ++i;
  return i == n;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void checkReal(const std::string& s, bool commaIsPoint) {
  int ok = -1;
  double value = commaIsPoint ? kroStringToRealAll(s.c_str(), ok) : kroStringToRealC(s.c_str(), ok);
  std::string t;
  if (!numberText(s, commaIsPoint, t)) {
    KRO_FUZZ_CHECK(ok == 0);
    return;
  }
  double expected = strtod_l(t.c_str(), nullptr, cLocale());
  if (!std::isinf(expected)) {
    KRO_FUZZ_CHECK(ok == 1);
    KRO_FUZZ_CHECK(sameBits(value, expected));
    return;
  }
  // Beyond the largest double. A long double holds the text's magnitude
  // closely enough to tell it from the bound, except where both round to
  // the same long double: there either answer is right.
  static const long double bound = strtold_l("1.797693134862316e308", nullptr, cLocale());
  long double magnitude = std::fabs(strtold_l(t.c_str(), nullptr, cLocale()));
  bool negative = t[0] == '-';
  bool saturates = value == (negative ? -DBL_MAX : DBL_MAX) && ok == 1;
  bool overflows = value == (negative ? -HUGE_VAL : HUGE_VAL) && ok == 0;
  if (magnitude < bound)
    KRO_FUZZ_CHECK(saturates);
  else if (magnitude > bound)
    KRO_FUZZ_CHECK(overflows);
  else
    KRO_FUZZ_CHECK(saturates || overflows);
}

void checkInteger(const std::string& s) {
  int ok = -1;
  int value = kroStringToInteger(s.c_str(), ok);
  KRO_FUZZ_CHECK(ok == 0 || ok == 1);
  if (ok) KRO_FUZZ_CHECK(static_cast<double>(value) == strtod_l(s.c_str(), nullptr, cLocale()));
  KROString text(s.c_str());
  text.asSmallInt(ok);
  text.asNumber(ok);
}

// Writes value at widths and precisions taken from the text's length.
void checkWriters(double value, size_t seed) {
  long width = static_cast<long>(seed % 40);
  long precision = static_cast<long>(seed / 40 % 120) - 10;
  char dst[64];
  std::memset(dst, 'x', sizeof dst);
  int rc = kroRealToString(value, precision, width, dst);
  size_t len = std::strlen(dst);
  KRO_FUZZ_CHECK(static_cast<long>(len) <= width);
  KRO_FUZZ_CHECK(rc == 1 || len == 0);
  rc = kroRealToStringC(value, precision, width, dst);
  KRO_FUZZ_CHECK(static_cast<long>(std::strlen(dst)) <= width);
  (void)rc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The functions read C strings: the text ends at the first NUL.
  std::string s(reinterpret_cast<const char*>(data), size);
  s.resize(std::strlen(s.c_str()));

  checkReal(s, false);
  checkReal(s, true);
  checkInteger(s);

  int ok = 0;
  double value = kroStringToReal(s.c_str(), ok);
  kroIsNullOrOnlyBlanks(s.c_str());
  checkWriters(value, size);
  return 0;
}
