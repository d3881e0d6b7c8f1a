#include "treeconv/TreeFile.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>
#include <sys/types.h>
#include <utility>
#include <vector>

// The tree section of a legacy tree file, line by line ("<-" notes are not
// part of the file; a "whole line" is the line without its newline, a
// carriage return before it stays):
//
//   KROSLIQLABEL___  pruned.tree      <- keyword; more text may follow
//   ...                               <- five lines, skipped
//   classes 2 features 3              <- numClasses, numFeatures
//   age                               <- per feature: the name line,
//   0                                 <-   type 0: continuous active field
//   colour
//   1 3                               <-   type 1 n: categorical active field,
//   red                               <-     n value lines, skipped
//   green
//   blue
//   risk
//   2 2                               <-   type 2 n: class field, n labels
//   low
//   high                              <-   (type 3: predicted continuous field)
//   ...                               <- one line, skipped
//   low                               <- root node: label line
//   points 100 distribution 60 40 children 2
//   age                               <- split field (two children only)
//    < 30.5                           <- less-than split: value from column 4
//   high                              <- left subtree: the records with age < 30.5
//   points 30 distribution 5 25 children 0
//   low                               <- right subtree: the others
//   points 70 distribution 55 15 children 2
//   colour
//    in 2                             <- value-set split with 2 value lines
//   red
//   blue
//   ...
//
// A regression tree's statistics line reads
//   points 40 error 1.5 sum 20 sqSum 12.25 children 0
// Subtrees follow depth first: the whole left subtree before the right
// child's label line. The model name is the line after the first line
// beginning with "KRO-CLASSIFICATION-RESULTS", wherever it is in the file.

const char* const kroPrunedTreeKeyword = "KROSLIQLABEL___  pruned.tree";
const char* const kroUnprunedTreeKeyword = "KROSLIQLABEL___ unpruned.tree";
const char* const kroModelNameKeyword = "KRO-CLASSIFICATION-RESULTS";

namespace {

// The reader's line buffer: lines of any length are read whole. `scratch`
// takes the next line, so that a failed read leaves `buffer` as it was.
char* buffer = nullptr;
size_t bufferCap = 0;
char* scratch = nullptr;
size_t scratchCap = 0;
int lineNum = 0;

// Frees the buffers when the library is unloaded.
struct BufferRelease {
  ~BufferRelease() {
    std::free(buffer);
    std::free(scratch);
  }
} bufferRelease;

// Switches this thread to the "C" locale while a tree is read, so that
// "%lf" and "%f" take a decimal point whatever the caller's locale is.
class CNumericLocale {
 public:
  CNumericLocale() {
    cLocale_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale_ != static_cast<locale_t>(0)) previous_ = uselocale(cLocale_);
  }
  ~CNumericLocale() {
    if (cLocale_ != static_cast<locale_t>(0)) {
      uselocale(previous_);
      freelocale(cLocale_);
    }
  }
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;

 private:
  locale_t cLocale_;
  locale_t previous_ = static_cast<locale_t>(0);
};

// Reads the next line into `buffer`; 0 at the end of the file (buffer
// unchanged). Every attempt counts as a line.
int readLine(FILE* file) {
  ++lineNum;
  ssize_t n = getline(&scratch, &scratchCap, file);
  if (n < 0) return 0;
  std::swap(buffer, scratch);
  std::swap(bufferCap, scratchCap);
  return 1;
}

// Reads the next line as a whole line (without its newline).
int readWholeLine(FILE* file) {
  if (!readLine(file)) return 0;
  rm_cr(buffer);
  return 1;
}

