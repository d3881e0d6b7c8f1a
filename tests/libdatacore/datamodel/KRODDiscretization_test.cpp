// Discretizations (their section text and registry) and the discretization
// term that reads one into an interval table. The registry is process-wide:
// each test registers names of its own.
#include "libdatacore/datamodel/KRODDiscretization.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRODiscrTerm.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestSource.h"
#include "tests/support/KROTestTables.h"

namespace {

// Builds discretization sections as text, registers them by name, and checks the interval tables
// that discr terms make from them. A test passes section() to define(), then readTerm() reads a
// term that finds the discretization by its name, so the definition has to come first. The
// argument is set by writing value and valid of field X in Input, and eval then looks up its
// interval. Failures show as rc -2 plus the message numbers taken from KROTestMessages.
const std::string kKeys =
    "boundary-field\nBOUND\ninterval-flag-field\nFLAG\nvalue-field\nVALUE\n";

// The section of a discretization over a matrix of (boundary, flag, value)
// rows; valueType is the value field's type keyword.
std::string section(const std::string& name, const std::vector<std::vector<std::string>>& rows,
                    const std::string& valueType = "cat") {
  // The keys come after the table description because they refer to its fields by name.
  return matrixDescription(name, {"BOUND cont", "FLAG cat", "VALUE " + valueType}, rows) + kKeys;
}

// Reads and registers a discretization; the registry keeps it.
KRODDiscretization* define(const std::string& text, short& rc) {
  std::istringstream in(text);
  auto* d = new KRODDiscretization(rc, in);
  // A failed read is not kept by the registry, so it is deleted here and rc alone carries the
  // result. A successful one must stay alive, since terms find it by name later.
  if (rc != 0) {
    delete d;
    return nullptr;
  }
  return d;
}

// The records of the interval example: 1 "<" a, 1 b (a repeated
// boundary), 5 c, no boundary d.
const std::vector<std::vector<std::string>> kBands = {
    {"1", "<", "a"}, {"1", "", "b"}, {"5", "", "c"}, {"", "", "d"}};

// A data source with one numeric field X. Tests write x->value and x->valid directly in place of
// reading records.
struct Input {
  Input() {
    x = source.numeric("X");
    // The first test sets valid to 0 and expects no interval, so X must not be declared as having
    // valid values throughout.
    x->allValuesValid = 0;
  }
  KROTestSource source;
  KRONumericField* x;
};

// T has to fit the data type of the field type: char* for categorical, double for continuous. The
// term reads its argument from input at each eval, so input must outlive the returned term.
template <class T>
std::unique_ptr<KROTerm<T>> readTerm(const std::string& text, Input& input, short& rc,
                                     KRO_FieldType type = KRO_FIELD_CATEGORICAL,
                                     KRO_Cardinality cardinality = KRO_CARD_SINGLE) {
  std::istringstream in(text);
  // Starts as null so that a read that fails without setting it returns an empty pointer.
  KROTerm<T>* term = nullptr;
  rc = KROTerm<T>::readTerm(in, "BAND", type, cardinality, &input.source, term);
  return std::unique_ptr<KROTerm<T>>(term);
}

}  // namespace

