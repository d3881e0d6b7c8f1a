#ifndef KRO_CLUSTER_KROMODELFIELDS_H
#define KRO_CLUSTER_KROMODELFIELDS_H

// Field utilities of the clustering model: finding a field by name in one of
// the model's field arrays, copying value ranges and statistics from the
// field of the same name in another array, and round default histogram
// limits of a continuous field.
//
// Names are compared byte for byte with the field's name; the first field
// that matches counts. Null arrays, null entries and null names match
// nothing. Fields and arrays are borrowed.

#include "libdatacore/foundation/KROArray.h"

class KROCategoricalField;
class KROContinuousStatistics;
class KROField;
class KRONumericField;

// index = the position of the first field named name, or -1.
void findCatField(const char* name, KROArray<KROCategoricalField*>* fields, long& index);
void findNumField(const char* name, KROArray<KRONumericField*>* fields, long& index);
// 0 when a field has the name; else message 3113 with the name and -2.
short findCatField(const char* name, KROArray<KROCategoricalField*>* fields);
short findNumField(const char* name, KROArray<KRONumericField*>* fields);
// 0 and index = the position when a field has the name; else message 3113
// and -2, index unchanged.
short findContField(const char* name, KROArray<KRONumericField*>* fields, long& index);
short findDiscField(const char* name, KROArray<KROField*>* fields, long& index);

// From the field of from with field's name: the value range becomes its
// values (texts or reals) and, withStatistics, the statistics become a copy
// of its discrete statistics. A name that from does not hold copies
// nothing. Always 0.
int setCatStatistics(KROCategoricalField* field, KROArray<KROCategoricalField*>* from,
                     int withStatistics);
int setNumStatistics(KRONumericField* field, KROArray<KRONumericField*>* from,
                     int withStatistics);
// withStatistics: the continuous statistics become a copy of the source's.
// Otherwise the field's own continuous statistics take the source's bucket
// limits when it has some, else its lowest and highest limit and number of
// buckets. Always 0.
int setContStatistics(KRONumericField* field, KROArray<KRONumericField*>* from,
                      int withStatistics);

// Default histogram limits on round numbers: *low and *high start as the
// statistics' lowest and highest limit; with a standard deviation above 0
// and buckets, the range is narrowed to mean -/+ 2 sd, the bucket width
// rounded up to 2, 5 or 10 times a power of ten, low rounded down to it,
// and buckets that lie wholly above the range dropped (the statistics'
// number of buckets follows). Null outputs are not written.
void computeContinuousDefaults(KROContinuousStatistics* statistics, double* low, double* high);

#endif  // KRO_CLUSTER_KROMODELFIELDS_H
