// KROInSortFilter: a record filter that sorts (see KROSortFilter).
//
// With a sort key, open reads the whole input below into the record buffer
// and sorts the key records; the records are then delivered in key order,
// again after each rewind. Without a key the records pass through in input
// order, and the values of the value fields are collected during the first
// pass; the first rewind sorts them for GetQuantiles, getMaxValues and
// getMinValues, and later passes collect nothing more.
//
// Life: construct on the input below, set keys and value fields, open, read
// with getNextRecord until it returns false, rewind for another pass,
// close. The state is 3 (closed) until open; 2 after an error below or in
// the record buffer, reported where it happened.
//
// Ownership: the input below is borrowed unless ownsLower is set (see
// KROInputFilter); the fields are those of the input below.
#ifndef KRO_DATAACCESS_KROINSORTFILTER_H
#define KRO_DATAACCESS_KROINSORTFILTER_H

#include "libdatacore/dataaccess/KROInputFilter.h"
#include "libdatacore/dataaccess/KROSortFilter.h"

class KROInSortFilter : public KROSortFilter, public KROInputFilter {
 public:
  explicit KROInSortFilter(KRODataInput* lower);
  ~KROInSortFilter() override;

  // Opens the input below (a negative code is returned at once, state 2);
  // an open filter is closed first. An input of unknown size gives error
  // 2204, state 2 and -2. With a key the whole input is read and sorted; an
  // input below that ends in error, or a record that cannot be kept, gives
  // state 2 and -2. Else state 0 and the code of the lower open.
  short open() override;
  // With a key: the next record in key order (false at the end, state 1).
  // Without: the next record below, its values collected until the first
  // rewind; when there is none the state becomes that of the input below.
  int getNextRecord() override;
  // Passes over n records: below without a key, in key order with one
  // (false, state 1, when fewer than n + 1 remain).
  int skipRecord(long n) override;
  int getState() const override;
  // Sorts what was collected; then rewinds the input below (without a key)
  // or starts the sorted records again (with one).
  short rewind() override;
  // State 3, the buffers are freed, then the input below is closed.
  void close() override;
  long getRecordNumber() const override;

  // Reads every record of the input below into the buffer. 0, or -2 when a
  // record cannot be kept.
  short fillBuffer();

  int state;
  long recordNumber;  // records delivered since open or rewind
};

#endif  // KRO_DATAACCESS_KROINSORTFILTER_H
