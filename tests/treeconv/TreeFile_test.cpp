// Reading the legacy tree file: the parts of a tree section, the model
// name, and the line number at which an unreadable section stops.
#include "treeconv/TreeFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// A file holding `text`, rewound; closed by the deleter.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File fileWith(const std::string& text) {
  File f(std::tmpfile());
  std::fwrite(text.data(), 1, text.size(), f.get());
  std::rewind(f.get());
  return f;
}

struct TreeDeleter {
  void operator()(TREE* t) const { deleteTree(t); }
};
using Tree = std::unique_ptr<TREE, TreeDeleter>;

// Keyword line (1), five skipped lines (2-6), the header line (7), the
// feature lines from 8 on, one skipped line, then the nodes.
std::string section(const std::string& header, const std::string& features,
                    const std::string& nodes) {
  return std::string(kroPrunedTreeKeyword) + "\n1\n2\n3\n4\n5\n" + header + "\n" + features +
         "nodes\n" + nodes;
}

// Two features: x continuous (lines 8-9), class field cls with labels A and
// B (lines 10-13); the skipped line is 14, the root's label line 15.
const char* const kHeader = "classes 2 features 2";
const char* const kFeatures = "x\n0\ncls\n2 2\nA\nB\n";
const char* const kLeaf = "points 4 distribution 1 3 children 0\n";

// a, a NUL byte, b.
std::string withNul(const char* a, const char* b) { return a + std::string(1, '\0') + b; }

Tree load(const std::string& text, std::string* err = nullptr) {
  File f = fileWith(text);
  testing::internal::CaptureStderr();
  Tree t(LoadPrunedTree(f.get()));
  std::string e = testing::internal::GetCapturedStderr();
  if (err != nullptr) *err = e;
  return t;
}

TEST(TreeFile, ReadsAClassificationTree) {
  Tree t = load(section(kHeader, kFeatures,
                        "r\npoints 10 distribution 6 4 children 2\nx\n < 2.5\n"
                        "L\n" + std::string(kLeaf) + "R\npoints 6 distribution 5 1 children 0\n"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, 1);
  EXPECT_EQ(t->numClasses, 2);
  ASSERT_EQ(t->numFeatures, 2);
  EXPECT_STREQ(t->featureNames[0], "x");
  EXPECT_EQ(t->featureTypes[0], 2);
  EXPECT_STREQ(t->featureNames[1], "cls");
  EXPECT_EQ(t->featureTypes[1], 3);
  ASSERT_EQ(t->numClassLabels, 2);
  EXPECT_STREQ(t->classLabels[1], "B");
  TREENODE* r = t->root;
  EXPECT_STREQ(r->label, "r");
  EXPECT_EQ(r->points, 10);
  EXPECT_EQ(r->classCounts[0], 6);
  EXPECT_EQ(r->classCounts[1], 4);
  EXPECT_STREQ(r->splitField, "x");
  EXPECT_EQ(r->splitKind, 2);
  EXPECT_EQ(r->threshold, 2.5);
  EXPECT_STREQ(r->left->label, "L");
  EXPECT_EQ(r->left->classCounts[1], 3);
  EXPECT_STREQ(r->right->label, "R");
  EXPECT_EQ(r->right->left, nullptr);
}

TEST(TreeFile, SectionParts) {
  // Categorical values are skipped by count; a regression tree keeps no
  // counts; a children count other than 2 makes a leaf; CR stays in texts.
  Tree t = load(section("classes 0 features 2", "c\n1 3\nu\nv\nw\ny\n3\n",
                        "r\npoints 40 error 1.5 sum 20 sqSum 12.25 children 3\nnot a split\n"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, 2);
  EXPECT_EQ(t->featureTypes[0], 1);
  EXPECT_EQ(t->featureTypes[1], 4);
  EXPECT_STREQ(t->featureNames[1], "y");
  EXPECT_EQ(t->root->points, 40);
  EXPECT_EQ(t->root->children, 3);
  EXPECT_EQ(t->root->classCounts, nullptr);
  EXPECT_EQ(t->root->left, nullptr);

  for (const char* children : {"0", "1"}) {
    t = load(section(kHeader, kFeatures,
                     std::string("r\npoints 1 distribution 1 0 children ") + children + "\n"));
    ASSERT_NE(t, nullptr) << children;
    EXPECT_EQ(t->root->splitKind, 0);
  }

  t = load(section(kHeader, "x\r\n0\ncls\n2 2\nA\r\nB\n",
                   "r\r\npoints 2 distribution 1 1 children 2\nx\r\n in 1\nv\r\n"
                   "L\npoints 1 distribution 1 0 children 0\nR\npoints 1 distribution 0 1 children 0\n"));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->featureNames[0], "x\r");
  EXPECT_STREQ(t->classLabels[0], "A\r");
  EXPECT_STREQ(t->root->label, "r\r");
  EXPECT_STREQ(t->root->splitField, "x\r");
  ASSERT_EQ(t->root->numValues, 1);
  EXPECT_STREQ(t->root->values[0], "v\r");

  // A count that is no number counts 0; the threshold starts at column 4.
  t = load(section(kHeader, kFeatures, "r\npoints 2 distribution  x 7 children 2\nx\n <=-1e3\n"
                   "L\n" + std::string(kLeaf) + "R\n" + kLeaf));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->root->classCounts[0], 0);
  EXPECT_EQ(t->root->classCounts[1], 7);
  EXPECT_EQ(t->root->threshold, -1000.0);
}

