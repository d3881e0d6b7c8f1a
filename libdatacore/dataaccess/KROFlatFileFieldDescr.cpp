/*
 * Cuts a field's value out of a fixed-column record by copying its pieces side by side into one
 * buffer. The calls go in order: addPiece for each piece, allocateValue once the width is final,
 * then readValue for each record.
 */
#include "libdatacore/dataaccess/KROFlatFileFieldDescr.h"

#include <climits>
#include <cstring>
#include <new>

KROFlatFileFieldDescr::KROFlatFileFieldDescr()
    : startColumns(new KROArray<long>(0, 2)),
      lengths(new KROArray<long>(0, 2)),
      offsets(new KROArray<long>(0, 2)),
      nbPieces(0),
      valueBuffer(new char[1]) {
  offsets->addAsLast(0);
  valueBuffer[0] = '\0';
}

KROFlatFileFieldDescr::~KROFlatFileFieldDescr() {
  delete startColumns;
  delete lengths;
  delete offsets;
  delete[] valueBuffer;
  startColumns = lengths = offsets = nullptr;
  valueBuffer = nullptr;
}

bool KROFlatFileFieldDescr::addPiece(long from, long to) {
  const long length = to - from + 1;
  // The bound keeps width + 1, the buffer size with its NUL, within long.
  if (length < 1 || width > LONG_MAX - 1 - length) return false;
  // Pieces 1 to 3 and 10 to 12 give starts 0 and 9, lengths 3 and 3, offsets 0, 3, 6.
  startColumns->addAsLast(from - 1);
  lengths->addAsLast(length);
  width += length;
  offsets->addAsLast(width);
  ++nbPieces;
  return true;
}

bool KROFlatFileFieldDescr::allocateValue() {
  char* buffer = new (std::nothrow) char[static_cast<size_t>(width) + 1];
  if (buffer == nullptr) return false;
  std::memset(buffer, 0, static_cast<size_t>(width) + 1);
  delete[] valueBuffer;
  valueBuffer = buffer;
  return true;
}

char* KROFlatFileFieldDescr::readValue(const char* record) {
  const long* start = startColumns->array();
  const long* length = lengths->array();
  const long* offset = offsets->array();
  for (long i = 0; i < nbPieces; ++i) {
    std::strncpy(valueBuffer + offset[i], record + start[i], static_cast<size_t>(length[i]));
  }
  valueBuffer[width] = '\0';
  return valueBuffer;
}
