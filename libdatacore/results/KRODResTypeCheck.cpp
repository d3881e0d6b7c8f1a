/*
 * Classifies a result by its leading characters and extracts one section of an XML result. Both
 * constructors end in checkType, which skips white space and tries three prefixes in turn; the
 * title line and the tagged number both get their kind from convertV6APItag. getnewV6Section is
 * separate and works on a parsed document.
 */
#include "libdatacore/results/KRODResTypeCheck.h"

#include <cstring>

#include "libdatacore/foundation/DOMString.h"
#include "libdatacore/foundation/DOM_NodeList.h"

namespace {

const char kStatTitle[] = "STAT Statistic result,string,STAT Linear regression result";
const char kTypeTag[] = "KRO-RESULT-TYPE";
const char kXmlDecl[] = "<?xml";

// Blank, tab, line feed, carriage return, vertical tab, form feed.
bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// True when the n characters at text start with the whole of prefix.
bool startsWith(const char* text, size_t n, const char* prefix) {
  size_t len = std::strlen(prefix);
  // The length test comes first, so memcmp never reads past the n characters.
  return n >= len && std::memcmp(text, prefix, len) == 0;
}

}  // namespace

KRODResTypeCheck::KRODResTypeCheck(const char* text, long length) : resultKind(0) {
  checkType(text, length);
}

KRODResTypeCheck::KRODResTypeCheck(std::istream& in) : resultKind(0) {
  char buffer[1000];
  buffer[0] = '\0';
  in.get(buffer, sizeof buffer, '\0');
  // The buffer size is only an upper bound: checkType stops at the 0 that ends the characters
  // read.
  checkType(buffer, sizeof buffer);
}

void KRODResTypeCheck::checkType(const char* text, long length) {
  resultKind = 0;
  if (text == nullptr) return;
  size_t n = length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length));
  size_t i = 0;
  while (i < n && isWhite(text[i])) ++i;

  if (startsWith(text + i, n - i, kStatTitle)) {
    resultKind = convertV6APItag(24);
  } else if (startsWith(text + i, n - i, kTypeTag)) {
    // sizeof counts the terminating 0, hence the minus 1: 15 characters are skipped. White space
    // after the tag is optional.
    i += sizeof kTypeTag - 1;
    while (i < n && isWhite(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Digits beyond any listed type saturate: such a number has kind 0.
    long value = 0;
    // For "1234567" value goes 1, 12, 123, 1234 and then stays, which gives kind 0. Text after the
    // digits is ignored, so "13x" counts as 13 and gives kind 3; no digits leave 0.
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
      if (value < 1000) value = value * 10 + (text[i] - '0');
    resultKind = convertV6APItag(negative ? -value : value);
  } else if (startsWith(text + i, n - i, kXmlDecl)) {
    resultKind = 9;
  }
}

long KRODResTypeCheck::convertV6APItag(KRO_ResultType type) {
  switch (type) {
    case 1: case 2: case 3:
    case 20: case 21: case 22: case 23:
    case 25: case 26: case 27: case 28: case 29:
      return 1;
    case 10: case 11: case 12:
      return 2;
    case 13: case 14: case 15:
      return 3;
    case 4: case 5: case 6:
      return 4;
    case 7: case 8: case 9:
      return 5;
    case 16: case 17:
      return 6;
    case 18: case 19:
      return 7;
    case 24:
      return 8;
    default:
      return 0;
  }
}

char* getnewV6Section(KRODOMDocument& doc) {
  DOM_NodeList sections = doc.getDOMDocument().getElementsByTagName(u"X-KROCheckSection");
  if (sections.getLength() == 0) return nullptr;
  DOM_Node text = sections.item(0).getFirstChild();
  // White space before the CDATA section is skipped.
  if (!text.isNull() && text.getNodeType() != 4) text = text.getNextSibling();
  // An element holding nothing but plain text ends here, as no node follows that text.
  if (text.isNull() || text.getNodeValue() == nullptr) return nullptr;
  return DOMString(text.getNodeValue()).transcode();
}
