// KROString's process-wide converter and locale defaults, kept in two tables
// under the key 42 (the process), and the UTF-8 converter.
#include <cstring>

#include <unicode/dcfmtsym.h>

#include "libdatacore/foundation/KROString.h"
#include "libdatacore/foundation/KROUNLS.h"

namespace {
// Any constant would do as long as every lookup in both tables uses the same one.
const int kProcessKey = 42;
}

UConverter* KROString::cvUTF8Converter = nullptr;

// Built on first use so that static initialisers elsewhere can use them;
// never destroyed, so the entries stay reachable until the process ends.
std::map<int, UConverter*>& KROString::cvThread2Converter() {
  static std::map<int, UConverter*>* table = new std::map<int, UConverter*>();
  return *table;
}

std::map<int, KROLocale*>& KROString::cvThread2Locale() {
  static std::map<int, KROLocale*>* table = new std::map<int, KROLocale*>();
  return *table;
}

// Returns the table's own converter, so the caller must not close it. A null entry counts as
// absent, so after setDefaultConverter(nullptr) the next call here opens a fresh one. When nothing
// can be opened, nothing is stored and a later call tries again.
UConverter* KROString::getDefaultConverter() {
  auto& table = cvThread2Converter();
  auto it = table.find(kProcessKey);
  if (it != table.end() && it->second) return it->second;
  UConverter* conv = KROUNLS::iconv_openFromUCS2();
  if (!conv) conv = createConverter(1208);  // no platform default: UTF-8
  if (conv) table[kProcessKey] = conv;
  return conv;
}

// CCSID 0 stands for the platform default. The caller owns the result and gives it back through
// deleteConverter, or hands it to setDefaultConverter.
UConverter* KROString::createConverter(int ccsid) {
  if (ccsid == 0) return KROUNLS::iconv_openFromUCS2();
  UErrorCode st = U_ZERO_ERROR;
  UConverter* conv = ucnv_openCCSID(ccsid, UCNV_IBM, &st);
  // ICU warnings are not failures, so a converter opened with only a warning is kept.
  if (U_FAILURE(st)) {
    if (conv) ucnv_close(conv);
    return nullptr;
  }
  return conv;
}

UConverter* KROString::createConverter(const KROString& name) {
  UErrorCode st = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(name.c_str(), &st);
  if (U_FAILURE(st)) {
    if (conv) ucnv_close(conv);
    return nullptr;
  }
  return conv;
}

void KROString::deleteConverter(UConverter* conv) {
  if (conv) ucnv_close(conv);
}

// Takes ownership of conv and closes the converter it replaces, so pointers obtained earlier from
// getDefaultConverter become invalid.
UConverter* KROString::setDefaultConverter(UConverter* conv) {
  auto& table = cvThread2Converter();
  auto it = table.find(kProcessKey);
  if (it != table.end()) {
    // Setting the current default again must not close it, since the same pointer stays in the
    // table.
    if (it->second && it->second != conv) ucnv_close(it->second);
    it->second = conv;
  } else {
    table[kProcessKey] = conv;
  }
  return conv;
}

short KROString::setDefaultConverter(const KROString& name) {
  // Opened before the table is touched: an unknown name returns -2 and leaves the old default in
  // use.
  UConverter* conv = createConverter(name);
  if (!conv) return -2;
  setDefaultConverter(conv);
  return 0;
}

short KROString::setDefaultConverter(int ccsid) {
  UConverter* conv = createConverter(ccsid);
  if (!conv) return -2;
  setDefaultConverter(conv);
  return 0;
}

// Unlike setDefaultConverter, this does not close the old default but passes it to the caller.
// Giving it back to setDefaultConverter restores it and closes the temporary one. Check rc and not
// the result: null with rc 0 means only that no default had been opened yet.
UConverter* KROString::temporarilyReplaceDefaultConverter(short& rc, int ccsid) {
  UConverter* conv = createConverter(ccsid);
  if (!conv) {
    rc = -2;
    return nullptr;
  }
  auto& table = cvThread2Converter();
  UConverter* previous = nullptr;
  auto it = table.find(kProcessKey);
  if (it != table.end()) previous = it->second;
  table[kProcessKey] = conv;
  rc = 0;
  return previous;
}

// Null has two meanings here: conv is already UTF-8, so no separate converter is needed, or the
// UTF-8 converter could not be opened. With a null conv only the second applies. The result is
// shared and must not be closed.
UConverter* KROString::getUTF8Converter(UConverter* conv) {
  if (!cvUTF8Converter) {
    cvUTF8Converter = createConverter(1208);
    if (!cvUTF8Converter) return nullptr;
  }
  if (!conv) return cvUTF8Converter;
  UErrorCode st1 = U_ZERO_ERROR, st2 = U_ZERO_ERROR;
  const char* a = ucnv_getName(conv, &st1);
  const char* b = ucnv_getName(cvUTF8Converter, &st2);
  // ICU reports its canonical name whatever alias opened the converter, so comparing names also
  // matches different spellings of UTF-8.
  if (U_SUCCESS(st1) && U_SUCCESS(st2) && a && b && std::strcmp(a, b) == 0) return nullptr;
  return cvUTF8Converter;
}

// Prefers the MIME name, then the IANA name, and falls back to ICU's internal name when neither
// standard lists the converter. An empty string means that ICU gave no name.
KROString KROString::getConverterName(UConverter& conv) {
  UErrorCode st = U_ZERO_ERROR;
  const char* name = ucnv_getName(&conv, &st);
  if (U_FAILURE(st) || !name) return KROString();
  const char* standards[] = {"MIME", "IANA"};
  for (const char* standard : standards) {
    UErrorCode s2 = U_ZERO_ERROR;
    const char* std = ucnv_getStandardName(name, standard, &s2);
    if (U_SUCCESS(s2) && std && *std) return KROString(std);
  }
  return KROString(name);
}

// ---------------------------------------------------------------------------
// Locales

KROLocale* KROString::createLocale(const KROString& language, const KROString& country) {
  icu::Locale* loc =
      new icu::Locale(language.c_str(), country.isEmpty() ? nullptr : country.c_str());
  KROLocale* locale = new KROLocale(loc);
  // A zero decimal separator marks the locale as unusable. The null returned here becomes -2 in
  // setDefaultLocale, which then keeps the old default.
  if (locale->decimalSeparator == 0) {
    delete locale;
    return nullptr;
  }
  return locale;
}

// Takes ownership and deletes the locale it replaces, unless it is the same object; earlier
// results of getDefaultLocale are then invalid.
KROLocale* KROString::setDefaultLocale(KROLocale* locale) {
  auto& table = cvThread2Locale();
  auto it = table.find(kProcessKey);
  if (it != table.end()) {
    if (it->second && it->second != locale) delete it->second;
    it->second = locale;
  } else {
    table[kProcessKey] = locale;
  }
  return locale;
}

short KROString::setDefaultLocale(const KROString& language, const KROString& country) {
  KROLocale* locale = createLocale(language, country);
  if (!locale) return -2;
  setDefaultLocale(locale);
  return 0;
}

KROLocale* KROString::getDefaultLocale() {
  auto& table = cvThread2Locale();
  auto it = table.find(kProcessKey);
  if (it != table.end() && it->second) return it->second;
  // Works on a copy of ICU's default, so a later change of that default does not reach the stored
  // locale.
  KROLocale* locale = new KROLocale(new icu::Locale(icu::Locale::getDefault()));
  table[kProcessKey] = locale;
  return locale;
}
