// DOM_Document: value handle of the document node of a parsed tree (see
// DOM_Node). Every copy shares the tree.
#ifndef KRO_FOUNDATION_DOM_DOCUMENT_H
#define KRO_FOUNDATION_DOM_DOCUMENT_H

#include "libdatacore/foundation/DOM_Element.h"
#include "libdatacore/foundation/DOM_Node.h"
#include "libdatacore/foundation/DOM_NodeList.h"

class DOM_Document : public DOM_Node {
 public:
  DOM_Document() {}
  // Takes a share of tree; its document node is the handle's node.
  explicit DOM_Document(const Tree& tree) : DOM_Node(tree, tree ? tree->document() : nullptr) {}

  const KRODOMTree* getDocument() const { return tree_.get(); }

  // The root element; null for a null document or one without a root.
  DOM_Element getDocumentElement() const {
    return DOM_Element(related(node_ ? getDocument()->documentElement() : nullptr));
  }
  // Every element of the document with that tag name, in document order.
  DOM_NodeList getElementsByTagName(const XMLCh* name) const {
    return DOM_NodeList::elementsByTagName(tree_, node_, name);
  }
};

#endif  // KRO_FOUNDATION_DOM_DOCUMENT_H
