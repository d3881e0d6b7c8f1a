/*
 * Checks sparse symmetric and non-symmetric matrices, first through direct cell edits and then
 * through the PMML Matrix element. Edits move a matrix between storage states: defaults alone, a
 * diagonal array, a sorted cell list, both of these, or full storage once a size threshold is
 * reached. Random edits are mirrored into a dense model, which is compared with the matrix cell by
 * cell before the cell list itself is checked. The XML tests share a fixture that writes a matrix
 * to a string and parses text into a member document, from which loadXML fills a matrix of the
 * right size.
 */
#include "libdatacore/foundation/KRODMatrix.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KRODNonSymmMatrix.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/foundation/KRODSymmMatrix.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUXMLostream.h"

namespace {

// Checks the invariants of the sparse storage: the list is sorted by
// (row, col), holds no default value and, in state 2, no diagonal cell; the
// slots past the count are vacant; a symmetric list is in the lower triangle.
template <class T>
void expectSoundList(KRODMatrix<T>& m) {
  // The two list states are the ones that may hold records; in each other state the count has to
  // be 0, so stale records left behind by a conversion show up here.
  KROMATTYPE s = m.getState();
  if (s != KRO_MAT_DIAGONAL_CELLS && s != KRO_MAT_CELLS) {
    EXPECT_EQ(0, m.getCellCount());
    return;
  }
  const auto* cells = m.getCells();
  for (long i = 0; i < m.getCellCount(); ++i) {
    const auto& c = cells[i];
    if (i > 0) {
      const auto& p = cells[i - 1];
      // The comparison is strict, so it rules out two records for the same cell as well as a wrong
      // order.
      EXPECT_TRUE(p.row < c.row || (p.row == c.row && p.col < c.col));
    }
    // Cells (r, r) count as diagonal in a square matrix. In a 4 x 5 matrix they are held against
    // the off-diagonal default instead.
    bool diag = c.row == c.col && m.getNbRows() == m.getNbCols();
    EXPECT_NE(diag ? m.getDiagDefault() : m.getOffDiagDefault(), c.value);
    if (s == KRO_MAT_DIAGONAL_CELLS) {
      EXPECT_NE(c.row, c.col);
    }
    if (m.isSymmetric()) {
      EXPECT_GE(c.row, c.col);
    }
  }
}

// A plain dense model of a matrix for comparison.
struct Model {
  // The model starts from the same defaults as the matrices under test: 1 on the diagonal of a
  // square matrix and 0 in each other cell.
  long rows, cols;
  bool symm;
  std::vector<double> v;
  Model(long r, long c, bool s) : rows(r), cols(c), symm(s), v(r * c, 0.0) {
    for (long i = 0; i < r && i < c; ++i)
      if (r == c) v[i * c + i] = 1.0;
  }
  // A symmetric model stores both mirror cells, so it has to be square. With 3 columns, set(2, 1,
  // x) writes v[7] and v[5].
  void set(long r, long c, double x) {
    v[r * cols + c] = x;
    if (symm) v[c * cols + r] = x;
  }
  double get(long r, long c) const { return v[r * cols + c]; }
};

// ASSERT_EQ leaves this helper at the first differing cell, which skips the list check but does
// not stop the calling test. The text in what therefore has to identify the step that failed.
template <class M>
void expectSameCells(M& m, const Model& model, const std::string& what) {
  for (long r = 0; r < model.rows; ++r)
    for (long c = 0; c < model.cols; ++c) ASSERT_EQ(model.get(r, c), m.getElement(r, c)) << what << " (" << r << "," << c << ")";
  expectSoundList(m);
}

// The thresholds expected here equal a third, rounded down, of the cells full storage would hold:
// 3 / 3 = 1 for the symmetric 2 x 2 matrix, 55 / 3 = 18 for the symmetric 10 x 10 one and 9 / 3 =
// 3 for the full 3 x 3 one. A matrix turns to full storage when its stored cells reach that
// number.
TEST(KRODMatrix, StorageStatesFollowTheThreshold) {
  KRODSymmMatrix<double> two(2);
  EXPECT_EQ(1, two.calcThreshold());
  // One cell already reaches the threshold of 1, so the matrix goes from defaults to full storage
  // without passing through a list.
  two.setElement(1, 0, 0.5);
  EXPECT_EQ(KRO_MAT_FULL_SYMMETRIC, two.getState());
  EXPECT_EQ(0.5, two.getElement(0, 1));

  KRODSymmMatrix<double> three(3);
  three.setElement(0, 0, 1.0);  // a default changes nothing
  EXPECT_EQ(KRO_MAT_DEFAULTS, three.getState());
  three.setElement(2, 1, 0.5);
  EXPECT_EQ(KRO_MAT_CELLS, three.getState());
  ASSERT_EQ(1, three.getCellCount());
  EXPECT_EQ(2, three.getCells()[0].row);
  EXPECT_EQ(1, three.getCells()[0].col);
  // A symmetric matrix orders the indices to row >= column, so (1, 2) addresses the record of (2,
  // 1). The count stays 1 and the value is overwritten.
  three.setElement(1, 2, 0.7);  // the same cell once ordered
  EXPECT_EQ(1, three.getCellCount());
  EXPECT_EQ(0.7, three.getElement(2, 1));
  // Writing the default removes the record, and a list that becomes empty takes the matrix back to
  // the defaults state.
  three.setElement(1, 2, 0.0);
  EXPECT_EQ(KRO_MAT_DEFAULTS, three.getState());

  KRODSymmMatrix<double> five(5);
  five.setElement(1, 1, 3.0);
  EXPECT_EQ(KRO_MAT_DIAGONAL, five.getState());
  EXPECT_EQ(1.0, five.getElement(3, 3));
  // The diagonal array behaves differently from the list: it stays in place even when its last
  // non-default value goes back to 1.
  five.setElement(1, 1, 1.0);
  EXPECT_EQ(KRO_MAT_DIAGONAL, five.getState());

  // 10 x 10, threshold 18: the diagonal array and up to 7 listed cells.
  KRODSymmMatrix<double> ten(10);
  EXPECT_EQ(18, ten.calcThreshold());
  ten.setElement(4, 4, 2.0);
  // Fills (3, 1) to (9, 7) with 0.1 to 0.7. The 10 diagonal slots and 7 records make 17, one below
  // the threshold of 18.
  for (long k = 1; k <= 7; ++k) ten.setElement(k + 2, k, 0.1 * k);
  EXPECT_EQ(KRO_MAT_DIAGONAL_CELLS, ten.getState());
  EXPECT_EQ(7, ten.getCellCount());
  // The eighth record brings the sum to 10 + 8 = 18, which converts the matrix. The checks below
  // make sure that diagonal values, listed values and defaults were all carried over.
  ten.setElement(9, 0, 0.9);
  EXPECT_EQ(KRO_MAT_FULL_SYMMETRIC, ten.getState());
  EXPECT_EQ(2.0, ten.getElement(4, 4));
  // This is the mirror of (9, 7), set with k = 7. The product 0.1 * 7 is not exactly the double
  // 0.7, hence the tolerant comparison.
  EXPECT_DOUBLE_EQ(0.7, ten.getElement(7, 9));
  EXPECT_EQ(0.9, ten.getElement(0, 9));
  EXPECT_EQ(1.0, ten.getElement(5, 5));
  EXPECT_EQ(0.0, ten.getElement(8, 1));

  KRODNonSymmMatrix<double> full(3, 3);
  EXPECT_EQ(3, full.calcThreshold());
  // Cells (0, 1) and (1, 0) are separate here and take two records. The third cell reaches the
  // threshold of 3.
  full.setElement(0, 1, 4.0);
  full.setElement(1, 0, 5.0);
  EXPECT_EQ(KRO_MAT_CELLS, full.getState());
  full.setElement(2, 0, 6.0);
  EXPECT_EQ(KRO_MAT_FULL, full.getState());
  EXPECT_EQ(4.0, full.getElement(0, 1));
  EXPECT_EQ(5.0, full.getElement(1, 0));
}

// Random cell, row and diagonal settings agree with a plain dense model in
// every state the matrix passes through; copies agree too.
TEST(KRODMatrix, RandomEditsAgreeWithADenseModel) {
  // The fixed seed repeats the same edits on each run with a given standard library. The
  // distributions may draw other numbers with another library.
  std::mt19937 gen(11);
  for (int round = 0; round < 60; ++round) {
    // Sizes run from 3 to 11. Each third round is non-symmetric, and the odd ones among these get
    // one more column: round 3 gives 6 x 7.
    long n = 3 + round % 9;
    bool symm = round % 3 != 0;
    long cols = symm ? n : n + round % 2;  // some non-symmetric ones not square
    std::unique_ptr<KRODMatrix<double>> m;
    if (symm)
      m.reset(new KRODSymmMatrix<double>(n));
    else
      m.reset(new KRODNonSymmMatrix<double>(n, cols));
    Model model(n, cols, symm);
    std::uniform_int_distribution<long> row(0, n - 1), col(0, cols - 1);
    std::uniform_int_distribution<int> op(0, 19), val(0, 3);
    for (int step = 0; step < 40; ++step) {
      int o = op(gen);
      // Each val(gen) is a new draw. The values 0 and 1 come up often on purpose of coverage: they
      // are defaults, so records get removed as well as added.
      double x = val(gen) == 0 ? 0.0 : (val(gen) == 0 ? 1.0 : 0.25 * val(gen));
      if (o == 0) {
        // The array has the initial value 0 and receives n - 1 values, so position n - 1 lies past
        // its end and reads as 0. The model takes its values through d.get and follows the same
        // rule.
        KROArray<double> d(0.0, n);
        for (long i = 0; i < n - 1; ++i) d.addAsLast(i % 2 ? x : 1.0);  // the last reads as 0
        m->setDiagonal(d);
        for (long i = 0; i < n && i < cols; ++i) model.set(i, i, d.get(i));
      } else if (o == 1 && symm) {
        // Row r of the lower triangle has the r + 1 columns 0 to r, and setSymm gets exactly that
        // many values. The cast holds because symm chose the matrix type above.
        long r = row(gen);
        KROArray<double> vals(0.0, r + 1);
        for (long j = 0; j <= r; ++j) vals.addAsLast(val(gen) == 0 ? x : (j == r ? 1.0 : 0.0));
        static_cast<KRODSymmMatrix<double>*>(m.get())->setSymm(r, vals);
        for (long j = 0; j <= r; ++j) model.set(r, j, vals.get(j));
      } else {
        long r = row(gen), c = col(gen);
        m->setElement(r, c, x);
        model.set(r, c, x);
      }
      // Comparing after each step, not just at the end of a round, ties a failure to the single
      // edit that caused it.
      expectSameCells(*m, model, "round " + std::to_string(round) + " step " + std::to_string(step));
    }
    if (symm) {
      // The copy has to keep the storage state too, not just equal cell values.
      KRODSymmMatrix<double> copy(*static_cast<KRODSymmMatrix<double>*>(m.get()));
      EXPECT_EQ(m->getState(), copy.getState());
      expectSameCells(copy, model, "copy");
    }
  }
}

TEST(KRODMatrix, RowsOfNonDefaultCells) {
  KRODSymmMatrix<double> m(4);
  // Row 2 of the untouched matrix reads 0 0 1 0. Compared with 0 it differs at its diagonal cell
  // alone, so the list holds just index 2. The caller owns the returned array.
  std::unique_ptr<KROArray<long>> idx(m.getIndicesOfNonDefault(2));
  ASSERT_EQ(1, idx->numberOfElements());
  EXPECT_EQ(2, idx->get(0));
  m.setElement(0, 2, 0.5);
  m.setElement(3, 2, 0.5);
  // The second argument replaces the value to compare with. Row 2 now reads 0.5 0 1 0.5, so the
  // positions that differ from 0.5 are 1 and 2.
  idx.reset(m.getIndicesOfNonDefault(2, 0.5));
  ASSERT_EQ(2, idx->numberOfElements());
  EXPECT_EQ(1, idx->get(0));
  EXPECT_EQ(2, idx->get(1));
  EXPECT_EQ(0, idx->initValue());
}

// A value passed by reference into the matrix's own storage survives the
// storage conversion it causes (the sanitizer build would see a read of
// freed memory otherwise).
TEST(KRODMatrix, SettingAValueHeldByTheMatrixItself) {
  KRODSymmMatrix<double> m(9);  // threshold 15: the diagonal and 5 cells
  m.setElement(2, 2, 4.0);
  // Sets (1, 0) to (5, 4). With the 9 diagonal slots that makes 14 stored cells, so the next new
  // cell reaches 15 and converts the storage.
  for (long k = 0; k < 5; ++k) m.setElement(k + 1, k, 0.5);
  ASSERT_EQ(KRO_MAT_DIAGONAL_CELLS, m.getState());
  m.setElement(8, 0, m.getElement(2, 2));  // the diagonal array is freed here
  EXPECT_EQ(KRO_MAT_FULL_SYMMETRIC, m.getState());
  EXPECT_EQ(4.0, m.getElement(0, 8));
  m.setElement(7, 0, m.getElement(5, 4));  // full storage: a plain copy
  EXPECT_EQ(0.5, m.getElement(7, 0));

  KRODSymmMatrix<double> c(8);
  c.setElement(3, 1, 0.25);
  // The argument refers to the record of (3, 1), which may move when the list makes room for a
  // second one. The value has to be read before that happens.
  c.setElement(4, 1, c.getElement(3, 1));  // the list grows
  EXPECT_EQ(0.25, c.getElement(1, 4));
}

TEST(KRODMatrix, CopyOntoItselfAndBetweenSizes) {
  KRODSymmMatrix<double> m(4);
  m.setElement(3, 0, 0.5);
  // Copying a matrix onto itself must not clear the list before reading it.
  m.copyFrom(m);
  EXPECT_EQ(KRO_MAT_CELLS, m.getState());
  EXPECT_EQ(0.5, m.getElement(0, 3));
  KRODSymmMatrix<double> other(5);
  other.copyFrom(m);  // different dimensions: refused
  EXPECT_EQ(KRO_MAT_DEFAULTS, other.getState());

  KRODSymmMatrix<double> none(0);
  EXPECT_EQ(0, none.getNbRows());
  EXPECT_EQ(0, none.getNbCols());
}

// ---- PMML ------------------------------------------------------------------

class KRODMatrixXML : public ::testing::Test {
 protected:
  void SetUp() override { KROMsg::init(KRO_TEST_CATALOG, "/dev/null"); }
  void TearDown() override { KROMsg::exit(); }

