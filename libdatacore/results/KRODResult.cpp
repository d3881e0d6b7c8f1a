#include "libdatacore/results/KRODResult.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>

#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROString.h"
#include "libdatacore/foundation/KROUFile.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODResTypeCheck.h"
#include "libdatacore/results/kroPMMLCopyright.h"

namespace {

const char kTypeTag[] = "KRO-RESULT-TYPE";
const char kBaseTag[] = "KRO-DATA-SAMPLE-OFFSET-BASE";
const char kOffsetsTag[] = "KRO-DATA-SAMPLE-OFFSETS";

// The offsets line is 225 characters long: the tag, " 0" and 200 blanks of
// room for the offsets that data-sample sections add in front of the 0.
const size_t kOffsetsLineWidth = 225;

// Skips the rest of the current line, its line feed included, however long.
void skipLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

// A whole token as a decimal long ("+" or "-" allowed); false for anything
// else, an out-of-range number included.
bool tokenToLong(const char* token, long& value) {
  const char* begin = token;
  const char* end = token + std::strlen(token);
  if (begin != end && *begin == '+') ++begin;
  if (begin == end) return false;
  auto res = std::from_chars(begin, end, value);
  return res.ec == std::errc() && res.ptr == end;
}

// "KRO-RESULT-TYPE", 7 blanks, the type.
std::string typeLine(KRO_ResultType type) {
  char line[64];
  std::snprintf(line, sizeof line, "%s       %ld", kTypeTag, static_cast<long>(type));
  return line;
}

// "KRO-DATA-SAMPLE-OFFSETS", " %ld" per offset, " 0", blanks up to the fixed
// width. False when the offsets leave no room for the ending 0.
bool offsetsLine(const KROArray<long>* offsets, std::string& line) {
  line = kOffsetsTag;
  char number[32];
  long n = offsets != nullptr ? offsets->numberOfElements() : 0;
  for (long i = 0; i < n; ++i) {
    std::snprintf(number, sizeof number, " %ld", offsets->get(i));
    line += number;
    if (line.size() > kOffsetsLineWidth) return false;
  }
  line += " 0";
  if (line.size() > kOffsetsLineWidth) return false;
  line.append(kOffsetsLineWidth - line.size(), ' ');
  return true;
}

// One raw header line: blanks kept, the line feed and a CR before it dropped.
void readRawLine(std::istream& in, char*& line) {
  KROBuffer::getWholeLine(in, line, 0);
  size_t len = std::strlen(line);
  if (len > 0 && line[len - 1] == '\r') line[len - 1] = '\0';
}

const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

short writeFailed(const char* fileName) {
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2023, orEmpty(fileName));
}

}  // namespace

KRODResult::KRODResult() : KRODResult(0) {}

KRODResult::KRODResult(KRO_ResultType type)
    : offsets(nullptr),
      headerLine1(nullptr),
      headerLine2(nullptr),
      headerLine3(nullptr),
      offsetBase(0),
      hasOffsetBase(0),
      embeddedData(nullptr),
      restText(nullptr),
      resultType(type),
      resultFileName(nullptr) {}

short KRODResult::writePMMLFooterExtensions(KROUXMLostream&) const { return 0; }

KRODResult::~KRODResult() {
  delete[] resultFileName;
  delete offsets;
  delete[] headerLine1;
  delete[] headerLine2;
  delete[] headerLine3;
  delete[] embeddedData;
  delete[] restText;
}

// ---------------------------------------------------------------------------
// The common header

void KRODResult::writeCommonHeader(std::ostream& out) const {
  std::string line3;
  offsetsLine(nullptr, line3);
  out << typeLine(resultType) << '\n';
  writeOffsetBase(out, 0);
  out << line3 << '\n';
  hasOffsetBase = 1;
}

void KRODResult::writeOffsetBase(std::ostream& out, long base) {
  char line[80];
  std::snprintf(line, sizeof line, "%s %-31ld\n", kBaseTag, base);
  out << line;
}

