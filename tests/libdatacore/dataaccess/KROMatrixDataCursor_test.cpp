// The matrix cursor: rows as records, column fields with their widths, a
// record filter, skipping, rewinding, and the errors of its description.
#include "libdatacore/dataaccess/KROMatrixDataCursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KRORecordFilter.h"
#include "tests/libdatacore/dataaccess/KROCursorTestSupport.h"
#include "tests/support/KROTestMessages.h"

namespace {

// Three rows of CITY and AGE; the first city has trailing blanks, the last
// is blank.
const std::string kMatrix =
    "3 2 0\n"
    "Berlin   \n"
    "25\n"
    "Paris\n"
    "30\n"
    "   \n"
    " 7\n";

// Column numbers count from 1: "single 1" takes the first cell of a row and "single 2" the second,
// so the cells "Paris" and "30" give CITY Paris and AGE 30.
const std::string kFields =
    "datafields 2\n"
    "CITY\n"
    "cat single 1\n"
    "AGE\n"
    "cont single 2\n";

// The stream ends with this function while the tests read the rows later, so the constructor has
// to take in the whole text before it returns. rc receives its code.
std::unique_ptr<KROMatrixDataCursor> make(const std::string& text, short& rc) {
  std::istringstream in(text);
  return std::make_unique<KROMatrixDataCursor>(rc, in, "TABLE", KRO_CURSOR_AUXILIARY);
}

// Passes every record whose field does not hold the text.
class RejectText : public KRORecordFilter {
 public:
  // Both pointers are borrowed: the field and the text must outlive the filter.
  RejectText(const KROCategoricalField* field, const char* text) : field_(field), text_(text) {}
  // A blank cell gives a null value, which is tested before strcmp and passes. That is why the row
  // "7|-" survives the filter on Paris.
  int eval() override {
    const char* v = field_->getStringValue();
    return v == nullptr || std::strcmp(v, text_) != 0;
  }

 private:
  const KROCategoricalField* field_;
  const char* text_;
};

}  // namespace

TEST(KROMatrixDataCursor, RowsAreRecords) {
  KROTestMessages messages;
  short rc = -9;
  auto c = make(kMatrix + kFields, rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(c->getInputType(), KRO_INPUT_MATRIX);
  EXPECT_EQ(c->getBaseTableType(), KRO_BASE_MATRIX);
  EXPECT_EQ(c->getInputSize(), 3);
  EXPECT_EQ(c->allFields->numberOfElements(), 0);
  ASSERT_EQ(c->categoricalFields->numberOfElements(), 1);
  // The width counts trailing blanks: "Berlin" and three blanks make 9, though the value is read
  // as "Berlin".
  EXPECT_EQ(c->categoricalFields->get(0)->getFieldWidth(), 9);
  EXPECT_EQ(c->numericFields->get(0)->getFieldWidth(), 2);

  ASSERT_EQ(c->open(), 0);
  const std::vector<std::string> all = {"25|Berlin", "30|Paris", "7|-"};
  EXPECT_EQ(readAll(*c), all);
  EXPECT_EQ(c->getState(), KRO_INPUT_END_OF_DATA);
  ASSERT_EQ(c->rewind(), 0);
  EXPECT_EQ(readAll(*c), all);

  // Skipping beyond the last row fails and changes nothing.
  ASSERT_EQ(c->rewind(), 0);
  EXPECT_FALSE(c->skipRecord(4));
  EXPECT_EQ(c->getState(), KRO_INPUT_OPEN);
  // Two of the three rows are passed over, so reading goes on at the last one. Had the failed skip
  // moved the cursor, that row would be missed.
  EXPECT_TRUE(c->skipRecord(2));
  EXPECT_EQ(readAll(*c), std::vector<std::string>{"7|-"});
  c->close();
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROMatrixDataCursor, AFilterRejectingARow) {
  KROTestMessages messages;
  short rc = -9;
  auto c = make(kMatrix + kFields, rc);
  ASSERT_EQ(rc, 0);
  // The filter looks at the cursor's own field, whose value changes with the current row, so it
  // can be made only once the cursor exists.
  c->recordFilter = new RejectText(c->categoricalFields->get(0), "Paris");
  ASSERT_EQ(c->open(), 0);
  EXPECT_EQ(readAll(*c), (std::vector<std::string>{"25|Berlin", "7|-"}));
  EXPECT_EQ(c->getState(), KRO_INPUT_END_OF_DATA);
}

TEST(KROMatrixDataCursor, DescriptionErrors) {
  KROTestMessages messages;
  // The numbers are compared in the order written: cells that end early give 2006, then 1003. The
  // first text has 2 rows of 3 columns, hence six cells ahead of its description, and asks for
  // column 9.
  struct Case {
    std::string text;
    std::vector<long> messages;
    const char* shown;
  } cases[] = {
      {"2 3 0\na\nb\nc\nd\ne\nf\ndatafields 1\nX\ncat single 9\n", {2086},
       "Field X: column 9 is not a column of the matrix, which has 3 columns."},
      {kMatrix + "datafields 1\nX\ncat single 0\n", {2086}, "column 0"},
      {"0 2 0\ndatafields 0\n", {1030}, ""},
      {"2 2 0\na\nb\n", {2006, 1003}, ""},  // the cells end early
      {kMatrix + "fields 1\n", {2001}, ""},
      {kMatrix + "datafields 1\nX\ncategorical single 1\n", {2002}, ""},
      {kMatrix + "datafields 2\nX\ncat single 1\n", {2006}, ""},
  };
  for (const Case& k : cases) {
    short rc = -9;
    auto c = make(k.text, rc);
    EXPECT_EQ(rc, -2) << k.text;
    const std::string text = messages.take();
    EXPECT_EQ(KROTestMessages::numbers(text), k.messages) << k.text;
    EXPECT_NE(text.find(k.shown), std::string::npos) << text;
  }
  short rc = -9;
  // A description without fields is valid, and the size still counts the 3 rows.
  auto none = make(kMatrix + "datafields 0\n", rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(none->getInputSize(), 3);
  KROMatrixDataCursor empty;
  EXPECT_EQ(empty.getBaseTableType(), KRO_BASE_MATRIX);
  EXPECT_EQ(empty.getInputSize(), 0);
}
