/*
 * Holds a pair of owned texts, read as two whole lines, the name before the value.
 */
#include "libdatacore/dataaccess/KRODParameter.h"

#include <iostream>

#include "libdatacore/foundation/KROBuffer.h"

KRODParameter::KRODParameter() : name(nullptr), value(nullptr) {}

// Delegation nulls both texts first; an early return then leaves value null, which show prints as
// empty.
KRODParameter::KRODParameter(std::istream& in) : KRODParameter() {
  if (KROBuffer::getWholeLine(in, name, 0) != 0) return;
  KROBuffer::getWholeLine(in, value, 0);
}

KRODParameter::~KRODParameter() {
  delete[] name;
  delete[] value;
}

void KRODParameter::show() const {
  std::cout << "         Name:  " << (name != nullptr ? name : "") << '\n'
            << "         Value: " << (value != nullptr ? value : "") << '\n';
}
