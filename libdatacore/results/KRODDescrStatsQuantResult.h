// KRODDescrStatsQuantResult: the result of a descriptive-statistics run
// with quantiles: the statistics of the fields, partitions (KRODPartition)
// per value of a split field, the name of that field, and one
// KRODQuantileResult per numeric field that has quantiles.
//
// The legacy result file (types 20 and 29), numbers in the "C" form:
//
//   <the three common header lines>
//   KRO-DESCR-STATS-QUANT-RESULTS 2.0
//   <the statistics section, whose partitions are the KRODPartitions>
//   1 region            the split field ("0" when there is none)
//   2                   the number of quantile results
//   <each quantile result in its text form, in list order>
//   <the rest text and the embedded data samples>
//
// The format version stays 0.0, so the statistics section carries no
// outlier-treatment line.
//
// Ownership: the quantile results (list and objects) and the split field
// name belong to the result, besides what the base owns. Not for sharing
// between threads: reading switches the process's numeric locale and uses
// the process-wide token reader.
#ifndef KRO_RESULTS_KRODDESCRSTATSQUANTRESULT_H
#define KRO_RESULTS_KRODDESCRSTATSQUANTRESULT_H

#include <istream>
#include <ostream>
#include <string>
#include <unordered_map>

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"

class KRODQuantileResult;

class KRODDescrStatsQuantResult : public KRODBasicDescrStatsResult {
 public:
  // An empty result.
  KRODDescrStatsQuantResult();
  // An empty result to be filled by a statistics run; nothing is read.
  KRODDescrStatsQuantResult(short& rc, const char* name, const char* resultFile);
  // Reads the result file: the section (loadResults), then, past the line
  // end that closes it, the rest text and the embedded data.
  KRODDescrStatsQuantResult(short& rc, const char* resultFile);
  // Deletes the quantile results and the split field name, then the base.
  ~KRODDescrStatsQuantResult() override;

  // Adds q, which then belongs to this result; 0 for null. Error 2160 when
  // the result holds a quantile result of q's field already (q is then not
  // added).
  short addQuantileResult(KRODQuantileResult* q);
  // Takes q out of the list (it is not deleted); nothing when it is not
  // there.
  void removeQuantileResult(KRODQuantileResult* q);
  // The quantile result of that field (borrowed), or null.
  KRODQuantileResult* getQuantileResult(const char* fieldName) const;
  // The split field becomes a copy of name, which must name a numeric or
  // discrete field of the result (2161).
  short setBivarStatsField(const char* name);
  // Partition i counts the current record; i equal to the number of
  // partitions first makes a new partition named value. Error 2162 for a
  // larger i; those of the partition and of updateStatistics.
  short updateStatsWithCreate(const char* value, long i);

  // Writes the whole result file to the result file name; an existing file
  // is replaced only when everything was written (2023 otherwise, the old
  // file unchanged). 2024 without a file name.
  short save() const;
  // The common header and the section, reals at the stream's precision.
  // The code of the statistics section; -2 (no message) when the stream
  // has failed.
  short saveResults(std::ostream& out) const;
  // Reads the common header and the section in the "C" numeric locale (the
  // locale found is restored on every path). Errors: 2038 when the stream
  // has failed at the start, when the split-field flag or the quantile
  // count cannot be read or is negative, or when the stream fails in a
  // quantile result or by the section's end; 2001 for a wrong tag or
  // version; 2161 for an unknown split field; those of the statistics
  // section, the partitions and the quantile results. What was read before
  // an error stays.
  short loadResults(std::istream& in);
  // The statistics section alone, as the base reads it.
  using KRODBasicDescrStatsResult::loadResults;

  // ---- members added to the base, in this order -------------------------------
  KROArray<KRODQuantileResult*>* quantileResults;  // owned with the elements; may be null
  char* bivarStatsField;                           // owned; null when there is none

 private:
  // The quantile results by field name, kept with the list.
  std::unordered_map<std::string, KRODQuantileResult*> quantileIndex_;
  // The section after its tag line, in the "C" locale.
  short readSection(std::istream& in);
};

#endif  // KRO_RESULTS_KRODDESCRSTATSQUANTRESULT_H
