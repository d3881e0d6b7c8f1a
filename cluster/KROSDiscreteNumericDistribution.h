#ifndef KRO_CLUSTER_KROSDISCRETENUMERICDISTRIBUTION_H
#define KRO_CLUSTER_KROSDISCRETENUMERICDISTRIBUTION_H

// The distribution of one discrete numeric field's values among a segment's
// members: a count n_j per value index j (the statistics this class is),
// compared through the model's distance matrix M of the field, which holds
// the similarity of any two of its values. With N the sum of the counts and
// the sums over the value slots j:
//   no weights   sim = S(M(v, j) n_j)          dis = N - sim
//   probability  sim = S(M(v, j) n_j w[j])     dis = probTotal - sim
//   information  sim = S(n_j M(v, j) a[j])     dis = disagreeTotal - S(n_j M(v, j) g[j])
// (w, a, g the weight object's probability, agreement and disagreement
// weights; the totals kept as the sums of n_j w[j] and n_j g[j]).
//
// The model, the weight object and the matrices are borrowed (the model
// never null). Scoring can keep the per-value sums between changes of the
// counts (keepScoreSums), which makes a repeated value O(1); any change of
// the counts drops them.

#include "cluster/KROSScoreSums.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"

class KROField;
class KRONumericField;
class KROSDiscreteNumericWeight;
class KROSSegmentationModel;
class KROTriangularMatrix;

class KROSDiscreteNumericDistribution : public KRODiscreteStatistics {
 public:
  // Empty counts; the field gives its cycle length. rc = 0.
  KROSDiscreteNumericDistribution(short& rc, KROSSegmentationModel* model,
                                  KROSDiscreteNumericWeight* weight, KRONumericField& field,
                                  double distanceUnit, int useWeights);
  // Counts copied from statistics; with weights, the weighted total of its
  // counts. rc = 0.
  KROSDiscreteNumericDistribution(short& rc, KROSSegmentationModel* model,
                                  KROSDiscreteNumericWeight* weight,
                                  KRODiscreteStatistics& statistics, KRONumericField& field,
                                  double distanceUnit, int useWeights);
  KROSDiscreteNumericDistribution(const KROSDiscreteNumericDistribution&) = delete;
  KROSDiscreteNumericDistribution& operator=(const KROSDiscreteNumericDistribution&) = delete;

  // sim and dis of the field's current value: 1 (sim = dis = 0.0) when the
  // value is not valid, else 0. A valid value without an index meets the
  // matrix's 0.0: sim 0.0, dis the whole total.
  short score(KRONumericField& field, double& sim, double& dis, KROTriangularMatrix* distances);
  // The same for a value looked up already (getIndexValue(long&)).
  short scoreIndex(int present, long valueIndex, double& sim, double& dis,
                   const KROTriangularMatrix* distances);
  // sim and dis of value index v over all value slots. Returns 0.
  short calcScoreValue(long valueIndex, double& sim, double& dis,
                       const KROTriangularMatrix* distances);

  // Counts the field's current value: 0 when valid (a value without an
  // index counts as out of range), 1 when missing (only the record count
  // grows).
  short addMember(KRONumericField& field);
  // Takes it back: 0, 1 when missing, or the negative code of the
  // statistics.
  short subMember(KRONumericField& field);

  // Adds other's counts (and weighted totals, when this one uses weights).
  void mergeWith(const KROSDiscreteNumericDistribution& other);

  long numberOfValueSlots() const { return frequencies ? frequencies->numberOfElements() : 0; }
  long sumOfCounts() const { return countSum; }

  // Keeps the per-value sums of scoring for the value indexes of the
  // distance matrix.
  void keepScoreSums(const KROTriangularMatrix* distances);

  KROSDiscreteNumericWeight* weight;  // borrowed; may be null
  int useWeights;
  double distanceUnit;  // as given; -1.0 for supplementary fields
  double cycleLength;   // the field's, at construction
  double probTotal;
  double disagreeTotal;
  KROSSegmentationModel* model;  // borrowed

 private:
  int weightingMode() const;
  void count(long valueIndex, long n);
  short add(const KROField& field);
  short sub(const KROField& field);

  long countSum;
  KROSScoreSums sums;
};

#endif  // KRO_CLUSTER_KROSDISCRETENUMERICDISTRIBUTION_H
