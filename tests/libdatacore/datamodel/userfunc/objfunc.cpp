// A user-function object, linked into a library at run time: registers
// the text function "objfunc", which gives the text "obj".
#include "libdatacore/datamodel/kroUserFunctions.h"

namespace {

int objfunc(KROField**, long, KRO_ComputationState state, char*& result, long& width, void*&) {
  static char text[] = "obj";
  if (state == KRO_STATE_DECLARE) width = 3;
  if (state == KRO_STATE_FREE) result = nullptr;
  if (state != KRO_STATE_EVALUATE) return 0;
  result = text;
  return 1;
}

}  // namespace

extern "C" int local_main() {
  return kroAddStringFunction("objfunc", objfunc,
                              KROExtendedFieldType::signature(KRO_CARD_SINGLE), 0, 1, 0) == 0
             ? 0
             : 1;
}
