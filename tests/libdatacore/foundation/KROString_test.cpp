/*
 * Exercises a string whose copies share a reference-counted representation, which holds the local
 * bytes and a cached Unicode form of them. Positions in find, substr, insert and replace count
 * UTF-16 units, while length() and leftJustify count local bytes; texts with the clef or accented
 * letters expose any mix-up. The first tests edit the representation directly, the later ones go
 * through the public operations. Expected texts are UTF-8, so the default converter has to be
 * UTF-8, and the test that changes it sets it back.
 */
#include "libdatacore/foundation/KROString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::string str(const KROString& s) { return std::string(s.c_str(), s.length()); }

// U+1D11E MUSICAL SYMBOL G CLEF: four bytes of UTF-8, two UTF-16 units.
const char kClef[] = "\xF0\x9D\x84\x9E";

// The capacity is the smallest power of two, from 16 up, that leaves a byte for the final NUL: 15
// fits 16, but 16 needs 32.
TEST(KROStringRep, CapacityIsPowerOfTwoAboveLength) {
  const unsigned int cases[][2] = {{0, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 64}, {1000, 1024}};
  for (const auto& c : cases) EXPECT_EQ(KROStringRep::capacity(c[0]), c[1]) << c[0];
}

TEST(KROStringRep, CompareTakesBytesAsSigned) {
  // As a signed byte 0xE9 is -23, which sorts below 'a' (97); an unsigned comparison would reverse
  // the result.
  EXPECT_LT(KROString("\xE9").compare(KROString("a")), 0);
  EXPECT_LT(KROString("ab").compare(KROString("abc")), 0);
  EXPECT_GT(KROString("abc").compare(KROString("ab")), 0);
  EXPECT_EQ(KROString("abc").compare(KROString("abc")), 0);
}

TEST(KROStringRep, ByteEditsDropTheCachedForm) {
  KROString s("abcdef");
  // Fills the cache first, so that the check after the edit can see it being dropped.
  s.asUTF16();
  KROStringRep* r = s.getRep();
  ASSERT_EQ(r->cacheKind, int(KROStringRep::kCacheUTF16));
  // The three moved bytes end at position 4, and the last is the NUL, so the length becomes 1 + 3
  // - 1 = 3.
  r->moveFront(4, 3, 1);  // "ef" and the NUL to position 1
  EXPECT_EQ(r->length, 3u);
  EXPECT_STREQ(r->data, "aef");
  EXPECT_EQ(r->cacheKind, int(KROStringRep::kNoCache));
  EXPECT_EQ(s.numUnits(), 3u);  // rebuilt from the new text
  r = s.getRep();
  r->moveBack(1, 3, 3);  // "ef" and the NUL two bytes back
  // The move leaves "aefef"; overwriting two bytes from position 1 then gives "axxef".
  r->replace(1, 2, 'x');
  EXPECT_STREQ(r->data, "axxef");
  EXPECT_EQ(r->length, 5u);
  // The last argument is an offset into the source: two bytes of "QRS" from offset 1 are "RS".
  r->replace(0, 2, "QRS", 1);
  EXPECT_STREQ(r->data, "RSxef");
  EXPECT_EQ(str(s.substr(1, 2)), "Sx");
}

TEST(KROString, EmptyStringsShareOneRepresentation) {
  KROString a, b(nullptr), c("");
  EXPECT_EQ(a.getRep(), b.getRep());
  EXPECT_EQ(a.getRep(), c.getRep());
  // Compared against a snapshot, because a, b and c already hold references to the shared
  // representation.
  int before = a.getRep()->refCount;
  {
    KROString d;
    EXPECT_EQ(d.getRep()->refCount, before + 1);
  }
  EXPECT_EQ(a.getRep()->refCount, before);
  // Appending to an empty string never writes into the shared one.
  KROString e;
  e.append(KROString("x"));
  EXPECT_STREQ(a.c_str(), "");
  EXPECT_EQ(a.length(), 0u);
}

