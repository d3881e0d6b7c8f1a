// KROUESCAPE: ASCII text with escapes of the form \uXXXX (four hexadecimal
// digits, either case), turned into UTF-16 on demand. Any other byte,
// including a backslash not followed by a complete escape, becomes one unit
// of its value (bytes above 0x7F are widened as unsigned).
#ifndef KRO_FOUNDATION_KROUESCAPE_H
#define KRO_FOUNDATION_KROUESCAPE_H

#include <unicode/utypes.h>

class KROUESCAPE {
 public:
  const char* text;       // borrowed; must outlive this object
  mutable UChar* utf16;   // owned; null until asUTF16 is first called

  explicit KROUESCAPE(const char* text);
  KROUESCAPE(const KROUESCAPE&) = delete;
  KROUESCAPE& operator=(const KROUESCAPE&) = delete;
  ~KROUESCAPE();

  // The UTF-16 units, 0-terminated; built on the first call and kept.
  const UChar* asUTF16() const;
};

#endif  // KRO_FOUNDATION_KROUESCAPE_H
