// The chi-square test: its distribution functions against high-precision
// values, the statistic of tables filled directly, the tables a
// descriptive-statistics result builds from its partitions, the field
// cursor, and the report.
//
// Reference values come from scripts/fit_polynomials.py --references
// (50-digit arithmetic).
#include "libdatacore/results/KRODChiSquareResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "libdatacore/results/KRODBasicPartition.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

// ---- distribution functions ------------------------------------------------

TEST(ChiSquareFunctions, LogGammaMatchesHighPrecisionValues) {
  const struct {
    double x, lnGamma;
  } cases[] = {
      {1e-10, 23.025850929882735},  {0.001, 6.9071788853838537}, {0.1, 2.252712651734206},
      {0.5, 0.57236494292470009},   {0.75, 0.20328095143129537}, {1.25, -0.098271836421813161},
      {1.5, -0.12078223763524522},  {2.5, 0.28468287047291916},  {3.3, 0.98709857789473459},
      {4.75, 2.8085714185757365},   {7, 6.579251212010101},      {9.5, 11.689333420797268},
      {12.25, 18.115669505710893},  {14.9, 24.924132002217277},  {15, 25.191221182738682},
  };
  // Starts at a value that none of the checks expect, so the zero after the first call proves that
  // loggamma writes err on success as well as on failure.
  long err = 5;
  for (const auto& c : cases) {
    // The tolerance is absolute because ln Gamma passes through zero at 1 and 2, where a relative
    // bound would shrink to nothing. Around the largest value, 25.19 at x = 15, neighbouring
    // doubles lie about 3.6e-15 apart, so 1e-14 leaves room for nearly three rounding steps.
    EXPECT_NEAR(KRODChiSquareResult::loggamma(c.x, err), c.lnGamma, 1e-14) << c.x;
    EXPECT_EQ(err, 0);
  }
  EXPECT_NEAR(KRODChiSquareResult::loggamma(1.0, err), 0.0, 1e-15);
  EXPECT_NEAR(KRODChiSquareResult::loggamma(2.0, err), 0.0, 1e-15);
  // Beyond the polynomial: Stirling's series, and -ln x near 0.
  EXPECT_NEAR(KRODChiSquareResult::loggamma(30.0, err), std::lgamma(30.0), 1e-12);
  // Near zero Gamma(x) is about 1/x, which makes the logarithm about -ln x, here 36.84. The next
  // term, about -0.577 x or 6e-17, is too small to change a double of that size.
  EXPECT_DOUBLE_EQ(KRODChiSquareResult::loggamma(1e-16, err), -std::log(1e-16));

  // Zero and negative arguments return 0.0 with err 1. As 0.0 is also the right answer for x = 1,
  // a caller can tell the two apart only by err.
  for (double bad : {0.0, -1.5}) {
    EXPECT_EQ(KRODChiSquareResult::loggamma(bad, err), 0.0);
    EXPECT_EQ(err, 1);
  }
  // ln Gamma(x) is about x (ln x - 1), which for 1e306 comes to about 7e308 and exceeds the
  // largest double, 1.8e308. This overflow has its own code, 2.
  EXPECT_EQ(KRODChiSquareResult::loggamma(1e306, err), 0.0);
  EXPECT_EQ(err, 2);
}

