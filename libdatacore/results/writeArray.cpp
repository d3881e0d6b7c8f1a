/*
 * Writes numeric and string arrays as PMML Array elements. The long and double overloads share one
 * template and differ only in the type attribute, while strings have their own loop because each
 * value needs quotes and escaping.
 */
#include "libdatacore/results/writeArray.h"

#include <string>

namespace {

template <class T>
short writeNumbers(KROUXMLostream& out, const KROArray<T>* values, const char* type) {
  if (values == nullptr) return -2;
  out.startElemCompact("Array");
  out.writeAttr("n", values->numberOfElements());
  out.writeAttr("type", type);
  for (long i = 0; i < values->numberOfElements(); ++i) {
    out.writePCDATA(" ");
    out.writePCDATA(values->get(i));
  }
  out.endElem("Array");
  return 0;
}

}  // namespace

short writeArray(KROUXMLostream& out, const KROArray<long>* values) {
  return writeNumbers(out, values, "int");
}

short writeArray(KROUXMLostream& out, const KROArray<double>* values) {
  return writeNumbers(out, values, "real");
}

short writeArray(KROUXMLostream& out, const KROArray<char*>* values) {
  if (values == nullptr) return -2;
  out.startElemCompact("Array");
  out.writeAttr("n", values->numberOfElements());
  out.writeAttr("type", "string");
  std::string quoted;
  for (long i = 0; i < values->numberOfElements(); ++i) {
    // Assigning instead of appending drops the previous value while the buffer is reused; the
    // value a"b comes out as "a\"b" after the blank.
    quoted.assign(" \"");
    for (const char* p = values->get(i); p != nullptr && *p != '\0'; ++p) {
      if (*p == '"') quoted += '\\';
      quoted += *p;
    }
    quoted += '"';
    out.writePCDATA(quoted.c_str());
  }
  out.endElem("Array");
  return 0;
}
