// DOM_NodeList: value handle of a node list of a parsed document (the
// elements found by a tag-name search). Like DOM_Node it shares the tree, so
// the list stays valid as long as the handle lives.
#ifndef KRO_FOUNDATION_DOM_NODELIST_H
#define KRO_FOUNDATION_DOM_NODELIST_H

#include <xercesc/dom/DOMNodeList.hpp>

#include "libdatacore/foundation/DOM_Node.h"

class DOM_NodeList {
 public:
  DOM_NodeList() : list_(nullptr) {}
  DOM_NodeList(const DOM_Node::Tree& tree, xercesc::DOMNodeList* list)
      : tree_(list ? tree : DOM_Node::Tree()), list_(list) {}

  bool isNull() const { return list_ == nullptr; }
  // Number of nodes; 0 for a null list.
  unsigned long getLength() const { return list_ ? static_cast<unsigned long>(list_->getLength()) : 0; }
  // Node i in document order; a null node outside the list.
  DOM_Node item(unsigned long i) const { return DOM_Node(tree_, list_ ? list_->item(i) : nullptr); }

 private:
  DOM_Node::Tree tree_;
  xercesc::DOMNodeList* list_;
};

#endif  // KRO_FOUNDATION_DOM_NODELIST_H
