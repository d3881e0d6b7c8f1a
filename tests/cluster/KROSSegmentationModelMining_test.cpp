// The clustering model of a mining run: value similarities from value
// mappings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <filesystem>
#include <sstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/dataaccess/KROFlatFileOutputCursor.h"
#include "libdatacore/dataaccess/KROInStatisticsFilter.h"
#include "libdatacore/dataaccess/KROLookasideBuffer.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "libdatacore/results/KRODDataSample.h"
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
  // Created with a plain new because the mapping takes the source over a few lines down.
  auto* source = new KROTestSource(name);
  KRONumericField* s = source->numeric("S");
  KROCategoricalField* a = source->categorical("A");
  KROCategoricalField* b = source->categorical("B");
  // The source's fields were added in the order S, A, B, so a row given as first value, second
  // value, similarity is turned round: the third text goes first.
  for (const auto& row : rows) source->addRecord({row[2], row[0], row[1]});
  // Makes the source refuse to open, which lets a test reach the error path of the value mapping.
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
  // A fixed range is closed: a value outside it, met later, does not join the field. Otherwise the
  // values are entered one after the other and the field can still grow, which changes the size of
  // its matrix.
  if (fixed) {
    KROArray<char*> range(nullptr, 2);
    for (const char* v : values) range.addAsLast(const_cast<char*>(v));
    field->setValueRange(&range);
  } else {
    // Called for its side effect: looking up an unknown value adds it under the next index, so the
    // order of the list gives the indices 0, 1, 2.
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
  // Adds a name and its mapping at the same index of the two lists, which is how doValueMapping
  // pairs them. A null mapping is allowed and stands for a field without one.
  void name(const char* n, KRODValueMapping* mapping) {
    // The array's element type is char*, hence the cast. The names are literals here and must not
    // be written to or freed.
    names.addAsLast(const_cast<char*>(n));
    model.valueMappingParameters->addAsLast(mapping);
  }
  short rc = 0;
  KROArray<char*> names{nullptr, 2};
  // Declared after rc, which its constructor takes, and after names, so that both are still there
  // when the model is destroyed.
  KROSSegmentationModel model;
};

