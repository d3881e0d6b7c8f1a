/*
 * Tests the conversions between text and numbers and some small helpers for blanks and string
 * copies. The readers return the value and report through ok whether the text was acceptable, so
 * both are checked, refused texts included. Accuracy is judged against strtod, and where signed
 * zeros matter by signbit or by comparing bits. The quick reader works on a range without a
 * terminator and may decline a text, but when it accepts one it must give the same bits as the
 * general reader.
 */
#include "libdatacore/foundation/kroStringUtil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>

namespace {

struct RealCase {
  const char* text;
  int ok;
  double value;  // checked only when ok
};

// The refused texts mark the limits of the grammar: an exponent needs digits, blanks may surround
// the number but not split it, and vertical tab and form feed do not count as blanks.
TEST(kroStringToRealC, AutomatonAcceptsExactlyOneNumberInBlanks) {
  const RealCase cases[] = {
      {" -1.5e3 ", 1, -1500.0}, {"5.", 1, 5.0},       {".5", 1, 0.5},    {"+.5", 1, 0.5},
      {"\t7\r\n", 1, 7.0},      {"1E+2", 1, 100.0},   {"-0", 1, -0.0},   {"2e-3", 1, 0.002},
      {".", 0, 0},              {"1e", 0, 0},         {"- 5", 0, 0},     {"1 2", 0, 0},
      {"1,5", 0, 0},            {"", 0, 0},           {"   ", 0, 0},     {"1.5x", 0, 0},
      {"1\v", 0, 0},            {"1\f", 0, 0},        {"+-1", 0, 0},     {"1e+", 0, 0},
      {"1.2.3", 0, 0},          {"nan", 0, 0},        {"inf", 0, 0},     {"0x10", 0, 0},
      {"1e5.", 0, 0},           {"e5", 0, 0},
  };
  for (const RealCase& c : cases) {
    // Starting from -1, which is neither answer, exposes a call that leaves ok untouched.
    int ok = -1;
    double v = kroStringToRealC(c.text, ok);
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    if (c.ok && ok) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
      // -0.0 == 0.0 holds, so the sign needs a check of its own.
      EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << '"' << c.text << '"';
    }
  }
  int ok = 1;
  EXPECT_EQ(kroStringToRealC(nullptr, ok), 0.0);
  EXPECT_EQ(ok, 0);
}

// Digit runs of every length around the groups read at once, with a byte
// next to the digit range ('/', ':') or far from it put at every place:
// the runs read as strtod reads them, every text with such a byte is
// refused.
TEST(kroStringToRealC, DigitRunsAndForeignBytesAtEveryPlace) {
  for (int n = 1; n <= 19; ++n) {
    std::string digits;
    // The step of 7 modulo 9 gives 1, 8, 6, 4, 2, 9, 7, 5, 3 and then repeats. Neighbouring digits
    // differ and none is zero, so a swapped or dropped digit changes the value.
    for (int d = 0; d < n; ++d) digits += static_cast<char>('1' + (d * 7) % 9);
    // The last form splits the run in the middle: five digits give "186.42", and a single one
    // gives "1." with nothing after the point.
    for (const std::string& text : {digits, "-" + digits, "0." + digits, digits + ".5",
                                    digits.substr(0, (n + 1) / 2) + "." + digits.substr((n + 1) / 2)}) {
      int ok = 0;
      const double v = kroStringToRealC(text.c_str(), ok);
      EXPECT_EQ(ok, 1) << text;
      EXPECT_EQ(v, std::strtod(text.c_str(), nullptr)) << text;
      for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') continue;
        // 0xb3 is the digit '3' with its top bit set, so a test that ignores that bit would
        // wrongly take it for a digit.
        for (char foreign : {'/', ':', 'a', '\x7f', '\xb3', '\xf9'}) {
          std::string bad = text;
          bad[at] = foreign;
          ok = -1;
          kroStringToRealC(bad.c_str(), ok);
          EXPECT_EQ(ok, 0) << bad;
          ok = -1;
          kroStringToRealAll(bad.c_str(), ok);
          EXPECT_EQ(ok, 0) << bad;
        }
      }
    }
  }
}

