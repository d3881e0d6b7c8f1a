// The clustering model of a mining run: value similarities from value
// mappings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/dataaccess/KROInStatisticsFilter.h"
#include "libdatacore/dataaccess/KROLookasideBuffer.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestSource.h"

namespace {

// A value mapping over records (first value, second value, similarity),
// all as texts; null marks a missing value. The mapping owns its source.
std::unique_ptr<KRODValueMapping> mappingOf(
    const char* name, std::vector<std::vector<const char*>> rows, bool failOpen = false) {
  auto mapping = std::make_unique<KRODValueMapping>();
  auto* source = new KROTestSource(name);
  KRONumericField* s = source->numeric("S");
  KROCategoricalField* a = source->categorical("A");
  KROCategoricalField* b = source->categorical("B");
  for (const auto& row : rows) source->addRecord({row[2], row[0], row[1]});
  source->failOpen = failOpen;
  mapping->dataInput = source;
  mapping->argumentFields = new KROArray<KROField*>(nullptr, 2);
  mapping->argumentFields->addAsLast(a);
  mapping->argumentFields->addAsLast(b);
  mapping->valueField = s;
  return mapping;
}

std::unique_ptr<KROCategoricalField> categorical(const char* name,
                                                 std::vector<const char*> values,
                                                 bool fixed) {
  auto field = std::make_unique<KROCategoricalField>(name, 10, KRO_FIELD_CATEGORICAL);
  if (fixed) {
    KROArray<char*> range(nullptr, 2);
    for (const char* v : values) range.addAsLast(const_cast<char*>(v));
    field->setValueRange(&range);
  } else {
    for (const char* v : values) field->getRangeIndexValue(v);
  }
  return field;
}

// A model for the value mapping: the fields are the test's, the names and
// the mapping list the model's.
struct Model {
  Model() : model(rc, KRO_USE_APPLICATION) {
    model.activeCatFields = new KROArray<KROCategoricalField*>(nullptr, 2);
    model.activeDiscNumFields = new KROArray<KRONumericField*>(nullptr, 2);
    model.activeContFields = new KROArray<KRONumericField*>(nullptr, 2);
    model.valueMappingParameters = new KROArray<KRODValueMapping*>(nullptr, 2);
  }
  void name(const char* n, KRODValueMapping* mapping) {
    names.addAsLast(const_cast<char*>(n));
    model.valueMappingParameters->addAsLast(mapping);
  }
  short rc = 0;
  KROArray<char*> names{nullptr, 2};
  KROSSegmentationModel model;
};

TEST(KROSSegmentationModelMining, ValueMappingOfCategoricalFields) {
  KROTestMessages messages;
  auto color = categorical("COLOR", {"r", "g", "b"}, true);
  auto size = categorical("SIZE", {"S", "L"}, false);
  auto plain = categorical("PLAIN", {"x"}, false);
  auto colors = mappingOf("COLORSIMS", {{"r", "g", "0.8"},
                                        {"x", "r", "0.5"},   // not in the fixed range
                                        {"g", "b", "1.5"},   // no similarity: 3162
                                        {"b", "r", "-0.1"},  // again, no second warning
                                        {"b", "b", "0.9"},
                                        {"g", nullptr, "0.2"},
                                        {"g", "b", nullptr}});
  auto sizes = mappingOf("SIZESIMS", {{"S", "XL", "0.4"}});  // enlarges the matrix
  Model m;
  m.model.activeCatFields->addAsLast(plain.get());
  m.model.activeCatFields->addAsLast(color.get());
  m.model.activeCatFields->addAsLast(size.get());
  m.name("COLOR", colors.get());
  m.name("PLAIN", nullptr);
  m.name("SIZE", sizes.get());

  EXPECT_EQ(m.model.doValueMapping(&m.names), 1);
  const std::string text = messages.take();
  EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{3162}) << text;
  EXPECT_NE(text.find("COLORSIMS, field COLOR: the similarity 1.5"), std::string::npos) << text;

  ASSERT_EQ(m.model.valueMappingFlags->numberOfElements(), 3);
  EXPECT_EQ(m.model.valueMappingFlags->get(0), 0);
  EXPECT_EQ(m.model.valueMappingFlags->get(1), 1);
  EXPECT_EQ(m.model.valueMappingFlags->get(2), 1);
  EXPECT_EQ(m.model.valueMappings->get(0), nullptr);
  const KROTriangularMatrix* c = m.model.valueMappings->get(1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getSize(), 3);
  EXPECT_EQ(c->getElement(0, 1), 0.8);
  EXPECT_EQ(c->getElement(1, 0), 0.8);
  EXPECT_EQ(c->getElement(2, 1), 0.0);
  EXPECT_EQ(c->getElement(2, 0), 0.0);
  EXPECT_EQ(c->getElement(2, 2), 0.9);  // a mapping may set the diagonal
  EXPECT_EQ(c->getElement(0, 0), 1.0);
  EXPECT_EQ(c->getElement(1, 1), 1.0);
  const KROTriangularMatrix* s = m.model.valueMappings->get(2);
  ASSERT_EQ(s->getSize(), 3);  // XL joined the field's values
  EXPECT_EQ(size->numberOfValues(), 3);
  EXPECT_EQ(s->getElement(2, 0), 0.4);
  EXPECT_EQ(s->getElement(2, 2), 1.0);
  EXPECT_EQ(s->getElement(2, 1), 0.0);
}

