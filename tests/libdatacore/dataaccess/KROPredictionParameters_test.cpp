// The prediction chain: the quantiles an option replaces, the predicted
// field and the use mode, the hidden units of neural prediction, and
// failed readings.
#include "libdatacore/dataaccess/KROPredictionParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROClusPredParameters.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KRONeuralPredictionParameters.h"
#include "libdatacore/dataaccess/KROValuePredictionParameters.h"
#include "tests/libdatacore/dataaccess/KROParamTestSupport.h"
#include "tests/support/KROTestMessages.h"

namespace {

// The value prediction file with these options in its common section.
std::string withOptions(const KROParamRun& run, const std::string& options) {
  // The replaced line is written back at the end of the new text, so the options block lands just
  // before result-type and the rest of the file stays as it was. edit() fails the test if the
  // bundled file no longer has that line.
  return edit(run.bundled("value_prediction.par"), "result-type 11\n",
              "options 0\n" + options + "\nresult-type 11\n");
}

}  // namespace

TEST(KROPredictionParameters, QuantileOptionReplacesTheQuantilesRead) {
  struct Case {
    const char* options;  // null: no "options"
    std::vector<double> quantiles;
  } cases[] = {
      {nullptr, {10, 50, 90}},
      {"-maxpasses 3", {10, 50, 90}},
      {"-quantiles 10;50;90", {10, 50, 90}},
      {"-quantiles 25;75 -maxpasses 3", {25, 75, 3}},
      {"-trace 2 -quantiles 5;95", {5, 95}},
      {"-quantiles ;;1.5;x;2e1", {1.5, 20}},
      {"-quantiles", {}},
  };
  // After -quantiles the rest of the options is cut at blanks and semicolons, and the pieces that
  // are numbers are kept. So "25;75 -maxpasses 3" gives 25, 75 and also 3, while the 2 of "-trace
  // 2" stands before the option and does not count. In ";;1.5;x;2e1" the empty pieces and x drop
  // out and 2e1 reads as 20. Without the option the list 10, 50, 90 of the file stays.
  for (const Case& c : cases) {
    KROParamRun run;
    const std::string text =
        c.options != nullptr ? withOptions(run, c.options) : run.bundled("value_prediction.par");
    ASSERT_EQ(run.read(KROValuePredictionParameters::readParameterFile, text), 0)
        << (c.options ? c.options : "none");
    // values() returns an empty vector for a null list too, so this check is what tells the
    // emptied list of a bare "-quantiles" from no list at all.
    ASSERT_NE(KROPredictionParameters::pcvQuantileLimits, nullptr);
    EXPECT_EQ(values(KROPredictionParameters::pcvQuantileLimits), c.quantiles)
        << (c.options ? c.options : "none");
    // The parameters are static and outlive the run object; without the reset the next case would
    // start from this one's values.
    KROValuePredictionParameters::reinitStaticVars();
  }
}

TEST(KROPredictionParameters, QuantileOptionAlone) {
  KROPredictionParameters::checkQuantilePowerOption("-quantiles 1;2");  // no list yet
  EXPECT_EQ(values(KROPredictionParameters::pcvQuantileLimits), (std::vector<double>{1, 2}));
  // Neither a null text nor the shorter word "-quantile" may touch the list set before.
  KROPredictionParameters::checkQuantilePowerOption(nullptr);
  KROPredictionParameters::checkQuantilePowerOption("-quantile 3");
  EXPECT_EQ(values(KROPredictionParameters::pcvQuantileLimits), (std::vector<double>{1, 2}));
  // A text block's lines are separated like blanks.
  KROPredictionParameters::checkQuantilePowerOption("-quantiles 7;8\n-maxpasses 9");
  // The 9 that belongs to -maxpasses joins the list, as in the single-line case of the test above.
  EXPECT_EQ(values(KROPredictionParameters::pcvQuantileLimits), (std::vector<double>{7, 8, 9}));
  KROPredictionParameters::reinitStaticVars();
  EXPECT_EQ(KROPredictionParameters::pcvQuantileLimits, nullptr);
}

