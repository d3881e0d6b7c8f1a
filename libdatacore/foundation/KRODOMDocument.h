// KRODOMDocument: a parsed XML document and the one handle through which the
// readers of the system walk it.
//
// The static parse entries turn bytes held in memory (KRODMemData) into a
// tree. A KRODOMDocument has value semantics: copies share one tree, which
// lives as long as any copy or any node handle taken from it.
//
// Parsing is safe for documents from outside: no external DTD is loaded and
// no external entity is resolved (with validation on or off), so no file or
// URL that a document names is ever opened; a document that needs one fails
// with message 2497. Entity expansion is capped.
//
// The readers return 0 when they found and converted what was asked and -2
// otherwise; on -2 the output keeps its previous value unless said otherwise.
// Names are compared exactly as written in the document (case-sensitive, a
// namespace prefix is part of the name). Texts pass between the tree and
// KROString through the converter of the document's language context, which
// must outlive every reader call. A null node gives -2 everywhere.
//
// Example of the PMML Array element read by getContentArray, n optional:
//   <Array n="3" type="real">0.5 1E-3 -2</Array>
//   <Array n="3" type="string">"New York" Boston "say \"hi\""</Array>
// String values may stand between double quotes; inside or outside quotes a
// backslash before a double quote escapes it.
#ifndef KRO_FOUNDATION_KRODOMDOCUMENT_H
#define KRO_FOUNDATION_KRODOMDOCUMENT_H

#include <memory>
#include <string>

#include "libdatacore/foundation/DOM_Document.h"
#include "libdatacore/foundation/DOM_Element.h"
#include "libdatacore/foundation/DOM_Node.h"
#include "libdatacore/foundation/DOM_NodeList.h"
#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KRODMemData.h"
#include "libdatacore/foundation/KROLangContext.h"
#include "libdatacore/foundation/KROString.h"

template <class T>
class KRODSymmMatrix;
template <class T>
class KRODNonSymmMatrix;

class KRODOMDocument {
 public:
  // Null document, empty strings, a context without encoding name.
  KRODOMDocument();
  KRODOMDocument(const KRODOMDocument& other) = default;
  KRODOMDocument& operator=(const KRODOMDocument& other) = default;
  ~KRODOMDocument();

  // Name of the count attribute of the PMML Array element: "n".
  static const char* const KRO_DIMENSION;

  // ---- parsing -------------------------------------------------------------
  // Codes: 0 success; 1 the document was read but the parser reported
  // recoverable errors (messages 2497 of severity 1); -2 failure (2496 or
  // 2497 of severity -2).
  //
  // The input encoding: "UTF-16BE" when langContext->forceUTF16BE is set,
  // else langContext->encodingName when not empty, else detected from the
  // bytes. langContext must not be null.
  //
  // On return document holds the tree the parser built (also after errors;
  // it may be null) and encoding the encoding named in the XML declaration
  // (empty without one).
  static short parse(const KRODMemData& mem, const int validate,
                     const KROLangContext* langContext, DOM_Document& document,
                     KROString& encoding);
  // parse, then on 0 or 1 fills result (tree, a copy of the context, the
  // declared encoding, the escaped quote); on -2 result stays as it was.
  static short parseDocument(const KRODMemData& mem, const int validate,
                             const KROLangContext* langContext, KRODOMDocument& result);

  // ---- UTF-16BE re-serialisation ---------------------------------------------
  // Parses mem and writes the document again as UTF-16 units, most
  // significant byte first, without byte-order mark or terminator:
  //   <?xml version="1.0" encoding="UTF-16BE"?>CR LF, then the tree.
  // out.data is a new buffer that the caller frees with delete[]; out.length
  // is its size in bytes; out.bufferId is mem.bufferId. The buffer is made
  // whatever the parse code; result is filled as by parseDocument. Returns
  // the parse code.
  static short saveAsUTF16BE(const KRODMemData& mem, const int validate,
                             const KROLangContext* langContext, KRODMemData& out,
                             KRODOMDocument& result);
  // Appends the fixed declaration (43 characters with CR LF).
  static void writeXMLDecl(KROString& text);
  // Appends the XML text of node and its subtree (converted with the default
  // converter).
  static void saveDOMData(KROString& text, DOM_Node node);
  // The same, built directly in UTF-16 so that no character is lost.
  static void saveDOMData(std::u16string& text, const DOM_Node& node);