TEST(KRODDiscretization, IntervalsFromTheRecords) {
  KROTestMessages messages;
  short rc = -9;
  ASSERT_NE(define(section("BANDS1", kBands), rc), nullptr);
  Input input;
  // The term text is the keyword, the discretization's name and the argument. F before a name
  // means a field, so FX is field X; C starts a constant.
  auto term = readTerm<char*>("discr\nBANDS1\nFX\n", input, rc);
  ASSERT_EQ(rc, 0);
  ASSERT_NE(term, nullptr);
  // nbIntervals and width are read through the derived type. The cast is valid because the text
  // begins with discr.
  auto* d = static_cast<KRODiscrTerm<char*>*>(term.get());
  EXPECT_EQ(d->nbIntervals, 3);
  EXPECT_EQ(d->width, 1);

  // The flag "<" leaves the boundary out of its interval: 0.5 gives a, but 1.0 already belongs to
  // the next one. The second record for 1 is dropped, so 1.0 gives c and not b. Without a flag the
  // boundary is included, so 5.0 is still c, and 7.0 falls to the record without a boundary, d.
  struct Case {
    double x;
    const char* value;
  } cases[] = {{0.5, "a"}, {1.0, "c"}, {1.5, "c"}, {5.0, "c"}, {7.0, "d"}, {-1e300, "a"}};
  for (const Case& c : cases) {
    input.x->value = c.x;
    input.x->valid = 1;
    char* value = nullptr;
    EXPECT_EQ(term->eval(value, KRO_STATE_EVALUATE), 1) << c.x;
    EXPECT_STREQ(value, c.value) << c.x;
  }
  // An invalid argument has no interval.
  input.x->value = 0.5;
  input.x->valid = 0;
  char* value = nullptr;
  // A result of 0 still writes value: it becomes an empty string, not the null it started with.
  EXPECT_EQ(term->eval(value, KRO_STATE_EVALUATE), 0);
  EXPECT_STREQ(value, "");
  // Finding no interval is a normal result and issues no message.
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

// The last interval ends at 5, inclusive. With no record lacking a boundary, 7.0 has no interval
// and is treated like an invalid argument.
TEST(KRODDiscretization, WithoutARecordBeyondTheLastBoundary) {
  KROTestMessages messages;
  short rc = -9;
  ASSERT_NE(define(section("BANDS2", {{"1", "<", "a"}, {"5", "", "c"}}), rc), nullptr);
  Input input;
  auto term = readTerm<char*>("discr\nBANDS2\nFX\n", input, rc);
  ASSERT_EQ(rc, 0);
  input.x->value = 7.0;
  input.x->valid = 1;
  char* value = nullptr;
  EXPECT_EQ(term->eval(value, KRO_STATE_EVALUATE), 0);
  EXPECT_STREQ(value, "");
  input.x->value = 5.0;
  EXPECT_EQ(term->eval(value, KRO_STATE_EVALUATE), 1);
  EXPECT_STREQ(value, "c");
}

TEST(KRODDiscretization, RealValuesAndAnIntervalWithoutAValidValue) {
  KROTestMessages messages;
  short rc = -9;
  // Unordered records: the table is sorted; the interval of 20 has no value.
  ASSERT_NE(define(section("BANDS3", {{"30", "<", "3"}, {"10", "", "1"}, {"20", "", ""}, {"", "", "4"}},
                           "cont"),
                   rc),
            nullptr);
  Input input;
  auto term = readTerm<double>("discr\nBANDS3\nFX\n", input, rc, KRO_FIELD_CONTINUOUS);
  ASSERT_EQ(rc, 0);
  // Sorted, the intervals are up to 10, above 10 to 20, above 20 to below 30, and from 30 on. So
  // 15.0 finds the interval without a value and gives 0, while 29.9 gives 3 and 30.0, excluded by
  // "<", gives 4.
  struct Case {
    double x;
    int valid;
    double value;
  } cases[] = {{10.0, 1, 1.0}, {15.0, 0, 0.0}, {29.9, 1, 3.0}, {30.0, 1, 4.0}};
  for (const Case& c : cases) {
    input.x->value = c.x;
    input.x->valid = 1;
    // -1.0 is no expected value, so the 0.0 for an invalid result must come from eval.
    double value = -1.0;
    EXPECT_EQ(term->eval(value, KRO_STATE_EVALUATE), c.valid) << c.x;
    EXPECT_EQ(value, c.value) << c.x;
  }
  // A numeric constant is an argument too.
  auto constant = readTerm<double>("discr\nBANDS3\nCcont 25\n", input, rc, KRO_FIELD_CONTINUOUS);
  ASSERT_EQ(rc, 0);
  // X still holds 30.0 from the loop, which would give 4. The constant 25 lies between 20 and 30
  // and gives 3.
  double value = 0.0;
  EXPECT_EQ(constant->eval(value, KRO_STATE_EVALUATE), 1);
  EXPECT_EQ(value, 3.0);
}

TEST(KRODDiscretization, SectionErrors) {
  KROTestMessages messages;
  const std::string table = matrixDescription("BADTABLE", {"BOUND cont", "FLAG cat", "VALUE cat"},
                                              {{"1", "", "a"}});
  // The last three cases are an unknown field name, the value keyword where the flag's is
  // expected, and a text that ends before the value field's name.
  struct Case {
    std::string keys;
    long message;
  } cases[] = {
      // The boundary names a categorical field.
      {"boundary-field\nFLAG\ninterval-flag-field\nFLAG\nvalue-field\nVALUE\n", 2163},
      // The flag names a numeric field.
      {"boundary-field\nBOUND\ninterval-flag-field\nBOUND\nvalue-field\nVALUE\n", 2032},
      {"boundary-field\nBOUND\ninterval-flag-field\nFLAG\nvalue-field\nNONE\n", 2009},
      {"boundary-field\nBOUND\nvalue-field\nVALUE\n", 2001},
      {"boundary-field\nBOUND\ninterval-flag-field\nFLAG\nvalue-field\n", 2006},
  };
  for (const Case& c : cases) {
    short rc = -9;
    std::istringstream in(table + c.keys);
    KRODDiscretization d(rc, in);
    EXPECT_EQ(rc, -2) << c.keys;
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{c.message}) << c.keys;
    // The next case uses the same name again, so a failed read must leave nothing registered;
    // otherwise it would fail as a duplicate.
    EXPECT_EQ(KRODDiscretization::get("BADTABLE"), nullptr);
  }
}

