// The time-series section: its settings, the field checks against the data
// source, failures with the reset, the stream form, and the listing.
#include "libdatacore/dataaccess/KROTimeSeriesParameters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestParamFiles.h"

namespace {

using Series = KROTimeSeriesParameters;
using Params = KROMiningParameters;

// The parameter reader is overloaded with a stream form; this wrapper gives files.run one plain
// function to call.
short readSeries(long argc, char** argv, const char* date) {
  return Series::readParameterFile(argc, argv, date);
}

// The settings are static members and outlive a test, so a reading has to be undone explicitly.
// The check includes the options and the data source of the general mining parameters, because the
// section fills those too and a reset that forgot them would leak into the next reading.
void expectDefaults() {
  EXPECT_EQ(Series::pcvSequenceIdField, nullptr);
  EXPECT_EQ(Series::pcvTimeField, nullptr);
  EXPECT_EQ(Series::pcvTimeFormat, nullptr);
  EXPECT_EQ(Series::pcvValueField, nullptr);
  EXPECT_EQ(Series::pcvResultFile, nullptr);
  EXPECT_EQ(Series::cvWindowSize, 0.0);
  EXPECT_EQ(Series::cvGap, 0);
  EXPECT_EQ(Series::cvEpsilon, 0.0);
  EXPECT_EQ(Series::cvMatchingFraction, 0.0);
  EXPECT_EQ(Params::pcvOptions, nullptr);
  EXPECT_EQ(Params::pcvDataSourceInput, nullptr);
}

// Has to match the text in the parameter file exactly, as one case finds it there and replaces it
// with nothing. DAY is the only discrete numeric field and PRICE the only continuous one; the
// other three are categorical. The cases below get a wrong field type by swapping these names.
const std::string kSource =
    "data-source\nSHOP\ndatatype ZUVFILE\ndatafiles 1\n@DATA@/dataaccess/params/shop.txt\n"
    "recllen 26\ndatafields 5\nCUSTOMER\ncat single 1 1 4\nBASKET\ncat single 1 5 8\n"
    "ITEM\ncat single 1 9 16\nDAY\ndiscr-num single 1 17 19\nPRICE\ncont single 1 20 25\n"
    "computed-fields 0\nrecord-filter-disjunctions 0\n";

}  // namespace

TEST(KROTimeSeriesParameters, SectionCases) {
  KROTestMessages msgs;
  KROTestParamFiles files;
  struct Case {
    const char* name;
    std::vector<KROTestEdit> edits;
    short rc;
    // Message numbers in the order they are issued; empty when the reading must stay silent.
    std::vector<long> messages;
    const char* options;  // after a reading that succeeds
  } cases[] = {
      {"whole", {}, 0, {}, "-verbose"},
      {"empty options line", {{"series.out\n-verbose\n", "series.out\n\n"}}, 0, {}, ""},
      {"sequence id not categorical", {{"sequence-id-field\nCUSTOMER", "sequence-id-field\nDAY"}},
       -2, {2032}, nullptr},
      {"time field not discrete numeric", {{"time-field\nDAY", "time-field\nPRICE"}}, -2, {2033},
       nullptr},
      {"time field categorical", {{"time-field\nDAY", "time-field\nITEM"}}, -2, {2033}, nullptr},
      {"value field categorical", {{"value-field\nPRICE", "value-field\nITEM"}}, -2, {2011},
       nullptr},
      {"value field discrete numeric", {{"value-field\nPRICE", "value-field\nDAY"}}, -2, {2011},
       nullptr},
      {"no data source", {{kSource, ""}}, -2, {2530}, nullptr},
      {"missing gap", {{"gap 2\n", ""}}, -2, {2001}, nullptr},
      {"gap no number", {{"gap 2", "gap two"}}, -2, {2002}, nullptr},
      {"epsilon no number", {{"epsilon 0.1", "epsilon e"}}, -2, {2002}, nullptr},
      {"no options line", {{"series.out\n-verbose\n", "series.out\n"}}, -2, {2006}, nullptr},
      {"nothing after the time format keyword",
       {{"time-format YYMMDD\nepsilon 0.1\ngap 2\nwindow-size 5\nmatching-fraction 0.8\n"
         "result-file\nseries.out\n-verbose\n",
         "time-format"}},
       -2, {2006}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes its own file, made from the same base with the listed replacements of old
    // text by new.
    const short rc = files.run(readSeries, files.write("timeseries.par", c.edits));
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(files.messages(), c.messages);
    if (c.rc == 0) {
      // An empty options line is a valid setting and gives an empty string, not null. A file that
      // ends before that line fails with 2006 instead.
      ASSERT_NE(Params::pcvOptions, nullptr);
      EXPECT_STREQ(Params::pcvOptions, c.options);
    } else {
      // Many cases fail after earlier settings were already read; with the options line gone, even
      // the result file has been. A failed reading must leave none of them behind.
      expectDefaults();
    }
    // Clears what a successful case set, so that the next one starts from defaults. After a
    // failure it runs a second time on settings already reset.
    Series::reinitStaticVars();
  }
}

TEST(KROTimeSeriesParameters, SettingsListingAndStreamForm) {
  KROTestMessages msgs;
  KROTestParamFiles files;
  const std::string path = files.write("timeseries.par");
  for (int round = 0; round < 2; ++round) {  // a second reading replaces the first
    ASSERT_EQ(files.run(readSeries, path), 0);
    EXPECT_STREQ(Series::pcvSequenceIdField, "CUSTOMER");
    EXPECT_STREQ(Series::pcvTimeField, "DAY");
    EXPECT_STREQ(Series::pcvValueField, "PRICE");
    EXPECT_STREQ(Series::pcvTimeFormat, "YYMMDD");
    EXPECT_STREQ(Series::pcvResultFile, "series.out");
    // Compared exactly: the text 0.1 must be converted to the same double as the literal.
    EXPECT_EQ(Series::cvEpsilon, 0.1);
    EXPECT_EQ(Series::cvGap, 2);
    EXPECT_EQ(Series::cvWindowSize, 5.0);
    EXPECT_EQ(Series::cvMatchingFraction, 0.8);
  }
  // Only the listing is captured, and it must be taken before the reset below, which clears the
  // settings it prints.
  testing::internal::CaptureStdout();
  Series::show();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), files.fixture("timeseries.show"));
  Series::reinitStaticVars();
  expectDefaults();

  // The stream form with the no-initialisation flag: the stream stays open.
  std::ifstream in(path);
  // The next call asks for no initialisation, so the shared token flag is cleared by hand; the
  // settings themselves were reset just above.
  KROBuffer::cvTokenInAuxBuffer = 0;
  EXPECT_EQ(Series::readParameterFile(in, 1), 0);
  EXPECT_STREQ(Series::pcvResultFile, "series.out");
  EXPECT_TRUE(in.is_open());
  Series::reinitStaticVars();
}