TEST(KROSSegmentationModelMining, ValueMappingOfCategoricalFields) {
  KROTestMessages messages;
  auto color = categorical("COLOR", {"r", "g", "b"}, true);
  auto size = categorical("SIZE", {"S", "L"}, false);
  auto plain = categorical("PLAIN", {"x"}, false);
  // The first value is the row of the mapping, the second its partner; r, g and b have the indices
  // 0, 1 and 2.
  auto colors = mappingOf("COLORSIMS", {{"r", "g", "0.8"},
                                        {"x", "r", "0.5"},   // not in the fixed range
                                        {"g", "b", "1.5"},   // no similarity: 3162
                                        {"b", "r", "-0.1"},  // again, no second warning
                                        {"b", "b", "0.9"},
                                        {"g", nullptr, "0.2"},
                                        {"g", "b", nullptr}});
  auto sizes = mappingOf("SIZESIMS", {{"S", "XL", "0.4"}});  // enlarges the matrix
  Model m;
  // The fields stand in another order than the names given below: PLAIN comes first here but
  // second there. The expected flags and matrices follow the order of the fields.
  m.model.activeCatFields->addAsLast(plain.get());
  m.model.activeCatFields->addAsLast(color.get());
  m.model.activeCatFields->addAsLast(size.get());
  m.name("COLOR", colors.get());
  m.name("PLAIN", nullptr);
  m.name("SIZE", sizes.get());

  // A rejected similarity is a warning, so the result is 1 and the mapping goes on with the
  // remaining records and fields.
  EXPECT_EQ(m.model.doValueMapping(&m.names), 1);
  const std::string text = messages.take();
  EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{3162}) << text;
  // Two records are out of range, 1.5 and -0.1, but the one message names the first of them.
  EXPECT_NE(text.find("COLORSIMS, field COLOR: the similarity 1.5"), std::string::npos) << text;

  ASSERT_EQ(m.model.valueMappingFlags->numberOfElements(), 3);
  EXPECT_EQ(m.model.valueMappingFlags->get(0), 0);
  EXPECT_EQ(m.model.valueMappingFlags->get(1), 1);
  EXPECT_EQ(m.model.valueMappingFlags->get(2), 1);
  // A field without a mapping keeps a null entry, so that COLOR's matrix is still found at index
  // 1.
  EXPECT_EQ(m.model.valueMappings->get(0), nullptr);
  const KROTriangularMatrix* c = m.model.valueMappings->get(1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getSize(), 3);
  // One record for the pair sets both orders, (0, 1) and (1, 0).
  EXPECT_EQ(c->getElement(0, 1), 0.8);
  EXPECT_EQ(c->getElement(1, 0), 0.8);
  // Both records for g and b were dropped, one for its 1.5 and one for its missing similarity, so
  // the cell has the default of two different values.
  EXPECT_EQ(c->getElement(2, 1), 0.0);
  EXPECT_EQ(c->getElement(2, 0), 0.0);
  EXPECT_EQ(c->getElement(2, 2), 0.9);  // a mapping may set the diagonal
  // No record gave r with itself, and a value is fully similar to itself unless a mapping says
  // otherwise.
  EXPECT_EQ(c->getElement(0, 0), 1.0);
  EXPECT_EQ(c->getElement(1, 1), 1.0);
  const KROTriangularMatrix* s = m.model.valueMappings->get(2);
  ASSERT_EQ(s->getSize(), 3);  // XL joined the field's values
  EXPECT_EQ(size->numberOfValues(), 3);
  // S has index 0, L index 1 and the new XL index 2, so the record's 0.4 lies in the row that was
  // added. The rest of that row has the defaults, 1 on the diagonal and 0 beside it.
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
    // As with the categorical values, asking for the index enters the value: 1, 2 and 3 become the
    // indices 0, 1 and 2.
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
  // The distance matrix has to exist before the mapping: for a discrete numeric field the mapping
  // overwrites single cells of it and makes no matrix of its own. The distance unit must be set by
  // then, as the cells depend on it.
  m.model.calculateSimilarityMatrices();
  m.name("N", sims.get());
  m.name("ELSEWHERE", sims.get());
  m.name("N", unread.get());

  EXPECT_EQ(m.model.doValueMapping(&m.names), 0);
  EXPECT_TRUE(messages.take().empty());
  EXPECT_EQ(n.value, 2.0);
  // The flags belong to the categorical fields, and this model has none, so the list is there but
  // empty.
  EXPECT_EQ(m.model.valueMappingFlags->numberOfElements(), 0);
  const KROTriangularMatrix* d = m.model.distanceMatrices->get(0);
  // The mapping brought in the value 4, which got index 3, so the matrix grew from three rows to
  // four.
  ASSERT_EQ(d->getSize(), 4);
  EXPECT_EQ(d->getElement(2, 0), 0.9);
  // With a unit of 1, values one unit apart have similarity 0.5. That also shows that UNREAD,
  // which gives 0.3 for the values 1 and 2, was not applied.
  EXPECT_NEAR(d->getElement(1, 0), 0.5, 1e-10);  // the Gauss cells stay
  EXPECT_EQ(d->getElement(3, 1), 0.7);
  // The new row is filled by the same function as the old cells wherever the mapping gives
  // nothing: 4 and 1 are three units apart.
  EXPECT_NEAR(d->getElement(3, 0), calcSimilarity(4.0, 1.0, 1.0), 1e-12);
  EXPECT_NEAR(d->getElement(3, 2), 0.5, 1e-10);
  EXPECT_EQ(d->getElement(3, 3), 1.0);
  EXPECT_NE(d->getElement(2, 1), 0.3);
}