TEST(KROPredictionParameters, PredictedFieldJoinsTheStatisticsFieldsUnlessApplying) {
  KROParamRun run;
  // The bundled file predicts AGE. Making AGE an active field as well creates the duplicate that
  // the statistics fields must not show.
  std::string text = edit(run.bundled("value_prediction.par"), "active-fields 1\nCITY\n",
                          "active-fields 2\nAGE\nCITY\n");
  ASSERT_EQ(run.read(KROValuePredictionParameters::readParameterFile, text), 0);
  // AGE is active already: the repeat goes, the predicted field keeps its text.
  EXPECT_EQ(names(KROMiningParameters::pcvStatisticsFields),
            (std::vector<std::string>{"AGE", "CITY"}));
  EXPECT_STREQ(KROPredictionParameters::pcvPredictedField, "AGE");

  // In use mode application the keyword after "input-result-file" (or
  // "result-file") is "in-fraction".
  text = edit(run.bundled("value_prediction.par"), "use-mode training", "use-mode application");
  // The text still has the predicted-field line, which use mode application does not accept at
  // that place, so the reading stops with message 2001.
  EXPECT_EQ(run.read(KROValuePredictionParameters::readParameterFile, text), -2);
  EXPECT_EQ(KROTestMessages::numbers(run.messages()), std::vector<long>{2001});
  // A reading that fails halfway also drops what it had read so far, in this class and in the one
  // it builds on.
  EXPECT_EQ(KROPredictionParameters::pcvResult, nullptr);
  EXPECT_EQ(KROClusPredParameters::pcvActiveFields, nullptr);

  // Continues from the text already switched to application. With the predicted-field line gone
  // the reading succeeds, and with no predicted field the statistics fields are the active ones
  // alone.
  text = edit(text, "predicted-field AGE\n", "");
  ASSERT_EQ(run.read(KROValuePredictionParameters::readParameterFile, text), 0);
  EXPECT_EQ(KROPredictionParameters::pcvPredictedField, nullptr);
  EXPECT_EQ(names(KROMiningParameters::pcvStatisticsFields), std::vector<std::string>{"CITY"});
  KROValuePredictionParameters::reinitStaticVars();
}

TEST(KROPredictionParameters, ValuePredictionResetKeepsThePredictedValues) {
  KROParamRun run;
  ASSERT_EQ(run.read(KROValuePredictionParameters::readParameterFile,
                     run.bundled("value_prediction.par")),
            0);
  KROValuePredictionParameters::reinitStaticVars();
  // Read after the reset on purpose: the predicted values outlive it, while the region field and
  // the accuracy are back at their defaults.
  EXPECT_EQ(names(KROValuePredictionParameters::pcvPredictedValues),
            (std::vector<std::string>{"low", "high"}));
  EXPECT_EQ(KROValuePredictionParameters::pcvRegionNbField, nullptr);
  EXPECT_EQ(KROValuePredictionParameters::cvAccuracy, 0.0);
  // The next reading replaces them.
  ASSERT_EQ(run.read(KROValuePredictionParameters::readParameterFile,
                     edit(run.bundled("value_prediction.par"), "predicted-values 2\nlow\nhigh",
                          "predicted-values 1\nmid")),
            0);
  // The new list takes the place of the kept one; "low" and "high" must not remain in front of
  // "mid".
  EXPECT_EQ(names(KROValuePredictionParameters::pcvPredictedValues),
            std::vector<std::string>{"mid"});
  KROValuePredictionParameters::reinitStaticVars();
}

