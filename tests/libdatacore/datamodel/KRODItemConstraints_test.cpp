// Taxonomy paths and item constraints: their texts, failures and listing.
#include "libdatacore/datamodel/KRODItemConstraints.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRODTaxonomyPath.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestTables.h"

namespace {

// The atomic values of each conjunction.
std::vector<std::vector<std::string>> values(const KRODItemConstraints& c) {
  std::vector<std::vector<std::string>> out;
  // A null list counts as no conjunctions and compares equal to an empty one.
  if (c.disjunction == nullptr) return out;
  for (long i = 0; i < c.disjunction->numberOfElements(); ++i) {
    // Added before its constraints are read, so a conjunction without constraints still appears,
    // as an empty entry.
    out.emplace_back();
    const auto* conjunction = c.disjunction->get(i);
    for (long j = 0; j < conjunction->numberOfElements(); ++j) {
      // Slots must not be null here. Listing adds a null one but does not call this function.
      out.back().push_back(conjunction->get(j)->value);
    }
  }
  return out;
}

}  // namespace

TEST(KRODItemConstraints, ReadingTable) {
  KROTestMessages msgs;
  using Values = std::vector<std::vector<std::string>>;
  // The text is a sign, the number of conjunctions, then for each its own count and constraints. A
  // value runs to the end of its line, so "a b  " keeps its spaces. A negative first count reads
  // as none, but a negative count after conjunctions is an error. A conjunction is added once its
  // count is read: "conjunctions y" leaves nothing, while a missing value after equal leaves an
  // empty one. An unreadable sign leaves sign at 1.
  struct Case {
    const char* text;
    short rc;
    int sign;
    Values values;  // what was read, also after a failure
    long message;   // 0: none
  } cases[] = {
      {"+ 1\nconjunctions 2\nequal milk\nequal bread\n", 0, 1, {{"milk", "bread"}}, 0},
      {"- 0\n", 0, 0, {}, 0},
      {"+ -3\n", 0, 1, {}, 0},
      {"- 2 conjunctions 1 equal a b  \nconjunctions 0\n", 0, 0, {{"a b  "}, {}}, 0},
      {"+ 1\nconjunctions -1\n", -2, 1, {}, 2002},
      {"* 1\n", -2, 1, {}, 2002},
      {"+ x\n", -2, 1, {}, 2002},
      {"+ 2\nconjunctions 1\nequal a\nconjunction 1\n", -2, 1, {{"a"}}, 2001},
      {"+ 1\nconjunctions y\n", -2, 1, {}, 2002},
      {"+ 1\nconjunctions 2\nequal a\nless b\n", -2, 1, {{"a"}}, 2002},
      {"+ 1\nconjunctions 2\nequal a\n", -2, 1, {{"a"}}, 2002},  // no second keyword
      {"+ 1\nconjunctions 1\nequal", -2, 1, {{}}, 2006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    // 9 is not an expected result, so the constructor must set rc on success too.
    short rc = 9;
    KRODItemConstraints constraints(rc, in);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(constraints.sign, c.sign);
    EXPECT_EQ(values(constraints), c.values);
    const std::vector<long> numbers = KROTestMessages::numbers(msgs.take());
    if (c.message == 0) {
      EXPECT_TRUE(numbers.empty());
    } else {
      // Stops the test before front() is called on an empty vector, which is undefined. The first
      // message is compared; others may follow it.
      ASSERT_FALSE(numbers.empty());
      EXPECT_EQ(numbers.front(), c.message);
    }
  }
}

TEST(KRODItemConstraints, Listing) {
  KROTestMessages msgs;
  std::istringstream in("+ 2\nconjunctions 2\nequal milk\nequal bread \nconjunctions 0\n");
  short rc = 9;
  KRODItemConstraints constraints(rc, in);
  ASSERT_EQ(rc, 0);
  // The second conjunction was read with a count of 0, so this slot is its sole element.
  constraints.disjunction->get(1)->addAsLast(nullptr);  // an empty slot: an empty line
  testing::internal::CaptureStdout();
  constraints.show();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ItemConstraints: \n+ or\n    and\n      equal  milk\n      equal  bread \n"
            "    and\n\n");
  constraints.sign = 0;
  // Type 3 is not listed as equal but with a text that starts with unkno.
  constraints.disjunction->get(0)->get(0)->type = 3;
  testing::internal::CaptureStdout();
  constraints.show();
  // The first 42 characters are compared: 18 for the heading line, 5 for the sign line, 8 for the
  // and line, then 6 spaces and 5 letters of the type's text.
  EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 42),
            "ItemConstraints: \n- or\n    and\n      unkno");

  // A default object lists as positive, and show accepts it without any conjunctions.
  KRODItemConstraints empty;
  testing::internal::CaptureStdout();
  empty.show();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ItemConstraints: \n+ or\n");
}