TEST(KRODDiscretization, ASecondDefinitionOfANameFailsAndTheFirstStays) {
  KROTestMessages messages;
  short rc = -9;
  KRODDiscretization* first = define(section("TWICE", {{"1", "", "first"}}), rc);
  ASSERT_NE(first, nullptr);
  std::istringstream in(section("TWICE", {{"1", "", "second"}}));
  KRODDiscretization second(rc, in);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2013});
  EXPECT_EQ(KRODDiscretization::get("TWICE"), first);

  // Both definitions have one interval, up to 1, so the text found for 0.0 tells which records the
  // name leads to.
  Input input;
  auto term = readTerm<char*>("discr\nTWICE\nFX\n", input, rc);
  ASSERT_EQ(rc, 0);
  input.x->value = 0.0;
  input.x->valid = 1;
  char* value = nullptr;
  EXPECT_EQ(term->eval(value, KRO_STATE_EVALUATE), 1);
  EXPECT_STREQ(value, "first");
}

TEST(KRODDiscretization, LookupOfAnUnregisteredNameLeavesTheOutputs) {
  // Made-up, distinct addresses that are compared but not dereferenced, so a write to one of the
  // outputs is noticed.
  KRODataInput* input = reinterpret_cast<KRODataInput*>(0x10);
  const KRONumericField* boundary = reinterpret_cast<const KRONumericField*>(0x20);
  const KROCategoricalField* flag = reinterpret_cast<const KROCategoricalField*>(0x30);
  const KROField* value = reinterpret_cast<const KROField*>(0x40);
  EXPECT_EQ(kroGetDiscretization("NOT-REGISTERED", input, boundary, flag, value), 0);
  EXPECT_EQ(input, reinterpret_cast<KRODataInput*>(0x10));
  EXPECT_EQ(boundary, reinterpret_cast<const KRONumericField*>(0x20));
  EXPECT_EQ(flag, reinterpret_cast<const KROCategoricalField*>(0x30));
  EXPECT_EQ(value, reinterpret_cast<const KROField*>(0x40));
  EXPECT_EQ(KRODDiscretization::get(nullptr), nullptr);
}

TEST(KRODDiscretization, TermErrors) {
  KROTestMessages messages;
  short rc = -9;
  ASSERT_NE(define(section("TERMBANDS", kBands), rc), nullptr);
  // A discretization whose data file is missing: registered, but it
  // cannot be opened.
  ASSERT_NE(define("GONE\ndatatype ZUVFILE\ndatafiles 1\n/nonexistent/kro/bands\nrecllen 8\n"
                   "datafields 3\nBOUND\ncont single 1 1 3\nFLAG\ncat single 1 4 4\n"
                   "VALUE\ncat single 1 5 7\ncomputed-fields 0\nrecord-filter-disjunctions 0\n" +
                       kKeys,
                   rc),
            nullptr);

  Input input;
  input.source.categorical("CITY");
  KRONumericField* many = input.source.numeric("MANY");
  many->cardinality = KRO_CARD_MULTIPLE;
  // 2163 stands for an argument that is not numeric, be it field or constant. MANY fails for its
  // multiple cardinality, and the fifth case because TERMBANDS has categorical values but a
  // continuous result is asked for. GONE gives two messages, in this order. The keyword is
  // case-sensitive.
  struct Case {
    const char* text;
    KRO_FieldType type;
    std::vector<long> messages;
  } cases[] = {
      {"discr\nNOBANDS\nFX\n", KRO_FIELD_CATEGORICAL, {2017}},
      {"discr\nTERMBANDS\nFCITY\n", KRO_FIELD_CATEGORICAL, {2163}},
      {"discr\nTERMBANDS\nCcat x\n", KRO_FIELD_CATEGORICAL, {2163}},
      {"discr\nTERMBANDS\nFMANY\n", KRO_FIELD_CATEGORICAL, {2034}},
      {"discr\nTERMBANDS\nFX\n", KRO_FIELD_CONTINUOUS, {2035}},
      {"discr\nTERMBANDS\n", KRO_FIELD_CATEGORICAL, {2006}},
      {"discr\nGONE\nFX\n", KRO_FIELD_CATEGORICAL, {2000, 2030}},
      {"Discr\nTERMBANDS\nFX\n", KRO_FIELD_CATEGORICAL, {2002}},
  };
  for (const Case& c : cases) {
    // This flag is static and outlives the stream of a case, so it is cleared to keep a failed
    // read from affecting the next one.
    KROBuffer::cvTokenInAuxBuffer = 0;
    // The template argument is fixed at compile time, so each data type needs its own call.
    if (KROGeneralField::fieldTypeToDataType(c.type) == KRO_DATA_REAL) {
      auto term = readTerm<double>(c.text, input, rc, c.type);
      EXPECT_EQ(term, nullptr) << c.text;
    } else {
      auto term = readTerm<char*>(c.text, input, rc, c.type);
      EXPECT_EQ(term, nullptr) << c.text;
    }
    EXPECT_EQ(rc, -2) << c.text;
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), c.messages) << c.text;
  }
}
