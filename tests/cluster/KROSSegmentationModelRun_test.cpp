// The clustering model of a mining run set up from the mining parameters:
// the settings it takes, the counting passes, the driver loop over it, and
// what is released after a failed set-up.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "libdatacore/dataaccess/KROClusPredParameters.h"
#include "libdatacore/dataaccess/KROFlatFileOutputCursor.h"
#include "libdatacore/dataaccess/KROClusteringParameters.h"
#include "libdatacore/dataaccess/KRODemoClusteringParameters.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "cluster/kroDemogrCluster.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KRODMemData.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestSource.h"

namespace {

// Builds a name list in which each entry is its own heap copy from kroNewStr, so the list can be
// handed to a static that later frees it. The 2 given to the array is no upper limit: the
// application test passes four names.
KROArray<char*>* namesOf(std::vector<const char*> names) {
  auto* out = new KROArray<char*>(nullptr, 2);
  for (const char* n : names) out->addAsLast(kroNewStr(n));
  return out;
}

// The parameters of a training run over categorical COLOR and SIZE, as the
// parameter reader leaves them (the statics own what they hold); the reset
// at the end frees them.
class Parameters {
 public:
  // Fills the statics for a small training run. The leftovers of an earlier run are reset first,
  // and dir, though declared last, is already set up here because members are initialised before
  // the constructor body runs.
  explicit Parameters(std::vector<std::vector<const char*>> rows, bool withWorkingDirectory = true) {
    KRODemoClusteringParameters::reinitStaticVars();
    auto* source = new KROTestSource("DATA");
    KROCategoricalField* color = source->categorical("COLOR");
    KROCategoricalField* size = source->categorical("SIZE");
    color->allValuesValid = 0;
    size->allValuesValid = 0;
    for (auto& r : rows) source->addRecord(r);
    KROMiningParameters::pcvDataSourceInput = source;
    if (withWorkingDirectory) KROMiningParameters::pcvWorkingDirectory = kroNewStr(dir.path().c_str());
    // Use mode 0 is training; the tests below switch to 1 for test mode and 2 for application.
    KROClusPredParameters::cvUseMode = 0;
    KROClusPredParameters::pcvActiveFields = namesOf({"COLOR", "SIZE"});
    // The statistics list takes the same char pointers as the active list, not copies, so the
    // strings belong to both. A test that replaces the active names must rebuild this list too.
    KROMiningParameters::pcvStatisticsFields = new KROArray<char*>(nullptr, 2);
    for (long i = 0; i < 2; ++i)
      KROMiningParameters::pcvStatisticsFields->addAsLast(
          KROClusPredParameters::pcvActiveFields->get(i));
    KROClusteringParameters::cvMaxNumberOfClusters = 2;
    KROClusteringParameters::cvMaxNumberOfPasses = 2;
    short rc = 0;
    const std::string file = dir.path() + "/run.res";
    KROClusteringParameters::pcvResult = new KRODClusteringResult(rc, "RUN", file.c_str());
    // The accuracy is given in percent and the model keeps a fraction: 0.5 here is read back as
    // 0.005.
    KRODemoClusteringParameters::cvSimilarityThreshold = 0.5;
    KRODemoClusteringParameters::cvAccuracy = 0.5;
  }
  // The statics are reset in the destructor body, which runs before dir is destroyed, so the
  // result and the source go while their directory still exists. A model must be gone by then,
  // hence the inner scopes in the tests.
  ~Parameters() { KRODemoClusteringParameters::reinitStaticVars(); }
  KROTestTempDir dir{"krorun"};
};

// The driver loop of the sample: passes until accurate enough; the segment
// index of every record in the last pass (scoring mode 2).
std::vector<long> drive(KROSSegmentationModel& model, long passes) {
  // Counting goes on in the segments the model already has: the next pass works on the same array
  // as the current one.
  model.nextSegments = model.segments;
  std::vector<long> ids;
  for (long k = 1; k <= passes; ++k) {
    model.passNumber = k;
    EXPECT_GE(model.dataInput->rewind(), 0);
    // Cleared in each pass, so the result holds one index per record of the last pass run and not
    // of all passes together.
    ids.clear();
    int created = 0;
    while (model.dataInput->getNextRecord()) {
      EXPECT_GE(model.processOneRecord(model.segments, 1, created), 0);
      // Without a cluster id field nothing is collected and the returned list stays empty.
      if (model.clusterIdField != nullptr) ids.push_back(static_cast<long>(model.clusterIdField->value));
    }
    double n = 0.0, d = 0.0, r = 0.0;
    // The Condorcet value is worked out at the end of each pass, before the model is asked whether
    // it is accurate enough. The three outputs are not used by the loop itself.
    model.calculateCondorcetOfModel(n, d, r);
    if (model.isAccurateEnough() == 1) break;
  }
  // Set to one past the limit even when the loop stopped early: with passes 5 and a stop in pass 2
  // the model is left at 6.
  model.passNumber = passes + 1;
  return ids;
}

// The member counts in segment order, so position i matches segment index i in the list that drive
// returns.
std::vector<long> counts(const KROSSegmentationModel& model) {
  std::vector<long> out;
  for (long i = 0; i < model.segments->numberOfElements(); ++i)
    out.push_back(model.segments->get(i)->memberCount);
  return out;
}

TEST(KROSSegmentationModelRun, TwoPassesOverTheParametersRecords) {
  KROTestMessages messages;
  Parameters p({{"r", "S"}, {"b", "S"}, {"b", "S"}, {"g", "L"}});
  // Starts at a value no set-up is expected to give, so a constructor that left rc alone would not
  // pass for success.
  short rc = -9;
  {
    KROSSegmentationModel model(rc);
    ASSERT_EQ(rc, 0) << messages.take();
    EXPECT_EQ(model.scoringMode, 2);
    EXPECT_EQ(model.maxNumberOfPasses, 2);
    EXPECT_DOUBLE_EQ(model.accuracy, 0.005);
    EXPECT_STREQ(model.resultName, "RUN");
    ASSERT_NE(model.globalSegment, nullptr);
    EXPECT_EQ(model.totalRecordCount, 4);
    // The first r record is in segment 0 and both b records are in segment 1. The g record shares
    // no value with the others, but two clusters is the limit, so it goes to segment 0 and no
    // third one appears.
    EXPECT_EQ(drive(model, 1), (std::vector<long>{0, 1, 1, 0}));
    EXPECT_EQ(counts(model), (std::vector<long>{2, 2}));
    // The second pass is run by hand because drive would start again from pass number 1.
    model.passNumber = 2;
    ASSERT_EQ(model.dataInput->rewind(), 0);
    int created = 0;
    std::vector<long> ids;
    while (model.dataInput->getNextRecord()) {
      EXPECT_GE(model.processOneRecord(model.segments, 1, created), 0);
      ids.push_back(static_cast<long>(model.clusterIdField->value));
    }
    // The r record now moves from segment 0 to segment 1, where it shares SIZE S with the b
    // records, and g stays behind alone. The counts go from 2 and 2 to 1 and 3: they still total
    // 4, so a repeated pass moves records and does not count them twice.
    EXPECT_EQ(ids, (std::vector<long>{1, 1, 1, 0}));
    EXPECT_EQ(counts(model), (std::vector<long>{1, 3}));
    model.dataInput->close();
  }
  // Read after the model's scope has closed, so a message from its destructor would be caught as
  // well.
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

// Each case changes one setting on top of the Parameters defaults, builds a model and checks what
// it made of it. Values out of range are replaced by defaults, for example 0 passes by 10000 and
// -5 clusters by 100.
TEST(KROSSegmentationModelRun, SettingsTakenFromTheParameters) {
  struct Case {
    const char* what;
    std::function<void()> set;
    std::function<void(const KROSSegmentationModel&)> check;
    std::vector<long> messages;
    // A field of its own and not part of set, because the directory is chosen while Parameters is
    // constructed and set runs only afterwards.
    bool workingDirectory;
  } cases[] = {
      {"threshold 1.0", [] { KRODemoClusteringParameters::cvSimilarityThreshold = 1.0; },
       [](const KROSSegmentationModel& m) { EXPECT_EQ(m.similarityThreshold, 0.5); }, {3142}, true},
      {"version 1 scoring", [] { KROMiningParameters::pcvOptions = kroNewStr("VERSION_1_SCORING"); },
       [](const KROSSegmentationModel& m) { EXPECT_EQ(m.scoringMode, 1); }, {}, true},
      {"other options", [] { KROMiningParameters::pcvOptions = kroNewStr("VERSION_2"); },
       [](const KROSSegmentationModel& m) { EXPECT_EQ(m.scoringMode, 2); }, {}, true},
      {"no working directory", [] {},
       [](const KROSSegmentationModel& m) {
         // With no directory to write to, the model falls back to scoring mode 3 and makes no
         // look-aside buffer.
         EXPECT_EQ(m.scoringMode, 3);
         EXPECT_EQ(m.lookAsideBuffer, nullptr);
       },
       {}, false},
      {"passes 0", [] { KROClusteringParameters::cvMaxNumberOfPasses = 0; },
       [](const KROSSegmentationModel& m) { EXPECT_EQ(m.maxNumberOfPasses, 10000); }, {}, true},
      {"test mode", [] { KROClusPredParameters::cvUseMode = 1; },
       [](const KROSSegmentationModel& m) {
         // Test mode overrides the 2 passes asked for by Parameters: one pass is made, with
         // scoring mode 1.
         EXPECT_EQ(m.maxNumberOfPasses, 1);
         EXPECT_EQ(m.scoringMode, 1);
       },
       {}, true},
      {"accuracy 0", [] { KRODemoClusteringParameters::cvAccuracy = 0.0; },
       [](const KROSSegmentationModel& m) { EXPECT_DOUBLE_EQ(m.accuracy, 0.01); }, {}, true},
      {"accuracy 5", [] { KRODemoClusteringParameters::cvAccuracy = 5.0; },
       [](const KROSSegmentationModel& m) { EXPECT_DOUBLE_EQ(m.accuracy, 0.05); }, {}, true},
      {"clusters 10^12", [] { KROClusteringParameters::cvMaxNumberOfClusters = 1000000000000L; },
       [](const KROSSegmentationModel& m) {
         // The limit is kept as given, but the arrays start with room for at most 100 entries, so
         // a huge limit does not turn into a huge allocation.
         EXPECT_EQ(m.maxNumberOfClusters, 1000000000000L);
         EXPECT_LE(m.segments->size(), 100);
         EXPECT_LE(m.segmentGrowth->size(), 100);
       },
       {}, true},
      {"clusters -5", [] { KROClusteringParameters::cvMaxNumberOfClusters = -5; },
       [](const KROSSegmentationModel& m) { EXPECT_EQ(m.maxNumberOfClusters, 100); }, {}, true},
      {"repeated names",
       [] {
         // COLOR appears twice among the active fields, and SIZE is both active and supplementary.
         // Each repeat is dropped with its own message 3111, which leaves two active names and no
         // supplementary one.
         KROClusPredParameters::pcvActiveFields->addAsLast(kroNewStr("COLOR"));
         KROClusPredParameters::pcvSupplementaryFields = namesOf({"SIZE"});
       },
       [](const KROSSegmentationModel& m) {
         EXPECT_EQ(m.activeFieldNames->numberOfElements(), 2);
         EXPECT_EQ(m.supplementaryFieldNames->numberOfElements(), 0);
       },
       {3111, 3111}, true},
  };
  for (const Case& c : cases) {
    KROTestMessages messages;
    Parameters p({{"r", "S"}, {"g", "L"}}, c.workingDirectory);
    c.set();
    short rc = -9;
    {
      KROSSegmentationModel model(rc);
      // A warning is not a failure: the replaced threshold gives rc 1, and the other cases give 0.
      EXPECT_GE(rc, 0) << c.what;
      // The repeated names warn without a code.
      EXPECT_EQ(rc, c.messages == std::vector<long>{3142} ? 1 : 0) << c.what;
      c.check(model);
      model.dataInput->close();
    }
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), c.messages) << c.what;
  }
}