TEST(KROSSegmentationModelMining, ValueMappingMemoryFollowsItsRecords) {
  // 200000 values: a full triangle would take 160 GB.
  auto many = std::make_unique<KROCategoricalField>("MANY", 10, KRO_FIELD_CATEGORICAL);
  // The texts are entered in counting order, so the text of a number has that number as its index,
  // and the cells below can be named directly.
  for (int i = 0; i < 200000; ++i) many->getRangeIndexValue(std::to_string(i).c_str());
  auto sims = mappingOf("MANYSIMS", {{"7", "199999", "0.25"}});
  Model m;
  m.model.activeCatFields->addAsLast(many.get());
  m.name("MANY", sims.get());
  EXPECT_EQ(m.model.doValueMapping(&m.names), 0);
  const KROTriangularMatrix* t = m.model.valueMappings->get(0);
  EXPECT_EQ(t->getSize(), 200000);
  EXPECT_EQ(t->isComputed(), 1);
  // One record means one stored exception. The two checks after it read cells without a record and
  // get 1 on the diagonal and 0 elsewhere.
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
  // A source that cannot be opened is an error, not a warning: the run gets -2 in place of the 1
  // that a bad similarity gives.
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
    // dataInput is a second pointer to the statistics filter, which reads from the buffer, which
    // reads from the source. The model has to free the filter and the buffer once each and leave
    // the source alone.
    model.dataInput = model.statisticsFilter;
    model.exportResult = &result;
    // The flag tells the model that the result is borrowed.
    model.ownsExportResult = 0;
    model.options = kroNewStr("OPTIONS");
    model.workingDirectory = kroNewStr("/tmp");
    model.miningSettings = kroNewStr("SETTINGS");
    model.scoreField = new KRONumericField("SCORE", 12, KRO_FIELD_NUMERIC);
    model.clusterField = new KROCategoricalField("CLUSTER", 5, KRO_FIELD_CATEGORICAL);
    model.outputFields = new KROArray<KROField*>(nullptr, 2);
    // The output list mixes a borrowed field with two of the model's own. Those two are also held
    // in scoreField and clusterField, so freeing the list by its elements would hit color and
    // delete the other two twice.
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
    // The id field is held twice as well, by its own member and by this list.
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
    // The parameter is a bare pointer into the text of dir's path. It is valid as long as dir
    // lives, and the destructor resets it before that ends.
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
    // Fields are looked up a second time because the input has changed: after initLookAsideBuffer
    // the model reads through the buffer, and its field lists have to belong to the input it now
    // reads.
    model.retrieveFields();
    EXPECT_EQ(model.dataInput->open(), 0);
    model.clusterIdField = new KRONumericField("CLUSTERID", 0, KRO_FIELD_NUMERIC);
    model.updatableFields = new KROArray<KRONumericField*>(nullptr, 2);
    model.updatableFields->addAsLast(model.clusterIdField);
    // Registers the id field with the buffer, so that the segment chosen for a record is kept with
    // it and comes back when the record is read again in the next pass.
    EXPECT_EQ(model.lookAsideBuffer->setUpdatableBufferFields(model.updatableFields, nullptr), 0);
    model.calculateScoreBuckets();
    // Buckets and similarity matrices have to be ready before the first record is scored.
    model.calculateSimilarityMatrices();
    // Both names refer to one list, so a member that moves is taken from and added to the same
    // segments.
    model.nextSegments = model.segments;
  }
  ~MiningRun() {
    // The body of the destructor runs before the members go, so the input is closed while model,
    // buffer and directory still exist.
    model.dataInput->close();
    KROMiningParameters::pcvWorkingDirectory = nullptr;
  }
  // One pass as a driver runs it; the segment index of every record.
  std::vector<long> pass(long k) {
    // The pass number decides how a record is handled: in pass 1 it has no segment yet and may
    // make one, later it can leave the segment it was given before.
    model.passNumber = k;
    EXPECT_EQ(model.dataInput->rewind(), 0);
    std::vector<long> ids;
    int created = 0;
    while (model.dataInput->getNextRecord()) {
      // A record that joins no segment is not an error here. Its id is then -2, while a negative
      // return means that processing failed.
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
  // The directory and the source are declared before the model so that they outlive it, since the
  // model and its buffer use both until the end.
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
  // The loss counts members that left: the first record moved from segment 0 to segment 1.
  EXPECT_EQ(run.model.segmentLoss->get(0), 1);
  EXPECT_EQ(run.model.segmentGrowth->get(1), 3);  // two records of pass 1, one moved in
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROSSegmentationModelMining, WithoutRoomForASegmentTheRecordJoinsNone) {
  KROTestMessages messages;
  for (long cap : {-5L, 0L}) {
    MiningRun run(cap, {{"r", "S"}, {"g", "L"}});
    // -2 stands for no segment. It differs from every valid index, and a negative limit is handled
    // like 0, so no segment is made.
    EXPECT_EQ(run.pass(1), (std::vector<long>{-2, -2})) << cap;
    EXPECT_EQ(run.model.segments->numberOfElements(), 0);
    // The second pass meets an empty segment list and records that carry the id -2, and has to
    // leave both as they are.
    EXPECT_EQ(run.pass(2), (std::vector<long>{-2, -2})) << cap;
  }
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROSSegmentationModelMining, RecordsWithoutAScorableFieldWarnTenTimes) {
  KROTestMessages messages;
  std::vector<std::vector<const char*>> rows = {{"r", "S"}};
  // The twelve empty records lie between two good ones. The last record shows that scoring goes on
  // after them and that they left segment 0 unchanged.
  for (int i = 0; i < 12; ++i) rows.push_back({nullptr, nullptr});
  rows.push_back({"r", "S"});
  MiningRun run(3, rows);
  const std::vector<long> ids = run.pass(1);
  EXPECT_EQ(ids.front(), 0);
  for (size_t i = 1; i + 1 < ids.size(); ++i) EXPECT_EQ(ids[i], -2) << i;  // not the last index
  EXPECT_EQ(ids.back(), 0);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>(10, 3135));
  // The counter runs on after the tenth message, so it holds the true number of such records
  // although the messages stop.
  EXPECT_EQ(run.model.missingWarningCount, 12);
  EXPECT_EQ(run.counts(), (std::vector<long>{2}));
  // Pass 2 replays them: no warning, no move.
  run.pass(2);
  EXPECT_TRUE(messages.take().empty());
  // The replayed ids of -2 must not be used as the index of a segment to take a member from; the
  // counts would show it.
  EXPECT_EQ(run.counts(), (std::vector<long>{2}));
}

