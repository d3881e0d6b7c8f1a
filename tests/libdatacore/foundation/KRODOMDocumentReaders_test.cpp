// Readers of a parsed document: child and sibling search, the unique
// element, attributes and text contents as typed values, and the PMML Array
// element read into arrays of integers, reals and strings.
#include "libdatacore/foundation/KRODOMDocument.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

#include "libdatacore/foundation/KROMsg.h"
#include "tests/libdatacore/foundation/KRODOMTestFixture.h"

namespace {

// Each call of root parses into the same doc_, so a test works on one document at a time. Nodes
// are read through doc_ because its readers convert names and texts.
class KRODOMReadersTest : public KRODOMTestFixture {
 protected:
  // Parses xml into doc_ and returns its root element.
  DOM_Node root(const std::string& xml) {
    // Callers often pass a temporary string that is gone after the call. The tests thus rely on
    // the parsed document having its own copy of the text.
    KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                    static_cast<unsigned int>(xml.size()), "readers.xml"};
    KROLangContext context;
    EXPECT_EQ(KRODOMDocument::parseDocument(mem, 0, &context, doc_), 0) << xml;
    return doc_.getDOMDocumentElement();
  }

  std::string name(const DOM_Node& n) const {
    // The c_str() pointer belongs to a temporary that lives until the std::string has been built
    // from it.
    return n.isNull() ? "(null)" : doc_.DOMStringToKROString(n.getNodeName()).c_str();
  }

  KRODOMDocument doc_;
};

TEST_F(KRODOMReadersTest, ChildAndSiblingSearch) {
  // The first child of M is a text node and a comment follows it, so each search has to step over
  // nodes that are no elements. The names mining and Mining differ in case alone.
  DOM_Node r = root(
      "<M> text <!-- c --><Extension/><mining/><Mining a=\"1\"/>tail<Extension/><Next/></M>");
  DOM_Node n;
  EXPECT_EQ(doc_.getFirstElementChild(r, n), 0);
  EXPECT_EQ(name(n), "Extension");
  EXPECT_EQ(doc_.getFirstElementChildWithoutName(r, "Extension", n), 0);
  EXPECT_EQ(name(n), "mining");
  EXPECT_EQ(doc_.getFirstElementChildWithName(r, "Mining", n), 0);  // case matters
  EXPECT_EQ(name(n), "Mining");
  // Keeps the node as a starting point, because n is overwritten by each search.
  DOM_Node mining = n;
  EXPECT_EQ(doc_.getNextElementSibling(mining, n), 0);  // skips the text node
  EXPECT_EQ(name(n), "Extension");
  EXPECT_EQ(doc_.getNextElementSiblingWithName(mining, "Next", n), 0);
  EXPECT_EQ(name(n), "Next");

  // Failures give -2 and a null node.
  DOM_Node last = n;
  EXPECT_EQ(doc_.getNextElementSibling(last, n), -2);
  EXPECT_TRUE(n.isNull());
  DOM_Node text = r.getFirstChild();
  // Sets n to a real node first, so that a null result proves the failed search has cleared it.
  n = r;
  // The starting node has to be an element. Elements do follow this text node, yet the search is
  // refused.
  EXPECT_EQ(doc_.getNextElementSibling(text, n), -2);
  EXPECT_TRUE(n.isNull());
  n = r;
  EXPECT_EQ(doc_.getFirstElementChildWithName(r, "MINING", n), -2);
  EXPECT_TRUE(n.isNull());
  EXPECT_EQ(doc_.getFirstElementChild(mining, n), -2);
  EXPECT_EQ(doc_.getFirstElementChild(DOM_Node(), n), -2);
  EXPECT_EQ(doc_.getFirstElementChildWithName(text, "Mining", n), -2);
  EXPECT_EQ(doc_.elementHasTagName(DOM_Element(), "M"), 0);
  EXPECT_TRUE(doc_.castElement(text).isNull());
}

