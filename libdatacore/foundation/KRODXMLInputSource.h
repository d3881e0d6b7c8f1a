// KRODXMLInputSource: input source of the XML library over a named file,
// identified by the file name. Each makeStream call hands the library a new
// KRODBinInputStream, which the library owns. While a source or stream
// lives the XML library is not terminated.
#ifndef KRO_FOUNDATION_KRODXMLINPUTSOURCE_H
#define KRO_FOUNDATION_KRODXMLINPUTSOURCE_H

#include <xercesc/sax/InputSource.hpp>

#include "libdatacore/foundation/KROQuxenTerminater.h"

class KRODXMLInputSource : private KROQuxenUser, public xercesc::InputSource {
 public:
  explicit KRODXMLInputSource(const char* fileName);
  KRODXMLInputSource(const KRODXMLInputSource&) = delete;
  KRODXMLInputSource& operator=(const KRODXMLInputSource&) = delete;
  ~KRODXMLInputSource() override;

  xercesc::BinInputStream* makeStream() const override;

  char* fileName;  // own copy
};

#endif  // KRO_FOUNDATION_KRODXMLINPUTSOURCE_H
