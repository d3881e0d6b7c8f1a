// KRODFTestResult: the F-test of the variances of two numeric fields of a
// descriptive-statistics result, with its report.
//
// F is the larger sample variance over the smaller; the probability is the
// two-sided probability of a ratio at least that far from 1 when both
// variances are equal. KRODBasicDescrStatsResult::fTest fills the result;
// it is reused from test to test and owns only copies of the two names.
#ifndef KRO_RESULTS_KRODFTESTRESULT_H
#define KRO_RESULTS_KRODFTESTRESULT_H

#include <ostream>

// The square root of the smallest positive normalized double (about
// 1.49e-154), set when the library is loaded: fpcum stops its series when a
// term falls to it.
extern const double KROS_MIN_SQRT_DBL;

class KRODFTestResult {
 public:
  // No names, figures 0.
  KRODFTestResult();
  KRODFTestResult(const KRODFTestResult&) = delete;
  KRODFTestResult& operator=(const KRODFTestResult&) = delete;
  ~KRODFTestResult();

  // Frees the names; every figure and the flag become 0.
  void reinit();
  // Stores a copy of name as name 1 or 2; any other which keeps nothing.
  void setNumFieldName(long which, const char* name);

  // F and the probability from the counts and variances. Errors, reported
  // only when tracing and -2 otherwise: fewer than 2 values of a field
  // (2172), a variance of 0 (2173). Valid only after 0.
  short computeFTest();

  // Name, variance and degrees of freedom (count - 1) of field 1 or 2;
  // null, 0.0 and 0 for any other which.
  const char* getNumFieldName(long which) const;
  double getVariance(long which) const;
  long getDegreeOfFreedom(long which) const;

  // P(X <= F) for an F variable with m numerator and n denominator degrees
  // of freedom (both at least 1).
  static double fpcum(double F, long m, long n);

  // ---- members, in this order ------------------------------------------------
  char* fieldName1;   // owned; may be null
  char* fieldName2;   // owned; may be null
  double variance1;
  double variance2;
  long count1;        // valid values of field 1
  long count2;
  double fStatistic;  // larger variance over smaller
  double probability; // two-sided, at most 1
  long isValid;       // 1 when computed
};

// The report: numerator and denominator field (the one with the larger
// variance first; field 1 on a tie) with variance and degrees of freedom,
// F and the probability; or the one line "The F-Test result is not valid."
std::ostream& operator<<(std::ostream& out, const KRODFTestResult& result);

#endif  // KRO_RESULTS_KRODFTESTRESULT_H
