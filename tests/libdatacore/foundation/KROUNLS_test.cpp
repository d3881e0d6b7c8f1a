/*
 * Runs text through the converter in both directions, then checks byte swapping, word counting and
 * the coding into letters. The conversion calls move the source and target pointers and lower the
 * byte counts, so the tests judge them by what is left.
 */
#include "libdatacore/foundation/KROUNLS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(KROUNLS, RoundTripThroughUtf16) {
  UConverter* conv = KROUNLS::iconv_openToUCS2();
  ASSERT_NE(conv, nullptr);
  const char text[] = "caf\xC3\xA9";
  const char* src = text;
  // Five bytes for four characters, as the last one takes two in UTF-8.
  unsigned int srcLeft = 5;
  UChar units[8];
  char* dst = reinterpret_cast<char*>(units);
  unsigned int dstLeft = sizeof units;
  EXPECT_EQ(KROUNLS::iconvToUCS2(conv, &src, &srcLeft, &dst, &dstLeft, 0), 0);
  EXPECT_EQ(srcLeft, 0u);
  // Counts are in bytes, not units: four units of two bytes each.
  EXPECT_EQ(dstLeft, sizeof units - 8);
  EXPECT_EQ(units[3], 0xE9);

  const char* usrc = reinterpret_cast<const char*>(units);
  unsigned int usrcLeft = 8;
  char back[16];
  char* bdst = back;
  unsigned int bLeft = sizeof back;
  EXPECT_EQ(KROUNLS::iconvFromUCS2(conv, &usrc, &usrcLeft, &bdst, &bLeft, 0), 0);
  EXPECT_EQ(usrcLeft, 0u);
  EXPECT_EQ(std::string(back, bdst), text);

  unsigned int none = 0;
  // Empty input is a success, even with the source already used up.
  EXPECT_EQ(KROUNLS::iconvToUCS2(conv, &src, &none, &dst, &dstLeft, 0), 0);
  EXPECT_EQ(KROUNLS::iconv_closeUCS2(conv), 0);
}

TEST(KROUNLS, TooSmallTargetIsAnError) {
  UConverter* conv = KROUNLS::iconv_openFromUCS2();
  ASSERT_NE(conv, nullptr);
  const char* src = "abcdef";
  unsigned int srcLeft = 6;
  // Six characters need 12 bytes, but two units offer only 4.
  UChar units[2];
  char* dst = reinterpret_cast<char*>(units);
  unsigned int dstLeft = sizeof units;
  testing::internal::CaptureStderr();
  EXPECT_EQ(KROUNLS::iconvToUCS2(conv, &src, &srcLeft, &dst, &dstLeft, 0), -1);
  // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("could not convert to UCS-2 bytes: ", 0),
            0u);
  KROUNLS::iconv_closeUCS2(conv);
}

TEST(KROUNLS, Helpers) {
  char b[] = "abcde";
  KROUNLS::swapBytes(b, 5);
  // Pairs are swapped; with an odd length the last byte stays in place.
  EXPECT_STREQ(b, "badce");
  EXPECT_EQ(KROUNLS::countWords("  a\tbb \n c "), 3);
  EXPECT_EQ(KROUNLS::countWords(""), 0);
  EXPECT_EQ(KROUNLS::countWords(nullptr), 0);
  EXPECT_EQ(KROUNLS::countWords("\xA0x"), 1);  // high bytes are not white space
}

TEST(KROUNLS, ScramblerRoundTrip) {
  const char* texts[] = {"", "secret", "aaaa", "caf\xC3\xA9 \x01\x7F"};
  for (const char* t : texts) {
    char* code = KROUNLS::encodeNLS(t);
    // The code uses only the 16 letters a to p, whatever bytes go in.
    for (const char* p = code; *p; ++p) EXPECT_TRUE(*p >= 'a' && *p <= 'p');
    char* back = KROUNLS::decodeNLS(code);
    EXPECT_STREQ(back, t);
    delete[] code;
    delete[] back;
  }
  // A malformed code gives null: "abc" has an odd length, and "zz" has letters beyond p.
  EXPECT_EQ(KROUNLS::decodeNLS("abc"), nullptr);
  EXPECT_EQ(KROUNLS::decodeNLS("zz"), nullptr);
}

}  // namespace
