// What the targets that read a document and write the legacy section share:
// which results they write back.
#ifndef KRO_FUZZ_RESULTSUPPORT_H
#define KRO_FUZZ_RESULTSUPPORT_H

#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"

// The legacy section lists every bucket of a histogram, and a document names
// its histogram's shape in a few bytes: the targets read such results but
// write back only those whose histograms have up to 100000 buckets. (The
// legacy section reader refuses bucket counts its own text cannot describe.)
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

#endif  // KRO_FUZZ_RESULTSUPPORT_H