  // ---- accessors ---------------------------------------------------------------
  DOM_Document& getDOMDocument() { return document; }
  const DOM_Document& getDOMDocument() const { return document; }
  DOM_Element getDOMDocumentElement() const { return document.getDocumentElement(); }
  KROLangContext& getLangContext() { return langContext; }
  KROString& getEncodingStr() { return encodingStr; }
  void setEncodingStr(const KROString* s) { encodingStr = *s; }

  // ---- text conversion through the context's converter --------------------
  std::u16string KROStringToDOMString(const KROString& s) const;
  // The empty string for null.
  KROString DOMStringToKROString(const XMLCh* s) const;

  // ---- navigation -----------------------------------------------------------
  // The first child element of node; else child null and -2 (also when node
  // is no element).
  short getFirstElementChild(const DOM_Node& node, DOM_Node& child) const;
  // The first child element whose name equals / differs from name.
  short getFirstElementChildWithName(const DOM_Node& node, const KROString& name,
                                     DOM_Node& child) const;
  short getFirstElementChildWithoutName(const DOM_Node& node, const KROString& name,
                                        DOM_Node& child) const;
  // The next following sibling element of the element node (optionally with
  // that name); else sibling null and -2.
  short getNextElementSibling(const DOM_Node& node, DOM_Node& sibling) const;
  short getNextElementSiblingWithName(const DOM_Node& node, const KROString& name,
                                      DOM_Node& sibling) const;
  // All descendant elements of the element node with that tag name, in
  // document order; -2 and list unchanged when node is no element.
  short getElementsByTagName(const DOM_Node& node, const KROString& name,
                             DOM_NodeList& list) const;
  // The first element of the whole document with that tag name; a null
  // element when there is none; message 2498 when there are several.
  DOM_Element getUniqueElementByTagName(const KROString& name) const;
  // 1 when element's tag name equals name, else 0 (also for null).
  int elementHasTagName(DOM_Element element, const KROString& name) const;

  // The same lookups with the name as a text of the local code page, as
  // the readers write their tag and attribute names. Each answers exactly
  // as its KROString form; an ASCII name under a converter that keeps ASCII
  // as it is (UTF-8, ISO-8859-1, US-ASCII) is compared without conversion.
  short getFirstElementChildWithName(const DOM_Node& node, const char* name,
                                     DOM_Node& child) const;
  short getFirstElementChildWithoutName(const DOM_Node& node, const char* name,
                                        DOM_Node& child) const;
  short getNextElementSiblingWithName(const DOM_Node& node, const char* name,
                                      DOM_Node& sibling) const;
  short getElementsByTagName(const DOM_Node& node, const char* name, DOM_NodeList& list) const;
  DOM_Element getUniqueElementByTagName(const char* name) const;
  int elementHasTagName(const DOM_Element& element, const char* name) const;
  // node taken as an element (a null element when it is none).
  DOM_Element castElement(const DOM_Node& node) const { return DOM_Element(node); }

