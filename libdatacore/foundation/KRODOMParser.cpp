#include "libdatacore/foundation/KRODOMParser.h"

KRODOMParser::KRODOMParser() : xercesc::XercesDOMParser(nullptr, memory_.get(), nullptr) {}

KRODOMParser::~KRODOMParser() {}

void KRODOMParser::XMLDecl(const XMLCh* const version, const XMLCh* const encoding,
                           const XMLCh* const standalone, const XMLCh* const actualEncoding) {
  // The library's own handling only records the declaration as properties
  // of the document; the tree gets no node for it either way.
  xercesc::XercesDOMParser::XMLDecl(version, encoding, standalone, actualEncoding);
  encodingStr = KROString(KROUTF16ptr(encoding ? encoding : u""), *KROString::getDefaultConverter());
}
