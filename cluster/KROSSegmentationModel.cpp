/*
 * Builds and tears down the clustering model, hands out its weight arrays and distance units, and
 * makes the Gauss integral tables of the active continuous fields. The constructor leaves the
 * pointers null apart from the segment list and the supplementary field arrays; other steps then
 * fill the public members directly, and the destructor frees what is there, however far the set-up
 * came. The integral tables are derived from contDistanceUnits, so the units must be in place
 * first. The destructor also clears static pointers of KROBStatisticModel that name objects of
 * this model.
 */
#include "cluster/KROSSegmentationModel.h"

#include <memory>
#include <string>

#include "cluster/KROSSegment.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "cluster/KROSimilarityMatrix.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "libdatacore/dataaccess/KROInStatisticsFilter.h"
#include "libdatacore/dataaccess/KROLookasideBuffer.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "statistic/KROBStatisticModel.h"

namespace {

// Releases an array and the objects (new) its elements point to.
template <class T>
void releaseWithElements(KROArray<T*>*& array) {
  // A model may be destroyed before the array was ever made, so null is a normal input.
  if (array == nullptr) return;
  // Null entries are harmless to delete. T must be a complete type here, or its destructor would
  // not run; the class headers included above have to cover the element types used.
  for (long i = 0; i < array->numberOfElements(); ++i) delete array->get(i);
  delete array;
  // The pointer is taken by reference so that the member itself becomes null: a second release
  // then does nothing, and a later failure leaves no dangling pointer for the destructor.
  array = nullptr;
}

// Releases an array and the texts or tables (new[]) its elements point to.
template <class T>
void releaseWithBlocks(KROArray<T*>*& array) {
  // For elements made with new[] only. Which of the two helpers is used must match how the
  // elements were allocated, since mixing delete and delete[] is undefined behaviour.
  if (array == nullptr) return;
  for (long i = 0; i < array->numberOfElements(); ++i) delete[] array->get(i);
  delete array;
  array = nullptr;
}

}  // namespace

// The initializer list sets the pointers to null before anything is allocated. Both the cleanup
// below and the destructor rely on this, because they delete members without asking whether they
// were made. A new owning pointer needs its null here and its release in the destructor.
KROSSegmentationModel::KROSSegmentationModel(short& rc, KRO_UseMode useMode_)
    : activeContFields(nullptr),
      activeDiscNumFields(nullptr),
      activeCatFields(nullptr),
      supplContFields(nullptr),
      supplDiscNumFields(nullptr),
      supplCatFields(nullptr),
      activeFieldNames(nullptr),
      supplementaryFieldNames(nullptr),
      statisticsFieldNames(nullptr),
      outputFieldNames(nullptr),
      outputFields(nullptr),
      activeCatStatistics(nullptr),
      activeDiscNumStatistics(nullptr),
      activeContStatistics(nullptr),
      supplCatStatistics(nullptr),
      supplDiscNumStatistics(nullptr),
      supplContStatistics(nullptr),
      segments(nullptr),
      nextSegments(nullptr),
      globalSegment(nullptr),
      maxNumberOfClusters(0),
      best{0.0, 0.0, 0},
      second{0.0, 0.0, 0},
      similarityThreshold(0.5),
      outlierTreatment(0),
      firstScoreBucket(0),
      extraScoreBuckets(0),
      missingWarningCount(0),
      fieldWeighting(0),
      catFieldWeights(nullptr),
      discNumFieldWeights(nullptr),
      contFieldWeights(nullptr),
      valueWeighting(0),
      catWeightingTypes(nullptr),
      discNumWeightingTypes(nullptr),
      contWeightingTypes(nullptr),
      catValueWeights(nullptr),
      discNumValueWeights(nullptr),
      contValueWeights(nullptr),
      valueMappingFlags(nullptr),
      valueMappings(nullptr),
      distanceMatrices(nullptr),
      integralTables(nullptr),
      contDistanceUnits(nullptr),
      discDistanceUnits(nullptr),
      catSimilarityMatrices(nullptr),
      discNumSimilarityMatrices(nullptr),
      segmentSimilarityMatrix(nullptr),
      segmentBalanceMatrix(nullptr),
      modelCondorcetNumerator(0.0),
      modelCondorcetDenominator(0.0),
      modelCondorcet(0.0),
      previousCondorcet(0.0),
      totalRecordCount(0),
      useMode(useMode_),
      scoringMode(1),
      maxNumberOfPasses(1),
      passNumber(0),
      accuracy(0.0),
      inputFileName(nullptr),
      modelDocument{nullptr, 0, nullptr},
      langContext(nullptr),
      resultVersion(0.0),
      resultType(0),
      resultName(nullptr),
      miningSettings(nullptr),
      outputFileName(nullptr),
      exportResult(nullptr),
      segmentOmitted(0),
      statusPhase(3050),
      statusIteration(1),
      statusProgress(0.0),
      qualityMeasure(3060),
      qualityValue(0.0),
      statusInfoMessage(0),
      catListPositions(nullptr),
      discNumListPositions(nullptr),
      discNumUnitPositions(nullptr),
      contListPositions(nullptr),
      segmentGrowth(nullptr),
      segmentLoss(nullptr),
      sourceInput(nullptr),
      dataInput(nullptr),
      statisticsFilter(nullptr),
      lookAsideBuffer(nullptr),
      outputCursor(nullptr),
      options(nullptr),
      workingDirectory(nullptr),
      scoreField(nullptr),
      clusterField(nullptr),
      secondScoreField(nullptr),
      secondClusterField(nullptr),
      confidenceField(nullptr),
      fieldWeightParameters(nullptr),
      weightingTypeParameters(nullptr),
      widthUnits(nullptr),
      distanceUnitParameters(nullptr),
      valueMappingParameters(nullptr),
      clusterIdField(nullptr),
      updatableFields(nullptr),
      ownsExportResult(1),
      startScore(0.0),
      outputOpened(0) {
  // If the third allocation throws, segments and supplContFields are set while the other two are
  // still null, so the handler can delete all four in any case. The exception is passed on and rc
  // is not written.
  try {
    segments = new KROArray<KROSSegment*>(nullptr, 100);
    supplContFields = new KROArray<KRONumericField*>(nullptr, 2);
    supplDiscNumFields = new KROArray<KRONumericField*>(nullptr, 2);
    supplCatFields = new KROArray<KROCategoricalField*>(nullptr, 2);
  } catch (...) {
    // The destructor does not run for a constructor that throws.
    delete segments;
    delete supplContFields;
    delete supplDiscNumFields;
    delete supplCatFields;
    throw;
  }
  rc = 0;
}