TEST(KROString, CopyOnWriteAndInPlaceAppend) {
  KROString a("abc");
  KROString b(a);
  EXPECT_EQ(a.getRep(), b.getRep());
  b.append(KROString("d"));
  EXPECT_EQ(str(a), "abc");
  EXPECT_EQ(str(b), "abcd");

  KROString s("0123456789");
  KROStringRep* r = s.getRep();
  s.append(5, 'x');
  EXPECT_EQ(s.getRep(), r);  // 15 bytes still fit the 16-byte buffer
  EXPECT_EQ(str(s), "0123456789xxxxx");
  s.append(KROString("y"));
  EXPECT_NE(s.getRep(), r);  // the 16th byte needs a 32-byte buffer
  EXPECT_EQ(str(s), "0123456789xxxxxy");
  EXPECT_EQ(KROStringRep::capacity(s.length()), 32u);

  // The result has 32 bytes and needs a 64-byte buffer, so the source is also the text being
  // replaced. It must stay readable until both halves are copied.
  s.append(s);  // appending a string to itself
  EXPECT_EQ(str(s), "0123456789xxxxxy0123456789xxxxxy");
  EXPECT_EQ(str(KROString("ab") + "cd"), "abcd");
}

TEST(KROString, AssignmentShares) {
  KROString a("one"), b("two");
  b = a;
  EXPECT_EQ(a.getRep(), b.getRep());
  // The count is exactly 2 because b gave up "two" and joined a's representation.
  EXPECT_EQ(a.getRep()->refCount, 2);
  b = b;
  EXPECT_EQ(str(b), "one");
}

TEST(KROString, SubstrAndFindCountUtf16Units) {
  KROString s((std::string("a") + kClef + "bc").c_str());  // units: a, hi, lo, b, c
  EXPECT_EQ(s.numUnits(), 5u);
  // "b" sits at byte 5 but at unit 3, since the clef takes four bytes and two units.
  EXPECT_EQ(s.find(KROString("b")), 3);
  EXPECT_EQ(str(s.substr(3, 2)), "bc");
  EXPECT_EQ(str(s.substr(1, 2)), kClef);
  EXPECT_EQ(str(s.substr(3)), "bc");
  // A length that runs past the end is clipped, and a start at or past the end gives an empty
  // string instead of failing.
  EXPECT_EQ(str(s.substr(4, 100)), "c");
  EXPECT_EQ(str(s.substr(5, 1)), "");
  EXPECT_EQ(str(s.substr(99, 1)), "");  // past the end
  EXPECT_EQ(str(KROString(s, 3)), "bc");
  EXPECT_EQ(str(KROString(s, 0, 1)), "a");
}

TEST(KROString, FindAndOccurrences) {
  KROString abc("abc");
  // An empty pattern counts as not found, although many string libraries would report position 0;
  // occurrencesOf likewise returns 0 for it.
  EXPECT_EQ(abc.find(KROString("")), -1);
  EXPECT_EQ(abc.find(KROString("b"), 5), -1);
  EXPECT_EQ(abc.find(KROString("c"), 2), 2);
  EXPECT_EQ(abc.find(KROString("abcd")), -1);
  EXPECT_EQ(abc.find(abc), 0);
  // Matches do not overlap: the search resumes after each one, finding 0 and 2. Stepping by one
  // unit would count 3.
  EXPECT_EQ(KROString("aaaa").occurrencesOf(KROString("aa")), 2u);
  EXPECT_EQ(KROString("aaaa").occurrencesOf(KROString("")), 0u);
  EXPECT_EQ(KROString("").occurrencesOf(KROString("a")), 0u);
}