TEST(KROSSegmentationModelMining, ASegmentIndexTheListsDoNotHold) {
  KROTestMessages messages;
  MiningRun run(2, {{"r", "S"}, {"g", "L"}});
  run.pass(1);
  // The rest of the test needs a record in segment 1, so it makes no sense to go on without it.
  ASSERT_EQ(run.counts(), (std::vector<long>{1, 1}));
  // A second list one segment short: moving into segment 1 is refused.
  run.model.nextSegments = new KROArray<KROSSegment*>(nullptr, 2);
  short src = 0;
  // The segment is built from the model's own field lists, so it matches the others and the
  // missing index is the one thing wrong.
  run.model.nextSegments->addAsLast(new KROSSegment(
      src, *run.model.activeContFields, *run.model.activeDiscNumFields,
      *run.model.activeCatFields, *run.model.supplContFields, *run.model.supplDiscNumFields,
      *run.model.supplCatFields, nullptr, nullptr, &run.model));
  run.model.passNumber = 2;
  ASSERT_EQ(run.model.dataInput->rewind(), 0);
  int created = 0;
  ASSERT_TRUE(run.model.dataInput->getNextRecord());
  // The first record is read but not processed. The second carries index 1, and the new list ends
  // at index 0.
  ASSERT_TRUE(run.model.dataInput->getNextRecord());
  EXPECT_EQ(run.model.processOneRecord(run.model.segments, 1, created), -2);
  const std::string text = messages.take();
  EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{3161});
  EXPECT_NE(text.find("index 1 is outside the 1 segments"), std::string::npos) << text;
  // The move is checked before anything is counted, so a refused record leaves the segments as
  // they were.
  EXPECT_EQ(run.counts(), (std::vector<long>{1, 1}));
}

TEST(KROSSegmentationModelMining, HistogramsWidenWithDoublingBuckets) {
  // Buckets 2, 3, ..., 8: data from 0 to 10 adds one bucket each side,
  // data from -5 to 8 three below (widths 2, 4, 8, the last cut at -5).
  struct Case {
    double minimum, maximum;
    std::vector<double> limits;
  } cases[] = {{0, 10, {0, 2, 3, 4, 5, 6, 7, 8, 10}},
               {-5, 8, {-5, -4, 0, 2, 3, 4, 5, 6, 7, 8}},
               {3, 7, {2, 3, 4, 5, 6, 7, 8}}};
  // In the second case the lower limits are 2 - 2 = 0, then 0 - 4 = -4, then -4 - 8 = -12, which
  // is cut to the minimum of -5; the maximum of 8 needs no bucket above. In the third case the
  // data lie inside the buckets and nothing is added.
  for (const Case& c : cases) {
    KRONumericField field("X", 0, KRO_FIELD_CONTINUOUS);
    // Six buckets of width 1 from 2 to 8, the state before widening.
    field.continuousStatistics = new KROContinuousStatistics(6, 1.0, 2.0, 8.0, KRO_WIDTH_ABSOLUTE);
    // The extremes are set directly in place of reading data, as they are what decides how far the
    // buckets must reach.
    field.continuousStatistics->minimum = c.minimum;
    field.continuousStatistics->maximum = c.maximum;
    KROArray<KRONumericField*> fields(nullptr, 2);
    fields.addAsLast(&field);
    short rc = 0;
    KROSSegmentationModel model(rc, KRO_USE_TRAINING);
    model.addIncreasingBuckets(&fields);
    const KROContinuousStatistics* s = field.continuousStatistics;
    std::vector<double> got;
    // Buckets are numbered from 1. The low limit of each and the high limit of the last make one
    // limit more than there are buckets, and gaps or overlaps would show in the list.
    for (long b = 1; b <= s->nbBuckets; ++b) {
      double low = 0.0, high = 0.0;
      s->getBucketLimits(b, low, high);
      got.push_back(low);
      if (b == s->nbBuckets) got.push_back(high);
    }
    EXPECT_EQ(got, c.limits) << c.minimum << " " << c.maximum;
  }
}