TEST(kroStringToRealC, ValueOfRejectedTextIsWhatWasReadSoFar) {
  int ok = 1;
  EXPECT_DOUBLE_EQ(kroStringToRealC("1.5x", ok), 1.5);
  EXPECT_EQ(ok, 0);
}

TEST(kroStringToRealC, ValuesAreCorrectlyRounded) {
  int ok = 0;
  EXPECT_EQ(kroStringToRealC("0.3", ok), 0.3);
  // DBL_MIN is the smallest normal double, where a slightly wrong rounding would slip into the
  // subnormal numbers.
  EXPECT_EQ(kroStringToRealC("2.2250738585072014e-308", ok), DBL_MIN);
  EXPECT_EQ(ok, 1);
  // Every double written with 17 significant digits reads back as itself,
  // and the 16-digit texts the system writes as the nearest double.
  const double values[] = {0.1, 1.0 / 3.0, 123456.789, 6.02214076e23, 4.9e-324, DBL_MAX,
                           -7.77e-301, 1e22, 9007199254740993.0};
  for (double v : values) {
    for (int digits : {16, 17}) {
      char buf[64];
      // "%e" prints one digit before the point, so a precision of digits - 1 gives that many
      // significant digits.
      std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
      double expected = std::strtod(buf, nullptr);
      double got = kroStringToRealC(buf, ok);
      // Sixteen digits round DBL_MAX up to 1.797693134862316e+308, which strtod turns into
      // infinity but the reader takes as DBL_MAX.
      if (digits == 16 && v == DBL_MAX) expected = DBL_MAX;  // see the range test
      EXPECT_EQ(got, expected) << buf;
      EXPECT_EQ(ok, 1) << buf;
      // Seventeen significant digits identify a double uniquely; sixteen need not, so there only
      // agreement with strtod is required.
      if (digits == 17) {
        EXPECT_EQ(got, v) << buf;
      }
    }
  }
}

TEST(kroStringToRealC, RangeEnds) {
  // The upper end is the 16-digit text of DBL_MAX, however it is written; a slightly larger
  // 1.7976931348623161e308 is refused with HUGE_VAL. Underflow is not an error and gives a zero
  // that keeps its sign.
  struct {
    const char* text;
    int ok;
    double value;
  } cases[] = {
      {"1.797693134862316e+308", 1, DBL_MAX},
      {"-1.797693134862316e308", 1, -DBL_MAX},
      {"179769313486231600000e288", 1, DBL_MAX},
      {"1.7976931348623161e308", 0, HUGE_VAL},
      {"-1e309", 0, -HUGE_VAL},
      {"1e99999999999999999999", 0, HUGE_VAL},
      {"1e-400", 1, 0.0},
      {"-1e-400", 1, -0.0},
      {"0.0000e99999", 1, 0.0},
      {"1e-99999999999999999999", 1, 0.0},
  };
  for (const auto& c : cases) {
    int ok = -1;
    double v = kroStringToRealC(c.text, ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
  }
}

TEST(kroStringToRealAll, CommaIsAPointToo) {
  int ok = 0;
  EXPECT_EQ(kroStringToRealAll("1,5", ok), 1.5);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(kroStringToRealAll(" -0,25e1 ", ok), -2.5);
  EXPECT_EQ(ok, 1);
  // The second comma counts as a second decimal point and makes the text invalid.
  kroStringToRealAll("1,5,", ok);
  EXPECT_EQ(ok, 0);
}

// strtod in the "C" locale on the text with a comma made a point: the value
// an accepted number text must read as, bit for bit.
double cValue(std::string text) {
  // Created once and kept for the whole run. strtod_l with this locale expects a point, whatever
  // locale the process has set.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  for (char& ch : text) {
    if (ch == ',') ch = '.';
  }
  return strtod_l(text.c_str(), nullptr, c);
}

