// What the result targets share: which results they write back and when a
// written text may be refused when read again.
#ifndef KRO_FUZZ_RESULTSUPPORT_H
#define KRO_FUZZ_RESULTSUPPORT_H

#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "libdatacore/results/KRODBasicPartition.h"

// An open histogram (bucket line "0 width") takes the range of the values
// that occurred, up to 2^31 buckets, and the legacy section writes every
// bucket: a short text can make a result whose section is gigabytes long.
// The targets read such results but do not write them back.
inline bool kroFuzzSmallHistograms(const KRODBasicDescrStatsResult& r) {
  for (long i = 0; r.numericFields != nullptr && i < r.numericFields->numberOfElements(); ++i) {
    const KRONumericField* f = r.numericFields->get(i);
    if (f != nullptr && f->continuousStatistics != nullptr &&
        f->continuousStatistics->nbBuckets > 100000) {
      return false;
    }
  }
  return true;
}

// The section reader holds the count of equal-width buckets against the
// rest of the text (the frequencies of every statistics line), which keeps
// what it writes back no longer than what it read; statistics that are not
// complete may be written as "-1 valid", which lists no frequencies, so a
// section holding them may be refused when read again.
inline bool kroFuzzHasIncompleteStatistics(const KRODBasicDescrStatsResult& r) {
  for (long i = 0; r.numericFields != nullptr && i < r.numericFields->numberOfElements(); ++i) {
    const KRONumericField* f = r.numericFields->get(i);
    if (f != nullptr && f->continuousStatistics != nullptr &&
        f->continuousStatistics->isComplete == 0) {
      return true;
    }
  }
  for (long p = 0; r.partitions != nullptr && p < r.partitions->numberOfElements(); ++p) {
    const KRODBasicPartition* partition = r.partitions->get(p);
    const KROArray<KROContinuousStatistics*>* list =
        partition != nullptr ? partition->continuousStatistics : nullptr;
    for (long i = 0; list != nullptr && i < list->numberOfElements(); ++i) {
      if (list->get(i) != nullptr && list->get(i)->isComplete == 0) return true;
    }
  }
  return false;
}

#endif  // KRO_FUZZ_RESULTSUPPORT_H
