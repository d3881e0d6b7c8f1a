// Value mappings (section text, registry, loading, combined keys, lookups)
// and the value-mapping term. The registry is process-wide: each test
// registers names of its own.
#include "libdatacore/datamodel/KRODValueMapping.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/datamodel/KROValueMappingTerm.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "tests/libdatacore/dataaccess/KROCursorTestSupport.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestSource.h"
#include "tests/support/KROTestTables.h"

namespace {

// The keys of a mapping section: its argument fields and its value field.
std::string keys(const std::vector<std::string>& arguments, const std::string& value) {
  // The count tells the reader how many names follow. For argument K and value V the text is
  // "argument-fields 1", "K", "value-field", "V", each on its own line.
  std::string text = "argument-fields " + std::to_string(arguments.size()) + "\n";
  for (const std::string& a : arguments) text += a + "\n";
  return text + "value-field\n" + value + "\n";
}

// Reads and registers a mapping; the registry keeps it.
KRODValueMapping* define(const std::string& text, short& rc) {
  std::istringstream in(text);
  // The constructor both reads and registers. With rc 0 the caller must not delete the mapping; a
  // failed one is not in the registry and is deleted here.
  auto* m = new KRODValueMapping(rc, in);
  if (rc != 0) {
    delete m;
    return nullptr;
  }
  return m;
}

// Countries and regions of two values each, mapped to codes.
const std::vector<std::vector<std::string>> kCodes = {
    {"de", "north", "DN"}, {"de", "south", "DS"}, {"fr", "north", "FN"}};

// The order of the argument fields matters: COUNTRY comes first and becomes the more significant
// digit of the combined key.
std::string codesSection(const std::string& name) {
  return matrixDescription(name, {"COUNTRY cat", "REGION cat", "CODE cat"}, kCodes) +
         keys({"COUNTRY", "REGION"}, "CODE");
}

// The record the terms see: two categorical fields.
struct Input {
  // The tests set the values by hand instead of reading records. Term texts name these fields with
  // a leading F, as in FC and FR.
  Input() {
    country = source.categorical("C");
    region = source.categorical("R");
    source.allValuesAreValid(0);
  }
  void set(const char* c, const char* r) {
    country->setValue(c);
    region->setValue(r);
  }
  KROTestSource source;
  KROCategoricalField* country;
  KROCategoricalField* region;
};

// rc is 0 when this reading also loaded the mapping, 1 when the mapping was loaded before, and -2
// on failure, in which case the returned pointer is empty.
template <class T>
std::unique_ptr<KROTerm<T>> readTerm(const std::string& text, KRODataInput* input, short& rc,
                                     KRO_FieldType type = KRO_FIELD_CATEGORICAL,
                                     KRO_Cardinality cardinality = KRO_CARD_SINGLE) {
  std::istringstream in(text);
  KROTerm<T>* term = nullptr;
  rc = KROTerm<T>::readTerm(in, "MAPPED", type, cardinality, input, term);
  return std::unique_ptr<KROTerm<T>>(term);
}

}  // namespace

