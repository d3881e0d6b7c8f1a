/*
 * Scores a numeric value against the histogram of a segment's members, and keeps that histogram in
 * step as members come and go. For each occupied slot the similarity to the value is integrated
 * over the slot and multiplied by the member density there, and by weights if they are in use;
 * finishScore turns the sums into sim and dis. Densities and weight totals are held beside the
 * inherited statistics, so add, sub and mergeWith must change both. These methods also end by
 * discarding the kept slots and advancing the model's scoreEpoch.
 */
#include "cluster/KROSContinuousNumericDistribution.h"

#include <algorithm>
#include <cmath>

#include "cluster/KROSRecordValues.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "cluster/kroDiscreteScore.h"
#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/datamodel/KRONumericField.h"

namespace {

// Returns null when the model has no tables; the integral function then receives that null.
const double* integralTable(const KROSSegmentationModel* model, long fieldIndex) {
  return model->integralTables != nullptr ? model->integralTables->get(fieldIndex) : nullptr;
}

}  // namespace

KROSContinuousNumericDistribution::KROSContinuousNumericDistribution(
    short& rc, KROSSegmentationModel* model_, long bucketCount, double bucketWidth_,
    double lowestLimit_, double highestLimit_, double minimum_, double maximum_,
    KROSContinuousNumericWeight* weight_, double distanceUnit_, int useWeights_)
    : KROContinuousStatistics(bucketCount, bucketWidth_, lowestLimit_, highestLimit_,
                              KRO_WIDTH_ABSOLUTE),
      weight(weight_),
      useWeights(useWeights_),
      distanceUnit(distanceUnit_),
      probTotal(0.0),
      disagreeTotal(0.0),
      bucketWidths(nullptr),
      inverseWidths(nullptr),
      densities(nullptr),
      model(model_) {
  // The histogram holds no members yet, so the densities start at 0.
  makeSlotArrays(minimum_, maximum_, 0);
  rc = 0;
}

KROSContinuousNumericDistribution::KROSContinuousNumericDistribution(
    short& rc, KROSSegmentationModel* model_, const KROArray<double>* limits, KRO_WidthUnit unit,
    double minimum_, double maximum_, KROSContinuousNumericWeight* weight_, double distanceUnit_,
    int useWeights_)
    : KROContinuousStatistics(limits, unit),
      weight(weight_),
      useWeights(useWeights_),
      distanceUnit(distanceUnit_),
      probTotal(0.0),
      disagreeTotal(0.0),
      bucketWidths(nullptr),
      inverseWidths(nullptr),
      densities(nullptr),
      model(model_) {
  makeSlotArrays(minimum_, maximum_, 0);
  rc = 0;
}

KROSContinuousNumericDistribution::KROSContinuousNumericDistribution(
    short& rc, KROSSegmentationModel* model_, KROSContinuousNumericWeight* weight_,
    KROContinuousStatistics& statistics, double distanceUnit_, int useWeights_)
    : KROContinuousStatistics(statistics),
      weight(weight_),
      useWeights(useWeights_),
      distanceUnit(distanceUnit_),
      probTotal(0.0),
      disagreeTotal(0.0),
      bucketWidths(nullptr),
      inverseWidths(nullptr),
      densities(nullptr),
      model(model_) {
  // The copied statistics may already hold members, so the densities are computed from their
  // frequencies.
  makeSlotArrays(minimum, maximum, 1);
  const int mode = weightingMode();
  if (mode != KROS_NO_WEIGHTS) {
    const KROArray<double>* w =
        mode == KROS_PROB_WEIGHTS ? weight->probWeights : weight->disagreeWeights;
    double& total = mode == KROS_PROB_WEIGHTS ? probTotal : disagreeTotal;
    // Sums frequency times weight over the slots that scoring visits. Frequencies 3 and 2 with
    // weights 0.5 and 1.0 give 3 * 0.5 + 2 * 1.0 = 3.5; countSlot later moves this total one
    // member at a time.
    const long last = model->extraScoreBuckets + nbBuckets;
    for (long b = model->firstScoreBucket; b <= last; ++b)
      total += static_cast<double>(getFrequency(b)) * kroWeightAt(w, b);
  }
  rc = 0;
}

KROSContinuousNumericDistribution::~KROSContinuousNumericDistribution() {
  delete bucketWidths;
  delete inverseWidths;
  delete densities;
}

