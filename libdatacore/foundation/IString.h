#ifndef KRO_FOUNDATION_ISTRING_H
#define KRO_FOUNDATION_ISTRING_H

// A KROString used as an element type with value semantics: copied on
// assignment, sharing its representation. It adds no fields.

#include "libdatacore/foundation/KROString.h"

class IString : public KROString {
 public:
  IString() = default;
  IString(const char* text) : KROString(text) {}  // NOLINT: implicit on purpose
  IString(const KROString& s) : KROString(s) {}   // NOLINT: implicit on purpose
};

#endif  // KRO_FOUNDATION_ISTRING_H
