// The row lexer, the search for a column's end tag, and the direct reading
// of the columns the row builders write against reading them by tokens.
#include "libdatacore/dataaccess/kroXMLRow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROFieldCache.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "tests/support/KROTestMessages.h"

namespace {

TEST(kroXMLRow, TokensAndWhereTheNextOneStarts) {
  const struct {
    const char* text;
    int token;
    long next;  // offset of *next
  } cases[] = {
      {"", KRO_ROW_END_OF_TEXT, 0},
      {" \t\r\n", KRO_ROW_END_OF_TEXT, 4},  // stays on the NUL
      {">x", KRO_ROW_CLOSE, 1},
      {"  \"a", KRO_ROW_QUOTE, 3},
      {"<column name", KRO_ROW_COLUMN, 8},  // on the attribute
      {"<column\tname", KRO_ROW_COLUMN, 8},
      {"<column>", KRO_ROW_COLUMN, 7},      // on the '>'
      {"<column  >", KRO_ROW_COLUMN, 9},
      {"<column/>", KRO_ROW_COLUMN, 7},     // on the '/>'
      {"<column  />", KRO_ROW_COLUMN, 9},
      {"name=\"", KRO_ROW_NAME, 5},
      {" name  =", KRO_ROW_NAME, 8},
      {"null=", KRO_ROW_NULL, 5},
      {"/>", KRO_ROW_EMPTY_CLOSE, 2},
      {"</column>", KRO_ROW_COLUMN_END, 9},
      {"</column \n>", KRO_ROW_COLUMN_END, 11},
      {"<row>", KRO_ROW_ROW, 5},
      {"<row >", KRO_ROW_ROW, 6},
      {"</row>", KRO_ROW_ROW_END, 6},
      {"<row/>", KRO_ROW_EMPTY_ROW, 6},
      {"<row />", KRO_ROW_EMPTY_ROW, 7},
      // Errors: *next stays at the start.
      {"< column", KRO_ROW_ERROR, 0},
      {"<columnx name", KRO_ROW_ERROR, 0},
      {"<col", KRO_ROW_ERROR, 0},
      {"<rows>", KRO_ROW_ERROR, 0},
      {"<row x>", KRO_ROW_ERROR, 0},
      {"<row/ >", KRO_ROW_ERROR, 0},
      {"</ column>", KRO_ROW_ERROR, 0},
      {"</columnx>", KRO_ROW_ERROR, 0},
      {"</column x>", KRO_ROW_ERROR, 0},
      {"</foo>", KRO_ROW_ERROR, 0},
      {"/ >", KRO_ROW_ERROR, 0},
      {"name", KRO_ROW_ERROR, 0},
      {"nam e=", KRO_ROW_ERROR, 0},
      {"names=", KRO_ROW_ERROR, 0},
      {"=", KRO_ROW_ERROR, 0},
      {"<column\"", KRO_ROW_ERROR, 0},
      {"\x80\xff=", KRO_ROW_ERROR, 0},  // a word of high bytes, but no keyword
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const char* next = nullptr;
    EXPECT_EQ(c.token, kroParseNextID(c.text, &next));
    EXPECT_EQ(c.next, next - c.text);
    EXPECT_EQ(c.token, kroParseNextIDByTable(c.text, &next));
    EXPECT_EQ(c.next, next - c.text);
  }
}

// The shortcut for common tokens gives what the tables give, on texts
// made of pieces of the format, blanks and other bytes.
TEST(kroXMLRow, ShortcutAgreesWithTheTables) {
  const char* const pieces[] = {"<column", "</column", "<row", "</row", "name", "null", "=", "\"",
                                ">", "/", "/>", "<", " ", "\t", "x", "\xe9", "n", "</"};
  const size_t nb = sizeof pieces / sizeof pieces[0];
  unsigned state = 12345u;
  auto random = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    const unsigned length = random() % 5;
    for (unsigned i = 0; i < length; ++i) text += pieces[random() % nb];
    const char* fast = nullptr;
    const char* table = nullptr;
    const int token = kroParseNextID(text.c_str(), &fast);
    ASSERT_EQ(kroParseNextIDByTable(text.c_str(), &table), token) << '"' << text << '"';
    ASSERT_EQ(table - text.c_str(), fast - text.c_str()) << '"' << text << '"';
  }
}

TEST(kroXMLRow, SymbolTable) {
  EXPECT_STREQ("</column>", kroRowSymbols[KRO_ROW_COLUMN_END].text);
  EXPECT_EQ(8, kroRowSymbols[KRO_ROW_COLUMN_END].namePart);
  EXPECT_EQ(1, kroRowSymbols[KRO_ROW_COLUMN_END].closing);
  EXPECT_EQ(2, kroRowSymbols[KRO_ROW_EMPTY_ROW].closing);
  for (int b = 128; b < 256; ++b) EXPECT_EQ(0, kroRowCharClass[b]) << b;
}