TEST_F(KRODOMReadersTest, ElementsByTagNameAndUniqueElement) {
  DOM_Node r = root("<M><F/><G><F/></G><H/></M>");
  DOM_NodeList list;
  EXPECT_EQ(doc_.getElementsByTagName(r, "F", list), 0);
  EXPECT_EQ(list.getLength(), 2u);
  EXPECT_TRUE(list.item(2).isNull());
  // Kept to restore the list after the next call empties it. The failing call on a null node can
  // then be seen to leave the two entries alone.
  DOM_NodeList unchanged = list;
  // Starts from the F inside G. It has no descendants, so the result is an empty list with code 0,
  // not a failure.
  EXPECT_EQ(doc_.getElementsByTagName(r.getFirstChild().getNextSibling().getFirstChild(), "F",
                                      list),
            0);
  EXPECT_EQ(list.getLength(), 0u);  // the element itself is not included
  list = unchanged;
  EXPECT_EQ(doc_.getElementsByTagName(DOM_Node(), "F", list), -2);
  EXPECT_EQ(list.getLength(), 2u);

  EXPECT_FALSE(doc_.getUniqueElementByTagName("H").isNull());
  EXPECT_TRUE(doc_.getUniqueElementByTagName("Absent").isNull());
  EXPECT_EQ(messages(), "");
  // Two F elements exist. The reader still returns the first one, but it logs message 2498 with
  // the tag name.
  DOM_Element f = doc_.getUniqueElementByTagName("F");
  EXPECT_TRUE(f.getParentNode() == r);  // the first one in document order
  std::string m = messages();
  EXPECT_NE(m.find("2498"), std::string::npos) << m;
  EXPECT_NE(m.find("F"), std::string::npos) << m;
}

// A tag-name list in document order through every depth, the wildcard,
// and the elements of an entity's expansion below its reference node.
TEST_F(KRODOMReadersTest, ElementsByTagNameInDocumentOrder) {
  // The n attributes number the F elements in document order, and the fourth comes from the
  // entity. Item i of the list must therefore have n = i + 1.
  DOM_Node r = root(
      "<!DOCTYPE M [<!ENTITY e \"<F n='4'/>\">]>"
      "<M><F n=\"1\"><G><F n=\"2\"><F n=\"3\"/></F></G></F>t&e;<H/><F n=\"5\"/></M>");
  DOM_NodeList list;
  ASSERT_EQ(doc_.getElementsByTagName(r, "F", list), 0);
  ASSERT_EQ(list.getLength(), 5u);
  for (unsigned long i = 0; i < 5; ++i) {
    long n = 0;
    EXPECT_EQ(doc_.getAttributeValue(list.item(i), "n", n), 0);
    EXPECT_EQ(n, static_cast<long>(i + 1));
  }
  ASSERT_EQ(doc_.getElementsByTagName(r, "*", list), 0);
  // The order is F, G, F, F, F, H, F, which puts G at index 1 and H at index 5. M is left out as
  // the starting element, but the document-level searches below count it.
  EXPECT_EQ(list.getLength(), 7u);  // five F, G and H
  EXPECT_EQ(name(list.item(1)), "G");
  EXPECT_EQ(name(list.item(5)), "H");
  EXPECT_EQ(doc_.getDOMDocument().getElementsByTagName(u"M").getLength(), 1u);
  EXPECT_EQ(doc_.getDOMDocument().getElementsByTagName(u"*").getLength(), 8u);

  // The document's readers answer from an index made once; a walk of each
  // subtree must give the same nodes in the same order, for every root.
  DOM_NodeList every;
  ASSERT_EQ(doc_.getElementsByTagName(r, "*", every), 0);
  // M and its seven descendants serve as starting points. With six names each, among them M and
  // the unused X, this gives 48 comparisons, including starting points without children.
  std::vector<DOM_Node> roots = {r};
  for (unsigned long i = 0; i < every.getLength(); ++i) roots.push_back(every.item(i));
  for (const DOM_Node& from : roots) {
    for (const char* tag : {"F", "G", "H", "M", "*", "X"}) {
      DOM_NodeList indexed;
      ASSERT_EQ(doc_.getElementsByTagName(from, tag, indexed), 0);
      const std::u16string units(tag, tag + std::strlen(tag));
      // The element's own method walks the subtree and so gives a result that is independent of
      // the index. The names are ASCII, so widening each char gives the right UTF-16 unit.
      const DOM_NodeList walked = DOM_Element(from).getElementsByTagName(units.c_str());
      ASSERT_EQ(indexed.getLength(), walked.getLength()) << tag;
      for (unsigned long i = 0; i < walked.getLength(); ++i) {
        EXPECT_TRUE(indexed.item(i) == walked.item(i)) << tag << " " << i;
      }
    }
  }
  // A copy of the document shares the index; a node of another tree is
  // walked.
  KRODOMDocument copy = doc_;
  KRODOMDocument other;
  KRODMemData mem{reinterpret_cast<const unsigned char*>("<N><F/><F/></N>"), 15, "other.xml"};
  ASSERT_EQ(KRODOMDocument::parseDocument(mem, 0, nullptr, other), 0);
  // The document asked is not the one that owns the node. Its index knows nothing of this tree,
  // and it must neither answer from it nor be spoiled by the call.
  ASSERT_EQ(copy.getElementsByTagName(other.getDOMDocumentElement(), "F", list), 0);
  EXPECT_EQ(list.getLength(), 2u);
  ASSERT_EQ(copy.getElementsByTagName(r, "F", list), 0);
  EXPECT_EQ(list.getLength(), 5u);
  EXPECT_TRUE(copy.getUniqueElementByTagName("G") == doc_.getUniqueElementByTagName("G"));
}