// Equal bits are stricter than ==, which would let -0.0 pass for 0.0. memcpy reads them without
// breaking the aliasing rules.
uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The quick reading of a text range takes the plain numbers and leaves every
// other text to kroStringToRealAll, which accepts or refuses it as before.
TEST(kroStringToRealAll, QuickReadingOfPlainNumbers) {
  // The quick cases stay where a double is exact: digits read as an integer up to 2^53 =
  // 9007199254740992, and powers of ten up to 22. So 47.39284718293847 is quick, while
  // 98.39284718293847, whose digits exceed 2^53, is not. 18446744073709551617 is 2^64 + 1 and
  // would wrap to 1 in 64 bits. Leading zeros do not count against the limit, but a long run of
  // trailing zeros does.
  const struct {
    const char* text;
    bool quick;
    int ok;  // of kroStringToRealAll
  } cases[] = {
      {"0", true, 1},          {"-0", true, 1},          {"+0.000", true, 1},
      {"1.5", true, 1},        {"1,5", true, 1},         {" \t\r\n-2.25e3 \n", true, 1},
      {"5.", true, 1},         {".5", true, 1},          {"+.5e-3", true, 1},
      {"0.05", true, 1},       {"36.85000000000001", true, 1},
      {"47.39284718293847", true, 1},                    {"9007199254740992", true, 1},
      {"123456789.0123456", true, 1},                    {"1e22", true, 1},
      {"1e-22", true, 1},      {"0.0000000000000000000001", true, 1},
      {"00000000000000000000000000001.5", true, 1},      {"1E+005", true, 1},
      // Accepted, read by the general reader.
      {"9007199254740993", false, 1},                    {"98.39284718293847", false, 1},
      {"12345678901234567890", false, 1},                {"1e23", false, 1},
      {"18446744073709551617", false, 1},                {"1844674407370955161.7", false, 1},
      {"1e-23", false, 1},     {"0.1e-22", false, 1},    {"1e400", false, 0},
      {"-1e400", false, 0},    {"1e-400", false, 1},     {"1.797693134862316e308", false, 1},
      {"1.5000000000000000000000", false, 1},            {"1e0000000000000000001", true, 1},
      // Refused.
      {"", false, 0},          {" ", false, 0},          {"+", false, 0},
      {"-", false, 0},         {".", false, 0},          {"-.", false, 0},
      {".e1", false, 0},       {"1e", false, 0},         {"1e+", false, 0},
      {"1 2", false, 0},       {"- 1", false, 0},        {"1e -5", false, 0},
      {"1,5,", false, 0},      {"1.5.", false, 0},       {"0x10", false, 0},
      {"inf", false, 0},       {"nan", false, 0},        {"1\v", false, 0},
      {"\f1", false, 0},      {"1d", false, 0},         {"1&amp;", false, 0},
      {"++1", false, 0},       {"1e5x", false, 0},       {"\xc3\xa9", false, 0},
  };
  for (const auto& c : cases) {
    const std::string text(c.text);
    int ok = -1;
    const double all = kroStringToRealAll(c.text, ok);
    EXPECT_EQ(c.ok, ok) << text;
    if (ok == 1 && c.ok == 1) {
      // strtod overflows on the 16-digit text of DBL_MAX, which the reader accepts as DBL_MAX.
      const double expected = std::isinf(cValue(text)) ? DBL_MAX : cValue(text);  // the range end
      EXPECT_EQ(bitsOf(expected), bitsOf(all)) << text;
    }
    // The range is read without its NUL: a text with bytes after it.
    const std::string padded = text + "9</column>";
    // An arbitrary starting value: when the quick reader declines, the output must still hold it.
    // The padding starts with a digit, so reading past the end would turn 1.5 into 1.59.
    double quick = 12345.0;
    EXPECT_EQ(c.quick, kroStringToRealAllQuick(padded.data(), padded.data() + text.size(), quick))
        << text;
    if (c.quick) {
      EXPECT_EQ(bitsOf(all), bitsOf(quick)) << text;
    } else {
      EXPECT_EQ(12345.0, quick) << text;
    }
  }
  double v = 0.0;
  EXPECT_FALSE(kroStringToRealAllQuick(nullptr, nullptr, v));
  // An octal escape takes at most three digits, so this is '1', a NUL and '2'. The NUL lies inside
  // the range and must be refused as a foreign byte, not taken as the end.
  const char nul[] = "1\0002";
  EXPECT_FALSE(kroStringToRealAllQuick(nul, nul + 3, v));
}

