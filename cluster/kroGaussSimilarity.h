#ifndef KRO_CLUSTER_KROGAUSSSIMILARITY_H
#define KRO_CLUSTER_KROGAUSSSIMILARITY_H

// Gauss similarity of two numeric values and its integrals.
//
// Two values at distance d with distance unit du are 2^-((d / du)^2) similar:
// 1.0 when equal, 0.5 one unit apart, falling off as a bell curve. A record's
// value is compared with a segment's histogram through the integral of that
// similarity over each bucket, read from a per-field table:
//
//   base table   kroGaussBaseTableSize doubles: entry i is the standard normal
//                distribution function at z_i = 0.0 + 0.005 + ... (i steps of
//                repeated addition), z_0 = 0.0 up to z_700 (about 3.5)
//   field table  kroGaussFieldTableSize doubles for one distance unit du:
//                [0..700]  base[i] x du x m   integral up to z_i units above x
//                [701]     du x m             integral over the whole line
//                [702]     k / du             distance -> standard units
//
// Whatever distance unit a table was made for (0, negative, NaN, infinite),
// the lookups read only entries 0 to 702 and never give NaN: a NaN point or
// a NaN difference of entries counts as 0.0.

// Entries of a base table and of a field table.
constexpr long kroGaussBaseTableSize = 701;
constexpr long kroGaussFieldTableSize = 703;
// Positions in a field table of the whole-line integral and the z factor.
constexpr long kroGaussWholeLine = 701;
constexpr long kroGaussZFactor = 702;

// The field table's entry for z standard units, before a NaN is taken as
// 0.0: 0.0 for NaN z or z below -3.5, the whole-line integral above 3.5, the
// nearest table point between (by symmetry for z <= 0). The table is not
// null. calcSimIntFast is the difference of two of these.
inline double kroGaussTableEntry(double z, const double* fieldTable) {
  // Written without jumps (a record's points fall on either side of 0 and of
  // the ends at random): the nearest point of the 0.005 steps, 0 .. 700 for
  // 0 <= |z| <= 3.5, is read whatever z is, and the rule picks the answer.
  const double whole = fieldTable[kroGaussWholeLine];
  const double a = z > 0.0 ? z : -z;
  double q = a / 0.005 + 0.5;
  q = q < 700.0 ? q : 700.0;  // NaN as well
  const double entry = fieldTable[static_cast<long>(q)];
  double r = z > 0.0 ? entry : whole - entry;
  r = z > 3.5 ? whole : r;
  return z >= -3.5 ? r : 0.0;  // NaN as well
}

// 2^-(((x - y) / du)^2), in [0, 1]; 0.0 when the exponent falls below -307.
// When the exponent is undefined (NaN: a NaN value or unit, equal values
// with unit 0, infinite values) equal values give 1.0 and others 0.0.
double calcSimilarity(double x, double y, double distanceUnit);

// calcSimilarity of a and b along the shorter way round a cycle: with
// cycleLength > 0.0 and |a - b| > cycleLength / 2, b moves by one cycle
// towards a first.
double calcCycleSimilarity(double a, double b, double cycleLength, double distanceUnit);

// Standard normal distribution function, four-coefficient approximation
// (absolute error below 2.5e-4), for any sign of z.
double integrate(double z);

// Standard normal distribution function for z >= 0.0, six-coefficient
// approximation (absolute error below 1.5e-7); the sign is not handled.
double integrateExacter(double z);

// Integral of the similarity to x over [low, high] in closed form.
double calcSimInt(double x, double distanceUnit, double low, double high);

// A new base table. The caller owns it (delete[]).
double* createGaussIntegralTable();

// A new field table for distanceUnit from a base table (borrowed). The
// caller owns it (delete[]).
double* createFieldIntegralTable(const double* baseTable, double distanceUnit);

// The field table's integral of the similarity up to z standard units:
// 0.0 below -3.5, the whole-line integral above 3.5, the nearest table point
// between (by symmetry for z <= 0). NaN z, and a null table, give 0.0.
double getGaussIntegral(double z, const double* fieldTable);

// Integral of the similarity to x over [low, high] from a field table, to
// within the table step of calcSimInt for the table's distance unit. A null
// table gives 0.0; the result is never NaN.
double calcSimIntFast(double x, double low, double high, const double* fieldTable);

#endif  // KRO_CLUSTER_KROGAUSSSIMILARITY_H
