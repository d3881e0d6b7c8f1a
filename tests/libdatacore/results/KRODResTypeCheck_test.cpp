// The kind of a result file told from its first characters, and the text of
// a check section of an XML document.
#include "libdatacore/results/KRODResTypeCheck.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KRODOMDocument.h"

namespace {

// Stands at the start of a result file that has no KRO-RESULT-TYPE header. The whole text must
// match: what follows it does not matter, but its first 30 characters alone are not enough.
const char kTitle[] = "STAT Statistic result,string,STAT Linear regression result";

// -1 as the length means that the text runs to its terminating zero. The constructor does the
// classifying, so only the number outlives the temporary object.
long kindOf(const std::string& text) { return KRODResTypeCheck(text.c_str(), -1).resultKind; }

// Sends each type through the conversion function and through a header text, which must agree. The
// rows place each of the types 1 to 29 exactly once, and numbers outside that range give kind 0.
// 1000013 must not pass for 13.
TEST(KRODResTypeCheck, EveryResultTypeHasItsKind) {
  struct Row {
    long kind;
    std::vector<long> types;
  };
  const Row rows[] = {
      {1, {1, 2, 3, 20, 21, 22, 23, 25, 26, 27, 28, 29}},
      {2, {10, 11, 12}},
      {3, {13, 14, 15}},
      {4, {4, 5, 6}},
      {5, {7, 8, 9}},
      {6, {16, 17}},
      {7, {18, 19}},
      {8, {24}},
      {0, {-13, 0, 30, 31, 100, 1000013}},
  };
  for (const Row& row : rows) {
    for (long type : row.types) {
      SCOPED_TRACE(type);
      EXPECT_EQ(KRODResTypeCheck::convertV6APItag(type), row.kind);
      EXPECT_EQ(kindOf("KRO-RESULT-TYPE       " + std::to_string(type) + "\n"), row.kind);
    }
  }
}

// White space may precede the keyword, and blanks, line feeds, tabs and a plus sign may precede
// the number. The title is decisive when a header follows it: the text with type 13 on its second
// line is kind 8, not 3. Kind 9 needs the XML declaration, so a bare PMML element gives 0.
TEST(KRODResTypeCheck, KindsFromTheFirstCharacters) {
  struct Case {
    std::string text;
    long kind;
  };
  const Case cases[] = {
      {"   KRO-RESULT-TYPE   13", 3},
      {"KRO-RESULT-TYPE 24", 8},
      {"KRO-RESULT-TYPE 30", 0},
      {"KRO-RESULT-TYPE\n\t+16", 6},
      {"KRO-RESULT-TYPE", 0},        // no digits: type 0
      {"KRO-RESULT-TYPE x13", 0},
      {"kro-result-type 13", 0},     // case-sensitive
      {std::string(kTitle) + "\nKRO-RESULT-TYPE 13\n", 8},
      {std::string(kTitle) + "anything", 8},
      {std::string(kTitle).substr(0, 30), 0},  // only part of the title line
      {"\n<?xml version=\"1.0\"?><PMML/>", 9},
      {"<PMML version=\"1.1\"/>", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kindOf(c.text), c.kind);
  }
  // A null text gives kind 0 even when a length is passed with it.
  EXPECT_EQ(KRODResTypeCheck(nullptr, 5).resultKind, 0);
  // A length bounds the text; so does a zero byte.
  EXPECT_EQ(KRODResTypeCheck("KRO-RESULT-TYPE 13", 17).resultKind, 1);  // reads type 1
  // Four characters end just before the "l" of "<?xml", so the declaration is not recognised.
  EXPECT_EQ(KRODResTypeCheck("<?xm", 4).resultKind, 0);
  // sizeof counts the inner zero and all that follows it, so the length alone would let "<?xml" be
  // seen; the zero byte has to end the scan first.
  const char withZero[] = "  \0<?xml";
  EXPECT_EQ(KRODResTypeCheck(withZero, sizeof withZero).resultKind, 0);
}

// 994 blanks and the five characters of "<?xml" make exactly 999. One more blank pushes the "l"
// out of reach, and the kind becomes 0.
TEST(KRODResTypeCheck, StreamIsClassifiedOnItsFirst999Characters) {
  std::istringstream fits(std::string(994, ' ') + "<?xml version=\"1.0\"?>");
  EXPECT_EQ(KRODResTypeCheck(fits).resultKind, 9);
  std::istringstream cut(std::string(995, ' ') + "<?xml version=\"1.0\"?>");
  KRODResTypeCheck check(cut);
  EXPECT_EQ(check.resultKind, 0);
  EXPECT_EQ(cut.get(), 'l');  // left after the 999 characters read
  std::istringstream header("KRO-RESULT-TYPE 13\nKRO-DATA-SAMPLE-OFFSETS 0\n");
  EXPECT_EQ(KRODResTypeCheck(header).resultKind, 3);
  std::istringstream empty("");
  EXPECT_EQ(KRODResTypeCheck(empty).resultKind, 0);
}

// Returns a text the caller frees with delete[], or null. A document that does not parse also
// gives null, so it is recorded as a failure to keep it apart from a missing section. ADD_FAILURE
// is used because the ASSERT macros need a function returning void.
char* sectionOf(const std::string& xml) {
  KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                  static_cast<unsigned int>(xml.size()), "check.xml"};
  KROLangContext context;
  KRODOMDocument doc;
  if (KRODOMDocument::parseDocument(mem, 0, &context, doc) != 0) {
    ADD_FAILURE() << "does not parse: " << xml;
    return nullptr;
  }
  // doc is destroyed on return, so the text must be a copy of its own and not point into the
  // document.
  return getnewV6Section(doc);
}

// Only a CDATA part counts: plain text, a child element or an empty section give null. The line
// feed before the first CDATA is not part of the result, and the second section is ignored. UTF-8
// bytes come through unchanged.
TEST(getnewV6Section, TextOfTheFirstCheckSection) {
  struct Case {
    std::string xml;
    const char* text;  // null: none
  };
  const Case cases[] = {
      {"<r><X-KROCheckSection>\n<![CDATA[a <b> c]]></X-KROCheckSection>"
       "<X-KROCheckSection><![CDATA[second]]></X-KROCheckSection></r>",
       "a <b> c"},
      {"<r><X-KROCheckSection><![CDATA[Gr\xc3\xbc\xc3\x9f" "e]]></X-KROCheckSection></r>",
       "Gr\xc3\xbc\xc3\x9f" "e"},
      {"<r/>", nullptr},
      {"<r><X-KROCheckSection/></r>", nullptr},
      {"<r><X-KROCheckSection>only text</X-KROCheckSection></r>", nullptr},
      {"<r><X-KROCheckSection> <e/></X-KROCheckSection></r>", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    char* text = sectionOf(c.xml);
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      EXPECT_STREQ(text, c.text);
    }
    // Null needs no test, since delete[] on it does nothing.
    delete[] text;
  }
}

}  // namespace
