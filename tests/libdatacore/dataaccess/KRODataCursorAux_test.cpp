// The data-cursor description: the type and cardinality keywords of a
// field entry, and whole descriptions with their kinds, the indirect form,
// computed fields and record filters.
#include "libdatacore/dataaccess/KRODataCursorAux.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROFlatFileOutputCursor.h"
#include "libdatacore/datamodel/KRODDiscretization.h"
#include "libdatacore/datamodel/KRORecordFilter.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "tests/libdatacore/dataaccess/KROCursorTestSupport.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestTables.h"

// Goes through the free function kroReadFieldParams, while the next test calls the class's
// readFieldParams. The appended word next shows that exactly two tokens are taken, whatever blanks
// or line ends stand between them.
TEST(KRODataCursorAux, ReadsTypeAndCardinality) {
  KROTestMessages messages;
  struct Case {
    const char* text;
    KRO_FieldType type;
    KRO_Cardinality cardinality;
  } cases[] = {
      {"cont single", KRO_FIELD_CONTINUOUS, KRO_CARD_SINGLE},
      {"num multiple", KRO_FIELD_NUMERIC, KRO_CARD_MULTIPLE},
      {"cat single", KRO_FIELD_CATEGORICAL, KRO_CARD_SINGLE},
      {"  discr-num\n single", KRO_FIELD_DISCRETE_NUMERIC, KRO_CARD_SINGLE},
      {"bin single", KRO_FIELD_BINARY, KRO_CARD_SINGLE},
  };
  for (const Case& c : cases) {
    std::istringstream in(std::string(c.text) + " next");
    KRO_FieldType type = KRO_FIELD_UNCLASSIFIED;
    KRO_Cardinality cardinality = KRO_CARD_MULTIPLE;
    EXPECT_EQ(kroReadFieldParams(in, type, cardinality), 0) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(cardinality, c.cardinality) << c.text;
    EXPECT_STREQ(KROBuffer::nextToken(in), "next");
  }
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

// The keywords are compared with case, so Cont fails at once and single is still in the stream. In
// "cont one more" the type is read and one fails, which leaves more. The empty text gives an empty
// token, hence the two blanks after Found in the expected message.
TEST(KRODataCursorAux, UnknownKeywordsGive2002AndStop) {
  KROTestMessages messages;
  struct Case {
    const char* text;
    const char* shown;  // the message's token and keyword list
    const char* left;   // the next token after the failed read
  } cases[] = {
      {"Cont single", "Found Cont where one of these keywords was expected: cont, num, cat, "
                      "discr-num, bin.", "single"},
      {"cont one more", "Found one where one of these keywords was expected: single, multiple.",
       "more"},
      {"", "Found  where one of these keywords", ""},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    KRO_FieldType type = KRO_FIELD_UNCLASSIFIED;
    KRO_Cardinality cardinality = KRO_CARD_MULTIPLE;
    EXPECT_EQ(KRODataCursorAux::readFieldParams(in, type, cardinality), -2) << c.text;
    // Both results keep their start values even when the first keyword was good, as in "cont one
    // more": nothing is handed back until both are known.
    EXPECT_EQ(type, KRO_FIELD_UNCLASSIFIED);
    EXPECT_EQ(cardinality, KRO_CARD_MULTIPLE);
    const std::string text = messages.take();
    EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{2002}) << c.text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    EXPECT_STREQ(KROBuffer::nextToken(in), c.left);
  }
}

// The list is indexed by type number, 0 to 6. Types 3 and 6 have no keyword and give null, as does
// a number below the range, so a writer has to check the result before printing it.
TEST(KRODataCursorAux, TypeKeywordsForTheWriter) {
  const char* expected[] = {"cat", "cont", "discr-num", nullptr, "num", "bin", nullptr};
  for (int t = 0; t < 7; ++t) {
    const char* k = KRODataCursorAux::fieldTypeKeyword(t);
    if (expected[t] == nullptr) {
      EXPECT_EQ(k, nullptr) << t;
    } else {
      EXPECT_STREQ(k, expected[t]) << t;
    }
  }
  EXPECT_EQ(KRODataCursorAux::fieldTypeKeyword(-1), nullptr);
}

// ---- Reading whole descriptions ------------------------------------------------