// The end of a column's text: "</column", optional blanks, '>'. The
// texts are copied into buffers of exactly their length (no NUL), so a read
// at or past the end shows in the sanitizer build.
TEST(kroXMLRow, EndTagSearchAcceptsOnlyACompleteEndTag) {
  const struct {
    const char* text;
    long found;  // -1: none
  } cases[] = {
      {"abc</column>", 3},
      {"</column>", 0},
      {"a<b</column >", 3},
      {"x</columnx>y</column>", 12},
      {"</column</column>", 8},
      {"</column  \t>", 0},
      {"&lt;</column>", 4},
      {"</column", -1},
      {"</column  ", -1},
      {"</colum>", -1},
      {"</COLUMN>", -1},
      {"n", -1},
      {"", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<char> bytes(c.text, c.text + std::strlen(c.text));
    const char* found = nullptr;
    const bool hit = kroParseNextDataUntil(bytes.data(), bytes.data() + bytes.size(), &found,
                                           KRO_ROW_COLUMN_END);
    EXPECT_EQ(c.found >= 0, hit);
    if (hit) {
      EXPECT_EQ(c.found, found - bytes.data());
    }
  }
  // The end bounds the search: the '>' past it does not count.
  const char text[] = "ab</column>";
  const char* found = nullptr;
  EXPECT_FALSE(kroParseNextDataUntil(text, text + 10, &found, KRO_ROW_COLUMN_END));
  EXPECT_TRUE(kroParseNextDataUntil(text, text + 11, &found, KRO_ROW_COLUMN_END));

  // A long text full of near matches.
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "</colum</columnn";
  many += "</column>";
  EXPECT_TRUE(kroParseNextDataUntil(many.data(), many.data() + many.size(), &found,
                                    KRO_ROW_COLUMN_END));
  EXPECT_EQ(static_cast<long>(many.size()) - 9, found - many.data());
}

TEST(kroXMLRow, ClosingQuote) {
  const char text[] = "abc\"def\"";
  const char* found = nullptr;
  EXPECT_TRUE(kroParseNextDataUntil1(text, text + 8, &found, '"'));
  EXPECT_EQ(3, found - text);
  EXPECT_FALSE(kroParseNextDataUntil1(text, text + 3, &found, '"'));
  EXPECT_FALSE(kroParseNextDataUntil1(text, text, &found, '"'));
}

// Two fields, numeric "a" and categorical "c", with preset values so that
// a kept value shows, and the reader over them.
struct Columns {
  explicit Columns(int firstRow)
      : a(new KRONumericField("a", 8, KRO_FIELD_CONTINUOUS)),
        c(new KROCategoricalField("c", 8, KRO_FIELD_CATEGORICAL)) {
    a->allValuesValid = 0;
    c->allValuesValid = 0;
    a->value = 7.0;
    c->setValue("old");
    a->valid = 1;
    c->valid = 1;
    KROArray<KROField*> list(nullptr, 2);
    list.addAsLast(a.get());
    list.addAsLast(c.get());
    cache.reset(new KROFieldCache(&list));
    reader.cache = cache.get();
    reader.columns = 0;
    reader.firstRow = firstRow;
  }
  std::unique_ptr<KRONumericField> a;
  std::unique_ptr<KROCategoricalField> c;
  std::unique_ptr<KROFieldCache> cache;
  KRORowReader reader{nullptr, 0, 0, std::string()};
};

// What reading columns left behind.
struct Outcome {
  std::vector<long> stops;  // offset after each column read
  long columns;
  long aBits;
  double a;
  int aValid;
  std::string c;
  int cValid;
  std::string firstInCache;
};

Outcome readAll(const std::string& text, size_t length, int firstRow, bool direct) {
  Columns f(firstRow);
  const char* p = text.c_str();
  const char* const end = text.c_str() + length;
  Outcome o;
  while (direct ? kroParseCol(&p, end, f.reader) : kroParseColByTokens(&p, end, f.reader)) {
    o.stops.push_back(p - text.c_str());
  }
  o.stops.push_back(p - text.c_str());
  o.columns = f.reader.columns;
  o.a = f.a->value;
  std::memcpy(&o.aBits, &f.a->value, sizeof o.aBits);
  o.aValid = f.a->valid;
  o.c = f.c->value != nullptr ? f.c->value : "(null)";
  o.cValid = f.c->valid;
  o.firstInCache = f.cache->fields[0]->name;
  return o;
}

void expectSame(const Outcome& x, const Outcome& y, const std::string& what) {
  EXPECT_EQ(x.stops, y.stops) << what;
  EXPECT_EQ(x.columns, y.columns) << what;
  EXPECT_EQ(x.aBits, y.aBits) << what << " a " << x.a << " / " << y.a;
  EXPECT_EQ(x.aValid, y.aValid) << what;
  EXPECT_EQ(x.c, y.c) << what;
  EXPECT_EQ(x.cValid, y.cValid) << what;
  EXPECT_EQ(x.firstInCache, y.firstInCache) << what;
}

// Every text is read by both readers: whole as a first row (messages
// compared too), and cut at every length as a later row, where the direct
// reader must stop at the same byte and set the same values.
TEST(kroXMLRow, DirectColumnsAgreeWithTheTokens) {
  const char* const texts[] = {
      // The forms the builders write, and the same with something changed.
      "<column name=\"a\">1.5</column><column name=\"c\">x y </column>",
      "<column name=\"c\">x</column><column name=\"a\">-2.25e3</column>",
      "<column name=\"a\" null=\"true\"/><column name=\"c\" null=\"true\"/>",
      "<column name=\"a\"/><column name=\"c\"/>",
      "  \n<column name=\"a\">3</column>\t<column name=\"c\">v</column>  ",
      "<column name=\"a\" null=\"true\" /><column name=\"c\" null=\"false\"/>",
      "<column name=\"a\" null=\"true\">5</column><column name=\"c\" null=\"TRUE\"/>",
      "<column name=\"a\"  null=\"true\"/><column name=\"c\" null=\"true\"/ >",
      "<column  name=\"a\">1</column><column name =\"c\">x</column>",
      "<column name=\"a\">1</column ><column name=\"c\">x</column\t>",
      "<column name=\"c\">a<b</column><column name=\"a\">1</column>",
      "<column name=\"c\">x</columnx>y</column><column name=\"a\">2</column>",
      "<column name=\"c\">x</colum</column>",
      "<column name=\"c\">a &amp; b &lt;&gt; &apos;&quot; &x;</column>",
      "<column name=\"a\">&#49;</column><column name=\"a\"> 1&amp;</column>",
      "<column name=\"c\"></column><column name=\"a\"></column>",
      "<column name=\"c\">   </column><column name=\"a\">  </column>",
      "<column name=\"b\">1</column><column name=\"c\">x</column>",
      "<column name=\"\">1</column><column name=\"a>\">2</column>",
      "<column name=\"a\">1</column><column name=\"a\">2</column>",
      "<column name=\"a\" name=\"c\">z</column>",
      "<column name=\"a>2</column>",
      "<column name=\"a\">2</ column>",
      "<column name=\"a\">2</column",
      "<column name=\"a\"",
      "<column name=\"a\" null=\"true\"",
      "<column name=\"a\"/",
      "<column>1</column><column/>",
      "<row><column name=\"a\">1</column></row>",
      // Number texts: plain ones read directly, the others by the general
      // reader, which accepts or refuses them.
      "<column name=\"a\">+1,5</column><column name=\"a\">1,5,</column>",
      "<column name=\"a\"> -0 </column><column name=\"a\">-0.000e5</column>",
      "<column name=\"a\">1e400</column><column name=\"a\">-1e400</column>",
      "<column name=\"a\">1e-400</column><column name=\"a\">1.797693134862316e308</column>",
      "<column name=\"a\">0x10</column><column name=\"a\">inf</column>",
      "<column name=\"a\">nan</column><column name=\"a\">1e</column>",
      "<column name=\"a\">.5</column><column name=\"a\">5.</column><column name=\"a\">.</column>",
      "<column name=\"a\">9007199254740993</column><column name=\"a\">0.1e-22</column>",
      "<column name=\"a\">12345678901234567890</column><column name=\"a\">1\x0b</column>",
      "<column name=\"a\">47.39284718293847</column><column name=\"a\">1e+22</column>",
      "<column name=\"a\">0000000000000000000000001.5</column><column name=\"a\">- 1</column>",
      "<column name=\"a\">1 2</column><column name=\"a\">1e5 </column>",
      "<column name=\"a\">\xc3\xa9</column><column name=\"c\">\xc3\xa9</column>",
  };
  KROTestMessages messages;
  int reported = 0;
  for (const char* t : texts) {
    const std::string text(t);
    const Outcome byTokens = readAll(text, text.size(), 1, false);
    const std::string tokenMessages = messages.take();
    const Outcome direct = readAll(text, text.size(), 1, true);
    EXPECT_EQ(tokenMessages, messages.take()) << text;
    if (!tokenMessages.empty()) ++reported;
    expectSame(direct, byTokens, text);
    for (size_t n = 0; n < text.size(); ++n) {
      expectSame(readAll(text, n, 0, true), readAll(text, n, 0, false),
                 text + " cut at " + std::to_string(n));
    }
  }
  EXPECT_EQ("", messages.take());
  EXPECT_GE(reported, 5);  // unknown names and unreadable numbers were reported
}

}  // namespace