TEST(KRODValueMapping, TwoArgumentFieldsMakeMixedRadixKeys) {
  KROTestMessages messages;
  short rc = -9;
  KRODValueMapping* m = define(codesSection("CODES2"), rc);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->status, 0);
  EXPECT_EQ(m->indexOfAllArgValues(0, nullptr), -1);  // not loaded yet
  ASSERT_EQ(m->initialize("CODES2"), 0);
  ASSERT_EQ(m->radices->numberOfElements(), 2);
  // Each radix is the number of known values plus one, here 2 + 1. The extra digit stands for a
  // value the mapping does not know.
  EXPECT_EQ(m->radices->get(0), 3);
  EXPECT_EQ(m->radices->get(1), 3);
  // Only combinations that occur in the table get an entry, so there are 3 keys and not 3 * 3 = 9.
  EXPECT_EQ(m->keyTable.numberOfKeys(), 3);

  Input input;
  const KROField* fields[] = {input.country, input.region};
  struct Case {
    const char* country;
    const char* region;
    long key;
    const char* code;  // null: not found
  } cases[] = {
      {"de", "north", 0, "DN"},  {"de", "south", 1, "DS"}, {"fr", "north", 3, "FN"},
      {"fr", "south", 4, nullptr}, {"de", "west", 2, nullptr}, {"it", "north", 6, nullptr},
  };
  // The key is the country index * 3 + the region index, with de and north as 0, fr and south as
  // 1, and an unknown value as 2. So fr with south gives 1 * 3 + 1 = 4, which is a proper key
  // without an entry, and it with north gives 2 * 3 + 0 = 6.
  for (const Case& c : cases) {
    input.set(c.country, c.region);
    EXPECT_EQ(m->indexOfAllArgValues(2, fields), c.key) << c.country << c.region;
    // A known starting text makes it visible that a lookup without a hit leaves the pointer alone.
    char* value = const_cast<char*>("untouched");
    const long v = kroVmpEvalCurrentRecord(*m, 2, fields, value);
    if (c.code == nullptr) {
      EXPECT_EQ(v, KRODValueMapping::cvNotFound);
      EXPECT_STREQ(value, "untouched");
    } else {
      EXPECT_GE(v, 0);
      EXPECT_STREQ(value, c.code);
    }
  }
  // No fields means no digits to add up, hence 0. Before loading, a count of 0 gave -1 instead.
  EXPECT_EQ(m->indexOfAllArgValues(0, fields), 0);

  // A term with a default yields it for a combination the mapping lacks;
  // without one the result is invalid and the value stays.
  auto withDefault = readTerm<char*>("value\nCODES2\ndefault-value\n  unknown code  \nFC\nFR\n",
                                     &input.source, rc);
  ASSERT_EQ(rc, 1);  // the mapping was loaded before
  ASSERT_NE(withDefault, nullptr);
  // The blanks around the default line are cut first, which leaves the 12 characters of "unknown
  // code". The codes themselves have only 2.
  EXPECT_EQ(withDefault->width, 12);  // the default line is longer than the codes
  auto plain = readTerm<char*>("value\nCODES2\nFC\nFR\n", &input.source, rc);
  ASSERT_EQ(rc, 1);
  input.set("de", "west");
  char* value = nullptr;
  // A default counts as a valid result, so the term returns 1 and its caller cannot tell it from a
  // mapped value.
  EXPECT_EQ(withDefault->eval(value, KRO_STATE_EVALUATE), 1);
  EXPECT_STREQ(value, "unknown code");
  value = const_cast<char*>("untouched");
  EXPECT_EQ(plain->eval(value, KRO_STATE_EVALUATE), 0);
  EXPECT_STREQ(value, "untouched");
  input.set("fr", "north");
  EXPECT_EQ(plain->eval(value, KRO_STATE_EVALUATE), 1);
  EXPECT_STREQ(value, "FN");
  // A missing argument value is one the mapping does not know.
  input.set(nullptr, "north");
  EXPECT_EQ(withDefault->eval(value, KRO_STATE_EVALUATE), 1);
  EXPECT_STREQ(value, "unknown code");
  // Unknown combinations are an ordinary outcome and must not produce messages.
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KRODValueMapping, OneArgumentFieldUsesTheIndexAsKey) {
  KROTestMessages messages;
  short rc = -9;
  KRODValueMapping* m =
      define(matrixDescription("ONEARG", {"K cat", "V cat"}, {{"a", "1"}, {"b", "2"}}) +
                 keys({"K"}, "V"),
             rc);
  ASSERT_NE(m, nullptr);
  Input input;
  // No initialize call is needed before this: reading a term loads the mapping it names, and rc 0
  // shows that it happened here.
  auto term = readTerm<char*>("value\nONEARG\nFC\n", &input.source, rc);
  ASSERT_EQ(rc, 0);
  // With a single argument field the value's index already is the key, so the key table stays
  // empty.
  EXPECT_EQ(m->keyTable.numberOfKeys(), 0);
  const KROField* fields[] = {input.country};
  input.country->setValue("b");
  EXPECT_EQ(m->indexOfAllArgValues(1, fields), 1);
  input.country->setValue("z");
  // The values a and b have the indexes 0 and 1 and the radix is 3, so the unknown z gets 2.
  EXPECT_EQ(m->indexOfAllArgValues(1, fields), 2);  // radix - 1
  char* value = nullptr;
  EXPECT_EQ(m->evalCurrentRecord(1, fields, value), KRODValueMapping::cvNotFound);
  EXPECT_EQ(term->eval(value, KRO_STATE_EVALUATE), 0);
  // More fields than the mapping has give no key.
  EXPECT_EQ(m->indexOfAllArgValues(2, fields), -1);
}

