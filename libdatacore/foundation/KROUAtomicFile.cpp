/*
 * Makes a temporary file next to the target, lets the caller write through stream(), and puts it
 * in place by renaming. temporary_ drives the clean-up: while it holds a name, discard has a file
 * to remove, and commit empties it on success so that the destructor does nothing more. An object
 * can therefore be committed once.
 */
#include "libdatacore/foundation/KROUAtomicFile.h"

#include <sys/stat.h>

#include <cstdio>

#include "libdatacore/foundation/KROUFile.h"

void (*KROUAtomicFile::pcvBeforeCommit)(std::fstream& out) = nullptr;

namespace {

// The directory part of a path: "." without one, "/" for a name under
// the root.
std::string directoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

mode_t plainCreateMode() {
  // The umask can only be read by setting it, so it is put back at once. A umask of 022 gives mode
  // 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666) & ~mask;
}

}  // namespace

KROUAtomicFile::KROUAtomicFile(const char* target) {
  // With no temporary name set, isOpen is false and commit returns false.
  if (target == nullptr || *target == '\0') return;
  target_ = target;
  char* name = KROUFile::newTempDirFileName(directoryOf(target_).c_str(), ".kro");
  if (name == nullptr) return;
  temporary_ = name;
  delete[] name;
  KROUFile::onTriggerRemove(temporary_.c_str(), 1);
  stream_.open(temporary_, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
  if (!stream_.is_open()) discard();
}

KROUAtomicFile::~KROUAtomicFile() { discard(); }

void KROUAtomicFile::discard() {
  if (stream_.is_open()) stream_.close();
  if (!temporary_.empty()) {
    // Removed first and unregistered afterwards, so that a process ending in between still leaves
    // no file behind.
    std::remove(temporary_.c_str());
    KROUFile::forgetRemove(temporary_.c_str());
  }
  temporary_.clear();
}

bool KROUAtomicFile::commit() {
  if (temporary_.empty() || !stream_.is_open()) return false;
  if (pcvBeforeCommit != nullptr) pcvBeforeCommit(stream_);
  bool ok = !stream_.fail();
  if (ok) ok = !stream_.flush().fail();
  stream_.close();  // sets failbit when closing fails
  ok = ok && !stream_.fail();
  // mkstemps creates the file for its owner only. The mode is widened before the rename, so the
  // target never appears with the narrow one.
  ok = ok && chmod(temporary_.c_str(), plainCreateMode()) == 0;
  ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    discard();
    return false;
  }
  // The name now belongs to the target: no longer removed at exit.
  KROUFile::forgetRemove(temporary_.c_str());
  temporary_.clear();
  return true;
}
