#include "libdatacore/foundation/KROBuffer.h"

#include <cctype>
#include <cstring>
#include <string>

#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

char KROBuffer::pcvInitBuffer[1000];
char* KROBuffer::pcvBuffer = KROBuffer::pcvInitBuffer;
long KROBuffer::cvSize = sizeof(KROBuffer::pcvInitBuffer);
int KROBuffer::cvTokenInAuxBuffer = 0;
char KROBuffer::pcvAuxBuffer2[100];
char KROBuffer::pcvAuxBuffer3[100];

namespace {

char initAuxBuffer[100];

// Frees the heap buffers that replaced the static ones when the library is
// unloaded.
struct BufferRelease {
  ~BufferRelease() {
    if (KROBuffer::pcvBuffer != KROBuffer::pcvInitBuffer) delete[] KROBuffer::pcvBuffer;
    KROBuffer::pcvBuffer = KROBuffer::pcvInitBuffer;
    KROBuffer::cvSize = sizeof(KROBuffer::pcvInitBuffer);
    if (KROBuffer::pcvAuxBuffer != initAuxBuffer) delete[] KROBuffer::pcvAuxBuffer;
    KROBuffer::pcvAuxBuffer = initAuxBuffer;
    KROBuffer::cvAuxSize = sizeof(initAuxBuffer);
  }
} bufferRelease;

const int kDataAccess = 0;

void traceSize(long size) {
  std::string text = std::to_string(size);
  KROMsg::getInstance()->itrace(kDataAccess, 0, 2100, text.c_str());
}

// Doubles the line buffer, keeping its first `keep` bytes.
void growLineBuffer(long keep) {
  long newSize = KROBuffer::cvSize * 2;
  char* grown = new char[newSize];
  std::memcpy(grown, KROBuffer::pcvBuffer, keep);
  if (KROBuffer::pcvBuffer != KROBuffer::pcvInitBuffer) delete[] KROBuffer::pcvBuffer;
  KROBuffer::pcvBuffer = grown;
  KROBuffer::cvSize = newSize;
  traceSize(newSize);
}

// Doubles the token buffer, keeping its first `keep` bytes.
void growAuxBuffer(long keep) {
  long newSize = KROBuffer::cvAuxSize * 2;
  char* grown = new char[newSize];
  std::memcpy(grown, KROBuffer::pcvAuxBuffer, keep);
  if (KROBuffer::pcvAuxBuffer != initAuxBuffer) delete[] KROBuffer::pcvAuxBuffer;
  KROBuffer::pcvAuxBuffer = grown;
  KROBuffer::cvAuxSize = newSize;
}

// Extracts the next white-space-delimited token into the token buffer, the
// way a formatted extraction into a character array does (white space
// skipped through the sentry, eofbit when the input ends inside the token,
// failbit when nothing was extracted, badbit when reading the stream buffer
// throws, as a file buffer does on a read error), but without a length
// limit. On failure the token is "".
void extractToken(std::istream& in) {
  long len = 0;
  std::ios_base::iostate state = std::ios_base::goodbit;
  std::istream::sentry ok(in);
  if (ok) {
    std::streambuf* sb = in.rdbuf();
    const std::ctype<char>& ct = std::use_facet<std::ctype<char>>(in.getloc());
    try {
      for (;;) {
        int c = sb->sgetc();
        if (c == std::char_traits<char>::eof()) {
          state |= std::ios_base::eofbit;
          break;
        }
        if (ct.is(std::ctype_base::space, static_cast<char>(c))) break;
        if (len + 1 >= KROBuffer::cvAuxSize) growAuxBuffer(len);
        KROBuffer::pcvAuxBuffer[len++] = static_cast<char>(c);
        sb->sbumpc();
      }
    } catch (const std::ios_base::failure&) {
      state |= std::ios_base::badbit;
      len = 0;
    }
    if (len == 0) state |= std::ios_base::failbit;
  }
  KROBuffer::pcvAuxBuffer[len] = '\0';
  if (state != std::ios_base::goodbit) in.setstate(state);
}

// Copy of the line buffer with leading and trailing blanks (' ') removed.
char* trimmedCopy(const char* s) {
  while (*s == ' ') ++s;
  size_t len = std::strlen(s);
  while (len > 0 && s[len - 1] == ' ') --len;
  char* copy = new char[len + 1];
  std::memcpy(copy, s, len);
  copy[len] = '\0';
  return copy;
}

short endOfInput(char*& line) {
  line = kroNewStr("");
  return KROMsg::getInstance()->iexception(1, kDataAccess, 2006);
}

}  // namespace

char* KROBuffer::pcvAuxBuffer = initAuxBuffer;
long KROBuffer::cvAuxSize = sizeof(initAuxBuffer);

const char* KROBuffer::nextToken(std::istream& in) {
  if (cvTokenInAuxBuffer == 1) {
    cvTokenInAuxBuffer = 0;
  } else {
    extractToken(in);
  }
  return pcvAuxBuffer;
}

char* KROBuffer::readToken(std::istream& in, char*& token) {
  token = kroNewStr(nextToken(in));
  return token;
}

int KROBuffer::checkToken(std::istream& in, const char* keyword, short severity) {
  const char* token = nextToken(in);
  if (std::strcmp(token, keyword) == 0) return 1;
  KROMsg::getInstance()->iexception(severity, kDataAccess, 2001, token, keyword);
  return 0;
}

