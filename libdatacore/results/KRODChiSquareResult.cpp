/*
 * Tests by chi-square whether the rows of a contingency table, one per partition, spread over the
 * values of a field in the same way. The caller fills labels and rows through the setters, then
 * computeChiSquareTest drops empty rows and columns, forms the sums and the statistic, and turns
 * it into a probability through chipcum, which rests on loggamma, norpcum and erff. Afterwards the
 * getters and the report number only the remaining rows and columns; usedColumns leads from there
 * to the original column. The test adds to total, statistic and counters, so reinit must come
 * before the object is used for another table.
 */
#include "libdatacore/results/KRODChiSquareResult.h"

#include <cmath>
#include <cstdio>

#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

// Exponentials whose argument is not above this count as 0.
const double kLowestExponent = -708.3964185322641;
// Lets powers of 2 be divided out in logarithms: subtracting b * kLn2 divides by 2^b.
const double kLn2 = 0.6931471805599453;

// The coefficients of the two polynomials, highest power first, are the
// output of
//   python3 scripts/fit_polynomials.py
// (Chebyshev interpolants in 50-digit arithmetic, rounded to doubles).

// Gamma(3/2 + y/2) on -1 <= y <= 1; relative error about 1.1e-16.
const double kGammaPoly[22] = {
    -1.2065795806905696e-10,
    3.619717777203195e-10,
    -4.222860834512988e-10,
    1.2668173984174721e-09,
    -5.376342561695971e-09,
    1.612798073885946e-08,
    -4.626341522760591e-08,
    1.3876428601225825e-07,
    -4.179235032058876e-07,
    1.253145449369262e-06,
    -3.7549508241290755e-06,
    1.125235085741242e-05,
    -3.363759182230581e-05,
    0.00010092817306671023,
    -0.000296890120563888,
    0.0009157859942678981,
    -0.0024225953844321537,
    0.009040334940473975,
    -0.01341185057059498,
    0.10370336342207065,
    0.0161691987244425,
    0.886226925452758,
};

// erfc(x) exp(x^2) as a function of t = 1 - 7.5 / (x + 3.75), x >= 0, on
// -1 <= t < 1; relative error about 1.3e-15 for 0 <= x < 13.
const double kErfcPoly[23] = {
    3.451873072378388e-10,
    -5.708763202769505e-10,
    -4.13426024929433e-09,
    7.527338738541252e-09,
    3.042767701652903e-08,
    -7.042826510813092e-08,
    -1.8247471033595257e-07,
    6.575677397063597e-07,
    7.480139079037047e-07,
    -6.182357877323866e-06,
    3.583916309247077e-06,
    4.7898376653783e-05,
    -0.0001524627139018264,
    -2.5535232813826298e-05,
    0.001802962424068487,
    -0.008220621168733427,
    0.024143223971842046,
    -0.05480232669377006,
    0.10260431203222067,
    -0.16357189552397022,
    0.2260080669166212,
    -0.27342193149542593,
    0.14558972127503855,
};

// Takes the highest power first: coefficients 2, 3, 4 at x = 5 give 2 * 5 + 3 = 13, then 13 * 5 +
// 4 = 69.
template <size_t N>
double horner(const double (&c)[N], double x) {
  double r = c[0];
  for (size_t i = 1; i < N; ++i) r = r * x + c[i];
  return r;
}

// An argument of minus infinity, as from the logarithm of 0, also ends as 0.
double expOrZero(double argument) {
  return argument > kLowestExponent ? std::exp(argument) : 0.0;
}

template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

// Frees the texts but leaves their pointers in the list, so each caller must empty, delete or
// replace the list straight afterwards.
void freeTexts(KROArray<char*>* texts) {
  for (long i = 0; i < countOf(texts); ++i) delete[] texts->get(i);
}

// The messages of a table too small to test appear only when tracing.
short tooSmall(long msgNo, const char* field, const char* result, long count) {
  if (KROMsg::cvTraceLevel < 1) return -2;
  char text[32];
  std::snprintf(text, sizeof text, "%ld", count);
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_RESULT, msgNo, field, result, text);
}

const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

}  // namespace