namespace {

const std::string kData = std::string(KRO_TEST_DATA_DIR) + "/dataaccess/";

// A description over d1.txt and d2.txt (AGE in 1-3, CITY in 4-15).
std::string flatDescription(const std::string& tail) {
  // The tail holds all that follows the data fields, so a case can break off or spoil the
  // computed-fields and filter parts without touching the rest. AGE and CITY take 15 of the 16
  // bytes of a record.
  return "PEOPLE\ndatatype ZUVFILE\ndatafiles 2\n" + kData + "d1.txt\n" + kData +
         "d2.txt\nrecllen 16\n" + kAgeCityFields + tail;
}

std::unique_ptr<KRODataSourceInput> read(const std::string& text, short& rc,
                                         KRO_CursorType type = KRO_CURSOR_AUXILIARY) {
  std::istringstream in(text);
  // This flag is static and outlives a single description. It is cleared here so that a read that
  // stopped half way cannot influence the next one.
  KROBuffer::cvTokenInAuxBuffer = 0;
  KRODataSourceInput* source = nullptr;
  rc = KRODataCursorAux::createDataSourceInput(in, source, type);
  // Takes ownership whatever rc says: a failed read may hand over a partly filled source, or null.
  // Callers must look at both results.
  return std::unique_ptr<KRODataSourceInput>(source);
}

// Registers the discretization AGEBANDS of the description tests: below 30
// young, 30 to 50 middle, above 50 old.
void defineAgeBands() {
  // The registry outlives a test and two tests need the bands, so a second call must not register
  // the name again.
  if (KRODDiscretization::get("AGEBANDS") != nullptr) return;
  // Each matrix row is an upper bound; < excludes the bound itself and an empty flag includes it.
  // So 29 is young, 30 and 50 are middle, and 51 falls to the last row, which has no bound.
  std::istringstream in(matrixDescription("AGEBANDS", {"BOUND cont", "FLAG cat", "BAND cat"},
                                          {{"30", "<", "young"}, {"50", "", "middle"},
                                           {"", "", "old"}}) +
                        "boundary-field\nBOUND\ninterval-flag-field\nFLAG\nvalue-field\nBAND\n");
  // -9 is no code the tests expect, so the constructor has to set rc for the check to pass.
  short rc = -9;
  new KRODDiscretization(rc, in);  // the registry keeps it
  ASSERT_EQ(rc, 0);
}

// The computed fields and the filter of the description tests: AGE + 1,
// the age band, and the records whose AGE is not at most 25.
const std::string kComputedAndFilter =
    "computed-fields 2\n"
    "AGE1\ncont single\nfunction\nsum\n2\nFAGE\nCnum 1\n"
    "BAND\ncat single\ndiscr\nAGEBANDS\nFAGE\n"
    "record-filter-disjunctions 1\n"
    "conjunctions 1\n+ > 2\nFAGE\nCnum 25\n";

// The records of d1.txt and d2.txt that pass, as AGE|CITY|AGE1|BAND, when
// missing values count as missing (worked out by hand; ">" holds for a
// missing AGE, and neither AGE1 nor BAND has a value then).
const std::vector<std::string> kPassing = {
    "30|Paris|31|middle",  "-|Hamburg|-|-",     "41|Rome|42|middle",   "52|Vienna|53|old",
    "33|Prague|34|middle", "28|Oslo|29|young",  "60|Lisbon|61|old",    "45|Dublin|46|middle",
    "37|Athens|38|middle", "70|Warsaw|71|old",  "55|Riga|56|old",      "-|Sofia|-|-"};

}  // namespace

