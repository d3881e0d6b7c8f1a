// KRODOMParser: the parser of the XML library, building the system's own
// read-only tree (KRODOMTree) from the scanner's events, and recording the
// encoding named in the document's XML declaration. Made for one parse;
// while it lives the XML library is not terminated.
//
// The tree holds what the library's DOM parser would make of the same
// events with its settings as they are here (entity reference nodes with
// their expansions, comments, no namespaces): the same nodes, names,
// values and attributes in the same order. Consecutive character data
// becomes one text node; character data outside the root element is
// dropped. The document type declaration is left to the library's own
// handling, and its texts are copied into the tree by finishTree.
//
// Everything the library allocates for the parse, and the tree, come from
// the parser's memory (memory()), which frees what is left of it when its
// last sharer is gone.
#ifndef KRO_FOUNDATION_KRODOMPARSER_H
#define KRO_FOUNDATION_KRODOMPARSER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "libdatacore/foundation/KRODOMTree.h"
#include "libdatacore/foundation/KROQuxenTerminater.h"
#include "libdatacore/foundation/KROString.h"
#include "libdatacore/foundation/KROTrackingMemoryManager.h"

// The memory of a parser, made before the library's part of the parser and
// destroyed after it (a base class listed before it).
class KRODOMParserMemory {
 protected:
  KRODOMParserMemory() : memory_(std::make_shared<KROTrackingMemoryManager>()) {}
  std::shared_ptr<KROTrackingMemoryManager> memory_;
};

class KRODOMParser : private KROQuxenUser,
                     private KRODOMParserMemory,
                     public xercesc::XercesDOMParser {
 public:
  KRODOMParser();
  KRODOMParser(const KRODOMParser&) = delete;
  KRODOMParser& operator=(const KRODOMParser&) = delete;
  ~KRODOMParser() override;

  // The tree built by the last parse, completed (also after a fatal error:
  // what was read up to it); null when the parse never reached the
  // document. The parser gives it up.
  std::shared_ptr<const KRODOMTree> finishTree();

  // Keeps the declared encoding (converted with the default converter); a
  // declaration without an encoding gives the empty string.
  void XMLDecl(const XMLCh* const version, const XMLCh* const encoding,
               const XMLCh* const standalone, const XMLCh* const actualEncoding) override;

  // The scanner's document events, building the tree.
  void resetDocument() override;
  void startDocument() override;
  void endDocument() override;
  void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                    const XMLCh* const elemPrefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                    const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override;
  void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                  const bool isRoot, const XMLCh* const elemPrefix) override;
  void docCharacters(const XMLCh* const chars, const XMLSize_t length,
                     const bool cdataSection) override;
  void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length,
                           const bool cdataSection) override;
  void docComment(const XMLCh* const comment) override;
  void docPI(const XMLCh* const target, const XMLCh* const data) override;
  void startEntityReference(const xercesc::XMLEntityDecl& entDecl) override;
  void endEntityReference(const xercesc::XMLEntityDecl& entDecl) override;
  void doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* const publicId,
                   const XMLCh* const systemId, const bool hasIntSubset,
                   const bool hasExtSubset) override;

  KROString& getEncodingStr() { return encodingStr; }

  // The manager that the parser and its tree allocate from.
  const std::shared_ptr<KROTrackingMemoryManager>& memory() const { return memory_; }

  KROString encodingStr;  // empty until a declaration is seen

 private:
  KRODOMNode* newNode(short type, const XMLCh* name, const XMLCh* value);
  // The text node being filled gets its text.
  void flushText();
  void characters(const XMLCh* chars, XMLSize_t length);
  // One copy of each name in the tree.
  const XMLCh* name(const XMLCh* text);
  // The name of an element of that declaration.
  const XMLCh* elementName(const xercesc::XMLElementDecl& decl);
  void forgetDecls() {
    for (DeclSlot& slot : decls_) slot = DeclSlot();
  }

  std::shared_ptr<KRODOMTree> tree_;
  KRODOMNode* parent_ = nullptr;   // where the next node goes
  KRODOMNode* current_ = nullptr;  // the node made or ended last
  KRODOMNode* text_ = nullptr;     // current_ when it is a text node
  KRODOMDocType* docType_ = nullptr;
  bool withinElement_ = false;
  std::u16string pending_;  // the text of text_ so far
  // The names stored so far, by hash (open addressing, at most half full).
  struct NameSlot {
    const XMLCh* text;
    std::size_t length;
    std::size_t hash;
  };
  std::vector<NameSlot> names_;
  std::size_t nameCount_ = 0;
  // The names of the element declarations seen last, by address.
  struct DeclSlot {
    const xercesc::XMLElementDecl* decl = nullptr;
    const XMLCh* name = nullptr;
  };
  static const std::size_t kDeclSlots = 64;
  DeclSlot decls_[kDeclSlots];
};

#endif  // KRO_FOUNDATION_KRODOMPARSER_H
