/*
 * Builds a KRODOMTree from the callbacks of the Xerces scanner, in place of the library's own tree
 * for the contents. startDocument makes an empty tree, the later callbacks append nodes below
 * parent_, and finishTree hands the tree over once scanning has ended, normally or by an error.
 * Text arrives in pieces and gathers in pending_ until flushText stores it, so a callback that
 * adds or closes a node flushes first. Names are stored once per tree, and the tables that find
 * them are emptied whenever a new tree starts. The base class still handles the document's start
 * and end, the XML declaration and the document type, which finishTree reads back from it.
 */
#include "libdatacore/foundation/KRODOMParser.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/framework/XMLEntityDecl.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>

namespace {

// The scanner expects the library's own exception for an exhausted heap;
// the standard containers of the builder throw std::bad_alloc (or the
// installed new-handler's exception, one of its kind).
template <class F>
void building(F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    throw xercesc::OutOfMemoryException();
  }
}

const XMLCh kText[] = u"#text";
const XMLCh kCData[] = u"#cdata-section";
const XMLCh kComment[] = u"#comment";

// Orders by UTF-16 code unit. The terminating zero takes part in the last comparison, so a prefix
// comes first: "ab" stands before "abc". Equal names give false, as std::stable_sort requires.
bool nameBefore(const KRODOMAttr& a, const KRODOMAttr& b) {
  const XMLCh* x = a.name;
  const XMLCh* y = b.name;
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  return *x < *y;
}

bool sameName(const KRODOMAttr& a, const KRODOMAttr& b) {
  return !nameBefore(a, b) && !nameBefore(b, a);
}

}  // namespace

// The base takes the memory manager from memory_ while it is being constructed, so memory_ has to
// exist before that base; an ordinary member of this class would be made too late.
KRODOMParser::KRODOMParser() : xercesc::XercesDOMParser(nullptr, memory_.get(), nullptr) {}

KRODOMParser::~KRODOMParser() {}

void KRODOMParser::XMLDecl(const XMLCh* const version, const XMLCh* const encoding,
                           const XMLCh* const standalone, const XMLCh* const actualEncoding) {
  // The library's own handling only records the declaration as properties
  // of its document; the tree gets no node for it either way.
  xercesc::XercesDOMParser::XMLDecl(version, encoding, standalone, actualEncoding);
  // Records the encoding as declared, not the one the scanner actually uses; a declaration without
  // an encoding gives the empty string.
  encodingStr = KROString(KROUTF16ptr(encoding ? encoding : u""), *KROString::getDefaultConverter());
}

// Gives up the tree: a second call without a new parse in between returns null.
std::shared_ptr<const KRODOMTree> KRODOMParser::finishTree() {
  if (tree_ == nullptr) return nullptr;
  // After a fatal error the last text may still be waiting in pending_; after a normal end this
  // does nothing.
  building([&] { flushText(); });
  // Elements a fatal error left open end where the tree ends.
  for (KRODOMNode* n = parent_; n != nullptr && n != tree_->document(); n = n->parent) {
    if (n->type == KRODOMNode::ELEMENT_NODE) tree_->closeElement(n);
  }
  // The identifiers and the internal subset are taken only now, because the scanner reports the
  // document type before it has read the internal subset. They are copied since the Xerces
  // document does not share the tree's lifetime.
  if (docType_ != nullptr) {
    const xercesc::DOMDocument* doc = getDocument();
    const xercesc::DOMDocumentType* type = doc ? doc->getDoctype() : nullptr;
    if (type != nullptr) {
      if (type->getPublicId()) docType_->publicId = tree_->copy(type->getPublicId());
      if (type->getSystemId()) docType_->systemId = tree_->copy(type->getSystemId());
      if (type->getInternalSubset()) {
        docType_->internalSubset = tree_->copy(type->getInternalSubset());
      }
    }
  }
  std::shared_ptr<const KRODOMTree> done = std::move(tree_);
  tree_.reset();
  // These point into the tree that now belongs to the caller, so no later callback may find them
  // set.
  parent_ = current_ = text_ = nullptr;
  docType_ = nullptr;
  return done;
}

