// KROUAtomicFile: writes a file that appears whole or not at all.
//
// The text goes to a temporary file made beside the target (in its
// directory, so the final rename stays on one file system) and registered
// for removal when the process ends, until it is renamed or removed.
// commit() flushes and closes it with every step checked, gives it the
// mode a plain create would have given (0666 minus the umask) and renames
// it over the target. On any failure,
// and when the object goes without a successful commit, the temporary file
// is removed and the target is left as it was: absent, or the old file
// unchanged. Reports nothing: the caller reports a false result.
//
// Every saver of an output document uses it. Not for sharing between
// threads (the umask is read by setting it).
#ifndef KRO_FOUNDATION_KROUATOMICFILE_H
#define KRO_FOUNDATION_KROUATOMICFILE_H

#include <fstream>
#include <string>

class KROUAtomicFile {
 public:
  // Makes and opens the temporary file for target; see isOpen.
  explicit KROUAtomicFile(const char* target);
  KROUAtomicFile(const KROUAtomicFile&) = delete;
  KROUAtomicFile& operator=(const KROUAtomicFile&) = delete;
  // Without a successful commit: closes and removes the temporary file.
  ~KROUAtomicFile();

  // False when the target name is null or empty, or no temporary file
  // could be made or opened there.
  bool isOpen() const { return stream_.is_open(); }
  // The temporary file, open for reading and writing in binary mode, so
  // that a writer can go back and rewrite what it wrote first.
  std::fstream& stream() { return stream_; }

  // Flushes, closes, sets the mode and renames over the target. True when
  // the target now holds what was written; false (and nothing changed)
  // when the stream had failed or a step fails.
  bool commit();

  // Test hook: when set, called with the stream right before commit checks
  // and flushes it; it may set the stream's state to stand for a failed
  // write.
  static void (*pcvBeforeCommit)(std::fstream& out);

 private:
  void discard();

  std::string target_;
  std::string temporary_;  // empty when there is none (any more)
  std::fstream stream_;
};

#endif  // KRO_FOUNDATION_KROUATOMICFILE_H
