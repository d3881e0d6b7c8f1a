#ifndef KRO_CLUSTER_KROSDISCRETENONNUMERICDISTRIBUTION_H
#define KRO_CLUSTER_KROSDISCRETENONNUMERICDISTRIBUTION_H

// The distribution of one categorical field's values among a segment's
// members: a count n_j per value index j (the statistics this class is),
// and the answer to scoring: how similar (sim) and how dissimilar (dis) a
// value v is to the members taken together. With N the sum of the counts
// and M the model's value-mapping matrix of the field, where it has one
// (sums S over the value slots j):
//
//   no weights    without M: sim = n_v                dis = N - sim
//                 with M:    sim = S(M(v, j) n_j)     dis = N - sim
//   probability   without M: sim = n_v w[v]           dis = probTotal - sim
//                 with M:    sim = S(M(v, j) n_j w[j]) dis = probTotal - sim
//   information   without M: sim = n_v a[v]           dis = disagreeTotal - n_v g[v]
//                 with M:    sim = S(M(v, j) n_j a[j])
//                            dis = disagreeTotal - S(M(v, j) n_j g[j])
//
// w, a and g are the weight object's probability, agreement and
// disagreement weights; probTotal and disagreeTotal are kept as the sums of
// n_j w[j] and n_j g[j] over the members.
//
// The model and the weight object are borrowed (the model never null).
// Scoring with a value-mapping matrix can keep the per-value sums between
// changes of the counts (keepScoreSums); any change drops them.

#include "cluster/KROSScoreSums.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"

class KROCategoricalField;
class KROField;
class KROSDiscreteNonNumericWeight;
class KROSSegmentationModel;
class KROTriangularMatrix;

class KROSDiscreteNonNumericDistribution : public KRODiscreteStatistics {
 public:
  // Empty counts. rc = 0.
  KROSDiscreteNonNumericDistribution(short& rc, KROSSegmentationModel* model,
                                     KROSDiscreteNonNumericWeight* weight, int useWeights);
  // Counts copied from statistics; with weights, the weighted total of its
  // counts. rc = 0.
  KROSDiscreteNonNumericDistribution(short& rc, KROSSegmentationModel* model,
                                     KROSDiscreteNonNumericWeight* weight,
                                     KRODiscreteStatistics& statistics, int useWeights);
  KROSDiscreteNonNumericDistribution(const KROSDiscreteNonNumericDistribution&) = delete;
  KROSDiscreteNonNumericDistribution& operator=(const KROSDiscreteNonNumericDistribution&) = delete;

  // sim and dis of the field's current value; fieldIndex is the field's
  // index among the model's active categorical fields. 1 (sim = dis = 0.0)
  // when the value is missing or has no index; 0 otherwise, also with
  // sim = dis = 0.0 when the distribution has no value slots.
  short score(KROCategoricalField& field, double& sim, double& dis, long fieldIndex);
  // The same for a value looked up already: present and index as the
  // field's getIndexValue(long&) gives them.
  short scoreIndex(int present, long valueIndex, double& sim, double& dis, long fieldIndex);
  // sim and dis of value index v over the first valueCount value slots.
  // Returns 0.
  short calcScoreValue(long valueIndex, long valueCount, double& sim, double& dis, long fieldIndex);

  // Counts the field's current value: 0, or 1 when it is missing (only the
  // record count grows).
  short addMember(KROCategoricalField& field);
  // Takes the value back: 0, 1 when missing, or the negative code of the
  // statistics.
  short subMember(KROCategoricalField& field);

  // Adds other's counts (and weighted totals, when this one uses weights).
  // Other's missing count is not carried over.
  void mergeWith(const KROSDiscreteNonNumericDistribution& other);

  // Number of value slots (elements of the count array; 0 without one).
  long numberOfValueSlots() const { return frequencies ? frequencies->numberOfElements() : 0; }
  // N, the sum of the counts.
  long sumOfCounts() const { return countSum; }

  // Keeps the per-value sums of scoring for the value indexes below the
  // size of the field's value-mapping matrix (nothing without one).
  void keepScoreSums(long fieldIndex);

  KROSDiscreteNonNumericWeight* weight;  // borrowed; may be null
  int useWeights;
  double probTotal;
  double disagreeTotal;
  KROSSegmentationModel* model;  // borrowed

 private:
  const KROTriangularMatrix* mapping(long fieldIndex) const;
  int weightingMode() const;
  // The statistics' count of v moved by n (valid), the sum and the weighted
  // total with it.
  void count(long valueIndex, long n);
  short add(const KROField& field);
  short sub(const KROField& field);

  long countSum;
  KROSScoreSums sums;
};

#endif  // KRO_CLUSTER_KROSDISCRETENONNUMERICDISTRIBUTION_H