  template <class M>
  static std::string save(M& m) {
    std::ostringstream s;
    {
      // The inner scope ends the XML stream before the string is taken, so nothing it may still
      // hold back is lost.
      KROUXMLostream out(s);
      m.saveXML(out);
    }
    return s.str();
  }

  // Parses text and hands out its root element.
  DOM_Node parse(const std::string& text) {
    // KRODMemData holds just a pointer and a length, so the text is kept in a member that outlives
    // the parse. A later call replaces both the text and the document.
    text_ = text;
    KRODMemData mem{reinterpret_cast<const unsigned char*>(text_.data()),
                    static_cast<unsigned int>(text_.size()), "matrix"};
    KROLangContext context;
    EXPECT_EQ(0, KRODOMDocument::parseDocument(mem, 0, &context, doc_));
    return doc_.getDOMDocumentElement();
  }

  template <class M>
  short load(M& m, const std::string& text) {
    DOM_Node root = parse(text);
    return m.loadXML(doc_, root);
  }

  std::string text_;
  KRODOMDocument doc_;
};

// Expects the exact text for each storage state, then reads it back and expects the same state and
// the same cells.
TEST_F(KRODMatrixXML, EveryStateWritesItsMatrixElementAndReadsBack) {
  KRODSymmMatrix<double> fresh(3);
  EXPECT_EQ("<Matrix kind=\"symmetric\" nbRows=\"3\" nbCols=\"3\" diagDefault=\"1\" offDiagDefault=\"0\"/>\n",
            save(fresh));

  // A diagonal is written as one Array with all its values, the defaults included. It therefore
  // needs no diagDefault, just the value for the other cells.
  KRODSymmMatrix<double> diag(3);
  diag.setElement(1, 1, 2.5);
  EXPECT_EQ("<Matrix kind=\"diagonal\" nbRows=\"3\" nbCols=\"3\" offDiagDefault=\"0\">"
            "<Array n=\"3\" type=\"real\"> 1 2.5 1</Array></Matrix>\n",
            save(diag));

  // With a diagonal array and a list, diagonal values that differ from the default are written as
  // MatCells ahead of the listed ones. The seven slots that still hold 1 are covered by
  // diagDefault.
  KRODSymmMatrix<double> both(8);
  both.setElement(2, 2, 3.0);
  both.setElement(5, 1, 0.5);
  EXPECT_EQ(KRO_MAT_DIAGONAL_CELLS, both.getState());
  EXPECT_EQ("<Matrix kind=\"symmetric\" nbRows=\"8\" nbCols=\"8\" diagDefault=\"1\" offDiagDefault=\"0\">"
            "<MatCell row=\"2\" col=\"2\">3</MatCell><MatCell row=\"5\" col=\"1\">0.5</MatCell></Matrix>\n",
            save(both));

  KRODSymmMatrix<double> cells(5);
  cells.setElement(3, 1, 0.25);
  EXPECT_EQ("<Matrix kind=\"symmetric\" nbRows=\"5\" nbCols=\"5\" diagDefault=\"1\" offDiagDefault=\"0\">"
            "<MatCell row=\"3\" col=\"1\">0.25</MatCell></Matrix>\n",
            save(cells));

  // The threshold for 3 x 3 is 6 / 3 = 2, so the second cell gives full storage. Its lower
  // triangle is written as rows of 1, 2 and 3 values, without any defaults.
  KRODSymmMatrix<double> tri(3);
  tri.setElement(1, 0, 0.5);
  tri.setElement(2, 1, 0.75);
  EXPECT_EQ(KRO_MAT_FULL_SYMMETRIC, tri.getState());
  EXPECT_EQ("<Matrix kind=\"symmetric\" nbRows=\"3\" nbCols=\"3\">"
            "<Array n=\"1\" type=\"real\"> 1</Array><Array n=\"2\" type=\"real\"> 0.5 1</Array>"
            "<Array n=\"3\" type=\"real\"> 0 0.75 1</Array></Matrix>\n",
            save(tri));

  // Two cells reach the threshold of 6 / 3 = 2, and both rows are written at full width.
  KRODNonSymmMatrix<double> full(2, 3);
  full.setElement(0, 2, 4.0);
  full.setElement(1, 0, 5.0);
  EXPECT_EQ(KRO_MAT_FULL, full.getState());
  EXPECT_EQ("<Matrix kind=\"any\" nbRows=\"2\" nbCols=\"3\">"
            "<Array n=\"3\" type=\"real\"> 0 0 4</Array><Array n=\"3\" type=\"real\"> 5 0 0</Array></Matrix>\n",
            save(full));

  // Each written element reads back into a fresh matrix of the same size.
  struct Back {
    KRODMatrix<double>* written;
    KRODMatrix<double>* fresh;
  };
  KRODSymmMatrix<double> b0(3), b1(3), b2(8), b3(5), b4(3);
  KRODNonSymmMatrix<double> b5(2, 3);
  // The fresh matrices need the sizes of the written ones, since loadXML refuses other dimensions.
  for (Back b : {Back{&fresh, &b0}, Back{&diag, &b1}, Back{&both, &b2}, Back{&cells, &b3}, Back{&tri, &b4},
                 Back{&full, &b5}}) {
    std::string text = save(*b.written);
    ASSERT_EQ(0, load(*b.fresh, text)) << text;
    EXPECT_EQ(b.written->getState(), b.fresh->getState()) << text;
    for (long r = 0; r < b.written->getNbRows(); ++r)
      for (long c = 0; c < b.written->getNbCols(); ++c)
        EXPECT_EQ(b.written->getElement(r, c), b.fresh->getElement(r, c)) << text;
  }
}

// A matrix that is not square has no diagonal cells: its sparse forms carry
// only the off-diagonal default, and (r, r) cells are ordinary cells.
TEST_F(KRODMatrixXML, MatricesThatAreNotSquareWriteNoDiagonalDefault) {
  KRODNonSymmMatrix<double> fresh(2, 3);
  KRODNonSymmMatrix<double> cells(4, 5);
  cells.setElement(0, 1, 0.5);
  KRODNonSymmMatrix<double> both(4, 5);
  // Cell (1, 1) goes to the diagonal array even though the matrix is not square. That is why it is
  // written before (0, 1), which comes first by row.
  both.setElement(1, 1, 2.0);
  both.setElement(0, 1, 0.5);
  KRODNonSymmMatrix<double> diag(5, 4);
  // The diagonal array has one slot per row. A 5 x 4 matrix writes five values although it has
  // just four (r, r) cells, and the fifth stays 0.
  diag.setElement(1, 1, 2.0);
  struct Case {
    KRODMatrix<double>* m;
    KROMATTYPE state;
    const char* text;
  } cases[] = {
      {&fresh, KRO_MAT_DEFAULTS, "<Matrix kind=\"any\" nbRows=\"2\" nbCols=\"3\" offDiagDefault=\"0\"/>\n"},
      {&cells, KRO_MAT_CELLS,
       "<Matrix kind=\"any\" nbRows=\"4\" nbCols=\"5\" offDiagDefault=\"0\">"
       "<MatCell row=\"0\" col=\"1\">0.5</MatCell></Matrix>\n"},
      {&both, KRO_MAT_DIAGONAL_CELLS,
       "<Matrix kind=\"any\" nbRows=\"4\" nbCols=\"5\" offDiagDefault=\"0\">"
       "<MatCell row=\"1\" col=\"1\">2</MatCell><MatCell row=\"0\" col=\"1\">0.5</MatCell></Matrix>\n"},
      {&diag, KRO_MAT_DIAGONAL,
       "<Matrix kind=\"diagonal\" nbRows=\"5\" nbCols=\"4\" offDiagDefault=\"0\">"
       "<Array n=\"5\" type=\"real\"> 0 2 0 0 0</Array></Matrix>\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.state, c.m->getState()) << c.text;
    EXPECT_EQ(c.text, save(*c.m));
    KRODNonSymmMatrix<double> back(c.m->getNbRows(), c.m->getNbCols());
    ASSERT_EQ(0, load(back, c.text)) << c.text;
    for (long r = 0; r < back.getNbRows(); ++r)
      for (long k = 0; k < back.getNbCols(); ++k) EXPECT_EQ(c.m->getElement(r, k), back.getElement(r, k)) << c.text;
  }
}

// Random matrices, square or not, in whatever state their edits lead to,
// read back cell for cell.
TEST_F(KRODMatrixXML, RandomMatricesReadBack) {
  std::mt19937 gen(5);
  for (int round = 0; round < 40; ++round) {
    bool symm = round % 2 == 0;
    // Non-symmetric matrices get one column less, the same number or one more than rows. Round 3
    // gives 5 x 4 and round 5 gives 2 x 3. As rows is at least 2, cols stays at least 1 and the
    // column range below is valid.
    long rows = 2 + round % 5, cols = symm ? rows : rows + round % 3 - 1;
    std::unique_ptr<KRODMatrix<double>> m, back;
    if (symm) {
      m.reset(new KRODSymmMatrix<double>(rows));
      back.reset(new KRODSymmMatrix<double>(rows));
    } else {
      m.reset(new KRODNonSymmMatrix<double>(rows, cols));
      back.reset(new KRODNonSymmMatrix<double>(rows, cols));
    }
    std::uniform_int_distribution<long> r(0, rows - 1), c(0, cols - 1), edits(0, rows * cols / 2);
    for (long e = edits(gen); e > 0; --e) {
      long i = r(gen);
      // Each third edit aims at (i, i) if that column exists. The values 0, 0.5, 1 and 1.5 are
      // exact in binary and short in decimal, so the text gives back equal doubles.
      m->setElement(i, e % 3 == 0 && i < cols ? i : c(gen), 0.5 * (e % 4));
    }
    std::string text = save(*m);
    ASSERT_EQ(0, load(*back, text)) << text;
    for (long i = 0; i < rows; ++i)
      for (long j = 0; j < cols; ++j) ASSERT_EQ(m->getElement(i, j), back->getElement(i, j)) << text;
  }
}

// Reading a Matrix element gives exactly the storage that setting its cells
// one by one gives (state, records in list order), whatever the order of the
// cells: shuffled MatCells with repeats, default values that remove records
// and diagonal cells, and full rows into a symmetric matrix.
TEST_F(KRODMatrixXML, ReadingCellsInAnyOrderBuildsTheSortedList) {
  // State and count are compared first, so that the loop over the records stays within both lists.
  // The soundness check runs on b, the matrix that was read.
  auto expectSameStorage = [](KRODMatrix<double>& a, KRODMatrix<double>& b, const std::string& what) {
    ASSERT_EQ(a.getState(), b.getState()) << what;
    ASSERT_EQ(a.getCellCount(), b.getCellCount()) << what;
    for (long i = 0; i < a.getCellCount(); ++i) {
      EXPECT_EQ(a.getCells()[i].row, b.getCells()[i].row) << what;
      EXPECT_EQ(a.getCells()[i].col, b.getCells()[i].col) << what;
      EXPECT_EQ(a.getCells()[i].value, b.getCells()[i].value) << what;
    }
    for (long r = 0; r < a.getNbRows(); ++r)
      for (long c = 0; c < a.getNbCols(); ++c) ASSERT_EQ(a.getElement(r, c), b.getElement(r, c)) << what;
    expectSoundList(b);
  };
  std::mt19937 gen(3);
  for (int round = 0; round < 30; ++round) {
    bool symm = round % 2 == 0;
    long n = 4 + round % 11, cols = symm ? n : n + round % 3;
    // The document may hold as many MatCells as the matrix has cells. With random positions, many
    // are therefore given more than once, and the last value has to win.
    std::uniform_int_distribution<long> r(0, n - 1), c(0, cols - 1), cellsInDoc(0, n * cols);
    std::uniform_int_distribution<int> v(0, 3);
    std::string text = std::string("<Matrix kind=\"") + (symm ? "symmetric" : "any") + "\">";
    for (long k = cellsInDoc(gen); k > 0; --k) {
      long i = r(gen), j = v(gen) == 0 && i < cols ? i : c(gen);
      // About a quarter of the cells get 1 on the diagonal or 0 elsewhere. In a square matrix
      // these are the defaults and remove a record set earlier.
      text += "<MatCell row=\"" + std::to_string(i) + "\" col=\"" + std::to_string(j) + "\">" +
              std::to_string(v(gen) == 0 ? (i == j ? 1 : 0) : v(gen)) + "</MatCell>";
    }
    text += "</Matrix>";
    std::unique_ptr<KRODMatrix<double>> read, oneByOne;
    if (symm) {
      read.reset(new KRODSymmMatrix<double>(n));
      oneByOne.reset(new KRODSymmMatrix<double>(n));
    } else {
      read.reset(new KRODNonSymmMatrix<double>(n, cols));
      oneByOne.reset(new KRODNonSymmMatrix<double>(n, cols));
    }
    DOM_Node root = parse(text);
    ASSERT_EQ(0, read->loadXML(doc_, root)) << text;
    DOM_NodeList matCells;
    doc_.getElementsByTagName(root, KROString("MatCell"), matCells);
    unsigned long nbCells = matCells.getLength();
    // Replays the same MatCells in document order, one reader call per cell, to build the matrix
    // that the bulk read has to match.
    for (unsigned long i = 0; i < nbCells; ++i)
      ASSERT_EQ(0, oneByOne->readMatCellXML(doc_, matCells.item(i)));
    expectSameStorage(*oneByOne, *read, text);
  }

  // Full rows, the upper cells given first, into matrices large enough to
  // keep many of them listed.
  for (long n : {12L, 40L}) {
    std::string text = "<Matrix kind=\"symmetric\">";
    KRODSymmMatrix<double> oneByOne(n), read(n);
    for (long i = 0; i < n; ++i) {
      text += "<Array>";
      for (long j = 0; j < n; ++j) {
        // The condition holds when i - j is a multiple of 10, so the pattern is symmetric and each
        // off-diagonal cell comes twice with the same value. Below the diagonal it marks (10, 0)
        // and (11, 1) for n = 12, and 30 + 20 + 10 = 60 cells for n = 40. Both stay under the
        // thresholds of 26 and 273.
        double x = i == j ? 1 : ((i * 7 + j * 3) % 10 == 0 ? 0.5 : 0);
        text += (j ? " " : "") + std::to_string(x);
        oneByOne.setElement(i, j, x);
      }
      text += "</Array>";
    }
    text += "</Matrix>";
    ASSERT_EQ(0, load(read, text));
    expectSameStorage(oneByOne, read, text);
  }
}

TEST_F(KRODMatrixXML, RefusedElements) {
  // Each text goes into a fresh 3 x 3 matrix. The cases cover a kind or size that does not fit, a
  // wrong number of Arrays or values, contents that are no number, and MatCells with an index that
  // is absent or out of range. The well-formed rows beside a bad one hold default values, so the
  // expected state does not show whether those rows were applied.
  struct Case {
    const char* text;
    bool symmetric;
  } cases[] = {
      {"<Matrix kind=\"any\" nbRows=\"3\" nbCols=\"3\"/>", true},
      {"<Matrix nbRows=\"3\" nbCols=\"3\"/>", true},  // no kind reads as "any"
      {"<Matrix kind=\"symmetric\" nbRows=\"3\" nbCols=\"3\"/>", false},
      {"<Matrix kind=\"symmetric\" nbRows=\"4\" nbCols=\"3\"/>", true},
      {"<Matrix kind=\"symmetric\" nbRows=\"3\" nbCols=\"2\"/>", true},
      {"<Matrix kind=\"diagonal\"/>", true},
      {"<Matrix kind=\"diagonal\"><Array>1 2 3</Array><Array>1</Array></Matrix>", true},
      {"<Matrix kind=\"symmetric\"><Array>1</Array><Array>0 1</Array></Matrix>", true},
      {"<Matrix kind=\"symmetric\"><Array>1</Array><Array>0 1</Array><Array>0 0 1 5</Array></Matrix>", true},
      {"<Matrix kind=\"any\"><Array>1 0 0</Array><Array>0 x 0</Array><Array>0 0 1</Array></Matrix>", false},
      {"<Matrix kind=\"symmetric\"><MatCell row=\"5\" col=\"0\">2</MatCell></Matrix>", true},
      {"<Matrix kind=\"symmetric\"><MatCell row=\"1\" col=\"-1\">2</MatCell></Matrix>", true},
      {"<Matrix kind=\"symmetric\"><MatCell row=\"1\">2</MatCell></Matrix>", true},
      {"<Matrix kind=\"symmetric\"><MatCell row=\"1\" col=\"0\">two</MatCell></Matrix>", true},
      {"<Matrix kind=\"symmetric\"><MatCell row=\"1\" col=\"0\"/></Matrix>", true},
  };
  for (const Case& c : cases) {
    KRODSymmMatrix<double> s(3);
    KRODNonSymmMatrix<double> a(3, 3);
    // The cast gives both branches the same base type; the two matrix types have no common type of
    // their own.
    KRODMatrix<double>& m = c.symmetric ? static_cast<KRODMatrix<double>&>(s) : a;
    EXPECT_EQ(-2, load(m, c.text)) << c.text;
    EXPECT_EQ(KRO_MAT_DEFAULTS, m.getState()) << c.text;
  }

  // Cells read before a bad one stay set.
  KRODSymmMatrix<double> s(3);
  // Reading is not rolled back: cell (1, 0) has been set by the time row 5 is refused. A caller
  // that gets -2 may hold a partly filled matrix.
  EXPECT_EQ(-2, load(s, "<Matrix kind=\"symmetric\"><MatCell row=\"1\" col=\"0\">2</MatCell>"
                        "<MatCell row=\"5\" col=\"0\">2</MatCell></Matrix>"));
  EXPECT_EQ(2.0, s.getElement(0, 1));

  // A matrix without cells is refused even though the dimensions agree.
  KRODSymmMatrix<double> empty(0);
  EXPECT_EQ(-2, load(empty, "<Matrix kind=\"symmetric\" nbRows=\"0\" nbCols=\"0\"/>"));
}

TEST_F(KRODMatrixXML, ReadingRowsDefaultsAndDiagonals) {
  // Full rows into a symmetric matrix, new defaults, a short diagonal.
  KRODSymmMatrix<double> rows(2);
  // The attributes replace the matrix's own defaults of 1 and 0. Each row may be given at full
  // width, with its upper cells repeating the lower ones.
  ASSERT_EQ(0, load(rows, "<Matrix kind=\"symmetric\" diagDefault=\"2\" offDiagDefault=\"0.5\">"
                          "<Array>2 0.25</Array><Array>0.25 2</Array></Matrix>"));
  EXPECT_EQ(0.25, rows.getElement(0, 1));
  EXPECT_EQ(2.0, rows.getElement(1, 1));

  KRODSymmMatrix<double> d(3);
  // Two values are given for three diagonal cells. The third reads as 0, not as the diagonal
  // default of 1, while offDiagDefault applies to the cells around it.
  ASSERT_EQ(0, load(d, "<Matrix kind=\"diagonal\" offDiagDefault=\"0.5\"><Array n=\"2\">4 5</Array></Matrix>"));
  EXPECT_EQ(KRO_MAT_DIAGONAL, d.getState());
  EXPECT_EQ(5.0, d.getElement(1, 1));
  EXPECT_EQ(0.0, d.getElement(2, 2));
  EXPECT_EQ(0.5, d.getElement(2, 0));

  KRODSymmMatrix<long> l(3);
  ASSERT_EQ(0, load(l, "<Matrix kind=\"symmetric\"><MatCell row=\"0\" col=\"2\">7</MatCell></Matrix>"));
  EXPECT_EQ(7, l.getElement(2, 0));
  KRODNonSymmMatrix<long> la(2, 2);
  // An integer matrix refuses 7.5 instead of cutting it to 7.
  EXPECT_EQ(-2, load(la, "<Matrix kind=\"any\"><MatCell row=\"0\" col=\"1\">7.5</MatCell></Matrix>"));
}

TEST_F(KRODMatrixXML, DocumentReadsIntoExistingMatrices) {
  DOM_Node root = parse("<Matrix kind=\"any\" nbRows=\"2\" nbCols=\"2\"><Array>1 2</Array><Array>3 4</Array></Matrix>");
  KRODNonSymmMatrix<long> a(2, 2);
  KRODNonSymmMatrix<long>* pa = &a;
  // getContentMatrix fills the matrix the pointer refers to and creates none, so a null pointer
  // gives -2. The same root node can be read again into matrices of other types.
  EXPECT_EQ(0, doc_.getContentMatrix(root, pa));
  EXPECT_EQ(KRO_MAT_FULL, a.getState());
  EXPECT_EQ(3, a.getElement(1, 0));
  KRODSymmMatrix<long> s(2);
  KRODSymmMatrix<long>* ps = &s;
  EXPECT_EQ(-2, doc_.getContentMatrix(root, ps));  // kind "any"
  KRODNonSymmMatrix<double> ad(2, 2);
  KRODNonSymmMatrix<double>* pad = &ad;
  EXPECT_EQ(0, doc_.getContentMatrix(root, pad));
  EXPECT_EQ(4.0, ad.getElement(1, 1));
  KRODSymmMatrix<double>* none = nullptr;
  EXPECT_EQ(-2, doc_.getContentMatrix(root, none));
}

}  // namespace
