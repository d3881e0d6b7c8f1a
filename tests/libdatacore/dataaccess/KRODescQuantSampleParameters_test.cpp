// The statistics section: its lists and flags, the common statistics
// fields, "allcolumns", the sample types, the result it makes, failures
// with the reset, and the listing.
#include "libdatacore/dataaccess/KRODescQuantSampleParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/results/KRODDescrStatsQuantResult.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestParamFiles.h"

namespace {

using Stats = KRODescQuantSampleParameters;
using Params = KROMiningParameters;

short readStats(long argc, char** argv, const char* date) {
  return Stats::readParameterFile(argc, argv, date);
}

std::vector<std::string> names(const KROArray<char*>* list) {
  std::vector<std::string> out;
  // A list that was never made shows up as one entry "(null)", so that it differs from an empty
  // list in a comparison. Nothing is deleted here, because the lists remain with the static
  // members.
  if (list == nullptr) return {"(null)"};
  for (long i = 0; i < list->numberOfElements(); ++i) out.push_back(list->get(i));
  return out;
}

// The parameters are static and outlive a reading, so one member left out of a reset would leak
// into the next one. The members of the common parameters belong to the check, because the section
// fills pcvStatisticsFields too.
void expectDefaults() {
  EXPECT_EQ(Stats::pcvStatsFields, nullptr);
  EXPECT_EQ(Stats::pcvBivarStatField, nullptr);
  EXPECT_EQ(Stats::cvComputeFTest, 0);
  EXPECT_EQ(Stats::pcvQuantileFields, nullptr);
  EXPECT_EQ(Stats::pcvQuantileLimits, nullptr);
  EXPECT_EQ(Stats::cvNbExtremeValues, 0);
  EXPECT_EQ(Stats::pcvOutputFields, nullptr);
  EXPECT_EQ(Stats::pcvSampleFields, nullptr);
  EXPECT_EQ(Stats::cvSampleSize, 0);
  EXPECT_EQ(Stats::cvSampleType, 0);
  EXPECT_EQ(Stats::cvComplementOfSample, 0);
  EXPECT_EQ(Stats::pcvResultFile, nullptr);
  EXPECT_EQ(Stats::pcvResult, nullptr);
  EXPECT_EQ(Params::pcvStatisticsFields, nullptr);
  EXPECT_EQ(Params::pcvDataSourceInput, nullptr);
}

// The order is that of the data fields in kSource, which "allcolumns" has to follow.
const std::vector<std::string> kAllFields = {"CUSTOMER", "BASKET", "ITEM", "DAY", "PRICE"};

// The data source part spelled as in the parameter file, so that an edit can find it and cut it
// out as a whole. It must be changed together with that file.
const std::string kSource =
    "data-source\nSHOP\ndatatype ZUVFILE\ndatafiles 1\n@DATA@/dataaccess/params/shop.txt\n"
    "recllen 26\ndatafields 5\nCUSTOMER\ncat single 1 1 4\nBASKET\ncat single 1 5 8\n"
    "ITEM\ncat single 1 9 16\nDAY\ndiscr-num single 1 17 19\nPRICE\ncont single 1 20 25\n"
    "computed-fields 0\nrecord-filter-disjunctions 0\n";

}  // namespace