TEST(TreeFile, KeywordLine) {
  std::string tree = section(kHeader, kFeatures, "first\n" + std::string(kLeaf));
  std::string err;
  // Text after the keyword is allowed; of two sections the first is taken.
  Tree t = load("intro\n" + tree.substr(0, tree.find('\n')) + " (final)" +
                tree.substr(tree.find('\n')) + section(kHeader, kFeatures, "second\n" + std::string(kLeaf)));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->root->label, "first");

  // One blank before "pruned" is the other keyword.
  t = load("a\nKROSLIQLABEL___ unpruned.tree\nb\n", &err);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(treeReaderLineNum(), 4);
  EXPECT_EQ(err, "Keyword line \"KROSLIQLABEL___  pruned.tree\" not found.\n");
}

TEST(TreeFile, LinesLongerThanAnyBufferAreReadWhole) {
  std::string label(12000, 'a');
  Tree t = load(section(kHeader, kFeatures, label + "\n" + kLeaf));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(t->root->label), label);
}

// Unreadable sections: the reader stops at the given line; a line number
// one past the file's last line means the file ended first.
TEST(TreeFile, UnreadableSections) {
  const std::string split = "r\npoints 10 distribution 6 4 children 2\nx\n";
  struct Case {
    const char* what;
    std::string text;
    int line;
  } cases[] = {
      {"file ends in a node", section(kHeader, kFeatures, split), 18},
      {"header without features", section("classes 2", kFeatures, ""), 7},
      {"header not at line start", section(" classes 2 features 2", kFeatures, ""), 7},
      {"unknown type", section(kHeader, "x\n7\n", ""), 9},
      {"categorical type without count", section("classes 2 features 1", "c\n1\nu\n", ""), 9},
      {"class type without count", section(kHeader, "x\n0\ncls\n2\nA\nB\n", ""), 11},
      {"fewer labels than classes", section("classes 3 features 2", kFeatures, ""), 11},
      {"label count beyond the file", section("classes 2 features 1", "cls\n2 2000000000\nA\n", ""), 12},
      {"value count beyond the file", section("classes 0 features 1", "c\n1 2000000000\nu\n", ""), 12},
      {"feature count beyond the file", section("classes 0 features 2000000000", "x\n0\n", ""), 11},
      {"no class field", section("classes 0 features 1", "x\n0\n", "r\n" + std::string(kLeaf)), 12},
      {"statistics without points", section(kHeader, kFeatures, "r\ncount 1 distribution 1 0 children 0\n"), 16},
      {"statistics without distribution", section(kHeader, kFeatures, "r\npoints 1 children 0\n"), 16},
      {"statistics without children", section(kHeader, kFeatures, "r\npoints 1 distribution 1 0\n"), 16},
      {"fewer counts than classes", section(kHeader, kFeatures, "r\npoints 1 children 0 distribution 6\n"), 16},
      {"regression statistics incomplete",
       section("classes 0 features 1", "y\n3\n", "r\npoints 4 error 1 sum 2 children 0\n"), 12},
      {"split line of another form", section(kHeader, kFeatures, split + "= 2\n"), 18},
      {"less-than without threshold", section(kHeader, kFeatures, split + " <\n"), 18},
      {"value set without count", section(kHeader, kFeatures, split + " in x\n"), 18},
      {"value set beyond the file", section(kHeader, kFeatures, split + " in 2000000000\nv\n"), 20},
      {"right child missing", section(kHeader, kFeatures, split + " < 1\nL\n" + kLeaf), 21},
      // Numbers that would be written wrong: counts that do not fit an int
      // or are negative, a value set without values, a threshold that is
      // not a finite number.
      {"points beyond int", section(kHeader, kFeatures, "r\npoints 4294967297 distribution 1 0 children 0\n"), 16},
      {"negative points", section(kHeader, kFeatures, "r\npoints -1 distribution 1 0 children 0\n"), 16},
      {"class count beyond int", section(kHeader, kFeatures, "r\npoints 1 distribution 99999999999 0 children 0\n"), 16},
      {"negative class count", section(kHeader, kFeatures, "r\npoints 1 distribution 1 -5 children 0\n"), 16},
      {"children beyond int", section(kHeader, kFeatures, "r\npoints 1 distribution 1 0 children 4294967298\n"), 16},
      {"negative children", section(kHeader, kFeatures, "r\npoints 1 distribution 1 0 children -2\n"), 16},
      {"regression points beyond int",
       section("classes 0 features 1", "y\n3\n", "r\npoints 4294967297 error 1 sum 2 sqSum 3 children 0\n"), 12},
      {"class number beyond int", section("classes 4294967298 features 2", kFeatures, ""), 7},
      {"negative feature number", section("classes 2 features -1", kFeatures, ""), 7},
      {"type beyond int", section(kHeader, "x\n4294967296\n", ""), 9},
      {"negative value line count", section("classes 0 features 1", "c\n1 -1\n", ""), 9},
      {"label count beyond int", section("classes 2 features 1", "cls\n2 4294967298\nA\nB\n", ""), 9},
      {"value set of 0", section(kHeader, kFeatures, split + " in 0\nL\n" + kLeaf), 18},
      {"value set of -3", section(kHeader, kFeatures, split + " in -3\nL\n" + kLeaf), 18},
      {"value set beyond int", section(kHeader, kFeatures, split + " in 4294967297\nv\n"), 18},
      {"infinite threshold", section(kHeader, kFeatures, split + " < 1e999\n"), 18},
      {"threshold inf", section(kHeader, kFeatures, split + " < -inf\n"), 18},
      {"threshold nan", section(kHeader, kFeatures, split + " < nan\n"), 18},
      {"NUL in the header line", section(withNul("classes 2 features 2", " x"), kFeatures, ""), 7},
  };
  for (const Case& c : cases) {
    Tree t = load(c.text);
    EXPECT_EQ(t, nullptr) << c.what;
    EXPECT_EQ(treeReaderLineNum(), c.line) << c.what;
  }
}

