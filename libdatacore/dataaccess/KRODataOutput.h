// KRODataOutput: a record sink. A writer hands it the record layout
// (initRecord), opens it, puts record after record (the values are read
// from the fields it was given), finishes and closes it.
//
// The interface has no destructor slot: a sink is deleted through its own
// class, never through this one.
#ifndef KRO_DATAACCESS_KRODATAOUTPUT_H
#define KRO_DATAACCESS_KRODATAOUTPUT_H

#include "libdatacore/foundation/KROArray.h"

class KROField;

class KRODataOutput {
 public:
  // Virtual operations, in this order.
  // The fields whose current values make a record (borrowed).
  virtual short initRecord(KROArray<KROField*>* fields) = 0;
  // Opens the sink for about expectedRecords records.
  virtual short open(long expectedRecords) = 0;
  virtual int getState() = 0;
  // Writes the current record; a negative code on failure.
  virtual short putRecordRC() = 0;
  // True when putRecordRC() gave 0 or more.
  virtual int putRecord();
  // Ends the records; a sink that collects records passes them on here.
  virtual short finish() = 0;
  virtual void close() = 0;

 protected:
  KRODataOutput() = default;
  ~KRODataOutput() = default;
};

#endif  // KRO_DATAACCESS_KRODATAOUTPUT_H