TEST(KRODescQuantSampleParameters, SectionCases) {
  KROTestMessages msgs;
  KROTestParamFiles files;
  using Check = std::function<void()>;
  // Each case edits the complete parameter file by replacing a text with another and states the
  // return code, the messages and, for success, what the static members must hold. Failing cases
  // need no check of their own, as they must end with the defaults.
  struct Case {
    const char* name;
    std::vector<KROTestEdit> edits;
    short rc;
    std::vector<long> messages;
    Check check;  // after a reading that succeeds
  } cases[] = {
      {"whole", {}, 0, {},
       [] {
         // The section keeps its own list as written, while the common list below gets the
         // bivariate field appended because it is not yet among the statistics fields.
         EXPECT_EQ(names(Stats::pcvStatsFields), (std::vector<std::string>{"PRICE", "DAY"}));
         EXPECT_STREQ(Stats::pcvBivarStatField, "CUSTOMER");
         EXPECT_EQ(names(Params::pcvStatisticsFields),
                   (std::vector<std::string>{"PRICE", "DAY", "CUSTOMER"}));
         EXPECT_EQ(Stats::cvComputeFTest, 1);
         EXPECT_EQ(names(Stats::pcvQuantileFields), std::vector<std::string>{"PRICE"});
         // A failing ASSERT leaves just the lambda, so the loop still resets the parameters before
         // the next case.
         ASSERT_NE(Stats::pcvQuantileLimits, nullptr);
         EXPECT_EQ(Stats::pcvQuantileLimits->numberOfElements(), 3);
         EXPECT_EQ(Stats::pcvQuantileLimits->get(2), 0.75);
         EXPECT_EQ(Stats::cvNbExtremeValues, 2);
         // The file lists ITEM and then "allcolumns". The result is the five fields of the source
         // with ITEM once and in its place.
         EXPECT_EQ(names(Stats::pcvOutputFields), kAllFields);
         EXPECT_EQ(names(Stats::pcvSampleFields), std::vector<std::string>{"PRICE"});
         EXPECT_EQ(Stats::cvSampleSize, 3);
         // The type is the position of the keyword in the keyword table: "explore-sample" is entry
         // 12.
         EXPECT_EQ(Stats::cvSampleType, 12);
         EXPECT_EQ(Stats::cvComplementOfSample, 1);
         EXPECT_STREQ(Stats::pcvResultFile, "stats.out");
         ASSERT_NE(Stats::pcvResult, nullptr);
         EXPECT_STREQ(Stats::pcvResult->resultName, "SHOPRUN");
         EXPECT_STREQ(Stats::pcvResult->resultFileName, "stats.out");
         EXPECT_EQ(Stats::pcvResult->resultType, 20);
       }},
      {"the bivariate field among the statistics fields",
       {{"bivar-stat-field CUSTOMER", "bivar-stat-field PRICE"}}, 0, {},
       [] {
         // The common list holds the section's own texts, first occurrences only.
         ASSERT_EQ(names(Params::pcvStatisticsFields),
                   (std::vector<std::string>{"PRICE", "DAY"}));
         // Compares the addresses and not the characters: both lists point to the same texts.
         // Whoever frees the common list must therefore leave the texts alone, or the section
         // would free them a second time.
         EXPECT_EQ(Params::pcvStatisticsFields->get(0), Stats::pcvStatsFields->get(0));
         EXPECT_EQ(Params::pcvStatisticsFields->get(1), Stats::pcvStatsFields->get(1));
         EXPECT_STREQ(Stats::pcvBivarStatField, "PRICE");
       }},
      {"repeated statistics fields, no bivariate field",
       {{"statistics-fields 2\nPRICE\nDAY\nbivar-stat-field CUSTOMER\n",
         "statistics-fields 3\nDAY\nPRICE\nDAY\n"}},
       0, {},
       [] {
         // The repeated DAY stays in the section's own list and is dropped from the common one.
         EXPECT_EQ(names(Stats::pcvStatsFields), (std::vector<std::string>{"DAY", "PRICE", "DAY"}));
         EXPECT_EQ(names(Params::pcvStatisticsFields), (std::vector<std::string>{"DAY", "PRICE"}));
         EXPECT_EQ(Stats::pcvBivarStatField, nullptr);
       }},
      {"output fields without allcolumns", {{"allcolumns\n", ""}}, 0, {},
       [] { EXPECT_EQ(names(Stats::pcvOutputFields), std::vector<std::string>{"ITEM"}); }},
      {"allcolumns after an empty list", {{"output-fields 1\nITEM\n", "output-fields 0\n"}}, 0, {},
       [] { EXPECT_EQ(names(Stats::pcvOutputFields), kAllFields); }},
      {"no flags",
       {{"compute-ftest 1\n", ""}, {"sample-complement 1\n", ""},
        {"sample-type explore-sample", "sample-type no-sampling"}, {"result-type 20\n", ""}},
       0, {},
       [] {
         // A missing flag line leaves 0. "no-sampling" is entry 0 of the keywords, so it cannot be
         // told from the default.
         EXPECT_EQ(Stats::cvComputeFTest, 0);
         EXPECT_EQ(Stats::cvComplementOfSample, 0);
         EXPECT_EQ(Stats::cvSampleType, 0);
         EXPECT_EQ(Stats::pcvResult->resultType, 0);  // the common default
       }},
      {"flags are any non-zero value",
       {{"compute-ftest 1", "compute-ftest -3"}, {"sample-type explore-sample", "sample-type browse-sample"}},
       0, {},
       [] {
         // Any non-zero number is stored as 1, so -3 does not survive as such.
         EXPECT_EQ(Stats::cvComputeFTest, 1);
         EXPECT_EQ(Stats::cvSampleType, 11);
       }},
      {"without a data source and allcolumns", {{kSource, ""}, {"allcolumns\n", ""}}, 0, {},
       [] { EXPECT_EQ(names(Stats::pcvOutputFields), std::vector<std::string>{"ITEM"}); }},
      {"allcolumns without a data source", {{kSource, ""}}, -2, {2530}, nullptr},
      {"unknown sample type", {{"sample-type explore-sample", "sample-type random"}}, -2, {2002},
       nullptr},
      {"missing statistics fields", {{"statistics-fields 2\nPRICE\nDAY\n", ""}}, -2, {2001},
       nullptr},
      {"quantile count no number", {{"quantiles 3", "quantiles x"}}, -2, {2002}, nullptr},
      {"a quantile no number", {{"0.25 0.5 0.75", "0.25 half 0.75"}}, -2, {2002}, nullptr},
      {"sample size no number", {{"sample-size 3", "sample-size many"}}, -2, {2002}, nullptr},
      {"a list cut short", {{"sample-fields 1\nPRICE\n", "sample-fields 9\nPRICE\n"}}, -2, {2006},
       nullptr},
      {"missing result file", {{"result-file\nstats.out\n", ""}}, -2, {2001}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The edited file is written under the same name for each case and then read in full.
    const short rc = files.run(readStats, files.write("stats.par", c.edits));
    EXPECT_EQ(rc, c.rc);
    const std::vector<long> messages = files.messages();
    if (c.messages.empty()) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_FALSE(messages.empty());
      // Compares the first message alone, the one that names the cause; the reading may report
      // more after it.
      EXPECT_EQ(messages.front(), c.messages.front());
    }
    // After a failure the defaults must already be there, before the reset below. A reading that
    // gives up halfway has to clear the lists it has made so far.
    if (c.rc == 0) {
      c.check();
    } else {
      expectDefaults();
    }
    // Also run after a failure, which shows that resetting twice is harmless, and it gives the
    // next case a fresh start.
    Stats::reinitStaticVars();
    expectDefaults();
  }
}