// erff returns the complement, not the error function itself: it falls from 2 at far negative
// arguments through 1 at zero towards 0.
TEST(ChiSquareFunctions, ComplementaryErrorFunctionMatchesHighPrecisionValues) {
  const struct {
    double x, erfc;
  } cases[] = {
      {-6.2, 2.0},
      {-3, 1.9999779095030014},
      {-1.5, 1.9661051464753107},
      {-0.5, 1.5204998778130465},
      {-0.01, 1.0112834155558496},
      {0, 1.0},
      {0.01, 0.98871658444415038},
      {0.3, 0.67137324054087257},
      {1, 0.15729920705028513},
      {2.5, 0.00040695201744495894},
      {3.75, 1.1372725656979665e-7},
      {5, 1.5374597944280349e-12},
      {7.5, 2.7766493860305691e-26},
      {9, 4.1370317465138102e-37},
      {11, 1.4408661379436947e-54},
      {12.9, 2.3366592586954435e-74},
  };
  for (const auto& c : cases) {
    // The tolerance scales with the expected value. An absolute 1e-13 would accept a plain 0 from
    // x = 7.5 on, where the values run from 2.8e-26 down to 2.3e-74.
    EXPECT_NEAR(KRODChiSquareResult::erff(c.x), c.erfc, 1e-13 * c.erfc) << c.x;
  }
  // In the far tails the result is exact. 12.9 still gives 2.3e-74 but 13.0 gives 0, and at -6.25
  // the missing part, about 1e-18, is too small to show next to 2.
  EXPECT_EQ(KRODChiSquareResult::erff(13.0), 0.0);
  EXPECT_EQ(KRODChiSquareResult::erff(-6.25), 2.0);
  EXPECT_DOUBLE_EQ(KRODChiSquareResult::norpcum(0.0), 0.5);
  EXPECT_NEAR(KRODChiSquareResult::norpcum(1.959963984540054), 0.975, 1e-14);
}

TEST(ChiSquareFunctions, DistributionFunctionMatchesHighPrecisionValues) {
  // p is the lower tail, so 3.84 with one degree of freedom gives 0.95. Two degrees of freedom
  // have the closed form 1 - exp(-x/2), which for x = 2 is 1 - 1/e. Each case carries its own
  // tolerance because the methods differ in accuracy, from 1e-15 for that even case to 1e-5 for
  // the normal approximation.
  const struct {
    double x;
    long df;
    double p, tolerance;
  } cases[] = {
      {3.841458820694124, 1, 0.95, 1e-9},            // odd, series
      {11.070497693516351, 5, 0.95, 1e-8},           // odd, x above 10
      {2.0, 2, 1 - std::exp(-1.0), 1e-15},           // even
      {0.5, 1, 0.52049987781304654, 1e-9},
      {5, 3, 0.82820285570326686, 1e-9},
      {9.5, 7, 0.78127814887684279, 1e-9},
      {25, 9, 0.99702881951408238, 1e-8},
      {18, 12, 0.88430947915894226, 1e-12},
      {40, 30, 0.89513571889201533, 1e-12},
      {1100, 1001, 0.98455079746026323, 1e-5},       // normal approximation
      // Cut-offs: the value is then exactly 0 or 1, without error.
      {50, 1, 1.0, 0.0},
      {0.5, 30, 0.0, 0.0},
      {2500, 10, 1.0, 0.0},
      {1e-7, 4, 0.0, 0.0},
      {2e6, 5000, 1.0, 0.0},
  };
  for (const auto& c : cases) {
    // Set anew for each case, so every path through chipcum, the cut-offs included, has to clear
    // err itself. With a tolerance of 0.0 the check below asks for exact equality.
    long err = 7;
    EXPECT_NEAR(KRODChiSquareResult::chipcum(c.x, c.df, err), c.p, c.tolerance)
        << c.x << " " << c.df;
    EXPECT_EQ(err, 0) << c.x << " " << c.df;
  }
}

// ---- tables filled directly --------------------------------------------------

long countOfRows(const KRODChiSquareResult& r) {
  // A name array that was not made counts as zero rows, so a table without any can be compared
  // like the others.
  return r.partitionNames != nullptr ? r.partitionNames->numberOfElements() : 0;
}

long countOfColumns(const KRODChiSquareResult& r) {
  return r.occuringValues != nullptr ? r.occuringValues->numberOfElements() : 0;
}

// One table and what computeChiSquareTest must make of it. A row may hold more cells than there
// are labels. When rc is not 0 the figures from statistic to below5 are not compared, but
// usedColumns and rowsLeft still are.
struct Table {
  const char* what;
  std::vector<std::vector<long>> rows;
  std::vector<const char*> columns;
  short rc;
  double statistic;  // with degrees of freedom and 1 - P from 50-digit arithmetic
  long df;
  double probability;
  // below5 includes the cells counted in below1. Row sums 31 and 26 with column sums 1, 1 and 55
  // of 57 give four expected values of 0.54 or 0.46, hence 4 and 4, and the table is not reliable.
  // The table with the empty column has all six values below 5 but none below 1 and stays
  // reliable.
  long reliable, below1, below5;
  std::vector<const char*> usedColumns;  // the labels left
  long rowsLeft;
};

