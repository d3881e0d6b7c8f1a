/*
 * File utilities on C streams, C++ streams and path strings, which record failures in KROUError
 * instead of printing them. The fixed-record and temporary-file functions clear errno first, so
 * that a value found afterwards belongs to their own call and selects the message. Files to be
 * deleted at the end of the process are held in a static registry; onTriggerRemove installs the
 * exit hooks on first use, and the hooks walk the registry, possibly inside a signal handler.
 * Strings from the functions with new in their names belong to the caller and are freed with
 * delete[].
 */
#include "libdatacore/foundation/KROUFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <ostream>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "libdatacore/foundation/KROUError.h"
#include "libdatacore/foundation/KROUProcess.h"

// Entries lie in order of registration, the newest last. Only the first nbRegisteredNames of the
// nbAllocatedNames places are filled.
KROUFile::RegisteredName* KROUFile::registeredFileNames = nullptr;
long KROUFile::nbRegisteredNames = 0;
long KROUFile::nbAllocatedNames = 0;

namespace {

char* newCopy(const char* s, size_t n) {
  // Returns null instead of throwing when memory is short, so that callers can turn it into a
  // return code.
  char* p = new (std::nothrow) char[n + 1];
  if (p != nullptr) {
    std::memcpy(p, s, n);
    p[n] = '\0';
  }
  return p;
}

char* newCopy(const std::string& s) { return newCopy(s.data(), s.size()); }

std::string decimal(long v) { return std::to_string(v); }

// Kilobytes of a record transfer as the messages show them: the product
// taken in single precision, "%8g".
std::string kilobytes(unsigned size, size_t count) {
  // For example 100 records of 80 bytes are 8000 / 1024 = 7.8125, padded on the left to eight
  // characters.
  float kb = static_cast<float>(size) * static_cast<float>(count) / 1024.0f;
  char text[32];
  std::snprintf(text, sizeof text, "%8g", static_cast<double>(kb));
  return text;
}

// Records a record transfer that moved fewer than count records: the
// message with the operating-system text when errno says why, else the other.
void recordShortTransfer(unsigned size, size_t done, unsigned count, int withErrno,
                         int withoutErrno) {
  // Saved first, because building the strings may change errno.
  int e = errno;
  std::string moved = kilobytes(size, done), asked = kilobytes(size, count);
  if (e != 0)
    KROUError::error(-2, withErrno, moved.c_str(), asked.c_str(), std::strerror(e));
  else
    KROUError::error(-2, withoutErrno, moved.c_str(), asked.c_str());
}

// Whether KRO_DEBUG was set: read once, outside any signal handler, so that
// the removal hooks need not call getenv.
int debugKeepsFiles = -1;

int keepFiles() {
  if (debugKeepsFiles < 0) debugKeepsFiles = std::getenv("KRO_DEBUG") != nullptr ? 1 : 0;
  return debugKeepsFiles;
}

// Blocks the terminating signals while the registry changes, so that a
// handler never walks a half-written entry or a table being replaced.
class EndSignalsBlocked {
 public:
  EndSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int i = 0; i < KROUProcess::nbEndSignals; ++i) sigaddset(&set, KROUProcess::endSignals[i]);
    // The previous mask is saved and restored as a whole, so signals the caller had already
    // blocked stay blocked afterwards.
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~EndSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

bool hooksInstalled = false;

const char kDot[] = ".";
char dotBuffer[2];

}  // namespace

// At a normal exit every registered file goes; the other hook takes only those registered with
// alsoOnSignal.
extern "C" void KROUFile__removeExit() { KROUFile::removeRegisteredFiles(0); }

extern "C" void KROUFile__removeEnd() { KROUFile::removeRegisteredFiles(1); }

// ---------------------------------------------------------------- paths

char* KROUFile::concatPathFileName(const char* dir, const char* file, char* buffer) {
  if (dir == nullptr) dir = "";
  if (file == nullptr) file = "";
  size_t dl = std::strlen(dir);
  size_t fl = std::strlen(file);
  // A slash is added only between a non-empty directory and the name: "a" and "b" give "a/b", ""
  // and "b" give "b", "/" and "b" give "/b".
  bool slash = dl > 0 && dir[dl - 1] != '/';
  // A caller's buffer needs room for both parts, a slash and the terminator. It may be dir itself,
  // which is then extended in place, but it must not overlap file, because dir is written first.
  if (buffer == nullptr) buffer = new char[dl + fl + 2];
  std::memmove(buffer, dir, dl);
  size_t pos = dl;
  if (slash) buffer[pos++] = '/';
  std::memmove(buffer + pos, file, fl);
  buffer[pos + fl] = '\0';
  return buffer;
}

