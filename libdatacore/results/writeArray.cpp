#include "libdatacore/results/writeArray.h"

short writeArray(KROUXMLostream& out, const KROArray<double>* values) {
  if (values == nullptr) return -2;
  out.startElemCompact("Array");
  out.writeAttr("n", values->numberOfElements());
  out.writeAttr("type", "real");
  for (long i = 0; i < values->numberOfElements(); ++i) {
    out.writePCDATA(" ");
    out.writePCDATA(values->get(i));
  }
  out.endElem("Array");
  return 0;
}
