// Parsing documents held in memory: return codes and messages, declared
// encodings, forced UTF-16BE, the library's start and end, shared trees,
// and documents that name files outside themselves.
#include "libdatacore/foundation/KRODOMDocument.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KROMsg.h"
#include "tests/libdatacore/foundation/KRODOMTestFixture.h"
#include "libdatacore/foundation/KROQuxenTerminater.h"

namespace {

class KRODOMDocumentTest : public KRODOMTestFixture {
 protected:
  size_t count(const std::string& text, const std::string& what) const {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  std::string writeFile(const std::string& name, const std::string& text) const {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  short parse(const std::string& xml, KRODOMDocument& doc, int validate = 0,
              const KROLangContext& context = KROLangContext()) {
    KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                    static_cast<unsigned int>(xml.size()), "model.xml"};
    return KRODOMDocument::parseDocument(mem, validate, &context, doc);
  }
};

TEST_F(KRODOMDocumentTest, DeclaredEncodingIsRecorded) {
  struct Case {
    const char* xml;
    const char* encoding;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML/>", "UTF-8"},
      {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><PMML/>", "iso-8859-1"},
      {"<?xml version=\"1.0\"?><PMML/>", ""},
      {"<PMML/>", ""},
  };
  for (const Case& c : cases) {
    KRODOMDocument doc;
    EXPECT_EQ(parse(c.xml, doc), 0) << c.xml;
    EXPECT_STREQ(doc.getEncodingStr().c_str(), c.encoding) << c.xml;
    EXPECT_EQ(doc.elementHasTagName(doc.getDOMDocumentElement(), "PMML"), 1) << c.xml;
    EXPECT_STREQ(doc.escapedQuote.c_str(), "\\\"");
  }
  EXPECT_EQ(messages(), "");
}

TEST_F(KRODOMDocumentTest, MalformedDocumentFailsAndLeavesTargetUnchanged) {
  KRODOMDocument doc;
  ASSERT_EQ(parse("<first/>", doc), 0);
  EXPECT_EQ(parse("<PMML>\n  <Header>\n</PMML>", doc), -2);
  EXPECT_EQ(doc.elementHasTagName(doc.getDOMDocumentElement(), "first"), 1);
  std::string m = messages();
  EXPECT_EQ(count(m, "2497"), 1u) << m;
  EXPECT_NE(m.find("(E)"), std::string::npos) << m;
  EXPECT_NE(m.find("XML error in model.xml at line 3, column "), std::string::npos) << m;
}

TEST_F(KRODOMDocumentTest, ParseHandsBackWhatWasBuiltAfterFatalError) {
  const std::string xml = "<a><b/>";
  KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                  static_cast<unsigned int>(xml.size()), "part.xml"};
  KROLangContext context;
  DOM_Document tree;
  KROString encoding("stale");
  EXPECT_EQ(KRODOMDocument::parse(mem, 0, &context, tree, encoding), -2);
  EXPECT_STREQ(encoding.c_str(), "");
  ASSERT_FALSE(tree.isNull());
  EXPECT_FALSE(tree.getDocumentElement().isNull());
}

TEST_F(KRODOMDocumentTest, ValidationErrorsAreRecoverable) {
  const std::string dtd =
      "<!DOCTYPE PMML [<!ELEMENT PMML (Header)><!ELEMENT Header EMPTY>"
      "<!ATTLIST PMML version CDATA #REQUIRED>]>";
  KRODOMDocument doc;
  EXPECT_EQ(parse(dtd + "<PMML version=\"1.1\"><Header/></PMML>", doc, 1), 0);
  EXPECT_EQ(messages(), "");

  // Missing required attribute and undeclared element: two errors.
  EXPECT_EQ(parse(dtd + "<PMML><Header/><Extra/></PMML>", doc, 1), 1);
  EXPECT_EQ(doc.elementHasTagName(doc.getDOMDocumentElement(), "PMML"), 1);
  std::string m = messages();
  EXPECT_GE(count(m, "2497"), 2u) << m;
  EXPECT_EQ(count(m, "(E)"), 0u) << m;
  EXPECT_NE(m.find("(W)"), std::string::npos) << m;

  // Without validation the same document is fine.
  EXPECT_EQ(parse(dtd + "<PMML><Header/><Extra/></PMML>", doc, 0), 0);
}

TEST_F(KRODOMDocumentTest, ForcedUTF16BEOverridesDeclaration) {
  const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a v=\"\u00e9\u20ac\"/>";
  std::string bytes;
  for (char16_t u : text) {
    bytes.push_back(static_cast<char>(u >> 8));
    bytes.push_back(static_cast<char>(u & 0xff));
  }
  KROLangContext context;
  context.forceUTF16BE = 1;
  KRODOMDocument doc;
  ASSERT_EQ(parse(bytes, doc, 0, context), 0) << messages();
  KROString v;
  EXPECT_EQ(doc.getAttributeValue(doc.getDOMDocumentElement(), "v", v), 0);
  EXPECT_STREQ(v.c_str(), "\xc3\xa9\xe2\x82\xac");  // UTF-8 is the local code page
  EXPECT_STREQ(doc.getEncodingStr().c_str(), "UTF-8");
}

TEST_F(KRODOMDocumentTest, ContextEncodingNameIsUsed) {
  KROLangContext latin1;
  latin1.encodingName = "ISO-8859-1";
  KRODOMDocument doc;
  ASSERT_EQ(parse("<a v=\"\xe9\"/>", doc, 0, latin1), 0) << messages();
  KROString v;
  doc.getAttributeValue(doc.getDOMDocumentElement(), "v", v);
  EXPECT_STREQ(v.c_str(), "\xc3\xa9");

  KROLangContext unknown;
  unknown.encodingName = "NO-SUCH-ENCODING";
  EXPECT_EQ(parse("<a/>", doc, 0, unknown), -2);
  std::string m = messages();
  EXPECT_NE(m.find("2497"), std::string::npos) << m;
  EXPECT_NE(m.find("(E)"), std::string::npos) << m;
}

TEST_F(KRODOMDocumentTest, EmptyInputFails) {
  KRODOMDocument doc;
  EXPECT_EQ(parse("", doc), -2);
  KRODMemData none{nullptr, 0, nullptr};
  KROLangContext context;
  EXPECT_EQ(KRODOMDocument::parseDocument(none, 0, &context, doc), -2);
  EXPECT_NE(messages().find("XML error in 0 at line"), std::string::npos) << messages();
}

TEST_F(KRODOMDocumentTest, CopiesAndNodeHandlesKeepTheTreeAlive) {
  DOM_Node header;
  {
    KRODOMDocument copy;
    {
      KRODOMDocument doc;
      ASSERT_EQ(parse("<PMML><Header copyright=\"x\"/></PMML>", doc), 0);
      copy = doc;
      const KRODOMDocument& readOnly = doc;
      EXPECT_EQ(copy.getDOMDocument().getNode(), readOnly.getDOMDocument().getNode());
    }
    ASSERT_EQ(copy.getFirstElementChild(copy.getDOMDocumentElement(), header), 0);
  }
  // Every KRODOMDocument is gone; the handle still holds the tree.
  KRODOMDocument reader;
  KROString value;
  EXPECT_EQ(reader.getAttributeValue(header, "copyright", value), 0);
  EXPECT_STREQ(value.c_str(), "x");
  EXPECT_EQ(KROQuxenTerminater::numberOfUsers(), 1);
  header = DOM_Node();
  EXPECT_EQ(KROQuxenTerminater::numberOfUsers(), 0);
}

// What the readers of a context's document see of its converter: an
// attribute holding a non-ASCII letter, and an integer and a string array.
struct ReadBack {
  std::string value;
  std::vector<long> numbers;
  std::vector<std::string> words;
  std::vector<std::string> texts;
};

const char* const kConverterDocument =
    "<PMML v=\"caf\xC3\xA9\"><Array n=\"3\">1 2 3</Array><Array>\"a b\" c</Array></PMML>";

ReadBack readBack(const KRODOMDocument& doc) {
  ReadBack r;
  DOM_Node root = doc.getDOMDocumentElement();
  KROString v;
  EXPECT_EQ(doc.getAttributeValue(root, "v", v), 0);
  r.value = v.c_str();
  DOM_Node numbers, strings;
  EXPECT_EQ(doc.getFirstElementChild(root, numbers), 0);
  EXPECT_EQ(doc.getNextElementSibling(numbers, strings), 0);
  KROArray<long>* n = nullptr;
  EXPECT_EQ(doc.getContentArray(numbers, n), 0);
  KROArray<char*>* w = nullptr;
  EXPECT_EQ(doc.getContentArray(strings, w), 0);
  KROArray<KROString>* t = nullptr;
  EXPECT_EQ(doc.getContentArray(strings, t), 0);
  for (long i = 0; n && i < n->numberOfElements(); ++i) r.numbers.push_back(n->get(i));
  for (long i = 0; w && i < w->numberOfElements(); ++i) {
    r.words.push_back(w->get(i));
    delete[] w->get(i);
  }
  for (long i = 0; t && i < t->numberOfElements(); ++i) r.texts.push_back(t->get(i).c_str());
  delete n;
  delete w;
  delete t;
  return r;
}

// A converter that the caller puts into the field stays the caller's: the
// parse's error reporter, the document and its copies borrow it, and none of
// them closes it (the sanitizer build sees a converter used after closing,
// or closed twice).
TEST_F(KRODOMDocumentTest, CallersConverterIsBorrowed) {
  UConverter* def = KROString::getDefaultConverter();
  UConverter* latin1 = KROString::createConverter(KROString("ISO-8859-1"));
  ASSERT_NE(latin1, nullptr);
  const struct {
    UConverter* conv;
    const char* value;
  } cases[] = {{def, "caf\xC3\xA9"}, {latin1, "caf\xE9"}};
  for (const auto& c : cases) {
    KRODOMDocument copy;
    {
      KROLangContext context;
      context.converter = c.conv;
      KRODOMDocument doc;
      ASSERT_EQ(parse(kConverterDocument, doc, 0, context), 0);
      EXPECT_EQ(doc.getLangContext().converter, c.conv);
      KRODOMDocument failed;
      EXPECT_EQ(parse("<a><b></a>", failed, 0, context), -2);
      copy = doc;
      KROLangContext copied(context);
      EXPECT_EQ(copied.converter, c.conv);
    }
    // Context and document are gone; the copy reads on with the converter.
    ReadBack r = readBack(copy);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.numbers, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(r.words, (std::vector<std::string>{"a b", "c"}));
    EXPECT_EQ(r.texts, (std::vector<std::string>{"a b", "c"}));
  }
  EXPECT_NE(messages().find("XML error in model.xml at line 1"), std::string::npos) << messages();
  // Both converters are still open and usable.
  EXPECT_EQ(KROString::getDefaultConverter(), def);
  EXPECT_STREQ(KROString(KROUTF8ptr("\xC3\xA9"), *def).c_str(), "\xC3\xA9");
  EXPECT_STREQ(KROString(KROUTF8ptr("\xC3\xA9"), *latin1).c_str(), "\xE9");
  KROString::deleteConverter(latin1);
}

// setConverter keeps a clone: the context, the document and every copy hold
// their own, so replacing (and closing) the default converter in between
// changes nothing for them.
TEST_F(KRODOMDocumentTest, ContextsOwnConverterOutlivesTheDefault) {
  KROLangContext context;
  context.setConverter(KROString::getDefaultConverter());  // UTF-8
  ASSERT_NE(context.converter, nullptr);
  KRODOMDocument doc;
  ASSERT_EQ(parse(kConverterDocument, doc, 0, context), 0);
  EXPECT_NE(doc.getLangContext().converter, context.converter);
  ASSERT_EQ(KROString::setDefaultConverter(KROString("ISO-8859-1")), 0);  // closes the UTF-8 one

  KRODOMDocument copy(doc);
  EXPECT_NE(copy.getLangContext().converter, doc.getLangContext().converter);
  doc = KRODOMDocument();
  EXPECT_EQ(readBack(copy).value, "caf\xC3\xA9");
  EXPECT_EQ(readBack(copy).texts, (std::vector<std::string>{"a b", "c"}));
  EXPECT_EQ(parse("<a><b></a>", doc, 0, context), -2);
  EXPECT_NE(messages().find("XML error in model.xml at line 1"), std::string::npos) << messages();

  // Given up again, the field means the current default.
  context.setConverter(nullptr);
  EXPECT_EQ(context.converter, nullptr);
  EXPECT_EQ(context.getConverter(), KROString::getDefaultConverter());
  ASSERT_EQ(KROString::setDefaultConverter(1208), 0);
}

TEST_F(KRODOMDocumentTest, LibraryStartsOnceAndEndsAfterLastTree) {
  KRODOMDocument doc;
  ASSERT_EQ(parse("<a/>", doc), 0);
  EXPECT_EQ(xmlInitializeCalled, 1);
  ASSERT_EQ(parse("<b/>", doc), 0);
  EXPECT_EQ(xmlInitializeCalled, 1);

  // The terminator runs while a tree lives: the library stays up until the
  // tree goes.
  { KROQuxenTerminater terminator; }
  EXPECT_EQ(xmlInitializeCalled, 1);
  EXPECT_EQ(doc.elementHasTagName(doc.getDOMDocumentElement(), "b"), 1);
  doc = KRODOMDocument();
  EXPECT_EQ(xmlInitializeCalled, 0);

  // The next parse starts it again.
  ASSERT_EQ(parse("<c/>", doc), 0);
  EXPECT_EQ(xmlInitializeCalled, 1);
  EXPECT_EQ(doc.elementHasTagName(doc.getDOMDocumentElement(), "c"), 1);
}

// Documents come from callers: nothing they name outside themselves is read,
// with validation on or off. Each case either fails with 2497 or parses
// without the text of the file.
TEST_F(KRODOMDocumentTest, ExternalEntitiesAndDTDsAreNeverRead) {
  const std::string secret = writeFile("secret.txt", "TOPSECRET");
  const std::string dtd =
      writeFile("outside.dtd", "<!ELEMENT a ANY><!ENTITY leak \"TOPSECRET\">");
  const std::string url = "file://" + secret;
  const std::string cases[] = {
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + secret + "\">]><a>&e;</a>",
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + url + "\">]><a>&e;</a>",
      "<!DOCTYPE a [<!ENTITY e PUBLIC \"-//X//Y\" \"" + secret + "\">]><a>&e;</a>",
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + secret + "\">]><a v=\"x\">&e;</a>",
      "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><a>&leak;</a>",
      "<!DOCTYPE a SYSTEM \"" + dtd + "\"><a>&leak;</a>",
      "<!DOCTYPE a SYSTEM \"" + dtd + "\"><a/>",
      "<?xml-stylesheet href=\"" + secret + "\"?><a xmlns:xi=\"http://www.w3.org/2001/XInclude\">"
      "<xi:include href=\"" + secret + "\" parse=\"text\"/></a>",
  };
  for (int validate = 0; validate <= 1; ++validate) {
    for (const std::string& xml : cases) {
      KRODOMDocument doc;
      KROLangContext context;
      KRODMemData out{nullptr, 0, nullptr};
      KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                      static_cast<unsigned int>(xml.size()), "outside.xml"};
      short rc = KRODOMDocument::saveAsUTF16BE(mem, validate, &context, out, doc);
      std::string text;
      for (unsigned int i = 1; i < out.length; i += 2) text.push_back(static_cast<char>(out.data[i]));
      delete[] out.data;
      EXPECT_EQ(text.find("TOPSECRET"), std::string::npos) << xml;
      EXPECT_EQ(messages().find("TOPSECRET"), std::string::npos) << xml;
      if (rc < 0) {
        EXPECT_NE(messages().find("2497"), std::string::npos) << xml;
      }
    }
  }
  // The plain external entity is refused outright.
  KRODOMDocument doc;
  EXPECT_EQ(parse(cases[0], doc), -2);
  EXPECT_EQ(parse(cases[0], doc, 1), -2);
  // A document that only names an external DTD parses without validation.
  EXPECT_EQ(parse(cases[6], doc), 0);
}

TEST_F(KRODOMDocumentTest, EntityExpansionIsCapped) {
  std::string xml = "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxx\">";
  for (int i = 1; i <= 9; ++i) {
    std::string prev = "&e" + std::to_string(i - 1) + ";";
    std::string body;
    for (int k = 0; k < 10; ++k) body += prev;
    xml += "<!ENTITY e" + std::to_string(i) + " \"" + body + "\">";
  }
  xml += "]><a>&e9;</a>";
  KRODOMDocument doc;
  EXPECT_EQ(parse(xml, doc), -2);
  EXPECT_NE(messages().find("2497"), std::string::npos);

  // A few expansions are fine.
  EXPECT_EQ(parse("<!DOCTYPE a [<!ENTITY e \"v\">]><a>&e;&e;</a>", doc), 0);
}

}  // namespace