// Plain decimal texts of up to 19 digits and exponents around the quick
// range read as strtod reads them, through both forms.
TEST(kroStringToRealAll, PlainNumbersAreCorrectlyRounded) {
  // The fixed seed and the generator's standardised sequence give the same texts on each run, so a
  // failure can be repeated.
  std::mt19937_64 random(20261226u);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 19);
    std::string text = random() % 3 == 0 ? "-" : "";
    // A position equal to digits is never reached in the loop and yields a text without a point;
    // position 0 yields one that starts with it.
    const int point = static_cast<int>(random() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += random() % 2 ? '.' : ',';
      text += static_cast<char>('0' + random() % 10);
    }
    // Exponents run from -30 to 30, on both sides of the quick reader's limit.
    if (random() % 2) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    int ok = 0;
    const double all = kroStringToRealAll(text.c_str(), ok);
    ASSERT_EQ(1, ok) << text;
    ASSERT_EQ(bitsOf(cValue(text)), bitsOf(all)) << text;
    double quick = 0.0;
    if (kroStringToRealAllQuick(text.data(), text.data() + text.size(), quick)) {
      ASSERT_EQ(bitsOf(all), bitsOf(quick)) << text;
    }
  }
}

// A refused text still returns a value: the integer read so far, as in "12.5" giving 12, or the
// nearest int limit on overflow. A fraction of zero is accepted. An empty or blank text is a valid
// 0, whereas a null pointer is refused.
TEST(kroStringToInteger, Cases) {
  struct {
    const char* text;
    int ok;
    int value;
  } cases[] = {
      {"12", 1, 12},      {" 12 ", 1, 12},     {"12.0", 1, 12},        {"-7", 1, -7},
      {"12.5", 0, 12},    {"1e3", 0, 1},       {"12x", 0, 12},         {"", 1, 0},
      {"  ", 1, 0},       {"abc", 0, 0},       {"2147483647", 1, 2147483647},
      {"2147483648", 0, 2147483647},           {"-99999999999", 0, -2147483647 - 1},
  };
  for (const auto& c : cases) {
    int ok = -1;
    EXPECT_EQ(kroStringToInteger(c.text, ok), c.value) << '"' << c.text << '"';
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
  }
  int ok = 1;
  EXPECT_EQ(kroStringToInteger(nullptr, ok), 0);
  EXPECT_EQ(ok, 0);
}

