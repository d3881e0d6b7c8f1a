// KRODResult: the base of every mining result. It holds what all legacy
// result files share and writes the Header of every PMML document.
//
// A legacy result file is, line by line (lines counted from 0):
//
//   KRO-RESULT-TYPE       13                        line 0: 22 + digits
//   KRO-DATA-SAMPLE-OFFSET-BASE 0<30 blanks>        line 1: 59 characters
//   KRO-DATA-SAMPLE-OFFSETS 45 80 0<blanks>         line 2: 225 characters
//   KRO-CLUSTERING-RESULTS ...                      the result's own section
//   ...                                             the rest text
//   KRO-DATA-SAMPLE-RESULT 2.0                      line base + 45: embedded
//   ...                                             data to the end of file
//
// Offset base + offsets[i] is the line on which data-sample section i
// begins; the list on line 2 ends with 0. Lines 1 and 2 have fixed widths so
// that the header can be rewritten in place once sections are appended.
//
// The object owns every pointer member (texts are freed with delete[]).
// Subclasses and the parameter readers set the members directly. Not for
// sharing between threads: the header reader uses the process-wide token
// reader.
#ifndef KRO_RESULTS_KRODRESULT_H
#define KRO_RESULTS_KRODRESULT_H

#include <fstream>
#include <istream>
#include <ostream>

#include "libdatacore/foundation/DOMString.h"
#include "libdatacore/foundation/DOM_Element.h"
#include "libdatacore/foundation/DOM_Node.h"
#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROUXMLostream.h"
#include "libdatacore/results/KRO_ResultType.h"

class KRODOMDocument;

class KRODResult {
 public:
  // Every member null or zero, result type 0 (or the given type).
  KRODResult();
  explicit KRODResult(KRO_ResultType type);
  KRODResult(const KRODResult&) = delete;
  KRODResult& operator=(const KRODResult&) = delete;

  // Called by every PMML model writer just before the closing PMML tag.
  // Writes nothing here; 0.
  virtual short writePMMLFooterExtensions(KROUXMLostream& xml) const;
  virtual ~KRODResult();

  // ---- the common header ---------------------------------------------------
  // Writes the three header lines with the object's type, base 0 and no
  // offsets, each ended by a line feed, and sets hasOffsetBase to 1.
  void writeCommonHeader(std::ostream& out) const;
  // "KRO-DATA-SAMPLE-OFFSET-BASE", a blank, base ("%ld") left-justified in
  // 31 characters, a line feed.
  static void writeOffsetBase(std::ostream& out, long base);

  // Parses a header from the current position: the type line, an optional
  // offset-base line (base 0 and hasBase 0 without it) and the offsets line,
  // whose values up to the ending 0 go into offsets (made when null, else
  // emptied; the caller owns it). Each line is skipped to its end after its
  // values. 0; -2 with message 2001 when a tag is missing or the offsets
  // list does not end with a number below 1 (the text found, "0").
  static short readCommonHeader(std::istream& in, KRO_ResultType& type, long& base,
                                int& hasBase, KROArray<long>*& offsets);
  // The static form into the object's members; then keeps the raw header
  // lines, read again from where the header began (blanks kept, a CR before
  // the line feed dropped). The stream ends at the line after the header.
  short readCommonHeader(std::istream& in);
  // Clears the token pushback and skips a header, checking its tags. 0 or
  // -2 as readCommonHeader.
  static short checkCommonHeader(std::istream& in);
  // The type of a legacy result file: the number after a leading
  // "KRO-RESULT-TYPE" (0 when no number follows), else 24 for a file that
  // starts with the statistics title line, else 0. No token stays pushed
  // back.
  static KRO_ResultType getResultType(std::istream& in);

  // ---- text after the result section -----------------------------------------
  // Called right after the result section was read: keeps the text up to
  // the line of the first data-sample section (all the rest without one).
  void loadResultRest(std::istream& in);
  // Writes the kept rest text unchanged.
  void saveResultRest(std::ostream& out) const;
  // Keeps everything from the line of the first data-sample section to the
  // end of the stream (nothing without offsets); warning 2214 when the
  // stream holds more than its size said. The stream is left at its end
  // with only eofbit set.
  void loadEmbeddedData(std::istream& in);
  // Called after the result section and the rest text were written: with
  // offsets, rewrites the header at the start of the stream in place (type
  // line, a new base that makes base + offsets[0] the line where the data
  // now begins, the offsets line with the kept offsets) and appends the
  // embedded data; without offsets only appends it. 0; -2 with message 2224
  // and nothing written when the offsets do not fit in the offsets line;
  // -2 with message 2023 when the stream fails.
  short saveEmbeddedData(std::fstream& out) const;

  // ---- PMML --------------------------------------------------------------------
  // The XML declaration, through a copy of the writer; the type is unused.
  void writeCommonXMLHeader(KROUXMLostream xml, KRO_ResultType type) const;
  // The Header element, compact (on one line):
  //   <Header copyright="..."><Application name="Zendral Sorvane Scoring"
  //   version="7.1"/></Header>
  void writePMMLHeader(KROUXMLostream& xml) const;

  // Attribute readers; an attribute counts as absent whenever the
  // document's reader fails (no such attribute, no element, for numbers a
  // text that is no number).
  // A new copy of the text (delete[]), or null when absent.
  char* xmlGetnewStringAttrValue(KRODOMDocument& doc, DOM_Element element,
                                 const char* name) const;
  char* xmlGetnewOptStringAttrValue(KRODOMDocument& doc, DOM_Element element,
                                    const char* name) const;
  // 0 / defaultValue / 0.0 when absent.
  long xmlGetIntAttrValue(KRODOMDocument& doc, DOM_Element element, const char* name) const;
  long xmlGetOptIntAttrValue(KRODOMDocument& doc, DOM_Element element, const char* name,
                             long defaultValue) const;
  double xmlGetRealAttrValue(KRODOMDocument& doc, DOM_Element element, const char* name) const;
  // The element's content as a PMML Array: a new array owned by the caller,
  // or null when it cannot be read.
  KROArray<long>* xmlGetnewIntArray(KRODOMDocument& doc, DOM_Element element) const;
  KROArray<double>* xmlGetnewRealArray(KRODOMDocument& doc, DOM_Element element) const;

  // Frees every text of the array (a slot holding the array's init value is
  // not freed), then the array; null is accepted.
  static void deleteStringvalArray(KROArray<char*>* array);

  // ---- members, in this order ---------------------------------------------------
  KROArray<long>* offsets;   // data-sample offsets of the header; null before a read
  char* headerLine1;         // the header lines as last read, without the line
  char* headerLine2;         // feed; headerLine2 null without an offset-base line
  char* headerLine3;
  long offsetBase;
  mutable int hasOffsetBase;  // 1 when the header has an offset-base line
  char* embeddedData;        // from the first data-sample section to the end
  char* restText;            // between the result section and the embedded data
  KRO_ResultType resultType;
  char* resultFileName;      // set by the subclasses' constructors
};

// Reports on standard error that a PMML reader met a node other than the
// element it expected:
//   Expected element with tag 'Partition' but found '3'
// (the node's DOM node type), followed by a blank and a line feed.
void XWrongType(DOM_Node node, const char* tag);

// Writes the text in the local code page.
std::ostream& operator<<(std::ostream& out, const DOMString& text);

#endif  // KRO_RESULTS_KRODRESULT_H
