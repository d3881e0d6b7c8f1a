/*
 * Builds an XML row text by appending one column element per call to a malloc block, and finds the
 * content of a row element inside a text. The number and null builders both end in the text form
 * of kroRecordData, which measures the element, grows the block once and then writes.
 */
#include "libdatacore/dataaccess/kroRecordData.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

const char kOpenColumn[] = "<column name=\"";
const char kValueStart[] = "\">";
const char kCloseColumn[] = "</column>";
const char kNullEnd[] = "\" null=\"true\"/>";

template <size_t N>
constexpr size_t literalLength(const char (&)[N]) {
  // The array size counts the closing NUL, so "\">" has size 3 and length 2.
  return N - 1;
}

// The length of value once '&' and '<' are escaped.
size_t escapedLength(const char* value) {
  // Must agree with the copy loop in kroRecordData, since the block is sized from this count: "a &
  // b" has 5 characters and gives 9.
  size_t n = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    n += *p == '&' ? 5 : (*p == '<' ? 4 : 1);
  }
  return n;
}

char* appendLiteral(char* out, const char* text, size_t length) {
  std::memcpy(out, text, length);
  return out + length;
}

}  // namespace

// Neither name nor value may point into row, because both are read after realloc may have moved
// the block. On failure the result is row itself, so it is null if row was null.
char* kroRecordData(char* row, const char* name, const char* value) {
  if (name == nullptr || std::strchr(name, '"') != nullptr) {
    KROMsg::getInstance()->iexception(-2, 0, 2508, name != nullptr ? name : "0");
    return row;
  }
  const size_t oldLength = row != nullptr ? std::strlen(row) : 0;
  const size_t nameLength = std::strlen(name);
  size_t added = literalLength(kOpenColumn) + nameLength;
  if (value == nullptr) {
    added += literalLength(kNullEnd);
  } else {
    added += literalLength(kValueStart) + escapedLength(value) + literalLength(kCloseColumn);
  }
  // For "age" and "42" added is 14 + 3 + 2 + 2 + 9 = 30, with one more byte for the NUL. A null
  // row makes realloc allocate; a failed realloc leaves the old block valid, which is why row can
  // still be returned.
  char* grown = static_cast<char*>(std::realloc(row, oldLength + added + 1));
  if (grown == nullptr) {
    KROMsg::getInstance()->iexception(-3, 0, 1003);
    return row;
  }
  char* out = grown + oldLength;
  out = appendLiteral(out, kOpenColumn, literalLength(kOpenColumn));
  out = appendLiteral(out, name, nameLength);
  if (value == nullptr) {
    out = appendLiteral(out, kNullEnd, literalLength(kNullEnd));
  } else {
    out = appendLiteral(out, kValueStart, literalLength(kValueStart));
    for (const char* p = value; *p != '\0'; ++p) {
      if (*p == '&') {
        out = appendLiteral(out, "&amp;", 5);
      } else if (*p == '<') {
        out = appendLiteral(out, "&lt;", 4);
      } else {
        *out++ = *p;
      }
    }
    out = appendLiteral(out, kCloseColumn, literalLength(kCloseColumn));
  }
  *out = '\0';
  return grown;
}

char* kroRecordData(char* row, const char* name, double value) {
  char text[33];
  kroRealToStringC(value, 16, 32, text);
  return kroRecordData(row, name, text);
}

char* kroRecordDataNum0(char* row, const char* name) {
  // The typed null selects the text form, whose null branch writes the element.
  return kroRecordData(row, name, static_cast<const char*>(nullptr));
}

void kroRecordDataFree(char* row) { std::free(row); }

char* kroRecordPruneRowTags(char* text, long* length) {
  if (text == nullptr) {
    if (length != nullptr) *length = -1;
    return nullptr;
  }
  // isspace is undefined for negative values, hence the cast for bytes above 127.
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  char* begin = text;
  char* p = text;
  while (*p != '\0' && space(*p)) ++p;
  if (std::strncmp(p, "<row>", 5) == 0) {
    p += 5;
    while (*p != '\0' && space(*p)) ++p;
    begin = p;
  }
  char* end = begin + std::strlen(begin);
  char* last = end;
  while (last > begin && space(last[-1])) --last;
  // The length test keeps the comparison from starting before begin. In "<row>ab </row>\n" 10
  // characters follow the first tag; dropping the newline, the end tag and the blank leaves 2.
  if (last - begin >= 6 && std::strncmp(last - 6, "</row>", 6) == 0) {
    last -= 6;
    while (last > begin && space(last[-1])) --last;
    end = last;
  }
  // No NUL is written at the end, so the caller has to use the length to stop before "</row>".
  if (length != nullptr) *length = static_cast<long>(end - begin);
  return begin;
}