// Slot 0 lies below the lowest limit, slots 1 .. nb are the regular buckets and slot nb + 1 lies
// above the highest limit, hence nb + 2 entries.
void KROSContinuousNumericDistribution::makeSlotArrays(double low, double high, int withDensities) {
  const long nb = nbBuckets > 0 ? nbBuckets : 0;
  try {
    bucketWidths = new KROArray<double>(0.0, nb + 2);
    inverseWidths = new KROArray<double>(0.0, nb + 2);
    densities = new KROArray<double>(0.0, nb + 2);
  } catch (...) {
    // Called by constructors only: no destructor runs when this throws.
    delete bucketWidths;
    // densities is made last, so when a throw leads here it is still null and needs no delete.
    delete inverseWidths;
    bucketWidths = inverseWidths = nullptr;
    throw;
  }
  // The three arrays have room for every slot: filled in place.
  double* widths = bucketWidths->array();
  double* inverses = inverseWidths->array();
  double* dens = densities->array();
  const bool limits = bucketLimits != nullptr && bucketLimits->numberOfElements() > 0;
  for (long b = 0; b <= nb + 1; ++b) {
    double width;
    if (b == 0) {
      // The outer slots reach only as far as the given extremes: a lowest limit of 10 and a low of
      // 4 give width 6, while a low of 12 gives -2, which becomes 0 below.
      width = lowestLimit - low;
    } else if (b == nb + 1) {
      width = high - highestLimit;
    } else if (limits) {
      // The regular bucket's limits as getBucketLimits gives them.
      width = bucketLimits->get(b) - bucketLimits->get(b - 1);
    } else {
      // The width is the difference of the rounded limits, which can differ from bucketWidth in
      // the last digits.
      const double lo = lowestLimit + static_cast<double>(b - 1) * bucketWidth;
      width = (lo + bucketWidth) - lo;
    }
    if (!(width >= 0.0)) width = 0.0;  // negative, or not a number
    widths[b] = width;
    // A slot without width gets inverse 0, so countSlot leaves its density unchanged instead of
    // dividing by zero.
    inverses[b] = width > 0.0 ? 1.0 / width : 0.0;
    const bool dense = withDensities && frequencies != nullptr && width > 0.0;
    // Six members in a slot of width 2 give a density of 3.0.
    dens[b] = dense ? static_cast<double>(getFrequency(b)) / width : 0.0;
  }
  // Writing through the raw pointers does not change the element counts. slotOf and countSlot
  // compare against the count of densities, so it must be set here.
  bucketWidths->setNumberOfElements(nb + 2);
  inverseWidths->setNumberOfElements(nb + 2);
  densities->setNumberOfElements(nb + 2);
}

// The other methods use the weight pointer only in the two weighted modes, so this test is also
// their null check.
int KROSContinuousNumericDistribution::weightingMode() const {
  if (useWeights != 1 || weight == nullptr) return KROS_NO_WEIGHTS;
  return weight->usesProbabilities() ? KROS_PROB_WEIGHTS : KROS_INFO_WEIGHTS;
}

short KROSContinuousNumericDistribution::score(KRONumericField& field, double& sim, double& dis,
                                               long fieldIndex) {
  double x = 0.0;
  const int present = field.getRealValue(x) == 1 ? 1 : 0;
  return scoreValue(present, x, sim, dis, fieldIndex);
}

// Returns 1 with both results at 0.0 for a missing value, and 0 for a scored one. With limits 0
// and 100, a value of 120 counts as missing under KRO_OUTLIER_AS_MISSING, is scored as 100 under
// KRO_OUTLIER_AS_EXTREME, and stays 120 otherwise.
short KROSContinuousNumericDistribution::scoreValue(int present, double x, double& sim, double& dis,
                                                    long fieldIndex, KROSIntegralMemo* memo) {
  if (present) {
    if (model->outlierTreatment == KRO_OUTLIER_AS_MISSING) {
      if (x < lowestLimit || x > highestLimit) present = 0;
    } else if (model->outlierTreatment == KRO_OUTLIER_AS_EXTREME) {
      if (x < lowestLimit)
        x = lowestLimit;
      else if (x > highestLimit)
        x = highestLimit;
    }
  }
  if (!present) {
    sim = dis = 0.0;
    return 1;
  }
  return calcScoreValue(x, sim, dis, fieldIndex, memo);
}

