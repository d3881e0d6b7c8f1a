// The classification chain: statistics fields with and without the class
// field, the error-weight mapping, the numbers after "classif-errors", and
// the tree reset that keeps what the sections before it read.
#include "libdatacore/dataaccess/KROClassificationParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KRONeuralClassifParameters.h"
#include "libdatacore/dataaccess/KROTreeClassifParameters.h"
#include "tests/libdatacore/dataaccess/KROParamTestSupport.h"
#include "tests/support/KROTestMessages.h"

namespace {

// The tests hand this block to edit as the text to replace, so it has to match
// neural_classification.par letter for letter. AGE stands in it twice, which makes the unedited
// file a case with a repeated input field.
const char* const kInputs = "input-fields 3\nAGE\nCITY\nAGE\nclass-field RISK\n";
const char* const kErrorWeights = "error-weight-vmp COSTS\n";

}  // namespace

// The list takes the input fields in order, skips names already in it, then adds the class field
// under the same rule. Inputs A, B, A with class C give A, B, C; inputs A, C with class C give
// just A, C, because C is there already.
TEST(KROClassificationParameters, StatisticsFieldsAreInputsThenClassOnce) {
  // The bundled file names COSTS in its error-weight-vmp line, and a name the registry doesn't
  // hold fails the reading with 2016, so the mapping has to be registered before the first read.
  ASSERT_NE(registeredMapping("COSTS"), nullptr);
  struct Case {
    const char* mode;
    const char* fields;
    std::vector<std::string> statistics;
    const char* classField;  // null: none read
  } cases[] = {
      {"training", "input-fields 3\nA\nB\nA\nclass-field C\n", {"A", "B", "C"}, "C"},
      {"test", "input-fields 2\nA\nC\nclass-field C\n", {"A", "C"}, "C"},
      {"application", "input-fields 3\nA\nB\nA\n", {"A", "B"}, nullptr},
  };
  for (const Case& c : cases) {
    KROParamRun run;
    std::string text = edit(run.bundled("neural_classification.par"), kInputs, c.fields);
    text = edit(text, "use-mode training", std::string("use-mode ") + c.mode);
    ASSERT_EQ(run.read(KRONeuralClassifParameters::readParameterFile, text), 0) << c.mode;
    EXPECT_EQ(names(KROMiningParameters::pcvStatisticsFields), c.statistics) << c.mode;
    if (c.classField == nullptr) {
      EXPECT_EQ(KROClassificationParameters::pcvClassField, nullptr);
    } else {
      EXPECT_STREQ(KROClassificationParameters::pcvClassField, c.classField);
    }
    // The settings are statics and outlive the run object, so each case clears them; otherwise a
    // class field read for test could still be there when application expects null.
    KRONeuralClassifParameters::reinitStaticVars();
  }
  // In use mode application a class-field line is an error.
  KROParamRun run;
  EXPECT_EQ(run.read(KRONeuralClassifParameters::readParameterFile,
                     edit(run.bundled("neural_classification.par"), "use-mode training",
                          "use-mode application")),
            -2);
  EXPECT_EQ(KROTestMessages::numbers(run.messages()), std::vector<long>{2001});
}

