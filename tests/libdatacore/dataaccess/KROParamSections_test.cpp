// The six entries of the mining functions over their bundled parameter
// files: the listings, a file without a data source in each chain, the
// common result type in the results made, and readings repeated in one
// process.
#include <gtest/gtest.h>

#include <iostream>
#include <locale>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROClassificationParameters.h"
#include "libdatacore/dataaccess/KROClusPredParameters.h"
#include "libdatacore/dataaccess/KROClusteringParameters.h"
#include "libdatacore/dataaccess/KRODemoClusteringParameters.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KRONeuralClassifParameters.h"
#include "libdatacore/dataaccess/KRONeuralClusteringParameters.h"
#include "libdatacore/dataaccess/KRONeuralPredictionParameters.h"
#include "libdatacore/dataaccess/KROPredictionParameters.h"
#include "libdatacore/dataaccess/KROTreeClassifParameters.h"
#include "libdatacore/dataaccess/KROValuePredictionParameters.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "libdatacore/results/KRODPredictionResult.h"
#include "tests/libdatacore/dataaccess/KROParamTestSupport.h"
#include "tests/support/KROTestMessages.h"

namespace {

// The tree reset keeps the sections it reads first; the tests start
// each reading from the defaults.
void resetTree() {
  KROTreeClassifParameters::reinitStaticVars();
  KROClassificationParameters::reinitStaticVars();
}

// The six readers share one signature, so plain function pointers are enough and the tests can run
// the same steps over all of them.
struct Entry {
  const char* file;  // bundled NAME.par, listed in NAME.show
  short (*read)(long, char**, const char*);
  void (*show)();
  void (*reset)();
};

// A new row needs both bundled files, NAME.par and NAME.show. Its data source has to match
// kDataSource character for character, or the test without a data source cannot cut it out.
const Entry kEntries[] = {
    {"demo", KRODemoClusteringParameters::readParameterFile, KRODemoClusteringParameters::show,
     KRODemoClusteringParameters::reinitStaticVars},
    {"neural_clustering", KRONeuralClusteringParameters::readParameterFile,
     KRONeuralClusteringParameters::show, KRONeuralClusteringParameters::reinitStaticVars},
    {"value_prediction", KROValuePredictionParameters::readParameterFile,
     KROValuePredictionParameters::show, KROValuePredictionParameters::reinitStaticVars},
    {"neural_prediction", KRONeuralPredictionParameters::readParameterFile,
     KRONeuralPredictionParameters::show, KRONeuralPredictionParameters::reinitStaticVars},
    {"neural_classification", KRONeuralClassifParameters::readParameterFile,
     KRONeuralClassifParameters::show, KRONeuralClassifParameters::reinitStaticVars},
    {"tree_classification", KROTreeClassifParameters::readParameterFile,
     KROTreeClassifParameters::show, resetTree},
};

// The data source of a bundled text, from "data-source" to the end of its
// description.
const std::string kDataSource =
    "data-source\nPEOPLE\ndatatype ZUVFILE\ndatafiles 1\n" KRO_TEST_DATA_DIR
    "/dataaccess/d1.txt\nrecllen 16\ndatafields 2\nAGE\ncont single 1 1 3\nCITY\n"
    "cat single 1 4 15\ncomputed-fields 0\nrecord-filter-disjunctions 0\n";

// Called before the loops over all files. An ASSERT needs a function that returns void, and it
// leaves this function only: the calling test goes on after a failure.
void registerMappings() {
  ASSERT_NE(registeredMapping("CITYSIM"), nullptr);
  ASSERT_NE(registeredMapping("COSTS"), nullptr);
}

}  // namespace

TEST(KROParamSections, EachEntryListsItsBundledFile) {
  registerMappings();
  for (const Entry& e : kEntries) {
    KROParamRun run;
    ASSERT_EQ(run.read(e.read, run.bundled(std::string(e.file) + ".par")), 0) << e.file;
    // The whole listing is compared, so a change to a single label or blank in a show method needs
    // the .show file changed too.
    EXPECT_EQ(listing(e.show), run.bundled(std::string(e.file) + ".show")) << e.file;
    EXPECT_EQ(run.messages(), "") << e.file;
    // The chains share the common section in static variables, so one entry is reset before the
    // next one reads.
    e.reset();
  }
}

// Reals written with a decimal comma and thousands groups, as a user's
// locale might.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The string holds the character of value 3, not the digit: groups of three digits.
  std::string do_grouping() const override { return "\3"; }
};