TEST(KROSSegmentationModelMining, DistanceUnitsByWidthUnit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // X: 2, 6, 6, 10 (range 8); FLAT: 1, 1 (no spread); C categorical. The
  // unit expected is sdTimes standard deviations of the field plus fixed.
  struct Case {
    const char* field;
    // -1 asks for the default, half a standard deviation, and is silent. 0 and NaN give the same
    // default but are reported with 3107.
    double unit;
    KRO_WidthUnit width;
    // Examples: a quarter of the range of X is 0.25 * 8 = 2. For FLAT the range is 0, so the unit
    // is unusable (3107); the default is then tried, which is 0 as well (3106), and 0.001 is
    // taken.
    double sdTimes, fixed;
    std::vector<long> messages;
  } cases[] = {
      {"X", -1.0, KRO_WIDTH_ABSOLUTE, 0.5, 0.0, {}},
      {"X", 3.0, KRO_WIDTH_ABSOLUTE, 0.0, 3.0, {}},
      {"X", 0.0, KRO_WIDTH_ABSOLUTE, 0.5, 0.0, {3107}},
      {"X", nan, KRO_WIDTH_RANGE, 0.5, 0.0, {3107}},
      {"X", 2.0, KRO_WIDTH_STAND_DEV, 2.0, 0.0, {}},
      {"X", 0.25, KRO_WIDTH_RANGE, 0.0, 0.25 * 8.0, {}},
      {"FLAT", 0.25, KRO_WIDTH_RANGE, 0.0, 0.001, {3107, 3106}},
      {"FLAT", -1.0, KRO_WIDTH_STAND_DEV, 0.0, 0.001, {3106}},
      {"C", 2.0, KRO_WIDTH_ABSOLUTE, 0.0, 0.0, {3108}},
      {"C", -1.0, KRO_WIDTH_ABSOLUTE, 0.0, 0.0, {}},
  };
  for (const Case& c : cases) {
    // Made inside the loop so that each case starts without messages from the one before.
    KROTestMessages messages;
    KROTestSource source("UNITS");
    KRONumericField* x = source.numeric("X");
    x->continuousStatistics = new KROContinuousStatistics(4, 2.0, 2.0, 10.0, KRO_WIDTH_ABSOLUTE);
    for (double v : {2.0, 6.0, 6.0, 10.0}) x->continuousStatistics->update(v, 1, 1);
    // The statistics are completed after the last update and before the model or the test asks
    // them for a variance.
    x->continuousStatistics->complete();
    KRONumericField* flat = source.numeric("FLAT");
    flat->continuousStatistics = new KROContinuousStatistics(4, 1.0, 0.0, 4.0, KRO_WIDTH_ABSOLUTE);
    for (double v : {1.0, 1.0}) flat->continuousStatistics->update(v, 1, 1);
    flat->continuousStatistics->complete();
    source.categorical("C");
    short rc = 0;
    KROSSegmentationModel model(rc, KRO_USE_TRAINING);
    model.dataInput = &source;
    model.activeFieldNames = namesOf({c.field});
    model.retrieveFields();
    model.widthUnits = new KROArray<KRO_WidthUnit>(KRO_WIDTH_STAND_DEV, 2);
    // The width unit and the unit below are matched to the active name by position; each list has
    // one entry for the one name.
    model.widthUnits->addAsLast(c.width);
    KROArray<double> units(0.0, 2);
    units.addAsLast(c.unit);
    const std::string what = std::string(c.field) + " " + std::to_string(c.unit);
    EXPECT_EQ(model.buildDistanceUnitArrays(model.activeFieldNames, &units),
              c.messages.empty() ? 0 : 1) << what;
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), c.messages) << what;
    // A categorical field has no distance unit. Giving it one brings a warning, giving -1 does
    // not, and in neither case is an entry made.
    if (std::string(c.field) == "C") {
      EXPECT_EQ(model.contDistanceUnits->numberOfElements(), 0);
      // Without an entry there is nothing to compare below.
      continue;
    }
    ASSERT_EQ(model.contDistanceUnits->numberOfElements(), 1) << what;
    // This is the deviation of X in every case. The rows for FLAT have sdTimes 0, so it drops out
    // and fixed alone is expected.
    const double sd = std::sqrt(x->continuousStatistics->getVariance());
    EXPECT_NEAR(model.contDistanceUnits->get(0), c.sdTimes * sd + c.fixed, 1e-12) << what;
  }
}

TEST(KROSSegmentationModelMining, RepeatedNamesAreRemoved) {
  KROTestMessages messages;
  short rc = 0;
  KROSSegmentationModel model(rc, KRO_USE_TRAINING);
  model.activeFieldNames = new KROArray<char*>(nullptr, 2);
  // The first occurrence of a name is the one that stays, so the order of the remaining names is
  // that of their first use.
  for (const char* n : {"A", "B", "A", "C", "B", "A"}) model.activeFieldNames->addAsLast(kroNewStr(n));
  model.supplementaryFieldNames = new KROArray<char*>(nullptr, 2);
  // C is already active and is dropped from this list: a field cannot be active and supplementary
  // at once, and active wins.
  for (const char* n : {"D", "C", "D", "E"}) model.supplementaryFieldNames->addAsLast(kroNewStr(n));
  model.eliminateDuplicateFields();
  std::vector<std::string> active, suppl;
  for (long i = 0; i < model.activeFieldNames->numberOfElements(); ++i)
    active.push_back(model.activeFieldNames->get(i));
  for (long i = 0; i < model.supplementaryFieldNames->numberOfElements(); ++i)
    suppl.push_back(model.supplementaryFieldNames->get(i));
  EXPECT_EQ(active, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(suppl, (std::vector<std::string>{"D", "E"}));
  // Two repeats of A, one of B, C once among the supplementary names.
  const std::string text = messages.take();
  // 2 + 1 + 1 makes the four messages. The second D is removed too, but a repeat within the
  // supplementary names alone adds none.
  EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>(4, 3111));
  EXPECT_LT(text.find(" A"), text.find(" B")) << text;
}

