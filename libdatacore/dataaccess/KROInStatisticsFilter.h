// KROInStatisticsFilter: a record filter that counts the statistics of
// chosen fields for every record that passes through it (see
// KROStatisticsMethods). Without chosen fields every continuous and every
// discrete field of the filter is counted; with no field at all statistics
// are off and records pass unchanged. Skipped records are not counted.
//
// A pass: open (or rewind) starts it, every record read is counted, rewind
// completes it and starts the next one, close completes the last. Ask
// completeStatsInNextPass before deciding on one more pass.
//
// Ownership: the input below is borrowed unless ownsLower is set (see
// KROInputFilter); the statistics stay in the fields of the input below.
#ifndef KRO_DATAACCESS_KROINSTATISTICSFILTER_H
#define KRO_DATAACCESS_KROINSTATISTICSFILTER_H

#include "libdatacore/dataaccess/KROInputFilter.h"
#include "libdatacore/dataaccess/KROStatisticsMethods.h"

class KROInStatisticsFilter : public KROInputFilter, public KROStatisticsMethods {
 public:
  static constexpr long cvValidityMarker = 700988;

  // Defined here, as its two parts are.
  explicit KROInStatisticsFilter(KRODataInput* lower)
      : KROInputFilter(lower), KROStatisticsMethods() {
    init();
  }
  void init() { validityMarker = cvValidityMarker; }
  // The marker becomes -3.
  ~KROInStatisticsFilter() override;

  // Statistics on; the continuous and the discrete fields of those names
  // (borrowed; null counts as none) become the statistics fields.
  void setWithStatistics(const KROArray<char*>* names);

  // Takes every continuous and discrete field when none were chosen,
  // starts the statistics, then opens the input below; its code.
  short open() override;
  // The next record below, counted.
  int getNextRecord() override;
  // The input below skips; skipped records are not counted.
  int skipRecord(long n) override;
  // Ends the pass, then rewinds or closes the input below.
  short rewind() override;
  void close() override;

  long validityMarker;
};

#endif  // KRO_DATAACCESS_KROINSTATISTICSFILTER_H