// Reading succeeds without a mapping both when the keyword stands alone and when its line is gone,
// and the pointer is then null. A name that isn't registered gives 2016, while a name pushed to
// the next line is taken for a keyword and gives 2001.
TEST(KROClassificationParameters, ErrorWeightMappingStandsOnItsKeywordsLine) {
  KRODValueMapping* costs = registeredMapping("COSTS");
  ASSERT_NE(costs, nullptr);
  struct Case {
    const char* line;
    short rc;
    bool mapped;
    std::vector<long> messages;
  } cases[] = {
      {"error-weight-vmp COSTS\n", 0, true, {}},
      {"error-weight-vmp   COSTS  \n", 0, true, {}},
      {"error-weight-vmp\n", 0, false, {}},
      // The keyword alone: the name on the next line is no longer its value.
      {"error-weight-vmp\nCOSTS\n", -2, false, {2001}},
      {"", 0, false, {}},
      {"error-weight-vmp NOSUCHMAP\n", -2, false, {2016}},
  };
  for (const Case& c : cases) {
    KROParamRun run;
    const std::string text = edit(run.bundled("neural_classification.par"), kErrorWeights, c.line);
    EXPECT_EQ(run.read(KRONeuralClassifParameters::readParameterFile, text), c.rc) << c.line;
    // This compares addresses: the setting has to be the registry's own object, not an equal one.
    EXPECT_EQ(KROClassificationParameters::pcvErrorWeightVmp, c.mapped ? costs : nullptr) << c.line;
    const std::string messages = run.messages();
    EXPECT_EQ(KROTestMessages::numbers(messages), c.messages) << c.line << ":\n" << messages;
    if (c.rc == 0) {
      const std::string expected =
          std::string("\nError Weights Value Map: ") + (c.mapped ? "yes" : "no") + "\n";
      EXPECT_NE(listing(KRONeuralClassifParameters::show).find(expected), std::string::npos)
          << c.line;
    } else {
      // A failed neural reading also clears the classification section, so the input fields are
      // gone. The network model goes back to 2, not to zero.
      EXPECT_EQ(KROClassificationParameters::pcvInputFields, nullptr);
      EXPECT_EQ(KRONeuralClassifParameters::cvNetworkModel, 2);
    }
    KRONeuralClassifParameters::reinitStaticVars();
  }
  EXPECT_EQ(KRODValueMapping::get("COSTS"), costs);  // the registry still holds it
}

