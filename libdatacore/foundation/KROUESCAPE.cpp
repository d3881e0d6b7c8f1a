/*
 * Decodes the text in one pass, from left to right, and keeps the result in utf16 for later calls.
 * Since it is not decoded again, changing text after the first asUTF16 call has no effect.
 */
#include "libdatacore/foundation/KROUESCAPE.h"

#include <cstring>

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

KROUESCAPE::KROUESCAPE(const char* t) : text(t), utf16(nullptr) {}

KROUESCAPE::~KROUESCAPE() { delete[] utf16; }

const UChar* KROUESCAPE::asUTF16() const {
  if (utf16) return utf16;
  size_t n = text ? std::strlen(text) : 0;
  // Enough for any input, as no byte or escape yields more than one unit.
  utf16 = new UChar[n + 1];
  size_t out = 0;
  for (size_t i = 0; i < n;) {
    if (text[i] == '\\' && i + 5 < n && text[i + 1] == 'u') {
      int v = 0;
      bool ok = true;
      for (size_t k = 2; k < 6 && ok; ++k) {
        int h = hexValue(text[i + k]);
        if (h < 0) ok = false;
        v = v * 16 + h;
      }
      if (ok) {
        utf16[out++] = static_cast<UChar>(v);
        i += 6;
        continue;
      }
    }
    utf16[out++] = static_cast<UChar>(static_cast<unsigned char>(text[i]));
    ++i;
  }
  utf16[out] = 0;
  return utf16;
}
