#include "libdatacore/foundation/DOM_NodeList.h"

#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLString.hpp>

using xercesc::DOMNode;

// Walks the subtree in document order without recursion (the depth of a
// document is bounded by memory, not by the stack), along the first-child
// and next-sibling links with the ancestors on a stack of its own: asking
// the library for a parent is slow. The library's own search would do the
// same walk, but keeps its lists in a pool of the document that it
// allocates outside the document's memory.
DOM_NodeList DOM_NodeList::elementsByTagName(const DOM_Node::Tree& tree, const DOMNode* root,
                                             const XMLCh* name) {
  DOM_NodeList list;
  if (root == nullptr) return list;
  static const XMLCh kAll[] = {u'*', 0};
  const bool all = xercesc::XMLString::equals(name, kAll);
  auto nodes = std::make_shared<std::vector<DOMNode*>>();
  std::vector<DOMNode*> ancestors;  // below root
  DOMNode* node = root->getFirstChild();
  while (node != nullptr) {
    if (node->getNodeType() == DOMNode::ELEMENT_NODE &&
        (all || xercesc::XMLString::equals(node->getNodeName(), name))) {
      nodes->push_back(node);
    }
    if (DOMNode* child = node->getFirstChild()) {
      ancestors.push_back(node);
      node = child;
      continue;
    }
    // Up to the nearest node with a following sibling, not above root.
    while (node->getNextSibling() == nullptr && !ancestors.empty()) {
      node = ancestors.back();
      ancestors.pop_back();
    }
    node = node->getNextSibling();
  }
  list.tree_ = tree;
  list.nodes_ = std::move(nodes);
  return list;
}
