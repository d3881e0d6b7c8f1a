// KRO_ChartingType: how a data sample would be charted. Stored and written
// as a number; nothing in the system gives its values a meaning.
#ifndef KRO_RESULTS_KRO_CHARTINGTYPE_H
#define KRO_RESULTS_KRO_CHARTINGTYPE_H

typedef long KRO_ChartingType;

#endif  // KRO_RESULTS_KRO_CHARTINGTYPE_H
