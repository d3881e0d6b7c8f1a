// KRO_OutlierTreatment: how a mining run treats values outside the range of
// a numeric field. Kept as a long; 0 means not set.
#ifndef KRO_RESULTS_KRO_OUTLIERTREATMENT_H
#define KRO_RESULTS_KRO_OUTLIERTREATMENT_H

typedef long KRO_OutlierTreatment;

enum {
  KRO_OUTLIER_NONE = 1,            // values are taken as they are
  KRO_OUTLIER_AS_MISSING = 2,      // outliers count as missing values
  KRO_OUTLIER_AS_EXTREME = 3       // outliers count as the extreme values
};

#endif  // KRO_RESULTS_KRO_OUTLIERTREATMENT_H