TEST(KROPredictionParameters, HiddenUnitsAreThreeCheckedNumbers) {
  struct Case {
    const char* units;
    short rc;
    long h1, h2, h3;
    std::vector<long> messages;
  } cases[] = {
      {"nb-hidden-units 5 3 0", 0, 5, 3, 0, {}},
      {"nb-hidden-units\n7\n2 1", 0, 7, 2, 1, {}},
      {"nb-hidden-units 5 x 0", -2, 0, 0, 0, {2002}},
      {"nb-hidden-units 5 3", -2, 0, 0, 0, {2002}},  // the next keyword is no number
      {"hidden-units 5 3 0", -2, 0, 0, 0, {2001}},
  };
  // The numbers may be spread over several lines, as in the second case. The failing cases tell a
  // wrong value (2002) from a wrong keyword (2001).
  for (const Case& c : cases) {
    KROParamRun run;
    const std::string text =
        edit(run.bundled("neural_prediction.par"), "nb-hidden-units 5 3 0", c.units);
    EXPECT_EQ(run.read(KRONeuralPredictionParameters::readParameterFile, text), c.rc) << c.units;
    // For the failing cases the expected numbers are 0, although "5 x 0" begins with a good 5: a
    // failed reading leaves no partial result in the three fields.
    EXPECT_EQ(KRONeuralPredictionParameters::cvNbHiddenUnits1, c.h1) << c.units;
    EXPECT_EQ(KRONeuralPredictionParameters::cvNbHiddenUnits2, c.h2) << c.units;
    EXPECT_EQ(KRONeuralPredictionParameters::cvNbHiddenUnits3, c.h3) << c.units;
    const std::string messages = run.messages();
    EXPECT_EQ(KROTestMessages::numbers(messages), c.messages) << c.units << ":\n" << messages;
    if (c.rc == 0) {
      EXPECT_EQ(KRONeuralPredictionParameters::cvNetworkModel, 2);
    }
    // A wrong value must be reported with the form that was expected, so that the user can find
    // the place in the file.
    if (c.messages == std::vector<long>{2002}) {
      EXPECT_NE(messages.find("nb-hidden-units <number>"), std::string::npos) << messages;
    }
    // Needed after the good cases, whose numbers would otherwise still be set when a later failing
    // case expects 0.
    KRONeuralPredictionParameters::reinitStaticVars();
  }
}

TEST(KROPredictionParameters, FailedNeuralReadingLeavesTheChainAtItsDefaults) {
  struct Case {
    const char* from;
    const char* to;
    long message;
  } cases[] = {
      {"feedback-type from-output-layer", "feedback-type from-input-layer", 2002},
      {"decay-factor 0.9\n", "", 2001},
      {"quantiles 2 5 95", "quantiles 3 5 95", 2002},  // "network-model" is no real
      {"max-number-of-passes 4", "max-number-of-passes four", 2002},
  };
  // Each edit breaks the bundled file at one place: a value that is not accepted, a keyword line
  // taken out, a count of 3 with two numbers behind it, and a word where a number belongs. A
  // missing keyword gives 2001, an unreadable value 2002.
  for (const Case& c : cases) {
    KROParamRun run;
    EXPECT_EQ(run.read(KRONeuralPredictionParameters::readParameterFile,
                       edit(run.bundled("neural_prediction.par"), c.from, c.to)),
              -2)
        << c.to;
    EXPECT_EQ(KROTestMessages::numbers(run.messages()), std::vector<long>{c.message}) << c.to;
    // No reset is called in this loop, so the defaults seen here are the work of the failed
    // reading itself. The checks run from the neural class down to KROMiningParameters, because
    // one reading fills the statics of the whole chain.
    EXPECT_EQ(KRONeuralPredictionParameters::cvNetworkModel, 0);
    EXPECT_EQ(KRONeuralPredictionParameters::cvLearnRate, 0.0);
    EXPECT_EQ(KROPredictionParameters::pcvQuantileLimits, nullptr);
    EXPECT_EQ(KROPredictionParameters::pcvResult, nullptr);
    EXPECT_EQ(KROPredictionParameters::cvMaxNumberOfPasses, 0);
    EXPECT_EQ(KROClusPredParameters::pcvOutputFields, nullptr);
    EXPECT_EQ(KROMiningParameters::pcvOptions, nullptr);
  }
}