// Each block makes one set-up fail and destroys the model at once in its own braces, so the
// destructor has to cope with a partly built model.
TEST(KROSSegmentationModelRun, FailedSetUpsReleaseWhatTheyMade) {
  {
    KROTestMessages messages;
    Parameters p({{"r", "S"}, {"g", "L"}});
    delete KROMiningParameters::pcvDataSourceInput;
    // The pointer is cleared after the delete, since the reset at the end of Parameters would
    // otherwise free the source a second time.
    KROMiningParameters::pcvDataSourceInput = nullptr;
    short rc = 0;
    { KROSSegmentationModel model(rc); }
    EXPECT_EQ(rc, -2);
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{3160});
  }
  {
    KROTestMessages messages;
    Parameters p({{"r", "S"}, {"g", "L"}});
    // The cast holds because Parameters always installs a KROTestSource.
    static_cast<KROTestSource*>(KROMiningParameters::pcvDataSourceInput)->failOpen = true;
    short rc = 0;
    { KROSSegmentationModel model(rc); }
    EXPECT_LT(rc, 0);
    // Only the sign of rc matters in this case; the messages are taken without checking their
    // numbers.
    messages.take();
  }
  {
    // Output fields without an output cursor.
    KROTestMessages messages;
    Parameters p({{"r", "S"}, {"g", "L"}});
    KROClusPredParameters::pcvOutputFields = namesOf({"COLOR"});
    KROClusteringParameters::pcvClusterOutputField = kroNewStr("CLUSTER");
    short rc = 0;
    { KROSSegmentationModel model(rc); }
    EXPECT_EQ(rc, -2);
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{3118});
  }
}

