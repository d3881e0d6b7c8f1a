// A user-function library that registers the real function "myfunc":
// twice its one argument.
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/kroUserFunctions.h"

namespace {

int myfunc(KROField** args, long n, KRO_ComputationState state, double& result, long& width,
           void*&) {
  if (state == KRO_STATE_DECLARE) width = 12;
  if (state != KRO_STATE_EVALUATE || n != 1) return 0;
  double x = 0.0;
  const int valid = args[0]->getRealValue(x);
  result = 2.0 * x;
  return valid;
}

}  // namespace

extern "C" int local_main() {
  return kroAddRealFunction("myfunc", myfunc,
                            KROExtendedFieldType::signature(KRO_CARD_SINGLE, KRO_DATA_REAL), 1, 1,
                            0) == 0
             ? 0
             : 1;
}
