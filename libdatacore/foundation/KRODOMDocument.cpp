#include "libdatacore/foundation/KRODOMDocument.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "libdatacore/foundation/KRODDOMErrorReporter.h"
#include "libdatacore/foundation/KRODOMParser.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROQuxenTerminater.h"
#include "libdatacore/foundation/kroStringUtil.h"

using DOMNode = KRODOMNode;

const char* const KRODOMDocument::KRO_DIMENSION = "n";

namespace {

// Most entity expansions one document may cause.
const XMLSize_t kEntityExpansionLimit = 10000;

// Refuses every external entity and every external DTD. With the library's
// own resolution switched off a refused one cannot be opened, which ends
// the parse with a fatal error: nothing a document names is ever read.
class RefuseExternalEntities : public xercesc::XMLEntityResolver {
 public:
  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier*) override {
    return nullptr;
  }
};

// 2497 for a fault that has no place in the document: the buffer name
// (or "0"), line "0", column "0", and the text.
short reportWithoutPlace(const char* bufferName, const char* text) {
  const char* name = (bufferName && *bufferName) ? bufferName : "0";
  return KROMsg::getInstance()->iexception(-2, 0, 2497, name, "0", "0", text);
}

short reportLibraryException(const char* bufferName, const XMLCh* message, UConverter& conv) {
  KROString text(KROUTF16ptr(message ? message : u""), conv);
  return reportWithoutPlace(bufferName, text.c_str());
}

KROString makeEscapedQuote() {
  KROUESCAPE escape("\\u005C\"");
  return KROString(escape, *KROString::getDefaultConverter());
}

void fillResult(KRODOMDocument& result, const DOM_Document& doc, const KROLangContext* context,
                const KROString& encoding) {
  result.document = doc;
  result.langContext = *context;
  result.encodingStr = encoding;
  result.escapedQuote = makeEscapedQuote();
}

// The name the document was parsed under (its buffer name), empty when it
// had none.
KROString documentName(const DOM_Node& node, UConverter& conv) {
  const XMLCh* uri = node.getTree() ? node.getTree()->documentURI() : nullptr;
  return (uri && *uri) ? KROString(KROUTF16ptr(uri), conv) : KROString();
}

bool isBlank(char16_t c) { return c == 0x20 || u_isWhitespace(c); }

bool isElement(const DOM_Node& node) { return node.getNodeType() == DOMNode::ELEMENT_NODE; }

// An ASCII name of the readers as UTF-16 units, for the converters that
// keep ASCII as it is: ok() false for a null, non-ASCII or long name, which
// then takes the path through KROString.
class AsciiName {
 public:
  explicit AsciiName(const char* name) : ok_(name != nullptr) {
    size_t i = 0;
    for (; ok_ && name[i] != '\0'; ++i) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      if (c >= 0x80 || i + 1 == sizeof units_ / sizeof units_[0]) ok_ = false;
      else units_[i] = c;
    }
    units_[ok_ ? i : 0] = 0;
  }
  bool ok() const { return ok_; }
  const XMLCh* units() const { return units_; }

 private:
  bool ok_;
  XMLCh units_[64];
};

// The units of s narrowed to bytes when every one is ASCII (and not 0):
// the bytes a converter that keeps ASCII makes of them. False otherwise,
// and for null.
bool narrowAscii(const XMLCh* s, std::string& out) {
  out.clear();
  if (s == nullptr) return false;
  const XMLCh* end = s;
  while (*end != 0 && *end < 0x80) ++end;
  if (*end != 0) return false;
  out.resize(static_cast<size_t>(end - s));
  char* to = &out[0];
  for (const XMLCh* p = s; p < end; ++p) *to++ = static_cast<char>(*p);
  return true;
}

// The text [begin, end) as kroStringToInteger reads it, when it is up to
// nine digits, optionally after a minus: the integer they spell. False for
// any other text, which the caller gives to kroStringToInteger.
bool plainInteger(const char* begin, const char* end, long& value) {
  const char* p = begin + (begin < end && *begin == '-' ? 1 : 0);
  if (end <= p || end - p > 9) return false;
  long v = 0;
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
  }
  value = *begin == '-' ? -v : v;
  return true;
}

// plainInteger for a text of units: its units are the bytes it narrows to
// whenever it succeeds (digits and a minus only).
bool plainIntegerUnits(const XMLCh* s, long& value) {
  const XMLCh* p = s + (*s == u'-' ? 1 : 0);
  long v = 0;
  int digits = 0;
  for (; *p != 0; ++p, ++digits) {
    if (*p < u'0' || *p > u'9' || digits == 9) return false;
    v = v * 10 + (*p - u'0');
  }
  if (digits == 0) return false;
  value = *s == u'-' ? -v : v;
  return true;
}

// isBlank for the ASCII characters, looked up.
struct AsciiBlanks {
  AsciiBlanks() {
    for (int c = 0; c < 128; ++c) blank[c] = isBlank(static_cast<char16_t>(c));
  }
  bool blank[128];
};

const AsciiBlanks kAsciiBlanks;

// c is ASCII.
bool isAsciiBlank(XMLCh c) { return kAsciiBlanks.blank[c & 0x7f]; }

// True when s holds only ASCII units; end is set on its terminator.
bool allAscii(const XMLCh* s, const XMLCh*& end) {
  const XMLCh* p = s;
  while (*p != 0 && *p < 0x80) ++p;
  end = p;
  return *p == 0;
}

