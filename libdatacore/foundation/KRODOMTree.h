// KRODOMTree: the read-only tree of one parsed document, as the readers of
// the system walk it.
//
// A node holds what the readers and the serialisation look at: its kind
// (the usual DOM codes: 1 element, 3 text, 4 CDATA section, 5 entity
// reference, 7 processing instruction, 8 comment, 9 document, 10 document
// type), its name and value as UTF-16 texts (0-terminated; a kind without a
// value has a null one), the links to parent, first and last child and next
// sibling, and for an element its attributes, sorted by name (UTF-16 units
// compared as numbers), each name once. An entity reference holds the nodes
// of its expansion as its children.
//
// Names are "#document", "#text", "#cdata-section" and "#comment" for the
// kinds that have no name of their own.
//
// Nodes and texts live in large blocks taken from the memory of the parse
// (KROTrackingMemoryManager), which the tree keeps until it goes. Nothing
// changes a tree once it is built. While a tree lives the XML library is
// not terminated.
#ifndef KRO_FOUNDATION_KRODOMTREE_H
#define KRO_FOUNDATION_KRODOMTREE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include <xercesc/util/XercesDefs.hpp>

#include "libdatacore/foundation/KROQuxenTerminater.h"
#include "libdatacore/foundation/KROTrackingMemoryManager.h"

struct KRODOMAttr {
  const XMLCh* name;
  const XMLCh* value;
};

class KRODOMNode {
 public:
  enum Kind : short {
    ELEMENT_NODE = 1,
    ATTRIBUTE_NODE = 2,
    TEXT_NODE = 3,
    CDATA_SECTION_NODE = 4,
    ENTITY_REFERENCE_NODE = 5,
    ENTITY_NODE = 6,
    PROCESSING_INSTRUCTION_NODE = 7,
    COMMENT_NODE = 8,
    DOCUMENT_NODE = 9,
    DOCUMENT_TYPE_NODE = 10,
    DOCUMENT_FRAGMENT_NODE = 11,
    NOTATION_NODE = 12
  };

  short getNodeType() const { return type; }
  const XMLCh* getNodeName() const { return name; }
  const XMLCh* getNodeValue() const { return value; }
  const KRODOMNode* getParentNode() const { return parent; }
  const KRODOMNode* getFirstChild() const { return firstChild; }
  const KRODOMNode* getLastChild() const { return lastChild; }
  const KRODOMNode* getNextSibling() const { return nextSibling; }

  bool hasAttributes() const { return attributeCount != 0; }
  std::size_t getAttributeCount() const { return attributeCount; }
  // Attribute i in name order; i < getAttributeCount().
  const KRODOMAttr& getAttribute(std::size_t i) const { return attributes[i]; }
  // The attribute of that name, or null when there is none.
  const KRODOMAttr* getAttributeNode(const XMLCh* attributeName) const;

  // Elements only: the element's place among the elements of its tree in
  // document order, and the place after its last descendant element.
  std::size_t elementIndex() const { return pre; }
  std::size_t elementEnd() const { return end; }
  // The next element in document order (in any subtree), or null.
  const KRODOMNode* nextElement() const { return following; }

  // Filled by the tree's builder.
  short type = 0;
  std::uint32_t attributeCount = 0;
  KRODOMNode* parent = nullptr;
  KRODOMNode* firstChild = nullptr;
  KRODOMNode* lastChild = nullptr;
  KRODOMNode* nextSibling = nullptr;
  const XMLCh* name = nullptr;
  const XMLCh* value = nullptr;
  const KRODOMAttr* attributes = nullptr;
  KRODOMNode* following = nullptr;
  std::size_t pre = 0;
  std::size_t end = 0;
};

// The document type node: its name is the root element's name as declared.
class KRODOMDocType : public KRODOMNode {
 public:
  const XMLCh* getPublicId() const { return publicId; }
  const XMLCh* getSystemId() const { return systemId; }
  // The declarations of the internal subset as the parser gives them back
  // (re-spaced); null or empty without one.
  const XMLCh* getInternalSubset() const { return internalSubset; }

  const XMLCh* publicId = nullptr;
  const XMLCh* systemId = nullptr;
  const XMLCh* internalSubset = nullptr;
};

// Equal texts of the tree (null equals the empty text).
inline bool kroSameDOMText(const XMLCh* a, const XMLCh* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return (a == nullptr || *a == 0) && (b == nullptr || *b == 0);
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

class KRODOMTree : private KROQuxenUser {
 public:
  // An empty document node; blocks come from memory, kept while the tree
  // lives.
  explicit KRODOMTree(std::shared_ptr<KROTrackingMemoryManager> memory);
  KRODOMTree(const KRODOMTree&) = delete;
  KRODOMTree& operator=(const KRODOMTree&) = delete;
  ~KRODOMTree();

  const KRODOMNode* document() const { return &document_; }
  KRODOMNode* document() { return &document_; }
  // The first element child of the document node, or null.
  const KRODOMNode* documentElement() const;
  // The first element in document order, or null (see nextElement).
  const KRODOMNode* firstElement() const { return firstElement_; }
  std::size_t elementCount() const { return elementCount_; }
  // The system identifier the document was parsed under ("" without one).
  const XMLCh* documentURI() const { return uri_ ? uri_ : u""; }

  // ---- building ----------------------------------------------------------
  // Each allocation throws the library's OutOfMemoryException when the
  // heap is exhausted (see KROTrackingMemoryManager).
  void* allocate(std::size_t bytes) {
    if (bytes == 0 || bytes > left_) return allocateBlock(bytes);
    const std::size_t size = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (size > left_) return allocateBlock(bytes);
    void* p = free_;
    free_ += size;
    left_ -= size;
    return p;
  }
  // A 0-terminated copy of the n units at s.
  const XMLCh* copy(const XMLCh* s, std::size_t n);
  const XMLCh* copy(const XMLCh* s);
  void setDocumentURI(const XMLCh* uri) { uri_ = copy(uri ? uri : u""); }
  // Links node as the last child of parent; an element is also given its
  // place in document order.
  void append(KRODOMNode* parent, KRODOMNode* node);
  // The element's descendant elements are complete.
  void closeElement(KRODOMNode* element) { element->end = elementCount_; }

 private:
  static const std::size_t kAlign = alignof(std::max_align_t);
  struct Block {
    Block* next;
  };
  // allocate when the current block cannot serve the request.
  void* allocateBlock(std::size_t bytes);
  std::shared_ptr<KROTrackingMemoryManager> memory_;
  KRODOMNode document_;
  const XMLCh* uri_ = nullptr;
  KRODOMNode* firstElement_ = nullptr;
  KRODOMNode* lastElement_ = nullptr;
  std::size_t elementCount_ = 0;
  Block* blocks_ = nullptr;
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

#endif  // KRO_FOUNDATION_KRODOMTREE_H
