// KRO_ResultType: the result type number of a legacy result file, as its
// header line "KRO-RESULT-TYPE" carries it. Kept as a long so that any number
// read from a file is held unchanged:
//   4-9 classification   10-12 distribution-based clustering
//   13-15 center-based clustering   16-19 prediction
//   20, 29 descriptive statistics with quantiles   24 statistics
//   27 data sample
#ifndef KRO_RESULTS_KRO_RESULTTYPE_H
#define KRO_RESULTS_KRO_RESULTTYPE_H

typedef long KRO_ResultType;

#endif  // KRO_RESULTS_KRO_RESULTTYPE_H
