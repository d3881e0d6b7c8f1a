// KROMatrixFieldDescr: the column of a matrix data cursor that holds a
// field's values; its width is the longest text of that column. Deleted by
// the field that holds it.
#ifndef KRO_DATAACCESS_KROMATRIXFIELDDESCR_H
#define KRO_DATAACCESS_KROMATRIXFIELDDESCR_H

#include "libdatacore/datamodel/KROFieldDescr.h"

class KROMatrixFieldDescr : public KROFieldDescr {
 public:
  KROMatrixFieldDescr(long length, long columnIndex) : column(columnIndex) { width = length; }

  long column;  // from 1
};

#endif  // KRO_DATAACCESS_KROMATRIXFIELDDESCR_H
