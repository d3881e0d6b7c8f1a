#ifndef KRO_CLUSTER_KROSBESTRECORDS_H
#define KRO_CLUSTER_KROSBESTRECORDS_H

// The five best-scoring records of a segment with their active field values.
//
// A doubly linked list in a fixed array of seven slots: slot 0 is a head
// scoring +HUGE_VAL, slot 6 a tail scoring -HUGE_VAL, and slots 1 .. count
// hold the records, linked by `next` in non-increasing score order:
//   0 (head) -> 3 (5.0) -> 1 (4.0) -> 2 (1.0) -> 6 (tail)
// A new record goes before stored records of the same score; a full buffer
// reuses the buffer of its lowest record for a record scoring at least as
// high.
//
// The object owns every slot's buffer, its arrays and its value texts.

#include "libdatacore/foundation/KROArray.h"

class KROCategoricalField;
class KROField;
class KRONumericField;

// One record: its score and, per active field of each kind in field order,
// the value and whether it was valid. A missing value is kept as null (a
// categorical text) or 0.0, with validity 0.
struct KROSRecordBuffer {
  double score;
  KROArray<char*>* categoricalValues;  // texts owned (new[])
  KROArray<double>* discreteNumericValues;
  KROArray<double>* continuousValues;
  KROArray<int>* categoricalValid;
  KROArray<int>* discreteNumericValid;
  KROArray<int>* continuousValid;
  int previous;  // slot of the neighbour with the higher score; -1 unlinked
  int next;      // slot of the neighbour with the lower score; -1 unlinked
};

class KROSBestRecords {
 public:
  static constexpr int cvMaxRecords = 5;
  static constexpr int cvHead = 0;
  static constexpr int cvTail = 6;

  // No record; the head and the tail linked to each other.
  KROSBestRecords();
  ~KROSBestRecords();
  KROSBestRecords(const KROSBestRecords&) = delete;
  KROSBestRecords& operator=(const KROSBestRecords&) = delete;

  // A new unlinked buffer of the fields' current values (null lists: empty
  // arrays). The caller owns it until it is linked into the list.
  KROSRecordBuffer* constructRecordBuffer(double score, KROArray<KROCategoricalField*>* categorical,
                                          KROArray<KRONumericField*>* discreteNumeric,
                                          KROArray<KRONumericField*>* continuous);
  // Refills buffer in place with the score and the fields' current values,
  // releasing its old texts; its links are kept.
  void constructRecordBuffer(double score, KROArray<KROCategoricalField*>* categorical,
                             KROArray<KRONumericField*>* discreteNumeric,
                             KROArray<KRONumericField*>* continuous, KROSRecordBuffer& buffer);
  // Offers the current record with its score.
  void addRecord(double score, KROArray<KROCategoricalField*>* categorical,
                 KROArray<KRONumericField*>* discreteNumeric,
                 KROArray<KRONumericField*>* continuous);

  // Releases a buffer made by constructRecordBuffer, texts included.
  static void releaseRecordBuffer(KROSRecordBuffer* buffer);

  int count;                   // records held, 0 .. 5
  KROSRecordBuffer* slots[7];  // owned; slots 1 .. 5 null until first filled

 private:
  void fill(KROArray<KROCategoricalField*>* categorical,
            KROArray<KRONumericField*>* discreteNumeric, KROArray<KRONumericField*>* continuous,
            KROSRecordBuffer& buffer);
  // Links slot s in before slot r.
  void linkBefore(int s, int r);
};

#endif  // KRO_CLUSTER_KROSBESTRECORDS_H
