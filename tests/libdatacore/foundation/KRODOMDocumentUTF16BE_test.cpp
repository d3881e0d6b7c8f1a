// Re-serialisation of a parsed document as UTF-16BE bytes: the fixed
// declaration, the text of every node kind, escaping that survives a
// re-parse, characters outside the local code page, and failed parses.
#include "libdatacore/foundation/KRODOMDocument.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>


#include "libdatacore/foundation/KROMsg.h"
#include "tests/libdatacore/foundation/KRODOMTestFixture.h"

namespace {

// Has 43 characters, counting the closing CR and LF, so every check below that cuts at unit 43
// splits the declaration from the document. All of them are ASCII, one UTF-16 unit each.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-16BE\"?>\r\n";

class KRODOMUTF16BETest : public KRODOMTestFixture {
 protected:
  // Re-serialises xml; returns the output as UTF-16 units and checks the
  // byte layout on the way.
  std::u16string save(const std::string& xml, short expectedRc, KRODOMDocument& doc,
                      int validate = 0) {
    KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                    static_cast<unsigned int>(xml.size()), "in.xml"};
    KRODMemData out{nullptr, 0, nullptr};
    KROLangContext context;
    // A non-fatal check, since gtest's ASSERT macros need a function returning void. The steps
    // after it therefore run on a wrong return code too.
    EXPECT_EQ(KRODOMDocument::saveAsUTF16BE(mem, validate, &context, out, doc), expectedRc)
        << xml;
    EXPECT_EQ(out.bufferId, mem.bufferId);
    EXPECT_EQ(out.length % 2, 0u);
    std::u16string units;
    // Joins each pair with the high byte first: 0x20 0xAC becomes 0x20AC. Testing i + 1 rather
    // than length - 1 keeps an empty buffer from wrapping the unsigned bound.
    for (unsigned int i = 0; i + 1 < out.length; i += 2) {
      units.push_back(static_cast<char16_t>((out.data[i] << 8) | out.data[i + 1]));
    }
    // The output buffer belongs to the caller and has to be released with delete[].
    delete[] out.data;
    return units;
  }
  std::u16string save(const std::string& xml) {
    KRODOMDocument doc;
    return save(xml, 0, doc);
  }

};

// Widens char by char, so it is right for ASCII only; a UTF-8 sequence would become several wrong
// units.
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST_F(KRODOMUTF16BETest, DeclarationBytes) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>";
  KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                  static_cast<unsigned int>(xml.size()), "in.xml"};
  KRODMemData out{nullptr, 0, nullptr};
  KROLangContext context;
  KRODOMDocument doc;
  ASSERT_EQ(KRODOMDocument::saveAsUTF16BE(mem, 0, &context, out, doc), 0);
  ASSERT_EQ(out.length, 86u + 8u);  // 43 units of declaration, then <a/>
  // Looks at the raw bytes instead of going through save(): for ASCII the even offsets hold zero
  // and the odd ones the character.
  for (int i = 0; i < 43; ++i) {
    EXPECT_EQ(out.data[2 * i], 0);
    EXPECT_EQ(out.data[2 * i + 1], static_cast<unsigned char>(kDecl[i]));
  }
  delete[] out.data;
  EXPECT_STREQ(doc.getEncodingStr().c_str(), "UTF-8");  // what the input declared
  EXPECT_EQ(doc.elementHasTagName(doc.getDOMDocumentElement(), "a"), 1);

  // The leading x shows that the declaration is appended to the text and does not replace it.
  KROString text("x");
  KRODOMDocument::writeXMLDecl(text);
  EXPECT_EQ(std::string(text.c_str()), std::string("x") + kDecl);
}

TEST_F(KRODOMUTF16BETest, NodeKinds) {
  struct Case {
    const char* in;
    // Null where the exact text is not fixed; then only the start and end of the output are
    // compared.
    const char* out;
  };
  // Attributes are expected in name order, not input order. Tab, LF and CR in a value must come
  // out as character references, because a parser normalises the raw characters to spaces; a raw
  // CR in text would likewise be read back as LF.
  const Case cases[] = {
      {"<a></a>", "<a/>"},
      {"<a b=\"1\" a=\"2\"><c/>t</a>", "<a a=\"2\" b=\"1\"><c/>t</a>"},
      {"<a>a &lt; b &amp; c &gt; d</a>", "<a>a &lt; b &amp; c &gt; d</a>"},
      {"<a v='say \"hi\" &amp; &lt;'/>", "<a v=\"say &quot;hi&quot; &amp; &lt;\"/>"},
      {"<a v=\"x&#9;y&#10;z&#13;\">p&#13;q</a>", "<a v=\"x&#x9;y&#xA;z&#xD;\">p&#xD;q</a>"},
      {"<a><![CDATA[<raw> & ]]></a>", "<a><![CDATA[<raw> & ]]></a>"},
      {"<a><!-- note --><?pi  data here?><?empty?></a>",
       "<a><!-- note --><?pi data here?><?empty?></a>"},
      {"<!DOCTYPE a SYSTEM \"a.dtd\"><a/>", "<!DOCTYPE a SYSTEM \"a.dtd\">\r<a/>"},
      {"<!DOCTYPE a PUBLIC \"-//X//DTD A//EN\" \"a.dtd\"><a/>",
       "<!DOCTYPE a PUBLIC \"-//X//DTD A//EN\" \"a.dtd\">\r<a/>"},
      {"<!DOCTYPE a [<!ENTITY e \"v\">]><a>&e;</a>", nullptr},  // subset re-spaced by the library
  };
  for (const Case& c : cases) {
    std::u16string got = save(c.in);
    // Has to be fatal: with fewer than 43 units, substr(43) below would throw and the size minus
    // 13 could wrap.
    ASSERT_EQ(got.substr(0, 43), u16(kDecl)) << c.in;
    if (c.out) {
      EXPECT_EQ(got.substr(43), u16(c.out)) << c.in;
    } else {
      EXPECT_EQ(got.substr(43, 13), u"<!DOCTYPE a[<") << c.in;
      EXPECT_EQ(got.substr(got.size() - 13), u"]>\r<a>&e;</a>") << c.in;
    }
  }
}

