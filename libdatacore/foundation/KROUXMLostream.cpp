/*
 * Writes XML text to a stream, holding back the end of an element's tag until a later call.
 * startElem leaves its tag open for writeAttr; the content call or endElem that follows sets
 * closePending through closeTag or closeElemEmpty, and flushPendingStuff writes the held end with
 * the line break the current mode asks for. The compact modes last until level() falls back to
 * where they began. Names go on nestTable so that endNesting can compare them. Output gathers in
 * batch, which must be drained before anything is written to out directly.
 */
#include "libdatacore/foundation/KROUXMLostream.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "libdatacore/foundation/KROString.h"

// In both depth fields -1 means that the mode is off, as 0 is a level of its own.
KROUXMLostream::KROUXMLostream(std::ostream& o)
    : out(&o),
      tagOpen(0),
      compactDepth(-1),
      prettyCompactDepth(-1),
      closePending(0),
      closeEmpty(0),
      atLineStart(0),
      nestTable(),
      depth(0),
      unrecorded(0),
      textBrackets(0),
      batch(),
      batchLen(0),
      batchDepth(0) {}

// The end of the last tag is still held back here, so the stream must outlive this object.
KROUXMLostream::~KROUXMLostream() { flushPendingStuff(0); }

// The bytes of one call are gathered in `batch` and handed to the stream's
// buffer at once when the call returns (Batch), so that text written to the
// stream between calls stays in order; a short write marks the stream bad.
void KROUXMLostream::send(const char* s, std::streamsize n) {
  if (!out->good()) return;
  std::streambuf* sb = out->rdbuf();
  if (sb == nullptr || sb->sputn(s, n) != n) out->setstate(std::ios::badbit);
}

void KROUXMLostream::drain() {
  if (batchLen > 0) send(batch, batchLen);
  batchLen = 0;
}

void KROUXMLostream::putLong(const char* s, std::streamsize n) {
  drain();
  if (n > static_cast<std::streamsize>(sizeof batch)) {
    send(s, n);
  } else {
    std::memcpy(batch, s, static_cast<size_t>(n));
    batchLen = n;
  }
}

void KROUXMLostream::writeXMLdecl() {
  Batch batchGuard(this);
  put("<?xml version=\"1.0\"");
  UConverter* conv = KROString::createConverter(0);
  if (conv != nullptr) {
    put(" encoding=\"");
    put(KROString::getConverterName(*conv).c_str());
    put('"');
    KROString::deleteConverter(conv);
  }
  put(" ?>");
  if (compactDepth == -1) {
    // The declaration must leave batch first, or the line end would overtake it.
    drain();
    *out << std::endl;
  }
  atLineStart = 1;
}

void KROUXMLostream::writePIkro(const char* name, int value) {
  Batch batchGuard(this);
  if (tagOpen) closeTag();
  flushPendingStuff(0);
  put("<?kro ");
  put(name);
  put("=\"");
  // Plain decimal digits, whatever grouping the stream's locale would add.
  char digits[16];
  put(digits, std::snprintf(digits, sizeof digits, "%d", value));
  put("\" ?>");
  if (compactDepth == -1) put('\n');
}

void KROUXMLostream::startElem(const char* name) {
  Batch batchGuard(this);
  if (tagOpen) closeTag();
  flushPendingStuff(0);
  put('<');
  put(name);
  addNesting(name);
  tagOpen = 1;
}

void KROUXMLostream::startElemCompact(const char* name) {
  Batch batchGuard(this);
  long before = level();
  startElem(name);
  // Set after startElem, so the tag pending before this element still ends in the earlier mode. A
  // nested call leaves the outer depth alone.
  if (compactDepth == -1) compactDepth = before;
}

void KROUXMLostream::startElemPrettyCompact(const char* name) {
  Batch batchGuard(this);
  long before = level();
  startElem(name);
  if (prettyCompactDepth == -1) prettyCompactDepth = before;
}

// Writes text with the markup characters replaced, in runs between them.
//   character data:  &  <       and ">" after "]]"
//   attribute value: &  <  "    and TAB, LF, CR as &#9; &#10; &#13;
// `brackets` is the number of "]" that ended the text written just before.
void KROUXMLostream::writeEscaped(const char* text, bool attribute, int brackets) {
  const char* run = text;
  const char* p = text;
  for (;; ++p) {
    char c = *p;
    const char* rep = nullptr;
    switch (c) {
      case '\0':
        break;
      case '&': rep = "&amp;"; break;
      case '<': rep = "&lt;"; break;
      case '"': if (attribute) rep = "&quot;"; break;
      case '\t': if (attribute) rep = "&#9;"; break;
      case '\n': if (attribute) rep = "&#10;"; break;
      case '\r': if (attribute) rep = "&#13;"; break;
      // In "a]]>b" the count is 2 when the ">" is reached, so it is replaced; the test uses the
      // count from before the update below.
      case '>': if (!attribute && brackets >= 2) rep = "&gt;"; break;
      default: break;
    }
    if (c == '\0') break;
    brackets = (c == ']') ? (brackets < 2 ? brackets + 1 : 2) : 0;
    if (rep != nullptr) {
      put(run, p - run);
      put(rep);
      run = p + 1;
    }
  }
  put(run, p - run);
  if (!attribute) textBrackets = brackets;
}

void KROUXMLostream::writeAttr(const char* name, const char* value) {
  Batch batchGuard(this);
  put(' ');
  put(name);
  put("=\"");
  if (value != nullptr) writeEscaped(value, true, 0);
  put('"');
}

