// KRODBasicPartition: a named subset of the records of a descriptive-
// statistics result. For every field of its result it keeps statistics of
// the same kind and bucket layout as the field's own, counted over the
// records of the subset: discrete statistics i belong to the result's
// discrete field i, continuous statistics i to its numeric field i.
//
// The result is borrowed. A partition made with a result joins the result's
// partition list when it is made whole, and leaves the list when it is
// destroyed; the result destroys the partitions still in its list. The name
// and the statistics (lists and objects) belong to the partition.
// Clusters, regions and the partitions of a split field derive from it.
#ifndef KRO_RESULTS_KRODBASICPARTITION_H
#define KRO_RESULTS_KRODBASICPARTITION_H

#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/foundation/KROArray.h"

class KRODBasicDescrStatsResult;

class KRODBasicPartition {
 public:
  // All members null.
  KRODBasicPartition();
  // An empty partition for a statistics pass: one empty discrete statistics
  // object per discrete field of result, one empty continuous statistics
  // object with the layout of the field's own per numeric field, and the
  // partition joins the result's list. Errors 2069 (no result) and 2116
  // (result not initialized) leave it empty and outside the list.
  KRODBasicPartition(short& rc, const char* name, KRODBasicDescrStatsResult* result);
  // A partition from statistics read elsewhere; the given lists and objects
  // stay the caller's (copies are kept). The result's statistics must be
  // complete (2026) and the given ones must match its fields: their number
  // (2070, 2072), at most as many value frequencies as the result field
  // (2071), the same bucket count (2073) and limits within 0.000001 (2074,
  // 2075). Only a partition without error joins the result's list; one with
  // an error keeps what it copied before the error.
  KRODBasicPartition(short& rc, const char* name, KRODBasicDescrStatsResult* result,
                     const KROArray<KROContinuousStatistics*>* contStats,
                     const KROArray<KRODiscreteStatistics*>* discStats);
  // As above, but the statistics kept are the given objects themselves:
  // each one the partition keeps becomes its own and its slot in the list
  // is set to null. What it does not keep stays in the lists, the caller's.
  struct Adopt {};
  KRODBasicPartition(short& rc, const char* name, KRODBasicDescrStatsResult* result,
                     KROArray<KROContinuousStatistics*>* contStats,
                     KROArray<KRODiscreteStatistics*>* discStats, Adopt);
  KRODBasicPartition(const KRODBasicPartition&) = delete;
  KRODBasicPartition& operator=(const KRODBasicPartition&) = delete;

  // Leaves the result's partition list (when it is there), then frees the
  // name and the statistics.
  virtual ~KRODBasicPartition();

  // Replaces the name by a copy; null clears it.
  void updateName(const char* name);
  // Counts the current record: the result's fields must hold its values.
  void updateStatistics();
  // Discrete statistics are marked complete (nothing recomputed);
  // continuous ones are completed.
  void completeStatistics();
  // The number of records of the partition: the largest total count among
  // its statistics; 0 without any.
  long getFrequency() const;

  // ---- members, in this order ------------------------------------------------
  KRODBasicDescrStatsResult* result;  // borrowed; may be null
  char* partitionName;                // owned; may be null
  KROArray<KRODiscreteStatistics*>* discreteStatistics;      // owned with its objects
  KROArray<KROContinuousStatistics*>* continuousStatistics;  // owned with its objects

 private:
  // Appends this partition to the result's list, made when missing.
  void joinResult();
  // The body of the two constructors that take statistics.
  void build(short& rc, const char* name, KRODBasicDescrStatsResult* result,
             KROArray<KROContinuousStatistics*>* contStats,
             KROArray<KRODiscreteStatistics*>* discStats, bool adopt);
};

#endif  // KRO_RESULTS_KRODBASICPARTITION_H
