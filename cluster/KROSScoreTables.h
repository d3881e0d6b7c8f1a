#ifndef KRO_CLUSTER_KROSSCORETABLES_H
#define KRO_CLUSTER_KROSSCORETABLES_H

// Scoring one record against every segment of a model for application,
// field by field instead of segment by segment, from flat tables made once
// for the model's segments as they are:
//
//   categorical and discrete numeric field: a row per value index, filled
//     the first time a record has that value, holding each segment's sim and
//     dis (what the segment's distribution answers for the value), segment
//     after segment;
//   continuous field: the distinct limits of the histogram slots that hold
//     members in any segment, and per segment its visited slots (the slot's
//     limits as an interval of those points, its density and weights). A
//     record's value is looked up in the field's integral table once per
//     limit point; a slot's integral is the difference of the entries of its
//     two limits, as calcSimIntFast works it out.
//
// Every segment still adds its fields in the model's order (categorical,
// discrete numeric, continuous), with the same expressions as
// KROSSegment::scoreFor, so a, b and the validity are the same doubles; what
// the tables do not cover (a value beyond a row's room, a segment whose
// lowest and highest limit differ from the first segment's) is asked of the
// distribution itself.
//
// The tables follow the model: any change of a segment or a distribution
// (the model's scoreEpoch), of the segment list, of the field arrays or of
// the settings the slots depend on makes them anew before the next record.
// Making them allocates; scoring a record afterwards does not. Memory is
// proportional to the model: per discrete field segments x values pairs,
// per continuous field the visited slots of all segments, and for the
// values it has seen a memo of what it adds to every segment (at most
// 1 MiB a field, 8 MiB in all).
//
// The tables borrow nothing between records: they hold copies of numbers
// and the addresses they were made for, compared, not read through, except
// for the distributions asked where the tables do not cover a value.

#include <cstddef>
#include <vector>

#include "libdatacore/foundation/KROArray.h"

class KROSContinuousNumericDistribution;
class KROSDiscreteNonNumericDistribution;
class KROSDiscreteNumericDistribution;
class KROSRecordValues;
class KROSSegment;
class KROSSegmentationModel;

// What the four-lane loop reads of a continuous field whose slots are laid
// out as columns (KROSScoreTables.cpp); the arrays are the tables'.
struct KROSWideColumns {
  const double* points;  // padded to a multiple of 4 and 4 more
  std::size_t intervals;
  const double* w1;  // per interval, padded with 0.0
  const double* w2;
  const double* density;  // [interval * stride + segment]
  const double* limit;    // per segment
  const double* outliers;
  std::size_t stride;
  bool ascending;  // every point below the next
};

// A continuous field of the record being scored side by side: its columns,
// the record's integrals (I, I x w1, I x w2) over the intervals first ..
// end - 1, and what finishes its sums (KROSScoreTables.cpp).
struct KROSPlannedField {
  const double* density;
  const double* integral;
  const double* w1;
  const double* p;
  const double* q;
  const double* limit;
  const double* outliers;
  std::size_t first;
  std::size_t end;
  int mode;
  bool lessOutliers;
  double w;  // the field weight
  // The field's sim and sim - t (sim + dis) of every segment (stride of
  // each) for the record's value, when the field's memo holds them; else
  // null, and fill, when not null, is where the pass puts them for the memo.
  const double* cached;
  double* fill;
  // The memo holds sim alone (the field has no weights); sim - t (sim +
  // dis) is worked out again from it, the limit and the outer slots'
  // frequency, as the pass first did.
  bool simOnly;
};

class KROSScoreTables {
 public:
  // Scores record (taken from the model's active fields) against every
  // segment of model.segments: a (already doubled), b and the validity per
  // segment in a(), b(), valid(), as KROSSegment::scoreFor gives them; each
  // segment's scoreA and scoreB are set as scoreFor sets them. false, with
  // nothing scored, when the model is not one the tables serve (not made
  // for application, no segments, a null segment or distribution, a segment
  // whose distributions do not match the fields, slots not kept): the caller
  // then scores segment by segment.
  bool score(KROSSegmentationModel& model, const KROSRecordValues& record);
  // score() of the model's current record, read into record from the
  // model's active fields as KROSRecordValues::take reads it (once, whether
  // the tables serve the model or not).
  bool scoreRecord(KROSSegmentationModel& model, KROSRecordValues& record);
  // Makes the tables for the model as it is, if they are not current.
  // Returns whether they serve it.
  bool prepare(KROSSegmentationModel& model);
  // on: the caller vouches that nothing the tables are made for (the
  // model's segments and their distributions, its field arrays, weights
  // and settings) changes from one record to the next, as for a model that
  // only its owner's scoring touches. scoreRecord() then takes the tables
  // to be current once they have been made whole, without comparing them
  // with the model. Off by default.
  void holdSettings(bool on) { held = on; }
  // off: score() and scoreRecord() leave every segment's scoreA and scoreB
  // as they are, for a caller that reads the scores from a() and b()
  // alone. On by default.
  void setSegmentScores(bool on) { segmentScores = on; }

