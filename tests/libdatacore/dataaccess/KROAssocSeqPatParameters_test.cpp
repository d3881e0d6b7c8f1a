// The association and sequential-pattern section: the settings read, the
// option line built from them, the field checks against the data source,
// failures with the reset, and the listing.
#include "libdatacore/dataaccess/KROAssocSeqPatParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KRODItemConstraints.h"
#include "libdatacore/datamodel/KRODNameMapping.h"
#include "libdatacore/datamodel/KRODTaxonomyPath.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestParamFiles.h"
#include "tests/support/KROTestTables.h"

namespace {

using Assoc = KROAssocSeqPatParameters;
using Params = KROMiningParameters;

// readParameterFile also has an overload that takes three texts. This plain function fixes the
// choice, so it can be passed to files.run.
short readAssoc(long argc, char** argv, const char* date) {
  return Assoc::readParameterFile(argc, argv, date);
}

// The name mapping that seqpat.par names, registered once for the process.
const KRODNameMapping* itemNames() {
  // The lambda runs on the first call only, so later calls return the same pointer, which one test
  // compares with the pointer kept in the settings.
  static const KRODNameMapping* mapping = [] {
    // The description is a small table of codes and labels, followed by the two fields that say
    // which column is looked up and which one holds the text.
    std::istringstream in(matrixDescription("ITEMNAMES", {"CODE cat", "LABEL cat"},
                                            {{"milk", "Milk"}, {"bread", "Bread"}}) +
                          "argument-field\nCODE\ndescription-field\nLABEL\n");
    // A start value other than 0 makes sure that the constructor itself reports success.
    short rc = 9;
    auto* m = new KRODNameMapping(rc, in);  // stays registered for the process
    EXPECT_EQ(rc, 0);
    return m;
  }();
  return mapping;
}

// A std::string must not be built from a null pointer, so an option line that was not set appears
// as "(null)" and fails the comparison in the normal way.
std::string text(const char* s) { return s != nullptr ? s : "(null)"; }

// Every setting of the section and the common ones it touches at their
// defaults.
void expectDefaults() {
  // cvMaxRuleSize is not among these checks because neither a failed reading nor reinitStaticVars
  // puts it back.
  EXPECT_EQ(Assoc::pcvNameMappings, nullptr);
  EXPECT_EQ(Assoc::pcvNmpHierarchyLevels, nullptr);
  EXPECT_EQ(Assoc::pcvTaxPaths, nullptr);
  EXPECT_EQ(Assoc::pcvCustomerIdField, nullptr);
  EXPECT_EQ(Assoc::pcvTransactionIdField, nullptr);
  EXPECT_EQ(Assoc::pcvItemIdField, nullptr);
  EXPECT_EQ(Assoc::pcvTimeFormat, nullptr);
  EXPECT_EQ(Assoc::pcvResultFile, nullptr);
  EXPECT_EQ(Assoc::cvSeqPattern, 0);
  EXPECT_EQ(Assoc::cvMinSupport, 0.0);
  EXPECT_EQ(Assoc::cvMinConfidence, 0.0);
  EXPECT_EQ(Assoc::pcvItemConstraints, nullptr);
  EXPECT_EQ(Params::pcvOptions, nullptr);
  EXPECT_EQ(Params::pcvDataSourceInput, nullptr);
  EXPECT_EQ(Params::pcvSettingsName, nullptr);
}

// A locale that writes every number as "#" (and reads as the classic one
// does), so that a number written in the global locale shows it.
struct HashNumPut : std::num_put<char> {
  // Only the overloads for double and long are replaced. They receive the value but ignore it, so
  // any number formatted through this facet leaves the same mark.
  iter_type do_put(iter_type out, std::ios_base&, char, double) const override { return put(out); }
  iter_type do_put(iter_type out, std::ios_base&, char, long) const override { return put(out); }
  // Writes one character and returns the advanced iterator, as the stream continues from there.
  static iter_type put(iter_type out) {
    *out++ = '#';
    return out;
  }
};

// The data source block of the fixtures, to leave it out.
const std::string kSource =
    "data-source\nSHOP\ndatatype ZUVFILE\ndatafiles 1\n@DATA@/dataaccess/params/shop.txt\n"
    "recllen 26\ndatafields 5\nCUSTOMER\ncat single 1 1 4\nBASKET\ncat single 1 5 8\n"
    "ITEM\ncat single 1 9 16\nDAY\ndiscr-num single 1 17 19\nPRICE\ncont single 1 20 25\n"
    "computed-fields 0\nrecord-filter-disjunctions 0\n";

}  // namespace

