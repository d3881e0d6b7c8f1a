/*
 * Turns two sample variances and two value counts, which the caller puts straight into the public
 * members, into an F ratio and a two-sided probability. computeFTest puts the larger variance on
 * top, asks fpcum for the distribution function at that ratio and sets isValid as its last step.
 * The output operator looks at that flag first and then works out from the variances again which
 * field was the numerator, so they must not change between computing and printing. A test that
 * returns an error changes no member, so a reused object needs reinit before it is filled again.
 */
#include "libdatacore/results/KRODFTestResult.h"

#include <cfloat>
#include <cmath>

#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

const double KROS_MIN_SQRT_DBL = std::sqrt(DBL_MIN);

namespace {

const double kTwoOverPi = 0.6366197723675814;
const double kOneOverPi = 0.3183098861837907;

const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

// The messages of a field that cannot be tested appear only when tracing.
short untestable(long msgNo, const char* field) {
  if (KROMsg::cvTraceLevel < 1) return -2;
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_RESULT, msgNo, orEmpty(field));
}

}  // namespace

KRODFTestResult::KRODFTestResult()
    : fieldName1(nullptr),
      fieldName2(nullptr),
      variance1(0.0),
      variance2(0.0),
      count1(0),
      count2(0),
      fStatistic(0.0),
      probability(0.0),
      isValid(0) {}

KRODFTestResult::~KRODFTestResult() {
  delete[] fieldName1;
  delete[] fieldName2;
}

void KRODFTestResult::reinit() {
  delete[] fieldName1;
  fieldName1 = nullptr;
  delete[] fieldName2;
  fieldName2 = nullptr;
  variance1 = 0.0;
  variance2 = 0.0;
  count1 = 0;
  count2 = 0;
  fStatistic = 0.0;
  probability = 0.0;
  isValid = 0;
}

void KRODFTestResult::setNumFieldName(long which, const char* name) {
  char** slot = which == 1 ? &fieldName1 : which == 2 ? &fieldName2 : nullptr;
  if (slot == nullptr) return;
  // The old name is freed before the copy is made, so name must not point into the name already
  // stored here.
  delete[] *slot;
  *slot = kroNewStr(name);
}

short KRODFTestResult::computeFTest() {
  if (count1 < 2) return untestable(2172, fieldName1);
  if (count2 < 2) return untestable(2172, fieldName2);
  // Either variance can end up as the divisor below, so both must differ from 0 before the ratio
  // is formed.
  if (variance1 == 0.0) return untestable(2173, fieldName1);
  if (variance2 == 0.0) return untestable(2173, fieldName2);
  long m, n;
  fStatistic = variance1 / variance2;
  // The degrees of freedom follow their variance to the top or the bottom. With variances 2 and 8
  // and counts 11 and 21 the first ratio is 0.25, so F becomes 4 with m = 20 and n = 10.
  if (fStatistic >= 1.0) {
    m = count1 - 1;
    n = count2 - 1;
  } else {
    fStatistic = variance2 / variance1;
    m = count2 - 1;
    n = count1 - 1;
  }
  // Doubling the upper tail exceeds 1 where the distribution function at F
  // is below one half (F near 1 with m much larger than n).
  probability = (1.0 - fpcum(fStatistic, m, n)) * 2.0;
  if (probability > 1.0) probability = 1.0;
  isValid = 1;
  return 0;
}

const char* KRODFTestResult::getNumFieldName(long which) const {
  return which == 1 ? fieldName1 : which == 2 ? fieldName2 : nullptr;
}

double KRODFTestResult::getVariance(long which) const {
  return which == 1 ? variance1 : which == 2 ? variance2 : 0.0;
}

long KRODFTestResult::getDegreeOfFreedom(long which) const {
  return which == 1 ? count1 - 1 : which == 2 ? count2 - 1 : 0;
}

