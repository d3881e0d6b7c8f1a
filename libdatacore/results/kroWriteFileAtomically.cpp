/*
 * Runs a caller's writer on a temporary file's stream and commits only when it returns true; the
 * other exits leave cleanup to the file object.
 */
#include "libdatacore/results/kroWriteFileAtomically.h"

#include <locale>

#include "libdatacore/foundation/KROUAtomicFile.h"

short kroWriteFileAtomically(const char* target,
                             const std::function<bool(std::ostream&)>& write) {
  KROUAtomicFile file(target);
  if (!file.isOpen()) return -2;
  std::fstream& out = file.stream();
  out.imbue(std::locale::classic());
  out.precision(16);
  if (!write(out)) return -2;  // the file goes with the object
  return file.commit() ? 0 : -2;
}