TEST(KROString, InsertAndReplace) {
  struct {
    const char* text;
    unsigned int pos, n;
    const char* with;
    const char* insertResult;
    const char* replaceResult;
  } cases[] = {
      {"abcdef", 2, 2, "XY", "abXYcdef", "abXYef"},
      {"abc", 0, 1, "Z", "Zabc", "Zbc"},
      {"abc", 9, 9, "Z", "abcZ", "abcZ"},  // past the end: appended
      {"abc", 1, 99, "", "abc", "a"},      // n clipped to the end
      {"", 0, 0, "new", "new", "new"},
  };
  for (const auto& c : cases) {
    // keep shares a's representation, so the insert has to make a copy before it writes.
    KROString a(c.text), keep(a);
    a.insert(c.pos, KROString(c.with));
    EXPECT_EQ(str(a), c.insertResult) << c.text;
    KROString b(c.text);
    b.replace(c.pos, c.n, KROString(c.with));
    EXPECT_EQ(str(b), c.replaceResult) << c.text;
    EXPECT_EQ(str(keep), c.text);  // the shared original is untouched
  }
  // Positions are UTF-16 units; the local text is rebuilt.
  KROString s((std::string(kClef) + "b").c_str());
  // The clef fills units 0 and 1, so position 2 lies right behind it; the same position in bytes
  // would split the character.
  s.insert(2, KROString("\xC3\xA9"));
  EXPECT_EQ(str(s), std::string(kClef) + "\xC3\xA9" + "b");
  s.replace(0, 2, KROString("x"));
  EXPECT_EQ(str(s), "x\xC3\xA9" "b");
  EXPECT_EQ(s.numUnits(), 3u);
}

TEST(KROString, ToUpperFollowsTheLocale) {
  std::unique_ptr<KROLocale> en(KROString::createLocale("en", "US"));
  std::unique_ptr<KROLocale> tr(KROString::createLocale("tr", "TR"));
  ASSERT_TRUE(en && tr);
  // The literal is split because a hex escape takes every hex digit that follows, and "e" would be
  // read as part of it. The text also grows in units, from 6 to 7, so the conversion cannot assume
  // that the length stays the same.
  KROString s("stra\xC3\x9F" "e");  // the sharp s becomes SS
  s.toUpper(*en);
  EXPECT_EQ(str(s), "STRASSE");
  KROString i("i");
  // Under English rules this would give a plain "I"; the Turkish locale maps it to U+0130.
  i.toUpper(*tr);
  EXPECT_EQ(str(i), "\xC4\xB0");  // dotted capital I
}

TEST(KROString, StripBlanks) {
  struct {
    const char* text;
    const char* leading;
    const char* trailing;
  } cases[] = {
      {"   ", "", ""},
      {"ab \t", "ab \t", "ab"},
      {" \t ab c ", "ab c ", " \t ab c"},
      {"ab", "ab", "ab"},
      {"", "", ""},
      {"\xE2\x80\x83x\xE2\x80\x83", "x\xE2\x80\x83", "\xE2\x80\x83x"},  // EM SPACE
  };
  for (const auto& c : cases) {
    KROString a(c.text), b(c.text);
    // Stripping changes the string itself, so the two directions work on separate copies. Tabs and
    // Unicode spaces count as blanks too, and inner ones stay.
    EXPECT_EQ(str(a.stripLeadingBlanks()), c.leading) << '"' << c.text << '"';
    EXPECT_EQ(str(b.stripTrailingBlanks()), c.trailing) << '"' << c.text << '"';
  }
  KROString blanks("   ");
  // Stripping everything falls back to the shared empty representation.
  EXPECT_EQ(blanks.stripLeadingBlanks().getRep(), KROString().getRep());
}

TEST(KROString, LeftJustify) {
  EXPECT_EQ(str(KROString("ab").leftJustify(5, '.')), "ab...");
  EXPECT_EQ(str(KROString("abcdefg").leftJustify(5, '.')), "abcde");
  EXPECT_EQ(str(KROString("abc").leftJustify(3, '.')), "abc");
  EXPECT_EQ(str(KROString("abc").leftJustify(0, '.')), "");
  // Cut where the local text fits: "é" is two bytes, so 3 bytes hold "aé".
  EXPECT_EQ(str(KROString("a\xC3\xA9\xC3\xA9").leftJustify(3, '.')), "a\xC3\xA9");
  // The second "é" needs two bytes and only one is left, so it is dropped whole and the free byte
  // is padded.
  EXPECT_EQ(str(KROString("a\xC3\xA9\xC3\xA9").leftJustify(4, '.')), "a\xC3\xA9.");
}