// The records are taken in order, and a later one replaces the value stored for the same key: a
// maps to "first", then to "second", while b is not affected.
TEST(KRODValueMapping, TheLaterRecordOfACombinationWins) {
  KROTestMessages messages;
  short rc = -9;
  KRODValueMapping* m = define(
      matrixDescription("LATER", {"K cat", "V cat"}, {{"a", "first"}, {"b", "x"}, {"a", "second"}}) +
          keys({"K"}, "V"),
      rc);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->initialize("LATER"), 0);
  Input input;
  input.country->setValue("a");
  const KROField* fields[] = {input.country};
  char* value = nullptr;
  EXPECT_GE(m->evalCurrentRecord(1, fields, value), 0);
  EXPECT_STREQ(value, "second");
}

TEST(KRODValueMapping, ASecondMappingOverOneSourceFails) {
  KROTestMessages messages;
  short rc = -9;
  KRODValueMapping* first = define(codesSection("CODESTWICE"), rc);
  ASSERT_NE(first, nullptr);
  std::istringstream in(codesSection("CODESTWICE"));
  // Built on the stack and not with define, which would delete the failed object before its status
  // could be read. The registry must keep the first mapping, since this one ends with the test.
  KRODValueMapping second(rc, in);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(second.status, -2);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2012});
  EXPECT_EQ(KRODValueMapping::get("CODESTWICE"), first);
}

TEST(KRODValueMapping, SectionErrorsAndAFailedReadingRefusesToLoad) {
  KROTestMessages messages;
  // The table part is valid in every case, so the errors come from the keys appended to it.
  const std::string table = matrixDescription("BADCODES", {"K cat", "V cat"}, {{"a", "1"}});
  // The expected numbers are 2009 for a field the table does not have, 2001 for a wrong keyword,
  // 2002 for a count that is not a number, and 2006 for a text that ends too early.
  struct Case {
    std::string keys;
    std::vector<long> messages;
  } cases[] = {
      {keys({"NONE"}, "V"), {2009}},
      {keys({"K"}, "NONE"), {2009}},
      {"argument-field 1\nK\nvalue-field\nV\n", {2001}},
      {"argument-fields x\nK\nvalue-field\nV\n", {2002}},
      {"argument-fields 1\nK\nvalue\nV\n", {2001}},
      // The count asks for more names than the text holds.
      {"argument-fields 1000000000\nK\n", {2006}},
  };
  for (const Case& c : cases) {
    // This is static state that outlasts a single reading. Resetting it gives each case the same
    // start, whatever the failed reading before it left behind.
    KROBuffer::cvTokenInAuxBuffer = 0;
    short rc = -9;
    std::istringstream in(table + c.keys);
    KRODValueMapping m(rc, in);
    EXPECT_EQ(rc, -2) << c.keys;
    EXPECT_EQ(m.status, -2);
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), c.messages) << c.keys;
    // A failed mapping does not occupy its name, which is why all cases can use BADCODES.
    EXPECT_EQ(KRODValueMapping::get("BADCODES"), nullptr);
    // A mapping whose reading failed refuses to load.
    EXPECT_EQ(m.initialize("BADCODES"), -2);
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2121});
  }
  // A mapping that was never read starts with the failure status, so it refuses to load just like
  // one whose reading failed.
  KRODValueMapping empty;
  EXPECT_EQ(empty.status, -2);
  EXPECT_EQ(empty.initialize("EMPTY"), -2);
}