short KRODResult::readCommonHeader(std::istream& in, KRO_ResultType& type, long& base,
                                   int& hasBase, KROArray<long>*& offsets) {
  if (!KROBuffer::checkToken(in, kTypeTag, -2)) return -2;
  long value = 0;
  in >> value;
  type = value;
  skipLine(in);

  if (KROBuffer::checkOptionalToken(in, kBaseTag)) {
    in >> base;
    skipLine(in);
    hasBase = 1;
  } else {
    base = 0;
    hasBase = 0;
  }

  if (!KROBuffer::checkToken(in, kOffsetsTag, -2)) return -2;
  if (offsets == nullptr)
    offsets = new KROArray<long>(0, 2);
  else
    offsets->removeAll();
  // The list must end with its marker: a token that is no number (or the
  // end of the input) before it is an error, not the end of the list.
  for (;;) {
    const char* token = KROBuffer::nextToken(in);
    if (!tokenToLong(token, value))
      return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2001, token, "0");
    if (value < 1) break;
    offsets->addAsLast(value);
  }
  skipLine(in);
  return 0;
}

short KRODResult::readCommonHeader(std::istream& in) {
  // Where the header begins: the raw lines are read again from there, so a
  // header inside a larger stream keeps its own lines.
  std::streampos start = in.tellg();
  if (start == std::streampos(-1)) start = 0;
  short rc = readCommonHeader(in, resultType, offsetBase, hasOffsetBase, offsets);
  if (rc < 0) return rc;

  delete[] headerLine1;
  delete[] headerLine2;
  delete[] headerLine3;
  headerLine1 = headerLine2 = headerLine3 = nullptr;
  in.clear();
  in.seekg(start);
  readRawLine(in, headerLine1);
  if (hasOffsetBase == 1) readRawLine(in, headerLine2);
  readRawLine(in, headerLine3);
  return rc;
}

short KRODResult::checkCommonHeader(std::istream& in) {
  KROBuffer::cvTokenInAuxBuffer = 0;
  if (!KROBuffer::checkToken(in, kTypeTag, -2)) return -2;
  skipLine(in);
  if (KROBuffer::checkOptionalToken(in, kBaseTag)) skipLine(in);
  if (!KROBuffer::checkToken(in, kOffsetsTag, -2)) return -2;
  skipLine(in);
  return 0;
}

KRO_ResultType KRODResult::getResultType(std::istream& in) {
  if (KROBuffer::checkOptionalToken(in, kTypeTag)) {
    long type = 0;
    if (!(in >> type)) return 0;
    return type;
  }
  // Whatever the test read is of no use to the next reader.
  KROBuffer::cvTokenInAuxBuffer = 0;
  in.clear();
  in.seekg(0);
  KRODResTypeCheck check(in);
  return check.resultKind == KRODResTypeCheck::convertV6APItag(24) ? 24 : 0;
}

// ---------------------------------------------------------------------------
// Rest text and embedded data

namespace {

// Line of the first data-sample section, base + offsets[0]. Both numbers come
// from the file: a sum beyond the range of long lies past the end of any
// stream and stands at the largest line number.
long firstSectionLine(long base, const KROArray<long>& offsets) {
  long line = 0;
  if (__builtin_add_overflow(base, offsets.get(0), &line)) line = std::numeric_limits<long>::max();
  return line;
}

}  // namespace

void KRODResult::loadResultRest(std::istream& in) {
  delete[] restText;
  restText = nullptr;
  long target = 0;
  if (offsets != nullptr && offsets->numberOfElements() >= 1)
    target = firstSectionLine(offsetBase, *offsets);
  if (target == 0) {
    restText = KROUFile::getnewUntilEOF(in);
    return;
  }
  long n = 0;
  if (__builtin_sub_overflow(target, KROUFile::tellgLine(in), &n)) n = std::numeric_limits<long>::max();
  if (n > 0) restText = KROUFile::getnewLines(in, n);
}

void KRODResult::saveResultRest(std::ostream& out) const {
  if (restText != nullptr) out << restText;
}

void KRODResult::loadEmbeddedData(std::istream& in) {
  delete[] embeddedData;
  embeddedData = nullptr;
  if (offsets == nullptr || offsets->numberOfElements() == 0) return;

  KROUFile::seekgLine(in, firstSectionLine(offsetBase, *offsets));
  std::streampos start = in.tellg();
  if (start == std::streampos(-1) || start <= std::streampos(0)) return;
  in.seekg(0, std::ios::end);
  std::streampos end = in.tellg();
  if (end == std::streampos(-1) || end < start) return;
  std::streamoff size = end - start;
  in.seekg(start);

  embeddedData = new char[static_cast<size_t>(size) + 1];
  in.read(embeddedData, size);
  embeddedData[in.gcount()] = '\0';
  if (!in.eof() && in.get() != std::char_traits<char>::eof())
    KROMsg::getInstance()->iexception(1, KRO_COMP_DATA_ACCESS, 2214);
  in.clear(std::ios::eofbit);
}

