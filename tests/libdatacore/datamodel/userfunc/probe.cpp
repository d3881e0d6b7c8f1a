// Looks up the real function named by argv[1], in a process of its own,
// and prints "found <name> <value at 21>" or "absent <name>".
#include <cstdio>

#include "libdatacore/datamodel/KROFunction.h"
#include "libdatacore/foundation/KROMsg.h"
#include "tests/support/KROTestField.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  KROMsg::init(KRO_TEST_CATALOG);
  KROFunction<double>* f = KROFunction<double>::get(argv[1]);
  if (f == nullptr) {
    std::printf("absent %s\n", argv[1]);
    return 1;
  }
  KROTestField x("x", KRO_FIELD_CONTINUOUS);
  x.set("21");
  KROField* args[] = {&x};
  double result = 0.0;
  long width = 0;
  void* state = nullptr;
  f->function(args, 1, KRO_STATE_DECLARE, result, width, state);
  f->function(args, 1, KRO_STATE_EVALUATE, result, width, state);
  f->function(args, 1, KRO_STATE_FREE, result, width, state);
  std::printf("found %s %g\n", argv[1], result);
  KROMsg::exit();
  return 0;
}