int KROBuffer::checkOptionalToken(std::istream& in, const char* keyword) {
  const char* token = nextToken(in);
  if (std::strcmp(token, keyword) == 0) return 1;
  if (in.good()) cvTokenInAuxBuffer = 1;
  return 0;
}

int KROBuffer::checkTokens(std::istream& in, long n, char** keywords, long* values,
                           long& value, short severity) {
  const char* token = nextToken(in);
  for (long i = 0; i < n; ++i) {
    if (std::strcmp(token, keywords[i]) == 0) {
      value = values[i];
      return 1;
    }
  }
  std::string list;
  for (long i = 0; i < n; ++i) {
    if (i > 0) list += ", ";
    list += keywords[i];
  }
  KROMsg::getInstance()->iexception(severity, kDataAccess, 2002, token, list.c_str());
  return 0;
}

long KROBuffer::checkOptionalTokens(std::istream& in, long n, char** keywords) {
  const char* token = nextToken(in);
  for (long i = 0; i < n; ++i)
    if (std::strcmp(token, keywords[i]) == 0) return i;
  if (in.good()) cvTokenInAuxBuffer = 1;
  return -1;
}

// Reads characters up to a newline straight from the stream buffer: unlike
// get(buffer, n, '\n') an empty line does not fail the stream, and a line of
// any length is read whole, the buffer doubling while the text and its
// terminator do not fit. A line of 999 characters thus fits the initial
// 1000 bytes; one of 5000 takes the buffer to 2000, 4000 and 8000 bytes.
int KROBuffer::readLine(std::istream& in, int usePending, long offset) {
  if (offset < 0) offset = 0;
  while (offset >= cvSize) growLineBuffer(0);
  long len = offset;
  bool got = false;
  if (usePending && cvTokenInAuxBuffer == 1) {
    cvTokenInAuxBuffer = 0;
    long tokenLen = static_cast<long>(std::strlen(pcvAuxBuffer));
    while (len + tokenLen + 1 > cvSize) growLineBuffer(len);
    std::memcpy(pcvBuffer + len, pcvAuxBuffer, tokenLen);
    len += tokenLen;
    got = true;
  }
  std::ios_base::iostate state = std::ios_base::goodbit;
  std::istream::sentry ok(in, true);
  if (ok) {
    std::streambuf* sb = in.rdbuf();
    try {
      for (;;) {
        int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
          state |= std::ios_base::eofbit;
          break;
        }
        if (c == '\n') {
          got = true;
          break;
        }
        if (len + 1 >= cvSize) growLineBuffer(len);
        pcvBuffer[len++] = static_cast<char>(c);
        got = true;
      }
    } catch (const std::ios_base::failure&) {
      // A read error (a file buffer throws on one): no line.
      state |= std::ios_base::badbit;
      got = false;
    }
    if (!got) state |= std::ios_base::failbit;
  }
  pcvBuffer[len] = '\0';
  if (state != std::ios_base::goodbit) in.setstate(state);
  return got ? 1 : 0;
}

short KROBuffer::getLine(std::istream& in, char*& line, int skipEmpty, int usePending) {
  for (;;) {
    if (!readLine(in, usePending, 0)) return endOfInput(line);
    usePending = 0;
    line = trimmedCopy(pcvBuffer);
    if (!skipEmpty || line[0] != '\0') return 0;
    delete[] line;
  }
}

short KROBuffer::getWholeLine(std::istream& in, char*& line, int cutTrailing) {
  if (!readLine(in, 0, 0)) return endOfInput(line);
  if (cutTrailing) kroRemoveTrailingBlanks(pcvBuffer);
  line = kroNewStr(pcvBuffer);
  return 0;
}

short KROBuffer::getWholeLineTail(std::istream& in, char*& line, long n, int cutTrailing) {
  short rc = getWholeLine(in, line, cutTrailing);
  if (rc != 0) return rc;
  size_t len = std::strlen(line);
  size_t drop = n < 0 ? 0 : (static_cast<size_t>(n) < len ? static_cast<size_t>(n) : len);
  char* tail = kroNewStr(line + drop);
  delete[] line;
  line = tail;
  return 0;
}

short KROBuffer::getText(std::istream& in, char*& text) {
  text = nullptr;
  char* countLine = nullptr;
  short rc = getLine(in, countLine, 1, 1);
  int ok = 0;
  long count = rc == 0 ? kroStringToInteger(countLine, ok) : -1;
  delete[] countLine;
  if (rc != 0) return rc;
  if (!ok) return -2;
  if (count < 0) return rc;
  // The lines are joined as they come, so a count larger than the input
  // costs nothing beyond the lines that are there.
  std::string joined;
  for (long i = 0; i <= count; ++i) {
    char* line = nullptr;
    rc = getLine(in, line, 0, 0);
    if (rc != 0) {
      delete[] line;
      break;
    }
    if (i > 0) joined += '\n';
    joined += line;
    delete[] line;
  }
  text = kroNewStr(joined.c_str());
  return rc;
}

void KROBuffer::extend(long size) {
  if (size <= cvSize) return;
  traceSize(size);
  char* bigger = new char[size];
  bigger[0] = '\0';
  if (pcvBuffer != pcvInitBuffer) delete[] pcvBuffer;
  pcvBuffer = bigger;
  cvSize = size;
}
