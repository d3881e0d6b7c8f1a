/* KRODMemData: an XML document held in memory. The caller owns the bytes and
   the name; parsing neither copies nor frees them. Shared with C callers of
   the scoring functions (it is part of the installed clustering header):
   plain C, 24 bytes on LP64. */
#ifndef KRO_FOUNDATION_KRODMEMDATA_H
#define KRO_FOUNDATION_KRODMEMDATA_H

struct KRODMemData {
  const unsigned char* data; /* first byte of the document */
  unsigned int length;       /* number of bytes */
  /* Name of the buffer: the document's system identifier, which stands as
     the file name in parse messages. */
  const char* bufferId;
};

#ifndef __cplusplus
typedef struct KRODMemData KRODMemData;
#endif

#endif /* KRO_FOUNDATION_KRODMEMDATA_H */