TEST(KROSSegmentationModelMining, ValueMappingOfADiscreteNumericField) {
  KROTestMessages messages;
  KRONumericField n("N", 10, KRO_FIELD_DISCRETE_NUMERIC);
  for (double v : {1.0, 2.0, 3.0}) {
    n.value = v;
    n.valid = 1;
    n.getIndexValue();
  }
  n.value = 2.0;  // the current value survives the mapping
  auto sims = mappingOf("NSIMS", {{"1", "3", "0.9"}, {"4", "2", "0.7"}});
  // After the field of neither kind the value mapping ends.
  auto unread = mappingOf("UNREAD", {{"1", "2", "0.3"}});
  Model m;
  m.model.activeDiscNumFields->addAsLast(&n);
  m.model.discDistanceUnits = new KROArray<double>(0.0, 2);
  m.model.discDistanceUnits->addAsLast(1.0);
  m.model.calculateSimilarityMatrices();
  m.name("N", sims.get());
  m.name("ELSEWHERE", sims.get());
  m.name("N", unread.get());

  EXPECT_EQ(m.model.doValueMapping(&m.names), 0);
  EXPECT_TRUE(messages.take().empty());
  EXPECT_EQ(n.value, 2.0);
  EXPECT_EQ(m.model.valueMappingFlags->numberOfElements(), 0);
  const KROTriangularMatrix* d = m.model.distanceMatrices->get(0);
  ASSERT_EQ(d->getSize(), 4);
  EXPECT_EQ(d->getElement(2, 0), 0.9);
  EXPECT_NEAR(d->getElement(1, 0), 0.5, 1e-10);  // the Gauss cells stay
  EXPECT_EQ(d->getElement(3, 1), 0.7);
  EXPECT_NEAR(d->getElement(3, 0), calcSimilarity(4.0, 1.0, 1.0), 1e-12);
  EXPECT_NEAR(d->getElement(3, 2), 0.5, 1e-10);
  EXPECT_EQ(d->getElement(3, 3), 1.0);
  EXPECT_NE(d->getElement(2, 1), 0.3);
}

TEST(KROSSegmentationModelMining, ValueMappingMemoryFollowsItsRecords) {
  // 200000 values: a full triangle would take 160 GB.
  auto many = std::make_unique<KROCategoricalField>("MANY", 10, KRO_FIELD_CATEGORICAL);
  for (int i = 0; i < 200000; ++i) many->getRangeIndexValue(std::to_string(i).c_str());
  auto sims = mappingOf("MANYSIMS", {{"7", "199999", "0.25"}});
  Model m;
  m.model.activeCatFields->addAsLast(many.get());
  m.name("MANY", sims.get());
  EXPECT_EQ(m.model.doValueMapping(&m.names), 0);
  const KROTriangularMatrix* t = m.model.valueMappings->get(0);
  EXPECT_EQ(t->getSize(), 200000);
  EXPECT_EQ(t->isComputed(), 1);
  EXPECT_EQ(t->getElement(199999, 7), 0.25);
  EXPECT_EQ(t->getElement(123456, 123456), 1.0);
  EXPECT_EQ(t->getElement(123456, 12), 0.0);
}

TEST(KROSSegmentationModelMining, ValueMappingSourceThatDoesNotOpen) {
  KROTestMessages messages;
  auto color = categorical("COLOR", {"r", "g"}, false);
  auto sims = mappingOf("SHUT", {{"r", "g", "0.5"}}, true);
  Model m;
  m.model.activeCatFields->addAsLast(color.get());
  m.name("COLOR", sims.get());
  EXPECT_EQ(m.model.doValueMapping(&m.names), -2);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2029});
}