  // ---- attributes of an element node ---------------------------------------
  // Integer: -2 and value unchanged when node is no element, the attribute
  // is missing or its text is no integer.
  short getAttributeValue(const DOM_Node& node, const KROString& name, long& value) const;
  // Real ("." as decimal point): when the attribute is present but no number,
  // value receives what the conversion yields and the result is -2.
  short getAttributeValue(const DOM_Node& node, const KROString& name, double& value) const;
  // Text (empty for an empty attribute).
  short getAttributeValue(const DOM_Node& node, const KROString& name, KROString& value) const;
  // A new copy of the text; the caller frees it with delete[].
  short getAttributeValue(const DOM_Node& node, const KROString& name, char*& value) const;
  // The same with the name as a text of the local code page (see the
  // lookups above); an ASCII text is read without conversion.
  short getAttributeValue(const DOM_Node& node, const char* name, long& value) const;
  short getAttributeValue(const DOM_Node& node, const char* name, double& value) const;
  short getAttributeValue(const DOM_Node& node, const char* name, KROString& value) const;
  short getAttributeValue(const DOM_Node& node, const char* name, char*& value) const;

  // ---- contents of a text node (not CDATA) ----------------------------------
  short getContent(const DOM_Node& node, long& value) const;
  // value receives the conversion's result whenever node is a text node.
  short getContent(const DOM_Node& node, double& value) const;
  short getContent(const DOM_Node& node, KROString& value) const;

  // ---- the PMML Array element -------------------------------------------------
  // Each makes a new array owned by the caller (init value 0, 0.0, the empty
  // string, or for char* a static empty text that must not be freed; the
  // texts of a char* array are new[] copies the caller frees). n = 0 gives an
  // empty array without looking at the content. Fails with -2 and the pointer
  // unchanged when node is no element or has no (or only blank) content;
  // with -2 and a null pointer when a value does not convert or the number of
  // values differs from a given n. An opening quote without a closing one
  // reports 2497 and returns -2 with the values read so far.
  short getContentArray(const DOM_Node& node, KROArray<long>*& array) const;
  short getContentArray(const DOM_Node& node, KROArray<double>*& array) const;
  short getContentArray(const DOM_Node& node, KROArray<KROString>*& array) const;
  short getContentArray(const DOM_Node& node, KROArray<char*>*& array) const;

  // ---- the PMML Matrix element ------------------------------------------------
  // Reads the Matrix element node into the existing matrix (borrowed) and
  // returns what its loadXML returns; -2 for a null matrix. Defined with the
  // matrix classes (KRODOMDocumentMatrix.cpp).
  short getContentMatrix(const DOM_Node& node, KRODSymmMatrix<long>*& matrix) const;
  short getContentMatrix(const DOM_Node& node, KRODNonSymmMatrix<long>*& matrix) const;
  short getContentMatrix(const DOM_Node& node, KRODSymmMatrix<double>*& matrix) const;
  short getContentMatrix(const DOM_Node& node, KRODNonSymmMatrix<double>*& matrix) const;

  // s with every backslash run before a double quote replaced by the quote.
  KROString handleQuoteInString(const KROString& s) const;

  DOM_Document document;
  KROLangContext langContext;
  KROString encodingStr;   // declared encoding; empty without a declaration
  KROString escapedQuote;  // backslash and double quote, set by the parse

 private:
  // The elements of the tree by tag name with their places in document
  // order, shared by the copies of a parsed document (KRODOMDocument.cpp).
  struct TagIndex;
  std::shared_ptr<TagIndex> tagIndex;

  UConverter& converter() const;
  // The tag-name list below node from the tree's index, made by one walk
  // on first need; false when there is no index for node (a document not
  // made by a parse here, or a node of another tree).
  bool indexedElements(const DOM_Node& node, const XMLCh* name, DOM_NodeList& list) const;
  // True when the context's converter keeps ASCII text as it is, so that
  // ASCII names and texts may skip the conversion.
  bool asciiTransparent() const;
  // The stripped first-child text of an Array element and its count
  // attribute (-1 when not given); -2 when there is no usable content.
  short arrayText(const DOM_Node& node, long& n, KROString& text, bool& empty) const;
  template <class T>
  short getNumericArray(const DOM_Node& node, KROArray<T>*& array) const;
  template <class T>
  short getStringArray(const DOM_Node& node, KROArray<T>*& array) const;
};

#endif  // KRO_FOUNDATION_KRODOMDOCUMENT_H