class ChiSquareTableTest : public ::testing::Test {
 protected:
  // Fills result with field "f", the column labels and rows "r0", "r1",
  // ...; the rows stay with the test.
  void fill(KRODChiSquareResult& result, const std::vector<std::vector<long>>& rows,
            const std::vector<const char*>& columns) {
    // Clears what an earlier table left, so that one result object can be filled repeatedly
    // without old labels or rows remaining.
    result.reinit();
    result.setFieldName("f");
    for (size_t j = 0; j < columns.size(); ++j) {
      // The label is a fresh heap copy to which the test keeps no pointer, unlike the row arrays,
      // which are only lent.
      result.setOccuringValue(static_cast<long>(j), kroNewStr(columns[j]), 2);
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      auto row = std::make_unique<KROArray<long>>(0, 2);
      for (long v : rows[r]) row->addAsLast(v);
      const std::string name = "r" + std::to_string(r);
      result.setRowOfContingencyTable(static_cast<long>(r), row.get(), kroNewStr(name.c_str()), 2);
      // Moving the unique_ptr does not move the array, so the raw pointer given to the result
      // stays valid, also when rows_ grows. The arrays live until the fixture goes, which is after
      // a test's local result.
      rows_.push_back(std::move(row));
    }
  }

  KROTestMessages msgs;
  std::vector<std::unique_ptr<KROArray<long>>> rows_;
};

TEST_F(ChiSquareTableTest, StatisticDegreesOfFreedomAndProbability) {
  // In the first table every expected value is 50 * 50 / 100 = 25, so the statistic is 4 * 18 * 18
  // / 25 = 51.84. Empty rows and columns leave before the degrees of freedom are counted: two rows
  // and four columns, one of them empty, give (2 - 1) * (3 - 1) = 2.
  const Table tables[] = {
      {"strongly significant", {{43, 7}, {7, 43}}, {"a", "b"}, 0,
       51.84, 1, 0.0, 1, 0, 0, {"a", "b"}, 2},
      {"3 x 3", {{10, 20, 30}, {20, 15, 5}, {5, 5, 10}}, {"a", "b", "c"}, 0,
       19.910714285714286, 4, 0.00052007965811342463, 1, 0, 0, {"a", "b", "c"}, 3},
      {"an empty column leaves", {{3, 0, 7, 2}, {4, 0, 1, 6}}, {"a", "b", "c", "d"}, 0,
       6.6118777056277056, 2, 0.036664772847188397, 1, 0, 6, {"a", "c", "d"}, 2},
      {"an empty row leaves", {{12, 8}, {0, 0}, {6, 14}}, {"a", "b"}, 0,
       3.6363636363636364, 1, 0.056530277167404223, 1, 0, 0, {"a", "b"}, 2},
      {"expected values below 5", {{1, 2, 30}, {2, 1, 25}}, {"a", "b", "c"}, 0,
       0.71618785255148892, 2, 0.69900741675968265, 1, 0, 4, {"a", "b", "c"}, 2},
      {"expected values below 1: valid, not reliable", {{0, 1, 30}, {1, 0, 25}},
       {"a", "b", "c"}, 0, 2.0315813219039025, 2, 0.36211600562946741, 0, 4, 4,
       {"a", "b", "c"}, 2},
      {"identical rows", {{5, 10}, {5, 10}}, {"a", "b"}, 0, 0.0, 1, 1.0, 1, 0, 0, {"a", "b"}, 2},
      {"one row", {{5, 10}}, {"a", "b"}, -2, 0.0, 0, 0.0, 0, 0, 0, {"a", "b"}, 1},
      {"one row left", {{5, 10}, {0, 0}}, {"a", "b"}, -2, 0.0, 0, 0.0, 0, 0, 0, {"a", "b"}, 1},
      {"no columns", {{5}, {6}}, {}, -2, 0.0, 0, 0.0, 0, 0, 0, {}, 2},
      {"one column left", {{5, 0}, {6, 0}}, {"a", "b"}, -2, 0.0, 0, 0.0, 0, 0, 0, {"a"}, 2},
      // Cells beyond the labels are no part of the table.
      {"cells beyond the labels", {{12, 8, 99}, {6, 14}}, {"a", "b"}, 0,
       3.6363636363636364, 1, 0.056530277167404223, 1, 0, 0, {"a", "b"}, 2},
  };
  KRODChiSquareResult result;
  for (const Table& t : tables) {
    SCOPED_TRACE(t.what);
    fill(result, t.rows, t.columns);
    EXPECT_EQ(result.computeChiSquareTest("R"), t.rc);
    EXPECT_EQ(result.isValid, t.rc == 0 ? 1 : 0);
    // The shrinking is checked for failed tests too: "one column left" gives -2 and has still lost
    // column b. Without any column both rows stay, although none of their cells counts.
    EXPECT_EQ(countOfRows(result), t.rowsLeft);
    ASSERT_EQ(countOfColumns(result), static_cast<long>(t.usedColumns.size()));
    for (size_t j = 0; j < t.usedColumns.size(); ++j) {
      EXPECT_STREQ(result.getOccuringValue(static_cast<long>(j)), t.usedColumns[j]);
    }
    if (t.rc != 0) continue;
    // The bound is relative, so identical rows, whose statistic is 0, must give exactly 0. The
    // probability has an absolute bound because chipcum is itself approximate for odd degrees of
    // freedom.
    EXPECT_NEAR(result.chiSquareStatistic, t.statistic, 1e-12 * t.statistic);
    EXPECT_EQ(result.degreeOfFreedom, t.df);
    EXPECT_NEAR(result.probability, t.probability, 1e-8);
    EXPECT_EQ(result.isReliable, t.reliable);
    EXPECT_EQ(result.nbExpectedBelow1, t.below1);
    EXPECT_EQ(result.nbExpectedBelow5, t.below5);
  }
  // Too small tables are reported only when tracing.
  EXPECT_TRUE(KROTestMessages::numbers(msgs.take()).empty());
}

