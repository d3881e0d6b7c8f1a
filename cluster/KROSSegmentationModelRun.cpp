// The clustering model of a mining run, set up from the process-wide
// mining parameters: the data source under a look-aside buffer and a
// statistics filter, the field statistics of one or two counting passes,
// then the distance units, weights, similarity matrices, the global segment
// and the output fields.

#include <cmath>
#include <cstring>
#include <memory>

#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/kroOwned.h"
#include "libdatacore/dataaccess/KROClusPredParameters.h"
#include "libdatacore/dataaccess/KROClusteringParameters.h"
#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KRODemoClusteringParameters.h"
#include "libdatacore/dataaccess/KROInStatisticsFilter.h"
#include "libdatacore/dataaccess/KROLookasideBuffer.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "statistic/KROBStatisticModel.h"

namespace {

// Null counts as an empty array, so a loop bounded by elements() needs no null check of its own.
template <class T>
long elements(const KROArray<T>* array) {
  return array != nullptr ? array->numberOfElements() : 0;
}

char* copyText(const char* text) { return text != nullptr ? kroNewStr(text) : nullptr; }

// A list of copies of the names (null for null).
KROArray<char*>* copyNames(const KROArray<char*>* names) {
  if (names == nullptr) return nullptr;
  // An empty list gives an empty array; only a null list gives null. The caller owns both the
  // array and the strings in it.
  auto* out = new KROArray<char*>(nullptr, names->numberOfElements() > 2 ? names->numberOfElements() : 2);
  for (long i = 0; i < names->numberOfElements(); ++i) out->addAsLast(copyText(names->get(i)));
  return out;
}

template <class T>
KROArray<T>* copyArray(const KROArray<T>* from) {
  return from != nullptr ? new KROArray<T>(*from) : nullptr;
}

// Makes the continuous statistics of the fields absolute.
void makeAbsolute(KROArray<KRONumericField*>* fields) {
  // Null entries and fields without continuous statistics are passed over, so a mixed list is
  // fine.
  for (long i = 0; i < elements(fields); ++i) {
    KRONumericField* f = fields->get(i);
    if (f != nullptr && f->continuousStatistics != nullptr)
      f->continuousStatistics->makeAbsoluteLimits();
  }
}

}  // namespace

// The delegated constructor runs first, so the members are initialised before the set-up touches
// them. KRO_USE_TRAINING is only a starting value, as setUpMiningRun() takes the real mode from
// the parameters. The object exists even when the set-up stops early, so callers have to test rc
// for a negative value.
KROSSegmentationModel::KROSSegmentationModel(short& rc) : KROSSegmentationModel(rc, KRO_USE_TRAINING) {
  rc = setUpMiningRun();
}

