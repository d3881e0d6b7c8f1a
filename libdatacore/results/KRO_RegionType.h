// KRO_RegionType: the kind of a region of a prediction result, kept as a
// 32-bit number: 0 and 1 branch regions, 2 a constant region, 3 a leaf, 4 a
// quantile region.
#ifndef KRO_RESULTS_KRO_REGIONTYPE_H
#define KRO_RESULTS_KRO_REGIONTYPE_H

#include <cstdint>

typedef int32_t KRO_RegionType;

enum {
  KRO_REGION_BRANCH0 = 0,
  KRO_REGION_BRANCH = 1,
  KRO_REGION_CONSTANT = 2,
  KRO_REGION_LEAF = 3,
  KRO_REGION_QUANTILE = 4
};

#endif  // KRO_RESULTS_KRO_REGIONTYPE_H