KRODChiSquareResult::KRODChiSquareResult()
    : fieldName(nullptr),
      chiSquareStatistic(0.0),
      probability(0.0),
      nbExpectedBelow1(0),
      nbExpectedBelow5(0),
      partitionNames(nullptr),
      occuringValues(nullptr),
      degreeOfFreedom(0),
      contingencyTable(nullptr),
      rowSums(nullptr),
      columnSums(nullptr),
      total(0),
      usedColumns(nullptr),
      isReliable(0),
      isValid(0),
      ownedRows(nullptr) {}

KRODChiSquareResult::~KRODChiSquareResult() {
  delete[] fieldName;
  freeTexts(partitionNames);
  delete partitionNames;
  freeTexts(occuringValues);
  delete occuringValues;
  // Deletes only the list of row pointers. Rows given by setRowOfContingencyTable are the
  // caller's; those taken over are freed through ownedRows.
  delete contingencyTable;
  delete rowSums;
  delete columnSums;
  delete usedColumns;
  for (long i = 0; i < countOf(ownedRows); ++i) delete ownedRows->get(i);
  delete ownedRows;
}

// Empties the lists but keeps them allocated for the next table, so the capacities of the first
// use remain.
void KRODChiSquareResult::reinit() {
  delete[] fieldName;
  fieldName = nullptr;
  freeTexts(partitionNames);
  if (partitionNames != nullptr) partitionNames->removeAll();
  freeTexts(occuringValues);
  if (occuringValues != nullptr) occuringValues->removeAll();
  if (contingencyTable != nullptr) contingencyTable->removeAll();
  for (long i = 0; i < countOf(ownedRows); ++i) delete ownedRows->get(i);
  if (ownedRows != nullptr) ownedRows->removeAll();
  if (rowSums != nullptr) rowSums->removeAll();
  if (columnSums != nullptr) columnSums->removeAll();
  if (usedColumns != nullptr) usedColumns->removeAll();
  chiSquareStatistic = 0.0;
  probability = 0.0;
  nbExpectedBelow1 = 0;
  nbExpectedBelow5 = 0;
  degreeOfFreedom = 0;
  total = 0;
  isReliable = 0;
  isValid = 0;
}

void KRODChiSquareResult::setFieldName(const char* name) {
  delete[] fieldName;
  fieldName = kroNewStr(name);
}

// Takes over text, which must come from new[]. capacity counts only in the call that creates the
// list.
void KRODChiSquareResult::setOccuringValue(long index, char* text, long capacity) {
  if (occuringValues == nullptr) occuringValues = new KROArray<char*>(nullptr, capacity);
  // A label stored over another frees the one it replaces.
  delete[] occuringValues->replaceAtPosition(index, text);
}

void KRODChiSquareResult::setOccuringValues(KROArray<char*>* values) {
  // Passing the list already held would otherwise free it and then keep the dangling pointer.
  if (values == occuringValues) return;
  freeTexts(occuringValues);
  delete occuringValues;
  occuringValues = values;
}

// The row is only borrowed and must stay alive while the test, the getters or the report read it;
// the name is taken over and later freed with delete[].
void KRODChiSquareResult::setRowOfContingencyTable(long index, const KROArray<long>* row,
                                                   char* name, long capacity) {
  if (contingencyTable == nullptr) {
    contingencyTable = new KROArray<const KROArray<long>*>(nullptr, capacity);
  }
  if (partitionNames == nullptr) partitionNames = new KROArray<char*>(nullptr, capacity);
  contingencyTable->replaceAtPosition(index, row);
  delete[] partitionNames->replaceAtPosition(index, name);
}

void KRODChiSquareResult::takeRowOfContingencyTable(long index, KROArray<long>* row, char* name,
                                                    long capacity) {
  if (ownedRows == nullptr) ownedRows = new KROArray<KROArray<long>*>(nullptr, capacity);
  // Ownership is recorded apart from the table, so a row that the test drops or another row
  // replaces is still freed by reinit or the destructor. The same row must not be handed over
  // twice.
  if (row != nullptr) ownedRows->addAsLast(row);
  setRowOfContingencyTable(index, row, name, capacity);
}

// ---------------------------------------------------------------------------
// The test

