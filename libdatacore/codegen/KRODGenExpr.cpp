#include "libdatacore/codegen/KRODGenExpr.h"

KRODGenExpr::~KRODGenExpr() {
  // A store the object never reads again: volatile keeps the compiler
  // from dropping it, so the tag of a destroyed expression is really 0.
  *static_cast<volatile int*>(&tag_) = 0;
}