// Unlike kroStringToRealC, this reader accepts an empty text.
TEST(kroStringToReal, StrtodWithBlankRest) {
  int ok = 0;
  EXPECT_EQ(kroStringToReal(" 2.5  ", ok), 2.5);
  EXPECT_EQ(ok, 1);
  kroStringToReal("2.5x", ok);
  EXPECT_EQ(ok, 0);
  kroStringToReal("", ok);
  EXPECT_EQ(ok, 1);
  kroStringToReal("1e999", ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(kroStringToReal(nullptr, ok), 0.0);
  EXPECT_EQ(ok, 0);
}

TEST(kroRealToString, WidthFitting) {
  // When no form fits, the result is 0 and the text is empty: 123456 needs six characters, and its
  // exponent form does not fit in four either. Otherwise digits are given up until the text fits,
  // so 1.2345678901e200 in width 10 becomes 1.235e+200. A precision of -1 gives the same text as
  // 6.
  struct {
    double value;
    long precision, width;
    int rc;
    const char* text;
  } cases[] = {
      {0.1, 6, 3, 1, "0.1"},
      {123456.0, 10, 4, 0, ""},
      {123456.0, 10, 6, 1, "123456"},
      {1.0 / 3.0, 6, 10, 1, "0.333333"},
      {1.0 / 3.0, -1, 8, 1, "0.333333"},
      {1.5e-10, 6, 8, 1, "1.5e-10"},
      {-2.0, 3, 2, 1, "-2"},
      {1.2345678901e200, 100, 10, 1, "1.235e+200"},
      {0.5, 6, LONG_MAX, 1, "0.5"},  // no overflow in the width arithmetic
  };
  for (const auto& c : cases) {
    char dst[256];
    // Filling the buffer with X makes a missing terminator show up in the string comparison.
    std::memset(dst, 'X', sizeof dst);
    EXPECT_EQ(kroRealToString(c.value, c.precision, c.width, dst), c.rc) << c.value;
    EXPECT_STREQ(dst, c.text) << c.value << " width " << c.width;
  }
}

TEST(kroRealToString, LongFixedCandidateIsNotTruncated) {
  // Each "%g" text here is too wide, so the "%f" candidate, over 200
  // characters long, is made too.
  std::string dst(400, 'X');
  // Eleven digits take 17 characters, one too many. With ten digits the last is a zero, which "%g"
  // drops, so the result has 15.
  EXPECT_EQ(kroRealToString(1.2345678901e200, 11, 16, &dst[0]), 1);
  EXPECT_STREQ(dst.c_str(), "1.23456789e+200");
  // The result needs seven bytes with its terminator, so the long candidate must not be built in
  // the caller's buffer.
  char small[8];
  EXPECT_EQ(kroRealToString(1.2345678901e200, 20, 6, small), 1);
  EXPECT_STREQ(small, "1e+200");
  // Far wider than any text: the precision alone decides.
  EXPECT_EQ(kroRealToString(1.2345678901e200, 11, 300, &dst[0]), 1);
  EXPECT_STREQ(dst.c_str(), "1.2345678901e+200");
}

TEST(kroRealToStringC, CommaBeforePointBecomesPoint) {
  // The C variant rewrites a comma that a locale would write; without such a
  // locale at hand, check that a plain text is untouched.
  char dst[32];
  EXPECT_EQ(kroRealToStringC(3.25, 6, 10, dst), 1);
  EXPECT_STREQ(dst, "3.25");
}

TEST(kroRemoveTrailingBlanks, OnlySpacesAreCut) {
  char a[] = "ab \t  ";
  kroRemoveTrailingBlanks(a);
  EXPECT_STREQ(a, "ab \t");
  // The field has no terminator and its length is passed instead. The function writes one at the
  // cut, so a field without trailing blanks, like the one below, needs room for one more byte:
  // there the Z is overwritten.
  char field[5] = {' ', ' ', ' ', ' ', 'Z'};
  kroRemoveTrailingBlanksLen(field, 4);
  EXPECT_STREQ(field, "");
  char full[5] = {'a', 'b', 'c', 'd', 'Z'};
  kroRemoveTrailingBlanksLen(full, 4);
  EXPECT_STREQ(full, "abcd");
  char some[6] = {'a', ' ', 'b', ' ', ' ', 'Z'};
  kroRemoveTrailingBlanksLen(some, 5);
  EXPECT_STREQ(some, "a b");
}

TEST(kroIsNullOrOnlyBlanks, Cases) {
  EXPECT_EQ(kroIsNullOrOnlyBlanks(nullptr), 1);
  EXPECT_EQ(kroIsNullOrOnlyBlanks(""), 1);
  EXPECT_EQ(kroIsNullOrOnlyBlanks("\t \t  "), 1);
  EXPECT_EQ(kroIsNullOrOnlyBlanks(" a "), 0);
  // The blank is three bytes long, so the text has to be decoded and not tested byte by byte. The
  // accented letter below is multi-byte too, but no blank.
  EXPECT_EQ(kroIsNullOrOnlyBlanks("\xE2\x80\x83 "), 1);  // EM SPACE in UTF-8
  EXPECT_EQ(kroIsNullOrOnlyBlanks("\xC3\xA9"), 0);
}

TEST(kroNewStr, CopiesAndHandsOver) {
  char* c = kroNewStr("text");
  EXPECT_STREQ(c, "text");
  // The copy belongs to the caller and is released with delete[]; a null source gives null and no
  // allocation to release.
  delete[] c;
  EXPECT_EQ(kroNewStr(nullptr), nullptr);
}

}  // namespace
