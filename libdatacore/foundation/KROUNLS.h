// KROUNLS: iconv-style wrappers around the ICU converter calls that turn
// local text into UTF-16 (host byte order) and back, plus a few byte-string
// helpers. Static only; keeps no state.
#ifndef KRO_FOUNDATION_KROUNLS_H
#define KRO_FOUNDATION_KROUNLS_H

#include <unicode/ucnv.h>

class KROUNLS {
 public:
  KROUNLS() = delete;

  // Open the platform's default converter; null when it cannot be opened.
  // The caller closes it with iconv_closeUCS2.
  static UConverter* iconv_openToUCS2();
  static UConverter* iconv_openFromUCS2();
  static int iconv_closeUCS2(UConverter* conv);  // closes it, returns 0
  // A private copy of conv (null for null or when it cannot be cloned), for
  // holders that must survive a change of the process-wide default. The
  // caller closes it with ucnv_close.
  static UConverter* cloneConverter(const UConverter* conv);

  // Converts the *srcLeft bytes at *src into UTF-16 (host order) at *dst with
  // room *dstLeft bytes, flushing. On success advances *src and *dst, sets
  // *srcLeft to the bytes not consumed and *dstLeft to the room left and
  // returns 0; on an ICU error writes a message to standard error and
  // returns -1. flags is not used.
  static int iconvToUCS2(UConverter* conv, const char** src, unsigned int* srcLeft, char** dst,
                         unsigned int* dstLeft, int flags);
  // The reverse: *srcLeft bytes of host-order UTF-16 to local text; *srcLeft
  // left even.
  static int iconvFromUCS2(UConverter* conv, const char** src, unsigned int* srcLeft, char** dst,
                           unsigned int* dstLeft, int flags);

  // Swaps the two bytes of each pair in the first n bytes.
  static void swapBytes(char* buf, unsigned int n);
  // Runs of characters that isspace does not classify as white space.
  static int countWords(const char* s);
  // New copy of s (null for null); the caller frees it with delete[].
  static char* newStr(const char* s);

  // Reversible scrambler: encodeNLS gives a new printable text, decodeNLS a
  // new copy of the original (null when code is not a valid encoding); the
  // caller frees both with delete[]. The in-place functions are its steps.
  static char* encodeNLS(const char* text);
  static char* decodeNLS(const char* code);
  static void encryptInPlace(char* buf, unsigned int n);
  static void decryptInPlace(char* buf, unsigned int n);
};

#endif  // KRO_FOUNDATION_KROUNLS_H