// The size of the look-aside buffer's input file after one pass over ten
// records, with the model's fields AGE and COLOR and these output names.
std::uintmax_t bufferBytes(std::vector<const char*> outputNames) {
  KROTestTempDir dir("krolb");
  KROMiningParameters::pcvWorkingDirectory = const_cast<char*>(dir.path().c_str());
  KROTestSource source("DATA");
  source.numeric("AGE");
  source.numeric("INCOME");
  source.numeric("KIDS", KRO_FIELD_DISCRETE_NUMERIC);
  source.categorical("COLOR");
  source.categorical("REGION");
  for (int i = 0; i < 10; ++i) source.addRecord({"30", "1000", "2", "r", "north"});
  // Declared outside the block so that the size survives the model, which is destroyed while the
  // working directory is still set.
  std::uintmax_t bytes = 0;
  {
    short rc = 0;
    KROSSegmentationModel model(rc, KRO_USE_TRAINING);
    model.sourceInput = &source;
    model.dataInput = &source;
    model.activeFieldNames = namesOf({"AGE", "COLOR"});
    model.supplementaryFieldNames = namesOf({});
    model.outputFieldNames = namesOf(outputNames);
    model.retrieveFields();
    EXPECT_EQ(model.initLookAsideBuffer(), 0);
    EXPECT_EQ(model.dataInput->open(), 0);
    // The body is empty on purpose: reading a record is what makes the buffer store it.
    while (model.dataInput->getNextRecord()) {
    }
    EXPECT_EQ(model.dataInput->rewind(), 0);  // the first pass's records are written
    const char* file = model.lookAsideBuffer->inputBuffer.fileName;
    EXPECT_NE(file, nullptr);
    // The size is taken before the input is closed, while the buffer's file is certain to be
    // there. Without a file name bytes stays 0, and the caller's check for more than 0 fails.
    if (file != nullptr) bytes = std::filesystem::file_size(file);
    model.dataInput->close();
  }
  KROMiningParameters::pcvWorkingDirectory = nullptr;
  return bytes;
}

TEST(KROSSegmentationModelMining, LookAsideBufferKeepsTheNumericOutputFields) {
  // The size with the model's fields alone is the base for the comparisons, so the test does not
  // depend on how the buffer lays out a record.
  const std::uintmax_t plain = bufferBytes({});
  EXPECT_GT(plain, 0u);
  // A numeric value is stored as a double of 8 bytes, so one more field over ten records adds 80
  // bytes.
  EXPECT_EQ(bufferBytes({"INCOME"}), plain + 10 * 8);  // a numeric field outside the model
  EXPECT_EQ(bufferBytes({"KIDS", "INCOME"}), plain + 2 * 10 * 8);
  EXPECT_EQ(bufferBytes({"AGE", "COLOR"}), plain);   // model fields, not twice
  // A categorical field outside the model ends the extension: INCOME stands after it and is not
  // kept either, so the order of the output names matters.
  EXPECT_EQ(bufferBytes({"REGION", "INCOME"}), plain);  // after a foreign categorical one
  // A name the source does not know is passed over, and INCOME after it is still kept.
  EXPECT_EQ(bufferBytes({"NOSUCH", "INCOME"}), plain + 10 * 8);
}

TEST(KROSSegmentationModelMining, FirstSegmentFromTheFirstRecord) {
  KROTestMessages messages;
  {
    MiningRun run(3, {{"r", "S"}, {"g", "L"}});
    EXPECT_EQ(run.model.buildFirstSegment(), 0);
    ASSERT_EQ(run.model.segments->numberOfElements(), 1);
    EXPECT_EQ(run.model.segments->get(0)->memberCount, 1);
    // The record's id is set along with the segment, so the next pass finds it as a member of
    // segment 0.
    EXPECT_EQ(run.model.clusterIdField->value, 0.0);
  }
  {
    MiningRun run(3, {});
    // Without a first record there is nothing to build from: an error, and the list stays empty so
    // that no segment without data is left behind.
    EXPECT_EQ(run.model.buildFirstSegment(), -2);
    EXPECT_EQ(run.model.segments->numberOfElements(), 0);
  }
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{3101});
}