KROSSegmentationModel::~KROSSegmentationModel() {
  // This comparison has to come before the release of statisticsFieldNames below, which frees the
  // array and sets the member to null; afterwards the static pointer could no longer be recognised
  // as this model's.
  if (statisticsFieldNames != nullptr && KROBStatisticModel::pivStatFldNames == statisticsFieldNames)
    KROBStatisticModel::pivStatFldNames = nullptr;
  releaseWithBlocks(activeFieldNames);
  releaseWithBlocks(supplementaryFieldNames);
  releaseWithBlocks(statisticsFieldNames);
  releaseWithBlocks(outputFieldNames);
  // Only the arrays go here, as the fields in them are borrowed.
  delete activeContFields;
  delete activeDiscNumFields;
  delete activeCatFields;
  delete supplContFields;
  delete supplDiscNumFields;
  delete supplCatFields;
  // The output fields of the data input stay the input's; the five made
  // for the run are the model's.
  delete outputFields;
  delete scoreField;
  delete clusterField;
  delete secondScoreField;
  delete secondClusterField;
  delete confidenceField;
  delete activeCatStatistics;
  delete activeDiscNumStatistics;
  delete activeContStatistics;
  delete supplCatStatistics;
  delete supplDiscNumStatistics;
  delete supplContStatistics;
  releaseWithElements(distanceMatrices);
  releaseWithElements(valueMappings);
  // The tables are plain double arrays from new[], hence the block release, unlike the matrices
  // above.
  releaseWithBlocks(integralTables);
  delete valueMappingFlags;
  delete segmentSimilarityMatrix;
  delete segmentBalanceMatrix;
  // Both members may name the same list. Dropping the second name first keeps the segments from
  // being deleted twice.
  if (nextSegments == segments) nextSegments = nullptr;
  // The distance matrices, value mappings and integral tables are already gone at this point, so
  // the destructor of a segment must not reach for them through its model pointer.
  releaseWithElements(segments);
  releaseWithElements(nextSegments);
  delete globalSegment;
  delete catFieldWeights;
  delete discNumFieldWeights;
  delete contFieldWeights;
  releaseWithElements(catValueWeights);
  releaseWithElements(discNumValueWeights);
  releaseWithElements(contValueWeights);
  delete contDistanceUnits;
  delete discDistanceUnits;
  delete[] inputFileName;
  delete[] outputFileName;
  releaseWithElements(catSimilarityMatrices);
  releaseWithElements(discNumSimilarityMatrices);
  delete catWeightingTypes;
  delete discNumWeightingTypes;
  delete contWeightingTypes;
  delete catListPositions;
  delete discNumListPositions;
  delete discNumUnitPositions;
  delete contListPositions;
  delete segmentGrowth;
  delete segmentLoss;
  if (ownsExportResult) delete exportResult;
  // The statistics model must not keep naming what is freed here.
  if (KROBStatisticModel::pivStatFilter == statisticsFilter && statisticsFilter != nullptr)
    KROBStatisticModel::pivStatFilter = nullptr;
  // Either filter may be the statistics model's current input, so both are compared while their
  // addresses are still valid. The member dataInput is not deleted: it merely names the top of the
  // stack, whose filters are released through their own members.
  if (KROBStatisticModel::pivDataInput != nullptr &&
      (KROBStatisticModel::pivDataInput == statisticsFilter ||
       KROBStatisticModel::pivDataInput == lookAsideBuffer))
    KROBStatisticModel::pivDataInput = nullptr;
  // The filters, the top one first: each lower input outlives the filter
  // over it. The data source below them is the parameters'.
  delete statisticsFilter;
  delete lookAsideBuffer;
  delete[] options;
  delete[] workingDirectory;
  delete[] miningSettings;
  delete fieldWeightParameters;
  delete weightingTypeParameters;
  delete widthUnits;
  delete distanceUnitParameters;
  delete valueMappingParameters;
  // The list does not free its elements; the field it holds is deleted separately on the next
  // line.
  delete updatableFields;
  delete clusterIdField;
}