TEST(KRODescQuantSampleParameters, SampleTypesInOrder) {
  KROTestMessages msgs;
  KROTestParamFiles files;
  const char* keywords[] = {"no-sampling",           "first-records",
                            "last-records",          "first-last-records",
                            "every-nth-record",      "random-percent-rep",
                            "random-percent-nonrep", "random-nth-rep",
                            "random-nth-nonrep",     "random-fixed-size-rep",
                            "random-fixed-size-nonrep", "browse-sample",
                            "explore-sample"};
  // The bound must match the table above. Each keyword is checked at its place and then read from
  // a file, and the stored type must equal that place, so moving a keyword would change what
  // existing numbers mean.
  for (long i = 0; i < 13; ++i) {
    SCOPED_TRACE(keywords[i]);
    EXPECT_STREQ(Stats::cvSampleTypeKeywords[i], keywords[i]);
    const std::string path = files.write(
        "stats.par", {{"sample-type explore-sample", std::string("sample-type ") + keywords[i]}});
    // No reset stands between the readings: each one has to replace what the one before left.
    ASSERT_EQ(files.run(readStats, path), 0);
    EXPECT_EQ(Stats::cvSampleType, i);
  }
  Stats::reinitStaticVars();
}

TEST(KRODescQuantSampleParameters, SecondReadingAndListing) {
  KROTestMessages msgs;
  KROTestParamFiles files;
  const std::string path = files.write("stats.par");
  ASSERT_EQ(files.run(readStats, path), 0);
  // Used for the check against null and not compared later, since the second result may be placed
  // at the address of the deleted first one.
  const KRODDescrStatsQuantResult* first = Stats::pcvResult;
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(files.run(readStats, path), 0);  // the first result is deleted (leak check)
  ASSERT_NE(Stats::pcvResult, nullptr);
  testing::internal::CaptureStdout();
  Stats::show();
  // The whole listing is compared, so a change of a label or of a blank in show needs a change of
  // the expected text as well.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), files.fixture("stats.show"));

  // The common reset alone frees the common list, not the section's texts.
  Params::reinitStaticVars();
  EXPECT_EQ(Params::pcvStatisticsFields, nullptr);
  // The texts can still be read, which proves that the common list merely borrowed them. They are
  // released by the section's own reset on the next line.
  EXPECT_EQ(names(Stats::pcvStatsFields), (std::vector<std::string>{"PRICE", "DAY"}));
  Stats::reinitStaticVars();

  // A null quantile list shows its label and a blank, without a line end.
  testing::internal::CaptureStdout();
  // All lists and the result are null now, so this also shows that the listing copes with a
  // section that was never read.
  Stats::show();
  const std::string listing = testing::internal::GetCapturedStdout();
  EXPECT_NE(listing.find("Quantile fields: \nQuantileLimits:  Nb extreme values:     0\n"),
            std::string::npos);
}
