/*
 * Computes the bell-curve similarity of two numbers and its integral over an interval, in closed
 * form or from tables. The table path runs in steps: one base table of the standard normal curve
 * is scaled into a field table for one distance unit, and the fast lookups read only that. A field
 * table holds its own scaled values, so the base table is not needed after it is built, but a
 * changed distance unit calls for a new field table.
 */
#include "cluster/kroGaussSimilarity.h"

#include <cmath>

namespace {

const double kSqrtLn2 = 0.8325546112;        // c: sqrt(ln 2)
const double kSqrt2Ln2 = 1.1774100225;       // k: sqrt(2 ln 2)
const double kSqrtPiByLn2 = 2.12893403886;   // m: sqrt(pi / ln 2)
const double kStep = 0.005;                  // table step in standard units

// The lookup rule on a non-null field table; NaN only from NaN entries.
double lookup(double z, const double* t) { return kroGaussTableEntry(z, t); }

double orZero(double v) { return std::isnan(v) ? 0.0 : v; }

}  // namespace

double calcSimilarity(double x, double y, double distanceUnit) {
  const double d = (x - y) * kSqrtLn2 / distanceUnit;
  const double e = -(d * d);
  // A NaN exponent fails this comparison and goes on to the next test; an infinite distance gives
  // minus infinity and ends here.
  if (e < -307.0) return 0.0;
  if (std::isnan(e)) return x == y ? 1.0 : 0.0;
  return std::exp(e);
}

double calcCycleSimilarity(double a, double b, double cycleLength, double distanceUnit) {
  // With a cycle of 360, a = 350 and b = 10, b becomes 370 and the distance is 20 instead of 340.
  if (cycleLength > 0.0 && std::fabs(a - b) > cycleLength / 2) b = a > b ? b + cycleLength : b - cycleLength;
  return calcSimilarity(a, b, distanceUnit);
}

double integrate(double z) {
  const double a = std::fabs(z);
  const double p = 1.0 + a * (0.196854 + a * (0.115194 + a * (0.000344 + a * 0.019527)));
  const double p2 = p * p;
  const double q = 0.5 / (p2 * p2);
  return z >= 0.0 ? 1.0 - q : q;
}

double integrateExacter(double z) {
  double p = 1.0 + z * (0.049867347 +
                        z * (0.0211410061 +
                             z * (0.0032776263 +
                                  z * (0.0000380036 + z * (0.0000488906 + z * 0.000005383)))));
  p *= p;  // p^2
  p *= p;  // p^4
  p *= p;  // p^8
  p *= p;  // p^16
  return 1.0 - 0.5 / p;
}

double calcSimInt(double x, double distanceUnit, double low, double high) {
  return distanceUnit * kSqrtPiByLn2 *
         (integrate((high - x) * kSqrt2Ln2 / distanceUnit) -
          integrate((low - x) * kSqrt2Ln2 / distanceUnit));
}

double* createGaussIntegralTable() {
  double* table = new double[kroGaussBaseTableSize];
  // The points are made by repeated addition, as the tables were always
  // made; the count, not the last point, ends the loop.
  double z = 0.0;
  for (long i = 0; i < kroGaussBaseTableSize; ++i) {
    table[i] = integrateExacter(z);
    z += kStep;
  }
  return table;
}

double* createFieldIntegralTable(const double* baseTable, double distanceUnit) {
  double* table = new double[kroGaussFieldTableSize];
  for (long i = 0; i < kroGaussBaseTableSize; ++i) table[i] = baseTable[i] * distanceUnit * kSqrtPiByLn2;
  table[kroGaussWholeLine] = distanceUnit * kSqrtPiByLn2;
  table[kroGaussZFactor] = kSqrt2Ln2 / distanceUnit;
  return table;
}

double getGaussIntegral(double z, const double* fieldTable) {
  if (fieldTable == nullptr) return 0.0;
  return orZero(lookup(z, fieldTable));
}

// For distance unit 1, x = 5 and the bucket 4 to 6, the two points are about 1.177 and -1.177, and
// the result is about 1.62 of a whole-line integral of 2.13.
double calcSimIntFast(double x, double low, double high, const double* fieldTable) {
  if (fieldTable == nullptr) return 0.0;
  const double f = fieldTable[kroGaussZFactor];
  return orZero(lookup(f * (high - x), fieldTable) - lookup(f * (low - x), fieldTable));
}
