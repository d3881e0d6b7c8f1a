#include "treeconv/kroTreeClassConvertV6XML.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <locale>
#include <memory>
#include <new>
#include <vector>

#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROString.h"
#include "libdatacore/foundation/KROUXMLostream.h"
#include "treeconv/TreeFile.h"
#include "treeconv/TreeModelWriter.h"

namespace {

const char* const kWhere = "kroTreeClassConvertV6XML";

short reportFile(const char* path) {
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_KERNEL, 8402, path, kWhere);
}

// True when `path` names the file that `in` has open (also through another
// name or a link).
bool isSameFile(FILE* in, const char* path) {
  struct stat a, b;
  if (fstat(fileno(in), &a) != 0 || stat(path, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

short convert(const char* inputFile, const char* outputFile);

// 8641 with the line at which the reader stopped.
short reportUnreadable() {
  KROString line = KROString::fromInt(treeReaderLineNum());
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_KERNEL, 8641, line.c_str());
}

}  // namespace

short workXML(FILE* file, KROUXMLostream& out) {
  TREE* tree = LoadPrunedTree(file);
  if (tree == nullptr) return reportUnreadable();
  short rc;
  try {
    // A model name that cannot be read is reported like an unreadable tree;
    // nothing has been written yet.
    if (LoadTreeModelName(file, tree, kroModelNameKeyword))
      rc = static_cast<short>(printTreeXML(out, tree));
    else
      rc = reportUnreadable();
  } catch (const std::bad_alloc&) {
    rc = -2;
  }
  deleteTree(tree);
  return rc;
}

// No exception leaves the exported function: its callers may be C code.
extern "C" short kroTreeClassConvertV6XML(const char* inputFile, const char* outputFile) {
  try {
    return convert(inputFile, outputFile);
  } catch (const std::bad_alloc&) {
    return -2;
  }
}

namespace {

short convert(const char* inputFile, const char* outputFile) {
  FILE* in = std::fopen(inputFile, "r");
  if (in == nullptr) return reportFile(inputFile);
  std::unique_ptr<FILE, int (*)(FILE*)> input(in, &std::fclose);
  if (isSameFile(in, outputFile)) {
    input.reset();
    return reportFile(outputFile);
  }

  std::vector<char> streamBuffer(1 << 16);
  std::ofstream os;
  os.rdbuf()->pubsetbuf(streamBuffer.data(), static_cast<std::streamsize>(streamBuffer.size()));
  os.open(outputFile, std::ios::out | std::ios::trunc);
  if (!os.is_open()) {
    input.reset();
    return reportFile(outputFile);
  }
  // Numbers in the document: "C" form whatever the caller's locale, reals
  // with 16 significant digits.
  os.imbue(std::locale::classic());
  os.precision(16);

  short rc;
  {
    KROUXMLostream writer(os);
    rc = workXML(in, writer);
  }
  input.reset();
  os.close();
  if (os.fail()) rc = KROMsg::combineRc(rc, reportFile(outputFile));
  if (rc < 0) {
    // A document cut short (a full disk, no memory left) must not stay
    // behind looking like a result: the output is left empty.
    if (truncate(outputFile, 0) != 0) {
      // Nothing more to do for a device or a pipe.
    }
  }
  return rc;
}

}  // namespace
