#ifndef KRO_CLUSTER_KROSCONTINUOUSNUMERICDISTRIBUTION_H
#define KRO_CLUSTER_KROSCONTINUOUSNUMERICDISTRIBUTION_H

// The distribution of one continuous field's values among a segment's
// members: the field's histogram (the statistics this class is: underflow
// slot 0, regular buckets 1 .. nb, overflow slot nb + 1) with a density per
// slot, frequency / width. A value x is compared with the members through
// the Gauss similarity integrated over each bucket, every member counting as
// spread evenly over its bucket:
//   I_b = calcSimIntFast(x, low_b, high_b, T)   (T the field's integral table)
//   no weights   sim = S(I_b d_b)                dis = F - sim
//   probability  sim = S(I_b d_b w[b])          dis = probTotal - sim
//   information  sim = S(I_b a[b] d_b)          dis = disagreeTotal - S(I_b g[b] d_b)
// over the slots b from the model's first score bucket to its extra last
// bucket + nb whose frequency is above 0, in slot order; F is the total
// frequency of all slots, less that of slots 0 and nb + 1 when outliers
// count as missing. A negative dis becomes 0.0 and sim the whole total.
//
// The model and the weight object are borrowed (the model never null); the
// three slot arrays are owned. Scoring can keep the visited slots, their
// limits, densities and weights between changes of the histogram
// (keepScoreSums), so that a record reads only the slots that hold members
// and allocates nothing; any change of the members drops them.

#include <cstddef>
#include <vector>

#include "cluster/kroDiscreteScore.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/results/KRO_OutlierTreatment.h"

class KROField;
class KROSIntegralMemo;
class KRONumericField;
class KROSContinuousNumericWeight;
class KROSSegmentationModel;

class KROSContinuousNumericDistribution : public KROContinuousStatistics {
 public:
  // Empty, bucketCount equal buckets of bucketWidth from lowestLimit to
  // highestLimit; minimum and maximum give the widths of the outer slots.
  KROSContinuousNumericDistribution(short& rc, KROSSegmentationModel* model, long bucketCount,
                                    double bucketWidth, double lowestLimit, double highestLimit,
                                    double minimum, double maximum,
                                    KROSContinuousNumericWeight* weight, double distanceUnit,
                                    int useWeights);
  // Empty, with the given bucket limits (borrowed for the call).
  KROSContinuousNumericDistribution(short& rc, KROSSegmentationModel* model,
                                    const KROArray<double>* bucketLimits, KRO_WidthUnit widthUnit,
                                    double minimum, double maximum,
                                    KROSContinuousNumericWeight* weight, double distanceUnit,
                                    int useWeights);
  // A copy of statistics, its densities from its bucket frequencies; with
  // weights, the weighted total of the visited slots.
  KROSContinuousNumericDistribution(short& rc, KROSSegmentationModel* model,
                                    KROSContinuousNumericWeight* weight,
                                    KROContinuousStatistics& statistics, double distanceUnit,
                                    int useWeights);
  ~KROSContinuousNumericDistribution();
  KROSContinuousNumericDistribution(const KROSContinuousNumericDistribution&) = delete;
  KROSContinuousNumericDistribution& operator=(const KROSContinuousNumericDistribution&) = delete;

  // sim and dis of the field's current value, after the model's outlier
  // treatment (2: a value outside the lowest and highest limit is missing;
  // 3: it becomes the nearer limit). 1 (sim = dis = 0.0) when missing.
  short score(KRONumericField& field, double& sim, double& dis, long fieldIndex);
  // The same for a value read already (getRealValue(double&)).
  // With a memo, the integrals over slots are shared with the other segments
  // that score the same record (the same doubles).
  short scoreValue(int present, double value, double& sim, double& dis, long fieldIndex,
                   KROSIntegralMemo* memo = nullptr);
  // sim and dis of value x; fieldIndex selects the integral table among the
  // model's active continuous fields. Returns 0.
  short calcScoreValue(double value, double& sim, double& dis, long fieldIndex,
                       KROSIntegralMemo* memo = nullptr);

