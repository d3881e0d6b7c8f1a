// KROInSampleFilter: a record filter that passes on a sample of the records
// of the source below it (the modes of KROSampleFilter), its complement, or
// every record with recordIsInSample telling which belong. Samples that are
// known only at the end of the source (last N, a random sample of fixed
// size) are kept in a record buffer and delivered after the source has
// ended; without complement and deliver-all the whole source is read into
// the buffer at the first read.
//
// A split (setSampleSplit) cuts the records into cycles of m in-sample and
// n out-of-sample records, read with getNextInSampleRecord or
// getNextOutSampleRecord.
//
// Filter states: 0 closed, 1 opened, 2 streaming, 3 buffer filled, 4
// delivering from the buffer, 5 end. A buffer that cannot be made, opened,
// stored or read ends reading with getState 2.
//
// The lower input is borrowed; the filter owns its buffers, their cursor
// and the array of sample fields (not the fields).
#ifndef KRO_DATAACCESS_KROINSAMPLEFILTER_H
#define KRO_DATAACCESS_KROINSAMPLEFILTER_H

#include "libdatacore/dataaccess/KROInputFilter.h"
#include "libdatacore/dataaccess/KROSampleFilter.h"

class KRORecBufCursor;

class KROInSampleFilter : public KROInputFilter, public KROSampleFilter {
 public:
  enum { FILTER_CLOSED = 0, FILTER_OPENED = 1, FILTER_STREAMING = 2, FILTER_FILLED = 3,
         FILTER_FROM_BUFFER = 4, FILTER_END = 5 };

  // Every record of lower (borrowed).
  explicit KROInSampleFilter(KRODataInput* lower);
  // Releases the buffers, the cursor and the sample fields.
  ~KROInSampleFilter() override;

  // Cycles of m in-sample and n out-of-sample records (every record is
  // delivered). m and n above 0, else error 2043 and -2.
  short setSampleSplit(long m, long n);
  // The next record of the in-part of a cycle; an out-part being read is
  // error 2045. rc is 0 or the error's severity.
  int getNextInSampleRecord(short& rc);
  // The next record of the out-part of a cycle; an in-part being read is
  // error 2044.
  int getNextOutSampleRecord(short& rc);
  // With a split: whether the last delivered record lies in the in-part of
  // its cycle; otherwise whether its selection put it into the sample.
  int recordIsInSample();

  // Resets the counters, seeds the generator, opens the lower input (a
  // negative result is returned and the filter stays closed) and clears the
  // buffers.
  short open() override;
  // The predicted size of the sample (see KROSampleFilter::predictedSize).
  long getInputSize() override;
  int getNextRecord() override;
  // getNextRecord n times, stopping at the first false; true for n <= 0.
  int skipRecord(long n) override;
  int getState() const override;
  // As open, the cursor dropped and the split positions back at the
  // start; the lower input's rewind result.
  short rewind() override;
  void close() override;
  long getRecordNumber() const override;  // records delivered

  long baseSize() override;
  KROArray<KROField*>* getSampleFields() override;

  int filterState;
  long nbDelivered;
  KRORecBufCursor* cursor;  // owned
  int bufferFilled;
  int split;
  long splitM;
  long splitInPosition;   // records read of the current in-part; -1 before
  long splitN;
  long splitOutPosition;  // records read of the current out-part; -1 before

 private:
  void resetPass();
  // Delivers the current record with its selection result.
  int deliver(int selection);
  // Ends reading: state 5, and an error that getState reports.
  int fail();
  int startBufferDelivery();

  int failed_ = 0;
};

#endif  // KRO_DATAACCESS_KROINSAMPLEFILTER_H
