#include "libdatacore/foundation/DOM_NodeList.h"

// Below an element or the document node the elements follow each other in
// document order along the tree's element links. Below any other node
// (an entity reference) the subtree is walked without recursion (the depth
// of a document is bounded by memory, not by the stack).
DOM_NodeList DOM_NodeList::elementsByTagName(const DOM_Node::Tree& tree, const KRODOMNode* root,
                                             const XMLCh* name) {
  DOM_NodeList list;
  if (root == nullptr) return list;
  static const XMLCh kAll[] = {u'*', 0};
  const bool all = kroSameDOMText(name, kAll);
  auto nodes = std::make_shared<std::vector<const KRODOMNode*>>();
  auto take = [&](const KRODOMNode* node) {
    if (all || kroSameDOMText(node->getNodeName(), name)) nodes->push_back(node);
  };
  if (tree != nullptr && root == tree->document()) {
    for (const KRODOMNode* e = tree->firstElement(); e != nullptr; e = e->nextElement()) take(e);
  } else if (root->getNodeType() == KRODOMNode::ELEMENT_NODE) {
    for (const KRODOMNode* e = root->nextElement(); e != nullptr && e->elementIndex() < root->elementEnd();
         e = e->nextElement()) {
      take(e);
    }
  } else {
    const KRODOMNode* node = root->getFirstChild();
    while (node != nullptr) {
      if (node->getNodeType() == KRODOMNode::ELEMENT_NODE) take(node);
      if (const KRODOMNode* child = node->getFirstChild()) {
        node = child;
        continue;
      }
      // Up to the nearest node with a following sibling, not above root.
      while (node != root && node->getNextSibling() == nullptr) node = node->getParentNode();
      if (node == root) break;
      node = node->getNextSibling();
    }
  }
  list.tree_ = tree;
  list.nodes_ = std::move(nodes);
  return list;
}