// Every text that goes into the document is UTF-8 without the control
// characters XML forbids; anything else makes the section unreadable at the
// line of the text, wherever the text is.
TEST(TreeFile, TextsMustBeDocumentText) {
  const char* const invalid[] = {
      "caf\xE9",              // Latin-1
      "a\x80" "b",            // lone continuation byte
      "\xC0\xAF",             // overlong "/"
      "\xE0\x80\xAF",         // overlong three-byte form
      "\xED\xA0\x80",         // surrogate U+D800
      "\xF4\x90\x80\x80",     // above U+10FFFF
      "\xE2\x82",             // cut short
      "\xEF\xBF\xBE",         // U+FFFE
      "a\x01" "b",            // control character
      "a\x1F",
  };
  for (const char* bad : invalid) {
    SCOPED_TRACE(testing::PrintToString(std::string(bad)));
    const std::string b = bad;
    const struct {
      const char* where;
      std::string text;
      int line;
    } places[] = {
        {"feature name", section(kHeader, b + "\n0\ncls\n2 2\nA\nB\n", "r\n" + std::string(kLeaf)), 8},
        {"class label", section(kHeader, "x\n0\ncls\n2 2\nA\n" + b + "\n", "r\n" + std::string(kLeaf)), 13},
        {"node label", section(kHeader, kFeatures, b + "\n" + kLeaf), 15},
        {"split field", section(kHeader, kFeatures, "r\npoints 2 distribution 1 1 children 2\n" + b + "\n in 1\nv\n"), 17},
        {"split value", section(kHeader, kFeatures, "r\npoints 2 distribution 1 1 children 2\nx\n in 2\nv\n" + b + "\n"), 20},
    };
    for (const auto& p : places) {
      EXPECT_EQ(load(p.text), nullptr) << p.where;
      EXPECT_EQ(treeReaderLineNum(), p.line) << p.where;
    }
  }
  // A NUL byte is a control character too (and would cut the text short).
  EXPECT_EQ(load(section(kHeader, kFeatures, withNul("ab", "cd\n") + kLeaf)), nullptr);
  EXPECT_EQ(treeReaderLineNum(), 15);

  // Multibyte UTF-8 up to U+10FFFF, TAB, CR and the other characters stay
  // byte for byte.
  const std::string good = "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC\t\xF0\x9F\x8C\xB3\xF4\x8F\xBF\xBD\x7F\xC2\x85\r";
  Tree t = load(section(kHeader, kFeatures, good + "\n" + kLeaf));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(t->root->label), good);
}

