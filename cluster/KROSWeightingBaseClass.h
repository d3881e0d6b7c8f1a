#ifndef KRO_CLUSTER_KROSWEIGHTINGBASECLASS_H
#define KRO_CLUSTER_KROSWEIGHTINGBASECLASS_H

// Value weights of one active field: agreement on a rare value counts more
// than agreement on a common one. The model builds one weight object per
// field with a weighting type other than 0, from the field's statistics over
// all records, and every segment's distribution of the field reads it.
//
// For a value (or histogram bucket) with relative frequency p among all
// records, value similarities taken into account (p = s / (s + d) from a
// distribution built of the whole field; 0.0 when s + d is 0.0):
//   probability weighting (types 2 "prob", 4 "compProb"): probWeights
//       categorical N / n_i (N for a count of 0); discrete numeric and
//       continuous (s + d) / s (0.0 for s = 0.0)
//   information weighting (types 1 "info", 3 "compInfo"):
//       agreeWeights    -ln p        (0.0 for p = 0.0)
//       disagreeWeights -ln (1 - p)  (0.0 for p = 1.0)
// Categorical and discrete numeric weights have one entry per value index,
// continuous weights one per bucket slot 0 .. nb + 1. Every array reads 0.0
// beyond its entries.
//
// The object owns its arrays; the model is borrowed. The three field kinds
// differ only in their constructors; the model frees each through its own
// class.

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/results/KRO_WeightingType.h"

class KROContinuousStatistics;
class KRODiscreteStatistics;
class KRONumericField;
class KROSSegmentationModel;
class KROTriangularMatrix;

class KROSWeightingBaseClass {
 public:
  ~KROSWeightingBaseClass();
  KROSWeightingBaseClass(const KROSWeightingBaseClass&) = delete;
  KROSWeightingBaseClass& operator=(const KROSWeightingBaseClass&) = delete;

  // 1 for the probability types 2 and 4, 0 for the information types.
  static int isProbabilityWeighting(KRO_WeightingType type) {
    return (type == KRO_WEIGHTING_PROB || type == KRO_WEIGHTING_COMP_PROB) ? 1 : 0;
  }
  int usesProbabilities() const { return isProbabilityWeighting(weightingType); }

  KROArray<double>* probWeights;      // owned; null under information weighting
  KROArray<double>* agreeWeights;     // owned; null under probability weighting
  KROArray<double>* disagreeWeights;  // owned; null under probability weighting
  long valueCount;                    // value slots of the statistics; continuous: regular buckets
  KRO_WeightingType weightingType;
  KROSSegmentationModel* model;  // borrowed

 protected:
  KROSWeightingBaseClass(KROSSegmentationModel* model, KRO_WeightingType type);
  // Appends (or puts at slot) the information weights of p.
  void setInformationWeights(long slot, double s, double d);
};

// Weights of an active categorical field; fieldIndex, its index among the
// model's active categorical fields, selects its value-mapping matrix.
class KROSDiscreteNonNumericWeight : public KROSWeightingBaseClass {
 public:
  KROSDiscreteNonNumericWeight(KROSSegmentationModel* model, KRODiscreteStatistics& statistics,
                               KRO_WeightingType type, long fieldIndex);
};

// Weights of an active discrete numeric field, through its distance matrix
// (borrowed for the call).
class KROSDiscreteNumericWeight : public KROSWeightingBaseClass {
 public:
  KROSDiscreteNumericWeight(KROSSegmentationModel* model, double distanceUnit,
                            KRODiscreteStatistics& statistics, KRONumericField& field,
                            KRO_WeightingType type, KROTriangularMatrix* distances);
};

// Weights of an active continuous field, one per bucket slot from firstBucket
// to extraLastBucket + nb; fieldIndex selects its integral table.
class KROSContinuousNumericWeight : public KROSWeightingBaseClass {
 public:
  KROSContinuousNumericWeight(KROSSegmentationModel* model, double distanceUnit,
                              KROContinuousStatistics& statistics, KRO_WeightingType type,
                              long fieldIndex, long firstBucket, long extraLastBucket);
};

#endif  // KRO_CLUSTER_KROSWEIGHTINGBASECLASS_H