// A file that cannot be opened gives an empty string, not an error, so callers check for empty
// where it matters.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "ba" turns "aa" into "baba" and stops. An empty from is not allowed,
// as it matches at every position and the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The bundled sample's parameters and records, its files written to a
// directory of the test: the driver loop, the document, and the document
// loaded back and scoring a record.
TEST(KROSSegmentationModelRun, TheBundledSampleMakesADocumentThatScores) {
  KROTestMessages messages;
  KRODemoClusteringParameters::reinitStaticVars();
  KROTestTempDir dir("kromine");
  const std::string samples = KRO_TEST_SAMPLES_DIR;
  std::string par = readFile(samples + "/clustermine/clustermine.par");
  ASSERT_FALSE(par.empty());
  par = replaced(par, "samples/clustermine/records.txt", samples + "/clustermine/records.txt");
  par = replaced(par, "build/", dir.path() + "/");
  // The working directory is named without a trailing slash, so the replacement of "build/" above
  // does not reach it.
  par = replaced(par, "working-directory build", "working-directory " + dir.path());
  const std::string parFile = dir.path() + "/run.par";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the parameter reader opens it.
  std::ofstream(parFile) << par;
  std::string program = "clustermine";
  char* argv[] = {program.data(), const_cast<char*>(parFile.c_str()), nullptr};
  ASSERT_GE(KRODemoClusteringParameters::readParameterFile(2, argv, ""), 0);
  const std::string document = dir.path() + "/model.xml";
  long nonEmpty = 0;
  {
    short rc = -9;
    KROSSegmentationModel model(rc);
    ASSERT_GE(rc, 0);
    EXPECT_EQ(model.scoringMode, 2);
    drive(model, model.maxNumberOfPasses);
    long members = 0;
    for (long c : counts(model)) {
      members += c;
      if (c > 0) ++nonEmpty;
    }
    // However many passes the loop took, the counts total 300, so each pass leaves a record in one
    // segment only.
    EXPECT_EQ(members, 300);
    EXPECT_GE(nonEmpty, 2);
    EXPECT_LE(model.segments->numberOfElements(), 5);
    model.dataInput->close();
    model.calculateSegmentSimilarityMatrix();
    EXPECT_GE(model.saveModelXML(document.c_str()), 0);
  }
  // The mining parameters are dropped before the document is loaded, so the scoring model has to
  // work from the document alone.
  KRODemoClusteringParameters::reinitStaticVars();

  const std::string text = readFile(document);
  long clusters = 0;
  // The blank after the name keeps longer tags that begin with "<Cluster" out of the count. The
  // total is compared with the non-empty segments because empty ones are not written.
  for (size_t at = text.find("<Cluster "); at != std::string::npos; at = text.find("<Cluster ", at + 1))
    ++clusters;
  EXPECT_EQ(clusters, nonEmpty);
  short rc = 0;
  KRODClusteringResult* result = nullptr;
  {
    KROSSegmentationModel scoring(rc, KRO_USE_APPLICATION);
    // The memory block points into text and does not copy it, so text has to outlive the loading.
    KRODMemData doc{reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<unsigned int>(text.size()), "model.xml"};
    ASSERT_GE(scoring.loadModelXML(doc, nullptr, result, 0), 0);
    // Only REGION is given a value; the record must still get a valid cluster with the other
    // fields left as they are. The name is wrapped in a std::string so that characters are
    // compared and not pointers.
    for (long i = 0; i < scoring.activeCatFields->numberOfElements(); ++i)
      if (std::string(scoring.activeCatFields->get(i)->name) == "REGION")
        scoring.activeCatFields->get(i)->setValue("north");
    KROModelAssignedCluster* assignment = nullptr;
    EXPECT_EQ(scoring.scoreCurrentRecord(assignment), 0);
    ASSERT_NE(assignment, nullptr);
    EXPECT_EQ(assignment->clusterIdValid, 1);
    // The assignment is handed over to the caller, which frees it.
    delete assignment;
  }
  // The loaded result also belongs to the test and is deleted only after the scoring model is
  // gone.
  delete result;
  messages.take();
}