TEST(KROString, Words) {
  KROString s("one two three");
  EXPECT_EQ(s.numWords(), 3u);
  // Words are numbered from 1; index 0 and an index past the last word both give an empty string.
  EXPECT_EQ(str(s.word(0)), "");
  EXPECT_EQ(str(s.word(2)), "two");
  EXPECT_EQ(str(s.word(3)), "three");
  EXPECT_EQ(str(s.word(4)), "");
  EXPECT_EQ(KROString("  a\tb  ").numWords(), 2u);
  EXPECT_EQ(KROString("").numWords(), 0u);
  std::string clefWord = std::string(kClef) + "x";
  KROString wide((" " + clefWord + " y").c_str());
  EXPECT_EQ(str(wide.word(1)), clefWord);
  EXPECT_EQ(wide.numWords(), 2u);
}

TEST(KROString, WordIterator) {
  KROString s("  alpha \t beta gamma  ");
  KROString::WordIterator it(s);
  EXPECT_EQ(str(it.next()), "alpha");
  // The word comes back as a new[] array that the caller frees. At the end it is an empty string,
  // not null, and still has to be freed.
  char* w = it.createNextWord();
  EXPECT_STREQ(w, "beta");
  delete[] w;
  EXPECT_EQ(str(it.next()), "gamma");
  EXPECT_EQ(str(it.next()), "");
  w = it.createNextWord();
  EXPECT_STREQ(w, "");
  delete[] w;
  it.reset();
  EXPECT_EQ(str(it.next()), "alpha");
}

TEST(KROString, WordIteratorOutlivesReplacedDefaultConverter) {
  KROString s("one two");
  KROString::WordIterator it(s);
  // Replacing the default closes the converter that was current when the iterator was made, so the
  // iterator must not depend on it for later words.
  ASSERT_EQ(KROString::setDefaultConverter(KROString("ISO-8859-1")), 0);
  EXPECT_EQ(str(it.next()), "one");
  char* w = it.createNextWord();
  EXPECT_STREQ(w, "two");
  delete[] w;
  // The default is process-wide; left at Latin-1, it would break tests that run later in the same
  // process and expect UTF-8.
  KROString::setDefaultConverter(1208);
}

TEST(KROString, Utf16OrdersOfASharedStringStayPut) {
  KROString a("AB");
  KROString b(a);
  const UChar* host = a.asUTF16(*KROString::getDefaultConverter());
  // a and b share one representation here. Swapping the bytes in place for b would also swap the
  // units that host points to, so b needs a form of its own.
  const unsigned char* be =
      reinterpret_cast<const unsigned char*>(b.asUTF16BE(*KROString::getDefaultConverter()));
  EXPECT_EQ(host[0], u'A');  // a's units were not swapped under it
  EXPECT_EQ(be[0], 0x00);
  EXPECT_EQ(be[1], 'A');
  const unsigned char* le =
      reinterpret_cast<const unsigned char*>(a.asUTF16LE(*KROString::getDefaultConverter()));
  EXPECT_EQ(le[0], 'A');
  EXPECT_EQ(le[1], 0x00);
  EXPECT_EQ(str(a), "AB");
  EXPECT_EQ(str(b), "AB");
}

TEST(KROString, Utf8FormAndBack) {
  KROString s("caf\xC3\xA9");
  unsigned int len = 0;
  const char* u8 = s.asUTF8(*KROString::getDefaultConverter(), &len);
  EXPECT_EQ(std::string(u8, len), "caf\xC3\xA9");
  // Four units against five bytes: "é" is one UTF-16 unit.
  EXPECT_EQ(s.numUnits(), 4u);  // UTF-16 rebuilt from the UTF-8 form
  EXPECT_EQ(s.find(KROString("\xC3\xA9")), 3);
}

