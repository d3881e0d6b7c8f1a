// A document in memory through the parse, its UTF-16BE re-serialisation,
// the navigation and every typed reader.
//
// The input is the document. When its last byte is below 8 (no character a
// document can end with) that byte chooses the parse instead: bit 0
// validation, bits 1-2 the encoding (detected, forced UTF-16BE, named
// "ISO-8859-1", named "UTF-16LE").
//
// Checked beyond "no crash, no leak": the tree of a parse is the one the
// XML library's own DOM parser makes of the same bytes (also after errors);
// a parse gives 0, 1 or -2 and leaves the result alone on -2; a document parsed without errors is re-serialised
// as a UTF-16BE document that parses without errors into the same tree
// again; every attribute
// is found again by its name; a successful Array read holds as many values
// as its count says; a failed numeric Array read leaves the pointer alone or
// nulls it; a Matrix read, written and read again keeps every cell.
//
// The document fixtures hold no Matrix element: fuzz/seeds/dom_fuzz/ has
// one of each written form.
//
// Seeds: tests/data/*.xml tests/data/*/*.xml samples/*.xml fuzz/seeds/dom_fuzz/*
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>

#define KRO_FUZZ_PARSES_XML
#include "fuzz/FuzzSupport.h"
#include "libdatacore/foundation/KRODNonSymmMatrix.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/foundation/KRODSymmMatrix.h"
#include "libdatacore/foundation/KROQuxenTerminater.h"
#include "libdatacore/foundation/KROUXMLostream.h"
#include "tests/support/KROReferenceDOMParse.h"