TEST_F(ChiSquareTableTest, GettersReadThroughTheUsedColumns) {
  KRODChiSquareResult result;
  // Row r1 and column b are empty, so the indexes close up: row 1 is then r2 and column 1 is c. A
  // getter using the original column number would find b at (1, 1) and give 0 instead of 1.
  fill(result, {{3, 0, 7, 2}, {0, 0, 0, 0}, {4, 0, 1, 6}}, {"a", "b", "c", "d"});
  ASSERT_EQ(result.computeChiSquareTest("R"), 0);
  EXPECT_STREQ(result.getPartitionName(0), "r0");
  EXPECT_STREQ(result.getPartitionName(1), "r2");
  EXPECT_EQ(result.getPartitionName(2), nullptr);
  EXPECT_EQ(result.getContingencyTable(1, 1), 1);  // row r2, column c
  EXPECT_EQ(result.getContingencyTable(1, 2), 6);
  // A row outside the table reads as 0, which a caller cannot tell from an empty cell.
  EXPECT_EQ(result.getContingencyTable(5, 0), 0);
  // Row r2 adds up to 4 + 1 + 6 = 11 and column c to 7 + 1 = 8; with the 12 of row r0 the total is
  // 23.
  EXPECT_EQ(result.getRowSum(1), 11);
  EXPECT_EQ(result.getColumnSum(1), 8);
  EXPECT_EQ(result.total, 23);
  EXPECT_DOUBLE_EQ(result.getExpectedValue(1, 1), 11.0 * 8.0 / 23.0);
}

TEST_F(ChiSquareTableTest, TooSmallTablesAreReportedWhenTracing) {
  // The trace level is static and outlives this test, so it must go back to 0, or tests that
  // expect silence for small tables would see messages. Only EXPECT checks stand in between, so
  // the reset is reached even when one fails.
  KROMsg::cvTraceLevel = 1;
  KRODChiSquareResult result;
  fill(result, {{5, 10}}, {"a", "b"});
  EXPECT_EQ(result.computeChiSquareTest("R"), -2);
  fill(result, {{5, 0}, {6, 0}}, {"a", "b"});
  EXPECT_EQ(result.computeChiSquareTest("R"), -2);
  fill(result, {{5}, {6}}, {});
  EXPECT_EQ(result.computeChiSquareTest("R"), -2);
  KROMsg::cvTraceLevel = 0;
  const std::string text = msgs.take();
  // The first table fails for its rows (2174), the other two for their columns (2175). The text is
  // taken once and kept, because taking it empties the collector and the searches below need the
  // same text.
  EXPECT_EQ(KROTestMessages::numbers(text), (Numbers{2174, 2175, 2175}));
  EXPECT_NE(text.find("f of result R: 1 rows"), std::string::npos) << text;
  EXPECT_NE(text.find("f of result R: 1 usable"), std::string::npos) << text;
  EXPECT_NE(text.find("f of result R: 0 usable"), std::string::npos) << text;
}

