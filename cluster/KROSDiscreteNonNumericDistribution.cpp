/*
 * Scores a categorical value against a segment's members and keeps the counts behind that score in
 * step as members come and go. Adding or removing a member runs through one counting routine that
 * moves the count, the running sum and the weighted total together, then invalidates the kept
 * sums. Scoring turns a field into an index, then either looks the index up in a mapping matrix
 * over all slots or reads one slot directly. Keeping sums must be requested after the model has
 * its mapping, since without a matrix the request does nothing.
 */
#include "cluster/KROSDiscreteNonNumericDistribution.h"

#include <algorithm>

#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroDiscreteScore.h"
#include "libdatacore/datamodel/KROCategoricalField.h"

KROSDiscreteNonNumericDistribution::KROSDiscreteNonNumericDistribution(
    short& rc, KROSSegmentationModel* model_, KROSDiscreteNonNumericWeight* weight_,
    int useWeights_)
    : weight(weight_),
      useWeights(useWeights_),
      probTotal(0.0),
      disagreeTotal(0.0),
      model(model_),
      countSum(0) {
  rc = 0;
}

// The base copies the statistics first, so frequencies is already this object's own when countSum
// is initialised from it. The weighted totals wait for the body because weightingMode() reads
// weight and useWeights.
KROSDiscreteNonNumericDistribution::KROSDiscreteNonNumericDistribution(
    short& rc, KROSSegmentationModel* model_, KROSDiscreteNonNumericWeight* weight_,
    KRODiscreteStatistics& statistics, int useWeights_)
    : KRODiscreteStatistics(statistics),
      weight(weight_),
      useWeights(useWeights_),
      probTotal(0.0),
      disagreeTotal(0.0),
      model(model_),
      countSum(kroCountSum(frequencies)) {
  const int mode = weightingMode();
  // At most one of the two totals is filled; the one the mode does not use stays 0.0.
  if (mode == KROS_PROB_WEIGHTS) probTotal = kroWeightedTotal(frequencies, weight->probWeights);
  if (mode == KROS_INFO_WEIGHTS)
    disagreeTotal = kroWeightedTotal(frequencies, weight->disagreeWeights);
  rc = 0;
}

// Weights apply only when useWeights is exactly 1 and a weight object is present. Callers rely on
// this: any mode other than KROS_NO_WEIGHTS means weight can be dereferenced without another null
// check.
int KROSDiscreteNonNumericDistribution::weightingMode() const {
  if (useWeights != 1 || weight == nullptr) return KROS_NO_WEIGHTS;
  return weight->usesProbabilities() ? KROS_PROB_WEIGHTS : KROS_INFO_WEIGHTS;
}

// Returns null, meaning a value is similar only to itself, unless both model tables exist and the
// field's flag is exactly 1.
const KROTriangularMatrix* KROSDiscreteNonNumericDistribution::mapping(long fieldIndex) const {
  if (model->valueMappingFlags == nullptr || model->valueMappings == nullptr) return nullptr;
  if (model->valueMappingFlags->get(fieldIndex) != 1) return nullptr;
  return model->valueMappings->get(fieldIndex);
}

short KROSDiscreteNonNumericDistribution::score(KROCategoricalField& field, double& sim,
                                                double& dis, long fieldIndex) {
  // The -2 is only a start value: when the lookup does not return 1, scoreIndex returns before
  // reading v.
  long v = -2;
  const int present = field.getIndexValue(v) == 1 ? 1 : 0;
  return scoreIndex(present, v, sim, dis, fieldIndex);
}

short KROSDiscreteNonNumericDistribution::scoreIndex(int present, long v, double& sim, double& dis,
                                                     long fieldIndex) {
  sim = dis = 0.0;
  if (!present) return 1;
  const long k = numberOfValueSlots();
  if (k < 1) return 0;
  // The matrix is fetched here only when sums are kept; otherwise calcScoreValue looks it up
  // itself, so a null m does not yet mean that the field has no mapping.
  const KROTriangularMatrix* m = sums.kept() ? mapping(fieldIndex) : nullptr;
  if (m == nullptr) return calcScoreValue(v, k, sim, dis, fieldIndex);

  const KROSWeightingMode mode = static_cast<KROSWeightingMode>(weightingMode());
  double s1, s2;
  // Only the two sums over the slots are kept per index. The totals are passed in fresh each time,
  // so a hit costs no loop over the slots. The entry is keyed by v alone, so it holds for one
  // field's matrix and one set of weights.
  if (!sums.find(v, s1, s2)) {
    kroMatrixSums(frequencies, v, k, m, mode, weight ? weight->probWeights : nullptr,
                  weight ? weight->agreeWeights : nullptr,
                  weight ? weight->disagreeWeights : nullptr, s1, s2);
    sums.store(v, s1, s2);
  }
  kroFinishScore(mode, s1, s2, countSum, probTotal, disagreeTotal, sim, dis);
  return 0;
}

