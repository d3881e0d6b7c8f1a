// The clustering chain: the clustering/prediction section (statistics
// fields, use modes), the similarity mappings of demographic clustering
// with their edge cases, and failed readings that leave the chain at its
// defaults.
#include "libdatacore/dataaccess/KROClusteringParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROClusPredParameters.h"
#include "libdatacore/dataaccess/KRODemoClusteringParameters.h"
#include "libdatacore/dataaccess/KROFilePipeDataCursor.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KRONeuralClusteringParameters.h"
#include "tests/libdatacore/dataaccess/KROParamTestSupport.h"
#include "tests/support/KROTestMessages.h"

namespace {

// Two entries follow the count, one per line. The empty line is an entry too and stands for no
// mapping, so it can't be dropped as layout.
const char* const kSimMatrix = "similarity-matrix-vmps 2\n\nCITYSIM\n";

// Every setting of the demographic clustering chain at its default.
void expectDemoDefaults() {
  // A failed demographic reading has to undo four layers of static settings, from the similarity
  // matrix down to the data source, since a later reading would otherwise start on what the failed
  // one left.
  EXPECT_EQ(KRODemoClusteringParameters::pcvSimMatrixVmps, nullptr);
  EXPECT_EQ(KRODemoClusteringParameters::pcvWeightingFlags, nullptr);
  EXPECT_EQ(KRODemoClusteringParameters::pcvDistanceUnits, nullptr);
  EXPECT_EQ(KRODemoClusteringParameters::pcvWidthUnits, nullptr);
  EXPECT_EQ(KRODemoClusteringParameters::pcvSimilarityFunctions, nullptr);
  EXPECT_EQ(KRODemoClusteringParameters::cvAccuracy, 0.0);
  EXPECT_EQ(KRODemoClusteringParameters::cvSimilarityThreshold, 0.0);
  EXPECT_EQ(KRODemoClusteringParameters::cvNPara, 0);
  EXPECT_EQ(KROClusteringParameters::pcvResult, nullptr);
  EXPECT_EQ(KROClusteringParameters::pcvResultFile, nullptr);
  EXPECT_EQ(KROClusteringParameters::pcvClusterOutputField, nullptr);
  EXPECT_EQ(KROClusteringParameters::pcvFieldWeights, nullptr);
  EXPECT_EQ(KROClusteringParameters::cvMaxNumberOfClusters, 0);
  EXPECT_EQ(KROClusteringParameters::cvOutlierTreatment, 0);
  EXPECT_EQ(KROClusPredParameters::pcvActiveFields, nullptr);
  EXPECT_EQ(KROClusPredParameters::pcvOutputFields, nullptr);
  EXPECT_EQ(KROClusPredParameters::cvUseMode, 0);
  EXPECT_EQ(KROMiningParameters::pcvStatisticsFields, nullptr);
  EXPECT_EQ(KROMiningParameters::pcvDataSourceInput, nullptr);
  EXPECT_EQ(KROMiningParameters::pcvSettingsName, nullptr);
  EXPECT_EQ(KROMiningParameters::cvResultType, 0);
}

}  // namespace

// Active fields come first, then the supplementary ones not yet listed: A, B followed by B, C
// gives A, B, C.
TEST(KROClusteringParameters, StatisticsFieldsAreActiveThenSupplementaryOnce) {
  ASSERT_NE(registeredMapping("CITYSIM"), nullptr);
  KROParamRun run;
  std::string text = edit(run.bundled("demo.par"), "active-fields 2\nAGE\nCITY\n",
                          "active-fields 2\nA\nB\n");
  text = edit(text, "supplementary-fields 1\nCITY\n", "supplementary-fields 2\nB\nC\n");
  ASSERT_EQ(run.read(KRODemoClusteringParameters::readParameterFile, text), 0);
  EXPECT_EQ(names(KROMiningParameters::pcvStatisticsFields),
            (std::vector<std::string>{"A", "B", "C"}));
  // The statistics fields borrow the section's texts.
  EXPECT_EQ(KROMiningParameters::pcvStatisticsFields->get(1),
            KROClusPredParameters::pcvActiveFields->get(1));
  // Because the texts are borrowed, the statistics list is good only as long as the section's
  // fields live, so the comparison has to come before this reset.
  KRODemoClusteringParameters::reinitStaticVars();
}

