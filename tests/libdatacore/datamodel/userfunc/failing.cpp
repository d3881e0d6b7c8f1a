// A user-function library whose entry registers "failingFunc" and then
// reports failure.
#include "libdatacore/datamodel/kroUserFunctions.h"

namespace {

int failingFunc(KROField**, long, KRO_ComputationState, double& result, long&, void*&) {
  result = 1.0;
  return 1;
}

}  // namespace

extern "C" int local_main() {
  kroAddRealFunction("failingFunc", failingFunc,
                     KROExtendedFieldType::signature(KRO_CARD_SINGLE, KRO_DATA_REAL), 0, 1, 0);
  return 1;
}
