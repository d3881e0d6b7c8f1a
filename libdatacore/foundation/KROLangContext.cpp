#include "libdatacore/foundation/KROLangContext.h"

#include "libdatacore/foundation/KROUNLS.h"


KROLangContext::KROLangContext() : converter(nullptr), forceUTF16BE(0) {}

KROLangContext::KROLangContext(const KROLangContext& other)
    : converter(KROUNLS::cloneConverter(other.converter)),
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
  UConverter* c = KROUNLS::cloneConverter(conv);
  if (converter) ucnv_close(converter);
  converter = c;
}

UConverter* KROLangContext::getConverter() const {
  return converter ? converter : KROString::getDefaultConverter();
}
