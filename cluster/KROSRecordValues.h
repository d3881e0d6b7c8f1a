#ifndef KRO_CLUSTER_KROSRECORDVALUES_H
#define KRO_CLUSTER_KROSRECORDVALUES_H

// The current record's values of the model's active fields, read once per
// record so that scoring it against every segment does not ask the fields
// again: a discrete numeric field formats its value and searches its value
// table at every getIndexValue, a categorical field looks its text up.
//
// Per field, in the order of the model's field arrays: whether the value
// can be scored (the field's getIndexValue(long&) or getRealValue(double&)
// answered 1) and the value index or the real value. take() reuses the
// room of the previous record, so after the first record (or reserve())
// reading a record allocates nothing. The fields are only read.

#include <cstddef>
#include <vector>

#include "libdatacore/foundation/KROArray.h"

class KROCategoricalField;
class KRONumericField;

class KROSRecordValues {
 public:
  struct Index {
    int present;
    long index;
  };
  struct Real {
    int present;
    double value;
  };

  void reserve(long categoricalFields, long discreteNumericFields, long continuousFields);
  // Reads the current values of the fields (null arrays: no field of that
  // kind; a null field counts as missing).
  void take(const KROArray<KRONumericField*>* continuousFields,
            const KROArray<KRONumericField*>* discreteNumericFields,
            const KROArray<KROCategoricalField*>* categoricalFields);

  std::vector<Index> categorical;
  std::vector<Index> discreteNumeric;
  std::vector<Real> continuous;
};

#endif  // KRO_CLUSTER_KROSRECORDVALUES_H