TEST(KROString, NumbersToText) {
  EXPECT_EQ(str(KROString::fromInt(-1234567890123L)), "-1234567890123");
  EXPECT_EQ(str(KROString::fromSmallInt(-32768)), "-32768");
  // The values are limits: -32768 is the lowest 16-bit integer and this is 2^64 - 1, which a
  // signed conversion would print as -1.
  EXPECT_EQ(str(KROString::fromNumber(18446744073709551615UL)), "18446744073709551615");
  int ok = 0;
  EXPECT_EQ(str(KROString::fromRealC(0.1, ok, 6, 3)), "0.1");
  EXPECT_EQ(ok, 1);
  // The last argument limits the text length. "0.1" just fits into 3 characters, but the six
  // digits of 123456 do not fit into 4, so the result is empty and ok is 0 instead of a cut
  // number.
  EXPECT_EQ(str(KROString::fromRealC(123456.0, ok, 10, 4)), "");
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(str(KROString::fromRealCDecimal(2.5, 3)), "2.500");
  // 301 integer digits, the point and 15 decimals.
  EXPECT_EQ(KROString::fromRealCDecimal(1e300, 15).length(), 317u);
}

TEST(KROString, LocaleSeparator) {
  std::unique_ptr<KROLocale> de(KROString::createLocale("de", "DE"));
  ASSERT_TRUE(de);
  EXPECT_EQ(de->decimalSeparator, ',');
  int ok = 0;
  EXPECT_EQ(str(KROString::fromRealNLS(1.5, ok, *de, 6, 10)), "1,5");
  // The plain form drops needless zeros, while the decimal form pads to the requested places,
  // hence "1,5" and "1,50".
  EXPECT_EQ(str(KROString::fromRealNLSDecimal(1.5, *de, 2)), "1,50");
  EXPECT_EQ(KROString("1,5").asRealNLS(ok, *de), 1.5);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(KROString("2,25").asDoubleNLS(ok, *de), 2.25);
  EXPECT_EQ(ok, 1);
}

TEST(KROString, TextToNumbers) {
  // Starts at neither 0 nor 1, so the first check proves that the call wrote it.
  int ok = -1;
  EXPECT_EQ(KROString(" 42 ").asInteger(ok), 42);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(KROString("-300").asSmallInt(ok), -300);
  EXPECT_EQ(ok, 1);
  // 70000 is above the 16-bit maximum of 32767. On failure only ok is checked, so callers should
  // not read meaning into the returned value.
  KROString("70000").asSmallInt(ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(KROString("123").asNumber(ok), 123u);
  EXPECT_EQ(ok, 1);
  // asNumber is stricter than asInteger: a trailing blank is an error here, while " 42 " passes
  // above. A minus sign is refused instead of wrapping round, and the last entry exceeds 64 bits.
  const char* badNumbers[] = {"-1", "", "12 ", "x", "99999999999999999999999"};
  for (const char* t : badNumbers) {
    KROString(t).asNumber(ok);
    EXPECT_EQ(ok, 0) << '"' << t << '"';
  }
  EXPECT_EQ(KROString(" -1.5e3 ").asRealC(ok), -1500.0);
  EXPECT_EQ(ok, 1);
  // The C form knows only the point, so the comma makes the text invalid instead of ending it at
  // 1.
  KROString("1,5").asDoubleC(ok);
  EXPECT_EQ(ok, 0);
}

TEST(KROString, StreamExtraction) {
  std::istringstream in("abcdef");
  KROString s("old");
  // As with char arrays, the width includes room for a NUL, so 4 reads three characters.
  // Extraction resets it to 0, and the next read takes all the rest.
  in.width(4);
  in >> s;
  EXPECT_EQ(str(s), "abc");
  EXPECT_EQ(in.width(), 0);
  in >> s;
  EXPECT_EQ(str(s), "def");

  std::istringstream words("  one\ttwo\n");
  words >> s;
  EXPECT_EQ(str(s), "one");
  EXPECT_EQ(words.peek(), '\t');  // the white space that ends a token stays

  std::istringstream lines("first line\nsecond");
  // The delimiter is consumed but not stored, so the second call starts at "second", which ends at
  // the end of the stream without one.
  getline(lines, s, '\n');
  EXPECT_EQ(str(s), "first line");
  getline(lines, s, '\n');
  EXPECT_EQ(str(s), "second");
  std::ostringstream out;
  out << s;
  EXPECT_EQ(out.str(), "second");
}

}  // namespace