TEST_F(ChiSquareTableTest, ReportsEqualTheGoldenFiles) {
  KRODChiSquareResult result;
  fill(result, {{43, 7}, {7, 43}}, {"red", "blue"});
  result.setFieldName("colour");
  // replaceAtPosition hands back the pointer it replaced, and the caller must free it; otherwise
  // the name set by fill would leak.
  delete[] result.partitionNames->replaceAtPosition(0, kroNewStr("young"));
  delete[] result.partitionNames->replaceAtPosition(1, kroNewStr("old"));
  ASSERT_EQ(result.computeChiSquareTest("R"), 0);
  std::ostringstream out;
  out << result;
  EXPECT_EQ(out.str(), readFile(KRO_TEST_DATA_DIR "/results/chisquare_report.txt"));
  // A new stream has precision 6, so 15 shows that printing leaves its own precision set on the
  // caller's stream.
  EXPECT_EQ(out.precision(), 15);

  // Column z is empty and leaves. What remains has four expected values below 1, so the test
  // succeeds but is marked unreliable.
  fill(result, {{0, 1, 0, 30}, {1, 0, 0, 25}}, {"a", "b", "z", "c"});
  result.setFieldName("colour");
  delete[] result.partitionNames->replaceAtPosition(0, kroNewStr("young"));
  delete[] result.partitionNames->replaceAtPosition(1, kroNewStr("old"));
  ASSERT_EQ(result.computeChiSquareTest("R"), 0);
  std::ostringstream unreliable;
  unreliable << result;
  EXPECT_EQ(unreliable.str(),
            readFile(KRO_TEST_DATA_DIR "/results/chisquare_report_unreliable.txt"));

  // A failed test prints its header lines only.
  fill(result, {{5, 10}}, {"a", "b"});
  result.computeChiSquareTest("R");
  std::ostringstream failed;
  failed << result;
  EXPECT_EQ(lines(failed.str()).size(), 8u);
}

// ---- tests over the partitions of a result -----------------------------------

class ChiSquareResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    colour = fields.categorical("colour", {"red", "blue", "red"});
    age = fields.continuous("age", 4, 0, 100, {10, 30, 60, 90});
    // Both lists end with SetUp; the fields they point to live on in the fixture.
    auto n = kroListOf<KRONumericField*>({age});
    auto d = kroListOf<KROField*>({colour});
    ASSERT_EQ(result.initialize(n.get(), d.get(), nullptr, nullptr), 0);
    result.updateName("R");
  }

  // A partition that counted colour values by index and age values.
  KRODBasicPartition* partition(const char* name, std::vector<long> colourCounts,
                                std::vector<double> ages) {
    short rc = 0;
    // The constructor adds the partition to the result, which deletes it later, so the tests hold
    // plain pointers and must not free them.
    auto* p = new KRODBasicPartition(rc, name, &result);
    EXPECT_EQ(rc, 0);
    for (size_t i = 0; i < colourCounts.size(); ++i) {
      // Zero counts are skipped, so an empty list leaves the field's statistics untouched. The
      // index follows first occurrence in the field: 0 is red, 1 is blue.
      if (colourCounts[i] > 0) p->discreteStatistics->get(0)->update(static_cast<long>(i), 1, colourCounts[i]);
    }
    for (double a : ages) p->continuousStatistics->get(0)->update(a, 1, 1);
    return p;
  }

  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  KROTestMessages msgs;
  KROStatsFields fields;
  KROTestField* colour = nullptr;
  KRONumericField* age = nullptr;
  // Declared after fields and therefore destroyed before them, so the fields outlast the result
  // that refers to them.
  KRODBasicDescrStatsResult result;
};