TEST(KRODValueMapping, LoadsOnceReadingTheSourceTwice) {
  KROTestMessages messages;
  KROTestTempDir dir("krovmp");
  // The source's command appends a line to this file each time it runs, so the file's content
  // counts the readings.
  const std::string runs = dir.path() + "/runs";
  short rc = -9;
  // A record is 3 bytes long including its line end, with K in column 1 and V in column 2. The two
  // records therefore map a to 1 and b to 2.
  KRODValueMapping* m = define("PIPED\ndatatype PIPE\ncommand\necho run >> '" + runs +
                                   "'; printf 'a1\\nb2\\n'\nrecllen 3\ndatafields 2\n"
                                   "K\ncat single 1 1 1\nV\ncat single 1 2 2\n"
                                   "computed-fields 0\nrecord-filter-disjunctions 0\n" +
                                   keys({"K"}, "V"),
                               rc);
  ASSERT_NE(m, nullptr);
  // Defining a mapping only reads its section; the command has not run yet.
  EXPECT_EQ(readFile(runs), "");
  EXPECT_EQ(kroInitializeVmp(*m, "PIPED"), 0);
  // A pipe cannot be wound back, so the second pass over the records has to start the command
  // again.
  EXPECT_EQ(readFile(runs), "run\nrun\n");  // open and rewind
  // The return code 1 means already loaded, and the unchanged file proves that the command did not
  // run a third time.
  EXPECT_EQ(kroInitializeVmp(*m, "PIPED"), 1);
  EXPECT_EQ(readFile(runs), "run\nrun\n");
  // Loading closes the source again. The lookup further down works on what was loaded, with the
  // source still closed.
  EXPECT_EQ(m->getDataInput()->getState(), KRO_INPUT_CLOSED);
  EXPECT_EQ(m->getArgumentFields()->numberOfElements(), 1);
  EXPECT_STREQ(m->getValueField()->name, "V");

  Input input;
  input.country->setValue("b");
  const KROField* fields[] = {input.country};
  char* value = nullptr;
  EXPECT_GE(m->evalCurrentRecord(1, fields, value), 0);
  EXPECT_STREQ(value, "2");
}

TEST(KRODValueMapping, AnUnopenableTableGives2029) {
  KROTestMessages messages;
  short rc = -9;
  KRODValueMapping* m = define(
      "MISSINGFILE\ndatatype ZUVFILE\ndatafiles 1\n/nonexistent/kro/codes\nrecllen 3\n"
      "datafields 2\nK\ncat single 1 1 1\nV\ncat single 1 2 2\n"
      "computed-fields 0\nrecord-filter-disjunctions 0\n" +
          keys({"K"}, "V"),
      rc);
  ASSERT_NE(m, nullptr);
  // Drops whatever the definition reported, so that the check below sees the messages of the
  // loading alone.
  messages.take();
  EXPECT_EQ(m->initialize("MISSINGFILE"), -2);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), (std::vector<long>{2000, 2029}));
  // A failed loading leaves the mapping marked as not loaded and its source closed.
  EXPECT_EQ(m->initialized, 0);
  EXPECT_EQ(m->getDataInput()->getState(), KRO_INPUT_CLOSED);
  // A term over it fails with the loading's code.
  Input input;
  auto term = readTerm<char*>("value\nMISSINGFILE\nFC\n", &input.source, rc);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(term, nullptr);
}