TEST(KROSSegmentationModelMining, ReleasesOnlyWhatTheRunOwns) {
  // What the run borrows outlives the model and is used afterwards.
  KROTestSource source("DATA");
  KROCategoricalField* color = source.categorical("COLOR");
  short rc = 0;
  KRODClusteringResult result(rc, "RESULT", nullptr);
  auto mapping = mappingOf("OWNEDSIMS", {{"r", "g", "0.5"}});
  {
    short mrc = 0;
    KROSSegmentationModel model(mrc, KRO_USE_TRAINING);
    model.sourceInput = &source;
    model.lookAsideBuffer = new KROLookasideBuffer(&source);
    model.statisticsFilter = new KROInStatisticsFilter(model.lookAsideBuffer);
    model.dataInput = model.statisticsFilter;
    model.exportResult = &result;
    model.ownsExportResult = 0;
    model.options = kroNewStr("OPTIONS");
    model.workingDirectory = kroNewStr("/tmp");
    model.miningSettings = kroNewStr("SETTINGS");
    model.scoreField = new KRONumericField("SCORE", 12, KRO_FIELD_NUMERIC);
    model.clusterField = new KROCategoricalField("CLUSTER", 5, KRO_FIELD_CATEGORICAL);
    model.outputFields = new KROArray<KROField*>(nullptr, 2);
    model.outputFields->addAsLast(color);
    model.outputFields->addAsLast(model.clusterField);
    model.outputFields->addAsLast(model.scoreField);
    model.valueMappingParameters = new KROArray<KRODValueMapping*>(nullptr, 2);
    model.valueMappingParameters->addAsLast(mapping.get());
    model.widthUnits = new KROArray<KRO_WidthUnit>(KRO_WIDTH_ABSOLUTE, 2);
    model.fieldWeightParameters = new KROArray<double>(1.0, 2);
    model.weightingTypeParameters = new KROArray<KRO_WeightingType>(KRO_WEIGHTING_NONE, 2);
    model.distanceUnitParameters = new KROArray<double>(-1.0, 2);
    model.clusterIdField = new KRONumericField("ID", 0, KRO_FIELD_NUMERIC);
    model.updatableFields = new KROArray<KRONumericField*>(nullptr, 2);
    model.updatableFields->addAsLast(model.clusterIdField);
    KROArray<KRONumericField*> noNumeric(nullptr, 2);
    KROArray<KROCategoricalField*> noCategorical(nullptr, 2);
    short src = 0;
    model.segments->addAsLast(new KROSSegment(src, noNumeric, noNumeric, noCategorical, noNumeric,
                                              noNumeric, noCategorical, nullptr, nullptr, &model));
    model.nextSegments = model.segments;  // one list, freed once
  }
  color->setValue("still here");
  EXPECT_STREQ(color->getStringValue(), "still here");
  EXPECT_STREQ(result.resultName, "RESULT");
  EXPECT_NE(mapping->getDataInput(), nullptr);
}

// Names as the model keeps them: an array of copies.
KROArray<char*>* namesOf(std::vector<const char*> names) {
  auto* out = new KROArray<char*>(nullptr, 2);
  for (const char* n : names) out->addAsLast(kroNewStr(n));
  return out;
}

// A training run over categorical COLOR and SIZE with a working directory
// (scoring mode 2): the look-aside buffer keeps each record's segment.
struct MiningRun {
  explicit MiningRun(long maxClusters, std::vector<std::vector<const char*>> rows)
      : model(rc, KRO_USE_TRAINING) {
    KROMiningParameters::pcvWorkingDirectory = const_cast<char*>(dir.path().c_str());
    color = source.categorical("COLOR");
    size = source.categorical("SIZE");
    color->allValuesValid = 0;
    size->allValuesValid = 0;
    for (auto& r : rows) source.addRecord(r);
    model.scoringMode = 2;
    model.maxNumberOfClusters = maxClusters;
    model.activeFieldNames = namesOf({"COLOR", "SIZE"});
    model.supplementaryFieldNames = namesOf({});
    model.sourceInput = &source;
    model.dataInput = &source;
    model.retrieveFields();
    EXPECT_EQ(model.initLookAsideBuffer(), 0);
    model.retrieveFields();
    EXPECT_EQ(model.dataInput->open(), 0);
    model.clusterIdField = new KRONumericField("CLUSTERID", 0, KRO_FIELD_NUMERIC);
    model.updatableFields = new KROArray<KRONumericField*>(nullptr, 2);
    model.updatableFields->addAsLast(model.clusterIdField);
    EXPECT_EQ(model.lookAsideBuffer->setUpdatableBufferFields(model.updatableFields, nullptr), 0);
    model.calculateScoreBuckets();
    model.calculateSimilarityMatrices();
    model.nextSegments = model.segments;
  }
  ~MiningRun() {
    model.dataInput->close();
    KROMiningParameters::pcvWorkingDirectory = nullptr;
  }
  // One pass as a driver runs it; the segment index of every record.
  std::vector<long> pass(long k) {
    model.passNumber = k;
    EXPECT_EQ(model.dataInput->rewind(), 0);
    std::vector<long> ids;
    int created = 0;
    while (model.dataInput->getNextRecord()) {
      EXPECT_GE(model.processOneRecord(model.segments, 1, created), 0);
      ids.push_back(static_cast<long>(model.clusterIdField->value));
    }
    return ids;
  }
  std::vector<long> counts() const {
    std::vector<long> out;
    for (long i = 0; i < model.segments->numberOfElements(); ++i)
      out.push_back(model.segments->get(i)->memberCount);
    return out;
  }
  KROTestTempDir dir{"kromine"};
  KROTestSource source{"DATA"};
  KROCategoricalField* color = nullptr;
  KROCategoricalField* size = nullptr;
  short rc = 0;
  KROSSegmentationModel model;
};