// The arguments are pure outputs: the caller's pointers are overwritten, not released. The arrays
// stay the model's and must not be used after it is destroyed.
short KROSSegmentationModel::getFieldWeightings(KROArray<double>*& cont, KROArray<double>*& discNum,
                                                KROArray<double>*& cat) {
  cont = contFieldWeights;
  discNum = discNumFieldWeights;
  cat = catFieldWeights;
  return 0;
}

short KROSSegmentationModel::getValueWeightings(KROArray<KROSContinuousNumericWeight*>*& cont,
                                                KROArray<KROSDiscreteNumericWeight*>*& discNum,
                                                KROArray<KROSDiscreteNonNumericWeight*>*& cat) {
  cont = contValueWeights;
  discNum = discNumValueWeights;
  cat = catValueWeights;
  return 0;
}

// The index is passed on unchecked, so it must be a position in the active field array of that
// kind.
double KROSSegmentationModel::getDistUnit(KRO_FieldType type, long index) {
  if (type == KRO_FIELD_CONTINUOUS) return contDistanceUnits ? contDistanceUnits->get(index) : 0.0;
  if (type == KRO_FIELD_DISCRETE_NUMERIC)
    return discDistanceUnits ? discDistanceUnits->get(index) : 0.0;
  // Categorical fields end up here too, as they have no distance unit. The message text is the
  // type's number, so a type of value 3 is reported as "3".
  KROMsg::getInstance()->iexception(-2, KRO_COMP_KERNEL, 3109,
                                    std::to_string(static_cast<int>(type)).c_str());
  return -1.0;
}

// Can be called again after the distance units change: the old tables are released first, and the
// member is null until the new array exists.
void KROSSegmentationModel::calculateActiveContIntegralTables() {
  releaseWithBlocks(integralTables);
  const long n = activeContFields ? activeContFields->numberOfElements() : 0;
  // Without active continuous fields this gives an empty array, not null.
  integralTables = new KROArray<double*>(nullptr, n);
  // The base table does not depend on a field, so it is made once and reused for all of them. It
  // is freed on return, so a field's table must be its own allocation and not point into it.
  std::unique_ptr<double[]> base(createGaussIntegralTable());
  for (long i = 0; i < n; ++i) {
    // Entry i of the units belongs to active continuous field i, so the array needs at least n
    // entries. Without units, 0.0 is passed on, the same value getDistUnit gives in that case.
    const double du = contDistanceUnits ? contDistanceUnits->get(i) : 0.0;
    integralTables->addAsLast(createFieldIntegralTable(base.get(), du));
  }
}