// Argument fields of two values each (radix 3): 39 of them give keys below
// 3^39 < 2^63; 40 would need keys up to 3^40, beyond a long.
TEST(KRODValueMapping, KeysMustFitInALong) {
  KROTestMessages messages;
  // 3^39 is about 4.05e18 and fits below 2^63, about 9.22e18; 3^40 is about 1.22e19 and does not.
  // The two counts thus sit directly on either side of the limit.
  for (int n : {39, 40}) {
    const std::string name = "WIDE" + std::to_string(n);
    std::vector<std::string> fields, arguments;
    // One row holds a in each argument field and the other holds b, which gives each field its two
    // values. The row of b has index 1 in every digit, so its key is (3^39 - 1) / 2, about
    // 2.03e18.
    std::vector<std::vector<std::string>> rows(2);
    for (int i = 0; i < n; ++i) {
      fields.push_back("A" + std::to_string(i) + " cat");
      arguments.push_back("A" + std::to_string(i));
      rows[0].push_back("a");
      rows[1].push_back("b");
    }
    fields.push_back("V cat");
    rows[0].push_back("first");
    rows[1].push_back("second");
    short rc = -9;
    KRODValueMapping* m = define(matrixDescription(name, fields, rows) + keys(arguments, "V"), rc);
    ASSERT_NE(m, nullptr) << n;
    messages.take();
    if (n == 39) {
      EXPECT_EQ(m->initialize(name.c_str()), 0);
      // The mapping's own argument fields serve as the lookup arguments, so reading a record of
      // its table fills all 39 at once.
      const KROField** args = const_cast<const KROField**>(m->argumentFields->array());
      // Loading closed the source, so it must be opened again. Two records are then read to stop
      // at the row of b, which maps to "second".
      m->dataInput->open();
      ASSERT_TRUE(m->dataInput->getNextRecord());
      ASSERT_TRUE(m->dataInput->getNextRecord());
      char* value = nullptr;
      EXPECT_GE(m->evalCurrentRecord(n, args, value), 0);
      EXPECT_STREQ(value, "second");
      m->dataInput->close();
    } else {
      // Defining the mapping succeeded. The radices depend on how many values the data holds, so
      // the overflow only comes up while loading.
      EXPECT_EQ(m->initialize(name.c_str()), -2);
      const std::string text = messages.take();
      EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{2520});
      EXPECT_NE(text.find("Value mapping WIDE40: the combined keys of its 40 argument fields"),
                std::string::npos)
          << text;
      // The failure is kept in status, which makes it permanent for this mapping.
      EXPECT_EQ(m->status, -2);
      EXPECT_EQ(m->getDataInput()->getState(), KRO_INPUT_CLOSED);
      // Later calls do not read again.
      EXPECT_EQ(m->initialize(name.c_str()), -2);
      EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2121});
    }
  }
}

TEST(KRODValueMapping, TermErrors) {
  KROTestMessages messages;
  short rc = -9;
  ASSERT_NE(define(codesSection("TERMCODES"), rc), nullptr);
  // The value field is numeric here, which a text term cannot deliver; the NUMCODES case below
  // relies on this.
  ASSERT_NE(define(matrixDescription("NUMCODES", {"K cat", "V discr-num"}, {{"a", "1"}}) +
                       keys({"K"}, "V"),
                   rc),
            nullptr);
  Input input;
  // N and MANY exist only to be refused as arguments, one for being numeric and the other for
  // holding several values per record.
  input.source.numeric("N");
  KROCategoricalField* many = input.source.categorical("MANY");
  many->cardinality = KRO_CARD_MULTIPLE;
  // The numbers stand for an unknown mapping (2016), an unknown field (2009), a numeric argument
  // (2020), a multi-valued argument (2021), a value field of the wrong type (2022), and a text
  // that ends before all fields or the default are given (2006).
  struct Case {
    const char* text;
    std::vector<long> messages;
  } cases[] = {
      {"value\nNOCODES\nFC\nFR\n", {2016}},
      {"value\nTERMCODES\nFC\nFNONE\n", {2009}},
      {"value\nTERMCODES\nFC\nFN\n", {2020}},
      {"value\nTERMCODES\nFC\nFMANY\n", {2021}},
      {"value\nNUMCODES\nFC\n", {2022}},
      {"value\nTERMCODES\nFC\n", {2006}},
      {"value\nTERMCODES\ndefault-value\n", {2006}},
  };
  for (const Case& c : cases) {
    KROBuffer::cvTokenInAuxBuffer = 0;
    auto term = readTerm<char*>(c.text, &input.source, rc);
    EXPECT_EQ(rc, -2) << c.text;
    EXPECT_EQ(term, nullptr) << c.text;
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), c.messages) << c.text;
  }
}