// Negative codes from the steps end the set-up at once, while others are merged through
// combineRc() and the work goes on. Statistics come either from an earlier result file or from
// counting passes, and both ways end in finishMiningSetUp().
short KROSSegmentationModel::setUpMiningRun() {
  KROMsg* msg = KROMsg::getInstance();
  short rc = 0;
  statusPhase = 3050;
  statusIteration = 1;
  statusProgress = 0.0;
  qualityMeasure = 3060;
  qualityValue = 0.0;
  KROMsg::updateStatusPhase(3050, 1, 0.0);
  KROMsg::updateStatusQuality(3060, 0.0);

  // The settings; what the model keeps is copied, apart from the data
  // source, the output cursor, the value mappings and the result.
  sourceInput = KROMiningParameters::pcvDataSourceInput;
  // dataInput is the input that records are read through. It starts as the bare source, while
  // sourceInput keeps pointing to that source for the later switch back.
  dataInput = sourceInput;
  outputCursor = KROMiningParameters::pcvOutputCursor;
  kroReplaceText(options, copyText(KROMiningParameters::pcvOptions));
  kroReplaceText(workingDirectory, copyText(KROMiningParameters::pcvWorkingDirectory));
  kroReplaceText(miningSettings, copyText(KROMiningParameters::pcvMiningSettings));
  useMode = static_cast<KRO_UseMode>(KROClusPredParameters::cvUseMode);
  activeFieldNames = copyNames(KROClusPredParameters::pcvActiveFields);
  supplementaryFieldNames = copyNames(KROClusPredParameters::pcvSupplementaryFields);
  outputFieldNames = copyNames(KROClusPredParameters::pcvOutputFields);
  // Both lists are non-null from here on, if only empty, so the statistics list copied from the
  // active names is an array that names can be added to.
  if (activeFieldNames == nullptr) activeFieldNames = new KROArray<char*>(nullptr, 2);
  if (supplementaryFieldNames == nullptr) supplementaryFieldNames = new KROArray<char*>(nullptr, 2);
  exportResult = KROClusteringParameters::pcvResult;
  // The result is borrowed from the parameters, so this model must not delete it.
  ownsExportResult = 0;
  if (exportResult != nullptr) {
    resultName = exportResult->resultName;
    resultType = exportResult->resultType;
  }
  kroReplaceText(inputFileName, copyText(KROClusteringParameters::pcvInputResultFile));
  maxNumberOfPasses = KROClusteringParameters::cvMaxNumberOfPasses;
  maxNumberOfClusters = KROClusteringParameters::cvMaxNumberOfClusters;
  outlierTreatment = static_cast<KRO_OutlierTreatment>(KROClusteringParameters::cvOutlierTreatment);
  fieldWeightParameters = copyArray(KROClusteringParameters::pcvFieldWeights);
  accuracy = KRODemoClusteringParameters::cvAccuracy;
  if (const KROArray<long>* flags = KRODemoClusteringParameters::pcvWeightingFlags) {
    weightingTypeParameters = new KROArray<KRO_WeightingType>(KRO_WEIGHTING_NONE, 2);
    for (long i = 0; i < flags->numberOfElements(); ++i) {
      const long t = flags->get(i);
      // A code outside 0 to 4 becomes KRO_WEIGHTING_NONE instead of being dropped, which keeps the
      // positions: 2, 7, 4 turns into 2, none, 4.
      weightingTypeParameters->addAsLast(t >= 0 && t <= 4 ? static_cast<KRO_WeightingType>(t)
                                                          : KRO_WEIGHTING_NONE);
    }
  }
  if (const KROArray<long>* units = KRODemoClusteringParameters::pcvWidthUnits) {
    widthUnits = new KROArray<KRO_WidthUnit>(KRO_WIDTH_STAND_DEV, 2);
    for (long i = 0; i < units->numberOfElements(); ++i)
      widthUnits->addAsLast(static_cast<KRO_WidthUnit>(units->get(i)));
  }
  distanceUnitParameters = copyArray(KRODemoClusteringParameters::pcvDistanceUnits);
  valueMappingParameters = copyArray(KRODemoClusteringParameters::pcvSimMatrixVmps);
  similarityThreshold = KRODemoClusteringParameters::cvSimilarityThreshold;

  if (sourceInput == nullptr) return msg->iexception(-2, KRO_COMP_KERNEL, 3160);
  // Both ends are excluded, and the negated form also catches NaN, for which every comparison is
  // false. A threshold of 1.0 thus gives a warning and becomes 0.5.
  if (!(similarityThreshold > 0.0 && similarityThreshold < 1.0)) {
    rc = msg->iexception(1, KRO_COMP_KERNEL, 3142);
    similarityThreshold = 0.5;
  }
  // Application mode takes no supplementary fields: they are dropped with a warning. The strings
  // are this model's own copies, so they are deleted before the array is emptied; the array itself
  // stays.
  if (useMode == KRO_USE_APPLICATION && elements(supplementaryFieldNames) > 0) {
    for (long i = 0; i < supplementaryFieldNames->numberOfElements(); ++i)
      delete[] supplementaryFieldNames->get(i);
    supplementaryFieldNames->removeAll();
    rc = msg->iexception(1, KRO_COMP_KERNEL, 3137);
  }
  // This has to come before the statistics list is built, since that list is copied from the two
  // name lists as they stand afterwards.
  eliminateDuplicateFields();
  statisticsFieldNames = copyNames(activeFieldNames);
  for (long i = 0; i < elements(supplementaryFieldNames); ++i)
    statisticsFieldNames->addAsLast(copyText(supplementaryFieldNames->get(i)));

  // Mode 1 covers every use other than training, and training with the version 1 option. Other
  // training runs get mode 2, which works through the look-aside buffer, if a working directory is
  // given, and mode 3 if it is null or empty.
  if (useMode != KRO_USE_TRAINING ||
      (options != nullptr && std::strcmp(options, "VERSION_1_SCORING") == 0)) {
    scoringMode = 1;
  } else {
    scoringMode = workingDirectory != nullptr && *workingDirectory != '\0' ? 2 : 3;
  }
  if (useMode != KRO_USE_TRAINING) {
    maxNumberOfPasses = 1;
  } else if (maxNumberOfPasses < 1) {
    maxNumberOfPasses = 10000;
  }
  if (maxNumberOfClusters < 1) maxNumberOfClusters = 100;
  // Zero, NaN and infinity fall back to 1 before the scaling by a hundredth, so 0 ends as 0.01 and
  // 5 as 0.05.
  if (accuracy == 0.0 || !std::isfinite(accuracy)) accuracy = 1.0;
  accuracy *= 0.01;

  // One weight other than 1.0 is enough to switch field weighting on. Weighting types 1 and 2
  // raise only the value flag, while 3 and 4 raise both. finishMiningSetUp() reads these flags to
  // decide which weights to build.
  if (useMode == KRO_USE_TRAINING) {
    for (long i = 0; i < elements(fieldWeightParameters); ++i)
      if (fieldWeightParameters->get(i) != 1.0) fieldWeighting = 1;
    for (long i = 0; i < elements(weightingTypeParameters); ++i) {
      const KRO_WeightingType t = weightingTypeParameters->get(i);
      if (t != KRO_WEIGHTING_NONE) valueWeighting = 1;
      if (t == 3 || t == 4) fieldWeighting = 1;
    }
  }

  rc = KROMsg::combineRc(
      rc, initOutputFields(KROClusteringParameters::pcvScoreField,
                           KROClusteringParameters::pcvClusterOutputField,
                           KROClusteringParameters::pcvSecondScoreField,
                           KROClusteringParameters::pcvSecondClusterField,
                           KROClusteringParameters::pcvConfidenceField));
  if (rc < 0) return rc;

  // The segments are deleted one by one while the old array still holds their pointers; only then
  // is the array replaced. The size passed for the new one is capped at 100, even if 5000 clusters
  // are allowed.
  for (long i = 0; i < elements(segments); ++i) delete segments->get(i);
  kroReplace(segments, new KROArray<KROSSegment*>(
                           nullptr, maxNumberOfClusters < 100 ? maxNumberOfClusters : 100));
  calculateScoreBuckets();

  // The buffer has to be in place before the statistics filter is added and before open() is
  // called on the finished chain.
  if (scoringMode == 2) {
    retrieveFields();
    const short lab = initLookAsideBuffer();
    if (lab < 0) return lab;
    rc = KROMsg::combineRc(rc, lab);
  }
  addInStatisticFilter(KROMiningParameters::pcvStatisticsFields);
  const short opened = dataInput->open();
  if (opened < 0) return opened;
  rc = KROMsg::combineRc(rc, opened);

  if (inputFileName != nullptr) {
    statusPhase = 3055;
    statusIteration = 1;
    KROMsg::updateStatusPhase(3055, 1, 0.0);
    KRODClusteringResult* read = nullptr;
    const short got = readMiningResultStatistics(read);
    if (got < 0) return got;
    // The fields hold copies of the result's statistics now; the segments
    // take copies of its clusters' statistics.
    std::unique_ptr<KRODClusteringResult> result(read);
    rc = KROMsg::combineRc(rc, got);
    // The statistics came from the result, so no counting pass follows and the filter is bypassed.
    // retrieveFields() comes after the switch so that it works with the new input.
    dataInput = lookAsideBuffer != nullptr ? lookAsideBuffer : sourceInput;
    retrieveFields();
    rc = KROMsg::combineRc(rc, buildDistanceUnitArrays(activeFieldNames, distanceUnitParameters));
    // These steps run here because the segments are built after them, and finishMiningSetUp() does
    // them for training only. The cluster limit then becomes the number of segments built: with 7
    // of them, a limit of 100 drops to 7.
    if (useMode == KRO_USE_APPLICATION) {
      calculateSimilarityMatrices();
      const short mapped = doValueMapping(KROClusPredParameters::pcvActiveFields);
      if (mapped < 0) return mapped;
      rc = KROMsg::combineRc(rc, mapped);
      if (valueWeighting == 1) calculateValueWeights();
      const short built = buildSegments(result.get());
      if (built < 0) return built;
      rc = KROMsg::combineRc(rc, built);
      maxNumberOfClusters = elements(segments);
    }
    return finishMiningSetUp(rc);
  }

  statusPhase = 3051;
  statusIteration = 1;
  KROMsg::updateStatusPhase(3051, 1, 0.0);
  // These members are static and shared by the whole process, so they must be set before doPass(),
  // and two set-ups running at once would overwrite each other's values.
  KROBStatisticModel::ivTotalNumRecords = dataInput->getInputSize();
  KROBStatisticModel::pivDataInput = dataInput;
  KROBStatisticModel::pivStatFilter = statisticsFilter;
  KROBStatisticModel::pivStatFldNames = statisticsFieldNames;
  KROBStatisticModel::ivStat = 1;
  // doPass does not reset it: a run before this one would leave it at 1.
  KROBStatisticModel::ivLastStatPass = 0;
  short pass = KROBStatisticModel::doPass(0);
  if (pass < 0) return pass;
  rc = KROMsg::combineRc(rc, pass);
  retrieveFields();
  rc = KROMsg::combineRc(rc, buildDistanceUnitArrays(activeFieldNames, distanceUnitParameters));
  // A value still at 0 means that the first pass was not the last one needed. Without outlier
  // treatment, the limits are made absolute and the buckets extended first, so that the second
  // pass counts with them.
  if (KROBStatisticModel::ivLastStatPass == 0) {
    if (outlierTreatment == KRO_OUTLIER_NONE) {
      makeAbsolute(activeContFields);
      makeAbsolute(supplContFields);
      addIncreasingBuckets(activeContFields);
      addIncreasingBuckets(supplContFields);
    }
    statusIteration = 2;
    KROMsg::updateStatusPhase(3051, 2, 0.0);
    pass = KROBStatisticModel::doPass(0);
    if (pass < 0) return pass;
    rc = KROMsg::combineRc(rc, pass);
  }

  return finishMiningSetUp(rc);
}

