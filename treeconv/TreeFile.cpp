#include "treeconv/TreeFile.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <cstddef>
#include <memory>
#include <new>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "libdatacore/foundation/kroStringUtil.h"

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

// Memory of one tree: every node, text and array of a TREE is carved from
// blocks that the tree frees at once, so that a tree of a million nodes
// costs a few hundred block allocations and no walk to free it.
struct TreeArena {
  static const size_t blockSize = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks;
  char* next = nullptr;
  size_t left = 0;

  void* allocate(size_t n) {
    const size_t align = alignof(std::max_align_t);
    n = (n + align - 1) / align * align;
    if (n > left) {
      size_t size = n > blockSize / 4 ? n : blockSize;
      blocks.emplace_back(new char[size]);
      char* block = blocks.back().get();
      if (size != blockSize) return block;  // a large array gets a block of its own
      next = block;
      left = size;
    }
    void* p = next;
    next += n;
    left -= n;
    return p;
  }
};

namespace {

// Numbers of the node and header lines. "%d" of scanf would wrap a number
// that does not fit an int ("points 4294967297" read as 1); here the
// integer at `p` after blanks is read with strtol and must fit.
//
// A code (the feature type): any int. `p` moves past the number.
bool readInt(const char*& p, int& value) {
  char* end;
  errno = 0;
  long v = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  p = end;
  return true;
}

// A count (records, children, values, labels, classes, features): 0 to
// INT_MAX; a negative count is no count.
bool readCount(const char*& p, int& value) {
  int v;
  if (!readInt(p, v) || v < 0) return false;
  value = v;
  return true;
}

// The word `w` after blanks ("children" in "... children 2").
bool readWord(const char*& p, const char* w) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  size_t n = std::strlen(w);
  if (std::strncmp(p, w, n) != 0) return false;
  p += n;
  return true;
}

// A real number after blanks, as strtod reads it.
bool readReal(const char*& p, double& value) {
  char* end;
  value = std::strtod(p, &end);
  if (end == p) return false;
  p = end;
  return true;
}

// The reader's line buffer: lines of any length are read whole. `scratch`
// takes the next line, so that a failed read leaves `buffer` as it was.
char* buffer = nullptr;
size_t bufferCap = 0;
char* scratch = nullptr;
size_t scratchCap = 0;
size_t bufferLen = 0;  // bytes of the line in `buffer`, NUL bytes included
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
  bufferLen = static_cast<size_t>(n);
  return 1;
}

// Reads the next line that is parsed for numbers and words; 0 also for a
// line holding a NUL byte, which would hide the rest of the line.
int readDataLine(FILE* file) {
  if (!readLine(file)) return 0;
  return std::memchr(buffer, '\0', bufferLen) == nullptr;
}

// Reads the next line as a whole line (without its newline) whose text goes
// into the document; 0 also when it is no document text.
int readTextLine(FILE* file) {
  if (!readLine(file)) return 0;
  size_t n = bufferLen;
  if (n > 0 && buffer[n - 1] == '\n') --n;
  rm_cr(buffer);
  return kroIsDocumentText(buffer, n);
}

// The node lines are read with the conversions of scanf ("%d" is strtol in
// base 10 after blanks, "%lf" is strtod) without its per-call cost.
// Reads `keyword` at `text` and the count after it ("points %d").
bool keywordCount(const char* text, const char* keyword, int& value) {
  size_t n = std::strlen(keyword);
  if (std::strncmp(text, keyword, n) != 0) return false;
  text += n;
  return readCount(text, value);
}

template <class T>
T* allocArray(TREE* tree, size_t n) {
  return static_cast<T*>(tree->arena->allocate(sizeof(T) * (n > 0 ? n : 1)));
}

TREENODE* newNode(TREE* tree) { return new (tree->arena->allocate(sizeof(TREENODE))) TREENODE(); }

char* copyText(TREE* tree, const char* text) {
  size_t n = std::strlen(text);
  char* copy = allocArray<char>(tree, n + 1);
  std::memcpy(copy, text, n + 1);
  return copy;
}

// Reads `n` text lines into a new array of copies. The array grows with
// the lines actually read, so a count larger than the file holds costs no
// more than the file. Null with `ok` 0 when the file ends first or a line
// is no document text.
char** readLines(FILE* file, TREE* tree, int n, int& ok) {
  ok = 1;
  if (n < 1) return nullptr;
  std::vector<char*> lines;
  for (int i = 0; i < n; ++i) {
    if (!readTextLine(file)) {
      ok = 0;
      return nullptr;
    }
    lines.push_back(copyText(tree, buffer));
  }
  char** result = allocArray<char*>(tree, lines.size());
  std::memcpy(result, lines.data(), lines.size() * sizeof(char*));
  return result;
}

// The header line, "classes %d features %d".
bool readHeader(const char* p, TREE& tree) {
  if (std::strncmp(p, "classes", 7) != 0) return false;
  p += 7;
  return readCount(p, tree.numClasses) && readWord(p, "features") &&
         readCount(p, tree.numFeatures);
}

