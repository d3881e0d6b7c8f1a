/*
 * Reads, frees and lists a usage name with its field names, keeping whatever was read before a
 * failure.
 */
#include "libdatacore/dataaccess/KRODFieldUsage.h"

#include <iostream>

#include "libdatacore/dataaccess/kroCountLine.h"
#include "libdatacore/foundation/KROBuffer.h"

KRODFieldUsage::KRODFieldUsage() : usageName(nullptr), fieldNames(nullptr) {}

KRODFieldUsage::KRODFieldUsage(std::istream& in) : KRODFieldUsage() {
  if (KROBuffer::getWholeLine(in, usageName, 0) != 0) return;
  long n = 0;
  if (!kroReadCountLine(in, n, "field-usages")) {
    // A constructor returns no code, so the failed stream is what tells the caller about the bad
    // count.
    in.setstate(std::ios::failbit);
    return;
  }
  // The array grows with the names read, never with the count.
  fieldNames = new KROArray<char*>(nullptr, 2);
  for (long i = 0; i < n; ++i) {
    char* line = nullptr;
    const short rc = KROBuffer::getWholeLine(in, line, 0);
    if (rc != 0) {
      // The line is not in the array yet, so the destructor would not free it.
      delete[] line;
      return;
    }
    fieldNames->addAsLast(line);
  }
}

KRODFieldUsage::~KRODFieldUsage() {
  delete[] usageName;
  if (fieldNames != nullptr) {
    // Deleting the array does not free the texts it points to, so they go first.
    for (long i = 0; i < fieldNames->numberOfElements(); ++i) delete[] fieldNames->get(i);
    delete fieldNames;
  }
}

void KRODFieldUsage::show() const {
  std::ostream& out = std::cout;
  out << "    Usage: " << (usageName != nullptr ? usageName : "") << '\n'
      << "    Field names: " << '\n';
  const long n = fieldNames != nullptr ? fieldNames->numberOfElements() : 0;
  for (long i = 0; i < n; ++i) {
    const char* field = fieldNames->get(i);
    out << "         " << (field != nullptr ? field : "") << '\n';
  }
}
