#include "libdatacore/results/KRO_WeightingType.h"

std::istream& operator>>(std::istream& in, KRO_WeightingType& type) {
  int value = 0;
  in >> value;
  type = static_cast<KRO_WeightingType>(value);
  return in;
}
