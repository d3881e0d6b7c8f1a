#include "libdatacore/datamodel/KROFunction.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/kroUserFunctions.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

// The registries are made on the heap and never destroyed, so that they
// and the functions they hold stay reachable until the process ends.
template <class T>
KROHashTable& KROFunction<T>::cvHashTable = *new KROHashTable(10, 0.6);
template <class T>
KROArray<KROFunction<T>*>& KROFunction<T>::cvExtend = *new KROArray<KROFunction<T>*>(nullptr, 2);
template <class T>
int KROFunction<T>::cvFunctionsDeclared = 0;

// ---------------------------------------------------------------- registration

template <class T>
KROFunction<T>::KROFunction(short& rc, char* n, Function f,
                            KROArray<KROExtendedFieldType*>* sig, long nargs, int sl, long res)
    : name(nullptr), signature(sig), nbArguments(nargs), stateless(sl), reserved(res),
      function(f) {
  registerAs(rc, n);
}

template <class T>
KROFunction<T>::KROFunction(short& rc, const char* n, Function f,
                            KROArray<KROExtendedFieldType*>* sig, long nargs, int sl, long res)
    : name(nullptr), signature(sig), nbArguments(nargs), stateless(sl), reserved(res),
      function(f) {
  registerAs(rc, n);
}

template <class T>
void KROFunction<T>::registerAs(short& rc, const char* n) {
  KROMsg* msg = KROMsg::getInstance();
  if (n == nullptr || *n == '\0') {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2167);
    return;
  }
  if (nbArguments < 0) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2164, n);
    return;
  }
  // A signature needs an entry to hold arguments against.
  if (signature != nullptr) signature->removeInitValues();
  if (signature == nullptr || signature->numberOfElements() == 0) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2165, n);
    return;
  }
  name = kroNewStr(n);
  if (cvHashTable.lookup(name) >= 0) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2166, name);
    return;
  }
  cvExtend.replaceAtPosition(cvHashTable.convert(name), this);
  if (reserved < 0) reserved = 0;
  rc = 0;
}

template <class T>
KROFunction<T>::~KROFunction() {
  delete[] name;
  if (signature != nullptr) {
    for (long i = 0; i < signature->numberOfElements(); ++i) delete signature->get(i);
    delete signature;
  }
}

template <class T>
KROFunction<T>* KROFunction<T>::get(const char* n) {
  if (cvFunctionsDeclared == 0) functionDeclarations();
  if (n == nullptr) return nullptr;
  const long id = cvHashTable.lookup(n);
  return id < 0 ? nullptr : cvExtend.get(id);
}

template <class T>
KROFunction<T>* KROFunction<T>::get(char* n) {
  return get(static_cast<const char*>(n));
}

// ---------------------------------------------------------------- helpers