TEST(KROSSegmentationModelMining, OutputFieldsFromTheTwoSlots) {
  KROTestMessages messages;
  KROTestTempDir dir("kroout");
  MiningRun run(3, {{"r", "S"}, {nullptr, "L"}});
  KROSSegmentationModel& m = run.model;
  // The cursor's constructor wants a stream to read from, and this empty one gives it nothing.
  std::istringstream none;
  short rc = 0;
  const std::string file = dir.path() + "/out.txt";
  KROFlatFileOutputCursor cursor(rc, nullptr, none, "OUT", file.c_str());
  ASSERT_EQ(rc, 0);
  m.outputCursor = &cursor;
  m.outputFieldNames = namesOf({"COLOR"});
  ASSERT_EQ(m.initOutputFields("SCORE", "CLUSTER", "SCORE2", "CLUSTER2", "CONF"), 0);
  // COLOR from the output names and the five named here. The names are passed on to the cursor as
  // well, which the next two checks show.
  ASSERT_EQ(m.outputFields->numberOfElements(), 6);
  EXPECT_STREQ(cursor.clusterFieldName, "CLUSTER");
  EXPECT_STREQ(cursor.confidenceFieldName, "CONF");
  m.best = KROSScoreSlot{1.0, 1.0, 3};
  m.second = KROSScoreSlot{0.5, 0.5, 1};
  EXPECT_EQ(m.writeOutputFields(), 0);
  EXPECT_EQ(m.scoreField->value, 1.0);
  // The cluster field is categorical, so the segment's index is written as text and not as a
  // number.
  EXPECT_STREQ(m.clusterField->getStringValue(), "3");
  EXPECT_EQ(m.secondScoreField->value, 1.0);
  EXPECT_STREQ(m.secondClusterField->getStringValue(), "1");
  EXPECT_EQ(m.confidenceField->value, 0.5);
  m.second = KROSScoreSlot{0.0, 0.0, -1};  // 2b - a = 0: not valid
  EXPECT_EQ(m.writeOutputFields(), 0);
  // -1 marks the second score and the confidence as having no value. The confidence compares two
  // slots, so it is lost together with the second one.
  EXPECT_EQ(m.secondScoreField->value, -1.0);
  EXPECT_EQ(m.confidenceField->value, -1.0);
  // Each of the two calls above wrote one record.
  EXPECT_EQ(cursor.getRecordsWritten(), 2);
  EXPECT_EQ(cursor.close(), 0);
  // The cursor lives on the stack and is destroyed before run, so the model must not hold it when
  // its own destructor runs.
  m.outputCursor = nullptr;

  // Records without a value: one of COLOR, none of SIZE.
  run.pass(1);
  m.totalRecordCount = 2;
  m.printMissingValueStatistic();
  const std::string text = messages.take();
  // One message for each active field, including SIZE, which has no missing value.
  EXPECT_EQ(KROTestMessages::numbers(text), (std::vector<long>{3119, 3119})) << text;
}

}  // namespace

namespace {

// A model with an active field of each kind (CITY, KIDS, AGE) and two
// segments whose best records are filled from rows of the three fields.
struct BestRecordsModel {
  struct Row {
    double score;
    const char* city;  // null: missing
    double kids;
    double age;
  };
  // The width of CITY can be chosen because it sets the size of a stored record, which a test
  // below uses to make writing fail.
  explicit BestRecordsModel(long cityWidth = 12)
      : city("CITY", cityWidth, KRO_FIELD_CATEGORICAL), model(rc, KRO_USE_TRAINING) {
    city.allValuesValid = 0;
    kids.allValuesValid = 0;
    age.allValuesValid = 0;
    model.activeCatFields = new KROArray<KROCategoricalField*>(nullptr, 2);
    model.activeDiscNumFields = new KROArray<KRONumericField*>(nullptr, 2);
    model.activeContFields = new KROArray<KRONumericField*>(nullptr, 2);
    model.activeCatFields->addAsLast(&city);
    model.activeDiscNumFields->addAsLast(&kids);
    model.activeContFields->addAsLast(&age);
    if (model.segments == nullptr) model.segments = new KROArray<KROSSegment*>(nullptr, 2);
    // The segments are made without fields, since nothing is scored here and the tests use their
    // best records alone.
    KROArray<KRONumericField*> noNumeric(nullptr, 2);
    KROArray<KROCategoricalField*> noCategorical(nullptr, 2);
    for (int s = 0; s < 2; ++s) {
      short src = 0;
      model.segments->addAsLast(new KROSSegment(src, noNumeric, noNumeric, noCategorical,
                                                noNumeric, noNumeric, noCategorical, nullptr,
                                                nullptr, &model));
    }
    model.nextSegments = model.segments;
  }
  void add(long segment, const Row& r) {
    // Values travel through the fields: addRecord takes the field lists and reads what the fields
    // hold at that moment, so they must be set before the call. A null city makes the value
    // missing.
    city.setValue(r.city);
    kids.value = r.kids;
    kids.valid = 1;
    age.value = r.age;
    age.valid = 1;
    model.segments->get(segment)->bestRecords.addRecord(
        r.score, model.activeCatFields, model.activeDiscNumFields, model.activeContFields);
  }
  short rc = 0;
  KROCategoricalField city;
  KRONumericField kids{"KIDS", 3, KRO_FIELD_DISCRETE_NUMERIC};
  KRONumericField age{"AGE", 5, KRO_FIELD_CONTINUOUS};
  // Last, so that the three fields, which the model merely points at, are destroyed after it.
  KROSSegmentationModel model;
};

struct ReadSamples {
  // The array does not delete what its elements point to, so the loaded samples are freed here,
  // also when sampleRows returns early.
  ~ReadSamples() {
    for (long i = 0; i < list.numberOfElements(); ++i) delete list.get(i);
  }
  KROArray<KRODDataSample*> list{nullptr, 2};
};

// The rows of the file's sample `index` as "city|kids|age" ("-" for no text).
std::vector<std::string> sampleRows(const std::string& file, long index, std::string& name) {
  ReadSamples s;
  EXPECT_EQ(KRODDataSample::loadDataSamples(file.c_str(), s.list), 0);
  std::vector<std::string> out;
  // Too few samples give an empty list, which fails the caller's comparison without reading past
  // the end.
  if (s.list.numberOfElements() <= index) return out;
  KRODDataSample& sample = *s.list.get(index);
  name = sample.sampleName != nullptr ? sample.sampleName : "";
  KROMatrix0<char*>* texts = nullptr;
  KROMatrix0<double>* reals = nullptr;
  // Splits the table by type: text columns go to one matrix and numeric ones to the other. CITY is
  // thus column 0 of texts, KIDS and AGE are columns 0 and 1 of reals.
  EXPECT_EQ(sample.getTableAsMatrix(texts, reals), 0);
  if (texts != nullptr && reals != nullptr) {
    EXPECT_EQ(texts->getNbColumns(), 1);
    EXPECT_EQ(reals->getNbColumns(), 2);
    for (long i = 0; i < texts->getNbRows(); ++i) {
      char* t = texts->getValue(i, 0);
      out.push_back(std::string(t != nullptr ? t : "-") + "|" +
                    std::to_string(static_cast<int>(reals->getValue(i, 0))) + "|" +
                    std::to_string(static_cast<int>(reals->getValue(i, 1))));
      // The text belongs to the caller and is freed one cell at a time; deleting the matrix below
      // does not do it.
      delete[] t;
    }
  }
  delete texts;
  delete reals;
  return out;
}

}  // namespace

