/*
 * Reads, frees and lists one name and value pair, each taken from a line of its own.
 */
#include "libdatacore/dataaccess/KRODGlobalParameter.h"

#include <iostream>

#include "libdatacore/foundation/KROBuffer.h"

KRODGlobalParameter::KRODGlobalParameter() : name(nullptr), value(nullptr) {}

KRODGlobalParameter::KRODGlobalParameter(std::istream& in) : KRODGlobalParameter() {
  // Without a name no value is read, and value stays null, which show() prints as empty text.
  if (KROBuffer::getWholeLine(in, name, 0) != 0) return;
  KROBuffer::getWholeLine(in, value, 0);
}

KRODGlobalParameter::~KRODGlobalParameter() {
  delete[] name;
  delete[] value;
}

void KRODGlobalParameter::show() const {
  std::cout << "    Name:  " << (name != nullptr ? name : "") << '\n'
            << "    Value: " << (value != nullptr ? value : "") << '\n';
}