  // Whether the loops over the segments run four lanes wide where the
  // processor has them (the default); the scores are the same doubles
  // either way. Process-wide. Returns whether they now do.
  static bool useWideLoops(bool on);

  // The best and the second of n segments ranked on a alone, as
  // processOneRecord ranks them: a segment whose a is at least the best's
  // takes the best place and hands the earlier best down; one below the
  // best and above the second (or with no second yet) takes the second
  // place; an a that is not finite takes no place. -1 for a place not taken.
  static void rank(const double* a, long n, long& best, long& second);

  // Whether every segment scored at least one field of the last record.
  bool allValid() const { return everyValid; }
  // The last record's best and second segment by rank(); -1 for none.
  long bestSegment() const { return topSegment; }
  long secondSegment() const { return nextSegment; }

  // Per segment (entries past the segments' count are room, not scores).
  const std::vector<double>& a() const { return sumA; }
  const std::vector<double>& b() const { return sumB; }
  const std::vector<int>& valid() const;

 private:
  // What the tables were made for (compared as bytes: no padding).
  struct Settings {
    unsigned long epoch;
    const void* segments;
    long segmentCount;
    const void* catFields;
    const void* discFields;
    const void* contFields;
    long catCount;
    long discCount;
    long contCount;
    long useMode;
    long outlierTreatment;
    long firstScoreBucket;
    long extraScoreBuckets;
    const void* integralTables;
    const void* distanceMatrices;
    const void* valueMappings;
    const void* valueMappingFlags;
    unsigned long long threshold;  // the bits of similarityThreshold
  };
  static_assert(sizeof(Settings) == 18 * 8, "settings without padding");
  // A discrete field's rows, one per value index, each 2 x stride doubles:
  // every segment's sim, then every segment's sim - t (sim + dis), filled
  // the first time a record has that value.
  struct DiscreteField {
    long values = 0;
    std::vector<double> rows;
    std::vector<unsigned char> state;  // per value: 0 empty, 1 filled, 2 ask
    std::vector<const double*> rowAt;  // per value: its row once filled, else null
  };
  struct Interval {
    std::size_t low;  // point indexes
    std::size_t high;
  };
  struct SlotEntry {
    std::size_t interval;
    double density;
    double w1;
    double w2;
  };
  struct ContinuousSegment {
    bool shared;  // the first segment's lowest and highest limit
    int mode;
    double total;
    double outliers;
    std::size_t begin;  // entries
    std::size_t end;
  };
  struct ContinuousField {
    double lowest = 0.0;
    double highest = 0.0;
    std::vector<double> points;
    std::vector<Interval> intervals;
    std::vector<SlotEntry> entries;
    std::vector<ContinuousSegment> segments;
    std::vector<double> integralOf;  // per interval, the record's integral
    // The same slots as columns, one per interval: the densities segment
    // after segment ([interval * stride + s]; 0.0 where a segment has no
    // such slot) and the interval's weights, so that the segments' sums run
    // side by side. Made when every segment shares the limits, has the same
    // weighting mode, visits its intervals in their order and has the same
    // weights for an interval, every density and weight is finite, and the
    // columns take no more room than a few times the slots.
    bool columns = false;
    int columnMode = 0;
    std::vector<double> columnDensity;
    std::vector<double> columnW1;  // per interval
    std::vector<double> columnW2;
    // Per segment what dis is taken from (F, the probability total or the
    // disagreement total of the weighting mode) and the outer slots'
    // frequency.
    std::vector<double> columnLimit;
    std::vector<double> columnOutliers;
    // Columns whose intervals are the spans between neighbouring points:
    // the points again, padded for the wide loop.
    bool wide = false;
    std::vector<double> widePoints;
    KROSWideColumns view{};
    // The four-lane loop for the field's weighting mode, null where the
    // processor has no such lanes.
    bool (*wideLoop)(const KROSWideColumns&, double, const double*, double, double, double*,
                     double*, double*, double*, double*, double*) = nullptr;
    // The integrals alone, for the pass over all fields at once, with the
    // field's I x w1 and I x w2.
    bool (*wideIntegrate)(const KROSWideColumns&, double, const double*, double*, double*,
                          double*, std::size_t&, std::size_t&) = nullptr;
    std::vector<double> wideP;
    std::vector<double> wideQ;
    KROSPlannedField plan{};  // the record's intervals and weight set when scored
    // What the field adds to every segment (sim, then sim - t (sim + dis),
    // stride of each; sim alone where that gives the rest again) for values
    // seen before, keyed by the bits of the value after the outlier
    // treatment: memoMask + 1 entries in sets of four (four ways for a
    // key), none when memoMask is 0. They hold for the integral table they
    // were made with (memoTable) and its factor and whole-line entry (the
    // bits); the table's entries of the standard normal distribution are
    // taken to stay as the model made them. Anything else they depend on is
    // in the tables' settings and remakes them.
    std::vector<unsigned long long> memoKeys;
    std::vector<unsigned char> memoNext;  // per set of four entries, the way a new value takes
    std::vector<double> memoValues;
    // Where the keys and the entries start in memoKeys and memoValues: at a
    // cache line's start.
    unsigned long long* memoKeyAt = nullptr;
    double* memoValueAt = nullptr;
    std::size_t memoWidth = 0;  // doubles an entry: 2 x stride, or stride for sim alone
    std::size_t memoMask = 0;
    const double* memoTable = nullptr;
    unsigned long long memoFactor = 0;
    unsigned long long memoWhole = 0;
    int memoCredit = 0;  // 4 a hit, -1 a miss: below 0 the memo is mostly passed by
    unsigned memoSkipped = 0;
    unsigned long long pendingKey = 0;  // the record's value where it missed, until the pass ends
    std::size_t pendingEntry = 0;
  };