// The readers taking names as char texts read ASCII texts without
// conversion under a converter that keeps ASCII. Under another converter
// that agrees on ASCII (windows-1252) they take the converting path, which
// must give the same codes and values for every text.
TEST_F(KRODOMReadersTest, AsciiReadsAgreeWithTheConvertingPath) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cp1252 = ucnv_open("windows-1252", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  KROLangContext converting;
  converting.setConverter(cp1252);
  // The converter is closed before any parse uses the context, so the context must not depend on
  // this handle.
  ucnv_close(cp1252);
  auto parse = [&](const std::string& xml, const KROLangContext& context, KRODOMDocument& doc) {
    KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                    static_cast<unsigned int>(xml.size()), "readers.xml"};
    EXPECT_EQ(KRODOMDocument::parseDocument(mem, 0, &context, doc), 0) << xml;
    return doc.getDOMDocumentElement();
  };
  // The texts aim at places where two number readers tend to differ: signs, leading zeros, a value
  // just past 32 bits, exponents, hexadecimal, nan and inf, overflow, the smallest doubles, and
  // white space beyond ASCII such as U+0085 and U+2028.
  const std::vector<std::string> texts = {
      "12", "-0", "0007", "-123456789", "1234567890", "2147483648", "+5", "-", "", " 3 ",
      "1.5", "1e3", "0x10", "nan", "inf", "1,5", "12abc", "\t 4 \n", "9&#x85;8",
      "1 2 3", "  -1   22 333 ", "5 x", "1E-3 -2 0.5", "1e400", "4.9e-324 2.2250738585072014e-308",
      "-00.000", "1.", ".5", "&#8232;1"};
  for (const std::string& t : texts) {
    // The same text is read as an attribute, as an Array without a count, and as one that claims
    // two values. Whether a text is accepted is not fixed here; both paths just have to agree.
    const std::string xml = "<A v=\"" + t + "\"><B>" + t + "</B><C n=\"2\">" + t + "</C></A>";
    KRODOMDocument fast;
    KRODOMDocument slow;
    const DOM_Node a = parse(xml, KROLangContext(), fast);
    const DOM_Node b = parse(xml, converting, slow);
    // Both start at -7, so a path that writes on failure while the other does not is noticed too.
    long l1 = -7, l2 = -7;
    EXPECT_EQ(fast.getAttributeValue(a, "v", l1), slow.getAttributeValue(b, KROString("v"), l2)) << t;
    EXPECT_EQ(l1, l2) << t;
    double d1 = -7.0, d2 = -7.0;
    EXPECT_EQ(fast.getAttributeValue(a, "v", d1), slow.getAttributeValue(b, KROString("v"), d2)) << t;
    // Comparing bytes tells -0 from 0 and lets a NaN equal itself, which == would not.
    EXPECT_EQ(std::memcmp(&d1, &d2, sizeof d1), 0) << t;
    char* c1 = nullptr;
    char* c2 = nullptr;
    EXPECT_EQ(fast.getAttributeValue(a, "v", c1), slow.getAttributeValue(b, KROString("v"), c2)) << t;
    // A character beyond ASCII is written in each context's own code page.
    if (t.find('&') == std::string::npos) {
      EXPECT_STREQ(c1, c2) << t;
    }
    delete[] c1;
    delete[] c2;
    for (const char* tag : {"B", "C"}) {
      DOM_Node e1, e2;
      ASSERT_EQ(fast.getFirstElementChildWithName(a, tag, e1), 0);
      ASSERT_EQ(slow.getFirstElementChildWithName(b, KROString(tag), e2), 0);
      KROArray<long>* i1 = nullptr;
      KROArray<long>* i2 = nullptr;
      EXPECT_EQ(fast.getContentArray(e1, i1), slow.getContentArray(e2, i2)) << tag << " " << t;
      // After a failure the arrays may be null, but then in both paths. The contents are compared
      // when both exist.
      ASSERT_EQ(i1 == nullptr, i2 == nullptr) << t;
      if (i1 != nullptr) {
        ASSERT_EQ(i1->numberOfElements(), i2->numberOfElements()) << t;
        for (long k = 0; k < i1->numberOfElements(); ++k) EXPECT_EQ(i1->get(k), i2->get(k)) << t;
      }
      delete i1;
      delete i2;
      KROArray<double>* r1 = nullptr;
      KROArray<double>* r2 = nullptr;
      EXPECT_EQ(fast.getContentArray(e1, r1), slow.getContentArray(e2, r2)) << tag << " " << t;
      ASSERT_EQ(r1 == nullptr, r2 == nullptr) << t;
      if (r1 != nullptr) {
        ASSERT_EQ(r1->numberOfElements(), r2->numberOfElements()) << t;
        for (long k = 0; k < r1->numberOfElements(); ++k) {
          const double x = r1->get(k), y = r2->get(k);
          EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << t;
        }
      }
      delete r1;
      delete r2;
    }
  }
}