char* copyText(const char* text) {
  size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

// Reads `n` whole lines into a new array of copies. The array grows with
// the lines actually read, so a count larger than the file holds costs no
// more than the file. Null with `ok` 0 when the file ends first.
char** readLines(FILE* file, int n, int& ok) {
  ok = 1;
  if (n < 1) return nullptr;
  std::vector<char*> lines;
  for (int i = 0; i < n; ++i) {
    if (!readWholeLine(file)) {
      for (char* l : lines) delete[] l;
      ok = 0;
      return nullptr;
    }
    lines.push_back(copyText(buffer));
  }
  char** result = new char*[lines.size()];
  std::memcpy(result, lines.data(), lines.size() * sizeof(char*));
  return result;
}

void deleteTexts(char** texts, int n) {
  if (texts == nullptr) return;
  for (int i = 0; i < n; ++i) delete[] texts[i];
  delete[] texts;
}

void deleteNode(TREENODE* node) {
  delete[] node->label;
  delete[] node->splitField;
  deleteTexts(node->values, node->numValues);
  delete[] node->classCounts;
  delete node;
}

// The feature lines after the header line: name line, type line and the
// lines that the type announces.
int readFeatures(FILE* file, TREE* tree, int numFeatures) {
  std::vector<char*> names;
  std::vector<int> types;
  int ok = 1;
  for (int f = 0; ok && f < numFeatures; ++f) {
    if (!readWholeLine(file)) { ok = 0; break; }
    names.push_back(copyText(buffer));
    int type = 0;
    int n = 0;
    if (!readLine(file) || std::sscanf(buffer, "%d", &type) != 1) { ok = 0; break; }
    switch (type) {
      case 0:
        types.push_back(2);
        break;
      case 1:
        types.push_back(1);
        if (std::sscanf(buffer, "%d %d", &type, &n) != 2) { ok = 0; break; }
        for (int i = 0; ok && i < n; ++i) ok = readLine(file);
        break;
      case 2: {
        types.push_back(3);
        tree->kind = 1;
        if (std::sscanf(buffer, "%d %d", &type, &n) != 2) { ok = 0; break; }
        // Every node carries numClasses counts, one per label.
        if (n < tree->numClasses) { ok = 0; break; }
        char** labels = readLines(file, n, ok);
        if (!ok) break;
        deleteTexts(tree->classLabels, tree->numClassLabels);
        tree->classLabels = labels;
        tree->numClassLabels = n < 1 ? 0 : n;
        break;
      }
      case 3:
        types.push_back(4);
        tree->kind = 2;
        break;
      default:
        ok = 0;
        break;
    }
  }
  // Names and types so far belong to the tree, so that deleteTree frees them.
  size_t count = names.size();
  tree->featureNames = new char*[count > 0 ? count : 1];
  tree->featureTypes = new int[count > 0 ? count : 1];
  for (size_t i = 0; i < count; ++i) {
    tree->featureNames[i] = names[i];
    tree->featureTypes[i] = i < types.size() ? types[i] : 0;
  }
  tree->numFeatures = static_cast<int>(count);
  return ok;
}

// The lines of one node up to and including its split; the subtrees are
// left to the caller.
int readNodeLines(FILE* file, TREE* tree, TREENODE* node) {
  if (!readWholeLine(file)) return 0;
  node->label = copyText(buffer);

  if (!readLine(file)) return 0;
  if (tree->kind == 1) {
    if (std::sscanf(buffer, "points %d", &node->points) != 1) return 0;
    const char* p = std::strstr(buffer, "distribution");
    if (p == nullptr) return 0;
    p += std::strlen("distribution");
    if (tree->numClasses > 0) {
      node->classCounts = new int[tree->numClasses]();
      for (int i = 0; i < tree->numClasses; ++i) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0' || *p == '\n' || *p == '\r') return 0;
        node->classCounts[i] = std::atoi(p);
        const char* blank = std::strchr(p, ' ');
        p = blank != nullptr ? blank : p + std::strlen(p);
      }
    }
    const char* c = std::strstr(buffer, "children");
    if (c == nullptr || std::sscanf(c, "children %d", &node->children) != 1) return 0;
  } else if (tree->kind == 2) {
    float error, sum, sqSum;
    if (std::sscanf(buffer, "points %d error %f sum %f sqSum %f children %d", &node->points,
                    &error, &sum, &sqSum, &node->children) != 5)
      return 0;
  } else {
    return 0;
  }
  if (node->children != 2) return 1;

  if (!readWholeLine(file)) return 0;
  node->splitField = copyText(buffer);

  if (!readWholeLine(file)) return 0;
  if (std::strncmp(buffer, " in ", 4) == 0) {
    node->splitKind = 1;
    if (std::sscanf(buffer, " in %d", &node->numValues) != 1) return 0;
    int ok = 1;
    node->values = readLines(file, node->numValues, ok);
    if (!ok) node->numValues = 0;
    return ok;
  }
  if (std::strncmp(buffer, " <", 2) == 0) {
    node->splitKind = 2;
    // The threshold starts at the fourth character: " <" and one more.
    if (std::strlen(buffer) < 3) return 0;
    return std::sscanf(buffer + 3, "%lf", &node->threshold) == 1;
  }
  return 0;
}

}  // namespace

