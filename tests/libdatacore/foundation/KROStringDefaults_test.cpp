// Process-wide converter and locale defaults, the Unicode constructors and
// the language context. Each test runs in its own process, so each starts
// without defaults.
#include "libdatacore/foundation/KROString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string str(const KROString& s) { return std::string(s.c_str(), s.length()); }

// ICU owns the returned name, so it is copied into a std::string that outlives the converter.
std::string nameOf(UConverter* c) {
  UErrorCode st = U_ZERO_ERROR;
  return ucnv_getName(c, &st);
}

TEST(KROStringDefaults, UnknownConverterKeepsThePreviousDefault) {
  UConverter* before = KROString::getDefaultConverter();
  ASSERT_NE(before, nullptr);
  // Lookup by name and by number fail alike with -2, and neither may touch the current default.
  EXPECT_EQ(KROString::setDefaultConverter(KROString("no-such-code-page")), -2);
  EXPECT_EQ(KROString::setDefaultConverter(999999), -2);
  EXPECT_EQ(KROString::getDefaultConverter(), before);
  EXPECT_EQ(KROString::createConverter(KROString("no-such-code-page")), nullptr);
}

TEST(KROStringDefaults, TemporarilyReplaceHandsThePreviousBack) {
  short rc = -1;
  // This process has no default yet, so null with rc 0 means "nothing was replaced". A failure
  // returns null as well, as the call with 999999 shows, so only rc tells the two apart.
  EXPECT_EQ(KROString::temporarilyReplaceDefaultConverter(rc, 1208), nullptr);
  EXPECT_EQ(rc, 0);
  UConverter* utf8 = KROString::getDefaultConverter();
  EXPECT_EQ(KROString::getUTF8Converter(utf8), nullptr);  // it is a UTF-8 converter
  // The replaced converter is handed over open, unlike with setDefaultConverter, which closes the
  // one it replaces. The caller has to put it back or close it.
  UConverter* previous = KROString::temporarilyReplaceDefaultConverter(rc, 819);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(previous, utf8);
  EXPECT_NE(nameOf(previous).find("UTF-8"), std::string::npos);  // still open
  EXPECT_EQ(KROString::temporarilyReplaceDefaultConverter(rc, 999999), nullptr);
  EXPECT_EQ(rc, -2);
  KROString::setDefaultConverter(previous);  // closes the Latin-1 one
  EXPECT_EQ(KROString::getDefaultConverter(), previous);
}

TEST(KROStringDefaults, Utf8ConverterAndNames) {
  UConverter* utf8 = KROString::createConverter(1208);
  UConverter* latin1 = KROString::createConverter(KROString("ISO-8859-1"));
  ASSERT_TRUE(utf8 && latin1);
  // Null here means that the argument is already UTF-8 and no second converter is needed; it does
  // not signal a failure.
  EXPECT_EQ(KROString::getUTF8Converter(utf8), nullptr);
  // This converter is shared, so it is left out of the deletions below, which cover just the three
  // that createConverter made.
  UConverter* shared = KROString::getUTF8Converter(latin1);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(str(KROString::getConverterName(*shared)), "UTF-8");
  EXPECT_EQ(str(KROString::getConverterName(*latin1)), "ISO-8859-1");
  UConverter* platform = KROString::createConverter(0);
  EXPECT_NE(platform, nullptr);
  KROString::deleteConverter(platform);
  KROString::deleteConverter(utf8);
  KROString::deleteConverter(latin1);
}

TEST(KROStringDefaults, Locales) {
  EXPECT_NE(KROString::getDefaultLocale(), nullptr);
  EXPECT_EQ(KROString::getDefaultLocale(), KROString::getDefaultLocale());
  ASSERT_EQ(KROString::setDefaultLocale(KROString("de"), KROString("DE")), 0);
  EXPECT_EQ(KROString::getDefaultLocale()->decimalSeparator, ',');
  KROLocale* fr = KROString::createLocale(KROString("fr"), KROString(""));
  ASSERT_NE(fr, nullptr);
  // The pointer form takes the locale over and returns it, so the test does not delete fr. Setting
  // the current default again must not free it first, or the read of decimalSeparator below would
  // touch released memory.
  EXPECT_EQ(KROString::setDefaultLocale(fr), fr);
  EXPECT_EQ(KROString::getDefaultLocale(), fr);
  EXPECT_EQ(KROString::setDefaultLocale(fr), fr);  // setting it again keeps it alive
  EXPECT_EQ(fr->decimalSeparator, ',');
}

// These locales write the decimal separator as U+066B, which has no ASCII form, so
// decimalSeparator falls back to '.'.
TEST(KROStringDefaults, SeparatorOutsideAsciiIsAPoint) {
  const char* locales[][2] = {{"ar", "EG"}, {"fa", "IR"}};
  for (const auto& l : locales) {
    std::unique_ptr<KROLocale> loc(KROString::createLocale(KROString(l[0]), KROString(l[1])));
    ASSERT_NE(loc, nullptr) << l[0];
    EXPECT_EQ(loc->decimalSeparator, '.') << l[0];
  }
}