short KRODChiSquareResult::computeChiSquareTest(const char* resultName) {
  const char* field = orEmpty(fieldName);
  const char* result = orEmpty(resultName);
  // Cleared first, so a test that returns early does not look reliable.
  isReliable = 0;
  long rows = countOf(partitionNames);
  if (rows < 2) return tooSmall(2174, field, result, rows);
  const long columns = countOf(occuringValues);
  if (columns == 0) return tooSmall(2175, field, result, 0);

  // A missing table or row reads as zeros; such a row is then removed like any other empty one.
  auto cell = [this](long r, long j) -> long {
    const KROArray<long>* row = contingencyTable != nullptr ? contingencyTable->get(r) : nullptr;
    return row != nullptr ? row->get(j) : 0;
  };

  // A row with no count in the table's columns would make its expected
  // values 0 and the statistic 0 / 0: it goes, with its label, first.
  {
    auto* names = new KROArray<char*>(nullptr, rows);
    auto* table = new KROArray<const KROArray<long>*>(nullptr, rows);
    for (long r = 0; r < rows; ++r) {
      long sum = 0;
      for (long j = 0; j < columns; ++j) sum += cell(r, j);
      if (sum == 0) {
        // Only the label is freed here; the row of counts stays with its owner.
        delete[] partitionNames->get(r);
        continue;
      }
      // A sum other than 0 can only come from a table that exists, so contingencyTable needs no
      // null test here.
      table->addAsLast(contingencyTable->get(r));
      names->addAsLast(partitionNames->get(r));
    }
    // The kept labels have moved to the new list, so only the old list itself goes.
    delete partitionNames;
    partitionNames = names;
    delete contingencyTable;
    contingencyTable = table;
  }
  rows = countOf(partitionNames);
  // Counted again, since dropping empty rows may leave fewer than two.
  if (rows < 2) return tooSmall(2174, field, result, rows);

  if (columnSums == nullptr) columnSums = new KROArray<long>(0, columns);
  if (rowSums == nullptr) rowSums = new KROArray<long>(0, rows);
  if (usedColumns == nullptr) usedColumns = new KROArray<long>(-1, columns);

  // Columns: the empty ones lose their labels and are left out.
  {
    auto* labels = new KROArray<char*>(nullptr, columns);
    for (long j = 0; j < columns; ++j) {
      long sum = 0;
      for (long r = 0; r < rows; ++r) sum += cell(r, j);
      total += sum;
      if (sum == 0) {
        delete[] occuringValues->get(j);
        continue;
      }
      // Sums stay at the original column, labels close up. Column sums 5, 0, 7 give usedColumns =
      // 0, 2 and two labels; getColumnSum(1) goes through usedColumns to column 2 and returns 7.
      columnSums->replaceAtPosition(j, sum);
      usedColumns->addAsLast(j);
      labels->addAsLast(occuringValues->get(j));
    }
    delete occuringValues;
    occuringValues = labels;
  }
  const long used = countOf(usedColumns);
  // 3 rows and 4 used columns give 3 * 2 = 6. With at least two of each, which the checks around
  // this line ensure, chipcum gets a k of at least 1.
  degreeOfFreedom = (used - 1) * (rows - 1);
  if (used < 2) return tooSmall(2175, field, result, used);

  for (long r = 0; r < rows; ++r) {
    long sum = 0;
    for (long j = 0; j < columns; ++j) sum += cell(r, j);
    rowSums->replaceAtPosition(r, sum);
    for (long u = 0; u < used; ++u) {
      const long j = usedColumns->get(u);
      // Multiplied as doubles, since the product of two large sums could overflow a long. For the
      // young/red cell of the report's example: 50 * 50 / 100 = 25.
      const double e = static_cast<double>(columnSums->get(j)) * static_cast<double>(sum) /
                       static_cast<double>(total);
      // A value below 1 counts in both counters; only this first one decides isReliable.
      if (e < 1.0) ++nbExpectedBelow1;
      if (e < 5.0) ++nbExpectedBelow5;
      const double d = static_cast<double>(cell(r, j)) - e;
      // In the example each of the four cells is 18 away from 25 and adds 324 / 25 = 12.96, so the
      // statistic is 51.84.
      chiSquareStatistic += d * d / e;
    }
  }

  long err = 0;
  const double p = chipcum(chiSquareStatistic, degreeOfFreedom, err);
  // The chance of a statistic above this one if rows and columns are independent. chipcum returns
  // exactly 1 above 0.999999999, so the 51.84 of the example gives 0. After an error it returns 0,
  // which makes this 1; isValid tells the two apart.
  probability = 1.0 - p;
  if (err != 0) return KROMsg::getInstance()->iexception(-2, KRO_COMP_RESULT, 2176, field, result);
  isReliable = nbExpectedBelow1 == 0 ? 1 : 0;
  isValid = 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Figures

double KRODChiSquareResult::getExpectedValue(long row, long column) const {
  return static_cast<double>(getRowSum(row)) * static_cast<double>(getColumnSum(column)) /
         static_cast<double>(total);
}

long KRODChiSquareResult::getContingencyTable(long row, long column) const {
  if (contingencyTable == nullptr || usedColumns == nullptr) return 0;
  const KROArray<long>* cells = contingencyTable->get(row);
  if (cells == nullptr) return 0;
  // column counts used columns only, while the cells keep their original positions. A negative j
  // means there is no such column.
  const long j = usedColumns->get(column);
  return j >= 0 ? cells->get(j) : 0;
}

long KRODChiSquareResult::getRowSum(long row) const {
  return rowSums != nullptr ? rowSums->get(row) : 0;
}

long KRODChiSquareResult::getColumnSum(long column) const {
  if (columnSums == nullptr || usedColumns == nullptr) return 0;
  const long j = usedColumns->get(column);
  return j >= 0 ? columnSums->get(j) : 0;
}

// Row numbers are those left after the test has dropped empty rows. The text remains the property
// of this object.
const char* KRODChiSquareResult::getPartitionName(long row) const {
  return partitionNames != nullptr ? partitionNames->get(row) : nullptr;
}

const char* KRODChiSquareResult::getOccuringValue(long column) const {
  return occuringValues != nullptr ? occuringValues->get(column) : nullptr;
}

// ---------------------------------------------------------------------------
// Distribution functions

double KRODChiSquareResult::chipcum(double x, long k, long& err) {
  // Returns P(X <= x) for k degrees of freedom. Below k = 1001 it first finds P(a + 1, h), with a
  // = 0 for even and 0.5 for odd k, then steps to P(k / 2, h). err is 2 for a series that does not
  // converge, 4 for a sum that is not positive and 8 for a result outside the allowed range.
  err = 0;
  if (x <= 1e-6) return 0.0;
  if (x > 1e6) return 1.0;
  if (k <= 1000 && x > 2000) return 1.0;
  if (k > 1000) {
    // Wilson-Hilferty: (X / k)^(1/3) is nearly normal.
    const double v = 2.0 / (9.0 * static_cast<double>(k));
    // The cube root has mean about 1 - v and variance v. For k = 2000 and x = 2000, v is 0.000111
    // and z about 0.0105, which gives a probability of about 0.504.
    const double z = (std::cbrt(x / static_cast<double>(k)) + v - 1.0) / std::sqrt(v);
    return norpcum(z);
  }

  const double h = x / 2.0;
  const long m = k / 2;
  // k / 2 = m + a: k = 5 gives m = 2 and a = 0.5, k = 4 gives m = 2 and a = 0.
  double a = static_cast<double>(k) / 2.0 - static_cast<double>(m);
  if (!(a > 1e-9)) a = 0.0;
  long ignored = 0;
  const double lnGammaA1 = loggamma(a + 1.0, ignored);

  double p;
  if (k % 2 == 0) {
    p = 1.0 - expOrZero(-h);
  } else if (x <= 10.0) {
    // P(a + 1, h) = h^a / Gamma(a + 1) * sum over j >= 1 of
    //   (-1)^(j-1) h^j / ((j - 1)! (j + a))
    const double lnH = std::log(h);
    // The terms for j = 1 and j = 2; the loop goes on from j = 3.
    double s = h / (a + 1.0) - h * h / (a + 2.0);
    double lnFactorial = std::log(2.0);  // ln (j - 1)! for j = 3
    bool converged = false;
    for (long j = 3; j <= 30; ++j) {
      // For j = 4 this adds ln 3 to ln 2, which is ln 3!.
      if (j > 3) lnFactorial += std::log(static_cast<double>(j - 1));
      double term = expOrZero(static_cast<double>(j) * lnH - lnFactorial -
                              std::log(static_cast<double>(j) + a));
      if (j % 2 == 0) term = -term;
      s += term;
      // h is at most 5 here, where the term for j = 30 is about 3e-12, so the limit is reached
      // within the loop.
      if (std::fabs(term) < 1e-9) {
        converged = true;
        break;
      }
    }
    if (!converged) {
      err = 2;
      return 0.0;
    }
    if (!(s > 0.0)) {
      err = 4;
      return 0.0;
    }
    const double e = a * lnH + std::log(s) - lnGammaA1;
    p = e < kLowestExponent ? 0.0 : std::exp(e);
  } else {
    double q = 0.0;
    for (long j = 1; j <= 25; ++j) {
      // u equals 26 h / j, so the terms sample the integral of t^a e^-t above h in unit steps of
      // j. j = 26 would be u = h itself; the share of that end is r.
      const double u = 13.0 * x / static_cast<double>(j);
      q += expOrZero(-u + (a + 1.0) * std::log(u) - lnGammaA1 - std::log(static_cast<double>(j)));
    }
    const double d = a / 156.0 + 1.01282051 - x / 312.0;
    double r = 0.0;
    if (d != 0.0) {
      // The logarithm needs a positive argument, so the size of d goes in here and its sign is put
      // back afterwards.
      r = expOrZero(-h + (a + 1.0) * std::log(h) + std::log(std::fabs(d)) - lnGammaA1 -
                    3.9512437);
      if (d < 0.0) r = -r;
    }
    p = 1.0 - (r + q);
  }

  // From P(a + 1, h) to P(k / 2, h): P(b, h) = P(b + 1, h) + h^b e^-h / Gamma(b + 1).
  if (k < 2) {
    // k = 1 needs P(0.5, h), one step down from P(1.5, h). For k = 2 and 3, P(a + 1, h) is already
    // the result.
    p += 2.0 * expOrZero(a * std::log(x) - h - (a + 1.0) * kLn2 - lnGammaA1);
  } else if (k >= 4) {
    const double lnX = std::log(x);
    double sum = 0.0;
    for (long i = 2; i <= m; ++i) {
      const double b = static_cast<double>(i) + a;
      // Each term leads from P(b - 1, h) to P(b, h): k = 7 starts at P(1.5, h) and subtracts for b
      // = 2.5 and b = 3.5. The factor 2 applied to the sum offsets one power of 2 too many in 2^b.
      sum += expOrZero((b - 1.0) * lnX - h - b * kLn2 - loggamma(b, ignored));
    }
    p -= 2.0 * sum;
  }

  // Rounding may carry P a little outside [0, 1]; only a value well outside
  // is an error.
  if (p > 1.005) {
    err = 8;
    return 0.0;
  }
  // Values this close to an end become exactly 1 or 0, including those that rounding carried
  // slightly past it.
  if (p > 0.999999999) return 1.0;
  if (p < -1e-8) {
    err = 8;
    return 0.0;
  }
  if (p <= 1e-9) return 0.0;
  return p;
}

double KRODChiSquareResult::loggamma(double x, long& err) {
  // Returns ln Gamma(x) for x > 0, by a different formula for each range of x. err is 1 for x not
  // above 0 and 2 for x too large; both return 0.
  err = 0;
  if (x <= 0.0) {
    err = 1;
    return 0.0;
  }
  // Gamma(x) is practically 1 / x this close to 0.
  if (x <= 1e-15) return -std::log(x);
  if (x <= 15.0) {
    // Gamma(x) = (x - 1) (x - 2) ... (x - n + 1) Gamma(1 + f), n = [x],
    // f = x - n; Gamma(x) = Gamma(1 + x) / x below 1.
    const long n = static_cast<long>(x);
    const double f = x - static_cast<double>(n);
    double g = 1.0;
    if (n == 0) {
      g = 1.0 / x;
    } else {
      for (long i = 1; i < n; ++i) g *= x - static_cast<double>(i);
    }
    // For x = 4.5, n = 4 and f = 0.5: g = 3.5 * 2.5 * 1.5 = 13.125, the polynomial at 0 gives
    // Gamma(1.5) = 0.886227, and the logarithm is taken of 11.6317.
    return std::log(horner(kGammaPoly, 2.0 * f - 1.0) * g);
  }
  if (x <= 6.8e6) {
    // Stirling's formula with a correction c / x, where c is near 1/12. u maps x from 15 upwards
    // onto 1 down to -1, the range of the polynomial.
    const double u = 450.0 / (x * x) - 1.0;
    const double c = (((2.002019273379824e-14 * u - 6.451144077929628e-12) * u +
                       3.899788998764847e-09) * u - 6.16502049450609e-06) * u +
                     0.08332716440657865;
    return (x - 0.5) * std::log(x) - x + 0.9189385332046727 + c / x;
  }
  // The correction is left out: at 6.8e6 it is about 1.2e-8, below the rounding of a result near
  // 1e8.
  if (x <= 1.28e305) return (x - 0.5) * std::log(x) - x + 0.9189385332046727;
  err = 2;
  return 0.0;
}

// The normal distribution function as half the complementary error function of -z / sqrt(2); z = 0
// gives 0.5.
double KRODChiSquareResult::norpcum(double z) { return 0.5 * erff(-z * 0.7071067811865475); }

double KRODChiSquareResult::erff(double x) {
  // Computes the complementary error function, which runs from 2 down to 0, not the error
  // function. Outside these two limits the result is 0 or 2 without the polynomial.
  if (x >= 13.0) return 0.0;
  if (x <= -6.25) return 2.0;
  const double t = 1.0 - 7.5 / (std::fabs(x) + 3.75);
  const double v = std::exp(-x * x) * horner(kErfcPoly, t);
  // The polynomial covers only x >= 0; negative x uses erfc(x) = 2 - erfc(-x).
  return x < 0.0 ? 2.0 - v : v;
}

// ---------------------------------------------------------------------------
// The report

std::ostream& operator<<(std::ostream& out, const KRODChiSquareResult& result) {
  out << "Field name:                " << orEmpty(result.fieldName) << '\n';
  out << "Is valid result:           " << result.isValid << '\n';
  out << "Is reliable result:        " << result.isReliable << '\n';
  out << "Degree of freedom:         " << result.degreeOfFreedom << '\n';
  out << "Chi Square Stat:           " << result.chiSquareStatistic << '\n';
  out << "Probability > C:           " << result.probability << '\n';
  out << "Expected values  < 1:      " << result.nbExpectedBelow1 << '\n';
  out << "Expected values  < 5:      " << result.nbExpectedBelow5 << '\n';
  // A finished test that is not reliable has an expected value below 1, hence also one below 5.
  // Both figures being 0 therefore means the test did not finish, and the table is left out.
  if (result.isReliable == 0 && result.nbExpectedBelow5 == 0) return out;

  // Example, two rows and two used columns:
  //   Contingency table with expected values: 
  //        red  blue  : 
  //   young: 43(25) 7(25) : 50
  //   old: 7(25) 43(25) : 50
  //   ----------------
  //     50    50  : 100
  out << "Contingency table with expected values: " << '\n';
  // Set only now, so the statistic and probability above print with the precision the stream came
  // with.
  out.precision(15);
  const long used = countOf(result.usedColumns);
  const long rows = countOf(result.partitionNames);
  out << "     ";
  // Labels are already closed up to the used columns, so u indexes them directly.
  for (long u = 0; u < used; ++u) out << orEmpty(result.getOccuringValue(u)) << "  ";
  out << ": " << '\n';
  for (long r = 0; r < rows; ++r) {
    out << orEmpty(result.getPartitionName(r)) << ": ";
    for (long u = 0; u < used; ++u) {
      out << result.getContingencyTable(r, u) << "(" << result.getExpectedValue(r, u) << ") ";
    }
    out << ": " << result.getRowSum(r) << '\n';
  }
  for (long u = 0; u < used; ++u) out << "--------";
  out << '\n';
  for (long u = 0; u < used; ++u) out << "  " << result.getColumnSum(u) << "  ";
  out << ": " << result.total << '\n';
  return out;
}
