// DOM_Element: value handle of an element node (see DOM_Node).
//
// Made from any node handle; when that node is not an element the handle
// behaves as a null one.
#ifndef KRO_FOUNDATION_DOM_ELEMENT_H
#define KRO_FOUNDATION_DOM_ELEMENT_H

#include "libdatacore/foundation/DOM_Node.h"
#include "libdatacore/foundation/DOM_NodeList.h"

class DOM_Element : public DOM_Node {
 public:
  DOM_Element() {}
  explicit DOM_Element(const DOM_Node& node)
      : DOM_Node(node.getNodeType() == KRODOMNode::ELEMENT_NODE ? node : DOM_Node()) {}

  const KRODOMNode* getElement() const { return node_; }

  // Tag name as written (with any prefix); null for a null handle.
  const XMLCh* getTagName() const { return node_ ? node_->getNodeName() : nullptr; }
  // The attribute, or null when the element has no such attribute (tells a
  // missing attribute from an empty one). Borrowed like getNode.
  const KRODOMAttr* getAttributeNode(const XMLCh* name) const {
    return node_ ? node_->getAttributeNode(name) : nullptr;
  }
  // Descendant elements with that tag name in document order (not the
  // element itself).
  DOM_NodeList getElementsByTagName(const XMLCh* name) const {
    return DOM_NodeList::elementsByTagName(tree_, node_, name);
  }
};

#endif  // KRO_FOUNDATION_DOM_ELEMENT_H
