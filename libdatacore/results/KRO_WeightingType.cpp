#include "libdatacore/results/KRO_WeightingType.h"

std::istream& operator>>(std::istream& in, KRO_WeightingType& type) {
  int value = 0;
  in >> value;
  // A failed read stores 0 as well (the extraction gives 0 then).
  type = (value >= KRO_WEIGHTING_NONE && value <= KRO_WEIGHTING_COMP_PROB)
             ? static_cast<KRO_WeightingType>(value)
             : KRO_WEIGHTING_NONE;
  return in;
}