short KROSDiscreteNonNumericDistribution::calcScoreValue(long v, long k, double& sim, double& dis,
                                                         long fieldIndex) {
  const KROSWeightingMode mode = static_cast<KROSWeightingMode>(weightingMode());
  const KROTriangularMatrix* m = mapping(fieldIndex);
  const KROArray<double>* w = weight ? weight->probWeights : nullptr;
  const KROArray<double>* a = weight ? weight->agreeWeights : nullptr;
  const KROArray<double>* g = weight ? weight->disagreeWeights : nullptr;
  if (m != nullptr) {
    double s1, s2;
    kroMatrixSums(frequencies, v, k, m, mode, w, a, g, s1, s2);
    kroFinishScore(mode, s1, s2, countSum, probTotal, disagreeTotal, sim, dis);
    return 0;
  }
  // Without a matrix only v's own slot contributes, so k is not needed. With counts 3, 2, 5 and v
  // = 2, unweighted sim is 5 and dis is 10 - 5 = 5; with a probability weight of 0.5 for that
  // slot, sim is 2.5 and dis is probTotal - 2.5.
  const double n = frequencies ? static_cast<double>(frequencies->get(v)) : 0.0;
  switch (mode) {
    case KROS_NO_WEIGHTS:
      sim = n;
      dis = static_cast<double>(countSum) - sim;
      break;
    case KROS_PROB_WEIGHTS:
      sim = n * kroWeightAt(w, v);
      dis = probTotal - sim;
      break;
    case KROS_INFO_WEIGHTS:
      sim = n * kroWeightAt(a, v);
      // Similarity uses the agreement weight but dissimilarity the disagreement weight, so sim and
      // dis need not add up to disagreeTotal here.
      dis = disagreeTotal - n * kroWeightAt(g, v);
      break;
  }
  return 0;
}

// Callers pass n as 1 or -1. The weighted totals move by one weight according to the sign of n,
// not by n weights, so a larger step would put them out of line with the counts.
void KROSDiscreteNonNumericDistribution::count(long v, long n) {
  update(v, 1, n);
  if (v >= 0) countSum += n;
  switch (weightingMode()) {
    case KROS_PROB_WEIGHTS:
      if (n > 0)
        probTotal += kroWeightAt(weight->probWeights, v);
      else
        probTotal -= kroWeightAt(weight->probWeights, v);
      break;
    case KROS_INFO_WEIGHTS:
      if (n > 0)
        disagreeTotal += kroWeightAt(weight->disagreeWeights, v);
      else
        disagreeTotal -= kroWeightAt(weight->disagreeWeights, v);
      break;
    default:
      break;
  }
  // Kept sums were built from the old counts, so they must go with every change; the epoch on the
  // shared model signals that scores taken earlier may no longer hold.
  sums.drop();
  ++model->scoreEpoch;
}

short KROSDiscreteNonNumericDistribution::add(const KROField& field) {
  long v = -2;
  if (field.getIndexValue(v) != 1) {
    // A missing value moves no slot, so countSum, the weighted totals and the kept sums stay valid
    // and count() is bypassed.
    update(-1, 0, 1);
    return 1;
  }
  count(v, 1);
  return 0;
}

short KROSDiscreteNonNumericDistribution::sub(const KROField& field) {
  long v = -2;
  if (field.getIndexValue(v) != 1) {
    updateRemove(-1, 0, 1);
    return 1;
  }
  count(v, -1);
  return 0;
}

short KROSDiscreteNonNumericDistribution::addMember(KROCategoricalField& field) {
  return add(field);
}
short KROSDiscreteNonNumericDistribution::subMember(KROCategoricalField& field) {
  return sub(field);
}

// The weighted totals are added, not recomputed, which is right only if both distributions were
// built with the same weights and mode. The loop runs to the longer of the two count arrays:
// merging 1, 0, 4 into 2, 1 visits three slots and raises countSum from 3 to 8.
void KROSDiscreteNonNumericDistribution::mergeWith(
    const KROSDiscreteNonNumericDistribution& other) {
  if (useWeights == 1) {
    probTotal += other.probTotal;
    disagreeTotal += other.disagreeTotal;
  }
  const long slots = std::max(numberOfValueSlots(), other.numberOfValueSlots());
  for (long v = 0; v < slots; ++v) {
    const long n = other.frequencies ? other.frequencies->get(v) : 0;
    update(v, 1, n);
    countSum += n;
  }
  sums.drop();
  ++model->scoreEpoch;
}

void KROSDiscreteNonNumericDistribution::keepScoreSums(long fieldIndex) {
  const KROTriangularMatrix* m = mapping(fieldIndex);
  if (m == nullptr) return;
  // The larger of matrix size and slot count is used, so that each index either of them knows has
  // a place.
  sums.keep(std::max(m->getSize(), numberOfValueSlots()));
}
