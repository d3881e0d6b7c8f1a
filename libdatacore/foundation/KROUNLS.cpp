/*
 * Converts text between a converter's encoding and UTF-16 through ICU, and holds small helpers for
 * byte order, words, copies and a scrambler. A caller opens or clones a converter, passes it to
 * the iconv calls, which move the caller's pointers and counts along, and closes it at the end.
 * encodeNLS scrambles a copy and spells it in letters; decodeNLS checks the letters, rebuilds the
 * bytes and unscrambles them, so both sides must keep the same key rule.
 */
#include "libdatacore/foundation/KROUNLS.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

UConverter* KROUNLS::iconv_openToUCS2() {
  UErrorCode st = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(nullptr, &st);
  if (U_FAILURE(st)) {
    if (conv) ucnv_close(conv);
    return nullptr;
  }
  return conv;
}

UConverter* KROUNLS::iconv_openFromUCS2() { return iconv_openToUCS2(); }

UConverter* KROUNLS::cloneConverter(const UConverter* conv) {
  if (!conv) return nullptr;
  UErrorCode st = U_ZERO_ERROR;
  UConverter* c = ucnv_clone(conv, &st);
  if (U_FAILURE(st)) {
    if (c) ucnv_close(c);
    return nullptr;
  }
  return c;
}

int KROUNLS::iconv_closeUCS2(UConverter* conv) {
  if (conv) ucnv_close(conv);
  return 0;
}

int KROUNLS::iconvToUCS2(UConverter* conv, const char** src, unsigned int* srcLeft, char** dst,
                         unsigned int* dstLeft, int /*flags*/) {
  if (*srcLeft == 0) return 0;
  UErrorCode st = U_ZERO_ERROR;
  const char* s = *src;
  UChar* t = reinterpret_cast<UChar*>(*dst);
  // An odd last byte of room cannot hold a UTF-16 unit: 7 bytes give room for 3 units.
  UChar* tLimit = t + *dstLeft / 2;
  // The true argument marks the input as complete, so a character cut off at its end is dealt with
  // now instead of waiting for a next call. No terminator is written.
  ucnv_toUnicode(conv, &t, tLimit, &s, *src + *srcLeft, nullptr, true, &st);
  // What was converted counts also on an error: callers go on with it.
  *srcLeft -= static_cast<unsigned int>(s - *src);
  *dstLeft -= static_cast<unsigned int>(reinterpret_cast<char*>(t) - *dst);
  *src = s;
  *dst = reinterpret_cast<char*>(t);
  // A full destination counts as a failure too; the pointers then show how far the conversion got.
  if (U_FAILURE(st)) {
    ucnv_resetToUnicode(conv);
    std::fprintf(stderr, "could not convert to UCS-2 bytes: %d ", static_cast<int>(st));
    return -1;
  }
  return 0;
}

int KROUNLS::iconvFromUCS2(UConverter* conv, const char** src, unsigned int* srcLeft, char** dst,
                           unsigned int* dstLeft, int /*flags*/) {
  if (*srcLeft == 0) return 0;
  UErrorCode st = U_ZERO_ERROR;
  const UChar* s = reinterpret_cast<const UChar*>(*src);
  const UChar* sLimit = s + *srcLeft / 2;
  char* t = *dst;
  ucnv_fromUnicode(conv, &t, *dst + *dstLeft, &s, sLimit, nullptr, true, &st);
  // consumed is in bytes although s moves in units: of 5 bytes, 2 units use 4, and the odd 1 left
  // over is masked to 0.
  unsigned int consumed = static_cast<unsigned int>(reinterpret_cast<const char*>(s) - *src);
  *srcLeft = (*srcLeft - consumed) & ~1u;
  *dstLeft -= static_cast<unsigned int>(t - *dst);
  *src = reinterpret_cast<const char*>(s);
  *dst = t;
  if (U_FAILURE(st)) {
    ucnv_resetFromUnicode(conv);
    std::fprintf(stderr, "could not convert UCS-2 bytes: ");
    return -1;
  }
  return 0;
}

void KROUNLS::swapBytes(char* buf, unsigned int n) {
  for (unsigned int i = 0; i + 1 < n; i += 2) {
    char c = buf[i];
    buf[i] = buf[i + 1];
    buf[i + 1] = c;
  }
}

int KROUNLS::countWords(const char* s) {
  if (!s) return 0;
  int words = 0;
  bool inWord = false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
    bool blank = std::isspace(*p) != 0;
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

char* KROUNLS::newStr(const char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s);
  char* r = new char[n + 1];
  std::memcpy(r, s, n + 1);
  return r;
}

// Scrambler: each byte is XORed with a key that depends on its position and
// on the byte before it (so equal bytes do not give equal codes); encodeNLS
// then writes every scrambled byte as two letters 'a' + nibble.
void KROUNLS::encryptInPlace(char* buf, unsigned int n) {
  unsigned char prev = 0x5A;
  for (unsigned int i = 0; i < n; ++i) {
    unsigned char plain = static_cast<unsigned char>(buf[i]);
    // For "AA" the keys are 0x5A + 7 = 0x61 and 0x41 + 31 + 7 = 0x67, giving 0x20 and 0x26.
    buf[i] = static_cast<char>(plain ^ static_cast<unsigned char>(prev + 31u * i + 7u));
    prev = plain;
  }
}

void KROUNLS::decryptInPlace(char* buf, unsigned int n) {
  unsigned char prev = 0x5A;
  for (unsigned int i = 0; i < n; ++i) {
    unsigned char plain =
        static_cast<unsigned char>(buf[i]) ^ static_cast<unsigned char>(prev + 31u * i + 7u);
    buf[i] = static_cast<char>(plain);
    // The next key needs the restored byte, so the bytes must be taken in order, and one wrong
    // byte spoils those after it.
    prev = plain;
  }
}

char* KROUNLS::encodeNLS(const char* text) {
  if (!text) return nullptr;
  std::string bytes(text);
  encryptInPlace(&bytes[0], static_cast<unsigned int>(bytes.size()));
  char* code = new char[2 * bytes.size() + 1];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A scrambled byte can be 0, as for an "a" in first place, so the bytes are spelled as letters
    // to keep the result a C string; 0x26 becomes "cg".
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    code[2 * i] = static_cast<char>('a' + (b >> 4));
    code[2 * i + 1] = static_cast<char>('a' + (b & 0x0F));
  }
  code[2 * bytes.size()] = '\0';
  return code;
}

char* KROUNLS::decodeNLS(const char* code) {
  if (!code) return nullptr;
  size_t n = std::strlen(code);
  if (n % 2) return nullptr;
  std::string bytes(n / 2, '\0');
  for (size_t i = 0; i < n / 2; ++i) {
    int hi = code[2 * i] - 'a', lo = code[2 * i + 1] - 'a';
    // Just the letters a to p stand for a nibble; anything else, capitals included, rejects the
    // whole code.
    if (hi < 0 || hi > 15 || lo < 0 || lo > 15) return nullptr;
    bytes[i] = static_cast<char>((hi << 4) | lo);
  }
  decryptInPlace(&bytes[0], static_cast<unsigned int>(bytes.size()));
  char* text = new char[bytes.size() + 1];
  std::memcpy(text, bytes.data(), bytes.size());
  text[bytes.size()] = '\0';
  return text;
}
