// KROArrayIO<T>: the one-line text form of numeric arrays in legacy result
// files (T = long, double, KRO_WeightingType):
//
//   count init e1 e2 ... eN        e.g. "2 0 1.5 2"
//   -1                             a missing (null) array
//
// Numbers are written with the stream's own formatting of the type (reals
// in its current real format, enumeration values as integers). Reals are
// read back with the system's locale-independent number reader, so that
// what was written (the largest double with 16 digits included) reads back;
// other types with the stream's extraction (found for enumerations by
// argument-dependent lookup). No data; all members static.
#ifndef KRO_FOUNDATION_KROARRAYIO_H
#define KRO_FOUNDATION_KROARRAYIO_H

#include <istream>
#include <ostream>
#include <string>

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/kroStringUtil.h"

// One value of the text form; false (and the stream's failbit) when none
// could be read.
template <class T>
bool kroReadArrayValue(std::istream& in, T& value) {
  in >> value;
  return !in.fail();
}

inline bool kroReadArrayValue(std::istream& in, double& value) {
  std::string word;
  if (!(in >> word)) return false;
  int ok = 0;
  double v = kroStringToRealC(word.c_str(), ok);
  if (!ok) {
    in.setstate(std::ios::failbit);
    return false;
  }
  value = v;
  return true;
}

template <class T>
class KROArrayIO {
 public:
  // The text form of a and the stream's line end; "-1" for null.
  static void saveNumeric(std::ostream& out, const KROArray<T>* a) {
    if (a == nullptr) {
      out << -1 << std::endl;
      return;
    }
    out << a->numberOfElements() << ' ' << a->initValue();
    for (long i = 0; i < a->numberOfElements(); ++i) out << ' ' << a->get(i);
    out << std::endl;
  }

  // Reads "count init e1 ... eN" into a new array that the caller owns;
  // null for a negative count (nothing more is read) or when the count
  // cannot be read. The count is not trusted: the array grows with the
  // elements actually read. When the stream fails on an element the array
  // holds the elements before it; callers check the stream's state.
  static KROArray<T>* loadNumeric(std::istream& in) {
    long count = 0;
    if (!(in >> count) || count < 0) return nullptr;
    return loadAfterCount(in, count);
  }

  // The rest of the text form once the caller has read and checked the
  // count (count >= 0): "init e1 ... eN" into a new array that the caller
  // owns; null when the init value cannot be read. As loadNumeric.
  static KROArray<T>* loadAfterCount(std::istream& in, long count) {
    T init = T();
    if (!kroReadArrayValue(in, init)) return nullptr;
    KROArray<T>* a = new KROArray<T>(init, count < kInitialCapacity ? count : kInitialCapacity);
    readElements(in, count, *a);
    return a;
  }

  // The version-1 variant "init count e1 ... eN" of real arrays: deletes
  // what a holds and stores the new array in a (null for a negative count
  // or an unreadable head).
  static void loadBasic(std::istream& in, KROArray<double>*& a) {
    delete a;
    a = nullptr;
    double init = 0.0;
    long count = 0;
    if (!kroReadArrayValue(in, init) || !(in >> count) || count < 0) return;
    a = new KROArray<double>(init, count < kInitialCapacity ? count : kInitialCapacity);
    KROArrayIO<double>::readElements(in, count, *a);
  }

 private:
  template <class U> friend class KROArrayIO;
  static constexpr long kInitialCapacity = 1024;

  static void readElements(std::istream& in, long count, KROArray<T>& a) {
    for (long i = 0; i < count; ++i) {
      T v = T();
      if (!kroReadArrayValue(in, v)) return;
      a.addAsLast(v);
    }
  }
};

#endif  // KRO_FOUNDATION_KROARRAYIO_H