TEST(KROAssocSeqPatParameters, SectionCases) {
  KROTestMessages msgs;
  // seqpat.par refers to ITEMNAMES by name, so the mapping has to be registered before the first
  // reading; an unknown name fails with message 2018.
  itemNames();
  msgs.take();
  KROTestParamFiles files;
  // This is far longer than the other option texts and shows that the option line grows with its
  // content and is not cut.
  const std::string longOptions(5000, 'o');
  // The option line follows the kind of mining: -seq appears for the value 1 only, and -conf for
  // associations only, although seqpat.par sets a confidence too. The rule size becomes
  // -maxpasses. The plain associations row has no such option, even though the first row left
  // cvMaxRuleSize at 4, so the option does not come from that leftover value.
  struct Case {
    const char* name;
    const char* fixture;
    // Each edit is a piece of the fixture and its replacement; an empty replacement takes the
    // piece out of the file.
    std::vector<KROTestEdit> edits;
    short rc;
    // The message numbers expected from the reading, in order; a successful one reports none.
    std::vector<long> messages;
    std::string options;  // the option line after a reading that succeeds
  } cases[] = {
      {"sequential patterns", "seqpat.par", {}, 0, {},
       "-lit -seq -sup 0.05 -maxpasses 4 -out r.out  -x"},
      {"associations", "assoc.par", {}, 0, {},
       "-lit -sup 1e-06 -conf 0.5 -out rules.out -space @TMP@ -mem 2048 "},
      {"associations skip the customer and the time format", "seqpat.par",
       {{"sequential-patterns 1", "sequential-patterns 0"},
        {"customer-id-field\nCUSTOMER\n", ""},
        {"time-format\nYYMMDD\n", ""}},
       0, {}, "-lit -sup 0.05 -conf 0.5 -maxpasses 4 -out r.out  -x"},
      {"any value but 1 means associations", "assoc.par",
       {{"sequential-patterns 0", "sequential-patterns 7"}, {"min-support 0.000001\n", ""}}, 0,
       {}, "-lit -conf 0.5 -out rules.out -space @TMP@ -mem 2048 "},
      {"negative support and rule size 0 give no option", "seqpat.par",
       {{"min-support 0.05", "min-support -1"}, {"max-rule-size 4", "max-rule-size 0"}}, 0, {},
       "-lit -seq -out r.out  -x"},
      {"a long options text ends the line whole", "seqpat.par",
       {{"options 0\n-x\n", "options 0\n" + longOptions + "\n"}}, 0, {},
       "-lit -seq -sup 0.05 -maxpasses 4 -out r.out  " + longOptions},
      {"no customer for sequential patterns", "seqpat.par", {{"customer-id-field\nCUSTOMER\n", ""}},
       -2, {2001}, ""},
      {"no time format for sequential patterns", "seqpat.par", {{"time-format\nYYMMDD\n", ""}},
       -2, {2001}, ""},
      {"unknown name mapping", "seqpat.par", {{"2 ITEMNAMES", "2 NOSUCH"}}, -2, {2018}, ""},
      {"level that is no number", "seqpat.par", {{"2 ITEMNAMES", "two ITEMNAMES"}}, -2, {2002}, ""},
      {"huge name mapping count", "seqpat.par", {{"name-mappings 1", "name-mappings 1000000000000"}},
       -2, {2002}, ""},
      {"taxonomy path fails", "seqpat.par", {{"2 GROUP", "2 NOSUCH"}}, -2, {2032}, ""},
      {"transaction field not categorical", "seqpat.par",
       {{"transaction-id-field\nBASKET", "transaction-id-field\nDAY"}}, -2, {2032}, ""},
      {"item field unknown", "assoc.par", {{"item-id-field\nITEM", "item-id-field\nPRODUCT"}}, -2,
       {2032}, ""},
      {"customer continuous", "seqpat.par",
       {{"customer-id-field\nCUSTOMER", "customer-id-field\nPRICE"}}, -2, {2032}, ""},
      {"bad item constraints", "assoc.par", {{"equal bread", "less bread"}}, -2, {2002}, ""},
      {"support no number", "seqpat.par", {{"min-support 0.05", "min-support x"}}, -2, {2002}, ""},
      {"rule size no number", "seqpat.par", {{"max-rule-size 4", "max-rule-size 4.5"}}, -2, {2001},
       ""},
      {"no result file", "seqpat.par", {{"result-file\nr.out\n", ""}}, -2, {2001}, ""},
      {"sequential patterns without a data source", "seqpat.par", {{kSource, ""}}, -2,
       {2530}, ""},
      {"associations without a data source", "assoc.par", {{kSource, ""}}, -2, {2530}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const short rc = files.run(readAssoc, files.write(c.fixture, c.edits));
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(files.messages(), c.messages);
    if (c.rc == 0) {
      // fill puts the actual directory in place of @TMP@ in the expected line.
      EXPECT_EQ(text(Params::pcvOptions), files.fill(c.options));
    } else {
      // This runs before the reset below, so it shows that a failing reading has itself put the
      // settings back, including those it had read before the error.
      expectDefaults();
    }
    // The settings are static and outlive a case, so they are cleared before the next one.
    Assoc::reinitStaticVars();
  }
}

TEST(KROAssocSeqPatParameters, SettingsOfBothKinds) {
  KROTestMessages msgs;
  const KRODNameMapping* mapping = itemNames();
  KROTestParamFiles files;
  // The checks below follow pointers that are set by a successful reading, so a failure has to end
  // the test here.
  ASSERT_EQ(files.run(readAssoc, files.write("seqpat.par")), 0);
  EXPECT_EQ(Assoc::cvSeqPattern, 1);
  ASSERT_NE(Assoc::pcvNameMappings, nullptr);
  EXPECT_EQ(Assoc::pcvNameMappings->numberOfElements(), 1);
  // The same pointer is expected, so the section refers to the registered mapping and does not
  // make a copy.
  EXPECT_EQ(Assoc::pcvNameMappings->get(0), mapping);
  // The fixture line "2 ITEMNAMES" is split over two lists: the mapping in one and its level 2 at
  // the same index in the other.
  EXPECT_EQ(Assoc::pcvNmpHierarchyLevels->get(0), 2);
  EXPECT_EQ(Assoc::nameMappingsPresent(), 1);
  ASSERT_NE(Assoc::pcvTaxPaths, nullptr);
  EXPECT_EQ(Assoc::pcvTaxPaths->numberOfElements(), 1);
  EXPECT_EQ(Assoc::pcvTaxPaths->get(0)->levels->get(1), 2);
  EXPECT_EQ(Assoc::taxonomyPresent(), 1);
  EXPECT_STREQ(Assoc::pcvCustomerIdField, "CUSTOMER");
  EXPECT_STREQ(Assoc::pcvTransactionIdField, "BASKET");
  EXPECT_STREQ(Assoc::pcvItemIdField, "ITEM");
  EXPECT_STREQ(Assoc::pcvTimeFormat, "YYMMDD");
  EXPECT_STREQ(Assoc::pcvResultFile, "r.out");
  EXPECT_EQ(Assoc::cvMinSupport, 0.05);
  // The confidence is kept for sequential patterns too, although their option line leaves it out.
  EXPECT_EQ(Assoc::cvMinConfidence, 0.5);
  EXPECT_EQ(Assoc::cvMaxRuleSize, 4);
  EXPECT_EQ(Assoc::pcvItemConstraints, nullptr);

  // A second reading replaces everything; the rule size stays as it was.
  ASSERT_EQ(files.run(readAssoc, files.write("assoc.par")), 0);
  EXPECT_EQ(Assoc::cvSeqPattern, 0);
  EXPECT_EQ(Assoc::nameMappingsPresent(), 0);
  EXPECT_EQ(Assoc::taxonomyPresent(), 0);
  EXPECT_STREQ(Assoc::pcvResultFile, "rules.out");
  // The file says 0.000001; both spellings denote the same decimal and so give the same double,
  // which allows an exact comparison.
  EXPECT_EQ(Assoc::cvMinSupport, 1e-06);
  EXPECT_EQ(Assoc::cvMaxRuleSize, 4);
  ASSERT_NE(Assoc::pcvItemConstraints, nullptr);
  // The outer list holds the alternatives and each inner list the conditions that must hold
  // together: one alternative here, with milk and bread in it.
  EXPECT_EQ(Assoc::pcvItemConstraints->disjunction->get(0)->numberOfElements(), 2);

  Assoc::reinitStaticVars();
  expectDefaults();
  EXPECT_EQ(Assoc::cvMaxRuleSize, 4);  // not reset
  EXPECT_EQ(Assoc::taxonomyPresent(), 0);
  EXPECT_EQ(Assoc::nameMappingsPresent(), 0);
}

TEST(KROAssocSeqPatParameters, EmptyItemConstraintsAreNotKept) {
  KROTestMessages msgs;
  KROTestParamFiles files;
  // The edit keeps the heading of the constraints but sets the number of alternatives to 0, so the
  // section is present and empty.
  const std::string path = files.write(
      "assoc.par", {{"item-constraints + 1\nconjunctions 2\nequal milk\nequal bread\n",
                     "item-constraints + 0\n"}});
  ASSERT_EQ(files.run(readAssoc, path), 0);
  EXPECT_EQ(Assoc::pcvItemConstraints, nullptr);
  testing::internal::CaptureStdout();
  Assoc::show();
  const std::string listing = testing::internal::GetCapturedStdout();
  EXPECT_NE(listing.find("\nAssociations requested. \n"), std::string::npos);
  EXPECT_EQ(listing.find("Customer id field:"), std::string::npos);
  // The sentence is 31 characters long with its line feed, so this checks that it ends the
  // listing.
  EXPECT_EQ(listing.substr(listing.size() - 31), "No item constraints specified.\n");
  Assoc::reinitStaticVars();
}

TEST(KROAssocSeqPatParameters, ListingOfSequentialPatterns) {
  KROTestMessages msgs;
  itemNames();
  KROTestParamFiles files;
  ASSERT_EQ(files.run(readAssoc, files.write("seqpat.par")), 0);
  testing::internal::CaptureStdout();
  Assoc::show();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), files.fixture("seqpat.show"));

  // The item constraints list themselves after the section.
  ASSERT_EQ(files.run(readAssoc, files.write("assoc.par")), 0);
  testing::internal::CaptureStdout();
  Assoc::show();
  const std::string listing = testing::internal::GetCapturedStdout();
  EXPECT_NE(listing.find("Min support:           1e-06\n"
                         "Min confidence:        0.5\n"
                         "Max rule size:         4\n"
                         "Result file:           rules.out\n"
                         "ItemConstraints: \n+ or\n    and\n      equal  milk\n"
                         "      equal  bread\n"),
            std::string::npos);
  Assoc::reinitStaticVars();
}

