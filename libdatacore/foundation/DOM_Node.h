// DOM_Node: value handle of one node of a parsed document.
//
// A handle holds the node of the document's tree (KRODOMTree) together with
// a shared reference to the whole tree, so a node handle keeps its document
// alive. Copies share the tree; the tree is released with the last handle
// that refers to it. A default-made handle is null: every query on it
// answers as for a node of no kind.
#ifndef KRO_FOUNDATION_DOM_NODE_H
#define KRO_FOUNDATION_DOM_NODE_H

#include <memory>

#include "libdatacore/foundation/KRODOMTree.h"

class DOM_Node {
 public:
  // The shared tree, released when the last reference goes.
  typedef std::shared_ptr<const KRODOMTree> Tree;

  DOM_Node() : node_(nullptr) {}
  DOM_Node(const Tree& tree, const KRODOMNode* node) : tree_(node ? tree : Tree()), node_(node) {}

  bool isNull() const { return node_ == nullptr; }
  // The tree's node; borrowed, valid while this handle (or another one on
  // the same tree) lives. Null for a null handle.
  const KRODOMNode* getNode() const { return node_; }
  const Tree& getTree() const { return tree_; }

  // The node-type code (1 element, 3 text, 4 CDATA, ...); 0 for null.
  short getNodeType() const { return node_ ? node_->getNodeType() : 0; }
  // Name and value as the tree holds them (UTF-16, 0-terminated); null for
  // a null handle. Borrowed like getNode.
  const XMLCh* getNodeName() const { return node_ ? node_->getNodeName() : nullptr; }
  const XMLCh* getNodeValue() const { return node_ ? node_->getNodeValue() : nullptr; }

  DOM_Node getFirstChild() const { return related(node_ ? node_->getFirstChild() : nullptr); }
  DOM_Node getNextSibling() const { return related(node_ ? node_->getNextSibling() : nullptr); }
  DOM_Node getParentNode() const { return related(node_ ? node_->getParentNode() : nullptr); }

  // Same node (two null handles are equal).
  bool operator==(const DOM_Node& other) const { return node_ == other.node_; }
  bool operator!=(const DOM_Node& other) const { return node_ != other.node_; }

 protected:
  DOM_Node related(const KRODOMNode* node) const { return DOM_Node(tree_, node); }

  Tree tree_;
  const KRODOMNode* node_;
};

#endif  // KRO_FOUNDATION_DOM_NODE_H
