#include "libdatacore/foundation/KROLocale.h"

#include <memory>

#include <unicode/dcfmtsym.h>

KROLocale::KROLocale(icu::Locale* loc) : locale(loc), decimalSeparator(0) {
  if (!locale) return;
  UErrorCode st = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(*locale, st);
  if (U_FAILURE(st)) return;
  const icu::UnicodeString& sep =
      symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
  // Only a one-byte ASCII separator survives the reduction to one char; a
  // separator such as U+066B (Arabic) is taken as '.'.
  UChar c = sep.length() == 1 ? sep.charAt(0) : 0;
  decimalSeparator = (c > 0 && c < 0x80) ? static_cast<char>(c) : '.';
}

KROLocale::~KROLocale() { delete locale; }