TEST(KROAssocSeqPatParameters, ThreeTextEntryAndForeignLocale) {
  KROTestMessages msgs;
  itemNames();
  KROTestParamFiles files;
  std::string path = files.write("assoc.par");
  // The entry takes pointers to writable characters, so the path is copied into a buffer and given
  // its closing null character.
  std::vector<char> file(path.begin(), path.end());
  file.push_back('\0');
  char second[] = "unused";
  // From here on, a stream made without a locale of its own would write numbers as #. The option
  // line must still contain 1e-06 and 0.5, so it may not depend on the global locale.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new HashNumPut));
  // The flag is static, so a value left by an earlier reading would carry over into this direct
  // call.
  KROBuffer::cvTokenInAuxBuffer = 0;
  const short rc = Assoc::readParameterFile(file.data(), second, nullptr);
  // The former locale returns before the first expectation, so failure messages are formatted
  // normally and later tests are not affected.
  std::locale::global(previous);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(text(Params::pcvOptions),
            "-lit -sup 1e-06 -conf 0.5 -out rules.out -space " + files.dir() + " -mem 2048 ");
  EXPECT_STREQ(Params::pcvParameterFileName, file.data());
  Assoc::reinitStaticVars();
  // A file that cannot be opened.
  char missing[] = "/nonexistent/assoc.par";
  // A file that cannot be opened gives the same return code as the errors in a file's content.
  EXPECT_EQ(Assoc::readParameterFile(missing, second, second), -2);
}