// Every run of backslashes right before a double quote becomes that quote:
// \"  and  \\"  both give ".
std::u16string unescapeQuotes(const char16_t* begin, const char16_t* end) {
  std::u16string out;
  out.reserve(static_cast<size_t>(end - begin));
  const char16_t* p = begin;
  while (p < end) {
    if (*p == u'\\') {
      const char16_t* q = p;
      while (q < end && *q == u'\\') ++q;
      if (q < end && *q == u'"') {
        out.push_back(u'"');
        p = q + 1;
      } else {
        out.append(p, q);
        p = q;
      }
    } else {
      out.push_back(*p++);
    }
  }
  return out;
}

// ---- serialisation helpers (UTF-16) ----------------------------------------

void appendAscii(std::u16string& out, const char* s) {
  while (*s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
}

void appendText(std::u16string& out, const XMLCh* s) {
  if (s) out.append(s);
}

// Character data: & < > escaped; CR as a character reference so that a
// parser gives it back (a literal CR would be read as a line end).
void appendEscapedText(std::u16string& out, const XMLCh* s) {
  if (!s) return;
  for (; *s; ++s) {
    switch (*s) {
      case u'&': appendAscii(out, "&amp;"); break;
      case u'<': appendAscii(out, "&lt;"); break;
      case u'>': appendAscii(out, "&gt;"); break;
      case u'\r': appendAscii(out, "&#xD;"); break;
      default: out.push_back(*s);
    }
  }
}

// Attribute values: & < " escaped; TAB, LF and CR as character references,
// which attribute-value normalisation keeps.
void appendEscapedAttribute(std::u16string& out, const XMLCh* s) {
  if (!s) return;
  for (; *s; ++s) {
    switch (*s) {
      case u'&': appendAscii(out, "&amp;"); break;
      case u'<': appendAscii(out, "&lt;"); break;
      case u'"': appendAscii(out, "&quot;"); break;
      case u'\t': appendAscii(out, "&#x9;"); break;
      case u'\n': appendAscii(out, "&#xA;"); break;
      case u'\r': appendAscii(out, "&#xD;"); break;
      default: out.push_back(*s);
    }
  }
}

bool hasText(const XMLCh* s) { return s != nullptr && *s != 0; }

void appendQuoted(std::u16string& out, const char* keyword, const XMLCh* value) {
  appendAscii(out, keyword);
  out.push_back(u'"');
  appendText(out, value);
  out.push_back(u'"');
}

// Everything of a node except its children and the end tag of an element.
// Returns true when the node's children are to be written (documents and
// elements that have children).
bool openNode(std::u16string& out, const DOMNode* node) {
  switch (node->getNodeType()) {
    case DOMNode::DOCUMENT_NODE:
      return node->getFirstChild() != nullptr;
    case DOMNode::DOCUMENT_TYPE_NODE: {
      // <!DOCTYPE name PUBLIC "p" "s" [subset]>CR  (or SYSTEM "s")
      auto type = static_cast<const KRODOMDocType*>(node);
      appendAscii(out, "<!DOCTYPE ");
      appendText(out, type->getNodeName());
      if (hasText(type->getPublicId())) {
        appendQuoted(out, " PUBLIC ", type->getPublicId());
        if (hasText(type->getSystemId())) appendQuoted(out, " ", type->getSystemId());
      } else if (hasText(type->getSystemId())) {
        appendQuoted(out, " SYSTEM ", type->getSystemId());
      }
      if (hasText(type->getInternalSubset())) {
        out.push_back(u'[');
        appendText(out, type->getInternalSubset());
        out.push_back(u']');
      }
      appendAscii(out, ">\r");
      return false;
    }
    case DOMNode::ELEMENT_NODE: {
      out.push_back(u'<');
      appendText(out, node->getNodeName());
      const size_t n = node->getAttributeCount();
      for (size_t i = 0; i < n; ++i) {
        const KRODOMAttr& a = node->getAttribute(i);
        out.push_back(u' ');
        appendText(out, a.name);
        appendAscii(out, "=\"");
        appendEscapedAttribute(out, a.value);
        out.push_back(u'"');
      }
      if (node->getFirstChild() == nullptr) {
        appendAscii(out, "/>");
        return false;
      }
      out.push_back(u'>');
      return true;
    }
    case DOMNode::TEXT_NODE:
      appendEscapedText(out, node->getNodeValue());
      return false;
    case DOMNode::CDATA_SECTION_NODE:
      appendAscii(out, "<![CDATA[");
      appendText(out, node->getNodeValue());
      appendAscii(out, "]]>");
      return false;
    case DOMNode::ENTITY_REFERENCE_NODE:
      // The nodes below the reference are its expansion: not written.
      out.push_back(u'&');
      appendText(out, node->getNodeName());
      out.push_back(u';');
      return false;
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
      appendAscii(out, "<?");
      appendText(out, node->getNodeName());
      if (hasText(node->getNodeValue())) {
        out.push_back(u' ');
        appendText(out, node->getNodeValue());
      }
      appendAscii(out, "?>");
      return false;
    case DOMNode::COMMENT_NODE:
      appendAscii(out, "<!--");
      appendText(out, node->getNodeValue());
      appendAscii(out, "-->");
      return false;
    default:
      std::cout << "Unrecognized node type = " << static_cast<int>(node->getNodeType())
                << std::endl;
      return false;
  }
}

void closeNode(std::u16string& out, const DOMNode* node) {
  if (node->getNodeType() != DOMNode::ELEMENT_NODE) return;
  appendAscii(out, "</");
  appendText(out, node->getNodeName());
  out.push_back(u'>');
}

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-16BE\"?>\r\n";

}  // namespace

