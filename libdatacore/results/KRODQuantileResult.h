// KRODQuantileResult: the quantiles of one numeric field of a statistics-
// with-quantiles result: the limits (the percentages at which quantiles
// were taken), the quantile value at each limit, and the lowest and highest
// values of the field.
//
// Text form in a result file, one line each (arrays as KROArrayIO writes
// them, a missing array as "-1"):
//
//   age                 the field name
//   3 0 25 50 75        limits: count, init value, elements
//   3 0 30 41 55        quantile values
//   2 0 18 19           lowest values
//   2 0 88 90           highest values
//
// Ownership: the name and the four arrays belong to the quantile result.
// Once added to a KRODDescrStatsQuantResult (its owner) the quantile result
// belongs to that result and is deleted with it; deleting it earlier takes
// it out of the owner's list. One that failed its checks or its addition
// stays its creator's.
#ifndef KRO_RESULTS_KRODQUANTILERESULT_H
#define KRO_RESULTS_KRODQUANTILERESULT_H

#include <istream>
#include <ostream>

#include "libdatacore/foundation/KROArray.h"

class KRODDescrStatsQuantResult;

class KRODQuantileResult {
 public:
  // Every member null.
  KRODQuantileResult();
  // Checks the figures (checkParameters) and, when they pass, keeps copies
  // of the name and of each array with elements (an empty or null array
  // stays null) and adds itself to owner (2160 for a second quantile
  // result of the field). The arrays stay the caller's.
  KRODQuantileResult(short& rc, KRODDescrStatsQuantResult* owner, const char* fieldName,
                     const KROArray<double>* limits, const KROArray<double>* quantiles,
                     const KROArray<double>* lowValues, const KROArray<double>* highValues);
  // Reads the text form; in stands at the end of the line before it. When
  // the stream fails on the way rc is -2 (the reader reports it) and
  // nothing is added; otherwise as above with what was read.
  KRODQuantileResult(short& rc, KRODDescrStatsQuantResult* owner, std::istream& in);
  KRODQuantileResult(const KRODQuantileResult&) = delete;
  KRODQuantileResult& operator=(const KRODQuantileResult&) = delete;
  // Leaves the owner's list when it is in one.
  ~KRODQuantileResult();

  // Writes the text form.
  void save(std::ostream& out) const;

  // Checks, in order (all -2, component 0): an owner (2150), whose basic
  // statistics are complete (2026); a field name (2151); limits that are
  // at least 0 (2152) and rising (2153); as many quantiles as limits
  // (2154), not falling (2155). When the owner has a numeric field of that
  // name, the quantiles (2156, 2157) and the low and high values (2158,
  // 2159) must lie within its minimum and maximum. The element counts of
  // the four arrays (0 for null) are set when the code is not negative.
  static short checkParameters(KRODDescrStatsQuantResult* owner, const char* fieldName,
                               const KROArray<double>* limits, const KROArray<double>* quantiles,
                               const KROArray<double>* lowValues,
                               const KROArray<double>* highValues, long& nLimits,
                               long& nQuantiles, long& nLow, long& nHigh);

  // ---- members, in this order ------------------------------------------------
  KRODDescrStatsQuantResult* owner;      // borrowed; null until added
  char* fieldName;                       // owned
  KROArray<double>* quantileLimits;      // owned; may be null
  KROArray<double>* quantileValues;      // owned; may be null
  KROArray<double>* lowExtremeValues;    // owned; may be null
  KROArray<double>* highExtremeValues;   // owned; may be null
};

#endif  // KRO_RESULTS_KRODQUANTILERESULT_H
