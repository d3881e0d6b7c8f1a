#ifndef KRO_FOUNDATION_KROBUFFER_H
#define KRO_FOUNDATION_KROBUFFER_H

// The reader of the system's keyword text files (parameter files, cursor
// descriptions, field parameter texts, legacy result files, the options
// file): a shared line buffer, a token buffer with one token of pushback,
// and operations that read the next token, compare it with keywords, or read
// lines and counted multi-line texts.
//
// A token is a run of non-white-space characters (isspace: blank, tab,
// newline, carriage return, vertical tab, form feed) after skipped white
// space; there is no quoting and no comment syntax. A token of any length is
// read whole. A line is everything up to a newline, which is consumed and not
// stored; an empty line is a line, and a last line without a newline is read.
//
// Static members only, process-wide and unguarded: one file is read at a
// time. Strings handed out are new NUL-terminated texts that the caller frees
// with delete[].
//
// Mismatching keywords are reported with messages 2001 and 2002 at the
// severity the caller passes; the end of input is reported by the line
// operations with warning 2006.

#include <istream>

class KROBuffer {
 public:
  KROBuffer() = delete;

  // ---- Tokens -------------------------------------------------------------

  // Takes the pushed-back token (clearing the flag) or reads the next token
  // into pcvAuxBuffer, and returns pcvAuxBuffer (borrowed; valid until the
  // next token read). At the end of input the token is "" and the stream
  // has failed. Readers that read a token themselves use this and push the
  // token back by setting cvTokenInAuxBuffer to 1.
  static const char* nextToken(std::istream& in);

  // As nextToken; returns a new copy, also stored in token.
  static char* readToken(std::istream& in, char*& token);

  // 1 when the next token equals keyword (byte-wise); otherwise reports 2001
  // (token read, keyword) with the given severity and returns 0; the token
  // is consumed either way.
  static int checkToken(std::istream& in, const char* keyword, short severity);

  // 1 when the next token equals keyword; otherwise 0, and, while the stream
  // is still good, the token is pushed back. Reports nothing.
  static int checkOptionalToken(std::istream& in, const char* keyword);

  // Compares the next token with keywords[0..n-1]; at the first match value
  // = values[i] and 1. Otherwise reports 2002 (token read, the keywords
  // joined by ", ") with the given severity, leaves value and returns 0.
  static int checkTokens(std::istream& in, long n, char** keywords,
                         long* values, long& value, short severity);

  // Index of the first keyword equal to the next token; otherwise -1, and,
  // while the stream is still good, the token is pushed back.
  static long checkOptionalTokens(std::istream& in, long n, char** keywords);

  // ---- Lines --------------------------------------------------------------

  // Reads one line into pcvBuffer from offset on (0 <= offset < cvSize),
  // growing the buffer by doubling (trace 2100 with the new size) when the
  // line does not fit. With usePending set, a pushed-back token is placed
  // first. Returns 1 when a line was read (possibly empty) and 0 at the end
  // of input or on a stream that is not good, where the buffer holds the
  // text from offset on as far as it was read.
  static int readLine(std::istream& in, int usePending, long offset);

  // Reads a line (with a pushed-back token first when usePending is set),
  // trims leading and trailing blanks (' ' only) and returns a copy with 0;
  // with skipEmpty set, lines that are empty after trimming are skipped. At
  // the end of input: line = new "", warning 2006, result 1.
  static short getLine(std::istream& in, char*& line, int skipEmpty, int usePending);

  // Reads the rest of the current line untrimmed at the front (trailing
  // blanks cut with cutTrailing set); a pushed-back token stays pushed back.
  // At the end of input: line = new "", warning 2006, result 1.
  static short getWholeLine(std::istream& in, char*& line, int cutTrailing);

  // As getWholeLine, then the first n bytes are dropped (all of a shorter
  // line).
  static short getWholeLineTail(std::istream& in, char*& line, long n, int cutTrailing);

  // A counted text: a line holding a count k (getLine skipping empty lines,
  // pushed-back token first), then k + 1 lines (getLine keeping empty lines)
  // joined by "\n". Example, giving "first\nsecond":
  //   1
  //   first
  //   second
  // A negative count gives text = null with the count line's result. A count
  // line that is no integer gives null and -2 (not reported: the caller
  // knows what the text is). The input ending early gives the lines read so
  // far and 1 (warning 2006 reported).
  static short getText(std::istream& in, char*& text);

  // Makes the line buffer hold at least size bytes; its contents are not
  // kept. Trace 2100 with size when it grows.
  static void extend(long size);

  // ---- Buffers ------------------------------------------------------------

  static char pcvInitBuffer[1000];  // the initial line buffer
  static char* pcvBuffer;           // the current line buffer
  static long cvSize;               // size of pcvBuffer in bytes
  // The token buffer: the last token read, NUL-terminated. Starts as a
  // 100-byte static buffer and grows for a longer token (never shrinks).
  static char* pcvAuxBuffer;
  static long cvAuxSize;            // size of pcvAuxBuffer in bytes
  // 1 when the token in pcvAuxBuffer is pushed back for the next read.
  static int cvTokenInAuxBuffer;
  // Scratch buffers for readers of other classes; not used here.
  static char pcvAuxBuffer2[100];
  static char pcvAuxBuffer3[100];
};

#endif  // KRO_FOUNDATION_KROBUFFER_H