short KRODResult::saveEmbeddedData(std::fstream& out) const {
  if (embeddedData == nullptr) return 0;
  if (!out.good()) return writeFailed(resultFileName);
  if (offsets == nullptr) {
    out << embeddedData;
    return out.good() ? 0 : writeFailed(resultFileName);
  }

  // The header at the start of the stream was written by writeCommonHeader;
  // the type line and the offsets line are made again at its widths (not
  // taken from the header that was read, whose lines may be of other
  // lengths), so the rewrite moves no byte of what follows.
  std::string line1 = typeLine(resultType);
  std::string line3;
  if (!offsetsLine(offsets, line3))
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2224,
                                             orEmpty(resultFileName));

  std::streampos end = out.tellp();
  long line = KROUFile::tellpLine(out);
  out.seekp(0);
  out << line1 << '\n';
  writeOffsetBase(out, line - offsets->get(0));
  out << line3 << '\n';
  out.seekp(end);
  out << embeddedData;
  return out.good() ? 0 : writeFailed(resultFileName);
}

// ---------------------------------------------------------------------------
// PMML

void KRODResult::writeCommonXMLHeader(KROUXMLostream xml, KRO_ResultType) const {
  xml.writeXMLdecl();
}

void KRODResult::writePMMLHeader(KROUXMLostream& xml) const {
  xml.startElemCompact("Header");
  xml.writeAttr("copyright", kroPMMLCopyright);
  xml.startElemCompact("Application");
  xml.writeAttr("name", "Zendral Sorvane Scoring");
  xml.writeAttr("version", "7.1");
  xml.closeElemEmpty("Application");
  xml.endElem("Header");
}

char* KRODResult::xmlGetnewStringAttrValue(KRODOMDocument& doc, DOM_Element element,
                                           const char* name) const {
  char* value = nullptr;
  if (name == nullptr || doc.getAttributeValue(element, name, value) != 0) {
    delete[] value;
    return nullptr;
  }
  return value;
}

char* KRODResult::xmlGetnewOptStringAttrValue(KRODOMDocument& doc, DOM_Element element,
                                              const char* name) const {
  return xmlGetnewStringAttrValue(doc, element, name);
}

long KRODResult::xmlGetIntAttrValue(KRODOMDocument& doc, DOM_Element element,
                                    const char* name) const {
  return xmlGetOptIntAttrValue(doc, element, name, 0);
}

long KRODResult::xmlGetOptIntAttrValue(KRODOMDocument& doc, DOM_Element element,
                                       const char* name, long defaultValue) const {
  long value = 0;
  if (name == nullptr || doc.getAttributeValue(element, name, value) != 0)
    return defaultValue;
  return value;
}

double KRODResult::xmlGetRealAttrValue(KRODOMDocument& doc, DOM_Element element,
                                       const char* name) const {
  double value = 0.0;
  if (name == nullptr || doc.getAttributeValue(element, name, value) != 0) return 0.0;
  return value;
}

KROArray<long>* KRODResult::xmlGetnewIntArray(KRODOMDocument& doc, DOM_Element element) const {
  KROArray<long>* values = nullptr;
  if (doc.getContentArray(element, values) != 0) {
    delete values;
    return nullptr;
  }
  return values;
}

KROArray<double>* KRODResult::xmlGetnewRealArray(KRODOMDocument& doc,
                                                 DOM_Element element) const {
  KROArray<double>* values = nullptr;
  if (doc.getContentArray(element, values) != 0) {
    delete values;
    return nullptr;
  }
  return values;
}

void KRODResult::deleteStringvalArray(KROArray<char*>* array) {
  if (array == nullptr) return;
  char* init = array->initValue();
  for (long i = 0; i < array->numberOfElements(); ++i) {
    char* text = array->get(i);
    if (text != init) delete[] text;
  }
  delete array;
}

// ---------------------------------------------------------------------------
// Free functions

void XWrongType(DOM_Node node, const char* tag) {
  std::cerr << "Expected element with tag '" << orEmpty(tag) << "' but found '"
            << node.getNodeType() << "' " << '\n';
}

std::ostream& operator<<(std::ostream& out, const DOMString& text) {
  char* local = text.transcode();
  out << local;
  delete[] local;
  return out;
}