// The feature lines after the header line: name line, type line and the
// lines that the type announces.
int readFeatures(FILE* file, TREE* tree, int numFeatures) {
  std::vector<char*> names;
  std::vector<int> types;
  int ok = 1;
  for (int f = 0; ok && f < numFeatures; ++f) {
    if (!readTextLine(file)) { ok = 0; break; }
    names.push_back(copyText(tree, buffer));
    int type = 0;
    int n = 0;
    if (!readDataLine(file)) { ok = 0; break; }
    const char* p = buffer;
    if (!readInt(p, type)) { ok = 0; break; }
    switch (type) {
      case 0:
        types.push_back(2);
        break;
      case 1:
        types.push_back(1);
        if (!readCount(p, n)) { ok = 0; break; }
        for (int i = 0; ok && i < n; ++i) ok = readLine(file);
        break;
      case 2: {
        types.push_back(3);
        tree->kind = 1;
        if (!readCount(p, n)) { ok = 0; break; }
        // Every node carries numClasses counts, one per label.
        if (n < tree->numClasses) { ok = 0; break; }
        char** labels = readLines(file, tree, n, ok);
        if (!ok) break;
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
  size_t count = names.size();
  tree->featureNames = allocArray<char*>(tree, count);
  tree->featureTypes = allocArray<int>(tree, count);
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
  if (!readTextLine(file)) return 0;
  node->label = copyText(tree, buffer);

  if (!readDataLine(file)) return 0;
  if (tree->kind == 1) {
    if (!keywordCount(buffer, "points", node->points)) return 0;
    const char* p = std::strstr(buffer, "distribution");
    if (p == nullptr) return 0;
    p += std::strlen("distribution");
    if (tree->numClasses > 0) {
      node->classCounts = allocArray<int>(tree, static_cast<size_t>(tree->numClasses));
      std::memset(node->classCounts, 0, sizeof(int) * static_cast<size_t>(tree->numClasses));
      for (int i = 0; i < tree->numClasses; ++i) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0' || *p == '\n' || *p == '\r') return 0;
        // The leading count of the token; a token that does not begin with
        // a number counts 0.
        const char* q = p;
        int count = 0;
        if (!readCount(q, count)) {
          char* end;
          std::strtol(p, &end, 10);
          if (end != p) return 0;  // a number, but negative or too large
          count = 0;
        }
        node->classCounts[i] = count;
        const char* blank = std::strchr(p, ' ');
        p = blank != nullptr ? blank : p + std::strlen(p);
      }
    }
    const char* c = std::strstr(buffer, "children");
    if (c == nullptr || !keywordCount(c, "children", node->children)) return 0;
  } else if (tree->kind == 2) {
    // points %d error %f sum %f sqSum %f children %d; error, sum and sqSum
    // are dropped.
    const char* p = buffer;
    double dropped;
    if (std::strncmp(p, "points", 6) != 0) return 0;
    p += 6;
    if (!readCount(p, node->points) || !readWord(p, "error") || !readReal(p, dropped) ||
        !readWord(p, "sum") || !readReal(p, dropped) || !readWord(p, "sqSum") ||
        !readReal(p, dropped) || !readWord(p, "children") || !readCount(p, node->children))
      return 0;
  } else {
    return 0;
  }
  if (node->children != 2) return 1;

  if (!readTextLine(file)) return 0;
  node->splitField = copyText(tree, buffer);

  if (!readDataLine(file)) return 0;
  rm_cr(buffer);
  if (std::strncmp(buffer, " in ", 4) == 0) {
    node->splitKind = 1;
    // Every value is one predicate of the left child: a set without values
    // would leave it without one.
    const char* p = buffer + 4;
    if (!readCount(p, node->numValues) || node->numValues < 1) return 0;
    int ok = 1;
    node->values = readLines(file, tree, node->numValues, ok);
    if (!ok) node->numValues = 0;
    return ok;
  }
  if (std::strncmp(buffer, " <", 2) == 0) {
    node->splitKind = 2;
    // The threshold starts at the fourth character: " <" and one more. It
    // is written as a number: infinities and NaN are none.
    if (std::strlen(buffer) < 3) return 0;
    const char* p = buffer + 3;
    return readReal(p, node->threshold) && std::isfinite(node->threshold);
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
      p.node->left = newNode(tree);
      p.node->right = newNode(tree);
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
    tree->arena = new TreeArena();
    lineNum = 0;
    int ok = findKeywordLine(file, keyword);
    for (int i = 0; ok && i < 5; ++i) ok = skipLine(file);
    if (ok) ok = readDataLine(file) && readHeader(buffer, *tree);
    if (ok) ok = readFeatures(file, tree, tree->numFeatures);
    if (ok) ok = skipLine(file);
    if (ok) {
      tree->root = newNode(tree);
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
  if (tree->arena == nullptr) tree->arena = new TreeArena();
  lineNum = 0;  // the search starts again at the first line
  if (!findKeywordLine(file, keyword)) {
    tree->modelName = copyText(tree, "none");
    return 1;
  }
  // The line after the keyword line is the name; a file that ends at the
  // keyword line has none.
  if (!readTextLine(file)) return 0;
  tree->modelName = copyText(tree, buffer);
  return 1;
}

int LoadPrunedTreeStatistics(FILE* /*file*/, TREE* /*tree*/) { return 0; }

void deleteTree(TREE* tree) {
  if (tree == nullptr) return;
  delete tree->arena;
  delete tree;
}
