/*
 * Counts how often each value index occurs, together with a total and a count of valid values that
 * have no index. The counts come in one by one through update and updateRemove, or all at once
 * through the restoring constructors, which check them against the given total. Sum, mode and
 * number of values are derived by scanning the array. The object owns that array, which may be
 * null after updateFrequencies, so the methods allow for null.
 */
#include "libdatacore/datamodel/KRODiscreteStatistics.h"

#include <climits>
#include <cstdio>

#include "libdatacore/foundation/KROMsg.h"

namespace {

// The initial value 0 is what update relies on when it reads a position that has not been counted
// yet.
KROArray<long>* emptyFrequencies() { return new KROArray<long>(0, 2); }

// a + b, held at LONG_MAX / LONG_MIN instead of overflowing.
long saturatedAdd(long a, long b) {
  long sum;
  // Addition overflows only when both operands have the same sign, so the sign of b gives the
  // direction: LONG_MAX + 1 stays at LONG_MAX.
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? LONG_MAX : LONG_MIN;
  return sum;
}

// Reports a restoring failure: 2110 naming the field (when named), then the
// message itself with up to two figures. Returns its severity.
short reportRestore(const char* fieldName, long msgNo, long a, const long* b) {
  KROMsg* msg = KROMsg::getInstance();
  if (fieldName != nullptr) msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2110, fieldName);
  char first[32], second[32];
  std::snprintf(first, sizeof first, "%ld", a);
  // The second figure is passed by pointer so that null can mean "none"; 0 is a figure to be
  // shown.
  if (b == nullptr) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, msgNo, first);
  std::snprintf(second, sizeof second, "%ld", *b);
  return msg->iexception(-2, KRO_COMP_DATA_ACCESS, msgNo, first, second);
}

}  // namespace

KRODiscreteStatistics::KRODiscreteStatistics()
    : isComplete(0), frequencies(emptyFrequencies()), outOfRangeFrequency(0),
      totalFrequency(0), cachedSumOfFrequencies(-1) {}

KRODiscreteStatistics::KRODiscreteStatistics(const KRODiscreteStatistics& other)
    : isComplete(other.isComplete),
      frequencies(other.frequencies != nullptr ? new KROArray<long>(*other.frequencies) : nullptr),
      outOfRangeFrequency(other.outOfRangeFrequency),
      totalFrequency(other.totalFrequency),
      cachedSumOfFrequencies(other.cachedSumOfFrequencies) {}

KRODiscreteStatistics& KRODiscreteStatistics::operator=(const KRODiscreteStatistics& other) {
  if (this == &other) return *this;
  // Copied before the old array is deleted, so a failed allocation leaves this object unchanged.
  KROArray<long>* copy =
      other.frequencies != nullptr ? new KROArray<long>(*other.frequencies) : nullptr;
  delete frequencies;
  frequencies = copy;
  isComplete = other.isComplete;
  outOfRangeFrequency = other.outOfRangeFrequency;
  totalFrequency = other.totalFrequency;
  cachedSumOfFrequencies = other.cachedSumOfFrequencies;
  return *this;
}

// frequencies has to start as null, because restore assigns it on every path without deleting an
// earlier array. totalFrequency stays 0 unless the given total is accepted.
KRODiscreteStatistics::KRODiscreteStatistics(short& rc, const KROArray<long>* given,
                                             const long outOfRange, const long total,
                                             const char* fieldName)
    : isComplete(1), frequencies(nullptr), outOfRangeFrequency(outOfRange),
      totalFrequency(0), cachedSumOfFrequencies(-1) {
  restore(rc, given, nullptr, outOfRange, total, fieldName);
}

// The caller's pointer is emptied only when the counts are accepted; after a negative count or a
// total that is too small the caller still owns the array.
KRODiscreteStatistics::KRODiscreteStatistics(short& rc, std::unique_ptr<KROArray<long>>& given,
                                             const long outOfRange, const long total,
                                             const char* fieldName)
    : isComplete(1), frequencies(nullptr), outOfRangeFrequency(outOfRange),
      totalFrequency(0), cachedSumOfFrequencies(-1) {
  restore(rc, given.get(), &given, outOfRange, total, fieldName);
}

