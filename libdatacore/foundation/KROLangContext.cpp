#include "libdatacore/foundation/KROLangContext.h"

#include "libdatacore/foundation/KROUNLS.h"

namespace {

// The converter a copy of (converter, own) should hold, and its own clone:
// a field that points at the context's own clone is cloned again; any
// other field is borrowed and shared as it is.
UConverter* copiedConverter(UConverter* converter, UConverter* own, UConverter*& copyOwn) {
  copyOwn = nullptr;
  if (converter == nullptr || converter != own) return converter;
  copyOwn = KROUNLS::cloneConverter(own);
  return copyOwn;
}

}  // namespace

KROLangContext::KROLangContext()
    : converter(nullptr), forceUTF16BE(0), ownConverter_(nullptr) {}

KROLangContext::KROLangContext(const KROLangContext& other)
    : converter(nullptr),
      forceUTF16BE(other.forceUTF16BE),
      encodingName(other.encodingName),
      ownConverter_(nullptr) {
  converter = copiedConverter(other.converter, other.ownConverter_, ownConverter_);
}

KROLangContext& KROLangContext::operator=(const KROLangContext& other) {
  if (this == &other) return *this;
  UConverter* own = nullptr;
  UConverter* conv = copiedConverter(other.converter, other.ownConverter_, own);
  if (ownConverter_) ucnv_close(ownConverter_);
  ownConverter_ = own;
  converter = conv;
  forceUTF16BE = other.forceUTF16BE;
  encodingName = other.encodingName;
  return *this;
}

KROLangContext::~KROLangContext() {
  if (ownConverter_) ucnv_close(ownConverter_);
}

void KROLangContext::setConverter(const UConverter* conv) {
  UConverter* c = KROUNLS::cloneConverter(conv);
  if (ownConverter_) ucnv_close(ownConverter_);
  ownConverter_ = c;
  converter = c;
}

UConverter* KROLangContext::getConverter() const {
  return converter ? converter : KROString::getDefaultConverter();
}
