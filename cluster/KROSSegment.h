#ifndef KRO_CLUSTER_KROSSEGMENT_H
#define KRO_CLUSTER_KROSSEGMENT_H

// One cluster of the demographic clustering model: for every field of the
// model the distribution of that field's values among the segment's members,
// the member count, the scores of the last record scored, the Condorcet
// measures (how alike the members are, per field and as a whole) and the
// segment's best records.
//
// Element i of a distribution array of one kind belongs to element i of the
// model's field array of that kind; every caller passes the model's arrays
// in the same order. The distributions of supplementary fields follow the
// members but take no part in scores or Condorcet values.
//
// Scoring a record: every active field whose value can be scored adds, with
// w its field weight (1.0 without field weighting) and t the model's
// similarity threshold,
//   b += w sim        a += w (sim - t (sim + dis))
// and a is doubled at the end. The record can be passed as the fields or as
// a KROSRecordValues taken once for all segments; both give the same
// doubles.
//
// The segment owns its distributions and arrays; the model is borrowed and
// never null. Not copyable.

#include "cluster/KROSBestRecords.h"
#include "libdatacore/foundation/KROArray.h"

class KROCategoricalField;
class KROContinuousStatistics;
class KRODiscreteStatistics;
class KRONumericField;
class KROSContinuousNumericDistribution;
class KROSDiscreteNonNumericDistribution;
class KROSDiscreteNumericDistribution;
class KROSRecordValues;
class KROSSegmentationModel;

class KROSSegment {
 public:
  // An empty segment with one distribution per field: the continuous ones
  // shaped after each field's continuous statistics. Distance units are one
  // per active field of the kind (null: -1.0). rc = 0.
  KROSSegment(short& rc, KROArray<KRONumericField*>& activeContinuousFields,
              KROArray<KRONumericField*>& activeDiscreteNumericFields,
              KROArray<KROCategoricalField*>& activeCategoricalFields,
              KROArray<KRONumericField*>& supplementaryContinuousFields,
              KROArray<KRONumericField*>& supplementaryDiscreteNumericFields,
              KROArray<KROCategoricalField*>& supplementaryCategoricalFields,
              KROArray<double>* continuousDistanceUnits,
              KROArray<double>* discreteNumericDistanceUnits, KROSSegmentationModel* model);
  // A segment whose distributions start as copies of the statistics (a null
  // entry gives an empty distribution). rc = 0.
  KROSSegment(short& rc, KROArray<KROContinuousStatistics*>& activeContinuousStatistics,
              KROArray<KRODiscreteStatistics*>& activeDiscreteNumericStatistics,
              KROArray<KRODiscreteStatistics*>& activeCategoricalStatistics,
              KROArray<KROContinuousStatistics*>& supplementaryContinuousStatistics,
              KROArray<KRODiscreteStatistics*>& supplementaryDiscreteNumericStatistics,
              KROArray<KRODiscreteStatistics*>& supplementaryCategoricalStatistics,
              KROArray<KRONumericField*>& activeDiscreteNumericFields,
              KROArray<KRONumericField*>& supplementaryDiscreteNumericFields,
              KROArray<double>* continuousDistanceUnits,
              KROArray<double>* discreteNumericDistanceUnits, KROSSegmentationModel* model);
  ~KROSSegment();
  KROSSegment(const KROSSegment&) = delete;
  KROSSegment& operator=(const KROSSegment&) = delete;

  // Counts the fields' current values as a new member: the code of the last
  // distribution updated (1 when its value was missing), 0 without fields.
  short addMember(KROArray<KRONumericField*>& activeContinuous,
                  KROArray<KRONumericField*>& activeDiscreteNumeric,
                  KROArray<KROCategoricalField*>& activeCategorical,
                  KROArray<KRONumericField*>& supplementaryContinuous,
                  KROArray<KRONumericField*>& supplementaryDiscreteNumeric,
                  KROArray<KROCategoricalField*>& supplementaryCategorical);
  // Takes a member back (the values it was added with): 0, or the first
  // negative code of a discrete distribution.
  short subMember(KROArray<KRONumericField*>& activeContinuous,
                  KROArray<KRONumericField*>& activeDiscreteNumeric,
                  KROArray<KROCategoricalField*>& activeCategorical,
                  KROArray<KRONumericField*>& supplementaryContinuous,
                  KROArray<KRONumericField*>& supplementaryDiscreteNumeric,
                  KROArray<KROCategoricalField*>& supplementaryCategorical);