// Stores both pointers as they are, without copying. They must therefore be static texts or lie in
// the tree's memory, as the results of name() and copy() do.
KRODOMNode* KRODOMParser::newNode(short type, const XMLCh* nodeName, const XMLCh* value) {
  KRODOMNode* node = new (tree_->allocate(sizeof(KRODOMNode))) KRODOMNode;
  node->type = type;
  node->name = nodeName;
  node->value = value;
  return node;
}

// The text node already has its place among its siblings; only its value is set here, in one copy.
// "a&amp;b" may come as several pieces and still ends as one node with the value "a&b".
void KRODOMParser::flushText() {
  if (text_ == nullptr) return;
  text_->value = tree_->copy(pending_.data(), pending_.size());
  text_ = nullptr;
  pending_.clear();
}

// Returns the tree's single copy of a name, so equal names within one tree share one pointer.
const XMLCh* KRODOMParser::name(const XMLCh* text) {
  // Names are short and few: their length and three of their units tell
  // them apart well enough, and the comparison settles the rest.
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  const std::size_t hash =
      length == 0 ? 0
                  : (length * 0x9E3779B1u) ^ (static_cast<std::size_t>(text[0]) * 0x85EBCA77u) ^
                        (static_cast<std::size_t>(text[length / 2]) * 0xC2B2AE3Du) ^
                        (static_cast<std::size_t>(text[length - 1]) * 0x27D4EB2Fu);
  // The size stays a power of two, 64 and then doubled, because the mask replaces a division.
  if (names_.empty()) names_.assign(64, NameSlot{nullptr, 0, 0});
  std::size_t mask = names_.size() - 1;
  std::size_t i = hash & mask;
  // Linear probing ends because at least half of the slots are always empty.
  for (; names_[i].text != nullptr; i = (i + 1) & mask) {
    const NameSlot& slot = names_[i];
    if (slot.hash == hash && slot.length == length &&
        std::memcmp(slot.text, text, length * sizeof(XMLCh)) == 0) {
      return slot.text;
    }
  }
  const XMLCh* stored = tree_->copy(text, length);
  // Keeps the table at most half full: in 64 slots 32 names fit, and the 33rd (2 * 33 > 64)
  // doubles it to 128.
  if (2 * (nameCount_ + 1) > names_.size()) {
    std::vector<NameSlot> larger(2 * names_.size(), NameSlot{nullptr, 0, 0});
    mask = larger.size() - 1;
    for (const NameSlot& slot : names_) {
      if (slot.text == nullptr) continue;
      std::size_t j = slot.hash & mask;
      while (larger[j].text != nullptr) j = (j + 1) & mask;
      larger[j] = slot;
    }
    names_.swap(larger);
    // The free slot found above belonged to the old table, so the search is repeated with the new
    // mask.
    i = hash & mask;
    while (names_[i].text != nullptr) i = (i + 1) & mask;
  }
  names_[i] = NameSlot{stored, length, hash};
  ++nameCount_;
  return stored;
}

// A small cache in front of name(), keyed by the declaration's address. Two declarations that fall
// on one slot displace each other, which costs another lookup but never gives a wrong name.
const XMLCh* KRODOMParser::elementName(const xercesc::XMLElementDecl& decl) {
  // The scanner keeps one declaration for each element name during a parse.
  DeclSlot& slot = decls_[(reinterpret_cast<std::uintptr_t>(&decl) >> 4) % kDeclSlots];
  if (slot.decl != &decl) {
    slot.name = name(decl.getFullName());
    // Set after name() has returned: if that throws, the slot still pairs its old declaration with
    // its old name.
    slot.decl = &decl;
  }
  return slot.name;
}