// A chain of `depth` levels: each inner node's left child is the next
// level, its right child a leaf.
std::string chain(int depth) {
  std::string nodes;
  for (int i = 1; i < depth; ++i) nodes += "n\npoints 1 distribution 1 0 children 2\nx\n < 1\n";
  nodes += "deepest\n" + std::string(kLeaf);
  for (int i = 1; i < depth; ++i) nodes += "r\n" + std::string(kLeaf);
  return section(kHeader, kFeatures, nodes);
}

TEST(TreeFile, DepthLimit) {
  Tree t = load(chain(kroTreeMaxDepth));
  ASSERT_NE(t, nullptr);
  TREENODE* n = t->root;
  int levels = 1;
  while (n->left != nullptr) { n = n->left; ++levels; }
  EXPECT_EQ(levels, kroTreeMaxDepth);
  EXPECT_STREQ(n->label, "deepest");

  t = load(chain(kroTreeMaxDepth + 1));
  EXPECT_EQ(t, nullptr);
  // Stops at the label line of the node one level too deep.
  EXPECT_EQ(treeReaderLineNum(), 14 + 4 * kroTreeMaxDepth + 1);
}

// The model name is the line after its keyword line; without a keyword
// line it is "none". A file that ends at the keyword line, or a name that is
// no document text, is unreadable at that line (counted from the start of
// the file, since the search starts there again).
TEST(TreeFile, ModelName) {
  std::string tree = section(kHeader, kFeatures, "r\n" + std::string(kLeaf));  // 16 lines
  struct Case {
    const char* what;
    std::string text;
    int rc;
    const char* name;  // for rc 1
    int line;          // for rc 0
  } cases[] = {
      {"before the tree", "KRO-CLASSIFICATION-RESULTS\nCredit\r\n" + tree, 1, "Credit\r", 0},
      {"after the tree", tree + "KRO-CLASSIFICATION-RESULTS v6\nCredit\n", 1, "Credit", 0},
      {"missing", tree, 1, "none", 0},
      {"keyword on the last line", tree + "KRO-CLASSIFICATION-RESULTS\n", 0, nullptr, 18},
      {"keyword ends the file", tree + "KRO-CLASSIFICATION-RESULTS", 0, nullptr, 18},
      {"name not UTF-8", "KRO-CLASSIFICATION-RESULTS\nCr\xE9" "dit\n" + tree, 0, nullptr, 2},
      {"name with a control", "x\nKRO-CLASSIFICATION-RESULTS\nCr\x02\n" + tree, 0, nullptr, 3},
  };
  for (const Case& c : cases) {
    File f = fileWith(c.text);
    testing::internal::CaptureStderr();
    Tree t(LoadPrunedTree(f.get()));
    ASSERT_NE(t, nullptr) << c.what;
    EXPECT_EQ(LoadTreeModelName(f.get(), t.get(), kroModelNameKeyword), c.rc) << c.what;
    std::string err = testing::internal::GetCapturedStderr();
    if (c.rc == 1) {
      EXPECT_STREQ(t->modelName, c.name) << c.what;
      EXPECT_EQ(err.empty(), std::string(c.name) != "none") << c.what;
    } else {
      EXPECT_EQ(treeReaderLineNum(), c.line) << c.what;
    }
  }
}

}  // namespace