// An attribute value made of several nodes (text and an entity's
// expansion) is read whole.
TEST_F(KRODOMReadersTest, AttributeWithAnEntityReference) {
  // The parser keeps the value of n as the text 1, the expansion 45 and the text 6. Reading just
  // the first piece would give 1 instead of 1456.
  DOM_Node r = root("<!DOCTYPE M [<!ENTITY e \"45\">]><M n=\"1&e;6\" s=\"a&e;\"/>");
  long n = 0;
  EXPECT_EQ(doc_.getAttributeValue(r, "n", n), 0);
  EXPECT_EQ(n, 1456);
  char* s = nullptr;
  EXPECT_EQ(doc_.getAttributeValue(r, "s", s), 0);
  EXPECT_STREQ(s, "a45");
  delete[] s;
}

TEST_F(KRODOMReadersTest, AttributeReaders) {
  DOM_Node r = root(
      "<M i=\"12\" r=\"12.0\" e=\"1E2\" x=\"abc\" empty=\"\" neg=\" -7 \" big=\"99999999999\"/>");
  struct IntCase {
    const char* attr;
    short rc;
    long value;
  };
  // A fraction of zero is accepted for an integer, so 12.0 reads as 12, but exponents are not. An
  // empty value reads as 0 with code 0, and each refused case leaves the variable at 5.
  const IntCase ints[] = {
      {"i", 0, 12},    {"r", 0, 12},   {"e", -2, 5},   {"x", -2, 5},
      {"neg", 0, -7}, {"big", -2, 5}, {"missing", -2, 5}, {"empty", 0, 0},
  };
  for (const IntCase& c : ints) {
    long v = 5;
    EXPECT_EQ(doc_.getAttributeValue(r, c.attr, v), c.rc) << c.attr;
    EXPECT_EQ(v, c.value) << c.attr;
  }

  double d = 9.5;
  EXPECT_EQ(doc_.getAttributeValue(r, "e", d), 0);
  EXPECT_EQ(d, 100.0);
  d = 9.5;
  EXPECT_EQ(doc_.getAttributeValue(r, "missing", d), -2);
  EXPECT_EQ(d, 9.5);
  EXPECT_EQ(doc_.getAttributeValue(r, "x", d), -2);  // value is what the conversion gave

  KROString s("old");
  // An empty attribute succeeds and sets an empty text, while an absent one fails and keeps the
  // old value. The return code is what tells them apart.
  EXPECT_EQ(doc_.getAttributeValue(r, "empty", s), 0);
  EXPECT_STREQ(s.c_str(), "");
  s = "old";
  EXPECT_EQ(doc_.getAttributeValue(r, "missing", s), -2);
  EXPECT_STREQ(s.c_str(), "old");

  char* text = nullptr;
  EXPECT_EQ(doc_.getAttributeValue(r, "x", text), 0);
  EXPECT_STREQ(text, "abc");
  delete[] text;
  // Reset to null so that the next check proves an empty value still yields an allocated text,
  // which the caller has to free.
  text = nullptr;
  EXPECT_EQ(doc_.getAttributeValue(r, "empty", text), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  delete[] text;
  text = nullptr;
  EXPECT_EQ(doc_.getAttributeValue(r, "missing", text), -2);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(doc_.getAttributeValue(r.getFirstChild(), "i", s), -2);  // null node
}

TEST_F(KRODOMReadersTest, TextContentReaders) {
  DOM_Node r = root("<M><A> 42 </A><B>2.5</B><C><![CDATA[7]]></C><D>x</D></M>");
  DOM_Node a, b, c, d;
  doc_.getFirstElementChildWithName(r, "A", a);
  doc_.getFirstElementChildWithName(r, "B", b);
  doc_.getFirstElementChildWithName(r, "C", c);
  doc_.getFirstElementChildWithName(r, "D", d);
  long l = 1;
  // getContent takes the text node itself, so callers pass the element's first child. Blanks
  // around the number are ignored.
  EXPECT_EQ(doc_.getContent(a.getFirstChild(), l), 0);
  EXPECT_EQ(l, 42);
  // An integer reader refuses 2.5, and the earlier value 42 stays.
  EXPECT_EQ(doc_.getContent(b.getFirstChild(), l), -2);
  EXPECT_EQ(l, 42);
  EXPECT_EQ(doc_.getContent(c.getFirstChild(), l), -2);  // CDATA is no text node
  EXPECT_EQ(doc_.getContent(a, l), -2);                  // nor is the element
  double v = 0;
  EXPECT_EQ(doc_.getContent(b.getFirstChild(), v), 0);
  EXPECT_EQ(v, 2.5);
  EXPECT_EQ(doc_.getContent(d.getFirstChild(), v), -2);
  KROString s;
  EXPECT_EQ(doc_.getContent(d.getFirstChild(), s), 0);
  EXPECT_STREQ(s.c_str(), "x");
  EXPECT_EQ(doc_.getContent(DOM_Node(), s), -2);
}

// ---- numeric arrays ---------------------------------------------------------

struct NumericCase {
  const char* element;
  short rc;
  const char* result;  // "unchanged", "null", or the values joined by '|'
};

// Tells three outcomes apart: the pointer was not touched, it was set to null, or it refers to a
// new array. The sentinel is recognised by its address, and values print with the stream's six
// digits.
template <class T>
std::string describe(KROArray<T>* a, KROArray<T>* sentinel) {
  if (a == sentinel) return "unchanged";
  if (a == nullptr) return "null";
  std::ostringstream s;
  for (long i = 0; i < a->numberOfElements(); ++i) s << (i ? "|" : "") << a->get(i);
  return s.str();
}

TEST_F(KRODOMReadersTest, IntegerArrays) {
  // The count n has to match the number of values, with exceptions: without n, or with -1 or a
  // text that is no number, any count is accepted, and 0 gives an empty array whatever the
  // content. Failures come in two forms: the pointer stays untouched if there is no usable leading
  // text, and becomes null if reading the values fails.
  const NumericCase cases[] = {
      {"<Array n=\"3\">  1 2 3  </Array>", 0, "1|2|3"},
      {"<Array n=\"4\"> 1 2 3 </Array>", -2, "null"},
      {"<Array> 1 2 3 </Array>", 0, "1|2|3"},
      {"<Array n=\"0\">1 2</Array>", 0, ""},
      {"<Array n=\"2\"></Array>", -2, "unchanged"},
      {"<Array n=\"2\">   </Array>", -2, "unchanged"},
      {"<Array n=\"-1\">4 5</Array>", 0, "4|5"},
      {"<Array n=\"-2\">4 5</Array>", -2, "null"},
      {"<Array n=\"x\">4 5</Array>", 0, "4|5"},
      {"<Array n=\"2\">1 2.5</Array>", -2, "null"},
      {"<Array n=\"3\">1\t2\n\r\n3</Array>", 0, "1|2|3"},
      {"<Array n=\"2\"><!-- note -->1 2</Array>", -2, "null"},
      {"<Array n=\"1\"><V/>1</Array>", -2, "unchanged"},
      // A count the content cannot hold allocates nothing large.
      {"<Array n=\"2000000000\">1 2 3</Array>", -2, "null"},
  };
  for (const NumericCase& c : cases) {
    DOM_Node r = root(c.element);
    // The sentinel lives on the stack, so the delete below must be skipped when the pointer still
    // refers to it.
    KROArray<long> sentinel(0, 2);
    KROArray<long>* a = &sentinel;
    EXPECT_EQ(doc_.getContentArray(r, a), c.rc) << c.element;
    EXPECT_EQ(describe(a, &sentinel), c.result) << c.element;
    if (a != &sentinel) {
      if (a) {
        EXPECT_EQ(a->initValue(), 0) << c.element;
      }
      delete a;
    }
  }
}

TEST_F(KRODOMReadersTest, RealArrays) {
  // One bad value drops the whole array, and a comma is no decimal point. The last result looks
  // shortened because describe prints six digits.
  const NumericCase cases[] = {
      {"<Array n=\"3\" type=\"real\">0.5 1E-3 -2</Array>", 0, "0.5|0.001|-2"},
      {"<Array type=\"real\">1.5 x 2</Array>", -2, "null"},
      {"<Array type=\"real\">1,5</Array>", -2, "null"},
      {"<Array>1.797693134862316e+308</Array>", 0, "1.79769e+308"},
  };
  for (const NumericCase& c : cases) {
    DOM_Node r = root(c.element);
    KROArray<double> sentinel(0.0, 2);
    KROArray<double>* a = &sentinel;
    EXPECT_EQ(doc_.getContentArray(r, a), c.rc) << c.element;
    EXPECT_EQ(describe(a, &sentinel), c.result) << c.element;
    if (a != &sentinel) delete a;
  }
  KROArray<double>* a = nullptr;
  EXPECT_EQ(doc_.getContentArray(DOM_Node(), a), -2);
  EXPECT_EQ(a, nullptr);
}

// ---- string arrays ------------------------------------------------------------

struct StringCase {
  const char* content;  // element text; Q in the comments is a double quote
  short rc;
  std::vector<std::string> values;
};

// B in the comments is a backslash. A backslash before a quote makes that quote an ordinary
// character, so x, two backslashes, a quote and y form one value and open no quoted part.
const StringCase kStringCases[] = {
    // Qa bQ c Qd BQeBQQ
    {"\"a b\" c \"d \\\"e\\\"\"", 0, {"a b", "c", "d \"e\""}},
    // aBQb c: escapes outside quotes are resolved too
    {"a\\\"b c", 0, {"a\"b", "c"}},
    // QQ QxQ
    {"\"\" \"x\"", 0, {"", "x"}},
    // abQcQ: the character right before an opening quote is dropped
    {"ab\"c\"", 0, {"a", "c"}},
    // BBQ collapses to one quote
    {"x\\\\\"y", 0, {"x\"y"}},
    {"  New\tYork  \"San Jose\"  ", 0, {"New", "York", "San Jose"}},
};

TEST_F(KRODOMReadersTest, StringArrays) {
  // Each text is read twice, into KROString and into char* elements, because the two must split
  // and unescape alike.
  for (const StringCase& c : kStringCases) {
    DOM_Node r = root(std::string("<Array>") + c.content + "</Array>");
    KROArray<KROString>* s = nullptr;
    EXPECT_EQ(doc_.getContentArray(r, s), c.rc) << c.content;
    ASSERT_NE(s, nullptr) << c.content;
    ASSERT_EQ(s->numberOfElements(), static_cast<long>(c.values.size())) << c.content;
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(s->get(i).c_str(), c.values[i]);
    delete s;

    KROArray<char*>* p = nullptr;
    EXPECT_EQ(doc_.getContentArray(r, p), c.rc) << c.content;
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->numberOfElements(), static_cast<long>(c.values.size())) << c.content;
    for (size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_STREQ(p->get(i), c.values[i].c_str());
      // The array does not free its char* elements, so each one is deleted before the array
      // itself. The KROString array above needs just one delete.
      delete[] p->get(i);
    }
    EXPECT_STREQ(p->initValue(), "");
    delete p;
  }
  EXPECT_EQ(messages(), "");
}