TEST(KROStringUnicode, Utf16InEveryByteOrder) {
  UConverter& conv = *KROString::getDefaultConverter();
  // Spelling out the bytes fixes the order whatever the host uses. Lengths passed to the
  // constructors count units, so 2 covers four bytes; the forms without a length stop at the zero
  // unit.
  const char le[] = {0x41, 0x00, 0x42, 0x00, 0x00, 0x00};
  const char be[] = {0x00, 0x41, 0x00, 0x42, 0x00, 0x00};
  const UChar host[] = {u'A', u'B', 0};
  EXPECT_EQ(str(KROString(KROUTF16LEptr(le), 2, conv)), "AB");
  EXPECT_EQ(str(KROString(KROUTF16BEptr(be), 2, conv)), "AB");
  EXPECT_EQ(str(KROString(KROUTF16ptr(host), 2, conv)), "AB");
  EXPECT_EQ(str(KROString(KROUTF16LEptr(le), conv)), "AB");
  EXPECT_EQ(str(KROString(KROUTF16BEptr(be), conv)), "AB");
  EXPECT_EQ(str(KROString(KROUTF16ptr(host), conv)), "AB");
  EXPECT_EQ(KROString::wcslen(host), 2u);
  KROString cached(KROUTF16ptr(host), 2, conv);
  EXPECT_EQ(cached.getRep()->cacheKind, int(KROStringRep::kCacheUTF16));
  // The cache length is in bytes: 2 units * 2 bytes = 4.
  EXPECT_EQ(cached.getRep()->cacheLength, 4u);
}

TEST(KROStringUnicode, TextCutAtANulKeepsNoStaleUnits) {
  // The local text ends at the first NUL; the units after it must not stay
  // cached as if they were part of the text.
  UConverter& conv = *KROString::getDefaultConverter();
  const UChar units[] = {u'a', 0, u'b', 0};
  // The length 3 takes in 'a', the NUL and 'b'. If all three units stayed cached, numUnits() would
  // say 3 and find("b") would report 2.
  KROString s(KROUTF16ptr(units), 3, conv);
  EXPECT_EQ(str(s), "a");
  EXPECT_EQ(s.numUnits(), 1u);
  EXPECT_EQ(s.find(KROString("b")), -1);
  UConverter* latin1 = KROString::createConverter(KROString("ISO-8859-1"));
  ASSERT_NE(latin1, nullptr);
  KROString t(KROUTF8ptr("x\0y"), 3, *latin1);
  EXPECT_EQ(str(t), "x");
  EXPECT_EQ(t.numUnits(), 1u);
  KROString::deleteConverter(latin1);
}

TEST(KROStringUnicode, Utf8IntoAnotherCodePage) {
  UConverter* latin1 = KROString::createConverter(KROString("ISO-8859-1"));
  ASSERT_NE(latin1, nullptr);
  KROString s(KROUTF8ptr("caf\xC3\xA9"), *latin1);
  EXPECT_EQ(str(s), "caf\xE9");
  EXPECT_EQ(s.getRep()->cacheKind, int(KROStringRep::kCacheUTF16));
  // Five UTF-8 bytes become four Latin-1 bytes, while the cached form holds 4 units * 2 bytes = 8.
  EXPECT_EQ(s.getRep()->cacheLength, 8u);
  KROString same(KROUTF8ptr("caf\xC3\xA9"), 5, *KROString::getUTF8Converter(latin1));
  EXPECT_EQ(str(same), "caf\xC3\xA9");
  // An explicit length of 0 ignores the text and yields the shared empty representation.
  EXPECT_EQ(KROString(KROUTF8ptr("abc"), 0, *latin1).getRep(), KROString().getRep());
  KROString::deleteConverter(latin1);
}

TEST(KROStringUnicode, FromEscapeText) {
  KROUESCAPE e("x\\u00e9");
  EXPECT_EQ(str(KROString(e, *KROString::getDefaultConverter())), "x\xC3\xA9");
}

TEST(KROLangContext, KeepsItsOwnConverterAcrossDefaultChanges) {
  KROLangContext ctx;
  EXPECT_EQ(ctx.converter, nullptr);
  EXPECT_EQ(ctx.getConverter(), KROString::getDefaultConverter());
  // The context has to keep a copy of its own: the default passed in is closed below, yet
  // getConverter() must still answer UTF-8 afterwards.
  ctx.setConverter(KROString::getDefaultConverter());
  ctx.encodingName = KROString("UTF-8");
  ctx.forceUTF16BE = 1;
  ASSERT_EQ(KROString::setDefaultConverter(KROString("ISO-8859-1")), 0);  // closes the old default
  EXPECT_NE(nameOf(ctx.getConverter()).find("UTF-8"), std::string::npos);
  KROLangContext copy;
  copy = ctx;
  EXPECT_EQ(copy.forceUTF16BE, 1);
  EXPECT_EQ(copy.encodingName.getRep(), ctx.encodingName.getRep());
  // Assignment shares the encoding name but gives the copy a separate converter, so neither
  // context depends on the other's.
  EXPECT_NE(copy.converter, ctx.converter);
  EXPECT_NE(nameOf(copy.getConverter()).find("UTF-8"), std::string::npos);
}

}  // namespace
