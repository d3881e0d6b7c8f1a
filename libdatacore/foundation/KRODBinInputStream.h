// KRODBinInputStream: byte stream of the XML library over a named file. A
// file that cannot be opened raises nothing and reads as empty. Owned by the
// library once handed out by KRODXMLInputSource::makeStream.
#ifndef KRO_FOUNDATION_KRODBININPUTSTREAM_H
#define KRO_FOUNDATION_KRODBININPUTSTREAM_H

#include <fstream>

#include <xercesc/util/BinInputStream.hpp>

#include "libdatacore/foundation/KROQuxenTerminater.h"

class KRODBinInputStream : private KROQuxenUser, public xercesc::BinInputStream {
 public:
  explicit KRODBinInputStream(const char* fileName);
  KRODBinInputStream(const KRODBinInputStream&) = delete;
  KRODBinInputStream& operator=(const KRODBinInputStream&) = delete;
  ~KRODBinInputStream() override;  // validity -3

  // Bytes read so far.
  XMLFilePos curPos() const override { return bytesRead; }
  // Up to maxToRead bytes into buffer; 0 at the end of the file (and for a
  // maximum of 0).
  XMLSize_t readBytes(XMLByte* const buffer, const XMLSize_t maxToRead) override;
  // No content type is known for a plain file.
  const XMLCh* getContentType() const override { return nullptr; }

  std::ifstream file;
  XMLFilePos bytesRead;  // 0 after construction
  int validity;          // 933 after construction, -3 after destruction
};

#endif  // KRO_FOUNDATION_KRODBININPUTSTREAM_H