long KROUFile::basenameIndex(const char* path) {
  if (path == nullptr) return 0;
  long n = static_cast<long>(std::strlen(path));
  // Starting at the last character but one ignores a trailing slash: for "/usr/lib/" the result is
  // 5, the start of "lib/".
  for (long i = n - 2; i >= 0; --i)
    if (path[i] == '/') return i + 1;
  return 0;
}

// Cuts the caller's string in place and returns it: "a/b" becomes "a" and "/a" becomes "/".
// Without a directory part the path is left alone and a shared static buffer is returned, so the
// result must never be freed separately.
char* KROUFile::dirname(char* path) {
  if (path == nullptr) return nullptr;
  long start = basenameIndex(path);
  if (start == 0) {
    // Refilled on each call, since an earlier caller may have written to the buffer.
    std::memcpy(dotBuffer, kDot, sizeof kDot);
    return dotBuffer;
  }
  long sep = start - 1;
  if (sep == 0)
    path[1] = '\0';  // directly under the root
  else
    path[sep] = '\0';
  return path;
}

const char* KROUFile::makeTaskFileName(const char* name, int task, char* buffer) {
  if (name == nullptr) name = "";
  size_t len = std::strlen(name);
  char number[16];
  std::snprintf(number, sizeof number, "%d", task);

  std::string result;
  // For a quoted name the suffix goes inside the closing quote: //'A.B' with task 3 gives
  // //'A.B.I3', while out gives out.I3. The minimum length of 4 keeps the opening quote from being
  // taken for the closing one.
  if (len >= 4 && std::strncmp(name, "//'", 3) == 0 && name[len - 1] == '\'') {
    result.assign(name, len - 1);
    result += ".I";
    result += number;
    result += '\'';
  } else {
    result.assign(name, len);
    result += ".I";
    result += number;
  }

  // A caller's buffer holds length + 13 bytes; only the most negative task
  // numbers need one more, and they are cut to fit.
  size_t room = buffer != nullptr ? len + 13 : len + 14;
  // A buffer made here belongs to the caller, who frees it with delete[].
  if (buffer == nullptr) buffer = new char[room];
  size_t n = result.size() < room ? result.size() : room - 1;
  std::memcpy(buffer, result.data(), n);
  buffer[n] = '\0';
  return buffer;
}

// ---------------------------------------------------------------- tests

bool KROUFile::exists(const char* path) { return path != nullptr && access(path, F_OK) == 0; }

