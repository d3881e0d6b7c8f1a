#include "libdatacore/foundation/kroStringUtil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct RealCase {
  const char* text;
  int ok;
  double value;  // checked only when ok
};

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
    int ok = -1;
    double v = kroStringToRealC(c.text, ok);
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    if (c.ok && ok) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
      EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << '"' << c.text << '"';
    }
  }
  int ok = 1;
  EXPECT_EQ(kroStringToRealC(nullptr, ok), 0.0);
  EXPECT_EQ(ok, 0);
}

TEST(kroStringToRealC, ValueOfRejectedTextIsWhatWasReadSoFar) {
  int ok = 1;
  EXPECT_DOUBLE_EQ(kroStringToRealC("1.5x", ok), 1.5);
  EXPECT_EQ(ok, 0);
}

TEST(kroStringToRealC, ValuesAreCorrectlyRounded) {
  int ok = 0;
  EXPECT_EQ(kroStringToRealC("0.3", ok), 0.3);
  EXPECT_EQ(kroStringToRealC("2.2250738585072014e-308", ok), DBL_MIN);
  EXPECT_EQ(ok, 1);
  // Every double written with 17 significant digits reads back as itself,
  // and the 16-digit texts the system writes as the nearest double.
  const double values[] = {0.1, 1.0 / 3.0, 123456.789, 6.02214076e23, 4.9e-324, DBL_MAX,
                           -7.77e-301, 1e22, 9007199254740993.0};
  for (double v : values) {
    for (int digits : {16, 17}) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
      double expected = std::strtod(buf, nullptr);
      double got = kroStringToRealC(buf, ok);
      if (digits == 16 && v == DBL_MAX) expected = DBL_MAX;  // see the range test
      EXPECT_EQ(got, expected) << buf;
      EXPECT_EQ(ok, 1) << buf;
      if (digits == 17) {
        EXPECT_EQ(got, v) << buf;
      }
    }
  }
}

TEST(kroStringToRealC, RangeEnds) {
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
  kroStringToRealAll("1,5,", ok);
  EXPECT_EQ(ok, 0);
}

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
    std::memset(dst, 'X', sizeof dst);
    EXPECT_EQ(kroRealToString(c.value, c.precision, c.width, dst), c.rc) << c.value;
    EXPECT_STREQ(dst, c.text) << c.value << " width " << c.width;
  }
}

TEST(kroRealToString, LongFixedCandidateIsNotTruncated) {
  // Each "%g" text here is too wide, so the "%f" candidate, over 200
  // characters long, is made too.
  std::string dst(400, 'X');
  EXPECT_EQ(kroRealToString(1.2345678901e200, 11, 16, &dst[0]), 1);
  EXPECT_STREQ(dst.c_str(), "1.23456789e+200");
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
  EXPECT_EQ(kroIsNullOrOnlyBlanks("\xE2\x80\x83 "), 1);  // EM SPACE in UTF-8
  EXPECT_EQ(kroIsNullOrOnlyBlanks("\xC3\xA9"), 0);
}

TEST(kroNewStr, CopiesAndHandsOver) {
  char* c = kroNewStr("text");
  EXPECT_STREQ(c, "text");
  delete[] c;
  EXPECT_EQ(kroNewStr(nullptr), nullptr);
}

}  // namespace