// ---------------------------------------------------------------------------
// Construction

KRODOMDocument::KRODOMDocument() {}

KRODOMDocument::~KRODOMDocument() {}

// ---------------------------------------------------------------------------
// Parsing

short KRODOMDocument::parse(const KRODMemData& mem, const int validate,
                            const KROLangContext* langContext, DOM_Document& document,
                            KROString& encoding) {
  KROLangContext defaultContext;
  const KROLangContext* context = langContext ? langContext : &defaultContext;
  UConverter& conv = *context->getConverter();

  short rc = KROQuxenTerminater::initialize(&conv);
  if (rc != 0) return rc;

  static const unsigned char noBytes[1] = {0};
  xercesc::SecurityManager security;
  security.setEntityExpansionLimit(kEntityExpansionLimit);
  RefuseExternalEntities refuse;
  // Destroyed in reverse order: input source, parser, reporter.
  std::unique_ptr<KRODDOMErrorReporter> reporter;
  std::unique_ptr<KRODOMParser> parser;
  std::unique_ptr<xercesc::MemBufInputSource> source;
  DOM_Node::Tree tree;
  KROString declared;
  try {
    reporter.reset(new KRODDOMErrorReporter(context));
    parser.reset(new KRODOMParser);
    parser->setValidationScheme(validate ? xercesc::XercesDOMParser::Val_Always
                                         : xercesc::XercesDOMParser::Val_Never);
    parser->setDoSchema(false);
    parser->setLoadSchema(false);
    parser->setLoadExternalDTD(false);
    parser->setDisableDefaultEntityResolution(true);
    parser->setXMLEntityResolver(&refuse);
    parser->setSecurityManager(&security);
    parser->setErrorHandler(reporter.get());

    // The source's stream is the parser's too: it comes from the parser's memory.
    source.reset(new xercesc::MemBufInputSource(mem.data ? mem.data : noBytes, mem.length,
                                                mem.bufferId ? mem.bufferId : "", false,
                                                parser->memory().get()));
    if (context->forceUTF16BE) {
      source->setEncoding(u"UTF-16BE");
    } else if (!context->encodingName.isEmpty()) {
      source->setEncoding(context->encodingName.asUTF16());
    }
    parser->parse(*source);
    source.reset();
    tree = parser->finishTree();
    declared = parser->getEncodingStr();
  } catch (const xercesc::XMLException& e) {
    return reportLibraryException(mem.bufferId, e.getMessage(), conv);
  } catch (const xercesc::DOMException& e) {
    return reportLibraryException(mem.bufferId, e.getMessage(), conv);
  } catch (const xercesc::OutOfMemoryException&) {
    // The library's form of an exhausted heap (the new-handler has run):
    // not a fault of the document.
    throw KROMemoryException();
  } catch (const xercesc::SAXException& e) {
    return reportLibraryException(mem.bufferId, e.getMessage(), conv);
  }

  encoding = declared;
  document = DOM_Document(tree);
  if (reporter->fatalErrorOccured()) return -2;
  if (reporter->errorOccured()) return 1;
  return 0;
}

short KRODOMDocument::parseDocument(const KRODMemData& mem, const int validate,
                                    const KROLangContext* langContext, KRODOMDocument& result) {
  DOM_Document doc;
  KROString encoding;
  KROLangContext defaultContext;
  const KROLangContext* context = langContext ? langContext : &defaultContext;
  short rc = parse(mem, validate, context, doc, encoding);
  if (rc < 0) return rc;
  std::shared_ptr<TagIndex> index = std::make_shared<TagIndex>();
  fillResult(result, doc, context, encoding);
  result.tagIndex = std::move(index);
  return rc;
}

// ---------------------------------------------------------------------------
// UTF-16BE re-serialisation

short KRODOMDocument::saveAsUTF16BE(const KRODMemData& mem, const int validate,
                                    const KROLangContext* langContext, KRODMemData& out,
                                    KRODOMDocument& result) {
  DOM_Document doc;
  KROString encoding;
  KROLangContext defaultContext;
  const KROLangContext* context = langContext ? langContext : &defaultContext;
  short rc = parse(mem, validate, context, doc, encoding);

  std::u16string text;
  appendAscii(text, kDeclaration);
  if (!doc.isNull()) saveDOMData(text, doc);

  // Two bytes per unit, most significant first; the length is an unsigned int.
  if (text.size() > 0x7fffffffu) {
    text.clear();
    appendAscii(text, kDeclaration);
    rc = reportWithoutPlace(mem.bufferId, "the document is too large for UTF-16BE text");
  }
  unsigned char* bytes = new unsigned char[text.size() * 2];
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<unsigned char>(text[i] >> 8);
    bytes[2 * i + 1] = static_cast<unsigned char>(text[i] & 0xff);
  }
  out.data = bytes;
  out.length = static_cast<unsigned int>(text.size() * 2);
  out.bufferId = mem.bufferId;

  if (rc >= 0) {
    std::shared_ptr<TagIndex> index = std::make_shared<TagIndex>();
    fillResult(result, doc, context, encoding);
    result.tagIndex = std::move(index);
  }
  return rc;
}

void KRODOMDocument::writeXMLDecl(KROString& text) { text.append(KROString(kDeclaration)); }

