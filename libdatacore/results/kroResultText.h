// kroResultText: the small readers that the legacy result-section readers
// share, on top of the token and line reader KROBuffer.
//
// Lines of a result file end in a line feed or in CR LF; a CR right before
// the line feed is dropped everywhere, so both forms read alike. Texts
// handed out are new NUL-terminated copies that the caller frees with
// delete[].
#ifndef KRO_RESULTS_KRORESULTTEXT_H
#define KRO_RESULTS_KRORESULTTEXT_H

#include <istream>

// The rest of the current line without its line end (a CR before the line
// feed dropped); with trim, leading and trailing blanks (' ') are removed
// too. 0; at the end of input an empty text and the code of warning 2006.
short kroReadResultLine(std::istream& in, char*& line, int trim);

// Skips at most n characters (n < 0: no limit) up to and including a line
// feed; a CR that stands right before the line feed goes with it, beyond n.
// Does nothing on a stream that is not good, and never fails one: the end
// of input only sets eofbit.
void kroSkipLineEnd(std::istream& in, long n);

// A counted text, as KROBuffer::getText reads one (a count k on the first
// non-empty line, then k + 1 lines, each trimmed, joined by line feeds), with
// CR dropped. A negative count gives text null and 0. A count line that is
// no integer gives null and -2 (not reported). A text cut short by the end
// of input gives null and warning 2006's code.
short kroReadCountedText(std::istream& in, char*& text);

// The size of what is left of a stream, to refuse counts that the rest of a
// file could not hold before anything is made for them. The end is found
// through the stream buffer when the bound is made; a stream that cannot
// seek has no bound, and every count that is not negative fits.
class KRODStreamBound {
 public:
  explicit KRODStreamBound(std::istream& in);

  // True when count elements, each written in at least minChars characters
  // with its separator (the last one's separator may be missing), fit in
  // what is left from the current position. False for a negative count.
  bool fits(long count, long minChars) const;

 private:
  std::istream& in_;
  long end_;  // -1: unknown
};

#endif  // KRO_RESULTS_KRORESULTTEXT_H
