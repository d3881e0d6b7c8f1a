// KRODRegion: one region of a prediction result: a partition of the
// result's records (its statistics per field, KRODBasicPartition) with the
// region's weight, four error measures, its parent region, its kind and
// three real arrays (centers, covariances, variances).
//
// A region made with a result joins the result's partition list (through
// the partition) and leaves it when destroyed; the result destroys the
// regions still in its list. The parent name and the arrays belong to the
// region.
#ifndef KRO_RESULTS_KRODREGION_H
#define KRO_RESULTS_KRODREGION_H

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/results/KRODBasicPartition.h"
#include "libdatacore/results/KRO_RegionType.h"

class KRODPredictionResult;

class KRODRegion : public KRODBasicPartition {
 public:
  // Every real 0.0 (weight included), an empty parent name, type 0, no
  // arrays, no result.
  KRODRegion();
  // An empty region for a statistics pass (KRODBasicPartition(rc, name,
  // result)): weight 1.0, errors 0.0, an empty parent name, no arrays.
  KRODRegion(short& rc, const char* name, KRODPredictionResult* result, KRO_RegionType type);
  // A region holding copies of the given statistics, checked against the
  // result as a partition is, and copies of the arrays (null stays null)
  // and of the parent name (empty for null). Everything given stays the
  // caller's.
  KRODRegion(short& rc, const char* name, KRODPredictionResult* result,
             const KROArray<KROContinuousStatistics*>* continuous,
             const KROArray<KRODiscreteStatistics*>* discrete, const KROArray<double>* centers,
             const KROArray<double>* covariances, const KROArray<double>* variances,
             const char* parentName, double weight, KRO_RegionType type);
  // Frees the arrays and the parent name; then the partition leaves the
  // result's partition list.
  ~KRODRegion() override;

  // Replaces the parent name by a copy (empty for null).
  void setParentName(const char* name);

  // ---- members after the partition's, in this order --------------------------
  double legacyValue;  // a real carried by the legacy section
  double weight;
  double rootMeanSquaredError;
  double averageError;
  double maxError;
  double normalizedError;
  char* parentName;  // owned, never null; empty for a root
  KRO_RegionType type;
  KROArray<double>* centers;      // owned; may be null
  KROArray<double>* covariances;  // owned; may be null
  KROArray<double>* variances;    // owned; may be null

 private:
  void setDefaults();
};

#endif  // KRO_RESULTS_KRODREGION_H
