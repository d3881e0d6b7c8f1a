// The XML row record: one record as a small XML text, read byte by byte by
// a table-driven lexer that knows exactly the tokens of this format (no XML
// library is involved). A row is
//
//   <row><column name="age">42</column><column name="city">a &amp; b</column></row>
//   <row><column name="age" null="true"/></row>
//   <row/>
//
// or the columns alone without the row element. Blanks (tab, line feed,
// carriage return, space) may stand between tokens, between a tag name and
// the '>' or '/>' closing it, between an attribute keyword and its '=', and
// between '</column' and its '>'; never between '<' and the tag name,
// between '/' and '>', or inside a keyword. Attribute values are taken raw
// between their quotes. The text of a column is decoded once: &lt; &gt;
// &amp; &apos; &quot; become < > & ' "; any other '&' stays. Bytes 128 to
// 255 are ordinary bytes: the code page of a row is the caller's.
//
// KRODSingleRecordFeeder reads rows with these functions; the row builders
// (kroRecordData.h) write them.
#ifndef KRO_DATAACCESS_KROXMLROW_H
#define KRO_DATAACCESS_KROXMLROW_H

#include <string>

class KROField;
class KROFieldCache;

// Tokens of the row format, as kroParseNextID returns them.
enum KRO_RowToken : int {
  KRO_ROW_ERROR = -1,
  KRO_ROW_END_OF_TEXT = 0,  // the NUL byte
  KRO_ROW_CLOSE = 1,        // >
  KRO_ROW_QUOTE = 2,        // "
  KRO_ROW_COLUMN = 3,       // <column
  KRO_ROW_NAME = 4,         // name=
  KRO_ROW_NULL = 5,         // null=
  KRO_ROW_EMPTY_CLOSE = 6,  // />
  KRO_ROW_COLUMN_END = 7,   // </column>
  KRO_ROW_ROW = 8,          // <row>
  KRO_ROW_ROW_END = 9,      // </row>
  KRO_ROW_EMPTY_ROW = 10    // <row/>
};

// A token's full text, the length of its name part (the text without the
// closing characters) and the number of closing characters.
struct KRORowSymbol {
  const char* text;
  int namePart;
  int closing;
};
extern const KRORowSymbol kroRowSymbols[11];

// Character classes by unsigned byte value: 0 other (bytes 128 to 255
// included), 1 blank (9, 10, 13, 32), 2 '"', 3 '/', 4 '<', 5 '=', 6 '>',
// 7 NUL.
extern const unsigned char kroRowCharClass[256];
// Next state by state (0 to 11) and class; 12 to 21 end the scan (21 is an
// error).
extern const unsigned char kroRowNextState[12][8];

// Reads the next token of text (NUL-terminated) and sets *next just past
// it; leading blanks are skipped. A tag token that ends on a character
// belonging to the next token ("<column name=", "<column>", "<column/>")
// leaves *next on that character. At the end of the text *next stays on
// the NUL. On an error the result is KRO_ROW_ERROR and *next is text.
int kroParseNextID(const char* text, const char** next);
// The same through the tables alone: the definition of the lexer, which
// kroParseNextID follows with a shortcut for the common tokens.
int kroParseNextIDByTable(const char* text, const char** next);

// The first byte ch in [start, end): true and *found set, or false.
bool kroParseNextDataUntil1(const char* start, const char* end, const char** found, char ch);

// Searches [start, end) for the name part of symbol (a Horspool search)
// followed, after optional blanks, by the symbol's closing characters:
// "x</columnx>y</column >" finds the second "</column". True and *found at
// the start of the match, or false. Never reads at or past end.
bool kroParseNextDataUntil(const char* start, const char* end, const char** found, int symbol);

// What reading one row needs besides its text: the fields, the columns
// recognised so far in this row, whether it is the first row (the only one
// that reports), and a scratch buffer for decoded texts that keeps its
// capacity from row to row.
struct KRORowReader {
  KROFieldCache* cache;  // borrowed; may be null (no fields)
  long columns;
  int firstRow;
  std::string scratch;
};

// Reads one attribute at *pos (blanks before it allowed): name="..." looks
// the name up in the cache at the expected position (reader.columns) and
// sets *field to it or to null (warning 2502 on the first row); null="..."
// sets *isNull to whether the text is exactly "true". True and *pos past
// the attribute; false with *pos unchanged when no attribute follows.
bool kroParseAttr(const char** pos, const char* end, KRORowReader& reader, KROField** field,
                  int* isNull);

// Reads one column at *pos and puts its value into the field it names:
// <column name="a"/> (0.0 or the empty text, valid unless null) or
// <column name="a">text</column> (the decoded text; a numeric field that
// cannot read it keeps its value, turns invalid and, on the first row,
// gives warning 2501). A column naming a field advances reader.columns.
// True and *pos past the column; false with *pos unchanged.
// The forms the row builders write are read directly; any other text goes
// through kroParseColByTokens, which reads every column by the tokens above
// and is the definition: both give the same fields, messages and position.
bool kroParseCol(const char** pos, const char* end, KRORowReader& reader);
bool kroParseColByTokens(const char** pos, const char* end, KRORowReader& reader);

#endif  // KRO_DATAACCESS_KROXMLROW_H
