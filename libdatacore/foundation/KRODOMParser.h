// KRODOMParser: the DOM parser of the XML library, recording the encoding
// named in the document's XML declaration. Made for one parse; while it
// lives the XML library is not terminated. Everything the library allocates
// for the parse, the document included, comes from the parser's memory
// (memory()), which frees what is left of it when its last sharer is gone:
// a document adopted from the parser must keep a share until it has been
// released.
#ifndef KRO_FOUNDATION_KRODOMPARSER_H
#define KRO_FOUNDATION_KRODOMPARSER_H

#include <memory>

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "libdatacore/foundation/KROQuxenTerminater.h"
#include "libdatacore/foundation/KROString.h"
#include "libdatacore/foundation/KROTrackingMemoryManager.h"

// The memory of a parser, made before the library's part of the parser and
// destroyed after it (a base class listed before it).
class KRODOMParserMemory {
 protected:
  KRODOMParserMemory() : memory_(std::make_shared<KROTrackingMemoryManager>()) {}
  std::shared_ptr<KROTrackingMemoryManager> memory_;
};

class KRODOMParser : private KROQuxenUser,
                     private KRODOMParserMemory,
                     public xercesc::XercesDOMParser {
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

  // The manager that the parser and its documents allocate from.
  const std::shared_ptr<KROTrackingMemoryManager>& memory() const { return memory_; }

  KROString encodingStr;  // empty until a declaration is seen
};

#endif  // KRO_FOUNDATION_KRODOMPARSER_H