void KRODOMDocument::saveDOMData(KROString& text, DOM_Node node) {
  std::u16string units;
  saveDOMData(units, node);
  if (units.empty()) return;
  text.append(KROString(KROUTF16ptr(units.data()), static_cast<unsigned int>(units.size()),
                        *KROString::getDefaultConverter()));
}

// Walks the subtree without recursion, so that the depth of a document is
// bounded by memory and not by the stack.
void KRODOMDocument::saveDOMData(std::u16string& text, const DOM_Node& start) {
  const DOMNode* root = start.getNode();
  if (root == nullptr) return;
  const DOMNode* node = root;
  for (;;) {
    if (openNode(text, node)) {
      node = node->getFirstChild();
      continue;
    }
    // The node is done: close it and its finished ancestors, then go on
    // with the next sibling.
    for (;;) {
      if (node == root) return;
      if (node->getNextSibling() != nullptr) {
        node = node->getNextSibling();
        break;
      }
      node = node->getParentNode();
      closeNode(text, node);
    }
  }
}

// ---------------------------------------------------------------------------
// Text conversion

UConverter& KRODOMDocument::converter() const { return *langContext.getConverter(); }

bool KRODOMDocument::asciiTransparent() const {
  switch (ucnv_getType(&converter())) {
    case UCNV_UTF8:
    case UCNV_LATIN_1:
    case UCNV_US_ASCII:
      return true;
    default:
      return false;
  }
}

std::u16string KRODOMDocument::KROStringToDOMString(const KROString& s) const {
  const UChar* units = s.asUTF16(converter());
  return std::u16string(units, KROString::wcslen(units));
}

KROString KRODOMDocument::DOMStringToKROString(const XMLCh* s) const {
  if (s == nullptr || *s == 0) return KROString();
  return KROString(KROUTF16ptr(s), converter());
}

// ---------------------------------------------------------------------------
// The tag-name index
//
// The readers ask for the elements of one tag below the document or below
// an element many times; each such list is a walk of the subtree. The index
// takes the tree's elements once, in document order, grouped by the name
// text the tree holds (one text per name). Every element knows its place in
// document order and the end of the places of its descendants, so a list is
// the group's run of places inside the root's range: the same nodes in the
// same order as the walk.

struct KRODOMDocument::TagIndex {
  std::weak_ptr<const KRODOMTree> tree;  // the tree indexed
  std::vector<const DOMNode*> all;       // every element in document order
  std::vector<std::pair<const XMLCh*, std::vector<const DOMNode*>>> byName;

  void build(const DOM_Node::Tree& of);
};

void KRODOMDocument::TagIndex::build(const DOM_Node::Tree& of) {
  TagIndex made;
  std::unordered_map<const XMLCh*, size_t> groups;
  made.all.reserve(of->elementCount());
  const XMLCh* lastName = nullptr;
  size_t lastGroup = 0;
  for (const DOMNode* e = of->firstElement(); e != nullptr; e = e->nextElement()) {
    made.all.push_back(e);
    const XMLCh* name = e->getNodeName();
    if (name != lastName || made.byName.empty()) {
      auto group = groups.find(name);
      if (group == groups.end()) {
        group = groups.emplace(name, made.byName.size()).first;
        made.byName.emplace_back(name, std::vector<const DOMNode*>());
      }
      lastName = name;
      lastGroup = group->second;
    }
    made.byName[lastGroup].second.push_back(e);
  }
  made.tree = of;
  *this = std::move(made);
}

bool KRODOMDocument::indexedElements(const DOM_Node& node, const XMLCh* name,
                                     DOM_NodeList& list) const {
  if (tagIndex == nullptr || name == nullptr || document.isNull() || node.isNull()) return false;
  const DOM_Node::Tree& tree = document.getTree();
  if (node.getTree() != tree) return false;
  if (tagIndex->tree.lock() != tree) tagIndex->build(tree);
  // The range of places below node: all of them below the document node.
  size_t from = 0;
  size_t to = tagIndex->all.size();
  if (node.getNode() != document.getNode()) {
    if (node.getNodeType() != DOMNode::ELEMENT_NODE) return false;
    from = node.getNode()->elementIndex() + 1;
    to = node.getNode()->elementEnd();
  }
  static const XMLCh kAll[] = {u'*', 0};
  const bool all = kroSameDOMText(name, kAll);
  std::vector<const DOMNode*> nodes;
  auto take = [&](const std::vector<const DOMNode*>& entries) {
    auto first = std::lower_bound(
        entries.begin(), entries.end(), from,
        [](const DOMNode* e, size_t pre) { return e->elementIndex() < pre; });
    for (auto e = first; e != entries.end() && (*e)->elementIndex() < to; ++e) nodes.push_back(*e);
  };
  if (all) {
    take(tagIndex->all);
  } else {
    size_t groups = 0;
    for (const auto& group : tagIndex->byName) {
      if (!kroSameDOMText(group.first, name)) continue;
      take(group.second);
      ++groups;
    }
    if (groups > 1) {
      // One name held as several texts: back into document order.
      std::sort(nodes.begin(), nodes.end(), [](const DOMNode* x, const DOMNode* y) {
        return x->elementIndex() < y->elementIndex();
      });
    }
  }
  list = DOM_NodeList::ofNodes(tree, std::move(nodes));
  return true;
}

// ---------------------------------------------------------------------------
// Navigation

