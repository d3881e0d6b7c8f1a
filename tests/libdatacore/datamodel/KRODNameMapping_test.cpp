// Name mappings: section text, registry, the field reference of a
// parameter text, and the descriptions a field reads through its mapping.
// The registry is process-wide: each test registers names of its own.
#include "libdatacore/datamodel/KRODNameMapping.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestTables.h"

namespace {

// A table of codes and labels: CODE of the given type, LABEL categorical,
// AMOUNT continuous.
std::string table(const std::string& name, const std::string& codeType,
                  const std::vector<std::vector<std::string>>& rows) {
  return matrixDescription(name, {"CODE " + codeType, "LABEL cat", "AMOUNT cont"}, rows);
}

const std::vector<std::vector<std::string>> kNumbers = {
    {"1.5", "one and a half", "1"}, {"2", "two", "1"}, {"7", "seven", "1"}};
const std::vector<std::vector<std::string>> kWords = {
    {"a", "alpha", "1"}, {"b", "beta", "1"}};

// Reads a mapping; one that fails is deleted, one that succeeds stays
// registered for the process.
KRODNameMapping* define(const std::string& text, short& rc) {
  std::istringstream in(text);
  auto* m = new KRODNameMapping(rc, in);
  if (rc != 0) {
    delete m;
    return nullptr;
  }
  return m;
}

std::string keys(const std::string& argument, const std::string& description) {
  return "argument-field\n" + argument + "\ndescription-field\n" + description + "\n";
}

}  // namespace