void KROUXMLostream::writeAttr(const char* name, double value) { writeNumberAttr(name, value); }

void KROUXMLostream::writeAttr(const char* name, long value) { writeNumberAttr(name, value); }

// Writes nothing yet: whether the line break goes before or after the ">" is decided at the flush.
void KROUXMLostream::closeTag() {
  Batch batchGuard(this);
  closePending = 1;
  closeEmpty = 0;
  tagOpen = 0;
}

void KROUXMLostream::closeElemEmpty(const char* name) {
  Batch batchGuard(this);
  endNesting(name);
  closePending = 1;
  closeEmpty = 1;
  tagOpen = 0;
}

// With compactDepth 2, ending a child at level 3 keeps the mode, and coming back to level 2 ends
// it.
void KROUXMLostream::endModes() {
  long now = level();
  if (compactDepth != -1 && compactDepth >= now) compactDepth = -1;
  if (prettyCompactDepth != -1 && prettyCompactDepth >= now) prettyCompactDepth = -1;
}

void KROUXMLostream::endElem(const char* name) {
  Batch batchGuard(this);
  // A tag still open here had no content call, so the element ends as an empty one without an end
  // tag.
  if (tagOpen) {
    flushPendingStuff(0);
    closeElemEmpty(name);
  } else {
    flushPendingStuff(-1);
    put("</");
    put(name);
    closeTag();
    endNesting(name);
  }
  // Runs while the last ">" is still pending, so the line break after a compact element follows
  // the outer mode.
  endModes();
}

void KROUXMLostream::beginAggregation(const char* prefix, const char* name) {
  Batch batchGuard(this);
  if (tagOpen) closeTag();
  flushPendingStuff(0);
  // Without a name no tag is written and nothing is nested; endAggregation skips its tag in the
  // same case.
  if (name == nullptr || *name == '\0') return;
  put('<');
  put(prefix);
  put('.');
  put(name);
  put('>');
  if (compactDepth == -1) put('\n');
  atLineStart = 1;
  addNesting(name);
}

void KROUXMLostream::endAggregation(const char* prefix, const char* name) {
  Batch batchGuard(this);
  if (name == nullptr || *name == '\0') return;
  flushPendingStuff(-1);
  put("</");
  put(prefix);
  put('.');
  put(name);
  put('>');
  if (compactDepth == -1) put('\n');
  atLineStart = 1;
  endNesting(name);
}

void KROUXMLostream::writePCDATA(const char* text) {
  Batch batchGuard(this);
  // A "]]" at the end of the previous text still counts when nothing else
  // has been written since.
  int brackets = (tagOpen || closePending || atLineStart) ? 0 : textBrackets;
  if (tagOpen) closeTag();
  // This clears textBrackets, which is why brackets is read before it.
  flushPendingStuff(0);
  if (text != nullptr) writeEscaped(text, false, brackets);
}

void KROUXMLostream::writePCDATA(long value) {
  Batch batchGuard(this);
  if (tagOpen) closeTag();
  flushPendingStuff(0);
  // The number goes straight to the stream, so the gathered bytes must go first; the stream's
  // format settings shape it.
  drain();
  *out << value;
}

void KROUXMLostream::writePCDATA(double value) {
  Batch batchGuard(this);
  if (tagOpen) closeTag();
  flushPendingStuff(0);
  drain();
  *out << value;
}

void KROUXMLostream::startCDATAsect() {
  Batch batchGuard(this);
  if (tagOpen) closeTag();
  flushPendingStuff(0);
  // writePCDATA inside the section would still replace "&" and "<", and a reader would see the
  // replacements as plain text.
  put("<![CDATA[");
}

void KROUXMLostream::endCDATAsect() {
  Batch batchGuard(this);
  put("]]>");
  textBrackets = 0;
}

void KROUXMLostream::flushPendingStuff(int levelDelta) {
  Batch batchGuard(this);
  textBrackets = 0;
  if (closePending) {
    // Normally the ">" comes before the line break. In pretty compact mode it comes after, so the
    // break lies inside the tag and adds no white space to the content.
    if (prettyCompactDepth == -1) closePreviousTagNow();
    if (compactDepth == -1) {
      put('\n');
      atLineStart = 1;
    }
  }
  if (compactDepth == -1) indent(levelDelta);
  if (closePending) closePreviousTagNow();
}

void KROUXMLostream::closePreviousTagNow() {
  Batch batchGuard(this);
  if (closeEmpty) put("/>", 2); else put('>');
  closePending = 0;
  closeEmpty = 0;
}

void KROUXMLostream::indent(int /*levelDelta*/) {
  if (atLineStart && compactDepth == -1) atLineStart = 0;
}

void KROUXMLostream::addNesting(const char* name) {
  // Once the table is full, further names are just counted; those elements end first, so the count
  // runs down before the table is popped.
  if (depth < maxNesting && unrecorded == 0) {
    nestTable[depth++] = name;
  } else {
    ++unrecorded;
  }
}

void KROUXMLostream::endNesting(const char* name) {
  if (unrecorded > 0) {
    // Beyond the table: the name was never recorded and cannot be checked.
    --unrecorded;
    return;
  }
  if (depth == 0) return;
  --depth;
  const char* popped = nestTable[depth];
  // A mismatch is reported, but the output stands and the level has dropped all the same.
  if (std::strcmp(popped, name) != 0) {
    // The end tag written so far comes first, also when the document goes
    // to standard error itself.
    drain();
    std::cerr << "NestTable[" << depth << "]=" << popped << "!=" << name << std::endl;
  }
}
