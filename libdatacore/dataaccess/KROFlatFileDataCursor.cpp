/*
 * Turns the text of a flat-file description into a set of open, positioned streams. The
 * constructor takes the source's own keywords from the input and leaves the rest of the same input
 * to readCommonParameters, so the two reads must stay in this order. open2 opens all the files up
 * front, makes the first one current and leaves reading the records to the base class. rewind2
 * repositions those same streams and therefore needs a successful open2 before it.
 */
#include "libdatacore/dataaccess/KROFlatFileDataCursor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <memory>

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUFile.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

// An error number as the copy messages show it: "0x0005".
std::string errorNumber(int e) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(e));
  return text;
}

}  // namespace

KROFlatFileDataCursor::KROFlatFileDataCursor(short& rc, std::istream& description,
                                             const char* sourceName, KRO_CursorType type,
                                             const char* fileNameOverride, long extraOffset) {
  baseTableType = KRO_BASE_FLAT_FILE;
  // Set before the parameters are read: readFlatFileParameters looks at the cursor type to decide
  // whether each file gets a stdio buffer.
  cursorType = type;
  multiplePasses = 1;
  name = sourceName != nullptr ? kroNewStr(sourceName) : nullptr;
  rc = readFlatFileParameters(description, fileNameOverride, extraOffset);
  if (rc == 0) rc = readCommonParameters(description, sourceName);
}

KROFlatFileDataCursor::~KROFlatFileDataCursor() {
  destroyComputedFields();
  // Any state but closed leads to close2, so this also covers a cursor left in the error state by
  // failOpen.
  if (state != KRO_INPUT_CLOSED) {
    close2();
    state = KRO_INPUT_CLOSED;
  }
  for (const std::string& copy : copies_) unlink(copy.c_str());
}

short KROFlatFileDataCursor::readFlatFileParameters(std::istream& in, const char* fileNameOverride,
                                                    long extraOffset) {
  if (KROBuffer::checkOptionalToken(in, "file-offset")) {
    long n = 0;
    if (!KROField::readParameterNumber(in, n, "file-offset")) return -2;
    // A sum beyond the range of long stands at its end: no file has that
    // many lines.
    if (__builtin_add_overflow(n, extraOffset, &fileOffset)) {
      // A signed sum overflows only when both terms have the same sign, so the sign of n tells
      // which end was passed: LONG_MAX plus 1 stands at LONG_MAX.
      fileOffset = n < 0 ? LONG_MIN : LONG_MAX;
    }
  }
  if (KROBuffer::checkOptionalToken(in, "max-nb-records")) {
    long n = 0;
    if (!KROField::readParameterNumber(in, n, "max-nb-records")) return -2;
    maxRecords = n;
  }
  if (!KROBuffer::checkToken(in, "datafiles", -2)) return -2;
  long count = 0;
  if (!KROField::readParameterNumber(in, count, "datafiles")) return -2;
  if (count <= 0) {
    const std::string text = std::to_string(count);
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2004, text.c_str());
  }
  // One entry per name read: the count only bounds the loop.
  for (long i = 0; i < count; ++i) {
    char* line = nullptr;
    const short got = KROBuffer::getLine(in, line, 1, 1);
    // Takes the line over at once, so it is freed on the early return and also when the override
    // name is stored instead; release() hands it to fileNames otherwise.
    std::unique_ptr<char[]> fileName(line);
    if (got != 0) return -2;  // the input ended (warning 2006)
    fileNames->addAsLast(fileNameOverride != nullptr ? kroNewStr(fileNameOverride)
                                                     : fileName.release());
    // The three arrays grow together, a null entry included, because open2 uses one index i for
    // the name, the stream and the buffer of a file.
    files->addAsLast(nullptr);
    stdioBuffers->addAsLast(cursorType == KRO_CURSOR_MAIN ? new char[cvStdioBufferSize] : nullptr);
    ++fileCount;
  }
  return 0;
}

void KROFlatFileDataCursor::needMultiplePasses(int flag) { multiplePasses = flag; }

void KROFlatFileDataCursor::setReadingLocale() const {
  std::setlocale(LC_NUMERIC, cursorType == KRO_CURSOR_C_LOCALE ? "C" : "");
}

short KROFlatFileDataCursor::failOpen(short rc) {
  closeStreams();
  std::setlocale(LC_NUMERIC, "C");
  state = KRO_INPUT_ERROR;
  return rc;
}

