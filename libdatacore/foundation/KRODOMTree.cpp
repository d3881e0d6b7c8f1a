/*
 * Supplies the storage, linking and lookups of the document tree. Nodes and texts are cut one
 * after another from a chain of blocks and given back together in the destructor, so pointers into
 * the tree end with it. A builder allocates a node, sets its type, then calls append, which
 * numbers elements in call order. Parents must therefore be appended before their children, and
 * closeElement called once an element's descendants are in.
 */
#include "libdatacore/foundation/KRODOMTree.h"

#include <cstring>
#include <new>

#include <xercesc/util/OutOfMemoryException.hpp>

namespace {

// Blocks of this size hold many nodes and texts; a larger request gets a
// block of its own.
const std::size_t kBlockBytes = 64 * 1024;
// Rounds up to the strictest alignment, a power of two: with 16, 17 becomes 32 and 32 stays.
std::size_t rounded(std::size_t n) {
  const std::size_t align = alignof(std::max_align_t);
  return (n + align - 1) & ~(align - 1);
}

// Compares as the sorted attribute list is ordered: units as numbers, a
// prefix first.
int compareUnits(const XMLCh* a, const XMLCh* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<int>(*a) - static_cast<int>(*b);
}

}  // namespace

const KRODOMAttr* KRODOMNode::getAttributeNode(const XMLCh* attributeName) const {
  if (attributeName == nullptr) return nullptr;
  std::size_t low = 0;
  std::size_t high = attributeCount;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const int c = compareUnits(attributes[mid].name, attributeName);
    if (c == 0) return &attributes[mid];
    if (c < 0) low = mid + 1;
    else high = mid;
  }
  return nullptr;
}

KRODOMTree::KRODOMTree(std::shared_ptr<KROTrackingMemoryManager> memory)
    : memory_(std::move(memory)) {
  document_.type = KRODOMNode::DOCUMENT_NODE;
  document_.name = u"#document";
}

KRODOMTree::~KRODOMTree() {
  Block* block = blocks_;
  while (block != nullptr) {
    Block* next = block->next;
    memory_->deallocate(block);
    block = next;
  }
}

const KRODOMNode* KRODOMTree::documentElement() const {
  for (const KRODOMNode* n = document_.firstChild; n != nullptr; n = n->nextSibling) {
    if (n->type == KRODOMNode::ELEMENT_NODE) return n;
  }
  return nullptr;
}

void* KRODOMTree::allocateBlock(std::size_t bytes) {
  const std::size_t header = rounded(sizeof(Block));
  // Leaves room for the header and the rounding, so neither sum below can wrap to a small size.
  if (bytes > static_cast<std::size_t>(-1) - header - kBlockBytes) {
    throw xercesc::OutOfMemoryException();
  }
  bytes = rounded(bytes == 0 ? 1 : bytes);
  // A zero-byte request also comes here while the current block has room, and takes one aligned
  // unit from it.
  if (bytes <= left_) {
    void* p = free_;
    free_ += bytes;
    left_ -= bytes;
    return p;
  }
  // A request of 20000 bytes, over the limit of 16384, gets its own block, so the rest of the
  // current block is not given up for it.
  const bool own = bytes > kBlockBytes / 4;
  const std::size_t size = header + (own ? bytes : kBlockBytes);
  Block* block = static_cast<Block*>(memory_->allocate(size));
  block->next = blocks_;
  blocks_ = block;
  char* start = reinterpret_cast<char*>(block) + header;
  if (own) return start;  // the current block keeps what it has left
  free_ = start + bytes;
  left_ = kBlockBytes - bytes;
  return start;
}

const XMLCh* KRODOMTree::copy(const XMLCh* s, std::size_t n) {
  if (n >= static_cast<std::size_t>(-1) / sizeof(XMLCh) - 1) throw xercesc::OutOfMemoryException();
  XMLCh* to = static_cast<XMLCh*>(allocate((n + 1) * sizeof(XMLCh)));
  if (n != 0) std::memcpy(to, s, n * sizeof(XMLCh));
  to[n] = 0;
  return to;
}

const XMLCh* KRODOMTree::copy(const XMLCh* s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return copy(s, n);
}

void KRODOMTree::append(KRODOMNode* parent, KRODOMNode* node) {
  node->parent = parent;
  if (parent->lastChild != nullptr) {
    parent->lastChild->nextSibling = node;
  } else {
    parent->firstChild = node;
  }
  parent->lastChild = node;
  if (node->type == KRODOMNode::ELEMENT_NODE) {
    // For a root with two child elements, pre is 0 and end is 1 here; closeElement raises end to 3
    // after both children.
    node->pre = elementCount_++;
    node->end = elementCount_;
    if (lastElement_ != nullptr) {
      lastElement_->following = node;
    } else {
      firstElement_ = node;
    }
    lastElement_ = node;
  }
}
