// The generic-kernel section: its records as read from a parameter file,
// records cut by the end of the input, counts that promise more than the
// file holds, failures with the reset, and the listing.
#include "libdatacore/dataaccess/KROGenericParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODFieldParameters.h"
#include "libdatacore/dataaccess/KRODFieldUsage.h"
#include "libdatacore/dataaccess/KRODGlobalParameter.h"
#include "libdatacore/dataaccess/KRODOutputFieldParameter.h"
#include "libdatacore/dataaccess/KRODParameter.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestParamFiles.h"

namespace {

using Generic = KROGenericParameters;
using Params = KROMiningParameters;

// Wraps the section's own reader in a free function of the form that files.run takes, so that both
// tests go through the generic section directly.
short readGeneric(long argc, char** argv, const char* date) {
  return Generic::readParameterFile(argc, argv, date);
}

// The state after a reset and also after a failed reading: each static pointer is null, and so is
// the settings name, which lives in KROMiningParameters and not in this section's class.
void expectDefaults() {
  EXPECT_EQ(Generic::pcvType, nullptr);
  EXPECT_EQ(Generic::pcvSubtype, nullptr);
  EXPECT_EQ(Generic::pcvFieldUsages, nullptr);
  EXPECT_EQ(Generic::pcvFieldParameters, nullptr);
  EXPECT_EQ(Generic::pcvGlobalParameters, nullptr);
  EXPECT_EQ(Generic::pcvOutputFields, nullptr);
  EXPECT_EQ(Generic::pcvOutputFieldParameters, nullptr);
  EXPECT_EQ(Generic::pcvResultFile, nullptr);
  EXPECT_EQ(Params::pcvSettingsName, nullptr);
}

}  // namespace

TEST(KROGenericParameters, TheExampleFile) {
  KROTestMessages msgs;
  KROTestParamFiles files;
  const std::string path = files.write("generic.par");
  for (int round = 0; round < 2; ++round) {  // the second reading replaces the first
    // The lists are dereferenced below without null checks, so a failed reading has to end the
    // test here.
    ASSERT_EQ(files.run(readGeneric, path), 0);
    EXPECT_STREQ(Generic::pcvType, "");
    EXPECT_STREQ(Generic::pcvSubtype, "ARIMA");
    ASSERT_EQ(Generic::pcvFieldUsages->numberOfElements(), 1);
    const KRODFieldUsage* usage = Generic::pcvFieldUsages->get(0);
    EXPECT_STREQ(usage->usageName, "inputs");
    ASSERT_EQ(usage->fieldNames->numberOfElements(), 2);
    EXPECT_STREQ(usage->fieldNames->get(1), "INCOME");
    const KRODParameter* scale = Generic::pcvFieldParameters->get(0)->parameters->get(0);
    EXPECT_STREQ(scale->name, "scale");
    // Values are kept as text with their blanks. A reader that trimmed the line or turned it into
    // a number would break this.
    EXPECT_STREQ(scale->value, "  3.5 ");
    EXPECT_STREQ(Generic::pcvGlobalParameters->get(0)->value, "3");
    EXPECT_STREQ(Generic::pcvOutputFields->get(0), "SCORE");
    EXPECT_STREQ(Generic::pcvOutputFieldParameters->get(0)->outputFieldName, "SCORE");
    EXPECT_STREQ(Generic::pcvResultFile, "forecast.out");
  }
  testing::internal::CaptureStdout();
  Generic::show();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), files.fixture("generic.show"));
  // One reset has to be enough after two readings.
  Generic::reinitStaticVars();
  expectDefaults();
}

TEST(KROGenericParameters, SectionCases) {
  KROTestMessages msgs;
  KROTestParamFiles files;
  // The usage block as it stands in generic.par. The edits look for this text, so it must follow
  // the file character by character.
  const std::string usage = "field-usages 1\ninputs\n2\nAGE\nINCOME\n";
  // The first message tells where the reader lost its way. With a huge usage count, the lines
  // after the two records are taken for a third one whose count line is no number, hence 2002.
  // With a huge count of field names, the remaining lines pass as names until the input ends,
  // hence 2006.
  struct Case {
    const char* name;
    std::vector<KROTestEdit> edits;
    const char* cutAfter;  // the file ends right after this text; null: whole
    short rc;
    long message;  // the first message, 0: none
    long usages;   // usage records read (after a reading that succeeds)
  } cases[] = {
      {"no usages", {{usage, "field-usages 0\n"}}, nullptr, 0, 0, 0},
      {"a negative count reads nothing", {{usage, "field-usages -2\n"}}, nullptr, 0, 0, 0},
      {"blanks after the counts",
       {{usage, "field-usages 1  \ninputs\n2 \nAGE\nINCOME\n"}}, nullptr, 0, 0, 1},
      {"the last line without its line end", {}, "forecast.out", 0, 0, 1},
      {"a file cut inside a usage", {}, "inputs\n2\nAGE\n", -2, 2006, 0},
      {"a file cut inside a parameter", {}, "scale\n", -2, 2006, 0},
      {"a file cut inside an output field parameter", {}, "score-field\n", -2, 2006, 0},
      {"a file cut after a count", {}, "field-parameters 1\n", -2, 2006, 0},
      {"a huge count and two records",
       {{usage, "field-usages 1000000000000\ninputs\n1\nAGE\ntargets\n1\nY\n"}}, nullptr, -2,
       2002, 0},
      {"a huge count of field names", {{"inputs\n2\n", "inputs\n1000000000000\n"}}, nullptr, -2,
       2006, 0},
      {"a count that is no number", {{"global-parameters 1", "global-parameters one"}}, nullptr,
       -2, 2002, 0},
      {"a missing keyword", {{"global-parameters 1\npasses\n3\n", ""}}, nullptr, -2, 2001, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = files.write("generic.par", c.edits);
    if (c.cutAfter != nullptr) {
      const std::string text = readFile(path);
      // The first occurrence counts, and the cut keeps it whole. Cut after "inputs\n2\nAGE\n", the
      // file promises two names and holds one.
      const size_t at = text.find(c.cutAfter);
      // Without this check a missing text would cut at a wrong place unnoticed: npos plus the 6
      // characters of "scale\n" wraps round to 5.
      ASSERT_NE(at, std::string::npos);
      writeFile(path, text.substr(0, at + std::string(c.cutAfter).size()));
    }
    const short rc = files.run(readGeneric, path);
    EXPECT_EQ(rc, c.rc);
    const std::vector<long> messages = files.messages();
    if (c.message == 0) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_FALSE(messages.empty());
      // Further messages may follow the first one, so the rows fix just the first.
      EXPECT_EQ(messages.front(), c.message);
    }
    if (c.rc == 0) {
      // A count of 0 or -2 still gives a list, an empty one. Null is kept for a failed reading or
      // a reset.
      ASSERT_NE(Generic::pcvFieldUsages, nullptr);
      EXPECT_EQ(Generic::pcvFieldUsages->numberOfElements(), c.usages);
      // The result file comes after the edited parts, so finding it shows that the reader kept in
      // step with the lines.
      EXPECT_STREQ(Generic::pcvResultFile, "forecast.out");
    } else {
      // This is checked before the reset below: the failed reading itself has to drop the records
      // it had already taken.
      expectDefaults();
    }
    // The statics outlive the turn of the loop, and the next row must not find this row's records.
    Generic::reinitStaticVars();
  }
}
