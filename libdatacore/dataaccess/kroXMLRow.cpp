#include "libdatacore/dataaccess/kroXMLRow.h"

#include <cstring>

#include "libdatacore/dataaccess/KROFieldCache.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

const KRORowSymbol kroRowSymbols[11] = {
    {"", 1, 0},            // 0 end of text
    {">", 1, 0},           // 1
    {"\"", 1, 0},          // 2
    {"<column", 7, 0},     // 3
    {"name=", 4, 1},       // 4
    {"null=", 4, 1},       // 5
    {"/>", 2, 0},          // 6
    {"</column>", 8, 1},   // 7
    {"<row>", 4, 1},       // 8
    {"</row>", 5, 1},      // 9
    {"<row/>", 4, 2},      // 10
};

const unsigned char kroRowCharClass[256] = {
    7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0,  // NUL, tab, LF, CR
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,  // space, '"', '/'
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 5, 6, 0,  // '<', '=', '>'
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Columns: other, blank, '"', '/', '<', '=', '>', NUL.
const unsigned char kroRowNextState[12][8] = {
    {10, 0, 14, 9, 2, 21, 13, 12},    // 0 start
    {1, 1, 14, 1, 1, 1, 1, 21},       // 1 (never entered)
    {3, 21, 21, 6, 21, 21, 21, 21},   // 2 after '<'
    {3, 4, 21, 5, 21, 21, 16, 21},    // 3 tag name
    {15, 4, 21, 5, 21, 21, 16, 21},   // 4 tag name and blanks
    {21, 21, 21, 21, 21, 21, 17, 21}, // 5 tag and '/'
    {7, 21, 21, 21, 21, 21, 21, 21},  // 6 after '</'
    {7, 8, 21, 21, 21, 21, 18, 21},   // 7 end-tag name
    {21, 8, 21, 21, 21, 21, 18, 21},  // 8 end-tag name and blanks
    {21, 21, 21, 21, 21, 21, 19, 21}, // 9 after '/'
    {10, 11, 21, 21, 21, 20, 21, 21}, // 10 word
    {21, 11, 21, 21, 21, 20, 21, 21}, // 11 word and blanks
};

namespace {

// Whether [begin, end) is the name part of symbol.
bool isNamePart(const unsigned char* begin, const unsigned char* end, int symbol) {
  const KRORowSymbol& s = kroRowSymbols[symbol];
  return end - begin == s.namePart && std::memcmp(begin, s.text, s.namePart) == 0;
}

bool isBlank(unsigned char c) { return kroRowCharClass[c] == 1; }

// Shift tables of the Horspool search, one per symbol: the name-part length
// for every byte, and for each byte of the name part its distance from the
// last position (0 for the last byte).
struct ShiftTables {
  unsigned char shift[11][256];
  ShiftTables() {
    for (int s = 0; s < 11; ++s) {
      const int m = kroRowSymbols[s].namePart;
      for (int c = 0; c < 256; ++c) shift[s][c] = static_cast<unsigned char>(m);
      for (int i = 0; i < m && kroRowSymbols[s].text[i] != '\0'; ++i) {
        shift[s][static_cast<unsigned char>(kroRowSymbols[s].text[i])] =
            static_cast<unsigned char>(m - 1 - i);
      }
    }
  }
};
const ShiftTables kShiftTables;

// Decodes the five entities of a column text in one pass into out.
void decodeText(const char* begin, const char* end, std::string& out) {
  struct Entity {
    const char* text;
    size_t length;
    char ch;
  };
  static const Entity kEntities[] = {
      {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&apos;", 6, '\''}, {"&quot;", 6, '"'}};
  out.clear();
  const char* p = begin;
  while (p < end) {
    const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
    if (amp == nullptr) {
      out.append(p, static_cast<size_t>(end - p));
      return;
    }
    out.append(p, static_cast<size_t>(amp - p));
    const size_t rest = static_cast<size_t>(end - amp);
    p = amp + 1;
    char decoded = '&';
    for (const Entity& e : kEntities) {
      if (rest >= e.length && std::memcmp(amp, e.text, e.length) == 0) {
        decoded = e.ch;
        p = amp + e.length;
        break;
      }
    }
    out += decoded;
  }
}

// Reads a quoted attribute value at p: token '"', the raw text up to the
// next quote, token '"'. True with the text and p past the closing quote.
bool readQuoted(const char*& p, const char* end, const char*& text, size_t& length) {
  const char* q = nullptr;
  if (kroParseNextID(p, &q) != KRO_ROW_QUOTE) return false;
  const char* close = nullptr;
  if (!kroParseNextDataUntil1(q, end, &close, '"')) return false;
  const char* after = nullptr;
  if (kroParseNextID(close, &after) != KRO_ROW_QUOTE) return false;
  text = q;
  length = static_cast<size_t>(close - q);
  p = after;
  return true;
}

}  // namespace

int kroParseNextIDByTable(const char* text, const char** next) {
  const unsigned char* const start = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* p = start;
  const unsigned char* nameBegin = start;
  const unsigned char* nameEnd = start;
  int state = 0;
  int end = 0;
  for (;;) {
    const int to = kroRowNextState[state][kroRowCharClass[*p]];
    if (state == 0 && to != 0) nameBegin = p;  // leading blanks are not part of the token
    ++p;
    if (to >= 12) {
      end = to;
      break;
    }
    // Bytes that extend a tag name or word; blanks and '/' do not.
    if (to == 2 || to == 3 || to == 6 || to == 7 || to == 10) nameEnd = p;
    state = to;
  }
  int token = KRO_ROW_ERROR;
  const unsigned char* after = p;  // just past the byte that ended the scan
  switch (end) {
    case 12:
      token = KRO_ROW_END_OF_TEXT;
      after = p - 1;  // stay on the NUL
      break;
    case 13:
      token = KRO_ROW_CLOSE;
      break;
    case 14:
      token = KRO_ROW_QUOTE;
      break;
    case 19:
      token = KRO_ROW_EMPTY_CLOSE;
      break;
    case 15:  // "<column", blanks, then the first byte of an attribute
      if (isNamePart(nameBegin, nameEnd, KRO_ROW_COLUMN)) {
        token = KRO_ROW_COLUMN;
        after = p - 1;
      }
      break;
    case 16:  // a tag name closed by '>'
      if (isNamePart(nameBegin, nameEnd, KRO_ROW_ROW)) {
        token = KRO_ROW_ROW;
      } else if (isNamePart(nameBegin, nameEnd, KRO_ROW_COLUMN)) {
        token = KRO_ROW_COLUMN;
        after = p - 1;
      }
      break;
    case 17:  // a tag name closed by '/>'
      if (isNamePart(nameBegin, nameEnd, KRO_ROW_EMPTY_ROW)) {
        token = KRO_ROW_EMPTY_ROW;
      } else if (isNamePart(nameBegin, nameEnd, KRO_ROW_COLUMN)) {
        token = KRO_ROW_COLUMN;
        after = p - 2;
      }
      break;
    case 18:  // an end tag
      if (isNamePart(nameBegin, nameEnd, KRO_ROW_COLUMN_END)) {
        token = KRO_ROW_COLUMN_END;
      } else if (isNamePart(nameBegin, nameEnd, KRO_ROW_ROW_END)) {
        token = KRO_ROW_ROW_END;
      }
      break;
    case 20:  // a word closed by '='
      if (isNamePart(nameBegin, nameEnd, KRO_ROW_NAME)) {
        token = KRO_ROW_NAME;
      } else if (isNamePart(nameBegin, nameEnd, KRO_ROW_NULL)) {
        token = KRO_ROW_NULL;
      }
      break;
    default:
      break;
  }
  *next = token == KRO_ROW_ERROR ? text : reinterpret_cast<const char*>(after);
  return token;
}

namespace {

// Whether text begins with the literal (which holds no NUL): compares byte
// by byte and stops at the first difference, so it never reads past the
// NUL of a shorter text.
template <size_t N>
bool startsWith(const char* text, const char (&literal)[N]) {
  for (size_t i = 0; i + 1 < N; ++i) {
    if (text[i] != literal[i]) return false;
  }
  return true;
}

int give(int token, const char* after, const char** next) {
  *next = after;
  return token;
}

}  // namespace

// The tokens as the builders write them are recognised directly; any other
// text goes through the tables. Both give the same token and position.
int kroParseNextID(const char* text, const char** next) {
  const char* q = text;
  while (isBlank(static_cast<unsigned char>(*q))) ++q;  // state 0 stays on blanks
  switch (*q) {
    case '\0':
      return give(KRO_ROW_END_OF_TEXT, q, next);
    case '>':
      return give(KRO_ROW_CLOSE, q + 1, next);
    case '"':
      return give(KRO_ROW_QUOTE, q + 1, next);
    case '/':
      if (q[1] == '>') return give(KRO_ROW_EMPTY_CLOSE, q + 2, next);
      break;
    case 'n':
      if (startsWith(q, "name=")) return give(KRO_ROW_NAME, q + 5, next);
      if (startsWith(q, "null=")) return give(KRO_ROW_NULL, q + 5, next);
      break;
    case '<':
      if (startsWith(q, "</column>")) return give(KRO_ROW_COLUMN_END, q + 9, next);
      if (startsWith(q, "<column")) {
        const unsigned char c = static_cast<unsigned char>(q[7]);
        if (c == '>') return give(KRO_ROW_COLUMN, q + 7, next);
        if (c == '/' && q[8] == '>') return give(KRO_ROW_COLUMN, q + 7, next);
        if (isBlank(c) && kroRowCharClass[static_cast<unsigned char>(q[8])] == 0) {
          return give(KRO_ROW_COLUMN, q + 8, next);
        }
        break;
      }
      if (startsWith(q, "<row>")) return give(KRO_ROW_ROW, q + 5, next);
      if (startsWith(q, "</row>")) return give(KRO_ROW_ROW_END, q + 6, next);
      if (startsWith(q, "<row/>")) return give(KRO_ROW_EMPTY_ROW, q + 6, next);
      break;
    default:
      break;
  }
  return kroParseNextIDByTable(text, next);
}

bool kroParseNextDataUntil1(const char* start, const char* end, const char** found, char ch) {
  if (start >= end) return false;
  const void* hit = std::memchr(start, static_cast<unsigned char>(ch), static_cast<size_t>(end - start));
  if (hit == nullptr) return false;
  *found = static_cast<const char*>(hit);
  return true;
}

bool kroParseNextDataUntil(const char* start, const char* end, const char** found, int symbol) {
  if (symbol < 0 || symbol > 10 || start >= end) return false;
  const KRORowSymbol& s = kroRowSymbols[symbol];
  const unsigned char* const shift = kShiftTables.shift[symbol];
  const long m = s.namePart;
  const unsigned char* const text = reinterpret_cast<const unsigned char*>(start);
  const long n = end - start;
  long pos = m - 1;  // position of the last byte of a candidate
  while (pos < n) {
    const unsigned char step = shift[text[pos]];
    if (step > 0) {
      pos += step;
      continue;
    }
    const long begin = pos - m + 1;
    if (std::memcmp(text + begin, s.text, static_cast<size_t>(m)) != 0) {
      pos += m;  // the last byte of the name part occurs nowhere else in it
      continue;
    }
    // After optional blanks the closing characters must follow.
    long q = pos + 1;
    while (q < n && isBlank(text[q])) ++q;
    const long closing = s.closing;
    if (q + closing <= n && std::memcmp(text + q, s.text + m, static_cast<size_t>(closing)) == 0) {
      *found = start + begin;
      return true;
    }
    pos = q + m - 1;  // go on after the blanks
  }
  return false;
}

namespace {

// The field a column name names (warning 2502 on the first row when none).
KROField* lookUpColumn(KRORowReader& reader, const char* text, size_t length) {
  KROField* named =
      reader.cache != nullptr ? reader.cache->findField(text, length, reader.columns) : nullptr;
  if (named == nullptr && reader.firstRow) {
    reader.scratch.assign(text, length);
    KROMsg::getInstance()->iexception(1, 0, 2502, reader.scratch.c_str());
  }
  return named;
}

// An element without text: 0.0 or the empty text, valid unless null.
void setEmpty(KROField* field, int isNull) {
  if (KROGeneralField::fieldTypeToDataType(field->fieldType) == KRO_DATA_REAL) {
    static_cast<KRONumericField*>(field)->value = 0.0;
  } else {
    static_cast<KROCategoricalField*>(field)->setValue("");
  }
  field->valid = isNull ? 0 : 1;
}

// The text [textBegin, textEnd) of an element: decoded; a number that does
// not read keeps the field's value, turns it invalid and, on the first row,
// gives warning 2501.
void setText(KROField* field, const char* textBegin, const char* textEnd, int isNull,
             KRORowReader& reader) {
  const size_t length = static_cast<size_t>(textEnd - textBegin);
  if (KROGeneralField::fieldTypeToDataType(field->fieldType) == KRO_DATA_REAL) {
    auto* numeric = static_cast<KRONumericField*>(field);
    double value = 0.0;
    // A plain number holds no entity: it is read in place.
    if (kroStringToRealAllQuick(textBegin, textEnd, value)) {
      numeric->value = value;
      field->valid = isNull ? 0 : 1;
      return;
    }
    decodeText(textBegin, textEnd, reader.scratch);
    int ok = 0;
    value = kroStringToRealAll(reader.scratch.c_str(), ok);
    if (ok) {
      numeric->value = value;
    } else if (reader.firstRow) {
      KROMsg::getInstance()->iexception(1, 0, 2501, reader.scratch.c_str(), field->name);
    }
    field->valid = (ok && !isNull) ? 1 : 0;
  } else {
    auto* categorical = static_cast<KROCategoricalField*>(field);
    // The validity is the row's, so the text is not checked for blanks.
    if (std::memchr(textBegin, '&', length) == nullptr) {
      categorical->setValueN(textBegin, static_cast<long>(length), 1, 0);
    } else {
      decodeText(textBegin, textEnd, reader.scratch);
      categorical->setValueN(reader.scratch.data(), static_cast<long>(reader.scratch.size()), 1, 0);
    }
    field->valid = isNull ? 0 : 1;
  }
}

}  // namespace

bool kroParseAttr(const char** pos, const char* end, KRORowReader& reader, KROField** field,
                  int* isNull) {
  const char* p = *pos;
  const char* q = nullptr;
  const int token = kroParseNextID(p, &q);
  if (token != KRO_ROW_NAME && token != KRO_ROW_NULL) return false;
  p = q;
  const char* text = nullptr;
  size_t length = 0;
  if (!readQuoted(p, end, text, length)) return false;
  if (token == KRO_ROW_NAME) {
    *field = lookUpColumn(reader, text, length);
  } else {
    *isNull = (length == 4 && std::memcmp(text, "true", 4) == 0) ? 1 : 0;
  }
  *pos = p;
  return true;
}

bool kroParseColByTokens(const char** pos, const char* end, KRORowReader& reader) {
  const char* p = *pos;
  const char* q = nullptr;
  if (kroParseNextID(p, &q) != KRO_ROW_COLUMN) return false;
  p = q;
  KROField* field = nullptr;
  int isNull = 0;
  while (kroParseAttr(&p, end, reader, &field, &isNull)) {
  }

  const int token = kroParseNextID(p, &q);
  if (token == KRO_ROW_EMPTY_CLOSE) {
    if (field != nullptr) {
      ++reader.columns;
      setEmpty(field, isNull);
    }
    *pos = q;
    return true;
  }
  if (token != KRO_ROW_CLOSE) return false;

  const char* textBegin = q;
  const char* textEnd = nullptr;
  if (!kroParseNextDataUntil(textBegin, end, &textEnd, KRO_ROW_COLUMN_END)) return false;
  if (kroParseNextID(textEnd, &q) != KRO_ROW_COLUMN_END) return false;

  if (field != nullptr) {
    ++reader.columns;
    setText(field, textBegin, textEnd, isNull, reader);
  }
  *pos = q;
  return true;
}

// The three forms the row builders write, read byte by byte:
//
//   <column name="NAME">TEXT</column>     (TEXT without '<')
//   <column name="NAME" null="true"/>
//   <column name="NAME"/>
//
// with blanks before the element. Anything else, and an element that
// reaches past end, is left to the tokens, before anything is looked up or
// set; where the bytes are one of these forms the tokens read them the same
// way.
bool kroParseCol(const char** pos, const char* end, KRORowReader& reader) {
  const char* q = *pos;
  while (isBlank(static_cast<unsigned char>(*q))) ++q;
  // Fourteen bytes within the text are compared at once.
  static const char kOpen[] = "<column name=\"";
  if (end - q < 14 || std::memcmp(q, kOpen, 14) != 0) return kroParseColByTokens(pos, end, reader);
  const char* const name = q + 14;
  const char* close = name;
  while (close < end && *close != '"') ++close;
  if (close >= end) return kroParseColByTokens(pos, end, reader);
  int isNull = 0;
  const char* textBegin = nullptr;
  const char* textEnd = nullptr;
  const char* after = nullptr;
  if (close[1] == '>') {
    textBegin = close + 2;
    if (textBegin < end) {
      const void* lt = std::memchr(textBegin, '<', static_cast<size_t>(end - textBegin));
      if (lt != nullptr) textEnd = static_cast<const char*>(lt);
    }
    if (textEnd == nullptr || end - textEnd < 9 || std::memcmp(textEnd, "</column>", 9) != 0) {
      return kroParseColByTokens(pos, end, reader);
    }
    after = textEnd + 9;
  } else if (close[1] == '/' && close[2] == '>') {
    after = close + 3;
  } else if (startsWith(close + 1, " null=\"true\"/>") && close + 12 < end) {
    isNull = 1;
    after = close + 15;
  } else {
    return kroParseColByTokens(pos, end, reader);
  }

  KROField* field = lookUpColumn(reader, name, static_cast<size_t>(close - name));
  if (field != nullptr) {
    ++reader.columns;
    if (textBegin != nullptr) {
      setText(field, textBegin, textEnd, isNull, reader);
    } else {
      setEmpty(field, isNull);
    }
  }
  *pos = after;
  return true;
}
