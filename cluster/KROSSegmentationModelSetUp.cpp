// The clustering model's working tables derived from its fields and their
// statistics: distance matrices, score buckets, statistics arrays and the
// global segment.
#include <memory>
#include <string>

#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroOwned.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

// Length of an array that may be null. A null array counts as empty, so the loops below run zero
// times instead of testing for null themselves.
template <class T>
long elements(const KROArray<T>* array) {
  return array != nullptr ? array->numberOfElements() : 0;
}

// For arrays that own their elements: deletes them, then the array. The caller's pointer is passed
// by reference and set to null, so a second release does nothing and a rebuild starts from a clear
// state.
template <class T>
void releaseWithElements(KROArray<T*>*& array) {
  if (array == nullptr) return;
  for (long i = 0; i < array->numberOfElements(); ++i) delete array->get(i);
  delete array;
  array = nullptr;
}

// A new array of the discrete statistics of fields, in order (null for a
// null field).
template <class F>
KROArray<KRODiscreteStatistics*>* discreteStatisticsOf(const KROArray<F*>* fields) {
  auto* out = new KROArray<KRODiscreteStatistics*>(nullptr, elements(fields));
  for (long i = 0; i < elements(fields); ++i) {
    const F* f = fields->get(i);
    // A null field still takes a place, so statistics i keep belonging to field i. The pointers
    // stay those of the fields; nothing is copied.
    out->addAsLast(f != nullptr ? f->discreteStatistics : nullptr);
  }
  return out;
}

KROArray<KROContinuousStatistics*>* continuousStatisticsOf(
    const KROArray<KRONumericField*>* fields) {
  auto* out = new KROArray<KROContinuousStatistics*>(nullptr, elements(fields));
  for (long i = 0; i < elements(fields); ++i) {
    const KRONumericField* f = fields->get(i);
    out->addAsLast(f != nullptr ? f->continuousStatistics : nullptr);
  }
  return out;
}

// Scales cells (r, c), c <= r < n, of m by w[c].
void scaleColumns(KROTriangularMatrix* m, long n, const KROArray<double>* w) {
  // A null weight array is the normal case under information weighting, which has no probWeights;
  // the matrix then stays unscaled.
  if (m == nullptr || w == nullptr) return;
  // The field may count more values than the matrix has rows, so the walk ends at the smaller of
  // the two.
  if (n > m->getSize()) n = m->getSize();
  for (long r = 0; r < n; ++r)
    for (long c = 0; c <= r; ++c) m->setElement(r, c, m->getElement(r, c) * w->get(c));
}

}  // namespace

// The old matrices must go before the discrete numeric ones are built, because that step appends
// to an array it finds. Without the release, a second set-up would put the new matrices behind the
// old ones and index i would still read an old one.
KROSSegmentationModel& KROSSegmentationModel::calculateSimilarityMatrices() {
  releaseWithElements(distanceMatrices);
  distanceMatrices = new KROArray<KROTriangularMatrix*>(nullptr, 2);
  calculateDiscreteNumDistanceMatrices();
  calculateActiveContIntegralTables();
  if (scoringMode == 2) {
    // The counts grow with the segments, not with the parameter's cap:
    // room for the first few, every entry not written reads 0.
    const long room = maxNumberOfClusters > 0 && maxNumberOfClusters < 100 ? maxNumberOfClusters
                                                                           : 100;
    // A cap of 20 gives room for 20 entries; a cap of 0 or of 5000 gives room for 100.
    kroReplace(segmentGrowth, new KROArray<long>(0, room));
    kroReplace(segmentLoss, new KROArray<long>(0, room));
    segmentGrowth->replaceAtPosition(0, 1);
  }
  // A segment similarity matrix from an earlier set-up is dropped here and not rebuilt in this
  // method.
  kroReplace(segmentSimilarityMatrix, static_cast<KROTriangularMatrix*>(nullptr));
  return *this;
}

// Appends one matrix per active discrete numeric field, in field order, so matrix i belongs to
// field i; addWeightsToSimilarityMatrices relies on this. A null field gets a matrix of size 0 to
// hold its place. The array has to be empty or null on entry.
KROSSegmentationModel& KROSSegmentationModel::calculateDiscreteNumDistanceMatrices() {
  if (distanceMatrices == nullptr) distanceMatrices = new KROArray<KROTriangularMatrix*>(nullptr, 2);
  for (long i = 0; i < elements(activeDiscNumFields); ++i) {
    const KRONumericField* field = activeDiscNumFields->get(i);
    // The matrix constructor copies the values, so this array may be freed at the end of each
    // pass.
    std::unique_ptr<KROArray<double>> values(field ? field->getAllRealValues() : nullptr);
    const long n = elements(values.get());
    // More than 1000 values only raise message 3146; the matrix is built all the same. It starts
    // in computed form and keeps the values rather than the cells: 2000 values take 2000 doubles,
    // not 2,001,000. The field cannot be null here, since a null field has n = 0.
    if (n > 1000) {
      const std::string count = std::to_string(n);
      const char* name = field->name ? field->name : "";
      KROMsg::getInstance()->iexception(1, KRO_COMP_KERNEL, 3146, name, count.c_str());
      statusInfoMessage = 3146;
      KROMsg::writeStatus(statusPhase, statusIteration, statusProgress, qualityMeasure,
                          qualityValue, 3146, name, count.c_str(), "", "", "", "", "", "", "");
    }
    const double du = discDistanceUnits ? discDistanceUnits->get(i) : 0.0;
    const double cycle = field ? field->getCycleLength() : 0.0;
    kroAppend(*distanceMatrices,
              std::make_unique<KROTriangularMatrix>(values ? values->array() : nullptr, n, cycle, du));
  }
  return *this;
}