void KRODOMParser::resetDocument() {
  xercesc::XercesDOMParser::resetDocument();
  tree_.reset();
  parent_ = current_ = text_ = nullptr;
  docType_ = nullptr;
  withinElement_ = false;
  pending_.clear();
  names_.clear();
  nameCount_ = 0;
  forgetDecls();
}

void KRODOMParser::startDocument() {
  xercesc::XercesDOMParser::startDocument();
  building([&] {
    tree_ = std::make_shared<KRODOMTree>(memory_);
    const xercesc::DOMDocument* doc = getDocument();
    tree_->setDocumentURI(doc ? doc->getDocumentURI() : nullptr);
    parent_ = current_ = tree_->document();
    text_ = nullptr;
    docType_ = nullptr;
    withinElement_ = false;
    pending_.clear();
    names_.clear();  // they belong to an earlier tree
    nameCount_ = 0;
    // A later parse may place another declaration at the same address, and the cached names point
    // into the earlier tree.
    forgetDecls();
  });
}

void KRODOMParser::endDocument() {
  xercesc::XercesDOMParser::endDocument();
  building([&] { flushText(); });
}

void KRODOMParser::startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int,
                                const XMLCh* const,
                                const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                                const XMLSize_t attrCount, const bool isEmpty, const bool) {
  building([&] {
    flushText();
    KRODOMNode* element = newNode(KRODOMNode::ELEMENT_NODE, elementName(elemDecl), nullptr);
    if (attrCount != 0) {
      KRODOMAttr* attributes =
          static_cast<KRODOMAttr*>(tree_->allocate(attrCount * sizeof(KRODOMAttr)));
      for (XMLSize_t i = 0; i < attrCount; ++i) {
        const xercesc::XMLAttr* a = attrList.elementAt(i);
        attributes[i].name = name(a->getQName());
        attributes[i].value = tree_->copy(a->getValue());
      }
      // Sorted by name; of one name given twice the later one stays.
      if (attrCount <= 16) {
        // Insertion sort for short lists. It must be stable like the other branch, since the step
        // below relies on equal names keeping their document order.
        for (XMLSize_t i = 1; i < attrCount; ++i) {
          const KRODOMAttr a = attributes[i];
          XMLSize_t j = i;
          for (; j > 0 && nameBefore(a, attributes[j - 1]); --j) attributes[j] = attributes[j - 1];
          attributes[j] = a;
        }
      } else {
        std::stable_sort(attributes, attributes + attrCount, nameBefore);
      }
      XMLSize_t kept = 0;
      for (XMLSize_t i = 0; i < attrCount; ++i) {
        // Skips an attribute when its successor has the same name. b=1, a=2, b=3 sorts to a=2,
        // b=1, b=3 and leaves a=2, b=3, with kept at 2.
        if (i + 1 < attrCount && sameName(attributes[i], attributes[i + 1])) continue;
        attributes[kept++] = attributes[i];
      }
      element->attributes = attributes;
      element->attributeCount = static_cast<std::uint32_t>(kept);
    }
    tree_->append(parent_, element);
    parent_ = element;
    current_ = element;
    withinElement_ = true;
  });
  // The scanner makes no separate end call for an empty element, so it is closed here; otherwise
  // the following siblings would land inside it.
  if (isEmpty) endElement(elemDecl, 0, false, nullptr);
}

void KRODOMParser::endElement(const xercesc::XMLElementDecl&, const unsigned int, const bool,
                              const XMLCh* const) {
  building([&] { flushText(); });
  // Testing parent_ first also covers the case without a tree, where tree_ must not be
  // dereferenced.
  if (parent_ == nullptr || parent_ == tree_->document()) return;
  if (parent_->type == KRODOMNode::ELEMENT_NODE) tree_->closeElement(parent_);
  current_ = parent_;
  parent_ = parent_->parent;
  // Back at the document level, so that white space after the root element makes no text node.
  if (parent_ == tree_->document()) withinElement_ = false;
}