// Each case is a description with the code, the messages and the state of the source that result
// from it. An unknown kind, a missing parameter file or a missing name gives no source. Where the
// cases look at the source after a failure in the computed fields or the filter, -2 comes together
// with a source that holds what was read up to there.
TEST(KRODataCursorAux, DescriptionCases) {
  KROTestMessages messages;
  KROTestTempDir dir("krodesc");
  const std::string pieces = dir.path() + "/pieces";
  writeFile(pieces, "abcdefghijklmn\n");
  const std::string badOffset = dir.path() + "/badoffset.par";
  // The file named by output-parameter-file has to start with a byte offset; x stands there
  // instead, and the message quotes it.
  writeFile(badOffset, "x\ndatatype MATRIX\n");
  const std::string none = "computed-fields 0\nrecord-filter-disjunctions 0\n";

  struct Case {
    const char* what;
    std::string text;
    KRO_CursorType type;
    short rc;
    std::vector<long> messages;
    const char* shown;  // a part of the messages; "" for none
    // An empty function means that code and messages are enough. The source passed in can be null,
    // and an ASSERT inside leaves only the lambda, not the test.
    std::function<void(KRODataSourceInput*)> check;
  } cases[] = {
      {"no computed fields, no filter", flatDescription(none), KRO_CURSOR_AUXILIARY, 0, {}, "",
       [](KRODataSourceInput* s) {
         ASSERT_NE(s, nullptr);
         EXPECT_STREQ(s->name, "PEOPLE");
         EXPECT_EQ(s->computedFields->numberOfElements(), 0);
         // A count of 0 gives an empty list for the computed fields but no filter object at all,
         // so recordFilter must be tested before use.
         EXPECT_EQ(s->recordFilter, nullptr);
         EXPECT_EQ(s->allFields->numberOfElements(), 2);
       }},
      {"no fields",
       "EMPTY\ndatatype ZUVFILE\ndatafiles 1\n" + kData + "d1.txt\nrecllen 16\ndatafields 0\n" +
           none,
       KRO_CURSOR_AUXILIARY, 0, {}, "",
       [](KRODataSourceInput* s) {
         ASSERT_NE(s, nullptr);
         EXPECT_EQ(s->numericFields->numberOfElements(), 0);
         EXPECT_EQ(s->categoricalFields->numberOfElements(), 0);
       }},
      {"kind in lower case", "LOWER\ndatatype zuvfile\n", KRO_CURSOR_AUXILIARY, -2, {2002},
       "Found zuvfile where one of these keywords was expected: ZUVFILE, PIPE, MATRIX.",
       [](KRODataSourceInput* s) { EXPECT_EQ(s, nullptr); }},
      {"no record length",
       "NOLEN\ndatatype ZUVFILE\ndatafiles 1\n" + kData + "d1.txt\nlength 16\n",
       KRO_CURSOR_AUXILIARY, -2, {2001}, "Found length where the keyword reclen was expected.",
       nullptr},
      {"two pieces",
       "PIECES\ndatatype ZUVFILE\ndatafiles 1\n" + pieces +
           "\nrecllen 16\ndatafields 1\nP\ncat single 2 1 3 10 12\n" + none,
       KRO_CURSOR_AUXILIARY, 0, {}, "",
       [](KRODataSourceInput* s) {
         ASSERT_NE(s, nullptr);
         // The pieces 1 to 3 and 10 to 12 add up to 3 + 3 = 6 bytes. From abcdefghijklmn they pick
         // abc and jkl, joined in the order of the description.
         EXPECT_EQ(s->categoricalFields->get(0)->getFieldWidth(), 6);
         ASSERT_EQ(s->open(), 0);
         EXPECT_EQ(readAll(*s), std::vector<std::string>{"abcjkl"});
         s->close();
       }},
      {"a pipe for the mining data",
       "CMD\ndatatype PIPE\ncommand\nprintf ' 25Berlin      \\n'\nrecllen 16\n" +
           kAgeCityFields + none,
       KRO_CURSOR_MAIN, 0, {}, "",
       [](KRODataSourceInput* s) {
         ASSERT_NE(s, nullptr);
         // The main type was asked for, but a pipe comes back as auxiliary; the flat file in the
         // next case keeps main.
         EXPECT_EQ(s->cursorType, KRO_CURSOR_AUXILIARY);
         EXPECT_EQ(s->getBaseTableType(), KRO_BASE_PIPE);
       }},
      {"a flat file for the mining data", flatDescription(none), KRO_CURSOR_MAIN, 0, {}, "",
       [](KRODataSourceInput* s) { EXPECT_EQ(s->cursorType, KRO_CURSOR_MAIN); }},
      {"a missing parameter file",
       "NAMED\noutput-parameter-file\n" + dir.path() + "/none.par\n" + none,
       KRO_CURSOR_AUXILIARY, -2, {2087}, "none.par cannot be opened",
       [](KRODataSourceInput* s) { EXPECT_EQ(s, nullptr); }},
      {"a parameter file without an offset",
       "NAMED\noutput-parameter-file\n" + badOffset + "\n" + none, KRO_CURSOR_AUXILIARY, -2,
       {2002}, "Found x where one of these keywords was expected: output-parameter-file <byte offset>.",
       nullptr},
      {"a computed-field count that is no number", flatDescription("computed-fields x\n"),
       KRO_CURSOR_AUXILIARY, -2, {2002},
       "Found x where one of these keywords was expected: computed-fields <number>.",
       [](KRODataSourceInput* s) { EXPECT_NE(s, nullptr); }},
      {"a filter count that is no number",
       flatDescription("computed-fields 0\nrecord-filter-disjunctions many\n"),
       KRO_CURSOR_AUXILIARY, -2, {2002}, "record-filter-disjunctions <number>", nullptr},
      {"no computed-fields keyword", flatDescription("record-filter-disjunctions 0\n"),
       KRO_CURSOR_AUXILIARY, -2, {2001}, "the keyword computed-fields", nullptr},
      // A count larger than the text: the end of input ends the reading.
      {"more computed fields than written",
       flatDescription("computed-fields 4000000000\nAGE1\ncont single\nrules\n"),
       KRO_CURSOR_AUXILIARY, -2, {2006}, "",
       [](KRODataSourceInput* s) {
         ASSERT_NE(s, nullptr);
         // AGE1 is complete, then the name of the second field is missing and gives 2006. The
         // reading ends there, whatever the count says, and the one finished field stays in the
         // list.
         EXPECT_EQ(s->computedFields->numberOfElements(), 1);
       }},
      {"a computed field of an unknown type",
       flatDescription("computed-fields 1\nAGE1\nreal single\n"), KRO_CURSOR_AUXILIARY, -2,
       {2002}, "cont, num, cat, discr-num, bin", nullptr},
      {"a computed field whose term fails",
       flatDescription("computed-fields 1\nAGE1\ncont single\nfunction\nsum\n1\nFNONE\n"),
       KRO_CURSOR_AUXILIARY, -2, {2009}, "PEOPLE has no field named NONE",
       [](KRODataSourceInput* s) { EXPECT_EQ(s->computedFields->numberOfElements(), 0); }},
      {"a computed field whose parameter text fails",
       flatDescription("computed-fields 1\nAGE1\ncont single\nfunction\nsum\n1\nFAGE\n"
                       "precision x\n"),
       KRO_CURSOR_AUXILIARY, -2, {2002}, "precision <number>",
       [](KRODataSourceInput* s) { EXPECT_EQ(s->computedFields->numberOfElements(), 0); }},
      {"a filter that fails",
       flatDescription("computed-fields 0\nrecord-filter-disjunctions 1\nconjunctions 1\n"
                       "+ nosuch 1\nFAGE\n"),
       KRO_CURSOR_AUXILIARY, -2, {2066}, "",
       [](KRODataSourceInput* s) { EXPECT_EQ(s->recordFilter, nullptr); }},
      {"no name", "", KRO_CURSOR_AUXILIARY, -2, {2006}, "",
       [](KRODataSourceInput* s) { EXPECT_EQ(s, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    short rc = -9;
    auto source = read(c.text, rc, c.type);
    EXPECT_EQ(rc, c.rc);
    const std::string text = messages.take();
    EXPECT_EQ(KROTestMessages::numbers(text), c.messages);
    // Searching for "" succeeds at position 0, so a case with an empty shown text rests on the
    // message numbers alone.
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    if (c.check) c.check(source.get());
  }
}

// The output of one run as the input of the next: the output parameter
// file of a flat output cursor, named by a description that adds computed
// fields and a record filter.
TEST(KRODataCursorAux, AnOutputParameterFileAsInput) {
  KROTestMessages messages;
  // BAND in the description names AGEBANDS, so the bands must be registered first.
  defineAgeBands();
  KROTestTempDir dir("krodesc");
  const std::string par = dir.path() + "/out.par";
  {
    short rc = -9;
    auto people = read(flatDescription("computed-fields 0\nrecord-filter-disjunctions 0\n"), rc);
    ASSERT_EQ(rc, 0);
    std::istringstream none;
    KROFlatFileOutputCursor out(rc, par.c_str(), none, "OUT", (dir.path() + "/out").c_str());
    ASSERT_EQ(rc, 0);
    // The output record is set up on the fields of people themselves: each getNextRecord fills
    // them, and putRecord2 then writes what they hold.
    ASSERT_EQ(out.initRecord(people->allFields), 0);
    people->allValuesAreValid(0);  // a missing AGE is written as blanks
    ASSERT_EQ(people->open(), 0);
    ASSERT_EQ(out.open(15), 0);
    while (people->getNextRecord()) ASSERT_EQ(out.putRecord2(), 0);
    ASSERT_EQ(out.close(), 0);
    // The two data files hold 15 records together. The filter used further down lets 12 of them
    // through, as ages up to 25 drop out.
    EXPECT_EQ(out.getRecordsWritten(), 15);
  }
  // In the indirect form the data fields come from the parameter file, while the computed fields
  // and the filter come from this text. So does the name: the source is called PEOPLE2, not OUT.
  const std::string named = "PEOPLE2\noutput-parameter-file\n" + par + "\n" + kComputedAndFilter;
  for (const char* stray : {"", "stray\n"}) {
    SCOPED_TRACE(*stray != '\0' ? "with a stray word" : "as written");
    // The word goes after the end of the text, so the offset at the head of the file still points
    // to the same place.
    if (*stray != '\0') writeFile(par, readFile(par) + stray);
    short rc = -9;
    auto source = read(named, rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
    EXPECT_STREQ(source->name, "PEOPLE2");
    ASSERT_EQ(source->computedFields->numberOfElements(), 2);
    EXPECT_NE(source->recordFilter, nullptr);
    source->allValuesAreValid(0);
    ASSERT_EQ(source->open(), 0);
    EXPECT_EQ(readAll(*source), kPassing);
    ASSERT_EQ(source->rewind(), 0);
    EXPECT_EQ(readAll(*source).size(), kPassing.size());
    source->close();
  }
}

// The cursors read every field that is not computed; the computed ones get
// their values from their terms only.
TEST(KRODataCursorAux, CursorsPassOverComputedFields) {
  KROTestMessages messages;
  defineAgeBands();
  // CITY is the age band here, although columns 4 to 15 of the data hold a real city.
  const std::string computed =
      "computed-fields 1\nCITY\ncat single\ndiscr\nAGEBANDS\nFAGE\n"
      "record-filter-disjunctions 0\n";
  short rc = -9;
  // A flat source whose computed field has the name of the record's CITY
  // columns is still computed.
  auto flat = read("SHORT\ndatatype ZUVFILE\nmax-nb-records 2\ndatafiles 1\n" + kData +
                       "d1.txt\nrecllen 16\ndatafields 1\nAGE\ncont single 1 1 3\n" + computed,
                   rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(flat->open(), 0);
  // If the cursor filled CITY from the columns, the first record would show Berlin. 25 lies below
  // 30 and is young, while 30 itself is excluded by < and is middle. max-nb-records ends the
  // reading after two records.
  EXPECT_EQ(readAll(*flat), (std::vector<std::string>{"25|young", "30|middle"}));
  flat->close();

  // A matrix source: its fields are not in the all-fields list.
  std::string text = matrixDescription("ROWS2", {"AGE cont"}, {{"29"}, {"51"}});
  // The generated text is cut before its own computed-fields part and continued with the one of
  // this test.
  text = text.substr(0, text.find("computed-fields")) + computed;
  auto rows = read(text, rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(rows->open(), 0);
  std::vector<std::string> seen;
  // The pointer is fetched once: the field object stays the same and its value changes with each
  // record.
  KROField* band = rows->findComputedField("CITY");
  ASSERT_NE(band, nullptr);
  while (rows->getNextRecord()) seen.push_back(band->getStringValue());
  EXPECT_EQ(seen, (std::vector<std::string>{"young", "old"}));
  rows->close();
}

// A source destroyed while open frees its computed fields' state, and the
// fields the reader made go with the source (the sanitizer build checks).
TEST(KRODataCursorAux, DestroyingAnOpenSourceWithComputedFields) {
  KROTestMessages messages;
  // movingAverage over 3 values needs earlier values from one record to the next, so a source that
  // has started reading holds state beyond its fields.
  const std::string computed =
      "computed-fields 2\n"
      "TAG\ncat single\nfunction\nconcat\n2\nFCITY\nCcat !\n"
      "AVG\ncont single\nfunction\nmovingAverage\n2\nCnum 3\nFAGE\n"
      "record-filter-disjunctions 0\n";
  short rc = -9;
  auto flat = read(flatDescription(computed), rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(flat->open(), 0);
  ASSERT_TRUE(flat->getNextRecord());
  // With one record read, the average covers one value and equals AGE, 25.
  EXPECT_EQ(recordText(*flat), "25|Berlin|Berlin!|25");
  // There is no close() first, so the destructor alone has to free the state of the open terms.
  flat.reset();

  std::string text = matrixDescription("ROWS3", {"AGE cont", "CITY cat"}, {{"29", "Oslo"}});
  text = text.substr(0, text.find("computed-fields")) + computed;
  auto rows = read(text, rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(rows->open(), 0);
  ASSERT_TRUE(rows->getNextRecord());
  EXPECT_STREQ(rows->findComputedField("TAG")->getStringValue(), "Oslo!");
  rows.reset();
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}