TEST_F(KRODOMReadersTest, StringArrayCountAndUnterminatedQuote) {
  // The content holds three values against a count of 2, so the result is dropped and the pointer
  // is null.
  DOM_Node r = root("<Array n=\"2\">\"a b\" c \"d\"</Array>");
  KROArray<char*>* p = nullptr;
  EXPECT_EQ(doc_.getContentArray(r, p), -2);
  EXPECT_EQ(p, nullptr);

  r = root("<Array>\"abc</Array>");
  KROArray<KROString>* s = nullptr;
  // A quote that never closes also gives -2, but here the array is handed back. Callers therefore
  // have to free it even after a failure, or they leak it.
  EXPECT_EQ(doc_.getContentArray(r, s), -2);
  ASSERT_NE(s, nullptr);  // handed back with what was read so far
  EXPECT_EQ(s->numberOfElements(), 0);
  delete s;
  // Every placeholder of 2497 is filled: the buffer name, no place, the rest.
  std::string m = messages();
  EXPECT_NE(m.find("2497 (E): XML error in readers.xml at line 0, column 0: \"abc\n"),
            std::string::npos) << m;

  r = root("<Array>\"a\" \"b</Array>");
  p = nullptr;
  EXPECT_EQ(doc_.getContentArray(r, p), -2);
  // The value completed before the open quote is kept, and its text belongs to the caller too.
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->numberOfElements(), 1);
  EXPECT_STREQ(p->get(0), "a");
  delete[] p->get(0);
  delete p;

  // With a count of 0 the open quote is no error: the result is an empty array and code 0.
  r = root("<Array n=\"0\">\"open</Array>");
  s = nullptr;
  EXPECT_EQ(doc_.getContentArray(r, s), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->numberOfElements(), 0);
  delete s;
}

TEST_F(KRODOMReadersTest, HandleQuoteInString) {
  root("<a/>");
  EXPECT_STREQ(doc_.handleQuoteInString("say \\\"hi\\\"").c_str(), "say \"hi\"");
  // The input is three backslashes and a quote. The whole run of backslashes right before a quote
  // disappears, not just the last one.
  EXPECT_STREQ(doc_.handleQuoteInString("\\\\\\\"").c_str(), "\"");
  // Backslashes that no quote follows stay as they are, including one at the very end of the text.
  EXPECT_STREQ(doc_.handleQuoteInString("a\\b\\").c_str(), "a\\b\\");
}

}  // namespace
