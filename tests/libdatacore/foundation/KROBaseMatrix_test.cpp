#include "libdatacore/foundation/KROBaseMatrix.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "libdatacore/foundation/KROMatrix.h"
#include "libdatacore/foundation/KROMatrix0.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

class KROBaseMatrixTest : public ::testing::Test {
 protected:
  // The text readers report the end of input; keep that off the test output.
  void SetUp() override { KROMsg::init(KRO_TEST_CATALOG, "/dev/null"); }
  void TearDown() override { KROMsg::exit(); }
};

TEST_F(KROBaseMatrixTest, NumbersRoundTripThroughTheTextForm) {
  long rc = -1;
  KROMatrix<double> m(rc, 2, 3, 0.0, 0);
  ASSERT_EQ(0, rc);
  double v = 0.5;
  for (long r = 1; r <= 2; ++r)
    for (long c = 1; c <= 3; ++c) EXPECT_EQ(0, m.setValue(r, c, v += 1));
  std::ostringstream out;
  m.save(out);
  EXPECT_EQ("2 3 0\n1.5 2.5 3.5 4.5 5.5 6.5\n", out.str());

  std::istringstream in(out.str() + "after\n");
  KROMatrix<double> back(rc, in);
  ASSERT_EQ(0, rc);
  EXPECT_EQ(2, back.getNbRows());
  EXPECT_EQ(3, back.getNbColumns());
  EXPECT_EQ(0, back.isSymmetrical());
  EXPECT_EQ(4.5, back.getValue(2, 1));
  std::string next;
  std::getline(in, next);
  EXPECT_EQ("after", next);  // the line end after the cells is consumed

  // Cells may be spread over lines: any white space separates numbers.
  std::istringstream spread("2 2   1 \n7\n8 8\n9\n");
  KROMatrix0<long> l;
  EXPECT_EQ(0, l.load(spread));
  EXPECT_EQ(1, l.isSymmetrical());
  EXPECT_EQ(9, l.getValue(1, 1));
}

TEST_F(KROBaseMatrixTest, IndexBaseSymmetryAndDefaults) {
  long rc = -1;
  KROMatrix<long> one(rc, 3, 3, 7, 1);
  KROMatrix0<long> zero(rc, 3, 3, 7, 1);
  EXPECT_EQ(1032, one.setValue(0, 1, 5));
  EXPECT_EQ(1033, one.setValue(1, 4, 5));
  EXPECT_EQ(0, zero.setValue(0, 1, 5));
  EXPECT_EQ(5, zero.getValue(1, 0));  // mirror cell
  EXPECT_EQ(0, one.setValue(1, 2, 4));
  EXPECT_EQ(4, one.getValue(2, 1));
  EXPECT_EQ(7, one.getValue(0, 0));  // outside: the default
  EXPECT_EQ(7, zero.getValue(3, 0));

  KROMatrix<long> copy(one);
  KROMatrix<long> assigned;
  assigned = one;
  one.setValue(1, 2, 9);
  EXPECT_EQ(4, copy.getValue(2, 1));
  EXPECT_EQ(4, assigned.getValue(1, 2));
}

TEST_F(KROBaseMatrixTest, BadDimensionsLeaveAnEmptyMatrix) {
  struct Case {
    long rows, cols;
    int sym;
    long rc;
  } cases[] = {{0, 3, 0, 1030}, {2, -1, 0, 1031}, {2, 3, 1, 1034}, {LONG_MAX / 2, 3, 0, 1003}};
  for (const Case& c : cases) {
    long rc = 0;
    KROMatrix<double> m(rc, c.rows, c.cols, 2.5, c.sym);
    EXPECT_EQ(c.rc, rc) << c.rows << "x" << c.cols;
    EXPECT_EQ(0, m.getNbRows());
    EXPECT_EQ(0, m.getNbColumns());
    EXPECT_EQ(2.5, m.getValue(1, 1));
    EXPECT_EQ(1032, m.setValue(1, 1, 1.0));
  }
}

TEST_F(KROBaseMatrixTest, TextFormHeadersAreCheckedBeforeAllocating) {
  struct Case {
    const char* text;
    long rc;
  } cases[] = {
      {"0 3 0\n", 1030},
      {"x 3 0\n", 1030},
      {"2 0 0\n1 2\n", 1031},
      {"2 3 1\n1 2 3 4 5 6\n", 1034},
      {"4611686018427387904 4 0\n1 2\n", 1003},  // the product overflows
      {"100000000 100000000 0\n1 2 3\n", 1003},  // far more cells than the input holds
      {"2 2 0\n1 2 x 4\n", 1003},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    KROMatrix<double> m;
    EXPECT_EQ(c.rc, m.load(in)) << c.text;
    EXPECT_EQ(0, m.getNbRows()) << c.text;
  }
  std::istringstream texts("1000000 1000000 0\nonly\ntwo\n");
  KROMatrix<char*> t;
  EXPECT_EQ(1003, t.load(texts));  // texts read before the end are freed
}

TEST_F(KROBaseMatrixTest, TextCellsOnePerLine) {
  std::istringstream in("2 2 0\nnorth east\n\n  south\nwest\n");
  KROMatrix<char*> m;
  ASSERT_EQ(0, m.load(in));
  EXPECT_STREQ("north east", m.getValue(1, 1));
  EXPECT_STREQ("", m.getValue(1, 2));
  EXPECT_STREQ("  south", m.getValue(2, 1));
  EXPECT_EQ(nullptr, m.getValue(3, 1));
  std::ostringstream out;
  m.save(out);
  EXPECT_EQ("2 2 0\nnorth east\n\n  south\nwest\n", out.str());
  for (long r = 1; r <= 2; ++r)
    for (long c = 1; c <= 2; ++c) delete[] m.getValue(r, c);

  std::istringstream in2(out.str());
  long rc = -1;
  KROMatrix0<IString> s(rc, in2);
  ASSERT_EQ(0, rc);
  EXPECT_STREQ("west", s.getValue(1, 1).c_str());
  KROMatrix0<IString> copy(s);
  s.setValue(1, 1, IString("changed"));
  EXPECT_STREQ("west", copy.getValue(1, 1).c_str());
}

TEST_F(KROBaseMatrixTest, PrintShowsFourDecimals) {
  long rc = -1;
  KROMatrix<double> m(rc, 1, 2, 0.25, 0);
  testing::internal::CaptureStdout();
  m.print();
  EXPECT_EQ("\nA matrix of order 1 x 2 :\n\n0.2500\t0.2500\t\n", testing::internal::GetCapturedStdout());
}

}  // namespace