void KROSContinuousNumericDistribution::refreshSlots() {
  const long first = model->firstScoreBucket;
  const long last = model->extraScoreBuckets + nbBuckets;
  // The slots are rebuilt when the members, the slot range or the outlier treatment have changed.
  // The weights are copied into the slots but are not part of this test.
  if (slotsValid && slotsFirst == first && slotsLast == last &&
      slotsTreatment == model->outlierTreatment)
    return;
  const int mode = weightingMode();
  const KROArray<double>* w1 = mode == KROS_PROB_WEIGHTS   ? weight->probWeights
                               : mode == KROS_INFO_WEIGHTS ? weight->agreeWeights
                                                           : nullptr;
  const KROArray<double>* w2 = mode == KROS_INFO_WEIGHTS ? weight->disagreeWeights : nullptr;
  // clear keeps the capacity, so a rebuild allocates only if the range has outgrown it.
  slots.clear();
  if (last >= first && slots.capacity() < static_cast<std::size_t>(last - first + 1))
    slots.reserve(static_cast<std::size_t>(last - first + 1));
  for (long b = first; b <= last; ++b) {
    // Adding and subtracting inverse widths can leave a small rounding remainder in the density of
    // an emptied slot, so the integer frequency decides whether the slot counts.
    if (getFrequency(b) <= 0) continue;
    double lo = 0.0, hi = 0.0;
    getBucketLimits(b, lo, hi);
    slots.push_back(Slot{b, lo, hi, densities->get(b), kroWeightAt(w1, b), kroWeightAt(w2, b)});
  }
  slotsTotal = static_cast<double>(getSumOfFrequencies(0));
  slotsOutliers = static_cast<double>(getFrequency(0L) + getFrequency(nbBuckets + 1));
  slotsFirst = first;
  slotsLast = last;
  slotsTreatment = model->outlierTreatment;
  slotsValid = true;
}

short KROSContinuousNumericDistribution::calcScoreValue(double x, double& sim, double& dis,
                                                        long fieldIndex, KROSIntegralMemo* memo) {
  const double* table = integralTable(model, fieldIndex);
  const int mode = weightingMode();
  double s = 0.0, acc = 0.0;
  // One visited slot that holds members; the same arithmetic whether the
  // slots are kept or read from the histogram.
  auto visit = [&](long b, double lo, double hi, double d, double w1, double w2) {
    // The integral times the density equals the number of members times their mean similarity,
    // taking them as evenly spread over the slot. Six members in a slot of width 2 have density 3;
    // an integral of 1.5 then adds 4.5, which is 6 * 0.75.
    const double integral =
        memo != nullptr ? memo->integral(b, x, lo, hi, table) : calcSimIntFast(x, lo, hi, table);
    if (mode == KROS_NO_WEIGHTS) {
      s += integral * d;
    } else if (mode == KROS_PROB_WEIGHTS) {
      s += integral * d * w1;
    } else {
      s += integral * w1 * d;
      // The disagreement sum is gathered in this mode only; in the others acc reaches finishScore
      // as 0.0.
      acc += integral * w2 * d;
    }
  };
  double total, outliers;
  if (keepSlots) {
    refreshSlots();
    for (const Slot& slot : slots) visit(slot.slot, slot.low, slot.high, slot.density, slot.w1, slot.w2);
    total = slotsTotal;
    outliers = slotsOutliers;
  } else {
    const KROArray<double>* w1 = mode == KROS_PROB_WEIGHTS   ? weight->probWeights
                                 : mode == KROS_INFO_WEIGHTS ? weight->agreeWeights
                                                             : nullptr;
    const KROArray<double>* w2 = mode == KROS_INFO_WEIGHTS ? weight->disagreeWeights : nullptr;
    const long last = model->extraScoreBuckets + nbBuckets;
    for (long b = model->firstScoreBucket; b <= last; ++b) {
      if (getFrequency(b) <= 0) continue;
      double lo = 0.0, hi = 0.0;
      getBucketLimits(b, lo, hi);
      visit(b, lo, hi, densities->get(b), kroWeightAt(w1, b), kroWeightAt(w2, b));
    }
    // The frequency sums are taken only for the modes named here and are 0.0 otherwise, whereas
    // the kept slots supply them in every mode. Both ways agree only as long as finishScore does
    // not use them in the other cases.
    total = mode == KROS_NO_WEIGHTS ? static_cast<double>(getSumOfFrequencies(0)) : 0.0;
    outliers = mode == KROS_NO_WEIGHTS && model->outlierTreatment == KRO_OUTLIER_AS_MISSING
                   ? static_cast<double>(getFrequency(0L) + getFrequency(nbBuckets + 1))
                   : 0.0;
  }
  finishScore(mode, model->outlierTreatment, s, acc, total, outliers, sim, dis);
  return 0;
}

const std::vector<KROSContinuousNumericDistribution::Slot>*
KROSContinuousNumericDistribution::keptSlots(double& total, double& outliers) {
  // Without kept slots total and outliers are left untouched, so the caller must test the result
  // for null first. The returned vector belongs to this object and is refilled by a later refresh.
  if (!keepSlots) return nullptr;
  refreshSlots();
  total = slotsTotal;
  outliers = slotsOutliers;
  return &slots;
}