// Application of a stored legacy model to a record source: the input
// result gives one segment per application cluster.
TEST(KROSSegmentationModelRun, ApplicationStartsFromTheInputResult) {
  KROTestMessages messages;
  Parameters p({{"2", "50", "red", "north"}});
  // The source made by Parameters is replaced by one with the four fields of the stored model;
  // only the other settings are kept.
  delete KROMiningParameters::pcvDataSourceInput;
  auto* source = new KROTestSource("HOUSES");
  KRONumericField* rooms = source->numeric("ROOMS", KRO_FIELD_DISCRETE_NUMERIC);
  KRONumericField* income = source->numeric("INCOME");
  KROCategoricalField* color = source->categorical("COLOR");
  KROCategoricalField* region = source->categorical("REGION");
  source->addRecord({"2", "50", "red", "north"});
  KROMiningParameters::pcvDataSourceInput = source;
  KROClusPredParameters::cvUseMode = 2;
  // The old active names are released before the new list is set. The statistics list shared those
  // strings, so it is rebuilt from the new names below.
  KROMiningParameters::reinit(KROClusPredParameters::pcvActiveFields);
  KROClusPredParameters::pcvActiveFields = namesOf({"ROOMS", "COLOR", "REGION", "INCOME"});
  delete KROMiningParameters::pcvStatisticsFields;
  KROMiningParameters::pcvStatisticsFields = new KROArray<char*>(nullptr, 2);
  for (long i = 0; i < 4; ++i)
    KROMiningParameters::pcvStatisticsFields->addAsLast(KROClusPredParameters::pcvActiveFields->get(i));
  KROClusPredParameters::pcvOutputFields = namesOf({"COLOR"});
  KROClusteringParameters::pcvClusterOutputField = kroNewStr("CLUSTER");
  KROClusteringParameters::pcvInputResultFile = kroNewStr(KRO_TEST_SAMPLES_DIR "/households.res");
  std::istringstream none;
  short crc = 0;
  const std::string out = p.dir.path() + "/scored.txt";
  KROMiningParameters::pcvOutputCursor = new KROFlatFileOutputCursor(crc, nullptr, none, "OUT", out.c_str());
  ASSERT_EQ(crc, 0);
  short rc = -9;
  {
    KROSSegmentationModel model(rc);
    ASSERT_GE(rc, 0) << messages.take();
    EXPECT_EQ(model.scoringMode, 1);
    ASSERT_EQ(model.segments->numberOfElements(), 3);
    // Taken from the input result: Parameters asked for 2 clusters, but the stored model has 3.
    EXPECT_EQ(model.maxNumberOfClusters, 3);
    EXPECT_EQ(model.segments->get(0)->memberCount, 6);  // the first cluster's frequency
    // The output fields are COLOR and the cluster field CLUSTER.
    ASSERT_EQ(model.outputFields->numberOfElements(), 2);
    // The record is written straight into the source's fields instead of being read with
    // getNextRecord. A numeric field needs its valid flag set along with the value.
    rooms->value = 2.0;
    rooms->valid = 1;
    income->value = 50.0;
    income->valid = 1;
    color->setValue("red");
    region->setValue("north");
    int created = 0;
    EXPECT_EQ(model.processOneRecord(model.segments, 1, created), 0);
    EXPECT_GE(model.best.id, 0);
    model.dataInput->close();
  }
  messages.take();
}

