// KRO_WeightingType: value weighting of a field, stored as an int.
#ifndef KRO_RESULTS_KRO_WEIGHTINGTYPE_H
#define KRO_RESULTS_KRO_WEIGHTINGTYPE_H

#include <istream>

enum KRO_WeightingType : int {
  KRO_WEIGHTING_NONE = 0,
  KRO_WEIGHTING_INFO = 1,       // "info"
  KRO_WEIGHTING_PROB = 2,       // "prob"
  KRO_WEIGHTING_COMP_INFO = 3,  // "compInfo"
  KRO_WEIGHTING_COMP_PROB = 4   // "compProb"
};

// Reads one int with the stream's integer extraction and stores it as the
// weighting type; a value outside 0 to 4 reads as 0 (none). The stream's
// state tells the caller whether a number was there.
std::istream& operator>>(std::istream& in, KRO_WeightingType& type);

#endif  // KRO_RESULTS_KRO_WEIGHTINGTYPE_H