TEST(KRODNameMapping, SectionTextAndItsFailures) {
  KROTestMessages msgs;
  struct Case {
    const char* name;
    std::string keys;
    short rc;
    long message;  // 0: none
  } cases[] = {
      {"NM_OK", keys("CODE", "LABEL"), 0, 0},
      {"NM_NOARG", "argument-fieldz\nCODE\n", -2, 2001},
      {"NM_UNKNOWNARG", keys("NOPE", "LABEL"), -2, 2010},
      {"NM_CONTARG", keys("AMOUNT", "LABEL"), -2, 2010},
      {"NM_NODESCR", "argument-field\nCODE\ndescription\nLABEL\n", -2, 2001},
      {"NM_NUMDESCR", keys("CODE", "CODE"), -2, 2032},
      {"NM_SHORT", "argument-field\n", -2, 2006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    short rc = 9;
    KRODNameMapping* m = define(table(c.name, "discr-num", kNumbers) + c.keys, rc);
    EXPECT_EQ(rc, c.rc);
    const std::vector<long> numbers = KROTestMessages::numbers(msgs.take());
    if (c.message != 0) {
      EXPECT_EQ(numbers, std::vector<long>{c.message});
      EXPECT_EQ(KRODNameMapping::get(c.name), nullptr);
    } else {
      EXPECT_TRUE(numbers.empty());
      EXPECT_EQ(KRODNameMapping::get(c.name), m);
      ASSERT_NE(m, nullptr);
      EXPECT_STREQ(m->argumentField->name, "CODE");
      EXPECT_STREQ(m->descriptionField->name, "LABEL");
    }
  }
}

TEST(KRODNameMapping, SecondMappingOfOneSourceFailsAndTheFirstStays) {
  KROTestMessages msgs;
  short rc = 9;
  KRODNameMapping* first = define(table("NM_TWICE", "cat", kWords) + keys("CODE", "LABEL"), rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(define(table("NM_TWICE", "cat", kWords) + keys("LABEL", "CODE"), rc), nullptr);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(KROTestMessages::numbers(msgs.take()), std::vector<long>{2014});
  EXPECT_EQ(KRODNameMapping::get("NM_TWICE"), first);
  EXPECT_EQ(KRODNameMapping::get(nullptr), nullptr);
}

TEST(KRODNameMapping, GettersGiveTheArgumentFieldByKind) {
  KROTestMessages msgs;
  short rc = 9;
  KRODNameMapping* numeric = define(table("NM_GETNUM", "discr-num", kNumbers) + keys("CODE", "LABEL"), rc);
  ASSERT_EQ(rc, 0);
  KRODNameMapping* text = define(table("NM_GETCAT", "cat", kWords) + keys("CODE", "LABEL"), rc);
  ASSERT_EQ(rc, 0);

  KRODataInput* input = nullptr;
  const KROCategoricalField* argument = reinterpret_cast<const KROCategoricalField*>(1);
  const KROCategoricalField* description = nullptr;
  numeric->get(input, argument, description);
  EXPECT_EQ(input, numeric->dataInput);
  EXPECT_EQ(argument, nullptr);  // discrete numeric: not categorical
  EXPECT_EQ(description, numeric->descriptionField);
  text->get(input, argument, description);
  EXPECT_EQ(argument, text->argumentField);

  // The name form yields the argument field whatever its kind.
  const KROField* any = nullptr;
  EXPECT_EQ(kroGetNameMapping("NM_GETNUM", input, any, description), 1);
  EXPECT_EQ(any, numeric->argumentField);
  EXPECT_EQ(kroGetNameMapping("NM_NONE", input, any, description), 0);
  EXPECT_EQ(any, numeric->argumentField);  // untouched
  EXPECT_EQ(kroNameMappingArgumentType("NM_GETNUM"), KRO_DATA_REAL);
  EXPECT_EQ(kroNameMappingArgumentType("NM_GETCAT"), KRO_DATA_STRING);
  EXPECT_EQ(kroNameMappingArgumentType("NM_NONE"), -1);
}

TEST(KRODNameMapping, FieldReference) {
  KROTestMessages msgs;
  short rc = 9;
  ASSERT_NE(define(table("NM_REFNUM", "discr-num", kNumbers) + keys("CODE", "LABEL"), rc), nullptr);
  ASSERT_NE(define(table("NM_REFCAT", "cat", kWords) + keys("CODE", "LABEL"), rc), nullptr);
  struct Case {
    const char* text;
    KRO_FieldDataType type;
    short rc;
    const char* name;  // null: none
    long message;
  } cases[] = {
      {"NEXT\n", KRO_DATA_REAL, 0, nullptr, 0},
      {"name-mapping NM_REFNUM\nNEXT\n", KRO_DATA_REAL, 0, "NM_REFNUM", 0},
      {"name-mapping\n\n  NM_REFCAT  \nNEXT\n", KRO_DATA_STRING, 0, "NM_REFCAT", 0},
      {"name-mapping NM_REFCAT\n", KRO_DATA_REAL, -2, "NM_REFCAT", 2031},
      {"name-mapping NM_MISSING\n", KRO_DATA_STRING, -2, "NM_MISSING", 2018},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    char* name = reinterpret_cast<char*>(1);
    EXPECT_EQ(kroGetNameMapping(in, "F", c.type, name), c.rc);
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      EXPECT_STREQ(name, c.name);
    }
    delete[] name;
    const std::vector<long> numbers = KROTestMessages::numbers(msgs.take());
    EXPECT_EQ(numbers, c.message ? std::vector<long>{c.message} : std::vector<long>{});
    if (c.rc == 0) {
      EXPECT_STREQ(KROBuffer::nextToken(in), "NEXT");  // the next reader's token
    }
  }
}

// A numeric field whose fixed values 1.5 and 2 get their descriptions from
// the mapping, matched by value, and reads its reference back.
TEST(KRODNameMapping, NumericFieldDescriptionsComeFromTheMapping) {
  KROTestMessages msgs;
  short rc = 9;
  ASSERT_NE(define(table("NM_NUMF", "discr-num", kNumbers) + keys("CODE", "LABEL"), rc), nullptr);
  std::istringstream in("value-range 2\n1.5\n2\nname-mapping NM_NUMF\n");
  KRONumericField field(rc, in, "F", KRO_FIELD_DISCRETE_NUMERIC, nullptr);
  ASSERT_EQ(rc, 0);
  EXPECT_STREQ(field.nameMappingName, "NM_NUMF");
  std::ostringstream text;
  field.writeFieldParFormat(text, 0);
  EXPECT_NE(text.str().find("name-mapping NM_NUMF\n"), std::string::npos);

  EXPECT_STREQ(field.getDescriptionOfIndex(0), "one and a half");
  EXPECT_STREQ(field.getDescriptionOfIndex(1), "two");
  EXPECT_EQ(field.numberOfValues(), 2);  // the fixed table keeps out 7
  EXPECT_EQ(msgs.take(), "");
}

// A field of one value: the mapping defines its values, the old value
// joins them after the mapping's and keeps its count.
TEST(KRODNameMapping, SingleValueJoinsTheMappingsValuesWithItsFrequency) {
  KROTestMessages msgs;
  short rc = 9;
  ASSERT_NE(define(table("NM_ONE", "cat", kWords) + keys("CODE", "LABEL"), rc), nullptr);
  KROCategoricalField field("F", 10, KRO_FIELD_CATEGORICAL);
  field.allValuesValid = 0;
  field.nameMappingName = new char[7];
  std::snprintf(field.nameMappingName, 7, "NM_ONE");
  field.initStatistics();
  field.setValue("x");
  for (int i = 0; i < 3; ++i) field.updateStatistics();
  const long stable = field.getStableIndex();

  KROArray<char*>* all = field.getAllDescriptions();
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->numberOfElements(), 3);
  EXPECT_STREQ(all->get(0), "alpha");
  EXPECT_STREQ(all->get(1), "beta");
  EXPECT_STREQ(all->get(2), "x");  // no description: its text
  for (long i = 0; i < 3; ++i) delete[] all->get(i);
  delete all;
  EXPECT_EQ(field.valueTable->lookup("x"), 2);
  EXPECT_EQ(field.discreteStatistics->frequencies->get(2), 3);
  EXPECT_EQ(field.discreteStatistics->frequencies->get(0), 0);
  EXPECT_EQ(field.indexMap[stable], 2);  // stable index follows the new table
  EXPECT_EQ(msgs.take(), "");
}

// Without values the mapping defines a numeric field's values by their real
// value; an unknown mapping is a warning and leaves the field as it was.
TEST(KRODNameMapping, EmptyNumericTableAndUnknownMapping) {
  KROTestMessages msgs;
  short rc = 9;
  ASSERT_NE(define(table("NM_EMPTY", "discr-num", kNumbers) + keys("CODE", "LABEL"), rc), nullptr);
  KRONumericField field("F", 10, KRO_FIELD_DISCRETE_NUMERIC);
  field.nameMappingName = new char[9];
  std::snprintf(field.nameMappingName, 9, "NM_EMPTY");
  EXPECT_STREQ(field.getDescriptionOfIndex(0), "one and a half");
  EXPECT_EQ(field.numberOfValues(), 3);
  EXPECT_STREQ(field.getDescriptionOfIndex(field.valueTable->lookup(7.0)), "seven");

  KRONumericField lost("G", 10, KRO_FIELD_DISCRETE_NUMERIC);
  lost.nameMappingName = new char[8];
  std::snprintf(lost.nameMappingName, 8, "NM_LOST");
  EXPECT_EQ(lost.getAllDescriptionsOnly(), nullptr);
  EXPECT_EQ(lost.nameMappingUsable, 0);
  EXPECT_EQ(KROTestMessages::numbers(msgs.take()), std::vector<long>{2018});
}
