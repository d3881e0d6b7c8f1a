// KROOutSortFilter: a record sink placed before another sink. It collects
// the records written to it and, at finish, hands them to the next sink in
// key order (see KROSortFilter); without a key or without a next sink it
// only collects (values of its value fields included).
//
// Life: construct with the next sink, set keys and value fields,
// initRecord, open with the expected number of records, putRecord for each
// record, finish, close. The state is that of a record source: 3 (closed)
// until open, 0 while open, 2 after an error.
//
// Ownership: the next sink is borrowed, and so are the fields; the copy of
// the field list is owned. Deleted through its own class.
#ifndef KRO_DATAACCESS_KROOUTSORTFILTER_H
#define KRO_DATAACCESS_KROOUTSORTFILTER_H

#include "libdatacore/dataaccess/KRODataOutput.h"
#include "libdatacore/dataaccess/KROSortFilter.h"

class KROOutSortFilter : public KROSortFilter, public KRODataOutput {
 public:
  // The validity word of the filters.
  static constexpr long cvValidityMarker = 778988;

  // next may be null: records are then only collected.
  explicit KROOutSortFilter(KRODataOutput* next);
  ~KROOutSortFilter();

  // Keeps a copy of the list and forwards it to the next sink; its code (0
  // without one).
  short initRecord(KROArray<KROField*>* fields) override;
  // Opens the next sink first (a negative code is returned at once); an
  // open filter is closed first. n < 0: error 2204, state 2, -2. Else room
  // for about n records, state 0 and the next sink's code.
  short open(long n) override;
  int getState() override;
  // Collects the current record; nothing is passed on yet. 0, or -2 (state
  // 2) when it cannot be kept or the filter is not open.
  short putRecordRC() override;
  // Sorts and, with a key and a next sink, restores each record in key
  // order into the fields and writes it to the next sink, stopping at the
  // first negative code, which is returned; else the last code (0 without
  // records). The next sink's finish is not called. After an error while
  // collecting nothing is passed on and -2 is returned.
  short finish() override;
  // State 3, the records are dropped, then the next sink is closed.
  void close() override;

  // Drops every collected record; the filter stays open for another batch.
  void forgetRecords();

  KRODataOutput* next;  // borrowed; may be null
  int state;
  KROArray<KROField*>* keptFields;  // owned copy of initRecord's list
  long validityMarker;  // -3 after destruction
};

#endif  // KRO_DATAACCESS_KROOUTSORTFILTER_H