void KRODOMParser::characters(const XMLCh* chars, XMLSize_t length) {
  if (!withinElement_ || tree_ == nullptr) return;
  building([&] {
    if (text_ == nullptr) {
      // Appended at the first piece to fix its position; the value stays empty until flushText.
      text_ = newNode(KRODOMNode::TEXT_NODE, kText, u"");
      tree_->append(parent_, text_);
      current_ = text_;
    }
    pending_.append(chars, length);
  });
}

void KRODOMParser::docCharacters(const XMLCh* const chars, const XMLSize_t length,
                                 const bool cdataSection) {
  if (!cdataSection) {
    characters(chars, length);
    return;
  }
  if (!withinElement_ || tree_ == nullptr) return;
  building([&] {
    // Ends the text before the section, so text "a", section "b" and text "c" become three nodes.
    flushText();
    KRODOMNode* node = newNode(KRODOMNode::CDATA_SECTION_NODE, kCData, tree_->copy(chars, length));
    tree_->append(parent_, node);
    current_ = node;
  });
}

void KRODOMParser::ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length,
                                       const bool) {
  if (getIncludeIgnorableWhitespace()) characters(chars, length);
}

void KRODOMParser::docComment(const XMLCh* const comment) {
  // Returns before flushing when comments are not kept, so the text on both sides of one joins
  // into a single node.
  if (tree_ == nullptr || !getCreateCommentNodes()) return;
  building([&] {
    flushText();
    KRODOMNode* node = newNode(KRODOMNode::COMMENT_NODE, kComment, tree_->copy(comment));
    tree_->append(parent_, node);
    current_ = node;
  });
}

void KRODOMParser::docPI(const XMLCh* const target, const XMLCh* const data) {
  if (tree_ == nullptr) return;
  building([&] {
    flushText();
    KRODOMNode* node = newNode(KRODOMNode::PROCESSING_INSTRUCTION_NODE, tree_->copy(target),
                               tree_->copy(data ? data : u""));
    tree_->append(parent_, node);
    current_ = node;
  });
}

void KRODOMParser::startEntityReference(const xercesc::XMLEntityDecl& entDecl) {
  if (tree_ == nullptr || !getCreateEntityReferenceNodes()) return;
  building([&] {
    flushText();
    KRODOMNode* node = newNode(KRODOMNode::ENTITY_REFERENCE_NODE, name(entDecl.getName()), nullptr);
    tree_->append(parent_, node);
    // The entity's expansion goes below the reference node until endEntityReference steps back up.
    // Without such nodes it goes straight into the enclosing element and joins the text around it.
    parent_ = node;
    current_ = node;
  });
}

void KRODOMParser::endEntityReference(const xercesc::XMLEntityDecl&) {
  if (tree_ == nullptr || !getCreateEntityReferenceNodes()) return;
  building([&] { flushText(); });
  if (parent_ == tree_->document()) return;
  current_ = parent_;
  parent_ = parent_->parent;
}

void KRODOMParser::doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* const publicId,
                               const XMLCh* const systemId, const bool hasIntSubset,
                               const bool hasExtSubset) {
  // Comes first and regardless of the tree's state, because finishTree later reads the document
  // type that the base class records.
  xercesc::XercesDOMParser::doctypeDecl(elemDecl, publicId, systemId, hasIntSubset, hasExtSubset);
  if (tree_ == nullptr || docType_ != nullptr) return;
  building([&] {
    KRODOMDocType* node = new (tree_->allocate(sizeof(KRODOMDocType))) KRODOMDocType;
    node->type = KRODOMNode::DOCUMENT_TYPE_NODE;
    node->name = tree_->copy(elemDecl.getFullName());
    tree_->append(tree_->document(), node);
    docType_ = node;
  });
}
