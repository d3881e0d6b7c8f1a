/*
 * Serves a file's raw bytes block by block and totals them for curPos.
 */
#include "libdatacore/foundation/KRODBinInputStream.h"

KRODBinInputStream::KRODBinInputStream(const char* fileName)
    : file(fileName ? fileName : "", std::ios::in | std::ios::binary), bytesRead(0), validity(933) {}

KRODBinInputStream::~KRODBinInputStream() { validity = -3; }

XMLSize_t KRODBinInputStream::readBytes(XMLByte* const buffer, const XMLSize_t maxToRead) {
  if (maxToRead == 0 || !file.is_open() || !file.good()) return 0;
  file.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(maxToRead));
  // A short last read fails the stream yet still delivers bytes; gcount counts them, and the next
  // call returns 0.
  const XMLSize_t n = static_cast<XMLSize_t>(file.gcount());
  bytesRead += n;
  return n;
}