// Takes the code gathered so far and merges its own warnings into it. The statistics of the fields
// must be complete by now, whether read or counted.
short KROSSegmentationModel::finishMiningSetUp(short rc) {
  if (useMode == KRO_USE_TRAINING) {
    calculateSimilarityMatrices();
    const short mapped = doValueMapping(KROClusPredParameters::pcvActiveFields);
    if (mapped < 0) return mapped;
    rc = KROMsg::combineRc(rc, mapped);
    // The weighting arrays are built before the value weights, and both come after the value
    // mapping.
    if (fieldWeighting == 1 || valueWeighting == 1) buildWeightingArrays(weightingTypeParameters);
    if (valueWeighting == 1) calculateValueWeights();
  }
  constructArraysOfStatistics();
  constructGlobalSegment();
  double similarity = 0.0, total = 0.0;
  globalSegment->calculateCondorcet(similarity, total);

  // Mode 2 arises only in training with a working directory, where setUpMiningRun() has already
  // set up the buffer. updatableFields holds the same pointer as clusterIdField, so replacing that
  // field means rebuilding this array too.
  if (scoringMode == 2) {
    kroReplace(clusterIdField, new KRONumericField("", 0, KRO_FIELD_NUMERIC));
    kroReplace(updatableFields, new KROArray<KRONumericField*>(nullptr, 2));
    updatableFields->addAsLast(clusterIdField);
    const short updatable = lookAsideBuffer->setUpdatableBufferFields(updatableFields, nullptr);
    if (updatable < 0) return updatable;
    rc = KROMsg::combineRc(rc, updatable);
  }
  return rc;
}

