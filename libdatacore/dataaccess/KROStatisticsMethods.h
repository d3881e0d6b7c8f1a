// KROStatisticsMethods: the statistics logic of a statistics filter. It
// keeps the fields whose statistics are counted (continuous fields with
// continuous statistics, discrete fields with value frequencies), counts
// each record, discovers in the first pass which unclassified numeric
// fields are really continuous, completes the statistics at the end of each
// pass and says whether one more pass will finish them (a histogram whose
// limits depend on mean and variance is counted in a second pass).
//
// Passes: initStatistics at the start, updateStatistics for every record,
// gatherStats at the end of each pass (the filter calls them at open, for
// each record read, and at rewind and close).
//
// Ownership: both field arrays are owned, the fields are not; the
// statistics stay in the fields. Not for sharing between threads.
#ifndef KRO_DATAACCESS_KROSTATISTICSMETHODS_H
#define KRO_DATAACCESS_KROSTATISTICSMETHODS_H

#include "libdatacore/foundation/KROArray.h"

class KROField;
class KRONumericField;
class KROFieldsStatistics;

class KROStatisticsMethods {
 public:
  // Defined here: programs that stack statistics filters compile it into
  // themselves. Statistics on, no fields, counters and flags cleared.
  KROStatisticsMethods()
      : withStatistics(1), fieldsDefined(0), contFields(nullptr), contElements(nullptr),
        nbContFields(0), discrFields(nullptr), discrElements(nullptr), nbDiscrFields(0),
        statsInitialized(0), complete(0), passes(0) {}
  ~KROStatisticsMethods();
  KROStatisticsMethods(const KROStatisticsMethods&) = delete;
  KROStatisticsMethods& operator=(const KROStatisticsMethods&) = delete;

  // Frees the arrays held before and takes both over (null: none) as the
  // statistics fields; the fields count as chosen.
  void defineStatsFields(KROArray<KRONumericField*>* continuous, KROArray<KROField*>* discrete);
  // New copies of the two arrays (null when there is none); the caller
  // frees the array, not the fields.
  KROArray<KRONumericField*>* getContStatisticsFields() const;
  KROArray<KROField*>* getDiscrStatisticsFields() const;
  // Set when the fields' statistics were prepared elsewhere: initStatistics
  // then leaves them as they are.
  void setStatsAreInitialized(int flag) { statsInitialized = flag; }

  // Without any statistics field statistics are switched off. Otherwise a
  // new run of passes: fresh statistics in every field unless they were
  // initialized elsewhere.
  void initStatistics();
  // Counts the current record (nothing when statistics are off or
  // complete). In the first pass a discrete field that turns continuous
  // moves to the end of the continuous fields at once.
  void updateStatistics();
  // Ends a pass: after the first every field completes its statistics;
  // the statistics are complete without continuous fields, or once every
  // continuous field's second pass completed.
  void gatherStats();
  // True when one more pass completes the statistics: always after a pass;
  // before it, not while a discrete field is still unclassified (type 4) or
  // a continuous field does not count its buckets in the first pass.
  int completeStatsInNextPass() const;
  // Moves field from the discrete to the continuous fields; complete
  // statistics are no longer complete when its own are not.
  void stateChangedToCont(KRONumericField* field);
  // stateChangedToCont for every discrete field that has become
  // continuous.
  void cleanupChangesToCont();

  // ---- Merging with other tasks --------------------------------------------
  // Each builds a KROFieldsStatistics over the two arrays; a run is one
  // task here, so nothing is exchanged and each reports failure (null or
  // -2).

  // The container merged with the other tasks' statistics (the caller's),
  // or null.
  KROFieldsStatistics* gatherMergeStatsFromSlaves(int a, int b, int mode);
  short broadcastMergedStats(int task, KROFieldsStatistics* stats);
  short sendStatsToMaster(int task);
  short receiveMergedStats(int task);
  short allgatherMergeStats(int a, int b, int mode);
  // Copies merged statistics (borrowed) into the fields; on success
  // cleanupChangesToCont. The code of the copy, -2 for null.
  short updateStatsFields(KROFieldsStatistics* stats);

  // ---- Data (in this order) ---------------------------------------------

  int withStatistics;                   // 1: statistics are gathered
  int fieldsDefined;                    // the statistics fields were chosen
  KROArray<KRONumericField*>* contFields;  // owned array
  KRONumericField** contElements;       // cached from contFields
  long nbContFields;
  KROArray<KROField*>* discrFields;     // owned array
  KROField** discrElements;             // cached from discrFields
  long nbDiscrFields;
  int statsInitialized;                 // prepared elsewhere
  int complete;                         // final; nothing more is counted
  long passes;                          // passes completed

 protected:
  // Takes both arrays over without marking the fields as chosen.
  void takeStatsFields(KROArray<KRONumericField*>* continuous, KROArray<KROField*>* discrete);

 private:
  void refreshCaches();
  // Moves discrete field i to the end of the continuous fields.
  void moveToContinuous(long i);
  // A container over the two arrays, or null when it cannot be built.
  KROFieldsStatistics* newFieldsStatistics(short& rc) const;
};

#endif  // KRO_DATAACCESS_KROSTATISTICSMETHODS_H