// Unlike the mapping name, the two numbers may stand on lines of their own: the second case
// spreads keyword and values over three. The third case has a good 0.25 before high, yet both
// settings must end at 0.0, so no half-read pair stays.
TEST(KROClassificationParameters, ClassificationErrorsAreTwoCheckedReals) {
  ASSERT_NE(registeredMapping("COSTS"), nullptr);
  struct Case {
    const char* errors;
    short rc;
    double average, worst;
  } cases[] = {
      {"classif-errors 0.25 0.5", 0, 0.25, 0.5},
      {"classif-errors\n1e-1\n3", 0, 0.1, 3},
      {"classif-errors 0.25 high", -2, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    KROParamRun run;
    const std::string text =
        edit(run.bundled("neural_classification.par"), "classif-errors 0.1 0.3", c.errors);
    EXPECT_EQ(run.read(KRONeuralClassifParameters::readParameterFile, text), c.rc) << c.errors;
    EXPECT_EQ(KRONeuralClassifParameters::cvAverageClassifError, c.average) << c.errors;
    EXPECT_EQ(KRONeuralClassifParameters::cvWorstCaseClassifError, c.worst) << c.errors;
    if (c.rc != 0) {
      EXPECT_NE(run.messages().find("Found high where one of these keywords was expected: "
                                    "classif-errors <number>."),
                std::string::npos);
    }
    KRONeuralClassifParameters::reinitStaticVars();
  }
}

TEST(KROClassificationParameters, FailedTreeReadingResetsOnlyTheTreeSection) {
  KROParamRun run;
  ASSERT_EQ(run.read(KROTreeClassifParameters::readParameterFile,
                     run.bundled("tree_classification.par")),
            0);
  // Both values differ from the defaults, 1 and 0, so the checks after the failed reading can tell
  // a reset from a setting left as it was.
  EXPECT_EQ(KROTreeClassifParameters::cvProdDistributions, 0);
  EXPECT_EQ(KROTreeClassifParameters::cvTreeType, 1);

  // No reset comes between the readings: the second one starts on the settings of the first and
  // has to replace or clear them itself.
  const std::string text = edit(run.bundled("tree_classification.par"), "purity 0.95\n", "");
  EXPECT_EQ(run.read(KROTreeClassifParameters::readParameterFile, text), -2);
  EXPECT_EQ(KROTestMessages::numbers(run.messages()), std::vector<long>{2001});
  EXPECT_EQ(KROTreeClassifParameters::cvProdDistributions, 1);
  EXPECT_EQ(KROTreeClassifParameters::cvProdUnprunedTree, 1);
  EXPECT_EQ(KROTreeClassifParameters::cvTreeType, 0);
  EXPECT_EQ(KROTreeClassifParameters::cvMaxTreeDepth, 0);
  EXPECT_EQ(KROTreeClassifParameters::pcvAttributeWeights, nullptr);
  // What the common and classification sections read stays.
  EXPECT_STREQ(KROMiningParameters::pcvSettingsName, "tree run");
  EXPECT_NE(KROMiningParameters::pcvDataSourceInput, nullptr);
  EXPECT_EQ(names(KROClassificationParameters::pcvInputFields),
            (std::vector<std::string>{"AGE", "CITY"}));
  EXPECT_EQ(names(KROMiningParameters::pcvStatisticsFields),
            (std::vector<std::string>{"AGE", "CITY"}));
  // The listing's text is dropped; the call is there to walk the mixed state, with the tree
  // section reset and the earlier sections still filled.
  listing(KROTreeClassifParameters::show);

  // A reading that fails where the input fields are replaced leaves no
  // statistics field pointing at the texts it freed (sanitizer build).
  EXPECT_EQ(run.read(KROTreeClassifParameters::readParameterFile,
                     edit(run.bundled("tree_classification.par"), "input-fields 2",
                          "input-fields two")),
            -2);
  EXPECT_EQ(KROMiningParameters::pcvStatisticsFields, nullptr);
  EXPECT_NE(listing(KROTreeClassifParameters::show).find("no statistics fields"),
            std::string::npos);

  // The classification reset keeps the result file name.
  KROClassificationParameters::reinitStaticVars();
  EXPECT_EQ(KROClassificationParameters::pcvInputFields, nullptr);
  EXPECT_EQ(KROClassificationParameters::cvUseMode, 0);
  EXPECT_NE(KROClassificationParameters::pcvResultFile, nullptr);
  // The reset reaches the common section too: the data source is gone although the result file
  // name stays.
  EXPECT_EQ(KROMiningParameters::pcvDataSourceInput, nullptr);
}

TEST(KROClassificationParameters, UnknownKeywordsOfTheTablesFail) {
  ASSERT_NE(registeredMapping("COSTS"), nullptr);
  struct Case {
    const char* from;
    const char* to;
    short (*read)(long, char**, const char*);
    const char* file;
  } cases[] = {
      {"treetype unpruned-tree", "treetype bushy", KROTreeClassifParameters::readParameterFile,
       "tree_classification.par"},
      {"network-model kohonen-map", "network-model kohonen",
       KRONeuralClassifParameters::readParameterFile, "neural_classification.par"},
      {"outlier-treatment increasing-bucket-sizes", "outlier-treatment none",
       KRONeuralClassifParameters::readParameterFile, "neural_classification.par"},
  };
  // Each replacement is a word its keyword doesn't accept; kohonen shows that the beginning of
  // kohonen-map isn't enough. The keyword before it is right, so the number is 2002, not the 2001
  // of an unexpected keyword.
  for (const Case& c : cases) {
    KROParamRun run;
    EXPECT_EQ(run.read(c.read, edit(run.bundled(c.file), c.from, c.to)), -2) << c.to;
    EXPECT_EQ(KROTestMessages::numbers(run.messages()), std::vector<long>{2002}) << c.to;
    // Both chains are cleared whichever one was read, because a failed tree reading leaves the
    // common and classification settings in place.
    KRONeuralClassifParameters::reinitStaticVars();
    KROTreeClassifParameters::reinitStaticVars();
  }
}