// On success the caller owns the result. On every failure it stays null, because it is handed over
// only after the last check.
short KROSSegmentationModel::readMiningResultStatistics(KRODClusteringResult*& result) {
  KROMsg* msg = KROMsg::getInstance();
  result = nullptr;
  KRODBasicDescrStatsResult* loaded = nullptr;
  KRO_ResultType type = 0;
  short rc = KRODBasicDescrStatsResult::load(inputFileName, loaded, type);
  // Ownership is taken before rc is tested, so an object that came with a failing code is still
  // freed.
  std::unique_ptr<KRODBasicDescrStatsResult> owned(loaded);
  if (rc < 0) return msg->iexception(-2, KRO_COMP_KERNEL, 3112);
  std::unique_ptr<KRODClusteringResult> clustering;
  if (owned != nullptr) {
    // A result of another kind is no model to start from.
    auto* asClustering = dynamic_cast<KRODClusteringResult*>(owned.get());
    if (asClustering == nullptr) return msg->iexception(-2, KRO_COMP_KERNEL, 3112);
    owned.release();
    clustering.reset(asClustering);
  } else {
    // If load() reports no failure but delivers no object, the file is read through the
    // constructor of the clustering result instead.
    short made = 0;
    clustering = std::make_unique<KRODClusteringResult>(made, inputFileName);
    if (made < 0) return msg->iexception(-2, KRO_COMP_KERNEL, 3112);
    rc = KROMsg::combineRc(rc, made);
  }
  resultVersion = clustering->formatVersion;
  // Up to and including 6.1 the treatment is fixed to KRO_OUTLIER_AS_MISSING, with a warning. A
  // later version brings its own setting, and either way the value from the parameters is
  // replaced.
  if (resultVersion <= 6.1) {
    outlierTreatment = KRO_OUTLIER_AS_MISSING;
    rc = KROMsg::combineRc(rc, msg->iexception(1, KRO_COMP_KERNEL, 3149));
  } else {
    outlierTreatment = clustering->outlierTreatment;
  }
  // The buckets were calculated once during the set-up, before the outlier treatment changed here,
  // so they are calculated again.
  calculateScoreBuckets();
  std::unique_ptr<KROArray<KROField*>> inputs(
      dataInput != nullptr ? dataInput->getFields(statisticsFieldNames) : nullptr);
  const short checked = clustering->checkFieldsForStatistic(inputs.get());
  if (checked < 0) return checked;
  result = clustering.release();
  return KROMsg::combineRc(rc, checked);
}
