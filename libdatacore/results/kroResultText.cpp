/*
 * Reads lines, counted texts and line ends for the result-section readers and bounds the counts
 * they meet. kroReadCountedText builds on kroReadResultLine, which lets KROBuffer fetch a line and
 * then tidies it in place. kroSkipLineEnd and KRODStreamBound work on the stream buffer directly,
 * so the stream's flags change only where the code sets them.
 */
#include "libdatacore/results/kroResultText.h"

#include <cstring>
#include <string>

#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

// Cuts a CR at the end of the line in place; with trim, the blanks around it.
void tidy(char* line, int trim) {
  size_t len = std::strlen(line);
  if (len > 0 && line[len - 1] == '\r') line[--len] = '\0';
  if (!trim) return;
  while (len > 0 && line[len - 1] == ' ') line[--len] = '\0';
  size_t lead = 0;
  while (line[lead] == ' ') ++lead;
  // The length includes the closing NUL: for two blanks and "ab", len is 4 and lead 2, so 3 bytes
  // move.
  if (lead > 0) std::memmove(line, line + lead, len - lead + 1);
}

}  // namespace

short kroReadResultLine(std::istream& in, char*& line, int trim) {
  short rc = KROBuffer::getWholeLine(in, line, 0);
  if (rc == 0) tidy(line, trim);
  return rc;
}

void kroSkipLineEnd(std::istream& in, long n) {
  if (!in.good()) return;
  std::streambuf* sb = in.rdbuf();
  const int eof = std::char_traits<char>::eof();
  for (long i = 0; n < 0 || i < n; ++i) {
    int c = sb->sgetc();
    if (c == eof) {
      in.setstate(std::ios::eofbit);
      return;
    }
    sb->sbumpc();
    if (c == '\n') return;
    if (c == '\r' && sb->sgetc() == '\n') {
      sb->sbumpc();
      return;
    }
  }
}

short kroReadCountedText(std::istream& in, char*& text) {
  text = nullptr;
  char* countLine = nullptr;
  short rc = 0;
  for (;;) {
    rc = kroReadResultLine(in, countLine, 1);
    if (rc != 0 || countLine[0] != '\0') break;
    delete[] countLine;
  }
  int ok = 0;
  long count = rc == 0 ? kroStringToInteger(countLine, ok) : -1;
  // The number is already taken, so freeing the line here leaves the returns below nothing to
  // release.
  delete[] countLine;
  if (rc != 0) return rc;
  if (!ok) return -2;
  if (count < 0) return 0;
  // Joined as the lines come: a count larger than the input costs nothing
  // beyond the lines that are there.
  std::string joined;
  for (long i = 0; i <= count; ++i) {
    char* line = nullptr;
    rc = kroReadResultLine(in, line, 1);
    if (rc != 0) {
      delete[] line;
      return rc;
    }
    if (i > 0) joined += '\n';
    joined += line;
    delete[] line;
  }
  text = kroNewStr(joined.c_str());
  return 0;
}

// Finding the end moves the read position, so it is put back afterwards; if that fails, the bound
// is dropped.
KRODStreamBound::KRODStreamBound(std::istream& in) : in_(in), end_(-1) {
  std::streambuf* sb = in.rdbuf();
  if (sb == nullptr) return;
  const std::streampos here = sb->pubseekoff(0, std::ios::cur, std::ios::in);
  if (here == std::streampos(-1)) return;
  const std::streampos end = sb->pubseekoff(0, std::ios::end, std::ios::in);
  if (end != std::streampos(-1)) end_ = static_cast<long>(end);
  if (sb->pubseekpos(here, std::ios::in) != here) end_ = -1;
}

// Dividing what is left avoids the overflow that count * minChars could give. With 5 characters
// left and minChars 2, (5 + 1) / 2 = 3 elements fit, as in "1 2 3".
bool KRODStreamBound::fits(long count, long minChars) const {
  if (count < 0) return false;
  if (end_ < 0 || minChars < 1) return true;
  long left = 0;
  if (!in_.eof()) {
    const std::streampos here = in_.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1)) return true;
    left = end_ - static_cast<long>(here);
    if (left < 0) left = 0;
  }
  // n elements take at least n * minChars - 1 characters.
  return count <= (left + 1) / minChars;
}
