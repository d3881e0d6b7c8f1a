// KRODOMParser: the DOM parser of the XML library, recording the encoding
// named in the document's XML declaration. Made for one parse; while it
// lives the XML library is not terminated.
#ifndef KRO_FOUNDATION_KRODOMPARSER_H
#define KRO_FOUNDATION_KRODOMPARSER_H

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "libdatacore/foundation/KROQuxenTerminater.h"
#include "libdatacore/foundation/KROString.h"

class KRODOMParser : private KROQuxenUser, public xercesc::XercesDOMParser {
 public:
  KRODOMParser();
  KRODOMParser(const KRODOMParser&) = delete;
  KRODOMParser& operator=(const KRODOMParser&) = delete;
  ~KRODOMParser() override;

  // Keeps the declared encoding (converted with the default converter); a
  // declaration without an encoding gives the empty string.
  void XMLDecl(const XMLCh* const version, const XMLCh* const encoding,
               const XMLCh* const standalone, const XMLCh* const actualEncoding) override;

  KROString& getEncodingStr() { return encodingStr; }

  KROString encodingStr;  // empty until a declaration is seen
};

#endif  // KRO_FOUNDATION_KRODOMPARSER_H