TEST_F(ChiSquareResultTest, DiscreteFieldGivesOneRowPerCountingPartition) {
  partition("young", {43, 7}, {});
  partition("empty", {}, {});  // no records for the field: no row
  partition(nullptr, {7, 43}, {});
  KRODChiSquareResult chi;
  ASSERT_EQ(result.chiSquareTest("colour", chi), 0);
  EXPECT_STREQ(chi.fieldName, "colour");
  ASSERT_EQ(countOfRows(chi), 2);
  EXPECT_STREQ(chi.getPartitionName(0), "young");
  EXPECT_STREQ(chi.getPartitionName(1), "2");  // unnamed: its place in the list
  EXPECT_STREQ(chi.getOccuringValue(0), "red");
  EXPECT_STREQ(chi.getOccuringValue(1), "blue");
  EXPECT_NEAR(chi.chiSquareStatistic, 51.84, 1e-12);
  EXPECT_EQ(chi.degreeOfFreedom, 1);
  EXPECT_EQ(chi.isValid, 1);
  EXPECT_EQ(chi.isReliable, 1);
  EXPECT_EQ(chi.probability, 0.0);
}

TEST_F(ChiSquareResultTest, NumericFieldHasOneColumnPerBucket) {
  // age buckets: 0 below 0, 1..4 of width 25, 5 from 100 on; the field
  // counted up to bucket 4.
  partition("a", {1}, {10, 20, 30, 60});
  // Partition a has 10 and 20 in bucket 1, 30 in bucket 2 and 60 in bucket 3; b has 60 in bucket 3
  // and the rest in bucket 4. The rows are thus 2 1 1 0 and 0 0 1 3.
  partition("b", {1}, {80, 90, 95, 60});
  KRODChiSquareResult chi;
  ASSERT_EQ(result.chiSquareTest("age", chi), 0);
  // Bucket 0 is empty everywhere and goes.
  ASSERT_EQ(countOfColumns(chi), 4);
  EXPECT_STREQ(chi.getOccuringValue(0), "[0.000000, 25.000000)");
  EXPECT_STREQ(chi.getOccuringValue(3), "[75.000000, 100.000000)");
  EXPECT_EQ(chi.getContingencyTable(0, 0), 2);
  EXPECT_EQ(chi.getContingencyTable(1, 3), 3);
  EXPECT_EQ(chi.degreeOfFreedom, 3);
  EXPECT_EQ(chi.total, 8);
}

TEST_F(ChiSquareResultTest, HashedHistogramColumnsFollowTheBuckets) {
  // More than 42 buckets: each histogram numbers its slots in the order its
  // buckets first occur, so a column must be matched by bucket.
  KRONumericField* wide = fields.continuous("wide", 50, 0, 50, {45, 5, 25});
  KRODBasicDescrStatsResult r;
  auto n = kroListOf<KRONumericField*>({wide});
  ASSERT_EQ(r.initialize(n.get(), nullptr, nullptr, nullptr), 0);
  // Makes sure the field really has a hashed histogram; otherwise the test could pass without
  // touching that path.
  ASSERT_NE(wide->continuousStatistics->sparseBuckets, nullptr);
  short rc = 0;
  auto* a = new KRODBasicPartition(rc, "a", &r);
  auto* b = new KRODBasicPartition(rc, "b", &r);
  for (double v : {5.5, 5.5, 45.5}) a->continuousStatistics->get(0)->update(v, 1, 1);
  // Here slot 0 stands for bucket 25 and in partition a for bucket 5, so matching by slot would
  // add different buckets into one column. The columns come out in ascending order, although the
  // field itself met 45 first.
  for (double v : {25.5, 45.5, 45.5, 45.5}) b->continuousStatistics->get(0)->update(v, 1, 1);
  KRODChiSquareResult chi;
  ASSERT_EQ(r.chiSquareTest("wide", chi), 0);
  ASSERT_EQ(countOfColumns(chi), 3);
  EXPECT_STREQ(chi.getOccuringValue(0), "[5.000000, 6.000000)");
  EXPECT_STREQ(chi.getOccuringValue(1), "[25.000000, 26.000000)");
  EXPECT_STREQ(chi.getOccuringValue(2), "[45.000000, 46.000000)");
  const long expected[2][3] = {{2, 0, 1}, {0, 1, 3}};
  for (long row = 0; row < 2; ++row) {
    for (long col = 0; col < 3; ++col) {
      EXPECT_EQ(chi.getContingencyTable(row, col), expected[row][col]) << row << " " << col;
    }
  }
}

