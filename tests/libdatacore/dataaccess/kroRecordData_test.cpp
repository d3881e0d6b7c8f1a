// The row builders, read back through the feeder, and kroRecordPruneRowTags.
#include "libdatacore/dataaccess/kroRecordData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "libdatacore/dataaccess/KRODSingleRecordFeeder.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "tests/support/KROTestMessages.h"

namespace {

// Each builder appends one element and returns the row, so the caller must go on with the returned
// pointer. A null row starts a new one. In values only the ampersand and the less-than sign are
// escaped; the greater-than sign and quotes stay as they are. A null text is written as a null
// column, an empty text as an empty element.
TEST(kroRecordData, WritesColumnElements) {
  char* row = kroRecordData(nullptr, "city", "x&y<z>\"'");
  EXPECT_STREQ("<column name=\"city\">x&amp;y&lt;z>\"'</column>", row);
  row = kroRecordDataNum0(row, "age");
  row = kroRecordData(row, "w", static_cast<const char*>(nullptr));
  row = kroRecordData(row, "e", "");
  EXPECT_STREQ(
      "<column name=\"city\">x&amp;y&lt;z>\"'</column><column name=\"age\" null=\"true\"/>"
      "<column name=\"w\" null=\"true\"/><column name=\"e\"></column>",
      row);
  kroRecordDataFree(row);
  kroRecordDataFree(nullptr);

  // Numbers are written without padding, yet with enough digits for one third to read back as the
  // same double, which the feeder test below relies on. The sign of negative zero is kept.
  const struct {
    double value;
    const char* text;
  } numbers[] = {{1.5, "1.5"}, {1.0 / 3.0, "0.3333333333333333"}, {1e21, "1e+21"},
                 {-0.0, "-0"}, {123456789012.25, "123456789012.25"}};
  for (const auto& n : numbers) {
    char* r = kroRecordData(nullptr, "n", n.value);
    EXPECT_EQ(std::string("<column name=\"n\">") + n.text + "</column>", r);
    kroRecordDataFree(r);
  }
}

TEST(kroRecordData, RefusesNamesItsReaderCannotRead) {
  KROTestMessages msgs;
  char* row = kroRecordData(nullptr, "a", "1");
  const std::string before = row;
  // The name stands between double quotes in the element, so a quote inside it would end it early.
  // Null is refused as well.
  for (const char* name : {static_cast<const char*>(nullptr), "a\"b", "\""}) {
    char* same = kroRecordData(row, name, "2");
    // A refused column returns the same pointer with the text unchanged, so a caller that assigns
    // the result does not lose its row.
    EXPECT_EQ(row, same);
    EXPECT_EQ(before, row);
    EXPECT_EQ(row, kroRecordData(row, name, 2.0));
    EXPECT_EQ(row, kroRecordDataNum0(row, name));
  }
  // Taken before the last refusal below, so that just the loop is counted: 3 names times 3
  // builders make 9 messages.
  const std::string text = msgs.take();
  EXPECT_EQ(9, KROTestMessages::count(text, 2508));
  EXPECT_NE(std::string::npos, text.find("2508 (E): The column name 0 "));
  EXPECT_NE(std::string::npos, text.find("2508 (E): The column name a\"b "));
  // With no row to give back, a refusal returns null, and there is nothing to free.
  EXPECT_EQ(nullptr, kroRecordData(nullptr, nullptr, "x"));
  kroRecordDataFree(row);
}

// Rows built by the builders read back to the values written.
TEST(kroRecordData, RowsReadBackThroughTheFeeder) {
  KROTestMessages msgs;
  KRONumericField n1("n1", 8, KRO_FIELD_CONTINUOUS), n2("n2", 8, KRO_FIELD_CONTINUOUS),
      n3("n3", 8, KRO_FIELD_CONTINUOUS), n4("n4", 8, KRO_FIELD_CONTINUOUS);
  KROCategoricalField t1("t1", 8, KRO_FIELD_CATEGORICAL), t2("t2", 8, KRO_FIELD_CATEGORICAL);
  KROArray<KROField*> fields(nullptr, 2);
  for (KROField* f : std::initializer_list<KROField*>{&n1, &n2, &n3, &n4, &t1, &t2}) fields.addAsLast(f);
  KRODSingleRecordFeeder feeder;
  feeder.setFields(&fields);
  // Lets a column marked as null make its field invalid, which n4 checks.
  feeder.allValuesAreValid(0);

  // Each ampersand grows to five characters, so 5000 become 25000 and the row has to grow far
  // beyond the length of the value.
  const std::string amps(5000, '&');
  std::string mixed;
  // Also holds text that already looks escaped. It must be escaped once more when written and
  // decoded just once when read, or the value would come back changed.
  for (int i = 0; i < 2000; ++i) mixed += "a&b<c>&amp;&lt;";
  char* row = kroRecordData(nullptr, "n1", 1.5);
  row = kroRecordData(row, "n2", 1.0 / 3.0);
  row = kroRecordData(row, "n3", 1e21);
  row = kroRecordDataNum0(row, "n4");
  row = kroRecordData(row, "t1", amps.c_str());
  row = kroRecordData(row, "t2", mixed.c_str());
  // Two ampersands in a row would mean that one was left unescaped.
  EXPECT_EQ(std::string::npos, std::string(row).find("&&"));

  EXPECT_EQ(0, feeder.setRecordValues(row));
  EXPECT_EQ(1.5, n1.value);
  EXPECT_EQ(1.0 / 3.0, n2.value);
  EXPECT_EQ(1e21, n3.value);
  EXPECT_TRUE(n1.validity() && n2.validity() && n3.validity());
  EXPECT_FALSE(n4.validity());
  EXPECT_EQ(amps, t1.getStringValue());
  EXPECT_EQ(mixed, t2.getStringValue());
  EXPECT_EQ("", msgs.take());

  // The same inside a row element, after kroRecordPruneRowTags.
  std::string wrapped = std::string("  <row>\n") + row + "\n</row>\n";
  long length = 0;
  char* content = kroRecordPruneRowTags(&wrapped[0], &length);
  // The result points into the given text and is bounded by the length, so both are needed to
  // compare it. The line breaks inside the row tags are not part of it.
  EXPECT_EQ(std::string(row), std::string(content, static_cast<size_t>(length)));
  // Passes the whole text with its row tags, not the pruned content: the feeder must accept both
  // forms.
  EXPECT_EQ(0, feeder.setRecordValues(wrapped.c_str()));
  EXPECT_EQ(mixed, t2.getStringValue());
  kroRecordDataFree(row);
}

// A row of about a megabyte, built column by column.
TEST(kroRecordData, LargeRows) {
  KROTestMessages msgs;
  KROCategoricalField big("big", 4, KRO_FIELD_CATEGORICAL);
  KROArray<KROField*> fields(nullptr, 2);
  fields.addAsLast(&big);
  KRODSingleRecordFeeder feeder;
  feeder.setFields(&fields);
  std::string value;
  for (int i = 0; i < 1 << 18; ++i) value += (i % 7 == 0) ? '&' : (i % 11 == 0 ? '<' : 'x');
  char* row = nullptr;
  // Four columns of 262144 characters are 1048576 before escaping, which is why the row must
  // exceed a million.
  for (int i = 0; i < 4; ++i) row = kroRecordData(row, "big", value.c_str());
  EXPECT_GT(std::string(row).size(), 1000000u);
  EXPECT_EQ(0, feeder.setRecordValues(row));  // named four times, one field
  EXPECT_EQ(value, big.getStringValue());
  kroRecordDataFree(row);
}

TEST(kroRecordPruneRowTags, FindsTheRowContent) {
  // Each tag is removed on its own, with the blanks next to it. In the fifth case only the end tag
  // matches: the leading blank stays, the one after abc goes, and 4 characters remain from offset
  // 0. A tag with a blank or another letter in it counts as content.
  const struct {
    const char* text;
    long offset;
    long length;
  } cases[] = {
      {"<row><column/></row>", 5, 9},
      {"  <row>  abc  </row>  \n", 9, 3},
      {"<row>abc</row>", 5, 3},
      {"abc", 0, 3},
      {" abc </row>", 0, 4},       // no leading tag: the text itself
      {"<row >abc</row>", 0, 9},   // not exactly "row"
      {"<row>abc</row >", 5, 10},  // no trailing end tag
      {"<row>abc</rows>", 5, 10},
      {"<row>  </row>", 7, 0},
      {"<row>", 5, 0},
      {"</row>", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    // A value no case expects, so a length that was never written would show.
    long length = -7;
    char* content = kroRecordPruneRowTags(&text[0], &length);
    EXPECT_EQ(c.offset, content - text.data());
    EXPECT_EQ(c.length, length);
    // The length is optional, and a second call on the same text must find the same place, so the
    // first call may not have spoiled it.
    EXPECT_EQ(content, kroRecordPruneRowTags(&text[0], nullptr));
  }
  long length = 0;
  EXPECT_EQ(nullptr, kroRecordPruneRowTags(nullptr, &length));
  // A null text is told apart from an empty one, whose length is 0.
  EXPECT_EQ(-1, length);
  EXPECT_EQ(nullptr, kroRecordPruneRowTags(nullptr, nullptr));
}

}  // namespace