namespace {

// Child or sibling search: from the first child of node (children true)
// or its next sibling along the next-sibling links, the first element
// whose name equals (want true) or differs from name; null name: any
// element. node is not null.
DOM_Node findElement(const DOM_Node& node, bool children, const XMLCh* name, bool want) {
  const DOMNode* n = children ? node.getNode()->getFirstChild() : node.getNode()->getNextSibling();
  for (; n != nullptr; n = n->getNextSibling()) {
    if (n->getNodeType() != DOMNode::ELEMENT_NODE) continue;
    if (name == nullptr || kroSameDOMText(n->getNodeName(), name) == want) {
      return DOM_Node(node.getTree(), n);
    }
  }
  return DOM_Node();
}

short found(DOM_Node n, DOM_Node& out) {
  const short rc = n.isNull() ? -2 : 0;
  out = std::move(n);
  return rc;
}

}  // namespace

short KRODOMDocument::getFirstElementChild(const DOM_Node& node, DOM_Node& child) const {
  if (!isElement(node)) return found(DOM_Node(), child);
  return found(findElement(node, true, nullptr, true), child);
}

short KRODOMDocument::getFirstElementChildWithName(const DOM_Node& node, const KROString& name,
                                                   DOM_Node& child) const {
  if (!isElement(node)) return found(DOM_Node(), child);
  return found(findElement(node, true, KROStringToDOMString(name).c_str(), true), child);
}

short KRODOMDocument::getFirstElementChildWithoutName(const DOM_Node& node, const KROString& name,
                                                      DOM_Node& child) const {
  if (!isElement(node)) return found(DOM_Node(), child);
  return found(findElement(node, true, KROStringToDOMString(name).c_str(), false),
               child);
}

short KRODOMDocument::getNextElementSibling(const DOM_Node& node, DOM_Node& sibling) const {
  if (!isElement(node)) return found(DOM_Node(), sibling);
  return found(findElement(node, false, nullptr, true), sibling);
}

short KRODOMDocument::getNextElementSiblingWithName(const DOM_Node& node, const KROString& name,
                                                    DOM_Node& sibling) const {
  if (!isElement(node)) return found(DOM_Node(), sibling);
  return found(findElement(node, false, KROStringToDOMString(name).c_str(), true),
               sibling);
}

short KRODOMDocument::getElementsByTagName(const DOM_Node& node, const KROString& name,
                                           DOM_NodeList& list) const {
  if (!isElement(node)) return -2;
  const std::u16string units = KROStringToDOMString(name);
  if (!indexedElements(node, units.c_str(), list)) {
    list = DOM_Element(node).getElementsByTagName(units.c_str());
  }
  return 0;
}

DOM_Element KRODOMDocument::getUniqueElementByTagName(const KROString& name) const {
  DOM_NodeList list;
  const std::u16string units = KROStringToDOMString(name);
  if (!indexedElements(document, units.c_str(), list)) {
    list = document.getElementsByTagName(units.c_str());
  }
  if (list.getLength() == 0) return DOM_Element();
  if (list.getLength() > 1) {
    KROMsg::getInstance()->iexception(-2, 0, 2498, name.c_str());
  }
  return DOM_Element(list.item(0));
}

int KRODOMDocument::elementHasTagName(DOM_Element element, const KROString& name) const {
  if (element.isNull()) return 0;
  return kroSameDOMText(element.getTagName(), KROStringToDOMString(name).c_str()) ? 1 : 0;
}

short KRODOMDocument::getFirstElementChildWithName(const DOM_Node& node, const char* name,
                                                   DOM_Node& child) const {
  const AsciiName ascii(name);
  if (!ascii.ok() || !asciiTransparent()) {
    return getFirstElementChildWithName(node, KROString(name), child);
  }
  if (!isElement(node)) return found(DOM_Node(), child);
  return found(findElement(node, true, ascii.units(), true), child);
}

short KRODOMDocument::getFirstElementChildWithoutName(const DOM_Node& node, const char* name,
                                                      DOM_Node& child) const {
  const AsciiName ascii(name);
  if (!ascii.ok() || !asciiTransparent()) {
    return getFirstElementChildWithoutName(node, KROString(name), child);
  }
  if (!isElement(node)) return found(DOM_Node(), child);
  return found(findElement(node, true, ascii.units(), false), child);
}

short KRODOMDocument::getNextElementSiblingWithName(const DOM_Node& node, const char* name,
                                                    DOM_Node& sibling) const {
  const AsciiName ascii(name);
  if (!ascii.ok() || !asciiTransparent()) {
    return getNextElementSiblingWithName(node, KROString(name), sibling);
  }
  if (!isElement(node)) return found(DOM_Node(), sibling);
  return found(findElement(node, false, ascii.units(), true), sibling);
}

short KRODOMDocument::getElementsByTagName(const DOM_Node& node, const char* name,
                                           DOM_NodeList& list) const {
  const AsciiName ascii(name);
  if (!ascii.ok() || !asciiTransparent()) return getElementsByTagName(node, KROString(name), list);
  if (!isElement(node)) return -2;
  if (!indexedElements(node, ascii.units(), list)) {
    list = DOM_Element(node).getElementsByTagName(ascii.units());
  }
  return 0;
}

DOM_Element KRODOMDocument::getUniqueElementByTagName(const char* name) const {
  const AsciiName ascii(name);
  if (!ascii.ok() || !asciiTransparent()) return getUniqueElementByTagName(KROString(name));
  DOM_NodeList list;
  if (!indexedElements(document, ascii.units(), list)) {
    list = document.getElementsByTagName(ascii.units());
  }
  if (list.getLength() == 0) return DOM_Element();
  if (list.getLength() > 1) KROMsg::getInstance()->iexception(-2, 0, 2498, name);
  return DOM_Element(list.item(0));
}