// Training goes over the records more than once, so its source gets multiplePasses 1; test and
// application get 0.
TEST(KROClusteringParameters, UseModeTellsTheSourceAndTracesTraining) {
  ASSERT_NE(registeredMapping("CITYSIM"), nullptr);
  struct Case {
    const char* mode;
    long value;
    int multiplePasses;
    bool traced;
  } cases[] = {{"training", 0, 1, true}, {"test", 1, 0, false}, {"application", 2, 0, false}};
  for (const Case& c : cases) {
    KROParamRun run;
    std::string text = edit(run.bundled("demo.par"), "trace-level 0", "trace-level 1");
    text = edit(text, "use-mode training", std::string("use-mode ") + c.mode);
    ASSERT_EQ(run.read(KRODemoClusteringParameters::readParameterFile, text), 0) << c.mode;
    EXPECT_EQ(KROClusPredParameters::cvUseMode, c.value);
    auto* source = dynamic_cast<KROFilePipeDataCursor*>(KROMiningParameters::pcvDataSourceInput);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->multiplePasses, c.multiplePasses) << c.mode;
    const std::string trace = run.trace();
    // Comparing the two truth values checks both directions: the message has to be there for
    // training and absent in the other modes.
    EXPECT_EQ(trace.find("KRO_TRAINING_MODE requires multiple passes") != std::string::npos,
              c.traced)
        << c.mode << ":\n" << trace;
    KRODemoClusteringParameters::reinitStaticVars();
  }
}

// The reader takes the lines after the count one by one: the empty one becomes a null pointer at
// index 0, CITYSIM the registered mapping at index 1.
TEST(KROClusteringParameters, SimilarityMatrixHoldsOneEntryPerLine) {
  KRODValueMapping* mapping = registeredMapping("CITYSIM");
  ASSERT_NE(mapping, nullptr);
  // The count's line may end in blanks.
  for (const char* count : {"similarity-matrix-vmps 2\n", "similarity-matrix-vmps 2 \n"}) {
    // If the blank left after the 2 were taken as the first entry, the list would be null, null
    // and CITYSIM would be left over to be read as a keyword.
    KROParamRun run;
    const std::string text =
        edit(run.bundled("demo.par"), kSimMatrix, std::string(count) + "\nCITYSIM\n");
    ASSERT_EQ(run.read(KRODemoClusteringParameters::readParameterFile, text), 0) << count;
    const KROArray<KRODValueMapping*>* vmps = KRODemoClusteringParameters::pcvSimMatrixVmps;
    ASSERT_NE(vmps, nullptr);
    ASSERT_EQ(vmps->numberOfElements(), 2);
    EXPECT_EQ(vmps->get(0), nullptr);
    EXPECT_EQ(vmps->get(1), mapping);
    // The listing prints one digit per entry, 0 for the null and 1 for the mapping.
    EXPECT_NE(listing(KRODemoClusteringParameters::show)
                  .find("\nSimilararity matrix vmp exists: 0 1\n"),
              std::string::npos);
    KRODemoClusteringParameters::reinitStaticVars();
    EXPECT_NE(KRODValueMapping::get("CITYSIM"), nullptr);  // the registry's, not freed
  }
}

// The huge count shows which stop applies: the empty line and CITYSIM are accepted, then either
// the file's next line is no mapping, giving 2016, or the file ends, giving 2006. A count or
// keyword that can't be read fails before any entry, with 2002 or 2001.
TEST(KROClusteringParameters, BadSimilarityMatricesFailWithTheChainAtItsDefaults) {
  ASSERT_NE(registeredMapping("CITYSIM"), nullptr);
  struct Case {
    const char* name;
    const char* matrix;
    bool last;  // the matrix ends the file
    std::vector<long> messages;
  } cases[] = {
      {"unknown mapping", "similarity-matrix-vmps 2\nCITYSIM\nNOSUCHMAP\n", false, {2016}},
      // Fails at the first line that is no mapping, or where the lines run
      // out, without making room for the count.
      {"huge count", "similarity-matrix-vmps 1000000000000\n\nCITYSIM\n", false, {2016}},
      {"huge count at the end", "similarity-matrix-vmps 1000000000000\n\nCITYSIM\n", true,
       {2006}},
      {"count not a number", "similarity-matrix-vmps two\n\nCITYSIM\n", false, {2002}},
      {"no keyword", "similarity-vmps 2\n\nCITYSIM\n", false, {2001}},
  };
  for (const Case& c : cases) {
    KROParamRun run;
    std::string text = run.bundled("demo.par");
    // Cuts off what follows the matrix, so that the lines run out. It comes before the edit
    // because the cut looks for the bundled block, which the edit replaces.
    if (c.last) text = text.substr(0, text.find(kSimMatrix)) + kSimMatrix;
    text = edit(text, kSimMatrix, c.matrix);
    EXPECT_EQ(run.read(KRODemoClusteringParameters::readParameterFile, text), -2) << c.name;
    const std::string messages = run.messages();
    EXPECT_EQ(KROTestMessages::numbers(messages), c.messages) << c.name << ":\n" << messages;
    // No reset is called between the cases: the failed reading itself has to restore the defaults.
    expectDemoDefaults();
  }
}

