#include "libdatacore/foundation/KROLangContext.h"

namespace {
UConverter* cloneOf(const UConverter* conv) {
  if (!conv) return nullptr;
  UErrorCode st = U_ZERO_ERROR;
  UConverter* c = ucnv_clone(conv, &st);
  if (U_FAILURE(st)) {
    if (c) ucnv_close(c);
    return nullptr;
  }
  return c;
}
}  // namespace

KROLangContext::KROLangContext() : converter(nullptr), forceUTF16BE(0) {}

KROLangContext::KROLangContext(const KROLangContext& other)
    : converter(cloneOf(other.converter)),
      forceUTF16BE(other.forceUTF16BE),
      encodingName(other.encodingName) {}

KROLangContext& KROLangContext::operator=(const KROLangContext& other) {
  if (this == &other) return *this;
  setConverter(other.converter);
  forceUTF16BE = other.forceUTF16BE;
  encodingName = other.encodingName;
  return *this;
}

KROLangContext::~KROLangContext() {
  if (converter) ucnv_close(converter);
}

void KROLangContext::setConverter(const UConverter* conv) {
  UConverter* c = cloneOf(conv);
  if (converter) ucnv_close(converter);
  converter = c;
}

UConverter* KROLangContext::getConverter() const {
  return converter ? converter : KROString::getDefaultConverter();
}