  // Counts the field's current value as it is (no outlier treatment): 0, or
  // 1 when it is missing or not a number (only the record count grows).
  short addMember(KRONumericField& field);
  // Takes it back: 0, or 1 when missing. Minimum and maximum stay.
  short subMember(KRONumericField& field);

  // Adds other's statistics, weighted totals (when this one uses weights)
  // and densities.
  void mergeWith(const KROSContinuousNumericDistribution& other);

  // Keeps the visited slots of scoring until the histogram changes.
  void keepScoreSums();

  KROSContinuousNumericWeight* weight;  // borrowed; may be null
  int useWeights;
  double distanceUnit;  // as given; -1.0 for supplementary fields
  double probTotal;
  double disagreeTotal;
  KROArray<double>* bucketWidths;   // owned; slots 0 .. nb + 1
  KROArray<double>* inverseWidths;  // owned; 1 / width, 0.0 for width 0
  KROArray<double>* densities;      // owned; members per unit of width
  KROSSegmentationModel* model;     // borrowed

  // One visited slot that holds members.
  struct Slot {
    long slot;
    double low;
    double high;
    double density;
    double w1;  // probability or agreement weight
    double w2;  // disagreement weight
  };
  // KROS_NO_WEIGHTS, KROS_PROB_WEIGHTS or KROS_INFO_WEIGHTS.
  int weightingMode() const;
  // The visited slots kept for the model's current settings, in slot order,
  // with F and the frequencies of slots 0 and nb + 1; null when the slots
  // are not kept. Valid until the histogram or those settings change.
  const std::vector<Slot>* keptSlots(double& total, double& outliers);
  // sim and dis from the sums over the visited slots: s the similarity sum,
  // acc the disagreement-weighted sum (information weighting), under the
  // given weighting mode and outlier treatment.
  void finishScore(int mode, long treatment, double s, double acc, double total, double outliers,
                   double& sim, double& dis) const;

 private:
  // The three slot arrays for slots 0 .. nb + 1; densities from the
  // frequencies when withDensities.
  void makeSlotArrays(double minimum, double maximum, int withDensities);
  // The slot of x when it lies in 0 .. nb + 1, else -1.
  long slotOf(double x) const;
  void countSlot(long slot, double sign);
  short add(const KROField& field);
  short sub(const KROField& field);
  // Drops the kept slots and tells the model that a distribution changed.
  void dropScoreSums();
  // Fills the kept slots for the model's current settings.
  void refreshSlots();

  std::vector<Slot> slots;
  bool keepSlots = false;
  bool slotsValid = false;
  long slotsFirst = 0;
  long slotsLast = -1;
  long slotsTreatment = 0;
  double slotsTotal = 0.0;     // F
  double slotsOutliers = 0.0;  // frequencies of slots 0 and nb + 1
};

inline void KROSContinuousNumericDistribution::finishScore(int mode, long treatment, double s, double acc,
                                                    double total, double outliers, double& sim,
                                                    double& dis) const {
  sim = s;
  if (mode == KROS_NO_WEIGHTS) {
    dis = total - sim;
    if (treatment == KRO_OUTLIER_AS_MISSING) dis -= outliers;
    if (dis < 0.0) {
      sim = total;
      dis = 0.0;
    }
  } else if (mode == KROS_PROB_WEIGHTS) {
    dis = probTotal - sim;
    if (dis < 0.0) {
      sim = probTotal;
      dis = 0.0;
    }
  } else {
    dis = disagreeTotal - acc;
    if (dis < 0.0) {
      sim = disagreeTotal;
      dis = 0.0;
    }
  }
}

#endif  // KRO_CLUSTER_KROSCONTINUOUSNUMERICDISTRIBUTION_H
