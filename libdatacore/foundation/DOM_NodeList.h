// DOM_NodeList: value handle of a node list of a parsed document (the
// elements found by a tag-name search). Like DOM_Node it shares the tree, so
// the list stays valid as long as the handle lives. The list is collected
// once, when it is made: the trees read here are never changed.
#ifndef KRO_FOUNDATION_DOM_NODELIST_H
#define KRO_FOUNDATION_DOM_NODELIST_H

#include <memory>
#include <vector>

#include "libdatacore/foundation/DOM_Node.h"

class DOM_NodeList {
 public:
  DOM_NodeList() {}
  // The elements below root (not root itself) whose tag is name, or every
  // element for "*", in document order; a null list for a null root.
  static DOM_NodeList elementsByTagName(const DOM_Node::Tree& tree, const KRODOMNode* root,
                                        const XMLCh* name);
  // A list of the nodes given (of tree), in their order.
  static DOM_NodeList ofNodes(const DOM_Node::Tree& tree, std::vector<const KRODOMNode*> nodes) {
    DOM_NodeList list;
    list.tree_ = tree;
    list.nodes_ = std::make_shared<const std::vector<const KRODOMNode*>>(std::move(nodes));
    return list;
  }

  bool isNull() const { return nodes_ == nullptr; }
  // Number of nodes; 0 for a null list.
  unsigned long getLength() const {
    return nodes_ ? static_cast<unsigned long>(nodes_->size()) : 0;
  }
  // Node i in document order; a null node outside the list.
  DOM_Node item(unsigned long i) const {
    return DOM_Node(tree_, nodes_ && i < nodes_->size() ? (*nodes_)[i] : nullptr);
  }

 private:
  DOM_Node::Tree tree_;
  std::shared_ptr<const std::vector<const KRODOMNode*>> nodes_;
};

#endif  // KRO_FOUNDATION_DOM_NODELIST_H