TEST(KRODTaxonomyPath, ReadingTable) {
  KROTestMessages msgs;
  const std::string source = matrixDescription("TAXO", {"ITEM cat", "GROUP cat", "PRICE cont"},
                                               {{"milk", "dairy", "1"}});
  // Each path entry is a level and a field name, split by a space or a line break. A bad entry
  // adds to neither list: after "x GROUP" or the continuous PRICE, ITEM with level 1 remains. With
  // the huge count the read stops at the end of the text, keeping the one entry.
  struct Case {
    const char* text;
    short rc;
    std::vector<std::string> fields;
    std::vector<long> levels;
    long message;
  } cases[] = {
      {"taxonomy-path-fields 2\n1 ITEM\n2\nGROUP\n", 0, {"ITEM", "GROUP"}, {1, 2}, 0},
      {"taxonomy-path-fields 0\n", 0, {}, {}, 0},
      {"taxonomy-path-fields 2\n1 ITEM\nx GROUP\n", -2, {"ITEM"}, {1}, 2002},
      {"taxonomy-path-fields x\n", -2, {}, {}, 2002},
      {"taxonomy-fields 1\n", -2, {}, {}, 2001},
      {"taxonomy-path-fields 2\n1 ITEM\n2 PRICE\n", -2, {"ITEM"}, {1}, 2032},
      {"taxonomy-path-fields 1000000000000\n1 ITEM\n", -2, {"ITEM"}, {1}, 2002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The path section follows the description of its data source, from which its field names are
    // resolved.
    std::istringstream in(source + c.text);
    short rc = 9;
    KRODTaxonomyPath path(rc, in);
    EXPECT_EQ(rc, c.rc);
    std::vector<std::string> fields;
    std::vector<long> levels;
    if (path.pathFields != nullptr) {
      for (long i = 0; i < path.pathFields->numberOfElements(); ++i) {
        fields.push_back(path.pathFields->get(i)->name);
        // The two lists are parallel: index i in levels belongs to the field at i, so they have to
        // grow together.
        levels.push_back(path.levels->get(i));
      }
    }
    EXPECT_EQ(fields, c.fields);
    EXPECT_EQ(levels, c.levels);
    const std::vector<long> numbers = KROTestMessages::numbers(msgs.take());
    if (c.message == 0) {
      EXPECT_TRUE(numbers.empty());
    } else {
      ASSERT_FALSE(numbers.empty());
      EXPECT_EQ(numbers.front(), c.message);
    }
  }
}

TEST(KRODTaxonomyPath, AFailedDescriptionIsReturnedAsItIs) {
  KROTestMessages msgs;
  std::istringstream in("TAXO\ndatatype NOSUCH\n");
  short rc = 9;
  KRODTaxonomyPath path(rc, in);
  // The error code comes from the description's own read, so its sign is checked and not a fixed
  // value. The path section is not reached, and pathFields stays null.
  EXPECT_LT(rc, 0);
  EXPECT_EQ(path.pathFields, nullptr);
}