  Settings settingsOf(const KROSSegmentationModel& model) const;
  bool build(KROSSegmentationModel& model);
  // Makes the tables anew for the model as it is.
  void remake(KROSSegmentationModel& model);
  // The record field by field (the tables serve the model).
  void scoreByFields(KROSSegmentationModel& model, const KROSRecordValues& record);
  bool current(const KROSSegmentationModel& model) const;
  void makeColumns(ContinuousField& field, const std::vector<KROSContinuousNumericDistribution*>& d);
  // The integrals of the record's value x over the field's intervals into
  // integralOf, and the intervals whose integral is not 0.0 with it in
  // nonZero / nonZeroIntegral. false when a product of the side by side sums
  // would not be finite.
  bool integrate(ContinuousField& field, double x, const double* table);
  // Adds the field's sim and dis of every segment to a and b from the
  // columns and the record's integrals.
  void addColumns(const ContinuousField& field, double w);
  void fillRow(DiscreteField& field, long v, long fieldIndex, bool categorical,
               const KROSSegmentationModel& model);
  // A discrete field's value that the rows do not cover, asked of every
  // segment's distribution.
  void askDiscrete(std::size_t field, bool categorical, long v, double w,
                   const KROSSegmentationModel& model);
  // A continuous field that is not scored side by side for the record.
  void askContinuous(std::size_t field, const KROSRecordValues& record, bool sharedMissing,
                     double w);
  // The record when every discrete value has a filled row and every
  // continuous field is scored side by side: one pass over the segments.
  // false, with nothing scored, otherwise. Read: the record is read from
  // the model's fields into *into as the pass comes to each field (all of
  // it, also when false); else record is the record.
  template <bool Read>
  bool scorePlanned(KROSSegmentationModel& model, const KROSRecordValues& record,
                    KROSRecordValues* into);
  // Starts the per-segment validity of the fields asked.
  void startAsking();
  // A kind's field weights for the record (0 categorical, 1 discrete
  // numeric, 2 continuous), one per field as get() gives them: the array
  // itself when it has one for every field, 1.0 for each without an array.
  const double* weightsOf(const KROArray<double>* fieldWeights, std::size_t count, int kind);

  Settings made{};
  bool madeOnce = false;  // made whole for the settings in made
  bool held = false;
  bool segmentScores = true;
  bool serves = false;
  std::size_t stride = 0;  // the segments' count rounded up to a multiple of 4
  double threshold = 0.0;
  long treatment = 0;
  std::vector<KROSSegment*> segmentList;
  std::vector<KROSDiscreteNonNumericDistribution*> catDistributions;  // [field][segment]
  std::vector<KROSDiscreteNumericDistribution*> discDistributions;
  std::vector<KROSContinuousNumericDistribution*> contDistributions;
  std::vector<DiscreteField> catFields;
  std::vector<DiscreteField> discFields;
  std::vector<ContinuousField> contFields;
  std::vector<double> sumA;
  std::vector<double> sumB;
  std::vector<double> slotSum;  // per segment, a continuous field's sums
  std::vector<double> slotAcc;
  std::vector<double> entryAt;  // per point of a continuous field
  std::vector<std::size_t> nonZero;
  std::vector<double> nonZeroIntegral;
  std::vector<double> wideP;  // per interval, I x w1 and I x w2
  std::vector<double> wideQ;
  std::size_t nonZeroCount = 0;
  std::vector<const double*> pendingRows;  // discrete rows not yet added
  std::vector<double> pendingWeights;
  std::vector<double> ones;           // 1.0 for every field of the largest kind
  std::vector<double> weightRoom[3];  // weightsOf's copies, per kind
  // Filled when valid() is asked after a record whose segments are all
  // valid or all not (everyValid tells which).
  mutable std::vector<int> anyValid;
  mutable bool validPending = false;
  bool everyValid = false;
  long topSegment = -1;
  long nextSegment = -1;
  bool asked = false;  // anyValid holds the segments that scored a field asked
  bool planned = false;  // every continuous field has the four-lane columns
  std::vector<const KROSPlannedField*> plannedFields;
  std::vector<ContinuousField*> memoPending;  // fields whose memo takes the record's sums
};

#endif  // KRO_CLUSTER_KROSSCORETABLES_H
