#ifndef KRO_FOUNDATION_KROUXMLOSTREAM_H
#define KRO_FOUNDATION_KROUXMLOSTREAM_H

// Streaming XML writer: a document is written as a sequence of calls (start
// an element, its attributes, character data, end the element) straight to
// an ostream. Nothing of the document is kept except whether the last start
// tag is still open, which tag end is still due, the stack of open element
// names and the two layout modes.
//
// Layout: every element starts on a new line and nothing is indented.
//   normal          <PMML version="1.1">
//                   <Header/>
//                   </PMML>
//   compact         a subtree on one line: <Array n="3">1 2 3</Array>
//   pretty-compact  the ">" ending a tag moves behind the line break, so
//                   that no line break ever falls into element content:
//                   <Node score="a"
//                   ><True
//                   /></Node>
// A mode starts with the first element started in it and ends when that
// element ends; the same mode started again inside it changes nothing.
//
// The stream is borrowed and stays the caller's; numbers take the stream's
// current format (precision, locale). Element names are borrowed too: they
// must stay valid until their element ends. Up to 1000 open names are kept
// for checking end tags; deeper elements are written but not recorded, and
// the layout modes still end with the element that began them.
// One writer per document; not for sharing between threads.

#include <cstring>
#include <ostream>

class KROUXMLostream {
 public:
  explicit KROUXMLostream(std::ostream& out);
  // Writes what is still due: the end of the last tag and its line break.
  ~KROUXMLostream();

  // <?xml version="1.0" encoding="NAME" ?> with the name of the process's
  // default converter; without one the encoding is left out.
  void writeXMLdecl();
  // <?kro name="value" ?>
  void writePIkro(const char* name, int value);

  void startElem(const char* name);
  void startElemCompact(const char* name);
  void startElemPrettyCompact(const char* name);

  // name="value" into the start tag just written; quote, ampersand and
  // less-than are escaped, and so are TAB, LF and CR (as character
  // references) so that a parser gives them back unchanged.
  void writeAttr(const char* name, const char* value);
  void writeAttr(const char* name, double value);
  void writeAttr(const char* name, long value);
  void writeAttr(const char* name, int value) { writeAttr(name, static_cast<long>(value)); }

  // Ends the attributes: the ">" is written before the next output.
  void closeTag();
  // Ends the current element as an empty-element tag ("/>" is due).
  void closeElemEmpty(const char* name);
  // Ends the current element: "/>" when it got no content, else </name>.
  void endElem(const char* name);

  // <prefix.name> ... </prefix.name> on lines of their own; nothing at all
  // for a null or empty name.
  void beginAggregation(const char* prefix, const char* name);
  void endAggregation(const char* prefix, const char* name);

  // Character data; ampersand and less-than are escaped, and a ">" that
  // follows "]]" is written as "&gt;".
  void writePCDATA(const char* text);
  void writePCDATA(long value);
  void writePCDATA(double value);
  void writePCDATA(int value) { writePCDATA(static_cast<long>(value)); }
  void startCDATAsect();
  void endCDATAsect();

  // Writes what is due before the next output: the pending tag end and, in
  // normal mode, the line break.
  void flushPendingStuff(int levelDelta);
  void closePreviousTagNow();
  void indent(int levelDelta);
  void addNesting(const char* name);
  // Pops the innermost name; a name other than the expected one is
  // reported on standard error as "NestTable[i]=popped!=name".
  void endNesting(const char* name);

  // The stream written to (borrowed): element writers test its state.
  std::ostream& stream() const { return *out; }

  static const long maxNesting = 1000;

 private:
  // Nesting level of the document: recorded names plus the unrecorded
  // ones beyond the table.
  long level() const { return depth + unrecorded; }
  void endModes();
  void writeEscaped(const char* text, bool attribute, int brackets);
  void put(const char* s, std::streamsize n) {
    if (n <= 0) return;
    if (n > static_cast<std::streamsize>(sizeof batch) - batchLen) {
      putLong(s, n);
      return;
    }
    std::memcpy(batch + batchLen, s, static_cast<size_t>(n));
    batchLen += n;
  }
  void put(const char* s) { put(s, static_cast<std::streamsize>(std::strlen(s))); }
  void put(char c) {
    if (batchLen == static_cast<std::streamsize>(sizeof batch)) drain();
    batch[batchLen++] = c;
  }
  void putLong(const char* s, std::streamsize n);
  // An attribute whose value the stream formats (long or double).
  template <typename Number>
  void writeNumberAttr(const char* name, Number value) {
    Batch batchGuard(this);
    put(' ');
    put(name);
    put("=\"");
    drain();
    *out << value;
    put('"');
  }
  void send(const char* s, std::streamsize n);
  void drain();
  // Drains the batch when the outermost public call returns.
  struct Batch {
    explicit Batch(KROUXMLostream* w) : writer(w) { ++writer->batchDepth; }
    ~Batch() {
      if (--writer->batchDepth == 0) writer->drain();
    }
    KROUXMLostream* writer;
  };

  std::ostream* out;
  int tagOpen;
  long compactDepth;
  long prettyCompactDepth;
  int closePending;
  int closeEmpty;
  int atLineStart;
  const char* nestTable[maxNesting];
  long depth;
  long unrecorded;      // open elements deeper than the table
  int textBrackets;     // "]" ending the character data just written (0-2)
  char batch[256];      // bytes of the current call not yet in the stream
  std::streamsize batchLen;
  int batchDepth;
};

#endif  // KRO_FOUNDATION_KROUXMLOSTREAM_H
