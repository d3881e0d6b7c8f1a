/*
 * Reads two whole lines from a stream into texts the record owns, lists them, and frees them on
 * destruction.
 */
#include "libdatacore/dataaccess/KRODOutputFieldParameter.h"

#include <iostream>

#include "libdatacore/foundation/KROBuffer.h"

KRODOutputFieldParameter::KRODOutputFieldParameter() : name(nullptr), outputFieldName(nullptr) {}

// Both pointers become null before the first read, so a text never reached is still fine for show
// and delete[].
KRODOutputFieldParameter::KRODOutputFieldParameter(std::istream& in)
    : KRODOutputFieldParameter() {
  if (KROBuffer::getWholeLine(in, name, 0) != 0) return;
  KROBuffer::getWholeLine(in, outputFieldName, 0);
}

KRODOutputFieldParameter::~KRODOutputFieldParameter() {
  delete[] name;
  delete[] outputFieldName;
}

void KRODOutputFieldParameter::show() const {
  std::cout << "     Name:              " << (name != nullptr ? name : "") << '\n'
            << "     Output field name: " << (outputFieldName != nullptr ? outputFieldName : "")
            << '\n';
}
