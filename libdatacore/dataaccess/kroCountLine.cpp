#include "libdatacore/dataaccess/kroCountLine.h"

#include <string>

#include "libdatacore/datamodel/KROField.h"

void kroSkipCountLineEnd(std::istream& in) {
  if (!in.good()) return;
  std::streambuf* sb = in.rdbuf();
  using traits = std::char_traits<char>;
  long blanks = 0;
  int c = sb->sgetc();
  while (c == ' ') {
    ++blanks;
    c = sb->snextc();
  }
  if (c == traits::eof()) {
    in.setstate(std::ios::eofbit);
    return;
  }
  if (c == '\n') {
    sb->sbumpc();
    return;
  }
  if (blanks == 0) {
    sb->sbumpc();  // "2x": the one character after the count
    return;
  }
  // "2  x": only the first blank belongs to the count's line end.
  for (long i = 1; i < blanks; ++i) {
    if (sb->sungetc() == traits::eof()) break;
  }
}

int kroReadCountLine(std::istream& in, long& count, const char* keyword) {
  if (!KROField::readParameterNumber(in, count, keyword)) return 0;
  kroSkipCountLineEnd(in);
  return 1;
}
