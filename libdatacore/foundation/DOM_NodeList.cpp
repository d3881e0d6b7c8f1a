#include "libdatacore/foundation/DOM_NodeList.h"

#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLString.hpp>

using xercesc::DOMNode;

// Walks the subtree in document order without recursion (the depth of a
// document is bounded by memory, not by the stack). The library's own
// search would do the same walk, but keeps its lists in a pool of the
// document that it allocates outside the document's memory.
DOM_NodeList DOM_NodeList::elementsByTagName(const DOM_Node::Tree& tree, const DOMNode* root,
                                             const XMLCh* name) {
  DOM_NodeList list;
  if (root == nullptr) return list;
  static const XMLCh kAll[] = {u'*', 0};
  const bool all = xercesc::XMLString::equals(name, kAll);
  auto nodes = std::make_shared<std::vector<DOMNode*>>();
  DOMNode* node = root->getFirstChild();
  while (node != nullptr) {
    if (node->getNodeType() == DOMNode::ELEMENT_NODE &&
        (all || xercesc::XMLString::equals(node->getNodeName(), name))) {
      nodes->push_back(node);
    }
    if (DOMNode* child = node->getFirstChild()) {
      node = child;
      continue;
    }
    while (node != root && node->getNextSibling() == nullptr) node = node->getParentNode();
    node = node == root ? nullptr : node->getNextSibling();
  }
  list.tree_ = tree;
  list.nodes_ = std::move(nodes);
  return list;
}
