#ifndef KRO_FOUNDATION_KROUFILE_H
#define KRO_FOUNDATION_KROUFILE_H

#include <cstddef>
#include <cstdio>
#include <iosfwd>

#include "libdatacore/foundation/KROString.h"

// File work for the rest of the system: paths, per-task names, file tests,
// stdio wrappers for files of fixed-length records, temporary files, the
// registry of files removed when the process ends, and positioning by line.
//
// All static. Nothing here reports a message: a failing stdio wrapper records
// its error in KROUError and the caller reports it when it matters. Texts
// returned as char* (except by dirname) are new and freed by the caller with
// delete[].
class KROUFile {
 public:
  KROUFile() = delete;

  // ---- paths
  // dir, "/" unless dir is empty or ends in "/", then file (null counts as
  // empty). Writes into buffer, which must hold length(dir) + length(file)
  // + 2 bytes, or into a new buffer when buffer is null; returns it.
  static char* concatPathFileName(const char* dir, const char* file, char* buffer);
  // Index where the last path component starts; a trailing "/" belongs to
  // it ("dir/sub/" gives 4, "/" and "" give 0).
  static long basenameIndex(const char* path);
  // Cuts path in place before the separator of its last component and
  // returns it ("/" for a name under the root). Without a directory part a
  // static "." comes back and path stays unchanged; null gives null.
  static char* dirname(char* path);
  // name ".I" task; for "//'X'" the suffix goes inside the quote
  // ("//'X.I3'"). A caller's buffer must hold length(name) + 13 bytes and
  // gets no more than that; a new buffer has length(name) + 14 bytes.
  static const char* makeTaskFileName(const char* name, int task, char* buffer);

  // ---- tests
  static bool exists(const char* path);
  static bool isDirectory(const char* path);
  // Opens the file for appending and reading, which creates it when missing.
  static bool isWritableFile(const char* path);
  // An existing directory that the process may write and search.
  static bool isWritableDir(const char* path);

  // ---- files of fixed-length records (the sizes are the callers' layout;
  // the calls are plain stdio)
  // Null on failure, with 2191 (path, errno, text) or 2192 recorded.
  static FILE* fopenFixRec(const char* path, const char* mode, unsigned recordLength,
                           unsigned expectedRecords);
  // File size / record length; the file is rewound. -1 when seeking or
  // telling fails or the record length is not positive.
  static long countRecordsFixRec(FILE* f, int recordLength);
  static int fseekFixRec(FILE* f, unsigned recordLength, long recordNumber, int whence);
  static int tfseekfixrec(FILE* f, long offset, int whence, unsigned recordLength);
  // 0, or -2 with 2193/2194 (close, flush) or 2195 (rewind) recorded.
  static short fcloseFixRec(FILE* f);
  static short fflushFixRec(FILE* f);
  static short rewindFixRec(FILE* f);
  // Records transferred; fewer than count records 2197/2198 (write) or
  // 2199/2200 (read): kilobytes done, kilobytes asked [, text].
  static size_t fwriteFixRecN(const void* buffer, unsigned size, unsigned count, FILE* f);
  static size_t freadFixRecN(void* buffer, unsigned size, unsigned count, FILE* f);

  // ---- temporary files
  // Creates a new empty file, owner-only, and returns its name (new text):
  //   <dir>/<first five characters of prefix><six unique characters>.<host id>
  // with the host id in lower-case hexadecimal. A given non-empty dir is
  // used as it is; otherwise TMPDIR when it names a directory, else /tmp.
  // Null, with 2202 (errno, text) or 2203 recorded, when no file could be
  // made. The caller opens the file that exists already.
  static char* newTempDirFileName(const char* dir, const char* prefix);
  static char* newTempFileName(const char* prefix);
  // The directory of newTempFileName's files with its trailing "/"; empty
  // when no file could be made there.
  static KROString getTempDirectory();

  // ---- removal when the process ends
  // Registers a copy of path for removal at normal exit and, when
  // alsoOnSignal is non-zero, on a terminating signal too. 0; 1 for a null
  // path; -2 when memory runs out. With KRO_DEBUG set in the environment at
  // the first registration, nothing registered is ever removed.
  static short onTriggerRemove(const char* path, int alsoOnSignal);
  static short atexitRemove(const char* path);
  // Takes the newest registration of path out of the registry (the file
  // itself is left alone): for a file renamed to a name that must stay.
  // Nothing when path is not registered.
  static void forgetRemove(const char* path);
  // Removes the registered files newest first: all of them for atSignal 0,
  // those flagged for signals otherwise. A registered directory is removed
  // with rmdir, so it goes when it is empty by then: register a directory
  // before the files made in it. Async-signal-safe.
  static void removeRegisteredFiles(int atSignal);

  struct RegisteredName {
    char* name;
    int alsoOnSignal;
  };
  static RegisteredName* registeredFileNames;
  static long nbRegisteredNames;
  static long nbAllocatedNames;

  // ---- lines (line k starts after the k-th newline, counted from 0)
  // Reads up to n characters of one line into buffer (n + 1 bytes), without
  // the newline. The count when a newline or the end of file ended the line;
  // -1 when n characters came without one (the rest stays unread), and -1
  // with an empty buffer for n < 1.
  static long fscanLine(FILE* f, char* buffer, long n);
  // Rewinds and reads past n newlines: 0; -2 when the file ends first; 1
  // (at the start) for n < 0.
  static short fseekLine(FILE* f, long n);
  // Line number of the current position; the position is restored.
  static long ftellLine(FILE* f);
  static short seekgLine(std::istream& in, long n);
  // As seekgLine through the input side; the put position follows.
  static short seekpLine(std::iostream& io, long n);
  static long tellgLine(std::istream& in);
  // Line number of the put position, counted through the input side; both
  // positions are restored. A stream that is not good gives 0.
  static long tellpLine(std::iostream& io);
  // The next n lines with their newlines (fewer at the end); "" for n < 1;
  // null when memory runs out.
  static char* getnewLines(std::istream& in, long n);
  // The rest of the stream; null when memory runs out.
  static char* getnewUntilEOF(std::istream& in);

  // ---- permission dumps
  // "'path': st_mode=000081A4x0 rw-r--r-----, st_uid=U, st_gid=G"
  static void showPermissions(const char* path, std::ostream& out);
  // The path, each parent in turn and, for an absolute path, "/".
  static void showAllPermissions(const char* path, std::ostream& out);
};

// The hooks handed to KROUProcess at the first registration.
extern "C" void KROUFile__removeExit();
extern "C" void KROUFile__removeEnd();

#endif