// Taken as a range from firstScoreBucket to nb + extraScoreBuckets, the form the continuous
// weights use, 10 regular buckets give slots 0 to 11 for treatment 0 and slots 1 to 10 for the
// three named treatments. Another treatment leaves both members as they were.
void KROSSegmentationModel::calculateScoreBuckets() {
  switch (outlierTreatment) {
    case 0:
      firstScoreBucket = 0;
      extraScoreBuckets = 1;
      break;
    case KRO_OUTLIER_NONE:
    case KRO_OUTLIER_AS_MISSING:
    case KRO_OUTLIER_AS_EXTREME:
      firstScoreBucket = 1;
      extraScoreBuckets = 0;
      break;
    default:
      break;
  }
}

// All six arrays are rebuilt together and none is null afterwards: a missing field list gives an
// empty array. They hold the fields' current statistics pointers, so they must be rebuilt when a
// field gets a new statistics object.
KROSSegmentationModel& KROSSegmentationModel::constructArraysOfStatistics() {
  kroReplace(activeCatStatistics, discreteStatisticsOf(activeCatFields));
  kroReplace(activeDiscNumStatistics, discreteStatisticsOf(activeDiscNumFields));
  kroReplace(activeContStatistics, continuousStatisticsOf(activeContFields));
  kroReplace(supplCatStatistics, discreteStatisticsOf(supplCatFields));
  kroReplace(supplDiscNumStatistics, discreteStatisticsOf(supplDiscNumFields));
  kroReplace(supplContStatistics, continuousStatisticsOf(supplContFields));
  return *this;
}

KROSSegmentationModel& KROSSegmentationModel::constructGlobalSegment() {
  // This one array stands for all six, which are built together; the constructor call below
  // dereferences each of them.
  if (activeCatStatistics == nullptr) constructArraysOfStatistics();
  KROArray<KRONumericField*> noFields(nullptr, 2);
  // The member is cleared before the new segment is made, so it does not point to freed memory if
  // the constructor throws.
  delete globalSegment;
  globalSegment = nullptr;
  short rc = 0;
  globalSegment = new KROSSegment(
      rc, *activeContStatistics, *activeDiscNumStatistics, *activeCatStatistics,
      *supplContStatistics, *supplDiscNumStatistics, *supplCatStatistics,
      activeDiscNumFields ? *activeDiscNumFields : noFields,
      supplDiscNumFields ? *supplDiscNumFields : noFields, contDistanceUnits, discDistanceUnits,
      this);
  // The record count of the first active field's statistics; a model
  // without active fields (or whose first one has none) counts 0 records.
  long records = 0;
  // The first non-empty list decides, in the order categorical, discrete numeric, continuous.
  // Later fields are not consulted, even when the first one has no statistics.
  if (elements(activeCatStatistics) > 0) {
    const KRODiscreteStatistics* s = activeCatStatistics->get(0);
    records = s ? s->totalFrequency : 0;
  } else if (elements(activeDiscNumStatistics) > 0) {
    const KRODiscreteStatistics* s = activeDiscNumStatistics->get(0);
    records = s ? s->totalFrequency : 0;
  } else if (elements(activeContStatistics) > 0) {
    const KROContinuousStatistics* s = activeContStatistics->get(0);
    records = s ? s->totalFrequency : 0;
  }
  if (records >= 0) globalSegment->memberCount = records;
  totalRecordCount = records;
  return *this;
}

// Multiplies the matrices in place, so it may run once per set of freshly built matrices. With a
// weight of 4, a similarity of 0.5 becomes 2.0; a second run would make it 8.0. The weight objects
// must exist before the call, as a field without one is skipped.
void KROSSegmentationModel::addWeightsToSimilarityMatrices() {
  for (long i = 0; i < elements(activeCatFields); ++i) {
    if (valueMappingFlags == nullptr || valueMappingFlags->get(i) != 1) continue;
    const KROSDiscreteNonNumericWeight* w = catValueWeights ? catValueWeights->get(i) : nullptr;
    const KROCategoricalField* field = activeCatFields->get(i);
    if (w == nullptr || field == nullptr || valueMappings == nullptr) continue;
    scaleColumns(valueMappings->get(i), field->numberOfValues(), w->probWeights);
  }
  for (long i = 0; i < elements(activeDiscNumFields); ++i) {
    const KROSDiscreteNumericWeight* w = discNumValueWeights ? discNumValueWeights->get(i) : nullptr;
    const KRONumericField* field = activeDiscNumFields->get(i);
    if (w == nullptr || field == nullptr || distanceMatrices == nullptr) continue;
    // Scaling writes cell after cell, so a distance matrix whose whole triangle is scaled leaves
    // its computed form on the way and holds packed cells from then on.
    scaleColumns(distanceMatrices->get(i), field->numberOfValues(), w->probWeights);
  }
}
