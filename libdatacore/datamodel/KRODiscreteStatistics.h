// KRODiscreteStatistics: how often each value of a discrete field occurs,
// counted by value index (the field's dense number of the value), so the
// statistics never see the values themselves.
//
// Every field owns one. The members are read and written directly by the
// fields and the result classes. The number of invalid occurrences is
//   totalFrequency - sum of frequencies - outOfRangeFrequency.
// A complete object caches its sum of frequencies at the first query;
// update does not clear that cache, so counting belongs before completion
// and resetAll starts a new count.
#ifndef KRO_DATAMODEL_KRODISCRETESTATISTICS_H
#define KRO_DATAMODEL_KRODISCRETESTATISTICS_H

#include <memory>
#include <ostream>

#include "libdatacore/foundation/KROArray.h"

class KRODiscreteStatistics {
 public:
  // Not complete, all counts 0, an empty frequency array (room 2).
  KRODiscreteStatistics();
  // Deep copies; a null frequency array stays null.
  KRODiscreteStatistics(const KRODiscreteStatistics& other);
  KRODiscreteStatistics& operator=(const KRODiscreteStatistics& other);
  // Restores stored statistics, marked complete. The frequencies are
  // copied (borrowed only during the call; null: none). rc is 0, or -2
  // after one of these errors, each preceded by 2110 with fieldName when
  // fieldName is not null:
  //   2051  a negative frequency: the object keeps an empty array, total 0
  //   2082  a negative out-of-range count (the restore goes on)
  //   2083  frequencies plus out-of-range count exceed the total: an empty
  //         array, total 0
  KRODiscreteStatistics(short& rc, const KROArray<long>* frequencies,
                        const long outOfRangeFrequency, const long totalFrequency,
                        const char* fieldName);
  // The same, taking the frequencies instead of copying them: when the
  // object keeps them (every case but 2051 and 2083) it owns them and
  // frequencies is left null; otherwise they stay the caller's.
  KRODiscreteStatistics(short& rc, std::unique_ptr<KROArray<long>>& frequencies,
                        const long outOfRangeFrequency, const long totalFrequency,
                        const char* fieldName);
  ~KRODiscreteStatistics();

  // Frees the current array and takes ownership of the given one; the
  // cached sum goes with the old counts.
  void updateFrequencies(KROArray<long>* frequencies);
  // Counts, completeness and cache back to the start; the frequency array
  // is emptied (or created when missing).
  void resetAll();
  // Counts `count` occurrences of value index `index`: the total always,
  // and when valid the out-of-range count (index < 0) or the frequency of
  // index (the array grows to reach it). Returns 0.
  short update(long index, int valid, long count);
  // update(index, valid, -count).
  short updateRemove(long index, int valid, long count);

  // The cached sum when there is one, else the sum of all positions (0
  // without an array), cached when the object is complete.
  long getSumOfFrequencies() const;
  // Index of the largest frequency (the lowest on ties); -1 without an
  // array or positions.
  long getMode() const;
  // Number of positions with a frequency above 0.
  long getNumberOfValues() const;

  int isComplete;
  KROArray<long>* frequencies;  // owned; may be null
  long outOfRangeFrequency;
  long totalFrequency;
  mutable long cachedSumOfFrequencies;  // -1: not cached

 private:
  // The body of the restoring constructors.
  void restore(short& rc, const KROArray<long>* given, std::unique_ptr<KROArray<long>>* owner,
               long outOfRange, long total, const char* fieldName);
};

// Text report: total, sum, complete flag, out-of-range count, mode, then
// one line "i: frequency" per position.
std::ostream& operator<<(std::ostream& out, const KRODiscreteStatistics& statistics);

#endif  // KRO_DATAMODEL_KRODISCRETESTATISTICS_H
