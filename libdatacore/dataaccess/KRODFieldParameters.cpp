/*
 * Reads, frees and lists one field's name with its parameter records, which are read from the same
 * stream one after another.
 */
#include "libdatacore/dataaccess/KRODFieldParameters.h"

#include <iostream>

#include "libdatacore/dataaccess/KRODParameter.h"
#include "libdatacore/dataaccess/kroCountLine.h"
#include "libdatacore/foundation/KROBuffer.h"

KRODFieldParameters::KRODFieldParameters() : fieldName(nullptr), parameters(nullptr) {}

// The delegated constructor nulls both members first, so the destructor and show() can handle a
// record whose reading stopped early.
KRODFieldParameters::KRODFieldParameters(std::istream& in) : KRODFieldParameters() {
  if (KROBuffer::getWholeLine(in, fieldName, 0) != 0) return;
  long n = 0;
  if (!kroReadCountLine(in, n, "field-parameters")) {
    // Marks the stream failed so that the caller, who gets no return code from a constructor, can
    // detect the bad count.
    in.setstate(std::ios::failbit);
    return;
  }
  // The array grows with the records read, never with the count.
  parameters = new KROArray<KRODParameter*>(nullptr, 2);
  for (long i = 0; i < n; ++i) {
    auto* parameter = new KRODParameter(in);
    // A parameter cut short is dropped; those already in the array stay.
    if (in.fail()) {
      delete parameter;
      return;
    }
    parameters->addAsLast(parameter);
  }
}

KRODFieldParameters::~KRODFieldParameters() {
  delete[] fieldName;
  if (parameters != nullptr) {
    for (long i = 0; i < parameters->numberOfElements(); ++i) delete parameters->get(i);
    delete parameters;
  }
}

void KRODFieldParameters::show() const {
  std::cout << "     Field name: " << (fieldName != nullptr ? fieldName : "") << '\n'
            << "     Parameters: " << '\n';
  const long n = parameters != nullptr ? parameters->numberOfElements() : 0;
  for (long i = 0; i < n; ++i) {
    if (parameters->get(i) != nullptr) parameters->get(i)->show();
  }
}
