// KROLocale: an ICU locale with its decimal separator reduced to one byte.
// Owns the ICU locale. The process-wide default is KROString::getDefaultLocale.
#ifndef KRO_FOUNDATION_KROLOCALE_H
#define KRO_FOUNDATION_KROLOCALE_H

#include <unicode/locid.h>

class KROLocale {
 public:
  icu::Locale* locale;    // owned
  // The locale's decimal separator; '.' when the symbol is not one ASCII
  // character; 0 when the number symbols cannot be created (unusable locale).
  char decimalSeparator;

  // Takes over locale (may be null: then decimalSeparator is 0).
  explicit KROLocale(icu::Locale* locale);
  KROLocale(const KROLocale&) = delete;
  KROLocale& operator=(const KROLocale&) = delete;
  ~KROLocale();
};

#endif  // KRO_FOUNDATION_KROLOCALE_H
