/*
 * Scores a discrete numeric value by summing its matrix similarity to each counted value, and
 * maintains the counts and totals this needs. The caller supplies the distance matrix on each
 * scoring call, while weights and model are held from construction. Membership changes pass
 * through one counting routine that updates the sums, drops kept scoring results and advances the
 * model's epoch. Once keeping is switched on, the first score of an index fills its entry and
 * later ones reuse it until a count changes.
 */
#include "cluster/KROSDiscreteNumericDistribution.h"

#include <algorithm>

#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroDiscreteScore.h"
#include "libdatacore/datamodel/KRONumericField.h"

// The field is read only for its cycle length and is not retained, so a later change of the
// field's cycle does not reach this object.
KROSDiscreteNumericDistribution::KROSDiscreteNumericDistribution(
    short& rc, KROSSegmentationModel* model_, KROSDiscreteNumericWeight* weight_,
    KRONumericField& field, double distanceUnit_, int useWeights_)
    : weight(weight_),
      useWeights(useWeights_),
      distanceUnit(distanceUnit_),
      cycleLength(field.getCycleLength()),
      probTotal(0.0),
      disagreeTotal(0.0),
      model(model_),
      countSum(0) {
  rc = 0;
}

// countSum can be taken from frequencies in the initialiser list because the base class, copied
// from statistics, is complete by then.
KROSDiscreteNumericDistribution::KROSDiscreteNumericDistribution(
    short& rc, KROSSegmentationModel* model_, KROSDiscreteNumericWeight* weight_,
    KRODiscreteStatistics& statistics, KRONumericField& field, double distanceUnit_,
    int useWeights_)
    : KRODiscreteStatistics(statistics),
      weight(weight_),
      useWeights(useWeights_),
      distanceUnit(distanceUnit_),
      cycleLength(field.getCycleLength()),
      probTotal(0.0),
      disagreeTotal(0.0),
      model(model_),
      countSum(kroCountSum(frequencies)) {
  // Runs after the initialisers since the mode depends on weight and useWeights. Only the total
  // belonging to the mode is computed.
  const int mode = weightingMode();
  if (mode == KROS_PROB_WEIGHTS) probTotal = kroWeightedTotal(frequencies, weight->probWeights);
  if (mode == KROS_INFO_WEIGHTS)
    disagreeTotal = kroWeightedTotal(frequencies, weight->disagreeWeights);
  rc = 0;
}

// Any result other than KROS_NO_WEIGHTS guarantees a non-null weight, which count() and the
// copying constructor depend on when they dereference it.
int KROSDiscreteNumericDistribution::weightingMode() const {
  if (useWeights != 1 || weight == nullptr) return KROS_NO_WEIGHTS;
  return weight->usesProbabilities() ? KROS_PROB_WEIGHTS : KROS_INFO_WEIGHTS;
}

short KROSDiscreteNumericDistribution::score(KRONumericField& field, double& sim, double& dis,
                                             KROTriangularMatrix* distances) {
  long v = -2;
  const int present = field.getIndexValue(v) == 1 ? 1 : 0;
  return scoreIndex(present, v, sim, dis, distances);
}

short KROSDiscreteNumericDistribution::scoreIndex(int present, long v, double& sim, double& dis,
                                                  const KROTriangularMatrix* distances) {
  sim = dis = 0.0;
  if (!present) return 1;
  // Without keeping, each call walks all slots again.
  if (!sums.kept()) return calcScoreValue(v, sim, dis, distances);
  const KROSWeightingMode mode = static_cast<KROSWeightingMode>(weightingMode());
  double s1, s2;
  // The lookup uses v alone and does not look at distances. Between two changes of the counts,
  // callers must therefore pass the same matrix, or a sum from the earlier one would be returned.
  if (!sums.find(v, s1, s2)) {
    kroMatrixSums(frequencies, v, numberOfValueSlots(), distances, mode,
                  weight ? weight->probWeights : nullptr, weight ? weight->agreeWeights : nullptr,
                  weight ? weight->disagreeWeights : nullptr, s1, s2);
    sums.store(v, s1, s2);
  }
  kroFinishScore(mode, s1, s2, countSum, probTotal, disagreeTotal, sim, dis);
  return 0;
}

short KROSDiscreteNumericDistribution::calcScoreValue(long v, double& sim, double& dis,
                                                      const KROTriangularMatrix* distances) {
  const KROSWeightingMode mode = static_cast<KROSWeightingMode>(weightingMode());
  double s1, s2;
  // Each slot adds its count times its similarity to v. With counts 2, 0, 3, no weights and
  // similarities 0.5, 1.0, 0.5 to v, the sum is 1.0 + 0 + 1.5 = 2.5, and dis is 5 - 2.5 = 2.5.
  kroMatrixSums(frequencies, v, numberOfValueSlots(), distances, mode,
                weight ? weight->probWeights : nullptr, weight ? weight->agreeWeights : nullptr,
                weight ? weight->disagreeWeights : nullptr, s1, s2);
  kroFinishScore(mode, s1, s2, countSum, probTotal, disagreeTotal, sim, dis);
  return 0;
}

// Moves one member in or out: n is 1 or -1 from add() and sub(), and its sign alone decides
// whether one weight is added to or taken from the total.
void KROSDiscreteNumericDistribution::count(long v, long n) {
  update(v, 1, n);
  // A negative index has no slot, so it must not enter N, which dis is measured against.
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
  // Both steps follow the change of counts: the first discards this object's stale sums, the
  // second marks the change on the model, which other distributions share.
  sums.drop();
  ++model->scoreEpoch;
}

short KROSDiscreteNumericDistribution::add(const KROField& field) {
  double x = 0.0;
  // Presence is decided by the real value, not by the index, so a present value that has no index
  // still reaches count() instead of being recorded as missing.
  if (field.getRealValue(x) != 1) {
    update(-1, 0, 1);
    return 1;
  }
  count(field.getIndexValue(), 1);
  return 0;
}

short KROSDiscreteNumericDistribution::sub(const KROField& field) {
  double x = 0.0;
  // The same test as in add(), so a value is taken back along the path by which it was counted.
  if (field.getRealValue(x) != 1) {
    updateRemove(-1, 0, 1);
    return 1;
  }
  count(field.getIndexValue(), -1);
  return 0;
}

short KROSDiscreteNumericDistribution::addMember(KRONumericField& field) { return add(field); }
short KROSDiscreteNumericDistribution::subMember(KRONumericField& field) { return sub(field); }

// Both sides must use the same weights, because their totals are simply added. Kept sums are
// dropped and the epoch advanced once, after the last slot, so no scoring may happen in between.
void KROSDiscreteNumericDistribution::mergeWith(const KROSDiscreteNumericDistribution& other) {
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

void KROSDiscreteNumericDistribution::keepScoreSums(const KROTriangularMatrix* distances) {
  // A null matrix counts as size 0, leaving the number of value slots as the range of kept
  // indexes.
  sums.keep(std::max(distances ? distances->getSize() : 0, numberOfValueSlots()));
}
