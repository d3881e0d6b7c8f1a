// KRODChiSquareResult: the chi-square test of one field across the
// partitions of a descriptive-statistics result, with its report.
//
// The contingency table has one row per partition and one column per value
// (a discrete field) or histogram bucket (a numeric field); its cells are
// frequencies. KRODBasicDescrStatsResult::chiSquareTest fills the table,
// computeChiSquareTest drops the empty rows and columns and computes the
// statistic, its degrees of freedom and the probability of a statistic at
// least as large when the field is distributed alike in every partition.
// A result is reused from test to test; it keeps the last test's figures.
//
// Ownership: the name and every label belong to the result. Rows taken by
// takeRowOfContingencyTable belong to it too, and stay until reinit or the
// destructor; a row handed to setRowOfContingencyTable stays the caller's
// and must outlive every reading of the result.
#ifndef KRO_RESULTS_KRODCHISQUARERESULT_H
#define KRO_RESULTS_KRODCHISQUARERESULT_H

#include <ostream>

#include "libdatacore/foundation/KROArray.h"

class KRODChiSquareResult {
 public:
  // No name, figures 0, no lists.
  KRODChiSquareResult();
  KRODChiSquareResult(const KRODChiSquareResult&) = delete;
  KRODChiSquareResult& operator=(const KRODChiSquareResult&) = delete;
  ~KRODChiSquareResult();

  // Frees the name, the labels and the rows the result owns; empties the
  // label, row and sum lists (the list objects stay); every figure and
  // both flags become 0.
  void reinit();
  // Stores a copy of name (null clears it).
  void setFieldName(const char* name);
  // Label of column index: the list takes text. The label list is made
  // (room capacity) when missing.
  void setOccuringValue(long index, char* text, long capacity);
  // The label list becomes values (taken with its texts); the old list
  // object goes.
  void setOccuringValues(KROArray<char*>* values);
  // Row index of the table and its label: row stays the caller's, the
  // result takes name. The row and label lists are made (room capacity)
  // when missing.
  void setRowOfContingencyTable(long index, const KROArray<long>* row, char* name, long capacity);
  // As setRowOfContingencyTable, and the result takes row as well.
  void takeRowOfContingencyTable(long index, KROArray<long>* row, char* name, long capacity);

  // The test over the table as filled. A row label counts a row and a
  // column label a column. Rows and columns whose cells are all 0 are
  // dropped with their labels first. Errors (resultName only names the
  // result in messages): fewer than 2 rows (2174) or fewer than 2 columns
  // left (2175), reported only when tracing and -2 otherwise; the
  // distribution function failing (2176). Valid only after 0.
  short computeChiSquareTest(const char* resultName);

  // Figures of the computed table; columns count the columns left (0 ..
  // used - 1), rows the rows left.
  double getExpectedValue(long row, long column) const;
  long getContingencyTable(long row, long column) const;
  long getRowSum(long row) const;
  long getColumnSum(long column) const;
  // Borrowed labels; null outside the table.
  const char* getPartitionName(long row) const;
  const char* getOccuringValue(long column) const;

  // P(X <= x) for a chi-square variable X with df degrees of freedom. err
  // is 0, or 2 (the series does not converge), 4 (its sum is not positive)
  // or 8 (the result falls outside [-1e-8, 1.005]) with 0.0 returned.
  static double chipcum(double x, long df, long& err);
  // ln Gamma(x) for 0 < x <= 1.28e305; 0.0 with err 1 for x <= 0, err 2
  // above the range.
  static double loggamma(double x, long& err);
  // The standard normal distribution function.
  static double norpcum(double z);
  // The complementary error function erfc(x); 2.0 from x <= -6.25 and 0.0
  // from x >= 13 on.
  static double erff(double x);

  // ---- members, in this order ------------------------------------------------
  char* fieldName;                 // owned; may be null
  double chiSquareStatistic;       // 0.0 until computed
  double probability;              // 1 - chipcum(statistic)
  long nbExpectedBelow1;           // used cells with an expected value < 1
  long nbExpectedBelow5;           // used cells with an expected value < 5
  KROArray<char*>* partitionNames;   // row labels, owned
  KROArray<char*>* occuringValues;   // column labels, owned; one per used column once computed
  long degreeOfFreedom;
  KROArray<const KROArray<long>*>* contingencyTable;  // rows; see ownedRows
  KROArray<long>* rowSums;         // by row
  KROArray<long>* columnSums;      // by column of the full table
  long total;                      // sum of all cells
  KROArray<long>* usedColumns;     // full-table numbers of the non-empty columns, ascending
  long isReliable;                 // 1 when no expected value is below 1
  long isValid;                    // 1 when the test was computed
  KROArray<KROArray<long>*>* ownedRows;  // the rows the result took; owned with them
};

// The report: field, flags, degrees of freedom, statistic, probability and
// the two counts, one per line; then, when the result is reliable or a
// count below 5 is not 0, the table of used columns with the expected
// values (the stream's precision becomes 15 and stays so).
std::ostream& operator<<(std::ostream& out, const KRODChiSquareResult& result);

#endif  // KRO_RESULTS_KRODCHISQUARERESULT_H