TEST(KROSSegmentationModelMining, BestRecordsOfEverySegmentAsADataSample) {
  KROTestMessages messages;
  KROTestTempDir dir("krobest");
  const std::string file = dir.path() + "/best.res";
  short rc = 0;
  KRODClusteringResult result(rc, "Customer segments", file.c_str());
  ASSERT_EQ(rc, 0);
  BestRecordsModel m;
  m.model.exportResult = &result;
  // result is a local of this test and is also lent to a second model later, so neither may delete
  // it.
  m.model.ownsExportResult = 0;
  m.add(0, {2.0, "Rome", 1, 30});
  m.add(0, {5.0, nullptr, 2, 41});
  m.add(1, {3.0, "Paris", 3, 19});

  // Best first within a segment, the segments in order; a new file gets
  // its header.
  ASSERT_EQ(m.model.writeBestRecords(), 0);
  std::string name;
  // The record with score 5 comes before the one with score 2 although it was added later, and
  // Paris follows because it belongs to the second segment. The sample tells the missing city by
  // an empty text, not by a null one, which would read "-".
  EXPECT_EQ(sampleRows(file, 0, name),
            (std::vector<std::string>{"|2|41", "Rome|1|30", "Paris|3|19"}));  // missing: blank
  EXPECT_EQ(name, "Customer segments");
  // Kept to compare the file byte for byte after the two failing calls.
  const std::string whole = readFile(file);
  const std::string written = messages.take();  // the whole message file so far
  EXPECT_TRUE(KROTestMessages::numbers(written).empty()) << written;

  // A record the sample cannot take: its data file may not grow to one
  // record of a very wide field (the message file still may). 3144, and the
  // result file stays as it was.
  BestRecordsModel wide(1 << 20);
  wide.model.exportResult = &result;
  wide.model.ownsExportResult = 0;
  wide.add(0, {1.0, "Oslo", 0, 50});
  struct rlimit savedLimit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
  struct rlimit limit = savedLimit;
  // The limit applies to each file the process writes. It is set 64 KiB above the present size of
  // the message file, so messages still fit while the wide record does not. The hard limit stays
  // as it was, which allows raising the soft one again.
  limit.rlim_cur = written.size() + (1 << 16);
  // By default this signal ends the process. When it is ignored, the write that crosses the limit
  // returns an error, which is what the test needs.
  void (*savedSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The result is stored and checked later, so that the limit and the signal handler are put back
  // before a failing check could write output or leave the test.
  const short failed = wide.model.writeBestRecords();
  setrlimit(RLIMIT_FSIZE, &savedLimit);
  std::signal(SIGXFSZ, savedSignal);
  EXPECT_EQ(failed, -2);
  EXPECT_EQ(readFile(file), whole);
  const std::string text = messages.take();
  // The number of 3144 is counted on its own, as the failed write may bring further messages from
  // below.
  EXPECT_EQ(KROTestMessages::count(text, 3144), 1) << text;

  // Without a result to name the sample: the sample's 2024.
  m.model.exportResult = nullptr;
  EXPECT_EQ(m.model.writeBestRecords(), -2);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2024});
  // The error is found before the file is touched, so the sample written first is still there
  // unchanged.
  EXPECT_EQ(readFile(file), whole);
}
