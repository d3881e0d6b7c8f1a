// KROFieldsStatistics: the statistics of all fields of one statistics pass
// as a single object, so that partial statistics gathered over parts of the
// data can be packed into a buffer, merged into one and copied back into the
// fields.
//
// The statistics live in a descriptive-statistics result: its discrete-field
// list (types 0, 5, 2 and 4, each with discrete statistics), its numeric-field
// list (continuous fields, each with continuous statistics) and its numeric
// indicators, one long per numeric field, which here carry the field's
// countInFirstPass flag so that the flag survives packing.
//
// Ownership: the result is owned. Its fields are the caller's when the
// object was built from fields, and the result's own when it was read from a
// buffer. Every operation on an object without a result reports error 2057
// unless its comment says otherwise.
//
// The exchange between tasks (gather, send, broadcast, receive) has no
// transport in this single-task system: those members report failure or
// return null, and their integer arguments are passed on unread.
#ifndef KRO_DATAMODEL_KROFIELDSSTATISTICS_H
#define KRO_DATAMODEL_KROFIELDSSTATISTICS_H

#include "libdatacore/foundation/KROArray.h"

class KROField;
class KRONumericField;
class KRODBasicDescrStatsResult;

class KROFieldsStatistics {
 public:
  // No result.
  KROFieldsStatistics();
  // A new result initialized with the fields (both lists borrowed, null
  // entries skipped; see KRODBasicDescrStatsResult::initialize) and, as
  // numeric indicators, each numeric field's countInFirstPass (0 without
  // continuous statistics). rc is the code of initialize; on a negative one
  // the object has no result.
  KROFieldsStatistics(short& rc, const KROArray<KRONumericField*>* numericFields,
                      const KROArray<KROField*>* otherFields);
  // Reads a buffer written by saveToBuffer (loadFromBuffer); then each
  // numeric field's continuous statistics take countInFirstPass from its
  // indicator. rc is the code of the reading; the fields read belong to the
  // result.
  KROFieldsStatistics(short& rc, const char* buffer);
  ~KROFieldsStatistics();
  KROFieldsStatistics(const KROFieldsStatistics&) = delete;
  KROFieldsStatistics& operator=(const KROFieldsStatistics&) = delete;

  // A new buffer (the caller frees it with delete[]) holding the result's
  // statistics text, and its length including the final NUL. Without a
  // result: null, 0 and 0.
  short saveToBuffer(char*& buffer, long& length) const;
  // Makes an empty result when there is none and reads buffer into it.
  short loadFromBuffer(const char* buffer);

  // mergeWith every element of others in order (0 for null or empty). At
  // the first negative code the result is deleted (so the object answers
  // 2057 from then on) and that code is returned; else the last code.
  short merge(const KROArray<KROFieldsStatistics*>* others, int partitionMerge);
  // Adds other's statistics to this object's; 0 for a null other. An
  // ordinary merge (partitionMerge 0) first makes continuous on both sides
  // every field that either side holds as continuous, then merges the
  // continuous fields and the discrete fields position by position. A
  // partition merge touches only the continuous fields whose indicator in
  // this object is 0 (they did not count their buckets in the first pass).
  short mergeWith(KROFieldsStatistics* other, int partitionMerge);
  // Moves to this object's continuous list, at the position other has it,
  // every discrete numeric or not yet classified field of this object that
  // other holds as continuous (made continuous, info 2092).
  void moveToContinuous(KROFieldsStatistics& other);

  // The two lists joined (numeric fields first; null counts as empty), then
  // updateFields2.
  short updateFields(const KROArray<KRONumericField*>* numericFields,
                     const KROArray<KROField*>* otherFields);
  // updateFields2 on a copy of fields (null counts as empty).
  short updateFields(const KROArray<KROField*>* fields);
  // Copies the held statistics into the fields of the same names (exact
  // comparison), removing each matched field from fields; the unmatched
  // ones stay. A count that differs from the held fields' reports 2093 and
  // the copying goes on; a held field without a namesake gives 2096.
  short updateFields2(KROArray<KROField*>* fields);

  // The result's lists (borrowed), null without a result.
  KROArray<KROField*>* getDiscreteFields() const;
  KROArray<KRONumericField*>* getContinuousFields() const;
  long numberOfDiscreteFields() const;
  long numberOfContinuousFields() const;

  // ---- Exchange between tasks: no transport here -------------------------

  // Nothing gathered: null.
  static KROFieldsStatistics* gatherMergeOtherStats(int a, int b, int mode);
  // Gathers with (a, b + 1, mode) and would merge the gathered statistics
  // (a partition merge for mode 2); nothing is gathered, so -2 and this
  // object is unchanged.
  short gatherMergeStatsFromSlaves(int a, int b, int mode);
  // Gathers with (a, b + 1, mode): null.
  static KROFieldsStatistics* gatherMergeNewStatsFromSlaves(int a, int b, int mode);
  // -2.
  short sendStatsToMaster(int task);
  short broadcastMergedStats(int task);
  // Null.
  static KROFieldsStatistics* receiveMergedStats(int task);
  static KROFieldsStatistics* allgatherMergeStatsNew(KROFieldsStatistics* stats, int a, int b,
                                                     int mode);
  // Error 2185 with a and b; its severity.
  static short exceptionMessageMPI(int a, int b);

  KRODBasicDescrStatsResult* result;  // owned; null when there is none
};

#endif  // KRO_DATAMODEL_KROFIELDSSTATISTICS_H