TEST(KROParamSections, ListingsWriteNumbersInTheClassicForm) {
  KROParamRun run;
  ASSERT_EQ(run.read(KRONeuralPredictionParameters::readParameterFile,
                     run.bundled("neural_prediction.par")),
            0);
  // std::cout is shared by the whole process, so its locale is saved before the test changes it.
  const std::locale saved = std::cout.getloc();
  // The locale owns the new facet and deletes it with its last copy.
  std::cout.imbue(std::locale(std::locale::classic(), new CommaPunct));
  // With these settings left in force the learn rate 0.0123457 would be listed as "0,01". The
  // expected text has the point and six significant digits, so show must use its own format.
  std::cout.precision(2);
  std::cout.setf(std::ios::fixed, std::ios::floatfield);
  const std::string text = listing(KRONeuralPredictionParameters::show);
  EXPECT_NE(text.find("\nLearn rate:               0.0123457\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMaximum error rate:       1.23457e+06\n"), std::string::npos);
  EXPECT_NE(text.find("\nQuantiles:  25 75 3 \n"), std::string::npos);
  // What the caller had set is back.
  EXPECT_EQ(std::cout.precision(), 2);
  EXPECT_EQ(std::cout.flags() & std::ios::floatfield, std::ios::fixed);
  std::cout.imbue(saved);
  // 6 digits and no fixed format are the defaults of a stream; later listings in this process
  // should not inherit the test's format.
  std::cout.precision(6);
  std::cout.unsetf(std::ios::floatfield);
  KRONeuralPredictionParameters::reinitStaticVars();
}

TEST(KROParamSections, EachChainReadsWithoutADataSource) {
  registerMappings();
  for (const Entry& e : kEntries) {
    KROParamRun run;
    // Cuts the description of the source out of the text and leaves the rest of the file as it is.
    const std::string text = edit(run.bundled(std::string(e.file) + ".par"), kDataSource, "");
    ASSERT_EQ(run.read(e.read, text), 0) << e.file;
    EXPECT_EQ(KROMiningParameters::pcvDataSourceInput, nullptr);
    // The names of the statistics fields come from the sections of the mining function, so the
    // list is filled even though there is no source to provide fields.
    ASSERT_NE(KROMiningParameters::pcvStatisticsFields, nullptr) << e.file;
    EXPECT_GT(KROMiningParameters::pcvStatisticsFields->numberOfElements(), 0) << e.file;
    e.reset();
  }
}

TEST(KROParamSections, ResultsTakeTheCommonResultType) {
  registerMappings();
  KROParamRun run;
  ASSERT_EQ(run.read(KRODemoClusteringParameters::readParameterFile, run.bundled("demo.par")), 0);
  ASSERT_NE(KROClusteringParameters::pcvResult, nullptr);
  // The value is read in the common section, ahead of the result, and has to be carried into the
  // object made later in the chain.
  EXPECT_EQ(KROClusteringParameters::pcvResult->resultType, 11);
  KRODemoClusteringParameters::reinitStaticVars();
  // The reset of the outer class reaches the section below it and frees the result there, leaving
  // null.
  EXPECT_EQ(KROClusteringParameters::pcvResult, nullptr);

  ASSERT_EQ(run.read(KROValuePredictionParameters::readParameterFile,
                     run.bundled("value_prediction.par")),
            0);
  ASSERT_NE(KROPredictionParameters::pcvResult, nullptr);
  EXPECT_EQ(KROPredictionParameters::pcvResult->resultType, 11);
  KROValuePredictionParameters::reinitStaticVars();
  EXPECT_EQ(KROPredictionParameters::pcvResult, nullptr);
}

// Run under the sanitizer build with leak detection: a second reading
// frees what the first stored, and a reset after a listing leaves nothing.
TEST(KROParamSections, RepeatedReadingsAndResetsLeaveNothingBehind) {
  registerMappings();
  for (const Entry& e : kEntries) {
    KROParamRun run;
    const std::string text = run.bundled(std::string(e.file) + ".par");
    ASSERT_EQ(run.read(e.read, text), 0) << e.file;
    // No reset in between: the second reading itself has to free the strings, cursors and results
    // stored by the first, and must give the same listing.
    ASSERT_EQ(run.read(e.read, text), 0) << e.file;
    EXPECT_EQ(listing(e.show), run.bundled(std::string(e.file) + ".show")) << e.file;
    e.reset();
    // A second reset meets pointers that are already null and must not free anything twice.
    e.reset();
    // Listing after a reset makes show run over null pointers and defaults; its text is not
    // compared.
    listing(e.show);
  }
}

TEST(KROParamSections, AMissingFileGivesMinusTwo) {
  KROTestMessages messages;
  for (const Entry& e : kEntries) {
    std::string program = "kro";
    std::string path = "/nonexistent/run.par";
    // The readers take char**, so the names are held in strings whose characters may be written,
    // not in literals. The array ends with a null pointer, as main's does.
    char* argv[] = {&program[0], &path[0], nullptr};
    EXPECT_EQ(e.read(2, argv, nullptr), -2) << e.file;
    // Exactly one message is expected, and take empties the store, so the next entry starts
    // without it.
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2217}) << e.file;
    char* none[] = {&program[0], nullptr};
    // Without a file name the result is the same code as for a file that cannot be opened.
    EXPECT_EQ(e.read(1, none, nullptr), -2) << e.file;
  }
}