TEST_F(ChiSquareResultTest, FiguresOutliveThePartitions) {
  auto* r = new KRODBasicDescrStatsResult;
  auto n = kroListOf<KRONumericField*>({age});
  auto d = kroListOf<KROField*>({colour});
  ASSERT_EQ(r->initialize(n.get(), d.get(), nullptr, nullptr), 0);
  short rc = 0;
  auto* young = new KRODBasicPartition(rc, "young", r);
  auto* old = new KRODBasicPartition(rc, "old", r);
  young->discreteStatistics->get(0)->update(0, 1, 43);
  young->discreteStatistics->get(0)->update(1, 1, 7);
  old->discreteStatistics->get(0)->update(0, 1, 7);
  old->discreteStatistics->get(0)->update(1, 1, 43);
  KRODChiSquareResult chi;
  ASSERT_EQ(r->chiSquareTest("colour", chi), 0);
  std::ostringstream before;
  before << chi;
  // chi must hold copies of its names and counts by now. Pointers into the partitions would dangle
  // in the second print and in the getter below.
  delete r;  // the partitions and their statistics go
  std::ostringstream after;
  after << chi;
  EXPECT_EQ(after.str(), before.str());
  EXPECT_EQ(after.str(), readFile(KRO_TEST_DATA_DIR "/results/chisquare_report.txt"));
  EXPECT_EQ(chi.getContingencyTable(1, 1), 43);
}

TEST_F(ChiSquareResultTest, BadNamesAndSinglePartitions) {
  KRODChiSquareResult chi;
  EXPECT_EQ(result.chiSquareTest(nullptr, chi), -2);
  EXPECT_EQ(result.chiSquareTest("height", chi), -2);
  EXPECT_EQ(reported(), (Numbers{2170, 2118}));

  partition("only", {3, 4}, {10});
  EXPECT_EQ(result.numberOfChiSquareResults(), 0);
  // With a single partition there is nothing to compare, so the cursor ends at once and leaves rc
  // as it was; 9 shows that it was not written.
  short rc = 9;
  EXPECT_EQ(result.getFirstChiSquareResult(rc, chi), 0);
  EXPECT_EQ(rc, 9);
  EXPECT_EQ(result.chiSquareTest("colour", chi), -2);
  EXPECT_TRUE(reported().empty());
  KROMsg::cvTraceLevel = 1;
  EXPECT_EQ(result.chiSquareTest("colour", chi), -2);
  KROMsg::cvTraceLevel = 0;
  EXPECT_EQ(reported(), Numbers{2174});
}

TEST_F(ChiSquareResultTest, CursorTestsNumericFieldsThenDiscreteOnes) {
  KRODChiSquareResult chi;
  partition("a", {3, 4}, {10, 60});
  // Counts are taken when the cursor starts, so a partition added after a
  // first look is seen.
  EXPECT_EQ(result.numberOfChiSquareResults(), 0);
  partition("b", {4, 3}, {30, 90});
  EXPECT_EQ(result.numberOfChiSquareResults(), 2);

  std::vector<std::string> tested;
  short rc = 9;
  // The cursor returns 1 while it has filled chi and 0 at the end, and each step replaces the
  // previous test in the same chi, so the field name is copied out inside the loop.
  for (int more = result.getFirstChiSquareResult(rc, chi); more == 1;
       more = result.getNextChiSquareResult(rc, chi)) {
    EXPECT_EQ(rc, 0);
    tested.push_back(chi.fieldName);
  }
  EXPECT_EQ(tested, (std::vector<std::string>{"age", "colour"}));
  EXPECT_EQ(result.getNextChiSquareResult(rc, chi), 0);
}

}  // namespace
