// writeArray: the PMML Array element of an integer, real or string array,
// on one line:
//   <Array n="3" type="int"> 4 0 12</Array>
//   <Array n="3" type="real"> 0.5 1 -2</Array>
//   <Array n="2" type="string"> "a" "say \"hi\""</Array>
// Each value is preceded by one blank; numbers take the writer's format.
// A string is written between double quotes, a double quote inside it as
// \" (the Array reader turns \" back into "); a backslash is written as it
// is, so a value ending in a backslash, or holding one before a double
// quote, does not read back unchanged. A null string is written as "".
// An empty array gives n="0" and no content.
#ifndef KRO_RESULTS_WRITEARRAY_H
#define KRO_RESULTS_WRITEARRAY_H

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROUXMLostream.h"

// Each: 0; -2 without writing anything when values is null.
short writeArray(KROUXMLostream& out, const KROArray<long>* values);
short writeArray(KROUXMLostream& out, const KROArray<double>* values);
short writeArray(KROUXMLostream& out, const KROArray<char*>* values);

#endif  // KRO_RESULTS_WRITEARRAY_H
