// The tree a parse builds, node by node against the DOM that the XML
// library's own DOM parser builds from the same bytes with the same
// settings: kinds, names, values, attributes in their order, the document
// type's texts, and the partial tree a fatal error leaves.
#include "libdatacore/foundation/KRODOMDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "tests/libdatacore/foundation/KRODOMTestFixture.h"
#include "tests/support/KROReferenceDOMParse.h"

namespace {

std::string show(const XMLCh* s) {
  if (s == nullptr) return "(null)";
  std::string out;
  for (; *s; ++s) {
    if (*s < 0x80) out.push_back(static_cast<char>(*s));
    else out += "\\u" + std::to_string(static_cast<unsigned>(*s));
  }
  return out;
}

// One line per node in document order (depth, kind, name, value,
// attributes), the document type with its identifiers and subset.
std::string describe(const xercesc::DOMNode* root) {
  std::string out;
  // An explicit stack of nodes with their depths replaces recursion, so a deeply nested tree
  // cannot exhaust the call stack.
  std::vector<std::pair<const xercesc::DOMNode*, int>> pending{{root, 0}};
  while (!pending.empty()) {
    const xercesc::DOMNode* n = pending.back().first;
    const int depth = pending.back().second;
    pending.pop_back();
    out += std::to_string(depth) + " " + std::to_string(n->getNodeType()) + " " +
           show(n->getNodeName()) + " [" + show(n->getNodeValue()) + "]";
    if (const xercesc::DOMNamedNodeMap* a = n->getAttributes()) {
      // Attributes are printed in the order the map gives them, without sorting here, so the
      // comparison covers their order as well as their values.
      for (XMLSize_t i = 0; i < a->getLength(); ++i) {
        out += " " + show(a->item(i)->getNodeName()) + "=" + show(a->item(i)->getNodeValue());
      }
    }
    if (n->getNodeType() == xercesc::DOMNode::DOCUMENT_TYPE_NODE) {
      auto t = static_cast<const xercesc::DOMDocumentType*>(n);
      out += " " + show(t->getPublicId()) + " " + show(t->getSystemId()) + " {" +
             show(t->getInternalSubset()) + "}";
    }
    out += "\n";
    std::vector<const xercesc::DOMNode*> children;
    for (const xercesc::DOMNode* c = n->getFirstChild(); c; c = c->getNextSibling()) {
      children.push_back(c);
    }
    // Children go on the stack last to first, so the first child is popped next and the output is
    // in document order.
    for (auto c = children.rbegin(); c != children.rend(); ++c) pending.push_back({*c, depth + 1});
  }
  return out;
}

// Prints the same format as the library overload, character for character, because the two strings
// are compared whole. Node kinds are printed as numbers, so the kind constants of both trees must
// have equal values. The walk also checks the parent and last-child links, which the printed text
// would not show.
std::string describe(const KRODOMNode* root) {
  std::string out;
  std::vector<std::pair<const KRODOMNode*, int>> pending{{root, 0}};
  while (!pending.empty()) {
    const KRODOMNode* n = pending.back().first;
    const int depth = pending.back().second;
    pending.pop_back();
    out += std::to_string(depth) + " " + std::to_string(n->getNodeType()) + " " +
           show(n->getNodeName()) + " [" + show(n->getNodeValue()) + "]";
    for (size_t i = 0; i < n->getAttributeCount(); ++i) {
      out += " " + show(n->getAttribute(i).name) + "=" + show(n->getAttribute(i).value);
    }
    if (n->getNodeType() == KRODOMNode::DOCUMENT_TYPE_NODE) {
      auto t = static_cast<const KRODOMDocType*>(n);
      out += " " + show(t->getPublicId()) + " " + show(t->getSystemId()) + " {" +
             show(t->getInternalSubset()) + "}";
    }
    out += "\n";
    std::vector<const KRODOMNode*> children;
    for (const KRODOMNode* c = n->getFirstChild(); c; c = c->getNextSibling()) {
      EXPECT_EQ(c->getParentNode(), n);
      children.push_back(c);
    }
    // A node without children must report a null last child, otherwise the last one reached
    // through the sibling links.
    EXPECT_EQ(n->getLastChild(), children.empty() ? nullptr : children.back());
    for (auto c = children.rbegin(); c != children.rend(); ++c) pending.push_back({*c, depth + 1});
  }
  return out;
}

// The library's DOM of xml, described; "(no document)" without one.
std::string libraryTree(const std::string& xml, int validate) {
  // The parse object stays in scope until the description is built, and the same name, doc.xml, is
  // given to both parsers.
  const KROReferenceDOMParse parse(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(),
                                   "doc.xml", validate);
  // A throw gets a text that ourTree never returns, so such a case fails instead of matching by
  // accident.
  if (parse.threw()) return "(the library's parse threw)";
  const xercesc::DOMDocument* doc = parse.document();
  return doc ? describe(doc) : "(no document)";
}

class KRODOMTreeTest : public KRODOMTestFixture {
 protected:
  // Ignores the return code of the parse on purpose: several cases end in a fatal error, and what
  // counts there is the tree left behind. The memory descriptor only points into xml, which must
  // stay alive during the call.
  std::string ourTree(const std::string& xml, int validate) {
    KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                    static_cast<unsigned int>(xml.size()), "doc.xml"};
    KROLangContext context;
    DOM_Document document;
    KROString encoding;
    KRODOMDocument::parse(mem, validate, &context, document, encoding);
    return document.isNull() ? "(no document)" : describe(document.getNode());
  }
};