int treeReaderLineNum() { return lineNum; }

void rm_cr(char* line) {
  char* nl = std::strchr(line, '\n');
  if (nl != nullptr) *nl = '\0';
}

int skipLine(FILE* file) { return readLine(file); }

int findKeywordLine(FILE* file, const char* keyword) {
  std::rewind(file);
  size_t n = std::strlen(keyword);
  while (readLine(file)) {
    if (std::strncmp(buffer, keyword, n) == 0) return 1;
  }
  std::fprintf(stderr, "Keyword line \"%s\" not found.\n", keyword);
  return 0;
}

// Reads the node and its subtrees depth first with a stack of the nodes
// still to read, so that a deep tree does not use up the call stack.
int readTreeNode(FILE* file, TREE* tree, TREENODE* node) {
  struct Pending {
    TREENODE* node;
    int level;
  };
  std::vector<Pending> todo;
  todo.push_back({node, 1});
  while (!todo.empty()) {
    Pending p = todo.back();
    todo.pop_back();
    if (p.level > kroTreeMaxDepth) {
      readLine(file);  // the line of the node that is too deep
      return 0;
    }
    if (!readNodeLines(file, tree, p.node)) return 0;
    if (p.node->children == 2) {
      p.node->left = new TREENODE();
      p.node->right = new TREENODE();
      todo.push_back({p.node->right, p.level + 1});
      todo.push_back({p.node->left, p.level + 1});
    }
  }
  return 1;
}

TREE* LoadTree(FILE* file, const char* keyword) {
  CNumericLocale cLocale;
  TREE* tree = nullptr;
  try {
    tree = new TREE();
    lineNum = 0;
    int ok = findKeywordLine(file, keyword);
    for (int i = 0; ok && i < 5; ++i) ok = skipLine(file);
    if (ok) ok = readLine(file) && std::sscanf(buffer, "classes %d features %d",
                                               &tree->numClasses, &tree->numFeatures) == 2;
    if (ok) ok = readFeatures(file, tree, tree->numFeatures);
    if (ok) ok = skipLine(file);
    if (ok) {
      tree->root = new TREENODE();
      ok = readTreeNode(file, tree, tree->root);
    }
    if (ok) return tree;
  } catch (const std::bad_alloc&) {
  }
  deleteTree(tree);
  return nullptr;
}

TREE* LoadPrunedTree(FILE* file) { return LoadTree(file, kroPrunedTreeKeyword); }

TREE* LoadUnprunedTree(FILE* file) { return LoadTree(file, kroUnprunedTreeKeyword); }

int LoadTreeModelName(FILE* file, TREE* tree, const char* keyword) {
  if (!findKeywordLine(file, keyword)) {
    static const char none[] = "none";
    if (bufferCap < sizeof none) {
      char* grown = static_cast<char*>(std::realloc(buffer, sizeof none));
      if (grown == nullptr) throw std::bad_alloc();
      buffer = grown;
      bufferCap = sizeof none;
    }
    std::memcpy(buffer, none, sizeof none);
  }
  readLine(file);
  rm_cr(buffer);
  delete[] tree->modelName;
  tree->modelName = copyText(buffer);
  return 1;
}

int LoadPrunedTreeStatistics(FILE* /*file*/, TREE* /*tree*/) { return 0; }

void deleteTree(TREE* tree) {
  if (tree == nullptr) return;
  std::vector<TREENODE*> todo;
  if (tree->root != nullptr) todo.push_back(tree->root);
  while (!todo.empty()) {
    TREENODE* n = todo.back();
    todo.pop_back();
    if (n->left != nullptr) todo.push_back(n->left);
    if (n->right != nullptr) todo.push_back(n->right);
    deleteNode(n);
  }
  deleteTexts(tree->classLabels, tree->numClassLabels);
  deleteTexts(tree->featureNames, tree->numFeatures);
  delete[] tree->featureTypes;
  delete[] tree->modelName;
  delete tree;
}
