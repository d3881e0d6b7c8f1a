// Readers of a parsed document: child and sibling search, the unique
// element, attributes and text contents as typed values, and the PMML Array
// element read into arrays of integers, reals and strings.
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

namespace {

class KRODOMReadersTest : public KRODOMTestFixture {
 protected:
  // Parses xml into doc_ and returns its root element.
  DOM_Node root(const std::string& xml) {
    KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                    static_cast<unsigned int>(xml.size()), "readers.xml"};
    KROLangContext context;
    EXPECT_EQ(KRODOMDocument::parseDocument(mem, 0, &context, doc_), 0) << xml;
    return doc_.getDOMDocumentElement();
  }

  std::string name(const DOM_Node& n) const {
    return n.isNull() ? "(null)" : doc_.DOMStringToKROString(n.getNodeName()).c_str();
  }

  KRODOMDocument doc_;
};

TEST_F(KRODOMReadersTest, ChildAndSiblingSearch) {
  DOM_Node r = root(
      "<M> text <!-- c --><Extension/><mining/><Mining a=\"1\"/>tail<Extension/><Next/></M>");
  DOM_Node n;
  EXPECT_EQ(doc_.getFirstElementChild(r, n), 0);
  EXPECT_EQ(name(n), "Extension");
  EXPECT_EQ(doc_.getFirstElementChildWithoutName(r, "Extension", n), 0);
  EXPECT_EQ(name(n), "mining");
  EXPECT_EQ(doc_.getFirstElementChildWithName(r, "Mining", n), 0);  // case matters
  EXPECT_EQ(name(n), "Mining");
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
  n = r;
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
  DOM_NodeList unchanged = list;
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
  DOM_Element f = doc_.getUniqueElementByTagName("F");
  EXPECT_TRUE(f.getParentNode() == r);  // the first one in document order
  std::string m = messages();
  EXPECT_NE(m.find("2498"), std::string::npos) << m;
  EXPECT_NE(m.find("F"), std::string::npos) << m;
}

TEST_F(KRODOMReadersTest, AttributeReaders) {
  DOM_Node r = root(
      "<M i=\"12\" r=\"12.0\" e=\"1E2\" x=\"abc\" empty=\"\" neg=\" -7 \" big=\"99999999999\"/>");
  struct IntCase {
    const char* attr;
    short rc;
    long value;
  };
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
  EXPECT_EQ(doc_.getAttributeValue(r, "empty", s), 0);
  EXPECT_STREQ(s.c_str(), "");
  s = "old";
  EXPECT_EQ(doc_.getAttributeValue(r, "missing", s), -2);
  EXPECT_STREQ(s.c_str(), "old");

  char* text = nullptr;
  EXPECT_EQ(doc_.getAttributeValue(r, "x", text), 0);
  EXPECT_STREQ(text, "abc");
  delete[] text;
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
  EXPECT_EQ(doc_.getContent(a.getFirstChild(), l), 0);
  EXPECT_EQ(l, 42);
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

template <class T>
std::string describe(KROArray<T>* a, KROArray<T>* sentinel) {
  if (a == sentinel) return "unchanged";
  if (a == nullptr) return "null";
  std::ostringstream s;
  for (long i = 0; i < a->numberOfElements(); ++i) s << (i ? "|" : "") << a->get(i);
  return s.str();
}

TEST_F(KRODOMReadersTest, IntegerArrays) {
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
      delete[] p->get(i);
    }
    EXPECT_STREQ(p->initValue(), "");
    delete p;
  }
  EXPECT_EQ(messages(), "");
}

TEST_F(KRODOMReadersTest, StringArrayCountAndUnterminatedQuote) {
  DOM_Node r = root("<Array n=\"2\">\"a b\" c \"d\"</Array>");
  KROArray<char*>* p = nullptr;
  EXPECT_EQ(doc_.getContentArray(r, p), -2);
  EXPECT_EQ(p, nullptr);

  r = root("<Array>\"abc</Array>");
  KROArray<KROString>* s = nullptr;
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
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->numberOfElements(), 1);
  EXPECT_STREQ(p->get(0), "a");
  delete[] p->get(0);
  delete p;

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
  EXPECT_STREQ(doc_.handleQuoteInString("\\\\\\\"").c_str(), "\"");
  EXPECT_STREQ(doc_.handleQuoteInString("a\\b\\").c_str(), "a\\b\\");
}

}  // namespace
