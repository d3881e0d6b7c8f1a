// A user-function library that tries to register a real "abs" and a text
// "concat", names the built-ins hold already.
#include "libdatacore/datamodel/kroUserFunctions.h"

namespace {

int userAbs(KROField**, long, KRO_ComputationState, double& result, long&, void*&) {
  result = 99.0;
  return 1;
}

int userConcat(KROField**, long, KRO_ComputationState, char*& result, long&, void*&) {
  result = nullptr;
  return 0;
}

}  // namespace

extern "C" int local_main() {
  const short a = kroAddRealFunction(
      "abs", userAbs, KROExtendedFieldType::signature(KRO_CARD_SINGLE, KRO_DATA_REAL), 1, 1, 0);
  const short c = kroAddStringFunction(
      "concat", userConcat, KROExtendedFieldType::signature(KRO_CARD_SINGLE, KRO_DATA_STRING), 0,
      1, 0);
  return a == 0 && c == 0 ? 0 : 1;
}