namespace {

KROField* argumentAt(KROField** args, long n, long i) {
  return (args != nullptr && i < n) ? args[i] : nullptr;
}

// An argument's real value and validity; a missing argument is 0.0, invalid.
int realOf(KROField** args, long n, long i, double& x) {
  KROField* f = argumentAt(args, n, i);
  x = 0.0;
  if (f == nullptr) return 0;
  return f->getRealValue(x) != 0 ? 1 : 0;
}

// An argument's text ("" for none) and validity.
int textOf(KROField** args, long n, long i, const char*& s) {
  KROField* f = argumentAt(args, n, i);
  s = "";
  if (f == nullptr) return 0;
  const int valid = f->getStringValue(s) != 0 ? 1 : 0;
  if (s == nullptr) s = "";
  return valid;
}

long widthOf(KROField** args, long n, long i) {
  KROField* f = argumentAt(args, n, i);
  return f != nullptr ? f->getFieldWidth() : 0;
}

// Widths add without wrapping.
long addWidths(long a, long b) {
  if (b > 0 && a > LONG_MAX - b) return LONG_MAX;
  if (b < 0 && a < LONG_MIN - b) return LONG_MIN;
  return a + b;
}

// The incoming width raised to the largest argument width.
long maxWidth(long width, KROField** args, long n) {
  for (long i = 0; i < n; ++i) {
    const long w = widthOf(args, n, i);
    if (w > width) width = w;
  }
  return width;
}

long sumOfWidths(long start, KROField** args, long n) {
  for (long i = 0; i < n; ++i) start = addWidths(start, widthOf(args, n, i));
  return start;
}

long decimalDigits(long n) {
  long digits = 1;
  for (unsigned long v = n < 0 ? 0UL : static_cast<unsigned long>(n); v >= 10; v /= 10) ++digits;
  return digits;
}

// A real that becomes an integer: truncated toward zero, clamped to the
// range of a long first (2^63 is the first double beyond it).
long truncatedToLong(double x) {
  if (x >= 9223372036854775808.0) return LONG_MAX;
  if (x <= -9223372036854775808.0) return LONG_MIN;
  return static_cast<long>(x);
}

// ---------------------------------------------------------------- real built-ins
//
// All share the state protocol: state 0 sets the width and returns 0 (sum,
// product: 1), states 2 to 4 do nothing and return 0 (sum, product: 1);
// movingAverage keeps its own state and returns 1 always.

// abs and round use the value also when it is invalid.
int realAbs(KROField** args, long n, KRO_ComputationState state, double& result, long& width,
            void*&) {
  if (state == KRO_STATE_DECLARE) width = widthOf(args, n, 0);
  if (state != KRO_STATE_EVALUATE) return 0;
  double x;
  const int valid = realOf(args, n, 0, x);
  result = std::fabs(x);
  return valid;
}

// Halves go toward zero: 2.5 gives 2, -2.5 gives -2.
int realRound(KROField** args, long n, KRO_ComputationState state, double& result, long& width,
              void*&) {
  if (state == KRO_STATE_DECLARE) width = widthOf(args, n, 0);
  if (state != KRO_STATE_EVALUATE) return 0;
  double x;
  const int valid = realOf(args, n, 0, x);
  result = x >= 0.0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
  return valid;
}

// Width of the trigonometric functions: that of a1 plus 3.
constexpr long kWidthOfA1Plus3 = -2;

// One real argument: an invalid argument, or one outside op's domain (op
// returns false), gives 0.0, invalid. The width is kWidth, or that of a1
// plus 3.
template <bool (*op)(double, double&), long kWidth>
int realOfOne(KROField** args, long n, KRO_ComputationState state, double& result, long& width,
              void*&) {
  if (state == KRO_STATE_DECLARE) {
    if (kWidth == kWidthOfA1Plus3)
      width = addWidths(widthOf(args, n, 0), 3);
    else
      width = kWidth;
  }
  if (state != KRO_STATE_EVALUATE) return 0;
  double x;
  if (realOf(args, n, 0, x) && op(x, result)) return 1;
  result = 0.0;
  return 0;
}

bool opSqrt(double x, double& r) {
  if (!(x >= 0.0)) return false;
  r = std::sqrt(x);
  return true;
}
bool opLog(double x, double& r) {
  if (!(x > 0.0)) return false;
  r = std::log(x);
  return true;
}
bool opLog10(double x, double& r) {
  if (!(x > 0.0)) return false;
  r = std::log10(x);
  return true;
}
bool opExp(double x, double& r) {
  r = std::exp(x);
  return true;
}
bool opSin(double x, double& r) {
  r = std::sin(x);
  return true;
}
bool opCos(double x, double& r) {
  r = std::cos(x);
  return true;
}
bool opTan(double x, double& r) {
  r = std::tan(x);
  return true;
}

// Two real arguments: both valid and op defined gives op's result, valid;
// otherwise 0.0, invalid. kWidth < 0: the maximum width.
template <bool (*op)(double, double, double&), long kWidth>
int realOfTwo(KROField** args, long n, KRO_ComputationState state, double& result, long& width,
              void*&) {
  if (state == KRO_STATE_DECLARE) width = kWidth >= 0 ? kWidth : maxWidth(width, args, n);
  if (state != KRO_STATE_EVALUATE) return 0;
  double a, b;
  const int validA = realOf(args, n, 0, a);
  const int validB = realOf(args, n, 1, b);
  if (validA && validB && op(a, b, result)) return 1;
  result = 0.0;
  return 0;
}

bool opEqual(double a, double b, double& r) {
  r = a == b ? 1.0 : 0.0;
  return true;
}
bool opNotEqual(double a, double b, double& r) {
  r = a != b ? 1.0 : 0.0;
  return true;
}
bool opLessOrEqual(double a, double b, double& r) {
  r = a <= b ? 1.0 : 0.0;
  return true;
}
bool opLessThan(double a, double b, double& r) {
  r = a < b ? 1.0 : 0.0;
  return true;
}
bool opSubtract(double a, double b, double& r) {
  r = a - b;
  return true;
}
bool opDivide(double a, double b, double& r) {
  if (b == 0.0) return false;
  r = a / b;
  return true;
}
bool opPercent(double a, double b, double& r) {
  if (b == 0.0) return false;
  r = a / b * 100.0;
  return true;
}

constexpr long kMaxWidth = -1;

// min (kLargest false) and max over the valid arguments.
template <bool kLargest>
int realExtreme(KROField** args, long n, KRO_ComputationState state, double& result, long& width,
                void*&) {
  if (state == KRO_STATE_DECLARE) width = maxWidth(width, args, n);
  if (state != KRO_STATE_EVALUATE) return 0;
  int any = 0;
  double best = 0.0;
  for (long i = 0; i < n; ++i) {
    double x;
    if (!realOf(args, n, i, x)) continue;
    if (!any || (kLargest ? x > best : x < best)) best = x;
    any = 1;
  }
  result = best;
  return any;
}

int realSum(KROField** args, long n, KRO_ComputationState state, double& result, long& width,
            void*&) {
  if (state == KRO_STATE_DECLARE) width = addWidths(maxWidth(width, args, n), decimalDigits(n));
  if (state != KRO_STATE_EVALUATE) return 1;
  double sum = 0.0;
  for (long i = 0; i < n; ++i) {
    double x;
    if (!realOf(args, n, i, x)) {
      result = 0.0;
      return 0;
    }
    sum += x;
  }
  result = sum;
  return 1;
}

int realAverage(KROField** args, long n, KRO_ComputationState state, double& result, long& width,
                void*&) {
  if (state == KRO_STATE_DECLARE) width = maxWidth(width, args, n);
  if (state != KRO_STATE_EVALUATE) return 0;
  double sum = 0.0;
  long count = 0;
  for (long i = 0; i < n; ++i) {
    double x;
    if (!realOf(args, n, i, x)) continue;
    sum += x;
    ++count;
  }
  result = count > 0 ? sum / static_cast<double>(count) : 0.0;
  return count > 0 ? 1 : 0;
}

int realProduct(KROField** args, long n, KRO_ComputationState state, double& result,
                long& width, void*&) {
  if (state == KRO_STATE_DECLARE) width = sumOfWidths(0, args, n);
  if (state != KRO_STATE_EVALUATE) return 1;
  double product = 1.0;
  for (long i = 0; i < n; ++i) {
    double x;
    if (!realOf(args, n, i, x)) {
      result = 0.0;
      return 0;
    }
    product *= x;
  }
  result = product;
  return 1;
}

// a2's or a3's value and validity, chosen by a1: by its value (ifr: an
// invalid a1 gives 0.0, invalid) or by its validity (ifrValid).
template <bool kByValidity>
int realIf(KROField** args, long n, KRO_ComputationState state, double& result, long& width,
           void*&) {
  if (state == KRO_STATE_DECLARE) {
    const long w2 = widthOf(args, n, 1), w3 = widthOf(args, n, 2);
    width = w2 > w3 ? w2 : w3;
  }
  if (state != KRO_STATE_EVALUATE) return 0;
  double condition;
  const int valid = realOf(args, n, 0, condition);
  if (!kByValidity && !valid) {
    result = 0.0;
    return 0;
  }
  const bool second = kByValidity ? valid != 0 : condition != 0.0;
  return realOf(args, n, second ? 1 : 2, result);
}

// The state of movingAverage: the running sum of the ring, the value that
// the last evaluation dropped from it, and the ring of the last `window`
// values, which grows as its slots fill (the window can be vast).
struct MovingAverageState {
  explicit MovingAverageState(long w) : window(w) {}
  double sum = 0.0;
  double dropped = 0.0;
  KROArray<double> ring{0.0, 2};
  long position = -1;
  long window;
};

// a1's value truncated, when a1 is valid and at least 1.0; otherwise 10.
long movingAverageWindow(KROField** args, long n) {
  double w;
  if (!realOf(args, n, 0, w) || !(w >= 1.0)) return 10;  // NaN included
  return truncatedToLong(w);
}

int realMovingAverage(KROField** args, long n, KRO_ComputationState state, double& result,
                      long& width, void*& stateData) {
  MovingAverageState* s = static_cast<MovingAverageState*>(stateData);
  switch (state) {
    case KRO_STATE_DECLARE:
      width = widthOf(args, n, 1);
      delete s;
      stateData = new MovingAverageState(movingAverageWindow(args, n));
      break;
    case KRO_STATE_EVALUATE: {
      if (s == nullptr) stateData = s = new MovingAverageState(movingAverageWindow(args, n));
      double x;
      realOf(args, n, 1, x);  // the value counts whatever its validity
      s->position = s->position + 1 >= s->window ? 0 : s->position + 1;
      s->dropped = s->ring.get(s->position);
      s->sum = s->sum - s->dropped + x;
      s->ring.replaceAtPosition(s->position, x);
      result = s->sum / static_cast<double>(s->ring.numberOfElements());
      break;
    }
    case KRO_STATE_UNDO: {
      // Only right after an evaluation: its slot gets the dropped value
      // back (a slot filled for the first time stays counted, holding 0.0).
      if (s == nullptr || s->position < 0 || s->position >= s->ring.numberOfElements()) break;
      double x;
      realOf(args, n, 1, x);
      s->sum = s->sum + s->dropped - x;
      s->ring.replaceAtPosition(s->position, s->dropped);
      s->position = s->position == 0 ? s->window - 1 : s->position - 1;
      result = s->sum / static_cast<double>(s->ring.numberOfElements());
      break;
    }
    case KRO_STATE_RESET:
      if (s != nullptr) {
        s->sum = 0.0;
        s->dropped = 0.0;
        s->position = -1;
        s->ring.removeAll();
      }
      break;
    case KRO_STATE_FREE:
      delete s;
      stateData = nullptr;
      break;
  }
  return 1;
}

int realStringToReal(KROField** args, long n, KRO_ComputationState state, double& result,
                     long& width, void*&) {
  if (state == KRO_STATE_DECLARE) width = 10;
  if (state != KRO_STATE_EVALUATE) return 0;
  const char* text;
  if (!textOf(args, n, 0, text)) {
    result = 0.0;
    return 0;
  }
  int ok = 0;
  result = kroStringToReal(text, ok);
  return ok;
}

int realStringEqual(KROField** args, long n, KRO_ComputationState state, double& result,
                    long& width, void*&) {
  if (state == KRO_STATE_DECLARE) width = 3;
  if (state != KRO_STATE_EVALUATE) return 0;
  const char *a, *b;
  const int validA = textOf(args, n, 0, a);
  const int validB = textOf(args, n, 1, b);
  if (!validA || !validB) {
    result = 0.0;
    return 0;
  }
  result = std::strcmp(a, b) == 0 ? 1.0 : 0.0;
  return 1;
}

// ---------------------------------------------------------------- text built-ins
//
// The result buffer: allocated in state 0 with room for the declared width
// (width + 1 bytes), freed in state 4. Its room is kept in the stateData
// slot itself, as room + 1, so that a field that has grown since state 0
// cannot make a function write past it; a null slot means no buffer of
// this function.

long roomOf(void* stateData) {
  return static_cast<long>(reinterpret_cast<uintptr_t>(stateData)) - 1;
}

void releaseText(char*& result, void*& stateData) {
  if (stateData == nullptr) return;
  delete[] result;
  result = nullptr;
  stateData = nullptr;
}

void allocateText(char*& result, long width, void*& stateData) {
  releaseText(result, stateData);
  long room = width > 0 ? width : 0;
  if (room > LONG_MAX - 2) room = LONG_MAX - 2;
  result = new char[static_cast<size_t>(room) + 1];
  result[0] = '\0';
  stateData = reinterpret_cast<void*>(static_cast<uintptr_t>(room) + 1);
}

// The states of a text built-in: state 0 declares `declared` and allocates,
// state 4 frees, 2 and 3 do nothing; rc is then `other`. True for state 1
// with a buffer to fill (without one, as when state 0 never came, rc 0).
bool textStep(KRO_ComputationState state, char*& result, long& width, void*& stateData,
              long declared, int other, int& rc) {
  rc = other;
  switch (state) {
    case KRO_STATE_DECLARE:
      width = declared;
      allocateText(result, width, stateData);
      return false;
    case KRO_STATE_EVALUATE:
      if (stateData != nullptr && result != nullptr) return true;
      rc = 0;
      return false;
    case KRO_STATE_FREE:
      releaseText(result, stateData);
      return false;
    default:
      return false;
  }
}

// Appends at most len bytes of s to the text of *used bytes in the buffer,
// within its room.
void appendText(char* buffer, long room, long& used, const char* s, size_t len) {
  const size_t free = static_cast<size_t>(room - used);
  if (len > free) len = free;
  std::memcpy(buffer + used, s, len);
  used += static_cast<long>(len);
  buffer[used] = '\0';
}

void copyText(char* buffer, long room, const char* s) {
  long used = 0;
  appendText(buffer, room, used, s, std::strlen(s));
}

template <void (*convert)(char*)>
int textCase(KROField** args, long n, KRO_ComputationState state, char*& result, long& width,
             void*& stateData) {
  int rc;
  if (!textStep(state, result, width, stateData, widthOf(args, n, 0), 0, rc)) return rc;
  const char* s;
  if (!textOf(args, n, 0, s)) return 0;
  copyText(result, roomOf(stateData), s);
  convert(result);
  return 1;
}

int textRealToString(KROField** args, long n, KRO_ComputationState state, char*& result,
                     long& width, void*& stateData) {
  int rc;
  if (!textStep(state, result, width, stateData, 10, 0, rc)) return rc;
  double x;
  if (!realOf(args, n, 0, x)) return 0;
  char text[11];  // at most 10 characters
  const int ok = kroRealToString(x, 10, 10, text);
  copyText(result, roomOf(stateData), text);
  return ok;
}

// a2's or a3's text and validity, chosen by a1: by its value (ifs: a1 = 0.0
// takes a3; an invalid a1 gives invalid) or by its validity (ifsValid).
template <bool kByValidity>
int textIf(KROField** args, long n, KRO_ComputationState state, char*& result, long& width,
           void*& stateData) {
  const long w2 = widthOf(args, n, 1), w3 = widthOf(args, n, 2);
  int rc;
  if (!textStep(state, result, width, stateData, w2 > w3 ? w2 : w3, 0, rc)) return rc;
  result[0] = '\0';
  double condition;
  const int valid = realOf(args, n, 0, condition);
  if (!kByValidity && !valid) return 0;
  const bool second = kByValidity ? valid != 0 : condition != 0.0;
  const char* s;
  if (!textOf(args, n, second ? 1 : 2, s)) return 0;
  copyText(result, roomOf(stateData), s);
  return 1;
}

int textConcat(KROField** args, long n, KRO_ComputationState state, char*& result, long& width,
               void*& stateData) {
  int rc;
  if (!textStep(state, result, width, stateData, sumOfWidths(width, args, n), 1, rc)) return rc;
  const long room = roomOf(stateData);
  long used = 0;
  result[0] = '\0';
  for (long i = 0; i < n; ++i) {
    const char* s;
    if (!textOf(args, n, i, s)) {
      result[0] = '\0';
      return 0;
    }
    appendText(result, room, used, s, std::strlen(s));
  }
  return 1;
}

// Characters from position start (counted from 1), at most length of them.
int textSubString(KROField** args, long n, KRO_ComputationState state, char*& result,
                  long& width, void*& stateData) {
  int rc;
  if (!textStep(state, result, width, stateData, widthOf(args, n, 0), 1, rc)) return rc;
  result[0] = '\0';
  double start, length;
  const int validStart = realOf(args, n, 1, start);
  const int validLength = realOf(args, n, 2, length);
  if (!validStart || !validLength) return 1;
  const char* s;
  const int valid = textOf(args, n, 0, s);
  if (!valid) return 0;
  if (std::isnan(start) || std::isnan(length)) return valid;
  const long first = truncatedToLong(start);
  const long count = truncatedToLong(length);
  const long textLength = static_cast<long>(std::strlen(s));
  if (first < 1 || first > textLength || count < 0) return valid;
  const long rest = textLength - first + 1;
  long used = 0;
  appendText(result, roomOf(stateData), used, s + first - 1,
             static_cast<size_t>(count < rest ? count : rest));
  return valid;
}

// ---------------------------------------------------------------- declaration tables

// A built-in: name, implementation, argument data types per position
// ('r' real, 't' text, 'a' any; the last one for all further arguments),
// argument count (0 any), stateless.
template <class T>
struct BuiltIn {
  const char* name;
  typename KROFunction<T>::Function function;
  const char* types;
  long count;
  int stateless;
};

const BuiltIn<double> kRealBuiltIns[] = {
    {"abs", realAbs, "r", 1, 1},
    {"round", realRound, "r", 1, 1},
    {"sqrt", realOfOne<opSqrt, 10>, "r", 1, 1},
    {"log", realOfOne<opLog, 10>, "r", 1, 1},
    {"log10", realOfOne<opLog10, 10>, "r", 1, 1},
    {"exp", realOfOne<opExp, 10>, "r", 1, 1},
    {"sin", realOfOne<opSin, kWidthOfA1Plus3>, "r", 1, 1},
    {"cos", realOfOne<opCos, kWidthOfA1Plus3>, "r", 1, 1},
    {"tan", realOfOne<opTan, kWidthOfA1Plus3>, "r", 1, 1},
    {"equal", realOfTwo<opEqual, 3>, "r", 2, 1},
    {"notEqual", realOfTwo<opNotEqual, 3>, "r", 2, 1},
    {"lessOrEqual", realOfTwo<opLessOrEqual, 3>, "r", 2, 1},
    {"lessThan", realOfTwo<opLessThan, 3>, "r", 2, 1},
    {"subtract", realOfTwo<opSubtract, kMaxWidth>, "r", 2, 1},
    {"divide", realOfTwo<opDivide, kMaxWidth>, "r", 2, 1},
    {"percent", realOfTwo<opPercent, kMaxWidth>, "r", 2, 1},
    {"min", realExtreme<false>, "r", 0, 1},
    {"max", realExtreme<true>, "r", 0, 1},
    {"sum", realSum, "r", 0, 1},
    {"average", realAverage, "r", 0, 1},
    {"product", realProduct, "r", 0, 1},
    {"ifr", realIf<false>, "rrr", 3, 1},
    {"ifrValid", realIf<true>, "arr", 3, 1},
    {"movingAverage", realMovingAverage, "r", 2, 0},
    {"stringToReal", realStringToReal, "t", 1, 1},
    {"stringEqual", realStringEqual, "t", 2, 1},
};

const BuiltIn<char*> kTextBuiltIns[] = {
    {"stringToUpper", textCase<kroStrToUpper>, "t", 1, 1},
    {"stringToLower", textCase<kroStrToLower>, "t", 1, 1},
    {"realToString", textRealToString, "r", 1, 1},
    {"ifs", textIf<false>, "rtt", 3, 1},
    {"ifsValid", textIf<true>, "att", 3, 1},
    {"concat", textConcat, "t", 0, 1},
    {"subString", textSubString, "trr", 3, 1},
};

KROArray<KROExtendedFieldType*>* signatureOf(const char* types) {
  auto* sig = new KROArray<KROExtendedFieldType*>(nullptr, static_cast<long>(std::strlen(types)));
  for (const char* t = types; *t != '\0'; ++t) {
    const KRO_FieldDataType type =
        *t == 'r' ? KRO_DATA_REAL : *t == 't' ? KRO_DATA_STRING : KRO_DATA_OTHER;
    sig->addAsLast(new KROExtendedFieldType(KRO_CARD_SINGLE, type));
  }
  return sig;
}

template <class T, size_t N>
void declare(const BuiltIn<T> (&table)[N]) {
  for (const BuiltIn<T>& b : table) {
    short rc = 0;
    auto* f = new KROFunction<T>(rc, b.name, b.function, signatureOf(b.types), b.count,
                                 b.stateless, 0);
    if (rc != 0) delete f;
  }
}

void declareBuiltIns(KROFunction<double>*) { declare(kRealBuiltIns); }
void declareBuiltIns(KROFunction<char*>*) { declare(kTextBuiltIns); }

}  // namespace

template <class T>
void KROFunction<T>::functionDeclarations() {
  if (cvFunctionsDeclared != 0) return;
  declareBuiltIns(static_cast<KROFunction<T>*>(nullptr));
  cvFunctionsDeclared = 1;
  kroLookForUserFunctions();
}

template class KROFunction<double>;
template class KROFunction<char*>;

// ---------------------------------------------------------------- free helpers

void kroStrToUpper(char* s) {
  if (s == nullptr) return;
  for (; *s != '\0'; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

void kroStrToLower(char* s) {
  if (s == nullptr) return;
  for (; *s != '\0'; ++s) *s = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
}

int kroCompFieldDebug(long expected, KROField** args, long n) {
  if (n != expected || args == nullptr) return 0;
  for (long i = 0; i < n; ++i)
    if (args[i] == nullptr) return 0;
  return 1;
}

int kroCompFieldDebugNonIE(KRO_ComputationState s) {
  return (s == KRO_STATE_UNDO || s == KRO_STATE_RESET || s == KRO_STATE_FREE) ? 1 : 0;
}
