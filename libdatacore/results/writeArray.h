// writeArray: the PMML Array element of a real array, on one line:
//   <Array n="3" type="real"> 0.5 1 -2</Array>
// Each value is preceded by one blank and written in the writer's real
// format. An empty array gives n="0" and no content.
#ifndef KRO_RESULTS_WRITEARRAY_H
#define KRO_RESULTS_WRITEARRAY_H

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROUXMLostream.h"

// 0; -2 without writing anything when values is null.
short writeArray(KROUXMLostream& out, const KROArray<double>* values);

#endif  // KRO_RESULTS_WRITEARRAY_H