// The distribution function as a finite sum over the parities of m and n:
// with w = F m / n and z = 1 / (1 + w) the terms run over the denominator
// degrees of freedom first, then over the numerator ones.
double KRODFTestResult::fpcum(double F, long m, long n) {
  // A zero, negative or tiny F ends here, which also keeps w above 0 for the divisions by w and by
  // its root below.
  if (F < 1e-7) return 0.0;
  if (F > 10.0 && m > 24 && n > 24) return 1.0;
  if (F > 640000.0 / static_cast<double>(n)) return 1.0;
  const double w = F * static_cast<double>(m) / static_cast<double>(n);
  const double z = 1.0 / (1.0 + w);
  // The starting degrees of freedom: 1 for an odd number and 2 for an even one, so m = 5 gives a =
  // 1 and m = 4 gives a = 2.
  const long a = 2 - m % 2;
  const long b = 2 - n % 2;
  const bool mOdd = a == 1;
  const bool nOdd = b == 1;
  double s, d;
  // Each branch is the closed form for a and b degrees of freedom: s is the distribution function
  // and d its derivative with respect to w. For a = b = 2 and w = 1, z is 0.5, which gives s = 0.5
  // and d = 0.25.
  if (mOdd && nOdd) {
    s = kTwoOverPi * std::atan(std::sqrt(w));
    d = kOneOverPi * z / std::sqrt(w);
  } else if (mOdd) {
    s = std::sqrt(w * z);
    d = 0.5 * z * s / w;
  } else if (nOdd) {
    s = 1.0 - std::sqrt(z);
    d = 0.5 * z * std::sqrt(z);
  } else {
    s = w * z;
    d = z * z;
  }
  double c = static_cast<double>(b);
  double k = static_cast<double>(b + 1);
  for (long j = b + 2; j <= n; j += 2) {
    if (d <= KROS_MIN_SQRT_DBL) break;
    d = (static_cast<double>(a) / c + 1.0) * d * z;
    c += 2.0;
    if (mOdd) {
      s = s + d * (2.0 * w / z) / k;
    } else {
      // As z * (1 + w) is 1, this multiplies 1 - s by z: with w = 1, s goes from 0.5 at n = 2 to
      // 0.75 at n = 4.
      s = (s + w) * z;
    }
    k += 2.0;
  }
  // Each step here raises the numerator degrees by 2 and lowers s. It needs s and d for the full
  // n, so this loop must come second. With n = 2 and w = 1, going from m = 2 to 4 takes s from 0.5
  // to 0.25.
  c = static_cast<double>(a);
  for (long i = a + 2; i <= m; i += 2) {
    if (d <= KROS_MIN_SQRT_DBL) break;
    const double e = static_cast<double>(i + n - 2);
    d = (w * z) * d * e / c;
    s = s - (2.0 / z) * d / e;
    c += 2.0;
  }
  // Rounding can carry the sum just past 1; the cap keeps the upper tail in computeFTest from
  // turning negative.
  return s > 1.0 ? 1.0 : s;
}

std::ostream& operator<<(std::ostream& out, const KRODFTestResult& result) {
  if (result.isValid == 0) return out << "The F-Test result is not valid." << '\n';
  // A tie goes to field 1, as in computeFTest, so the printed degrees of freedom match those used
  // for F.
  const long num = result.variance1 >= result.variance2 ? 1 : 2;
  const long den = 3 - num;
  out << "Numerator field:          " << orEmpty(result.getNumFieldName(num)) << '\n';
  out << "      Variance:           " << result.getVariance(num) << '\n';
  out << "      Degree of freedom:  " << result.getDegreeOfFreedom(num) << '\n';
  out << "Denominator field:        " << orEmpty(result.getNumFieldName(den)) << '\n';
  out << "      Variance:           " << result.getVariance(den) << '\n';
  out << "      Degree of freedom:  " << result.getDegreeOfFreedom(den) << '\n';
  out << "FStatistic:               " << result.fStatistic << '\n';
  out << "Probability > F:          " << result.probability << '\n';
  return out;
}
