// The row lexer and the search for a column's end tag.
#include "libdatacore/dataaccess/kroXMLRow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

}  // namespace
