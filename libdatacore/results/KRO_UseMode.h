// KRO_UseMode: what a model or result is used for, kept as a 32-bit number:
// 0 training, 1 test, 2 application (a model loaded for scoring or
// conversion).
#ifndef KRO_RESULTS_KRO_USEMODE_H
#define KRO_RESULTS_KRO_USEMODE_H

#include <cstdint>

typedef int32_t KRO_UseMode;

enum { KRO_USE_TRAINING = 0, KRO_USE_TEST = 1, KRO_USE_APPLICATION = 2 };

#endif  // KRO_RESULTS_KRO_USEMODE_H
