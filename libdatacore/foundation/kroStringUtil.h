// C-string and number-text utilities on NUL-terminated byte strings.
//
// Number text that the system writes and reads in its own files is parsed by
// a table-driven automaton that accepts exactly one number surrounded by
// blanks, independent of the process's locale:
//
//   [blanks] [+|-] ( digits [. [digits]] | . digits ) [(e|E) [+|-] digits] [blanks]
//
// e.g. " -1.5e3 ", "5.", ".5", "+.5"; not ".", "1e", "- 5", "1 2", "". Blanks
// are tab, line feed, carriage return and space (not vertical tab or form
// feed). kroStringToRealAll also takes ',' as the decimal point.
//
// The value of an accepted text is the correctly rounded double. A magnitude
// up to 1.797693134862316e+308 (the largest double as written with 16 digits)
// reads as the largest double; a larger one is an overflow (+-HUGE_VAL, ok 0);
// a text too small for a double reads as a signed 0 with ok 1.
#ifndef KRO_FOUNDATION_KROSTRINGUTIL_H
#define KRO_FOUNDATION_KROSTRINGUTIL_H

#include <cstddef>

// Character classes of the automaton, indexed by the unsigned byte value:
// 0 other, 1 blank, 2 digit, 3 exponent letter, 4 plus, 5 minus, 6 decimal
// point, 7 end (NUL).
extern const int kroSTRCType[256];    // '.' is the point
extern const int kroSTRAllType[256];  // '.' and ',' are points
// Transitions: 10 states x 8 classes. A state >= 10 stops: 10 accepts, 33 rejects.
extern const int kroSTRCNextState[10][8];
// Actions: 0 none, 1 mantissa negative, 2 integer digit, 3 fraction digit,
// 4 exponent negative, 5 exponent digit.
extern const int kroSTRCNextAction[10][8];

// Cuts the trailing spaces (byte 32 only) of s in place.
void kroRemoveTrailingBlanks(char* s);
// For a field of n bytes (buffer of n + 1): cuts trailing spaces among the
// first n bytes and writes a NUL after the last other byte.
void kroRemoveTrailingBlanksLen(char* s, long n);
// 1 for null, "" or a text of only blanks (U+0020 or Unicode white space, on
// its UTF-16 form made with the default converter); else 0.
int kroIsNullOrOnlyBlanks(const char* s);
// New copy of s (null for null); the caller frees it with delete[].
char* kroNewStr(const char* s);
// True when the n bytes of text are characters an XML document can hold:
// well-formed UTF-8 without the controls XML 1.0 forbids (a NUL byte is one)
// and without U+FFFE and U+FFFF. The second form takes a NUL-terminated
// text; null counts as no text, which is true.
bool kroIsDocumentText(const char* text, size_t n);
bool kroIsDocumentText(const char* text);

// Text to numbers; ok is 1 for a valid number, else 0.
// '12', ' 12 ', '12.0' are valid integers; '1e3', '12x', '12.5' and texts
// outside the range of int are not. The result is the leading integer.
int kroStringToInteger(const char* s, int& ok);
// strtod in the process's numeric locale, blank rest allowed.
double kroStringToReal(const char* s, int& ok);
// The automaton above; the value is returned also when ok is 0.
double kroStringToRealC(const char* s, int& ok);
double kroStringToRealAll(const char* s, int& ok);
// The text [begin, end) (no NUL in it) when it is a short plain number
// (few digits, a small exponent): true with the value kroStringToRealAll
// gives for it, without a copy. False for any other text, which
// kroStringToRealAll must then read; false does not mean it is refused.
bool kroStringToRealAllQuick(const char* begin, const char* end, double& value);

// Writes value into dst in at most width characters, choosing the shorter of
// "%.*g" and "%.*f" and lowering the precision (from precision, or 100 when
// it is negative or >= 100) until it fits; 1 on success, 0 and "" when no
// precision fits. dst holds at least width + 1 bytes.
int kroRealToString(double value, long precision, long width, char* dst);
// The same, with a first comma that precedes any point turned into a point.
int kroRealToStringC(double value, long precision, long width, char* dst);

#endif  // KRO_FOUNDATION_KROSTRINGUTIL_H
