/*
 * Keeps its own copy of a file name, a null one taken as empty, and makes a new stream from it at
 * each request.
 */
#include "libdatacore/foundation/KRODXMLInputSource.h"

#include <cstring>

#include "libdatacore/foundation/KRODBinInputStream.h"

KRODXMLInputSource::KRODXMLInputSource(const char* name)
    : xercesc::InputSource(name ? name : ""), fileName(nullptr) {
  const char* n = name ? name : "";
  fileName = new char[std::strlen(n) + 1];
  std::strcpy(fileName, n);
}

KRODXMLInputSource::~KRODXMLInputSource() { delete[] fileName; }

xercesc::BinInputStream* KRODXMLInputSource::makeStream() const {
  return new KRODBinInputStream(fileName);
}