  // Scores the fields' current values: a, b and anyValid (1 when a field
  // took part), also kept as scoreA and scoreB. 0, or 1 when no field could
  // be scored.
  short scoreFor(KROArray<KRONumericField*>& activeContinuous,
                 KROArray<KRONumericField*>& activeDiscreteNumeric,
                 KROArray<KROCategoricalField*>& activeCategorical, double& a, double& b,
                 int& anyValid);
  // The same for values taken once from the model's active fields.
  short scoreFor(const KROSRecordValues& record, double& a, double& b, int& anyValid);

  // Keeps, in every distribution, the sums that make scoring cheaper while
  // the members do not change (per-value sums through a similarity matrix,
  // the histogram slots that hold members); each change of the members
  // drops them until they are worked out again. Call once the model's
  // matrices and integral tables are in place, outside the scoring path.
  void keepScoreSums();

  // The Condorcet values of every active field and of the segment:
  // similarity and total are the weighted sums; returns their quotient
  // (0.0 for a total of 0.0).
  double calculateCondorcet(double& similarity, double& total);
  // previousMemberCount = memberCount; the scores and Condorcet sums 0.0.
  short resetCounts();
  // The segment's own arrays (not to be released by the caller).
  short getDistributions(KROArray<KROSContinuousNumericDistribution*>*& activeContinuous,
                         KROArray<KROSDiscreteNumericDistribution*>*& activeDiscreteNumeric,
                         KROArray<KROSDiscreteNonNumericDistribution*>*& activeCategorical,
                         KROArray<KROSContinuousNumericDistribution*>*& supplementaryContinuous,
                         KROArray<KROSDiscreteNumericDistribution*>*& supplementaryDiscreteNumeric,
                         KROArray<KROSDiscreteNonNumericDistribution*>*& supplementaryCategorical);
  // New copies of the distributions' statistics: continuous active then
  // supplementary; discrete active numeric, active categorical,
  // supplementary numeric, supplementary categorical. The caller owns the
  // arrays and their elements.
  short printDistributions(KROArray<KROContinuousStatistics*>*& continuous,
                           KROArray<KRODiscreteStatistics*>*& discrete);
  // Adds the members of another segment of the same model (other is left as
  // it was; null adds nothing).
  void mergeSegments(KROSSegment* other);

  long memberCount;
  long previousMemberCount;
  double scoreA;  // already doubled
  double scoreB;
  double condorcetSimilarity;
  double condorcetTotal;
  double condorcetValue;
  KROSSegmentationModel* model;  // borrowed
  KROArray<KROSDiscreteNumericDistribution*>* activeDiscreteNumeric;
  KROArray<KROSDiscreteNonNumericDistribution*>* activeCategorical;
  KROArray<KROSContinuousNumericDistribution*>* activeContinuous;
  KROArray<KROSDiscreteNumericDistribution*>* supplementaryDiscreteNumeric;
  KROArray<KROSDiscreteNonNumericDistribution*>* supplementaryCategorical;
  KROArray<KROSContinuousNumericDistribution*>* supplementaryContinuous;
  KROArray<double>* categoricalCondorcet;
  KROArray<double>* discreteNumericCondorcet;
  KROArray<double>* continuousCondorcet;
  KROSBestRecords bestRecords;

 private:
  void makeArrays(long cat, long disc, long cont, long supplCat, long supplDisc, long supplCont);
  template <class Source>
  short scoreWith(const Source& source, double& a, double& b, int& anyValid);
};

#endif  // KRO_CLUSTER_KROSSEGMENT_H