TEST(KRODValueMapping, DefaultValues) {
  KROTestMessages messages;
  KROValueMappingTerm<char*> text;
  // The result is 1 when a default was taken and 0 when there is none, as for null or blank text.
  // Trailing blanks are cut, so "x  " is kept as "x".
  EXPECT_EQ(text.setDefaultValue(nullptr), 0);
  EXPECT_EQ(text.setDefaultValue(kroNewStr("   ")), 0);
  EXPECT_EQ(text.setDefaultValue(kroNewStr("x  ")), 1);
  EXPECT_STREQ(text.defaultValue, "x");
  KROValueMappingTerm<double> real;
  EXPECT_EQ(real.setDefaultValue(kroNewStr("2.5")), 1);
  EXPECT_EQ(real.defaultValue, 2.5);
  // A text that is not a number gives no default for a real term.
  EXPECT_EQ(real.setDefaultValue(kroNewStr("two")), 0);
}

// A real value mapping over a discrete numeric value field: its value
// texts ("1.500000000000000") are read with a '.', also while a flat source
// has set a numeric locale with a decimal comma.
TEST(KRODValueMapping, RealValuesInADecimalCommaLocale) {
  KROTestMessages messages;
  // This call is a probe, but when it succeeds it also switches the process to that locale. "C" is
  // therefore set again before the mapping is defined and loaded.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (scripts/test.sh makes it)";
  }
  std::setlocale(LC_NUMERIC, "C");
  short rc = -9;
  ASSERT_NE(define(matrixDescription("HALVES", {"K cat", "V discr-num"}, {{"h", "1.5"}}) +
                       keys({"K"}, "V"),
                   rc),
            nullptr);
  Input input;
  auto term = readTerm<double>("value\nHALVES\nFC\n", &input.source, rc, KRO_FIELD_CONTINUOUS);
  ASSERT_EQ(rc, 0);

  KROTestTempDir dir("krovmp");
  const std::string file = dir.path() + "/data";
  writeFile(file, "h\n");
  // This source has nothing to do with the mapping. It is opened only because opening a flat
  // source sets the numeric locale from the environment.
  std::istringstream description("DATA\ndatatype ZUVFILE\ndatafiles 1\n" + file +
                                 "\nrecllen 2\ndatafields 1\nK\ncat single 1 1 1\n"
                                 "computed-fields 0\nrecord-filter-disjunctions 0\n");
  KRODataSourceInput* source = nullptr;
  ASSERT_EQ(KRODataCursorAux::createDataSourceInput(description, source, KRO_CURSOR_MAIN), 0);
  std::unique_ptr<KRODataSourceInput> owned(source);
  KROTestEnv env("LC_NUMERIC", "de_DE.UTF-8");
  // LC_ALL takes precedence over LC_NUMERIC, so a value inherited from the environment would
  // defeat the setting above.
  KROTestEnv all("LC_ALL", nullptr);
  ASSERT_EQ(source->open(), 0);
  // Makes sure the decimal comma is really in force; otherwise the evaluation below would prove
  // nothing.
  EXPECT_EQ(std::localeconv()->decimal_point[0], ',');
  input.country->setValue("h");
  double value = 0.0;
  EXPECT_EQ(term->eval(value, KRO_STATE_EVALUATE), 1);
  // A conversion that follows the locale would stop at the '.' and yield 1 instead of 1.5.
  EXPECT_EQ(value, 1.5);
  source->close();
}
