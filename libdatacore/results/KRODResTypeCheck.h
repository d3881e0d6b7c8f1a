// KRODResTypeCheck: tells the kind of a result file from its first
// characters, and the kind of a legacy result type number.
//
//   kind  first characters (after white space)          result types
//   0     anything else
//   1     "KRO-RESULT-TYPE" and one of ->                1-3, 20-23, 25-29
//   2                                                    10-12
//   3                                                    13-15
//   4                                                    4-6
//   5                                                    7-9
//   6                                                    16, 17
//   7                                                    18, 19
//   8     "STAT Statistic result,string,STAT Linear regression result", or 24
//   9     "<?xml"
//
// The title line is tested before the header tag, both before "<?xml".
// Comparisons are case-sensitive. The caller reads resultKind directly.
#ifndef KRO_RESULTS_KRODRESTYPECHECK_H
#define KRO_RESULTS_KRODRESTYPECHECK_H

#include <istream>

#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/results/KRO_ResultType.h"

class KRODResTypeCheck {
 public:
  // Classifies text; a negative length means up to its terminating 0. The
  // text ends at length or at a 0 byte, whichever comes first.
  KRODResTypeCheck(const char* text, long length);
  // Classifies the next characters of the stream: at most 999, fewer at a 0
  // byte or the end of the stream. The stream is left after them (failed
  // when none was there): callers that go on reading clear and seek.
  explicit KRODResTypeCheck(std::istream& in);

  // Sets resultKind from the text (null gives 0).
  void checkType(const char* text, long length);
  // The kind of a result type number; 0 for numbers not listed.
  static long convertV6APItag(KRO_ResultType type);

  long resultKind;
};

// A new copy, in the local code page, of the text of the first
// X-KROCheckSection element: its first child when that is a CDATA section,
// else the node after it. Null when there is no such element, no such
// child or the child has no text. The caller frees it with delete[].
char* getnewV6Section(KRODOMDocument& doc);

#endif  // KRO_RESULTS_KRODRESTYPECHECK_H