bool KROUFile::isDirectory(const char* path) {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool KROUFile::isWritableFile(const char* path) {
  if (path == nullptr) return false;
  // Append mode keeps the contents of an existing file, but creates a missing one, so a true
  // result may leave a new empty file.
  FILE* f = std::fopen(path, "a+");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

bool KROUFile::isWritableDir(const char* path) {
  // Creating or removing entries in a directory needs search permission as well as write
  // permission.
  return isDirectory(path) && access(path, W_OK | X_OK) == 0;
}

// ---------------------------------------------------------------- fixed records

FILE* KROUFile::fopenFixRec(const char* path, const char* mode, unsigned, unsigned) {
  // Cleared so that a stale value is not reported as the reason. A null path or mode then ends in
  // message 2192, which has no system text.
  errno = 0;
  FILE* f = (path != nullptr && mode != nullptr) ? std::fopen(path, mode) : nullptr;
  if (f == nullptr) {
    int e = errno;
    if (e != 0)
      KROUError::error(-2, 2191, path, decimal(e).c_str(), std::strerror(e));
    else
      KROUError::error(-2, 2192);
  }
  return f;
}

// Counts whole records only: 250 bytes with length 80 give 3. The stream is left at its start, not
// where it was before.
long KROUFile::countRecordsFixRec(FILE* f, int recordLength) {
  if (f == nullptr || recordLength <= 0) return -1;
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(f);
  std::rewind(f);
  if (size < 0) return -1;
  return size / recordLength;
}

int KROUFile::fseekFixRec(FILE* f, unsigned recordLength, long recordNumber, int whence) {
  // Record numbers count from 0 with SEEK_SET: record 3 of length 80 starts at byte 240.
  return std::fseek(f, recordNumber * static_cast<long>(recordLength), whence);
}

int KROUFile::tfseekfixrec(FILE* f, long offset, int whence, unsigned) {
  return std::fseek(f, offset, whence);
}

namespace {
short closeOrFlushFailed() {
  // Must run directly after the failed call, while errno still holds its reason.
  int e = errno;
  if (e != 0) return KROUError::error(-2, 2193, decimal(e).c_str(), std::strerror(e));
  return KROUError::error(-2, 2194);
}
}  // namespace

short KROUFile::fcloseFixRec(FILE* f) {
  errno = 0;
  if (f == nullptr) {
    // A null stream is reported as a bad descriptor, in the same way as a failed close.
    errno = EBADF;
    return closeOrFlushFailed();
  }
  if (std::fclose(f) != 0) return closeOrFlushFailed();
  return 0;
}

short KROUFile::fflushFixRec(FILE* f) {
  errno = 0;
  // A null f is not refused here: fflush then flushes every open output stream.
  if (std::fflush(f) != 0) return closeOrFlushFailed();
  return 0;
}

short KROUFile::rewindFixRec(FILE* f) {
  errno = 0;
  if (f == nullptr)
    errno = EBADF;
  else
    std::rewind(f);
  // rewind returns nothing, so errno, cleared above, is the only sign of a failure.
  if (errno != 0) {
    int e = errno;
    return KROUError::error(-2, 2195, decimal(e).c_str(), std::strerror(e));
  }
  return 0;
}

size_t KROUFile::fwriteFixRecN(const void* buffer, unsigned size, unsigned count, FILE* f) {
  errno = 0;
  size_t n = 0;
  if (f == nullptr)
    errno = EBADF;
  else
    n = std::fwrite(buffer, size, count, f);
  // A partial write still returns the number of whole records written; the error record tells how
  // many kilobytes were moved and how many were asked for.
  if (n < count) recordShortTransfer(size, n, count, 2197, 2198);
  return n;
}

size_t KROUFile::freadFixRecN(void* buffer, unsigned size, unsigned count, FILE* f) {
  errno = 0;
  size_t n = 0;
  if (f == nullptr)
    errno = EBADF;
  else
    n = std::fread(buffer, size, count, f);
  // Reaching the end of the file also counts as a short transfer: asking for 10 records and
  // getting 4 records an error and returns 4. Callers that expect the end can ignore the record.
  if (n < count) recordShortTransfer(size, n, count, 2199, 2200);
  return n;
}

// ---------------------------------------------------------------- temporary files

char* KROUFile::newTempDirFileName(const char* dir, const char* prefix) {
  errno = 0;
  std::string path;
  if (dir != nullptr && *dir != '\0') {
    // A given directory wins over TMPDIR.
    path = dir;
    if (path.back() != '/') path += '/';
  } else {
    const char* tmpdir = std::getenv("TMPDIR");
    // TMPDIR is used only when it names an existing directory; otherwise the file goes to /tmp.
    path = (tmpdir != nullptr && *tmpdir != '\0' && isDirectory(tmpdir)) ? tmpdir : "/tmp";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.back() != '/') path += '/';
  }
  if (prefix == nullptr || *prefix == '\0') prefix = "file";
  // At most five characters of the prefix are used.
  path.append(prefix, std::min<size_t>(std::strlen(prefix), 5));
  path += "XXXXXX";

  char host[16];
  // The suffix is a dot and the host id in hexadecimal, at most nine characters. Its length is
  // needed below, because mkstemps must know how much follows the six X characters.
  int hostLen = std::snprintf(host, sizeof host, ".%x",
                              static_cast<unsigned>(static_cast<uint32_t>(gethostid())));
  path += host;

  char* name = newCopy(path);
  if (name == nullptr) {
    errno = ENOMEM;
  } else {
    errno = 0;
    int fd = mkstemps(name, hostLen);
    if (fd >= 0) {
      // Only the name is wanted, but the empty file stays on disk, which keeps the name taken
      // until the caller opens or removes it.
      close(fd);
      return name;
    }
    delete[] name;
  }
  // Read before the message is built, since the string calls may change it.
  int e = errno;
  if (e != 0)
    KROUError::error(-2, 2202, decimal(e).c_str(), std::strerror(e));
  else
    KROUError::error(-2, 2203);
  return nullptr;
}

char* KROUFile::newTempFileName(const char* prefix) { return newTempDirFileName(nullptr, prefix); }

KROString KROUFile::getTempDirectory() {
  // Creates a real file and removes it again, which proves that the directory can be written to.
  // The result keeps its final slash, as in "/tmp/", and is empty when no file could be made.
  char* name = newTempFileName("_KRO_");
  if (name == nullptr) return KROString();
  unlink(name);
  std::string dir(name, static_cast<size_t>(basenameIndex(name)));
  delete[] name;
  return KROString(dir.c_str());
}

// ---------------------------------------------------------------- removal registry

short KROUFile::onTriggerRemove(const char* path, int alsoOnSignal) {
  // Returns 1 for a null path, -2 when memory is short and 0 on success.
  if (path == nullptr) return 1;
  // The registry keeps its own copy, so the caller may free path. Copying before anything else
  // changes means that a failure leaves the registry as it was.
  char* copy = newCopy(path, std::strlen(path));
  if (copy == nullptr) return -2;

  if (!hooksInstalled) {
    // At normal exit the hooks run in reverse order: the flagged files
    // first, then all of them.
    hooksInstalled = true;
    keepFiles();
    KROUProcess::atNormalExit(KROUFile__removeExit);
    KROUProcess::atTheEnd(KROUFile__removeEnd);
  }

  // Holds until the function returns, covering both the growth of the table and the new entry.
  EndSignalsBlocked blocked;
  if (nbRegisteredNames >= nbAllocatedNames) {
    // Room for 100 names at first, doubled each time it is full: 100, 200, 400.
    long capacity = nbAllocatedNames == 0 ? 100 : 2 * nbAllocatedNames;
    RegisteredName* table = new (std::nothrow) RegisteredName[capacity];
    if (table == nullptr) {
      delete[] copy;
      return -2;
    }
    for (long i = 0; i < nbRegisteredNames; ++i) table[i] = registeredFileNames[i];
    delete[] registeredFileNames;
    registeredFileNames = table;
    nbAllocatedNames = capacity;
  }
  registeredFileNames[nbRegisteredNames].name = copy;
  registeredFileNames[nbRegisteredNames].alsoOnSignal = alsoOnSignal;
  ++nbRegisteredNames;
  return 0;
}

short KROUFile::atexitRemove(const char* path) { return onTriggerRemove(path, 0); }

void KROUFile::forgetRemove(const char* path) {
  if (path == nullptr) return;
  EndSignalsBlocked blocked;
  // Searches from the newest entry and drops one match, so a path registered twice must be
  // forgotten twice. An unknown path changes nothing.
  for (long i = nbRegisteredNames - 1; i >= 0; --i) {
    if (std::strcmp(registeredFileNames[i].name, path) != 0) continue;
    char* name = registeredFileNames[i].name;
    // Closes the gap by shifting and not by moving the last entry in, because removal depends on
    // the order of registration.
    for (long j = i + 1; j < nbRegisteredNames; ++j) registeredFileNames[j - 1] = registeredFileNames[j];
    --nbRegisteredNames;
    delete[] name;
    return;
  }
}

void KROUFile::removeRegisteredFiles(int atSignal) {
  // Runs inside a signal handler: write, unlink, rmdir and plain memory
  // reads only. A registered directory, which unlink refuses with EISDIR,
  // goes with rmdir, so only when it is empty by then: registered before the
  // files made in it, it comes after them in this newest-first order.
  int savedErrno = errno;
  if (keepFiles()) {
    static const char notice[] = "KRO_DEBUG is set, no tmp-file removed\n";
    ssize_t ignored = write(2, notice, sizeof notice - 1);
    (void)ignored;
    errno = savedErrno;
    return;
  }
  for (long i = nbRegisteredNames - 1; i >= 0; --i) {
    const RegisteredName& entry = registeredFileNames[i];
    // atSignal 0 takes every entry; any other value takes only the flagged ones.
    if (atSignal == 0 || entry.alsoOnSignal != 0) {
      if (unlink(entry.name) != 0 && errno == EISDIR) rmdir(entry.name);
    }
    errno = 0;
  }
  errno = savedErrno;
}

// ---------------------------------------------------------------- lines

long KROUFile::fscanLine(FILE* f, char* buffer, long n) {
  // Reads up to n characters of a line, so the buffer needs n + 1 bytes, and returns the length
  // without the newline. A line of n or more characters gives -1, with the rest left for the next
  // call: with n 3, "abc" fills the buffer and its newline is still unread. An empty line and the
  // end of the file both return 0, so the caller must ask feof.
  if (n < 1) {
    if (buffer != nullptr) buffer[0] = '\0';
    return -1;
  }
  long count = 0;
  while (count < n) {
    int c = std::getc(f);
    if (c == EOF || c == '\n') {
      buffer[count] = '\0';
      return count;
    }
    buffer[count++] = static_cast<char>(c);
  }
  buffer[count] = '\0';
  return -1;
}

short KROUFile::fseekLine(FILE* f, long n) {
  // Lines count from 0, so n 0 is the start of the file. A negative n also leaves the stream there
  // but returns 1; -2 means that there are fewer than n newlines.
  std::rewind(f);
  if (n < 0) return 1;
  for (long seen = 0; seen < n;) {
    int c = std::getc(f);
    if (c == EOF) return -2;
    if (c == '\n') ++seen;
  }
  return 0;
}

long KROUFile::ftellLine(FILE* f) {
  // The line number is the count of newlines before the current position, so the file is read
  // again from its start and each call costs time in proportion to the position.
  long pos = std::ftell(f);
  if (pos < 0) return -1;
  std::rewind(f);
  long lines = 0;
  char chunk[4096];
  long left = pos;
  while (left > 0) {
    size_t want = left < static_cast<long>(sizeof chunk) ? static_cast<size_t>(left) : sizeof chunk;
    size_t got = std::fread(chunk, 1, want, f);
    for (size_t i = 0; i < got; ++i)
      if (chunk[i] == '\n') ++lines;
    if (got < want) break;
    left -= static_cast<long>(got);
  }
  // Puts the stream back where the caller had it; this also clears the end-of-file mark.
  std::fseek(f, pos, SEEK_SET);
  return lines;
}

namespace {

// Newlines among the first `length` characters of the stream; leaves the
// get position wherever the scan ended.
long countNewlines(std::istream& in, std::streamoff length) {
  in.seekg(0);
  long lines = 0;
  char chunk[4096];
  while (length > 0 && in) {
    std::streamsize want = length < static_cast<std::streamoff>(sizeof chunk)
                               ? static_cast<std::streamsize>(length)
                               : static_cast<std::streamsize>(sizeof chunk);
    in.read(chunk, want);
    std::streamsize got = in.gcount();
    for (std::streamsize i = 0; i < got; ++i)
      if (chunk[i] == '\n') ++lines;
    if (got < want) break;
    length -= got;
  }
  return lines;
}

}  // namespace

short KROUFile::seekgLine(std::istream& in, long n) {
  // An earlier failed read would otherwise make seekg do nothing.
  in.clear();
  in.seekg(0);
  if (n < 0) return 1;
  for (long k = 0; k < n; ++k) {
    // The maximum count means no limit, so a long line is skipped whole. Reaching the end before
    // the newline sets eofbit, which the next line turns into -2.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (!in.good()) return -2;
  }
  return 0;
}

short KROUFile::seekpLine(std::iostream& io, long n) {
  short rc = seekgLine(io, n);
  // The put position follows the get position, also for a negative n, which leaves both at the
  // start.
  if (rc >= 0) io.seekp(io.tellg());
  return rc;
}

long KROUFile::tellgLine(std::istream& in) {
  in.clear();
  std::streampos pos = in.tellg();
  if (pos == std::streampos(-1)) return -1;
  long lines = countNewlines(in, pos);
  // The count may have ended in a failed read, and the position could not be restored in that
  // state.
  in.clear();
  in.seekg(pos);
  return lines;
}

long KROUFile::tellpLine(std::iostream& io) {
  // A stream in a failed state, or one without a put position, gives 0, not -1 as in tellgLine.
  if (!io.good()) return 0;
  std::streampos put = io.tellp();
  std::streampos get = io.tellg();
  if (put == std::streampos(-1)) return 0;
  long lines = countNewlines(io, put);
  io.clear();
  if (get != std::streampos(-1)) io.seekg(get);
  // Restored last, because a file stream has one joint position and the put position must win.
  io.seekp(put);
  return lines;
}

// Returns up to n lines with their newlines in one string. At the end of the input it returns what
// there was, possibly an empty string; null means only that memory ran out, and the characters
// read so far are then lost.
char* KROUFile::getnewLines(std::istream& in, long n) {
  if (n < 1) return newCopy("", 0);
  size_t capacity = 100;
  char* buffer = new (std::nothrow) char[capacity];
  if (buffer == nullptr) return nullptr;
  size_t length = 0;
  long lines = 0;
  std::streambuf* sb = in.rdbuf();
  while (lines < n) {
    // sbumpc returns bytes as values from 0 to 255, so a byte 0xFF is not mistaken for EOF.
    int c = sb != nullptr ? sb->sbumpc() : EOF;
    if (c == EOF) {
      // Only eofbit is set, so fail() stays false even when nothing was read.
      in.setstate(std::ios::eofbit);
      break;
    }
    // The extra 1 keeps a place free for the terminator.
    if (length + 1 >= capacity) {
      char* bigger = new (std::nothrow) char[capacity * 2];
      if (bigger == nullptr) {
        delete[] buffer;
        return nullptr;
      }
      std::memcpy(bigger, buffer, length);
      delete[] buffer;
      buffer = bigger;
      capacity *= 2;
    }
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') ++lines;
  }
  buffer[length] = '\0';
  return buffer;
}

char* KROUFile::getnewUntilEOF(std::istream& in) {
  size_t capacity = 100;
  std::streampos pos = in.tellg();
  if (pos != std::streampos(-1)) {
    in.seekg(0, std::ios::end);
    std::streampos end = in.tellg();
    in.seekg(pos);
    // One extra byte is for the terminator, the other lets the first read ask for more than is
    // left and so meet the end at once: with 10 bytes left the capacity is 12 and the read asks
    // for 11. Without it the buffer would be doubled just to find the end.
    if (end != std::streampos(-1) && end >= pos) capacity = static_cast<size_t>(end - pos) + 2;
  }
  // On a stream that cannot seek, the attempts above leave failbit set, which would stop the reads
  // below. The starting capacity of 100 then stays and grows as needed.
  in.clear();
  char* buffer = new (std::nothrow) char[capacity];
  if (buffer == nullptr) return nullptr;
  size_t length = 0;
  for (;;) {
    if (length + 1 >= capacity) {
      char* bigger = new (std::nothrow) char[capacity * 2];
      if (bigger == nullptr) {
        delete[] buffer;
        return nullptr;
      }
      std::memcpy(bigger, buffer, length);
      delete[] buffer;
      buffer = bigger;
      capacity *= 2;
    }
    in.read(buffer + length, static_cast<std::streamsize>(capacity - 1 - length));
    // The final read fails for being short but still delivers bytes, so they are counted before
    // the state is tested.
    length += static_cast<size_t>(in.gcount());
    if (!in) break;
  }
  buffer[length] = '\0';
  return buffer;
}

// ---------------------------------------------------------------- permissions

void KROUFile::showPermissions(const char* path, std::ostream& out) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0) {
    // stat is not called for a null path, so errno would say nothing about it.
    int e = path == nullptr ? EINVAL : errno;
    out << "stat error: (" << e << ") " << std::strerror(e) << "\n";
    errno = 0;
    return;
  }
  // Owner, group and others rwx, then sticky, set-user-id, set-group-id.
  static const char letters[] = "rwxrwxrwxXUG";
  // Each bit stands at the index of its letter, so the two tables must change together. A file
  // with mode 0644 shows as "rw-r--r-----".
  static const unsigned bits[12] = {0400, 0200, 0100, 040,   020,   010,
                                    04,   02,   01,   01000, 04000, 02000};
  char perms[13];
  for (int i = 0; i < 12; ++i) perms[i] = (st.st_mode & bits[i]) ? letters[i] : '-';
  perms[12] = '\0';
  char mode[24];
  // The whole st_mode with the file type, in hexadecimal: a regular file with mode 0644 gives
  // 000081A4x0.
  std::snprintf(mode, sizeof mode, "%08Xx0", static_cast<unsigned>(st.st_mode));
  out << "'" << path << "':"
      << " st_mode=" << mode << " " << perms << ", st_uid=" << st.st_uid << ", st_gid=" << st.st_gid
      << "\n";
}

// Shows the path and then each directory above it: "/a/b" gives "/a/b", "/a" and finally "/". A
// relative path ends at its first component.
void KROUFile::showAllPermissions(const char* path, std::ostream& out) {
  if (path == nullptr) return;
  std::string copy(path);
  while (!copy.empty()) {
    showPermissions(copy.c_str(), out);
    long start = basenameIndex(copy.c_str());
    // Cuts the last component and the slash before it. Directly under the root this leaves an
    // empty string, which ends the loop, so the root is shown separately below.
    copy.resize(start == 0 ? 0 : static_cast<size_t>(start - 1));
  }
  if (path[0] == '/') showPermissions("/", out);
}
