// Reading a count that stands at the end of its line, with the lines it
// counts on the following lines:
//   field-usages 2
//   inputs
//   ...
#ifndef KRO_DATAACCESS_KROCOUNTLINE_H
#define KRO_DATAACCESS_KROCOUNTLINE_H

#include <istream>

// Skips what follows a count on its line: blanks up to the line end are
// skipped with the line end; otherwise one character is, so that "2 x"
// leaves "x" as the next line. Nothing on a stream that is not good.
void kroSkipCountLineEnd(std::istream& in);

// Reads a count with the stream's extraction and skips the rest of its
// line (kroSkipCountLineEnd): 1. A text that is no number reports error
// 2002 (the text, "<keyword> <number>"), consumes the text, leaves count
// unchanged and gives 0.
int kroReadCountLine(std::istream& in, long& count, const char* keyword);

#endif  // KRO_DATAACCESS_KROCOUNTLINE_H
