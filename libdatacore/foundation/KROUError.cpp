/*
 * Keeps one error record in static fields: error overwrites it and passes the return code through,
 * so that a utility can record and return in one statement, and report later hands the record to
 * the message facility.
 */
#include "libdatacore/foundation/KROUError.h"

#include <cstring>

#include "libdatacore/foundation/KROMsg.h"

long KROUError::cvErrorId = 0;
char* KROUError::cvErrorArg1 = nullptr;
char* KROUError::cvErrorArg2 = nullptr;
char* KROUError::cvErrorArg3 = nullptr;
char* KROUError::cvErrorArg4 = nullptr;

short KROUError::error(short rc, long number, const char* a1, const char* a2, const char* a3,
                       const char* a4) {
  cvErrorId = number;
  // All four slots are updated each time, so no argument of an earlier error remains beside the
  // new number.
  updateArg(&cvErrorArg1, a1);
  updateArg(&cvErrorArg2, a2);
  updateArg(&cvErrorArg3, a3);
  updateArg(&cvErrorArg4, a4);
  return rc;
}

void KROUError::updateArg(char** slot, const char* text) {
  if (slot == nullptr) return;
  // Copy before freeing: text may be the slot's own current text.
  char* copy = nullptr;
  if (text != nullptr) {
    size_t n = std::strlen(text) + 1;
    copy = new char[n];
    std::memcpy(copy, text, n);
  }
  delete[] * slot;
  *slot = copy;
}

// The record is not cleared, so reporting twice sends the same error twice.
short KROUError::report(short severity, int component) {
  return KROMsg::getInstance()->iexception(severity, component, cvErrorId, cvErrorArg1,
                                           cvErrorArg2, cvErrorArg3, cvErrorArg4);
}