long KROSContinuousNumericDistribution::slotOf(double x) const {
  // The start value -1 and the range test give -1 for a value that falls in no slot.
  long b = -1;
  getHistoBucket(x, b);
  return (b >= 0 && b < densities->numberOfElements()) ? b : -1;
}

// Moves the weight totals and the density by one member, with sign 1.0 to add and -1.0 to remove.
// In a slot of width 2 the density changes by 0.5, which is one member divided by the width.
void KROSContinuousNumericDistribution::countSlot(long b, double sign) {
  const int mode = weightingMode();
  if (mode == KROS_PROB_WEIGHTS) probTotal += sign * kroWeightAt(weight->probWeights, b);
  if (mode == KROS_INFO_WEIGHTS) disagreeTotal += sign * kroWeightAt(weight->disagreeWeights, b);
  if (b >= 0 && b < densities->numberOfElements())
    densities->replaceAtPosition(b, densities->get(b) + sign * inverseWidths->get(b));
  dropScoreSums();
}

short KROSContinuousNumericDistribution::add(const KROField& field) {
  double x = 0.0;
  // A missing value or a NaN belongs to no slot, so only the statistics are told of it and the
  // densities stay as they are.
  if (field.getRealValue(x) != 1 || std::isnan(x)) {
    update(0.0, 0, 1);
    dropScoreSums();
    return 1;
  }
  update(x, 1, 1);
  // The moments are no longer those of a completed histogram.
  isComplete = 0;
  momentsFixed = 0;
  long b = -1;
  getHistoBucket(x, b);
  countSlot(b, 1.0);
  return 0;
}

// Undoes add for the same value. The value must have been counted before, or the density and
// weight totals no longer match the members.
short KROSContinuousNumericDistribution::sub(const KROField& field) {
  double x = 0.0;
  if (field.getRealValue(x) != 1 || std::isnan(x)) {
    updateRemove(0.0, 0);
    dropScoreSums();
    return 1;
  }
  updateRemove(x, 1);
  isComplete = 0;
  momentsFixed = 0;
  nbValidValues -= 1;
  long b = -1;
  getHistoBucket(x, b);
  countSlot(b, -1.0);
  return 0;
}

short KROSContinuousNumericDistribution::addMember(KRONumericField& field) { return add(field); }
short KROSContinuousNumericDistribution::subMember(KRONumericField& field) { return sub(field); }

void KROSContinuousNumericDistribution::mergeWith(const KROSContinuousNumericDistribution& other) {
  // The statistics merge adds other's buckets only when both histograms are
  // complete (and takes other whole when this one holds no value); the
  // members of a segment being built are not, so their buckets are added
  // here, each at its mean, as the statistics would.
  const bool bucketsToAdd =
      nbValidValues >= 1 && other.nbValidValues >= 1 && !(isComplete != 0 && other.isComplete != 0);
  // The test above has to come first, because this merge can change the counts and the
  // completeness it reads.
  KROContinuousStatistics::mergeWith(other, 0, nullptr, nullptr);
  if (bucketsToAdd) {
    for (long b = 0; b <= other.nbBuckets + 1; ++b) {
      const long f = other.getFrequency(b);
      if (f < 1) continue;
      // Four values with sum 20 go in as four values at 5.0, together with their own sum of
      // squares.
      updateBucketStats(other.getValuesSum(b) / static_cast<double>(f), f, other.getSquaresSum(b));
    }
  }
  if (useWeights == 1) {
    probTotal += other.probTotal;
    disagreeTotal += other.disagreeTotal;
  }
  // Adding densities slot by slot is right only if both histograms have the same limits: 6 / 2 + 3
  // / 2 equals 9 / 2 because the width is shared.
  const long m = std::max(nbBuckets, other.nbBuckets);
  for (long b = 0; b <= m + 1; ++b)
    densities->replaceAtPosition(b, densities->get(b) + other.densities->get(b));
  dropScoreSums();
}

void KROSContinuousNumericDistribution::dropScoreSums() {
  slotsValid = false;
  // The counter belongs to the model, so a change in one distribution shows to whatever compares
  // the model's scoreEpoch. It advances even if this object keeps no slots.
  ++model->scoreEpoch;
}

// Switches calcScoreValue to the kept slots, which pays when many values are scored between
// changes of the members. Room for all nb + 2 slots is reserved now, so that later rebuilds within
// that range need no allocation.
void KROSContinuousNumericDistribution::keepScoreSums() {
  keepSlots = true;
  slotsValid = false;
  const long nb = nbBuckets > 0 ? nbBuckets : 0;
  slots.reserve(static_cast<std::size_t>(nb + 2));
}