TEST_F(KRODOMTreeTest, SameNodesAsTheLibrarysDOM) {
  // 70000 characters are more than 65535, so a text length kept in 16 bits would show up here.
  const std::string longText(70000, 'x');
  struct Case {
    const char* what;
    std::string xml;
    int validate;
  };
  // Some results to expect: &#x41; and &#65; are both A and \r\n is read as \n, so that text is
  // "one & two <AA", a newline and "three". A given d='given' wins over its default 'dv', f is
  // added as 'fv' and the implied i stays absent. In the attribute 'x\ty\nz&#10;' the literal tab
  // and newline become blanks, while the referenced newline survives.
  const Case cases[] = {
      {"attributes sorted, prefixes kept", "<a z='1' b=\"2\" a:b='3' xmlns:x='u' B='4'/>", 0},
      {"text runs merged across references",
       "<a>one &amp; two &lt;&#x41;&#65;\r\nthree<b/>four</a>", 0},
      {"CDATA beside text", "<a>x<![CDATA[<y>]]>z<![CDATA[]]></a>", 0},
      {"comments and PIs outside the root", "<?p  d ?><!--c--> <a><?q?><!--in--></a> <!--after-->",
       0},
      {"comment before the document type",
       "<!--c--><!DOCTYPE a PUBLIC '-//P//X' 'a.dtd' [<!ELEMENT a ANY>]><a/>", 0},
      {"entity references with their expansions",
       "<!DOCTYPE a [<!ENTITY e 'x<b>y&f;</b>z'><!ENTITY f 'F'>]><a>1&e;2&f;</a>", 0},
      {"entity reference in an attribute", "<!DOCTYPE a [<!ENTITY e 'v'>]><a t='1&e;2'/>", 0},
      {"defaulted and fixed attributes",
       "<!DOCTYPE a [<!ATTLIST a d CDATA 'dv' f CDATA #FIXED 'fv' i CDATA #IMPLIED>"
       "<!ATTLIST b q CDATA 'qv'>]><a d='given'><b/></a>",
       0},
      {"ignorable whitespace when validating",
       "<!DOCTYPE a [<!ELEMENT a (b)*><!ELEMENT b EMPTY>]><a>\n <b/>\n</a>", 1},
      {"attribute values normalised", "<a v='x\ty\nz&#10;'/>", 0},
      {"a long text in one node", "<a>" + longText + "</a>", 0},
      {"a long text with a reference inside", "<a>" + longText + "&amp;" + longText + "</a>", 0},
      {"partial tree at a fatal error", "<a><b>text<c x='1'>more</b></a>", 0},
      {"fatal error inside an entity", "<!DOCTYPE a [<!ENTITY e '<b>'>]><a>&e;</a>", 0},
      {"no root", "<!--only-->", 0},
      {"no bytes", "", 0},
      {"doctype without subset", "<!DOCTYPE a SYSTEM 'x.dtd'><a/>", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ourTree(c.xml, c.validate), libraryTree(c.xml, c.validate)) << c.what;
  }
}

// Elements are numbered from 0 in document order, and the end is one past the last element inside.
// Here b is 1 with end 3 because it holds c, which is 2, and a spans 0 to 5. Text and references
// take no number, so e directly follows d as 4.
TEST_F(KRODOMTreeTest, ElementsKnowTheirPlacesInDocumentOrder) {
  const std::string xml = "<a><b><c/></b><d/>&amp;<e>x</e></a>";
  KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                  static_cast<unsigned int>(xml.size()), "doc.xml"};
  KROLangContext context;
  DOM_Document document;
  KROString encoding;
  ASSERT_EQ(KRODOMDocument::parse(mem, 0, &context, document, encoding), 0);
  const KRODOMTree* tree = document.getDocument();
  std::string order;
  for (const KRODOMNode* e = tree->firstElement(); e; e = e->nextElement()) {
    order += show(e->getNodeName()) + std::to_string(e->elementIndex()) +
             std::to_string(e->elementEnd()) + " ";
  }
  EXPECT_EQ(order, "a05 b13 c23 d34 e45 ");
  EXPECT_EQ(tree->elementCount(), 5u);
  EXPECT_EQ(show(tree->documentURI()), "doc.xml");
}

}  // namespace