namespace {

// Elements looked at per document, and those whose subtree is searched by
// name (each search walks the subtree).
const int kMaxElements = 400;
const int kMaxSearches = 40;
// Matrices are made with the dimension the element states, up to this.
const long kMaxDimension = 48;

template <class T>
void freeArray(KROArray<T>* array) {
  delete array;
}
template <>
void freeArray(KROArray<char*>* array) {
  if (!array) return;
  for (long i = 0; i < array->numberOfElements(); ++i) delete[] array->get(i);
  delete array;
}

// Reads node as an Array of T and checks what the reader promises.
template <class T>
void readArray(const KRODOMDocument& doc, const DOM_Node& node, long n, bool stringValues) {
  KROArray<T> untouched(T(), 2);
  KROArray<T>* array = &untouched;
  short rc = doc.getContentArray(node, array);
  KRO_FUZZ_CHECK(rc == 0 || rc == -2);
  if (rc == 0) {
    KRO_FUZZ_CHECK(array != nullptr && array != &untouched);
    if (n >= 0) KRO_FUZZ_CHECK(array->numberOfElements() == n);
  } else if (!stringValues) {
    KRO_FUZZ_CHECK(array == &untouched || array == nullptr);
  }
  if (array != &untouched) freeArray(array);
}

template <class M>
bool sameCells(M& a, M& b) {
  for (long r = 0; r < a.getNbRows(); ++r)
    for (long c = 0; c < a.getNbCols(); ++c)
      if (!(a.getElement(r, c) == b.getElement(r, c))) return false;
  return true;
}

// Writes matrix m as a Matrix element and reads it into a fresh matrix made
// by make: every cell must come back.
template <class M, class Make>
void rereadMatrix(M& m, Make make) {
  std::ostringstream s;
  s.precision(17);
  {
    KROUXMLostream out(s);
    m.saveXML(out);
  }
  std::string text = s.str();
  KRODMemData mem{reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<unsigned int>(text.size()), "matrix"};
  KROLangContext context;
  KRODOMDocument doc;
  KRO_FUZZ_CHECK(KRODOMDocument::parseDocument(mem, 0, &context, doc) == 0);
  M again = make();
  KRO_FUZZ_CHECK(again.loadXML(doc, doc.getDOMDocumentElement()) == 0);
  KRO_FUZZ_CHECK(sameCells(m, again));
}

template <class T>
void readMatrix(const KRODOMDocument& doc, const DOM_Node& node) {
  long rows = 3, cols = -1;
  doc.getAttributeValue(node, KROString("nbRows"), rows);
  doc.getAttributeValue(node, KROString("nbCols"), cols);
  if (cols == -1) cols = rows;
  if (rows > kMaxDimension || cols > kMaxDimension) return;

  KRODNonSymmMatrix<T> plain(rows, cols);
  KRODNonSymmMatrix<T>* p = &plain;
  short rc = doc.getContentMatrix(node, p);
  if (rc == 0) rereadMatrix(plain, [&] { return KRODNonSymmMatrix<T>(rows, cols); });
  if (rows != cols) return;
  KRODSymmMatrix<T> symm(rows);
  KRODSymmMatrix<T>* q = &symm;
  rc = doc.getContentMatrix(node, q);
  if (rc == 0) rereadMatrix(symm, [&] { return KRODSymmMatrix<T>(rows); });
}

// Every reader on one element.
void readElement(const KRODOMDocument& doc, const DOM_Element& element, bool search) {
  KROString tag = doc.DOMStringToKROString(element.getTagName());
  KRO_FUZZ_CHECK(doc.elementHasTagName(element, tag) == 1);

  const KRODOMNode* node = element.getElement();
  for (size_t i = 0; i < node->getAttributeCount(); ++i) {
    KROString name = doc.DOMStringToKROString(node->getAttribute(i).name);
    KROString text("untouched");
    KRO_FUZZ_CHECK(doc.getAttributeValue(element, name, text) == 0);
    long l = 4242;
    if (doc.getAttributeValue(element, name, l) != 0) KRO_FUZZ_CHECK(l == 4242);
    double d = 0;
    doc.getAttributeValue(element, name, d);
    char* copy = nullptr;
    KRO_FUZZ_CHECK(doc.getAttributeValue(element, name, copy) == 0 && copy != nullptr);
    KRO_FUZZ_CHECK(std::strcmp(copy, text.c_str()) == 0);
    delete[] copy;
  }

  DOM_Node first = element.getFirstChild();
  long l = 0;
  double d = 0;
  KROString text;
  doc.getContent(first, l);
  doc.getContent(first, d);
  doc.getContent(first, text);

  DOM_Node child, sibling;
  doc.getFirstElementChild(element, child);
  doc.getFirstElementChildWithName(element, tag, child);
  doc.getFirstElementChildWithoutName(element, tag, child);
  doc.getNextElementSibling(element, sibling);
  doc.getNextElementSiblingWithName(element, tag, sibling);
  if (search) {
    DOM_NodeList list;
    KRO_FUZZ_CHECK(doc.getElementsByTagName(element, tag, list) == 0);
    DOM_Element unique = doc.getUniqueElementByTagName(tag);
    KRO_FUZZ_CHECK(!unique.isNull());
  }

  if (std::strcmp(tag.c_str(), "Array") == 0) {
    long n = -1;
    if (doc.getAttributeValue(element, KROString(KRODOMDocument::KRO_DIMENSION), n) != 0) n = -1;
    readArray<long>(doc, element, n, false);
    readArray<double>(doc, element, n, false);
    readArray<KROString>(doc, element, n, true);
    readArray<char*>(doc, element, n, true);
  } else if (std::strcmp(tag.c_str(), "Matrix") == 0) {
    readMatrix<long>(doc, element);
    readMatrix<double>(doc, element);
  }
}

bool sameText(const XMLCh* a, const XMLCh* b) {
  return xercesc::XMLString::equals(a ? a : u"", b ? b : u"");
}

// Node by node, the same kinds, names and values, the same attributes and
// the same children, except the internal DTD subset, which the parser gives
// back re-spaced.
bool sameTree(const DOM_Node& a, const DOM_Node& b) {
  std::vector<std::pair<const KRODOMNode*, const KRODOMNode*>> pending{{a.getNode(), b.getNode()}};
  while (!pending.empty()) {
    const KRODOMNode* x = pending.back().first;
    const KRODOMNode* y = pending.back().second;
    pending.pop_back();
    if (!x || !y) {
      if (x != y) return false;
      continue;
    }
    if (x->getNodeType() != y->getNodeType() || !sameText(x->getNodeName(), y->getNodeName()))
      return false;
    if (x->getNodeType() != KRODOMNode::DOCUMENT_TYPE_NODE &&
        !sameText(x->getNodeValue(), y->getNodeValue()))
      return false;
    if (x->getNodeType() == KRODOMNode::ELEMENT_NODE) {
      if (x->getAttributeCount() != y->getAttributeCount()) return false;
      for (size_t i = 0; i < x->getAttributeCount(); ++i) {
        const KRODOMAttr* other = y->getAttributeNode(x->getAttribute(i).name);
        if (!other || !sameText(x->getAttribute(i).value, other->value)) return false;
      }
    }
    const KRODOMNode* xc = x->getFirstChild();
    const KRODOMNode* yc = y->getFirstChild();
    for (; xc || yc; xc = xc ? xc->getNextSibling() : nullptr, yc = yc ? yc->getNextSibling() : nullptr)
      pending.push_back({xc, yc});
  }
  return true;
}

// The tree is the one the library's own DOM parser makes of the same bytes
// with the same settings: node by node, attributes in their order, the
// document type's texts.
bool sameAsLibrary(const KRODOMNode* ours, const xercesc::DOMNode* theirs) {
  std::vector<std::pair<const KRODOMNode*, const xercesc::DOMNode*>> pending{{ours, theirs}};
  while (!pending.empty()) {
    const KRODOMNode* x = pending.back().first;
    const xercesc::DOMNode* y = pending.back().second;
    pending.pop_back();
    if (!x || !y) {
      if (x || y) return false;
      continue;
    }
    if (x->getNodeType() != y->getNodeType() || !sameText(x->getNodeName(), y->getNodeName()) ||
        !sameText(x->getNodeValue(), y->getNodeValue()))
      return false;
    if ((x->getNodeValue() == nullptr) != (y->getNodeValue() == nullptr)) return false;
    const xercesc::DOMNamedNodeMap* ya = y->getAttributes();
    if (x->getNodeType() == KRODOMNode::ELEMENT_NODE) {
      if (x->getAttributeCount() != ya->getLength()) return false;
      for (size_t i = 0; i < x->getAttributeCount(); ++i) {
        if (!sameText(x->getAttribute(i).name, ya->item(i)->getNodeName()) ||
            !sameText(x->getAttribute(i).value, ya->item(i)->getNodeValue()))
          return false;
      }
    }
    if (x->getNodeType() == KRODOMNode::DOCUMENT_TYPE_NODE) {
      auto xt = static_cast<const KRODOMDocType*>(x);
      auto yt = static_cast<const xercesc::DOMDocumentType*>(y);
      if (!sameText(xt->getPublicId(), yt->getPublicId()) ||
          !sameText(xt->getSystemId(), yt->getSystemId()) ||
          !sameText(xt->getInternalSubset(), yt->getInternalSubset()))
        return false;
    }
    const KRODOMNode* xc = x->getFirstChild();
    const xercesc::DOMNode* yc = y->getFirstChild();
    for (; xc || yc; xc = xc ? xc->getNextSibling() : nullptr, yc = yc ? yc->getNextSibling() : nullptr)
      pending.push_back({xc, yc});
  }
  return true;
}

void compareWithLibrary(const KRODMemData& mem, int validate, const KROLangContext& context) {
  DOM_Document ours;
  KROString encoding;
  KRODOMDocument::parse(mem, validate, &context, ours, encoding);
  const XMLCh* named = nullptr;
  if (context.forceUTF16BE) {
    named = u"UTF-16BE";
  } else if (!context.encodingName.isEmpty()) {
    named = context.encodingName.asUTF16();
  }
  const KROReferenceDOMParse parse(mem.data, mem.length, mem.bufferId, validate, named);
  if (parse.threw()) return;
  const xercesc::DOMDocument* theirs = parse.document();
  KRO_FUZZ_CHECK(ours.isNull() == (theirs == nullptr));
  if (theirs) KRO_FUZZ_CHECK(sameAsLibrary(ours.getNode(), theirs));
}

void readDocument(const KRODOMDocument& doc) {
  std::vector<DOM_Node> pending{doc.getDOMDocument()};
  int elements = 0;
  while (!pending.empty() && elements < kMaxElements) {
    DOM_Node node = pending.back();
    pending.pop_back();
    if (node.getNodeType() == KRODOMNode::ELEMENT_NODE) {
      readElement(doc, DOM_Element(node), elements < kMaxSearches);
      ++elements;
    }
    // Children pushed last first, so that they are read in document order.
    std::vector<DOM_Node> children;
    for (DOM_Node c = node.getFirstChild(); !c.isNull(); c = c.getNextSibling()) children.push_back(c);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned options = 0;
  if (size > 0 && data[size - 1] < 8) options = data[--size];
  int validate = options & 1;
  KROLangContext context;
  switch ((options >> 1) & 3) {
    case 1: context.forceUTF16BE = 1; break;
    case 2: context.encodingName = "ISO-8859-1"; break;
    case 3: context.encodingName = "UTF-16LE"; break;
    default: break;
  }

  KRODMemData mem{data, static_cast<unsigned int>(size), "fuzz-input"};
  compareWithLibrary(mem, validate, context);
  KRODMemData out{nullptr, 0, nullptr};
  KRODOMDocument doc;
  short rc = KRODOMDocument::saveAsUTF16BE(mem, validate, &context, out, doc);
  KRO_FUZZ_CHECK(rc == 0 || rc == 1 || rc == -2);
  KRO_FUZZ_CHECK(out.data != nullptr && out.length % 2 == 0 && out.bufferId == mem.bufferId);
  if (rc < 0) {
    KRO_FUZZ_CHECK(doc.getDOMDocument().isNull());
  } else {
    if (rc == 0) {
      KROLangContext utf16;
      utf16.forceUTF16BE = 1;
      KRODOMDocument again;
      KRO_FUZZ_CHECK(KRODOMDocument::parseDocument(out, 0, &utf16, again) == 0);
      KRO_FUZZ_CHECK(sameTree(doc.getDOMDocument(), again.getDOMDocument()));
    }
    readDocument(doc);
  }
  delete[] out.data;
  return 0;
}
