#ifndef KRO_TREECONV_TREEFILE_H
#define KRO_TREECONV_TREEFILE_H

// Reader of the legacy tree file: the pruned decision tree section and the
// model name, read into a TREE of TREENODEs. The file format is described
// in TreeFile.cpp beside the code that reads it.
//
// The reader keeps one line buffer and one line counter for the process
// (not guarded: one tree is read at a time). Numbers are read in the "C"
// numeric locale whatever the caller's locale is; counts must fit an int
// and not be negative, thresholds must be finite. Every text that goes into
// the document (names, labels, values) must be UTF-8 without the control
// characters XML forbids.

#include <cstdio>

struct TreeArena;

// One node of a decision tree. A node has subtrees only when `children` is
// exactly 2; `left` holds the records that satisfy the split, `right` the
// others. Its texts, values, class counts and children belong to its tree.
struct TREENODE {
  char* label = nullptr;       // the node's score
  char* splitField = nullptr;  // field tested by the split (two children only)
  int splitKind = 0;           // 0 no split, 1 value set, 2 less-than
  double threshold = 0.0;      // threshold of a less-than split
  int numValues = 0;           // number of values of a value-set split (at least 1)
  char** values = nullptr;     // the values of a value-set split
  int points = 0;              // number of records in the node
  int children = 0;            // number of children as read
  TREENODE* left = nullptr;
  TREENODE* right = nullptr;
  int* classCounts = nullptr;  // numClasses counts (classification trees only)
};

// A decision tree with its fields. Owns everything it points to, nodes
// included, in its arena; release it with deleteTree, never a part alone.
struct TREE {
  int kind = 0;                  // 0 no class field read, 1 classification, 2 regression
  int numClasses = 0;            // from the header line: counts per node
  char** classLabels = nullptr;  // the class field's labels, in file order
  int numClassLabels = 0;        // number of entries of classLabels
  int numFeatures = 0;           // number of entries of featureNames and featureTypes
  char** featureNames = nullptr;
  int* featureTypes = nullptr;   // 1 categorical, 2 continuous, 3 class field,
                                 // 4 predicted continuous field
  TREENODE* root = nullptr;
  char* modelName = nullptr;
  TreeArena* arena = nullptr;    // the memory of everything above
};

// Deepest tree the reader accepts (the root is level 1).
const int kroTreeMaxDepth = 10000;

// Keywords of the tree sections (two blanks before "pruned", one before
// "unpruned") and of the line before the model name.
extern const char* const kroPrunedTreeKeyword;
extern const char* const kroUnprunedTreeKeyword;
extern const char* const kroModelNameKeyword;

// The tree section that starts at the first line beginning with the pruned
// (or unpruned) keyword. Null when the section cannot be read; the caller
// owns the result.
TREE* LoadPrunedTree(FILE* file);
TREE* LoadUnprunedTree(FILE* file);
TREE* LoadTree(FILE* file, const char* keyword);

// Sets tree->modelName to the line after the first line beginning with the
// keyword, or "none" when there is no such line; 1. 0 when the file ends at
// the keyword line or the name is no document text (treeReaderLineNum then
// gives its line).
int LoadTreeModelName(FILE* file, TREE* tree, const char* keyword);

// Reads one node and, when it has two children, its split and both
// subtrees. 1 read, 0 unreadable.
int readTreeNode(FILE* file, TREE* tree, TREENODE* node);

// Rewinds the file and reads lines until one begins with the keyword;
// 1 found, 0 not found (reported on standard error).
int findKeywordLine(FILE* file, const char* keyword);

// Reads one line and drops it; 1 read, 0 end of file.
int skipLine(FILE* file);

// Ends the text at its first newline; a carriage return stays.
void rm_cr(char* line);

// Statistics of a pruned tree: no format is defined; reads nothing, 0.
int LoadPrunedTreeStatistics(FILE* file, TREE* tree);

// Number of the line last read or attempted, counted from 1 at the start of
// the file; after a failed LoadTree the line at which reading stopped.
int treeReaderLineNum();

// Frees a tree with everything below it; null is allowed.
void deleteTree(TREE* tree);

#endif  // KRO_TREECONV_TREEFILE_H