TEST(KROSSegmentationModelMining, TwoPassesMakeAndThenMoveMembers) {
  KROTestMessages messages;
  MiningRun run(2, {{"r", "S"}, {"b", "S"}, {"b", "S"}, {"g", "L"}});
  // Pass 1: (b, S) agrees with (r, S) no more than it disagrees, so it
  // makes the second segment; (g, L) disagrees least with the smaller one.
  EXPECT_EQ(run.pass(1), (std::vector<long>{0, 1, 1, 0}));
  EXPECT_EQ(run.counts(), (std::vector<long>{2, 2}));
  // Pass 2: the first record ties (a = 0) and the later segment wins.
  EXPECT_EQ(run.pass(2), (std::vector<long>{1, 1, 1, 0}));
  EXPECT_EQ(run.counts(), (std::vector<long>{1, 3}));
  EXPECT_EQ(run.model.segmentLoss->get(0), 1);
  EXPECT_EQ(run.model.segmentGrowth->get(1), 3);  // two records of pass 1, one moved in
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROSSegmentationModelMining, WithoutRoomForASegmentTheRecordJoinsNone) {
  KROTestMessages messages;
  for (long cap : {-5L, 0L}) {
    MiningRun run(cap, {{"r", "S"}, {"g", "L"}});
    EXPECT_EQ(run.pass(1), (std::vector<long>{-2, -2})) << cap;
    EXPECT_EQ(run.model.segments->numberOfElements(), 0);
    EXPECT_EQ(run.pass(2), (std::vector<long>{-2, -2})) << cap;
  }
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROSSegmentationModelMining, RecordsWithoutAScorableFieldWarnTenTimes) {
  KROTestMessages messages;
  std::vector<std::vector<const char*>> rows = {{"r", "S"}};
  for (int i = 0; i < 12; ++i) rows.push_back({nullptr, nullptr});
  rows.push_back({"r", "S"});
  MiningRun run(3, rows);
  const std::vector<long> ids = run.pass(1);
  EXPECT_EQ(ids.front(), 0);
  for (size_t i = 1; i + 1 < ids.size(); ++i) EXPECT_EQ(ids[i], -2) << i;  // not the last index
  EXPECT_EQ(ids.back(), 0);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>(10, 3135));
  EXPECT_EQ(run.model.missingWarningCount, 12);
  EXPECT_EQ(run.counts(), (std::vector<long>{2}));
  // Pass 2 replays them: no warning, no move.
  run.pass(2);
  EXPECT_TRUE(messages.take().empty());
  EXPECT_EQ(run.counts(), (std::vector<long>{2}));
}

TEST(KROSSegmentationModelMining, ASegmentIndexTheListsDoNotHold) {
  KROTestMessages messages;
  MiningRun run(2, {{"r", "S"}, {"g", "L"}});
  run.pass(1);
  ASSERT_EQ(run.counts(), (std::vector<long>{1, 1}));
  // A second list one segment short: moving into segment 1 is refused.
  run.model.nextSegments = new KROArray<KROSSegment*>(nullptr, 2);
  short src = 0;
  run.model.nextSegments->addAsLast(new KROSSegment(
      src, *run.model.activeContFields, *run.model.activeDiscNumFields,
      *run.model.activeCatFields, *run.model.supplContFields, *run.model.supplDiscNumFields,
      *run.model.supplCatFields, nullptr, nullptr, &run.model));
  run.model.passNumber = 2;
  ASSERT_EQ(run.model.dataInput->rewind(), 0);
  int created = 0;
  ASSERT_TRUE(run.model.dataInput->getNextRecord());
  ASSERT_TRUE(run.model.dataInput->getNextRecord());
  EXPECT_EQ(run.model.processOneRecord(run.model.segments, 1, created), -2);
  const std::string text = messages.take();
  EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{3161});
  EXPECT_NE(text.find("index 1 is outside the 1 segments"), std::string::npos) << text;
  EXPECT_EQ(run.counts(), (std::vector<long>{1, 1}));
}

}  // namespace