TEST(KROClusteringParameters, DemoOptionalCountsDefaultToZero) {
  ASSERT_NE(registeredMapping("CITYSIM"), nullptr);
  KROParamRun run;
  // A value from an earlier reading does not survive the next one.
  ASSERT_EQ(run.read(KRODemoClusteringParameters::readParameterFile,
                     run.bundled("demo.par") + "nstripe 2\nnspan 3\n"),
            0);
  EXPECT_EQ(KRODemoClusteringParameters::cvNPara, 4);
  EXPECT_EQ(KRODemoClusteringParameters::cvNStripe, 2);
  EXPECT_EQ(KRODemoClusteringParameters::cvNSpan, 3);
  ASSERT_EQ(run.read(KRODemoClusteringParameters::readParameterFile,
                     edit(run.bundled("demo.par"), "npara 4\n", "")),
            0);
  // The three counts stood at 4, 2 and 3 and nothing was reset in between, so the zeros come from
  // the second reading itself.
  EXPECT_EQ(KRODemoClusteringParameters::cvNPara, 0);
  EXPECT_EQ(KRODemoClusteringParameters::cvNStripe, 0);
  EXPECT_EQ(KRODemoClusteringParameters::cvNSpan, 0);
  KRODemoClusteringParameters::reinitStaticVars();
}

// A wrong word or number after a known keyword gives 2002; a missing line gives 2001, because the
// next line's keyword turns up in its place. The cases break different settings, and each is
// checked down to the common section's data source.
TEST(KROClusteringParameters, FailedNeuralReadingRestoresItsDefaults) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    std::vector<long> messages;
  } cases[] = {
      {"unknown network model", "network-model kohonen-map", "network-model som", {2002}},
      {"columns missing", "nb-network-columns 4\n", "", {2001}},
      {"unknown outlier treatment", "outlier-treatment as-valid-values",
       "outlier-treatment as-valid", {2002}},
      {"rows not a number", "nb-network-rows 3", "nb-network-rows three", {2002}},
      {"unknown use mode", "use-mode test", "use-mode testing", {2002}},
  };
  for (const Case& c : cases) {
    KROParamRun run;
    const std::string text = edit(run.bundled("neural_clustering.par"), c.from, c.to);
    EXPECT_EQ(run.read(KRONeuralClusteringParameters::readParameterFile, text), -2) << c.name;
    EXPECT_EQ(KROTestMessages::numbers(run.messages()), c.messages) << c.name;
    // The defaults aren't all zero: the network model goes back to 2 and normalizing to 1.
    EXPECT_EQ(KRONeuralClusteringParameters::cvNetworkModel, 2) << c.name;
    EXPECT_EQ(KRONeuralClusteringParameters::cvNormalizeData, 1) << c.name;
    EXPECT_EQ(KRONeuralClusteringParameters::cvNbOfNetworkRows, 0) << c.name;
    EXPECT_EQ(KROClusteringParameters::pcvResult, nullptr) << c.name;
    EXPECT_EQ(KROClusteringParameters::pcvInputResultFile, nullptr) << c.name;
    EXPECT_EQ(KROClusPredParameters::pcvActiveFields, nullptr) << c.name;
    EXPECT_EQ(KROMiningParameters::pcvDataSourceInput, nullptr) << c.name;
  }
}