// The counts given are taken from owner when it is not null, else copied.
void KRODiscreteStatistics::restore(short& rc, const KROArray<long>* given,
                                    std::unique_ptr<KROArray<long>>* owner, const long outOfRange,
                                    const long total, const char* fieldName) {
  rc = 0;
  long sum = 0;
  const long n = given != nullptr ? given->numberOfElements() : 0;
  for (long i = 0; i < n; ++i) {
    const long f = given->get(i);
    // One negative count rejects them all: the array becomes empty and the total stays 0.
    if (f < 0) {
      frequencies = emptyFrequencies();
      rc = reportRestore(fieldName, 2051, f, nullptr);
      return;
    }
    sum = saturatedAdd(sum, f);
  }
  // The total may exceed this figure, since update also counts invalid values in it. Counts 3 and
  // 4 with outOfRange 1 give 8: a total of 10 fits and leaves 2 for invalid values, while a total
  // of 7 is refused with message 2083.
  const long counted = saturatedAdd(sum, outOfRange);
  // The counts are kept, or empty ones when they do not fit the total.
  const bool fits = total >= counted;
  if (!fits || given == nullptr) {
    frequencies = emptyFrequencies();
  } else if (owner != nullptr) {
    frequencies = owner->release();
  } else {
    frequencies = new KROArray<long>(*given);
  }
  // This sets rc but does not by itself discard the counts; the fit against the total decides
  // that.
  if (outOfRange < 0) rc = reportRestore(fieldName, 2082, outOfRange, nullptr);
  if (fits) {
    totalFrequency = total;
  } else {
    rc = reportRestore(fieldName, 2083, counted, &total);
  }
}

KRODiscreteStatistics::~KRODiscreteStatistics() { delete frequencies; }

void KRODiscreteStatistics::updateFrequencies(KROArray<long>* newFrequencies) {
  // Passing the array already held must not delete it. Any other array becomes owned here, and the
  // total and out-of-range count are not adjusted to it.
  if (newFrequencies == frequencies) return;
  delete frequencies;
  frequencies = newFrequencies;
  cachedSumOfFrequencies = -1;  // a sum of the old counts
}

void KRODiscreteStatistics::resetAll() {
  totalFrequency = 0;
  outOfRangeFrequency = 0;
  isComplete = 0;
  cachedSumOfFrequencies = -1;
  if (frequencies != nullptr) {
    // The array object is kept and only emptied, so a pointer to it stays valid.
    frequencies->removeAll();
  } else {
    frequencies = emptyFrequencies();
  }
}

// Each call counts towards the total, and at most one further place. With count 5, a valid index 2
// adds 5 to position 2, a valid index -1 adds it to outOfRangeFrequency, and an invalid value
// changes the total alone.
short KRODiscreteStatistics::update(long index, int valid, long count) {
  totalFrequency += count;
  if (!valid) return 0;
  if (index < 0) {
    outOfRangeFrequency += count;
    return 0;
  }
  if (frequencies == nullptr) frequencies = emptyFrequencies();
  frequencies->replaceAtPosition(index, frequencies->get(index) + count);
  return 0;
}

short KRODiscreteStatistics::updateRemove(long index, int valid, long count) {
  // Cancels an earlier update only when index, valid and count are the same. A position that drops
  // to 0 stays in the array.
  return update(index, valid, -count);
}

long KRODiscreteStatistics::getSumOfFrequencies() const {
  // -1 stands for "not computed", so a sum of 0 counts as cached.
  if (cachedSumOfFrequencies >= 0) return cachedSumOfFrequencies;
  long sum = 0;
  if (frequencies != nullptr) {
    const long n = frequencies->numberOfElements();
    const long* f = frequencies->array();
    for (long i = 0; i < n; ++i) sum = saturatedAdd(sum, f[i]);
  }
  // With isComplete 0 nothing is stored, and the next call adds up the counts again.
  if (isComplete) cachedSumOfFrequencies = sum;
  return sum;
}

long KRODiscreteStatistics::getMode() const {
  if (frequencies == nullptr || frequencies->numberOfElements() == 0) return -1;
  const long n = frequencies->numberOfElements();
  const long* f = frequencies->array();
  long mode = 0;
  for (long i = 1; i < n; ++i) {
    // The strict comparison lets the lowest index win a tie: counts 4, 7, 7 give 1. If all counts
    // are 0 the result is 0; -1 is kept for an empty or null array.
    if (f[i] > f[mode]) mode = i;
  }
  return mode;
}

long KRODiscreteStatistics::getNumberOfValues() const {
  if (frequencies == nullptr) return 0;
  const long n = frequencies->numberOfElements();
  const long* f = frequencies->array();
  long values = 0;
  for (long i = 0; i < n; ++i) {
    // Positions without occurrences do not count as values: 4, 0, 7 gives 2.
    if (f[i] > 0) ++values;
  }
  return values;
}

std::ostream& operator<<(std::ostream& out, const KRODiscreteStatistics& s) {
  out << "Total frequency:    " << s.totalFrequency << '\n';
  // Printing may fill the cached sum, although s is const.
  out << "Sum of frequencies: " << s.getSumOfFrequencies() << '\n';
  out << "Complete:           " << s.isComplete << '\n';
  out << "Out of range freq.: " << s.outOfRangeFrequency << '\n';
  out << "Most frequent index:" << s.getMode() << '\n';
  if (s.frequencies != nullptr) {
    const long n = s.frequencies->numberOfElements();
    for (long i = 0; i < n; ++i) out << i << ": " << s.frequencies->get(i) << '\n';
  }
  return out;
}
