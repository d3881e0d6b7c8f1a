#include "libdatacore/results/kroWriteFileAtomically.h"

#include <cstdio>
#include <fstream>
#include <locale>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "libdatacore/foundation/KROUFile.h"

namespace {

// The directory part of target, "." without one.
std::string directoryOf(const char* target) {
  std::string dir(target);
  const std::string::size_type slash = dir.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  dir.resize(slash);
  return dir;
}

// The mode of a file made by a plain create: 0666 minus the umask.
mode_t createMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

short kroWriteFileAtomically(const char* target,
                             const std::function<bool(std::ostream&)>& write) {
  if (target == nullptr || *target == '\0') return -2;
  char* temp = KROUFile::newTempDirFileName(directoryOf(target).c_str(), "kro");
  if (temp == nullptr) return -2;
  KROUFile::onTriggerRemove(temp, 1);

  bool whole = false;
  {
    std::ofstream out(temp, std::ios::out | std::ios::trunc);
    if (out.is_open()) {
      out.imbue(std::locale::classic());
      out.precision(16);
      whole = write(out);
      out.flush();
      whole = whole && out.good();
      out.close();
      whole = whole && !out.fail();
    }
  }
  if (whole) whole = chmod(temp, createMode()) == 0 && std::rename(temp, target) == 0;
  if (!whole) unlink(temp);
  KROUFile::forgetRemove(temp);
  delete[] temp;
  return whole ? 0 : -2;
}
