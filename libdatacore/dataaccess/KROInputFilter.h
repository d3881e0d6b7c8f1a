// KROInputFilter: the base of the record filters, record sources stacked on
// another record source (the lower input). It exposes the lower input's
// field objects -- its numeric, categorical and multi-valued lists are
// copied at construction, not its all-fields list -- and forwards every
// record-source operation to it. Derived filters override what they change.
//
// The lower input is borrowed unless ownsLower is set, in which case the
// destructor deletes it. Without a lower input a filter has nothing to
// read: open gives -2, reading false, the state 2 (error).
#ifndef KRO_DATAACCESS_KROINPUTFILTER_H
#define KRO_DATAACCESS_KROINPUTFILTER_H

#include "libdatacore/dataaccess/KRODataInput.h"

class KROInputFilter : public KRODataInput {
 public:
  static constexpr long cvValidityMarker = 778988;

  // Defined here: programs that stack filters compile it into themselves.
  explicit KROInputFilter(KRODataInput* lower)
      : lowerInput(lower), ownsLower(0), validityMarker(cvValidityMarker) {
    copyFieldArraysFrom(lower);
  }
  // Deletes the lower input when ownsLower is set; the marker becomes -3.
  ~KROInputFilter() override;

  int getInputType() override;  // KRO_INPUT_FILTER
  int getBaseTableType() override;
  KRODataInput* getLowerLevelInput() override;
  short open() override;
  long getInputSize() override;
  int getNextRecord() override;
  int skipRecord(long n) override;
  int getState() const override;
  short rewind() override;
  void close() override;
  long getRecordNumber() const override;

  KRODataInput* lowerInput;  // borrowed unless ownsLower
  int ownsLower;
  long validityMarker;
};

#endif  // KRO_DATAACCESS_KROINPUTFILTER_H