short KROFlatFileDataCursor::copyNamedPipe(long i) {
  KROMsg* msg = KROMsg::getInstance();
  msg->itrace(KRO_COMP_DATA_ACCESS, 1, 2099, "in open2() multiple passes");
  const char* dir = KROMiningParameters::pcvWorkingDirectory;
  if (dir == nullptr || *dir == '\0') {
    msg->iexception(0, KRO_COMP_DATA_ACCESS, 2345);
    dir = nullptr;
  }
  // The name maker creates the file, owner-only and exclusively; it is
  // opened as that file, never created again under its name.
  char* made = KROUFile::newTempDirFileName(dir, "KRO");
  if (made == nullptr) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2338);
  const std::string copy(made);
  delete[] made;
  FILE* out = KROUFile::fopenFixRec(copy.c_str(), "rb+", 0, 0);
  if (out == nullptr) {
    unlink(copy.c_str());
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2338);
  }
  KROUFile::onTriggerRemove(copy.c_str(), 1);

  const char* pipeName = fileNames->get(i);
  FILE* in = std::fopen(pipeName, "rb");
  if (in == nullptr) {
    std::fclose(out);
    unlink(copy.c_str());
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2000, pipeName);
  }
  short rc = 0;
  char block[4096];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, in);
    if (got > 0 && std::fwrite(block, 1, got, out) != got) {
      const std::string e = errorNumber(errno);
      rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2348, copy.c_str(), e.c_str());
      break;
    }
    // fread returns less than a full block only at the end or on an error, and ferror tells them
    // apart. A pipe of 10000 bytes gives 4096, 4096 and 1808, and the last one ends the loop; one
    // of 8192 bytes needs a third read of 0, which writes nothing.
    if (got < sizeof block) {
      if (std::ferror(in)) {
        const std::string e = errorNumber(errno);
        rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2346, pipeName, e.c_str());
      }
      break;
    }
  }
  std::fclose(in);
  // Closing flushes what stdio still holds, so a write failure may show up only here. The test of
  // rc keeps the first failure as the one reported.
  if (std::fclose(out) != 0 && rc == 0) {
    const std::string e = errorNumber(errno);
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2348, copy.c_str(), e.c_str());
  }
  if (rc != 0) {
    unlink(copy.c_str());  // no partial copy stays behind
    return rc;
  }
  copies_.push_back(copy);
  delete[] copyName;
  copyName = kroNewStr(copy.c_str());
  // With the copy's name in the pipe's place, the next open2 finds a regular file there and does
  // not copy again.
  delete[] fileNames->replaceAtPosition(i, kroNewStr(copy.c_str()));
  return 0;
}

short KROFlatFileDataCursor::open2() {
  KROMsg* msg = KROMsg::getInstance();
  // Streams of an earlier open are closed first, since their entries in files are overwritten
  // below.
  closeStreams();
  setReadingLocale();
  beginPass();
  if (!makeRecordBuffer()) return failOpen(-2);
  bool sizeKnown = true;
  long size = 0;
  for (long i = 0; i < fileCount; ++i) {
    const char* path = fileNames->get(i);
    struct stat st;
    if (stat(path, &st) != 0) {
      return failOpen(msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2000, path));
    }
    if (S_ISFIFO(st.st_mode) && multiplePasses) {
      const short rc = copyNamedPipe(i);
      if (rc != 0) return failOpen(rc);
      // copyNamedPipe freed the text path pointed to, so the name must be fetched again.
      path = fileNames->get(i);
    }
    FILE* f = std::fopen(path, lineMode ? "r" : "rb");
    if (f == nullptr) return failOpen(msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2000, path));
    // Stored before anything else can fail, so that closeStreams, called by failOpen, finds this
    // stream too.
    files->replaceAtPosition(i, f);
    if (cursorType == KRO_CURSOR_MAIN) {
      // setvbuf has to come before any other operation on the stream, hence before the seeks that
      // measure the file.
      std::setvbuf(f, stdioBuffers->get(i), _IOFBF, static_cast<size_t>(cvStdioBufferSize));
      struct stat fs;
      if (fstat(fileno(f), &fs) != 0) {
        return failOpen(msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2036, path));
      }
      if (S_ISREG(fs.st_mode)) {
        if (std::fseek(f, 0, SEEK_END) != 0) {
          return failOpen(msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2036, path));
        }
        const long bytes = std::ftell(f);
        if (bytes < 0) return failOpen(msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2036, path));
        if (std::fseek(f, 0, SEEK_SET) != 0 || std::ferror(f)) {
          return failOpen(msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2048, path));
        }
        // Rounded down per file, so a remainder is not carried into the next one: with record
        // length 16, files of 1600 and 170 bytes give 100 + 10 = 110.
        size += bytes / recordLength;
      } else {
        sizeKnown = false;  // a named pipe read once
      }
    }
    // Positioned after the size is taken, which rewinds the stream.
    if (fileOffset > 0 && KROUFile::fseekLine(f, fileOffset) != 0) {
      const std::string offset = std::to_string(fileOffset);
      return failOpen(msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2088, path, offset.c_str()));
    }
  }
  inputSize = -1;
  if (cursorType == KRO_CURSOR_MAIN && sizeKnown) {
    inputSize = size;
    // A negative maxRecords means no limit; with a limit of 3, a computed size of 110 becomes 3.
    if (maxRecords >= 0 && inputSize > maxRecords) inputSize = maxRecords;
  }
  currentFile = 0;
  // Entry 0 exists after a successful construction, because a count below 1 is refused there.
  currentStream = files->get(0);
  state = KRO_INPUT_OPEN;
  return 0;
}

short KROFlatFileDataCursor::rewind2() {
  KROMsg* msg = KROMsg::getInstance();
  // The numeric locale belongs to the whole process and may have been changed since open2, so each
  // pass sets it again.
  setReadingLocale();
  beginPass();
  for (long i = 0; i < fileCount; ++i) {
    FILE* f = files->get(i);
    const char* path = shown(fileNames->get(i));
    // A null entry means the stream was closed. failOpen then closes the others as well, so the
    // cursor has to be opened again before further use.
    if (f == nullptr || std::fseek(f, 0, SEEK_SET) != 0) {
      return failOpen(msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2048, path));
    }
    // A successful fseek clears the end-of-file mark but not the error mark, which would otherwise
    // carry over into the new pass.
    std::clearerr(f);
    if (fileOffset > 0 && KROUFile::fseekLine(f, fileOffset) != 0) {
      const std::string offset = std::to_string(fileOffset);
      return failOpen(msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2088, path, offset.c_str()));
    }
  }
  currentFile = 0;
  currentStream = files->get(0);
  state = KRO_INPUT_OPEN;
  return 0;
}