TEST_F(KRODOMUTF16BETest, OutputParsesBackToTheSameText) {
  const std::string xml =
      "<PMML version=\"1.1\"><Header copyright=\"a&#9;b&#10;c&quot;\"/>"
      "<Array n=\"2\">\"x &amp; y\" &lt;z&gt;</Array><Note>line1&#13;\nline2</Note></PMML>";
  std::u16string first = save(xml);
  std::string bytes;
  // Splits the units back into big-endian bytes. No byte order mark is added and the context
  // forces nothing, so the parser has to recognise the encoding from the input itself.
  for (char16_t u : first) {
    bytes.push_back(static_cast<char>(u >> 8));
    bytes.push_back(static_cast<char>(u & 0xff));
  }
  KRODOMDocument doc;
  std::u16string second = save(bytes, 0, doc);
  EXPECT_EQ(first, second);
  KROString copyright;
  DOM_Node header;
  doc.getFirstElementChild(doc.getDOMDocumentElement(), header);
  EXPECT_EQ(doc.getAttributeValue(header, "copyright", copyright), 0);
  // Tab and LF survive two parses only if the first output wrote them as references.
  EXPECT_STREQ(copyright.c_str(), "a\tb\nc\"");
}

TEST_F(KRODOMUTF16BETest, CharactersBeyondTheBMPComeThrough) {
  // U+1F600 is four bytes in UTF-8 and a surrogate pair, D83D DE00, in the output.
  std::u16string got = save("<a v=\"\xf0\x9f\x98\x80\">\xe2\x82\xac\xc3\xa9</a>");
  EXPECT_EQ(got.substr(43), u"<a v=\"\U0001F600\">\u20ac\u00e9</a>");
}

TEST_F(KRODOMUTF16BETest, FailedParseGivesDeclarationAndPartialTree) {
  KRODOMDocument doc;
  // The root is never closed, yet output is still produced. What follows the declaration is left
  // unchecked here, while empty input must give the declaration alone.
  std::u16string got = save("<a><b/>", -2, doc);
  EXPECT_EQ(got.substr(0, 43), u16(kDecl));
  EXPECT_TRUE(doc.getDOMDocument().isNull());  // result unchanged
  got = save("", -2, doc);
  EXPECT_EQ(got, u16(kDecl));
}

TEST_F(KRODOMUTF16BETest, SaveDOMDataOfSubtreesAndOtherKinds) {
  KRODOMDocument doc;
  save("<a x=\"1\"><b>t</b></a>", 0, doc);
  DOM_Node b;
  doc.getFirstElementChild(doc.getDOMDocumentElement(), b);
  KROString text("[");
  // Writes just the subtree, without a declaration, after the text already there.
  KRODOMDocument::saveDOMData(text, b);
  EXPECT_STREQ(text.c_str(), "[<b>t</b>");

  // Kinds of node that the serialisation has no rule for (attribute, entity,
  // notation: a parsed tree holds none of them): one line on standard
  // output each, nothing written.
  KRODOMNode attribute, entity, notation;
  attribute.type = KRODOMNode::ATTRIBUTE_NODE;
  entity.type = KRODOMNode::ENTITY_NODE;
  notation.type = KRODOMNode::NOTATION_NODE;
  // The handles point at the local nodes above, which are declared first and so are destroyed
  // after them.
  const DOM_Node others[] = {
      DOM_Node(nullptr, &attribute),
      DOM_Node(nullptr, &entity),
      DOM_Node(nullptr, &notation),
  };
  std::ostringstream captured;
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  std::u16string units;
  for (const DOM_Node& n : others) KRODOMDocument::saveDOMData(units, n);
  // Put back before captured goes out of scope, or std::cout would keep a dangling buffer.
  std::cout.rdbuf(old);
  EXPECT_EQ(units, u"");
  EXPECT_EQ(captured.str(),
            "Unrecognized node type = 2\nUnrecognized node type = 6\nUnrecognized node type = 12\n");
}

TEST_F(KRODOMUTF16BETest, DeepDocumentNeedsNoDeepStack) {
  std::string xml;
  // Recursing once per level would take 100,000 nested calls and could exhaust the stack.
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) xml += "<e>";
  for (int i = 0; i < depth; ++i) xml += "</e>";
  std::u16string got = save(xml);
  // Each outer level adds 7 units, <e> and </e>; the innermost is empty and shrinks to the 4 of
  // <e/>. With the declaration that makes 43 + 699,993 + 4 = 700,040.
  EXPECT_EQ(got.size(), 43u + 7u * (depth - 1) + 4u);
}

}  // namespace