int KRODOMDocument::elementHasTagName(const DOM_Element& element, const char* name) const {
  const AsciiName ascii(name);
  if (!ascii.ok() || !asciiTransparent()) return elementHasTagName(element, KROString(name));
  if (element.isNull()) return 0;
  return kroSameDOMText(element.getTagName(), ascii.units()) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Attributes

namespace {

// The attribute's text, or null when node is no element or lacks it.
const XMLCh* attributeText(const DOM_Node& node, const XMLCh* name) {
  if (!isElement(node)) return nullptr;
  const KRODOMAttr* attr = node.getNode()->getAttributeNode(name);
  if (attr == nullptr) return nullptr;
  return attr->value ? attr->value : u"";
}

const XMLCh* attributeText(const DOM_Node& node, const std::u16string& name) {
  return attributeText(node, name.c_str());
}

}  // namespace

short KRODOMDocument::getAttributeValue(const DOM_Node& node, const KROString& name,
                                        long& value) const {
  const XMLCh* text = attributeText(node, KROStringToDOMString(name));
  if (text == nullptr) return -2;
  int ok = 0;
  int v = DOMStringToKROString(text).asInteger(ok);
  if (!ok) return -2;
  value = v;
  return 0;
}

short KRODOMDocument::getAttributeValue(const DOM_Node& node, const KROString& name,
                                        double& value) const {
  const XMLCh* text = attributeText(node, KROStringToDOMString(name));
  if (text == nullptr) return -2;
  int ok = 0;
  value = DOMStringToKROString(text).asRealC(ok);
  return ok ? 0 : -2;
}

short KRODOMDocument::getAttributeValue(const DOM_Node& node, const KROString& name,
                                        KROString& value) const {
  const XMLCh* text = attributeText(node, KROStringToDOMString(name));
  if (text == nullptr) return -2;
  value = DOMStringToKROString(text);
  return 0;
}

short KRODOMDocument::getAttributeValue(const DOM_Node& node, const KROString& name,
                                        char*& value) const {
  const XMLCh* text = attributeText(node, KROStringToDOMString(name));
  if (text == nullptr) return -2;
  KROString local = DOMStringToKROString(text);
  char* copy = new char[local.length() + 1];
  std::memcpy(copy, local.c_str(), local.length() + 1);
  value = copy;
  return 0;
}

// The const char* forms read an ASCII text as the bytes it is, which is
// what the conversion gives under a converter that keeps ASCII.

short KRODOMDocument::getAttributeValue(const DOM_Node& node, const char* name,
                                        long& value) const {
  const AsciiName ascii(name);
  if (!ascii.ok() || !asciiTransparent()) return getAttributeValue(node, KROString(name), value);
  const XMLCh* text = attributeText(node, ascii.units());
  if (text == nullptr) return -2;
  long plain = 0;
  if (plainIntegerUnits(text, plain)) {
    value = plain;
    return 0;
  }
  std::string bytes;
  if (!narrowAscii(text, bytes)) return getAttributeValue(node, KROString(name), value);
  int ok = 0;
  const int v = kroStringToInteger(bytes.c_str(), ok);
  if (!ok) return -2;
  value = v;
  return 0;
}

short KRODOMDocument::getAttributeValue(const DOM_Node& node, const char* name,
                                        double& value) const {
  const AsciiName ascii(name);
  if (!ascii.ok() || !asciiTransparent()) return getAttributeValue(node, KROString(name), value);
  const XMLCh* text = attributeText(node, ascii.units());
  if (text == nullptr) return -2;
  std::string bytes;
  if (!narrowAscii(text, bytes)) return getAttributeValue(node, KROString(name), value);
  int ok = 0;
  value = kroStringToRealC(bytes.c_str(), ok);
  return ok ? 0 : -2;
}

short KRODOMDocument::getAttributeValue(const DOM_Node& node, const char* name,
                                        KROString& value) const {
  const AsciiName ascii(name);
  if (!ascii.ok() || !asciiTransparent()) return getAttributeValue(node, KROString(name), value);
  const XMLCh* text = attributeText(node, ascii.units());
  if (text == nullptr) return -2;
  value = DOMStringToKROString(text);
  return 0;
}

short KRODOMDocument::getAttributeValue(const DOM_Node& node, const char* name,
                                        char*& value) const {
  const AsciiName ascii(name);
  if (!ascii.ok() || !asciiTransparent()) return getAttributeValue(node, KROString(name), value);
  const XMLCh* text = attributeText(node, ascii.units());
  if (text == nullptr) return -2;
  std::string bytes;
  if (!narrowAscii(text, bytes)) return getAttributeValue(node, KROString(name), value);
  char* copy = new char[bytes.size() + 1];
  std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
  value = copy;
  return 0;
}

// ---------------------------------------------------------------------------
// Text contents

short KRODOMDocument::getContent(const DOM_Node& node, long& value) const {
  if (node.getNodeType() != DOMNode::TEXT_NODE) return -2;
  int ok = 0;
  int v = DOMStringToKROString(node.getNodeValue()).asInteger(ok);
  if (!ok) return -2;
  value = v;
  return 0;
}

short KRODOMDocument::getContent(const DOM_Node& node, double& value) const {
  if (node.getNodeType() != DOMNode::TEXT_NODE) return -2;
  int ok = 0;
  value = DOMStringToKROString(node.getNodeValue()).asRealC(ok);
  return ok ? 0 : -2;
}

short KRODOMDocument::getContent(const DOM_Node& node, KROString& value) const {
  if (node.getNodeType() != DOMNode::TEXT_NODE) return -2;
  value = DOMStringToKROString(node.getNodeValue());
  return 0;
}

// ---------------------------------------------------------------------------
// The PMML Array element

KROString KRODOMDocument::handleQuoteInString(const KROString& s) const {
  const UChar* units = s.asUTF16(converter());
  const unsigned int n = KROString::wcslen(units);
  std::u16string out = unescapeQuotes(units, units + n);
  if (out.empty()) return KROString();
  return KROString(KROUTF16ptr(out.data()), static_cast<unsigned int>(out.size()), converter());
}

// The count attribute n (-1 when missing or no integer) and, unless n is 0
// (empty true), the first child's text stripped of blanks. -2 when the node
// is no element or that text is missing or blank.
short KRODOMDocument::arrayText(const DOM_Node& node, long& n, KROString& text,
                                bool& empty) const {
  empty = false;
  if (!isElement(node)) return -2;
  if (getAttributeValue(node, KROString(KRO_DIMENSION), n) != 0) n = -1;
  if (n == 0) {
    empty = true;
    return 0;
  }
  DOM_Node first = node.getFirstChild();
  if (first.isNull()) return -2;
  const XMLCh* value = first.getNodeValue();
  if (value == nullptr) return -2;
  text = DOMStringToKROString(value);
  text.stripLeadingBlanks();
  text.stripTrailingBlanks();
  return text.isEmpty() ? -2 : 0;
}

namespace {

// Initial capacity of an array read from text: the count attribute when it
// is given and can be true for the text (every value takes at least one
// character and one separator), else 2.
long arrayCapacity(long n, const KROString& text) {
  const long most = static_cast<long>(text.length()) / 2 + 1;
  if (n < 2) return 2;
  return n < most ? n : most;
}

template <class T>
T convertWord(const KROString& word, int& ok);

template <>
long convertWord<long>(const KROString& word, int& ok) {
  return word.asInteger(ok);
}

template <>
double convertWord<double>(const KROString& word, int& ok) {
  return word.asRealC(ok);
}

template <class T>
T stringInit();

template <>
KROString stringInit<KROString>() {
  return KROString();
}

char kEmptyText[1] = {'\0'};

template <>
char* stringInit<char*>() {
  return kEmptyText;
}

// Appends the blank-separated words of text (each counted).
void appendWords(KROArray<KROString>& array, const KROString& text, long& count) {
  KROString::WordIterator it(text);
  for (;;) {
    KROString word = it.next();
    if (word.isEmpty()) break;
    array.addAsLast(word);
    ++count;
  }
}

void appendWords(KROArray<char*>& array, const KROString& text, long& count) {
  KROString::WordIterator it(text);
  for (;;) {
    char* word = it.createNextWord();
    if (word == nullptr || *word == '\0') {
      delete[] word;
      break;
    }
    array.addAsLast(word);
    ++count;
  }
}

void appendValue(KROArray<KROString>& array, const KROString& value) { array.addAsLast(value); }

void appendValue(KROArray<char*>& array, const KROString& value) {
  char* copy = new char[value.length() + 1];
  std::memcpy(copy, value.c_str(), value.length() + 1);
  array.addAsLast(copy);
}

void releaseArray(KROArray<KROString>* array) { delete array; }

void releaseArray(KROArray<char*>* array) {
  for (long i = 0; i < array->numberOfElements(); ++i) {
    char* s = array->get(i);
    if (s != kEmptyText) delete[] s;
  }
  delete array;
}

// Position of the first double quote in [from, end) that is not escaped by
// a backslash right before it (within [start, end)); end when none.
size_t findQuote(const std::u16string& t, size_t start, size_t from, size_t end) {
  for (size_t i = from; i < end; ++i) {
    if (t[i] != u'"') continue;
    if (i > start && t[i - 1] == u'\\') continue;
    return i;
  }
  return end;
}

}  // namespace

namespace {

template <class T>
T convertAscii(const char* text, size_t size, int& ok);

// Up to nine digits, optionally after a minus, are the integer they spell
// for the integer reader too; any other text goes to it.
template <>
long convertAscii<long>(const char* text, size_t size, int& ok) {
  long v = 0;
  if (plainInteger(text, text + size, v)) {
    ok = 1;
    return v;
  }
  return kroStringToInteger(text, ok);
}

template <>
double convertAscii<double>(const char* text, size_t, int& ok) {
  return kroStringToRealC(text, ok);
}

}  // namespace

// The array from an all-ASCII content under a converter that keeps ASCII:
// the same blanks, words and numbers as the path through KROString, read
// from the bytes at once. The content is narrowed in one pass with every
// blank turned into a terminator, so that each word is read where it lies.
template <class T>
static short asciiNumericArray(const XMLCh* begin, const XMLCh* end, long n,
                               KROArray<T>*& array) {
  while (begin < end && isAsciiBlank(*begin)) ++begin;
  while (end > begin && isAsciiBlank(end[-1])) --end;
  if (begin == end) return -2;
  const size_t length = static_cast<size_t>(end - begin);
  const long most = static_cast<long>(length) / 2 + 1;
  std::unique_ptr<KROArray<T>> values(new KROArray<T>(T(0), n < 2 ? 2 : n < most ? n : most));
  char small[256];
  std::string big;
  char* bytes = small;
  if (length >= sizeof small) {
    big.resize(length + 1);
    bytes = &big[0];
  }
  for (size_t i = 0; i < length; ++i) {
    const XMLCh c = begin[i];
    bytes[i] = isAsciiBlank(c) ? '\0' : static_cast<char>(c);
  }
  bytes[length] = '\0';
  long count = 0;
  const char* const stop = bytes + length;
  for (const char* p = bytes; p < stop;) {
    const size_t size = std::strlen(p);
    ++count;
    int ok = 0;
    const T v = convertAscii<T>(p, size, ok);
    if (!ok) {
      array = nullptr;
      return -2;
    }
    values->addAsLast(v);
    p += size;
    while (p < stop && *p == '\0') ++p;
  }
  if (n != -1 && count != n) {
    array = nullptr;
    return -2;
  }
  array = values.release();
  return 0;
}

template <class T>
short KRODOMDocument::getNumericArray(const DOM_Node& node, KROArray<T>*& array) const {
  long n = -1;
  if (isElement(node) && asciiTransparent()) {
    // arrayText's steps, the content read as bytes when it is all ASCII.
    if (getAttributeValue(node, KRO_DIMENSION, n) != 0) n = -1;
    if (n == 0) {
      array = new KROArray<T>(T(0), 2);
      return 0;
    }
    const DOMNode* first = node.getNode()->getFirstChild();
    if (first == nullptr) return -2;
    const XMLCh* content = first->getNodeValue();
    if (content == nullptr) return -2;
    const XMLCh* end = nullptr;
    if (allAscii(content, end)) return asciiNumericArray(content, end, n, array);
  }
  KROString text;
  bool empty = false;
  if (arrayText(node, n, text, empty) != 0) return -2;
  if (empty) {
    array = new KROArray<T>(T(0), 2);
    return 0;
  }
  std::unique_ptr<KROArray<T>> values(new KROArray<T>(T(0), arrayCapacity(n, text)));
  long count = 0;
  KROString::WordIterator it(text);
  for (;;) {
    KROString word = it.next();
    if (word.isEmpty()) break;
    ++count;
    int ok = 0;
    T v = convertWord<T>(word, ok);
    if (!ok) {
      array = nullptr;
      return -2;
    }
    values->addAsLast(v);
  }
  if (n != -1 && count != n) {
    array = nullptr;
    return -2;
  }
  array = values.release();
  return 0;
}

// String values: blank-separated words, or any text between double quotes
// (the character right before an opening quote is taken as its separator
// and dropped). Escaped quotes are resolved inside and outside quotes:
//   "a b" c "d \"e\""   gives   a b | c | d "e"
template <class T>
short KRODOMDocument::getStringArray(const DOM_Node& node, KROArray<T>*& array) const {
  long n = -1;
  KROString content;
  bool empty = false;
  if (arrayText(node, n, content, empty) != 0) return -2;
  if (empty) {
    array = new KROArray<T>(stringInit<T>(), 2);
    return 0;
  }
  UConverter& conv = converter();
  KROArray<T>* values = new KROArray<T>(stringInit<T>(), arrayCapacity(n, content));
  const UChar* units = content.asUTF16(conv);
  const std::u16string t(units, KROString::wcslen(units));
  auto local = [&](size_t from, size_t to) {
    std::u16string s = unescapeQuotes(t.data() + from, t.data() + to);
    return s.empty() ? KROString()
                     : KROString(KROUTF16ptr(s.data()), static_cast<unsigned int>(s.size()), conv);
  };

  long count = 0;
  const size_t end = t.size();
  size_t start = 0;
  try {
    while (start < end) {
      const size_t open = findQuote(t, start, start, end);
      if (open == end) {
        appendWords(*values, local(start, end), count);
        break;
      }
      const size_t close = findQuote(t, start, open + 1, end);
      if (close == end) {
        KROString rest(KROUTF16ptr(t.data() + start), static_cast<unsigned int>(end - start), conv);
        reportWithoutPlace(documentName(node, conv).c_str(), rest.c_str());
        array = values;
        return -2;
      }
      if (open > start) {
        size_t b = start;
        size_t e = open - 1;
        while (b < e && isBlank(t[b])) ++b;
        while (e > b && isBlank(t[e - 1])) --e;
        if (b < e) appendWords(*values, local(b, e), count);
      }
      appendValue(*values, local(open + 1, close));
      ++count;
      if (close == end - 1) break;
      start = close + 1;
      while (start < end && isBlank(t[start])) ++start;
    }
  } catch (...) {
    releaseArray(values);
    throw;
  }
  if (n != -1 && count != n) {
    releaseArray(values);
    array = nullptr;
    return -2;
  }
  array = values;
  return 0;
}

short KRODOMDocument::getContentArray(const DOM_Node& node, KROArray<long>*& array) const {
  return getNumericArray(node, array);
}

short KRODOMDocument::getContentArray(const DOM_Node& node, KROArray<double>*& array) const {
  return getNumericArray(node, array);
}

short KRODOMDocument::getContentArray(const DOM_Node& node, KROArray<KROString>*& array) const {
  return getStringArray(node, array);
}

short KRODOMDocument::getContentArray(const DOM_Node& node, KROArray<char*>*& array) const {
  return getStringArray(node, array);
}