// Two inputs must fail alike: a file whose header names another result type, and a file that does
// not exist.
TEST(KROSSegmentationModelRun, AnInputResultThatIsNoClusteringModel) {
  KROTestMessages messages;
  Parameters p({{"r", "S"}, {"g", "L"}});
  const std::string file = p.dir.path() + "/prediction.res";
  std::ofstream(file) << "KRO-RESULT-TYPE       16\nKRO-DATA-SAMPLE-OFFSET-BASE 0\n"
                         "KRO-DATA-SAMPLE-OFFSETS 0\nKRO-PREDICTION-RESULTS 6.1\nnot a section\n";
  for (const std::string& input : {file, p.dir.path() + "/missing.res"}) {
    // Releases the name set in the previous round before a new one is stored.
    KROMiningParameters::reinit(KROClusteringParameters::pcvInputResultFile);
    KROClusteringParameters::pcvInputResultFile = kroNewStr(input.c_str());
    short rc = 0;
    { KROSSegmentationModel model(rc); }
    EXPECT_EQ(rc, -2) << input;
    const std::vector<long> numbers = KROTestMessages::numbers(messages.take());
    ASSERT_FALSE(numbers.empty());
    // Other messages may come first, depending on how the input fails, so only the last one is
    // checked.
    EXPECT_EQ(numbers.back(), 3112) << input;
  }
}

}  // namespace
