// KROLookasideBuffer: a record filter for mining runs that read the same
// data many times. In the first pass it copies chosen field values of every
// record into a temporary file (the input buffer); later passes deliver the
// records from that file and leave the lower input alone. A second file
// (the updatable buffer) holds values the run computes per record: appended
// in the first pass, read back and rewritten in place in later passes.
//
// Buffer files: "LB" temporary files in the run's working directory
// (KROMiningParameters::pcvWorkingDirectory; without one the default
// temporary directory, info 2345), owner-only, removed when the buffer is
// dropped, at exit and on a terminating signal. A record is, without
// padding and in native byte order, the numeric values as 8-byte doubles
// (a missing value as the smallest positive normal double,
// 2.2250738585072014e-308) followed by the categorical values as 4-byte
// stable value indexes (-2 for a missing value). Two numeric fields and one
// categorical field make records of 20 bytes:
//   [double 8][double 8][int32 4]
//
// Flag word: error codes in the low byte (1 buffer already defined, 4 file
// not created, 5 read failed, 6 write failed, 7 positioning failed, 8
// updatable buffer out of step; an error clears the warnings), warnings
// above it (256 half defined, 512 record count mismatch, 768 no fields,
// 1024 input size unknown, 1280 no working directory, 1536 more records
// than expected). Any error code makes getState 2.
//
// Ownership: the field lists given to the setters are copied (the arrays
// stay the caller's; the fields must outlive the buffer). The lower input
// is borrowed.
#ifndef KRO_DATAACCESS_KROLOOKASIDEBUFFER_H
#define KRO_DATAACCESS_KROLOOKASIDEBUFFER_H

#include <cstdio>

#include "libdatacore/dataaccess/KROInputFilter.h"

class KROLookasideBuffer : public KROInputFilter {
 public:
  enum LABbuffertype { LAB_INPUT = 0, LAB_UPDATABLE = 1 };
  // Buffer states.
  enum {
    LAB_NONE = 0,
    LAB_DEFINED = 1,    // fields defined, no file yet (input size unknown)
    LAB_CREATED = 2,    // file made
    LAB_WRITING = 3,    // first pass: each record is appended
    LAB_REPLAYING = 5   // later passes: records are read from the file
  };

  // One buffer: its file, its fields and its counters.
  struct LABdata {
    char* fileName;                              // owned
    FILE* stream;                                // fixed-length records
    KROArray<KRONumericField*>* numericFields;   // owned array, borrowed fields
    KROArray<KROCategoricalField*>* categoricalFields;  // owned array, borrowed fields
    long nbNumeric;
    long nbCategorical;
    long nbRead;       // records read in this pass
    long nbWritten;    // records written in this pass
    long recordSize;   // bytes
    long totalSize;    // input size x record size
    int state;
    char* record;      // this buffer's record in the record memory
  };

  // Input size -2, both buffers in state 0, the lower input borrowed.
  explicit KROLookasideBuffer(KRODataInput* lower);
  // Drops both buffers and frees the record memory.
  ~KROLookasideBuffer() override;

  // Defines the input buffer (null lists count as empty). 0; 1 when the
  // input size is unknown (the file is made at open; info 2336); -2 when
  // the buffer is defined already (2333) or its file cannot be made (2338).
  short setInputBufferFields(KROArray<KRONumericField*>* numeric,
                             KROArray<KROCategoricalField*>* categorical);
  // The same with the fields of numeric1, last to first, then those of
  // numeric2, last to first, as the numeric fields.
  short setInputBufferFields(KROArray<KRONumericField*>* numeric1,
                             KROArray<KRONumericField*>* numeric2,
                             KROArray<KROCategoricalField*>* categorical);
  // Defines the updatable buffer: as above with 2334 and 2337; 1 also when
  // more records were read than the input holds (2335).
  short setUpdatableBufferFields(KROArray<KRONumericField*>* numeric,
                                 KROArray<KROCategoricalField*>* categorical);
  // Stores the updatable fields' current values for the current record:
  // appended in the first pass, rewritten in place later. 0 (also when
  // there is no updatable buffer or it has no fields); -2 on a write error
  // (2349) or when no pass is running or no record was read (2352).
  short writeRecordToUpdatableBuffer();
  // Drops the updatable buffer and its file; 0.
  short closeUpdatableBuffer();
  // 1: warns of a buffer left half defined (2343, 2344) or half read
  // (2335); any other value drops both buffers. 0.
  short useBuffer(int use);

  int getInputType() override;  // KRO_INPUT_FILTER
  short open() override;
  long getInputSize() override;
  int getNextRecord() override;
  int skipRecord(long n) override;
  int getState() const override;
  short rewind() override;
  void close() override;
  long getRecordNumber() const override;

  long flags;                 // error code in the low byte, warnings above
  LABdata inputBuffer;
  LABdata updatableBuffer;
  char* workingDirectory;     // owned copy, taken when a buffer file is made
  char* recordMemory;         // both buffers' records, input record first
  long recordMemorySize;
  long inputSize;             // -2 not yet known, -1 unknown, else records
  long recordNumber;          // records delivered in this pass

 private:
  LABdata& buffer(LABbuffertype type) { return type == LAB_INPUT ? inputBuffer : updatableBuffer; }
  short defineBuffer(LABbuffertype type, KROArray<KRONumericField*>* numeric,
                     KROArray<KROCategoricalField*>* categorical);
  // Record size and file of a defined buffer; 0, or -2 (2338).
  short makeFile(LABbuffertype type);
  void layOutRecordMemory();
  void dropBuffer(LABbuffertype type);
  // Pass transition at open and rewind: 0, or -2 for an error reported.
  short startPass();
  int readRecord(LABbuffertype type);
  short writeRecord(LABbuffertype type);
  // Moves a replaying buffer forward by n records; false on failure.
  int moveForward(LABbuffertype type, long n);
  // The record number is below the input size (an unknown size is large).
  bool recordsRemain() const;
  void setError(long code) { flags = (flags & 0xFF) | code; }
  void setWarning(long bit) { flags |= bit; }

  int emptyBuffer_[2] = {0, 0};  // defined with no fields: no file, nothing stored
  int endedEmpty_ = 0;           // the input of size 0 has ended
};

#endif  // KRO_DATAACCESS_KROLOOKASIDEBUFFER_H
