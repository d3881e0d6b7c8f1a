// kroTestFileToBuffer: a whole file in memory.
#ifndef KRO_FOUNDATION_KROTESTFILETOBUFFER_H
#define KRO_FOUNDATION_KROTESTFILETOBUFFER_H

// The bytes of the file followed by one NUL; *length is their number
// including the NUL. Null and *length 0 when the file cannot be read or is
// too large for an int length. The caller frees the buffer with delete[].
char* kroTestFileToBuffer(const char* fileName, int* length);

#endif  // KRO_FOUNDATION_KROTESTFILETOBUFFER_H
