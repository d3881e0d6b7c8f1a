/*
 * Collects count, sum, squares, minimum and maximum of numeric values plus a histogram, in one or
 * two passes. Values enter through update; complete fixes mean and variance, and also the
 * histogram when its shape was absolute from the start. Otherwise the same values go through
 * update2, whose first call derives absolute limits from those moments, and complete2 ends the
 * pass. A value gets an internal bucket number, used directly as array slot or, in large or open
 * histograms without explicit limits, as a key of sparseBuckets. bucketOffset relates internal
 * numbers to the outer ones, 0 to nbBuckets + 1. Merging and restoring refill the same arrays.
 */
#include "libdatacore/datamodel/KROContinuousStatistics.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/foundation/KROHashTable.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

// Bucket numbers are kept within the 32-bit range.
const long kMinBucketNumber = -2147483647L - 1;
const long kMaxBucketNumber = 2147483647L;
// Largest bucket count derived from a width, so that n + 1 is a bucket number.
const double kMaxDerivedBuckets = 2147483646.0;
// Largest number of regular buckets of a relative width made absolute, and
// of a range extended by a merge.
const double kMaxAbsoluteBuckets = 1048576.0;
// Initial slot count of a bucket table; it doubles as buckets occur.
const long kMaxInitialTableSlots = 8192;
// Up to this many regular buckets the arrays are indexed directly, with two extra slots for the
// values below and above the range: 42 buckets take 44 slots. From 43 on, and for an open
// histogram, slots are handed out by a hash table as buckets occur. Explicit limits stay dense at
// any count.
const long kDenseBucketLimit = 42;

std::string fmtF(double v) {
  char buf[400];  // "%f" of the largest double takes 317 characters
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

std::string fmtL(long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld", v);
  return buf;
}

// The introduction of a restoring failure, when the field has a name.
void reportRestoreFailure(const char* fieldName) {
  // The field name is reported as a message of its own, ahead of the one that states the cause.
  // Callers may pass null, and then only the cause appears.
  if (fieldName != nullptr) KROMsg::getInstance()->iexception(-2, 0, 2109, fieldName);
}

// A quotient taken as 0 below FLT_MIN and clamped to the float range, as a
// float: every later conversion to an integer starts from a finite value.
float toSingle(double q) {
  if (std::fabs(q) < FLT_MIN) q = 0.0;
  if (q > FLT_MAX) q = FLT_MAX;
  if (q < -FLT_MAX) q = -FLT_MAX;
  return static_cast<float>(q);
}

// A relative unit gives widths or limits as multiples of the standard deviation or of maximum -
// minimum, so they mean nothing until the moments are known. The nice absolute unit is not
// relative, yet it still waits for the second pass because its width gets rounded.
bool isRelative(KRO_WidthUnit u) {
  return u == KRO_WIDTH_STAND_DEV || u == KRO_WIDTH_NICE_STAND_DEV || u == KRO_WIDTH_RANGE ||
         u == KRO_WIDTH_NICE_RANGE;
}
bool isStandDev(KRO_WidthUnit u) {
  return u == KRO_WIDTH_STAND_DEV || u == KRO_WIDTH_NICE_STAND_DEV;
}
bool isNice(KRO_WidthUnit u) {
  return u == KRO_WIDTH_NICE_ABSOLUTE || u == KRO_WIDTH_NICE_STAND_DEV || u == KRO_WIDTH_NICE_RANGE;
}

template <class T>
void addAt(KROArray<T>* a, long slot, T v) {
  // A negative slot means the value belongs to no bucket, and a null array means that figure is
  // not kept; both are skipped silently. The sum is only right if a slot not used before reads as
  // 0, which is why the bucket arrays are created with a 0 init value.
  if (a == nullptr || slot < 0) return;
  a->replaceAtPosition(slot, a->get(slot) + v);
}

template <class T>
KROArray<T>* copyOf(const KROArray<T>* a) {
  return a == nullptr ? nullptr : new KROArray<T>(*a);
}

// A new array holding k init values followed by a's elements.
template <class T>
KROArray<T>* shiftedRight(const KROArray<T>* a, long k) {
  KROArray<T>* out = new KROArray<T>(a->initValue(), a->numberOfElements() + k);
  for (long i = 0; i < a->numberOfElements(); ++i) out->replaceAtPosition(i + k, a->get(i));
  return out;
}

// Twice as many slots as expected buckets, before any growth. 100 buckets give 200 slots, an open
// histogram (0 buckets) gives 84, and 10000 buckets are capped at 4096 and give 8192.
long tableSlots(long nbBuckets) {
  long n = nbBuckets > 0 ? nbBuckets : kDenseBucketLimit;
  if (n > kMaxInitialTableSlots / 2) n = kMaxInitialTableSlots / 2;
  return 2 * n;
}

// a + b, held at the long range instead of overflowing.
long saturatingAdd(long a, long b) {
  // Restored counts come from outside and may add up past the range of long. Holding the sum at
  // the limit keeps it large and positive, so the later comparison with totalFrequency still
  // refuses it; a wrapped negative sum would pass.
  long r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? __LONG_MAX__ : -__LONG_MAX__ - 1;
  return r;
}

}  // namespace

// ---- Construction -------------------------------------------------------

void KROContinuousStatistics::setDefaults() {
  // These values describe ten buckets without a range, a shape that cannot be counted in the first
  // pass. Every constructor starts here, so that the destructor finds null or owned pointers even
  // when a restore stops early.
  isComplete = 0;
  sparseBuckets = nullptr;
  frequencies = nullptr;
  maximum = 0.0;
  minimum = 0.0;
  mean = 0.0;
  countInFirstPass = 0;
  momentsFixed = 0;
  bucketsReset = 0;
  bucketOffset = 1;
  lowestLimit = 0.0;
  highestLimit = 0.0;
  valuesSum = 0.0;
  bucketValuesSums = nullptr;
  squaresSum = 0.0;
  bucketSquaresSums = nullptr;
  variance = 0.0;
  bucketWidth = 0.0;
  nbBuckets = 10;
  bucketLimits = nullptr;
  widthUnit = KRO_WIDTH_ABSOLUTE;
  totalFrequency = 0;
  secondPassFrequency = 0;
  // -1 marks the cached sum as unknown, since 0 is a valid sum.
  cachedSumOfFrequencies = -1;
  nbValidValues = 0;
}

KROContinuousStatistics::KROContinuousStatistics() { setDefaults(); }

KROContinuousStatistics::KROContinuousStatistics(long n, double width, double low, double high,
                                                 KRO_WidthUnit unit) {
  setDefaults();
  // init uses its unit argument only to decide whether a width may be derived from the range; it
  // does not store it. The member has to be set first because init ends with freqInFirstPass,
  // which reads it.
  widthUnit = unit;
  init(n, width, low, high, unit);
}

KROContinuousStatistics::KROContinuousStatistics(const KROArray<double>* limits,
                                                 KRO_WidthUnit unit) {
  setDefaults();
  widthUnit = unit;
  init(limits, unit);
}

KROContinuousStatistics::KROContinuousStatistics(const KROContinuousStatistics& other) {
  setDefaults();
  copyFrom(other);
}

KROContinuousStatistics& KROContinuousStatistics::operator=(const KROContinuousStatistics& other) {
  if (this == &other) return *this;
  KROContinuousStatistics copy(other);  // may throw; this stays as it was
  cleanup();
  copyFrom(copy);
  return *this;
}

KROContinuousStatistics::~KROContinuousStatistics() { cleanup(); }

// Overwrites the owned pointers without freeing them, so the object must hold none: callers come
// here after setDefaults or cleanup. The pointers are assigned only once all copies exist.
void KROContinuousStatistics::copyFrom(const KROContinuousStatistics& other) {
  // Allocate first, so that a failing allocation leaks nothing.
  KROHashTable* table = other.sparseBuckets ? new KROHashTable(*other.sparseBuckets) : nullptr;
  KROArray<long>* freq = nullptr;
  KROArray<double>* vsums = nullptr;
  KROArray<double>* ssums = nullptr;
  KROArray<double>* limits = nullptr;
  try {
    freq = copyOf(other.frequencies);
    vsums = copyOf(other.bucketValuesSums);
    ssums = copyOf(other.bucketSquaresSums);
    limits = copyOf(other.bucketLimits);
  } catch (...) {
    // bucketLimits is copied last, so a failure leaves nothing of it to free. Pointers whose copy
    // was not reached are still null, and deleting null does nothing.
    delete table;
    delete freq;
    delete vsums;
    delete ssums;
    throw;
  }
  copyFigures(other);
  sparseBuckets = table;
  frequencies = freq;
  bucketValuesSums = vsums;
  bucketSquaresSums = ssums;
  bucketLimits = limits;
}

// Copies the plain figures only. The five owned pointers are left to the caller, which lets the
// shape-only constructor take the figures without the counts.
void KROContinuousStatistics::copyFigures(const KROContinuousStatistics& other) {
  isComplete = other.isComplete;
  maximum = other.maximum;
  minimum = other.minimum;
  mean = other.mean;
  countInFirstPass = other.countInFirstPass;
  momentsFixed = other.momentsFixed;
  bucketsReset = other.bucketsReset;
  bucketOffset = other.bucketOffset;
  lowestLimit = other.lowestLimit;
  highestLimit = other.highestLimit;
  valuesSum = other.valuesSum;
  squaresSum = other.squaresSum;
  variance = other.variance;
  bucketWidth = other.bucketWidth;
  nbBuckets = other.nbBuckets;
  widthUnit = other.widthUnit;
  totalFrequency = other.totalFrequency;
  secondPassFrequency = other.secondPassFrequency;
  cachedSumOfFrequencies = other.cachedSumOfFrequencies;
  nbValidValues = other.nbValidValues;
}

KROContinuousStatistics::KROContinuousStatistics(const KROContinuousStatistics& other, ShapeOnly) {
  setDefaults();
  // The limits are copied before resetAll because resetAll decides through hasLimits whether
  // buckets can be counted in the first pass. The counted arrays are never allocated here, which
  // spares copying them just to drop them.
  bucketLimits = copyOf(other.bucketLimits);
  copyFigures(other);
  resetAll();
  // A copy would have held counted buckets that resetAll threw away.
  if (other.frequencies != nullptr || other.bucketValuesSums != nullptr ||
      other.bucketSquaresSums != nullptr || other.sparseBuckets != nullptr) {
    bucketsReset = 1;
  }
}

void KROContinuousStatistics::cleanup() {
  delete sparseBuckets;
  sparseBuckets = nullptr;
  delete frequencies;
  frequencies = nullptr;
  delete bucketLimits;
  bucketLimits = nullptr;
  delete bucketValuesSums;
  bucketValuesSums = nullptr;
  delete bucketSquaresSums;
  bucketSquaresSums = nullptr;
}

bool KROContinuousStatistics::hasLimits() const {
  return bucketLimits != nullptr && bucketLimits->numberOfElements() > 0;
}

// Every shape set here numbers its buckets from the default offset; a width
// that is not a finite number counts as no width.
void KROContinuousStatistics::init(long n, double width, double low, double high,
                                   KRO_WidthUnit unit) {
  if (!std::isfinite(width)) width = 0.0;
  // Internal numbers then equal the outer ones: 0 below the range, 1 to n inside, n + 1 above. An
  // offset left from an earlier open histogram would shift every bucket.
  bucketOffset = 1;
  // An empty, reversed or NaN range is stored as 0, 0. The rest of the class reads lowestLimit >=
  // highestLimit as "no range given".
  if (low < high) {
    lowestLimit = low;
    highestLimit = high;
  } else {
    lowestLimit = 0.0;
    highestLimit = 0.0;
  }
  if (width > 0 && n > 0) {
    bucketWidth = width;
    nbBuckets = n;
  } else if (n > 0) {
    nbBuckets = n;
    // The width is derived only for absolute limits. With a relative unit the range is still in
    // multiples of a scale, so the width stays 0 and makeAbsoluteLimits computes it after the
    // first pass.
    bucketWidth = (lowestLimit < highestLimit && unit == KRO_WIDTH_ABSOLUTE)
                      ? (highestLimit - lowestLimit) / static_cast<double>(n)
                      : 0.0;
  } else if (width > 0) {
    bucketWidth = width;
    if (lowestLimit >= highestLimit) {
      nbBuckets = 0;  // open histogram
    } else {
      // The count is rounded up to whole buckets and the upper limit moves out to match. Range 0
      // to 100 with width 30 gives trunc(3.33) = 3; 100 lies above 90, so the count becomes 4 and
      // highestLimit 120. The negated comparison also catches a NaN count.
      double count = std::trunc((highestLimit - lowestLimit) / width);
      if (!(count <= kMaxDerivedBuckets)) count = kMaxDerivedBuckets;
      if (highestLimit > lowestLimit + count * width && count < kMaxDerivedBuckets) count += 1;
      nbBuckets = static_cast<long>(count);
      highestLimit = lowestLimit + count * width;
    }
  } else {
    nbBuckets = 10;
    bucketWidth = lowestLimit < highestLimit ? (highestLimit - lowestLimit) / 10.0 : 0.0;
  }
  countInFirstPass = freqInFirstPass();
}

void KROContinuousStatistics::init(const KROArray<double>* limits, KRO_WidthUnit) {
  bucketOffset = 1;
  if (limits != nullptr && limits->numberOfElements() > 0) {
    // k + 1 limits make k regular buckets, so {0, 10, 20} gives nbBuckets = 2 with the range 0 to
    // 20. findBucketNumber searches by halves, so the limits must be in ascending order.
    KROArray<double>* copy = new KROArray<double>(*limits);  // limits may be bucketLimits
    delete bucketLimits;
    bucketLimits = copy;
    nbBuckets = copy->numberOfElements() - 1;
    lowestLimit = copy->get(0);
    highestLimit = copy->get(nbBuckets);
  } else {
    nbBuckets = 10;
  }
  countInFirstPass = freqInFirstPass();
}

// Tells whether the shape is final before any value is seen, so that update may fill buckets at
// once. It needs the absolute unit and either explicit limits, a count with a range, or a width.
// When it returns 0, the buckets wait for update2.
int KROContinuousStatistics::freqInFirstPass() const {
  if (widthUnit != KRO_WIDTH_ABSOLUTE) return 0;
  if (hasLimits()) return 1;
  if (nbBuckets > 0 && lowestLimit < highestLimit) return 1;
  return bucketWidth > 0 ? 1 : 0;
}

// ---- Bucket numbers -----------------------------------------------------

long KROContinuousStatistics::internalBucketNumber(double x, int open) const {
  // Maps a value to its internal bucket number by one of three rules: open buckets on the grid of
  // multiples of the width, a search in explicit limits, or equal widths from lowestLimit. A
  // nonzero open forces the first rule on a histogram that already has a range, unless it has
  // explicit limits. NaN, which would fail every comparison below, gets -1.
  if (std::isnan(x)) return -1;
  const bool limits = hasLimits();
  if ((nbBuckets == 0 || open != 0) && bucketWidth > 0 && !limits) {
    // Open buckets: bucket k covers [k * w, (k + 1) * w).
    const double w = bucketWidth;
    const float f = toSingle(x / w);
    if (f <= -2147483648.0f) {
      KROMsg::getInstance()->iexception(1, 0, 2126, fmtF(f).c_str(), fmtF(x).c_str(),
                                        fmtF(w).c_str());
      return kMinBucketNumber;
    }
    if (f >= 2147483648.0f) {
      KROMsg::getInstance()->iexception(1, 0, 2127, fmtF(f).c_str(), fmtF(x).c_str(),
                                        fmtF(w).c_str());
      return kMaxBucketNumber;
    }
    // The cast truncates toward 0, which is the floor only for quotients from 0 up. For x = -25
    // and width 10, k is -2; starting from -3, the remainder (-25 + 30) / 10 = 0.5 adds 0, giving
    // -3, the bucket from -30 to -20. For x = -20 the remainder is 1, giving -2, so a lower limit
    // belongs to its own bucket.
    const long k = static_cast<long>(f);
    if (f >= 0) return k;
    // Below 0 truncation goes the wrong way: the floor of the quotient.
    return (k - 1) + static_cast<long>(toSingle((x - w * static_cast<double>(k - 1)) / w));
  }
  if (limits) return findBucketNumber(x, 0, bucketLimits->numberOfElements() - 1);
  if (!(bucketWidth > 0)) return -1;
  // Values below the range share outer bucket 0 and values from highestLimit upward share bucket
  // nbBuckets + 1. The upper limit is exclusive, so a value equal to it counts as above the range.
  if (x < lowestLimit) return bucketOffset - 1;
  if (x >= highestLimit) return nbBuckets + bucketOffset;
  const double q = (x - lowestLimit) / bucketWidth;
  if (std::isnan(q)) return -1;
  const float f = toSingle(q);
  const long k = f >= 2147483648.0f ? kMaxBucketNumber : static_cast<long>(f);
  return k + bucketOffset;
}

long KROContinuousStatistics::findBucketNumber(double x, long from, long to) const {
  // Returns how many limits are <= x, which is the bucket number. With limits {0, 10, 20}, x = 5
  // narrows from 0..2 to 0..1 to 1..1 and returns 1; x = 10 returns 2; x = 25 ends at the last
  // limit and returns 3, the bucket above the range. At least one limit is required.
  while (from < to) {
    const long mid = from + (to - from) / 2;
    if (x < bucketLimits->get(mid)) {
      to = mid;
    } else {
      from = mid + 1;
    }
  }
  return x < bucketLimits->get(from) ? from : from + 1;
}

// The counting side of the pair: a bucket seen for the first time is entered in the table and gets
// a slot. Queries go through getBucketIndex, which only looks up and so leaves the table
// unchanged.
long KROContinuousStatistics::createBucketIndex(double x) {
  const long n = internalBucketNumber(x, 0);
  return sparseBuckets != nullptr ? sparseBuckets->convert(n) : n;
}

long KROContinuousStatistics::getBucketIndex(double x) const {
  const long n = internalBucketNumber(x, 0);
  return sparseBuckets != nullptr ? sparseBuckets->lookup(n) : n;
}

// Slots follow the internal numbers, so that a bucket is read from the slot
// it was counted in.
long KROContinuousStatistics::getIndexOfBucketNumber(long b) const {
  // The bound keeps b + bucketOffset - 1 from overflowing for an arbitrary b. With bucketOffset 2,
  // as for an open histogram of width 10 whose minimum is 25, outer bucket 1 becomes internal
  // number 2.
  const long bound = 4L * kMaxBucketNumber;
  if (b > bound || b < -bound) return -1;
  const long n = b + bucketOffset - 1;
  return sparseBuckets != nullptr ? sparseBuckets->lookup(n) : n;
}

// ---- Counting -----------------------------------------------------------

void KROContinuousStatistics::updateBucketStats(double x, long count, double squares) {
  // The storage is chosen when the first value is counted, not when the shape is set, because the
  // shape may change until then. A table left over without its frequencies is dropped, since its
  // slots would refer to arrays that no longer exist.
  if (frequencies == nullptr) {
    delete sparseBuckets;
    sparseBuckets = nullptr;
    if (!hasLimits() && (nbBuckets < 1 || nbBuckets > kDenseBucketLimit)) {
      sparseBuckets = new KROHashTable(tableSlots(nbBuckets), 0.6);
      frequencies = new KROArray<long>(0, 2);
    } else {
      // Dense slots are the bucket numbers 0 .. n + 1.
      bucketOffset = 1;
      frequencies = new KROArray<long>(0, nbBuckets + 2);
    }
  }
  if (bucketValuesSums == nullptr)
    bucketValuesSums = new KROArray<double>(0.0, frequencies->size());
  if (bucketSquaresSums == nullptr) {
    bucketSquaresSums = new KROArray<double>(0.0, frequencies->size());
  }
  const long slot = createBucketIndex(x);
  // A dense histogram without a usable width gives -1, and the value then enters no bucket. Its
  // moments have been updated by the caller all the same.
  if (slot < 0) return;
  cachedSumOfFrequencies = -1;  // the sum changes
  const double c = static_cast<double>(count);
  addAt(frequencies, slot, count);
  addAt(bucketValuesSums, slot, c * x);
  // A caller that adds a whole bucket at its mean passes the true squares sum, because count * x *
  // x would lose the spread inside the bucket. For single values, and for a removal with count -1,
  // the product is exact and is used instead.
  addAt(bucketSquaresSums, slot, (squares > 0 && count >= 1) ? squares : x * x * c);
}

void KROContinuousStatistics::update(double x, int valid, long count) {
  if (count < 1) return;
  // totalFrequency also counts missing and NaN values, while nbValidValues counts the usable ones.
  // Both passes must be fed the same records, as complete2 compares their totals.
  totalFrequency += count;
  if (valid == 0 || std::isnan(x)) return;
  nbValidValues += count;
  const double c = static_cast<double>(count);
  // True for the first valid value only, as count is at least 1. Minimum and maximum are set
  // rather than compared, or their initial 0 would stay as the minimum of a purely positive field.
  if (nbValidValues == count) {
    minimum = maximum = x;
    valuesSum = x * c;
    squaresSum = x * x * c;
  } else {
    if (x < minimum) minimum = x;
    if (x > maximum) maximum = x;
    valuesSum += x * c;
    squaresSum += x * x * c;
  }
  if (countInFirstPass != 0) updateBucketStats(x, count, 0.0);
}

void KROContinuousStatistics::updateRemove(double x, int valid) {
  totalFrequency -= 1;
  if (valid == 0 || std::isnan(x)) return;
  updateBucketStats(x, -1, 0.0);
  valuesSum -= x;
  squaresSum -= x * x;
}

void KROContinuousStatistics::fixMoments() {
  // Uses the sample variance (squares sum - sum * mean) / (n - 1). The values 1, 2, 3 have sum 6
  // and squares sum 14, so the mean is 2 and the variance (14 - 12) / 2 = 1. Fewer than two values
  // give 0.
  mean = nbValidValues >= 1 ? valuesSum / static_cast<double>(nbValidValues) : 0.0;
  variance = nbValidValues < 2
                 ? 0.0
                 : (squaresSum - valuesSum * mean) / static_cast<double>(nbValidValues - 1);
  if (!(variance >= 0)) variance = 0.0;  // negative by rounding, or NaN from infinite sums
}

void KROContinuousStatistics::complete() {
  // Runs once until resetAll clears the flag. Without countInFirstPass it stops after the moments,
  // leaving isComplete at 0 so that update2 accepts the second pass.
  if (momentsFixed != 0) return;
  fixMoments();
  momentsFixed = 1;
  if (countInFirstPass == 0) return;
  isComplete = 1;
  // With width 10, minimum 25 and maximum 47, bucketOffset becomes 2, the range 20 to 50 and
  // nbBuckets 4 - 2 + 1 = 3. The value 47 is then numbered trunc(2.7) + 2 = 4, as before, so the
  // counts stay in their slots. Without values, minimum and maximum are both 0 and the range is
  // one bucket starting at 0.
  if (nbBuckets == 0 && bucketWidth > 0 && !hasLimits() && minimum <= maximum) {
    // The open histogram gets the range of the buckets that occurred; the
    // regular rule then numbers every value as the open rule did. Restored
    // figures whose minimum lies above their maximum (or is not a number)
    // name no range: the histogram stays open, its counts where they are.
    bucketOffset = internalBucketNumber(minimum, 1);
    lowestLimit = static_cast<double>(bucketOffset) * bucketWidth;
    nbBuckets = internalBucketNumber(maximum, 1) - bucketOffset + 1;
    highestLimit = lowestLimit + bucketWidth * static_cast<double>(nbBuckets);
  }
}

// ---- Queries ------------------------------------------------------------

double KROContinuousStatistics::getMean() const {
  if (momentsFixed != 0 || nbValidValues < 1) return mean;
  return valuesSum / static_cast<double>(nbValidValues);
}

double KROContinuousStatistics::getVariance() const {
  double v;
  if (momentsFixed != 0) {
    v = variance;
  } else if (nbValidValues >= 2) {
    v = (squaresSum - valuesSum * getMean()) / static_cast<double>(nbValidValues - 1);
  } else {
    v = 0.0;
  }
  // Rounding can make the difference of two nearly equal sums slightly negative, and infinite sums
  // make it NaN. Both give 0, so callers can take the square root.
  return v >= 0 ? v : 0.0;
}

long KROContinuousStatistics::getFrequency(long b) const {
  if (frequencies == nullptr) return 0;
  const long slot = getIndexOfBucketNumber(b);
  return slot < 0 ? 0 : frequencies->get(slot);
}

double KROContinuousStatistics::getValuesSum(long b) const {
  if (bucketValuesSums == nullptr) return 0.0;
  const long slot = getIndexOfBucketNumber(b);
  return slot < 0 ? 0.0 : bucketValuesSums->get(slot);
}

double KROContinuousStatistics::getSquaresSum(long b) const {
  if (bucketSquaresSums == nullptr) return 0.0;
  const long slot = getIndexOfBucketNumber(b);
  return slot < 0 ? 0.0 : bucketSquaresSums->get(slot);
}

// Takes a value, unlike the overload for long, which takes an outer bucket number. The argument
// type alone selects between them, and a plain int literal is ambiguous, so callers need the exact
// type.
long KROContinuousStatistics::getFrequency(double x) const {
  if (frequencies == nullptr) return 0;
  const long slot = getBucketIndex(x);
  return slot < 0 ? 0 : frequencies->get(slot);
}

int KROContinuousStatistics::getHistoBucket(double x, long& b) const {
  // Turns the internal number into the outer one: internal 4 with bucketOffset 2 is bucket 3. An
  // open histogram not yet completed still has offset 1, so the result is the grid number itself
  // and can be negative.
  b = internalBucketNumber(x, 0) - bucketOffset + 1;
  return 1;
}

int KROContinuousStatistics::getBucketLimits(long b, double& low, double& high) const {
  if (b < 0 || b > nbBuckets + 1) return 0;
  const bool limits = hasLimits();
  double lo, hi;
  // The two outer buckets reach to the observed minimum and maximum. When no value lies outside,
  // they shrink to an empty interval at the limit: for the range 20 to 50 and minimum 25, bucket 0
  // goes from 20 to 20.
  if (b == 0) {
    lo = minimum;
    hi = limits ? bucketLimits->get(0) : lowestLimit;
    if (lo > hi) lo = hi;
  } else if (b == nbBuckets + 1) {
    lo = limits ? bucketLimits->get(nbBuckets) : highestLimit;
    hi = maximum;
    if (hi < lo) hi = lo;
  } else if (limits) {
    lo = bucketLimits->get(b - 1);
    hi = bucketLimits->get(b);
  } else {
    lo = lowestLimit + static_cast<double>(b - 1) * bucketWidth;
    hi = lo + bucketWidth;
  }
  low = lo;
  high = hi;
  return 1;
}

int KROContinuousStatistics::getBucketLimitsAsString(long b, char*& text) const {
  double lo, hi;
  if (getBucketLimits(b, lo, hi) == 0) {
    text = nullptr;
    return 0;
  }
  // The first call only measures the text, so values of any magnitude fit. The array is the
  // caller's, to be freed with delete[]; a bucket number out of range gives null and 0.
  const int n = std::snprintf(nullptr, 0, "[%f, %f)", lo, hi);
  text = new char[n + 1];
  std::snprintf(text, n + 1, "[%f, %f)", lo, hi);
  return 1;
}

long KROContinuousStatistics::getSumOfFrequencies(int recompute) const {
  if (cachedSumOfFrequencies >= 0 && recompute == 0) return cachedSumOfFrequencies;
  long sum = 0;
  if (frequencies != nullptr) {
    for (long i = 0; i < frequencies->numberOfElements(); ++i) {
      sum = saturatingAdd(sum, frequencies->get(i));
    }
  }
  // The sum is cached only once the histogram is complete, since more counts may arrive before
  // that. A count added afterwards resets the cache in updateBucketStats.
  if (isComplete != 0) cachedSumOfFrequencies = sum;
  return sum;
}

// ---- Second pass --------------------------------------------------------

void KROContinuousStatistics::update2(double x, int valid, long count, double squares) {
  // A histogram already counted in the first pass is complete, so feeding it again changes nothing
  // and cannot double its counts.
  if (isComplete != 0 || count < 1) return;
  // The limits are made absolute before this record is added: rounding to nice buckets ends in
  // reset, which sets secondPassFrequency to 0 and would lose the record. The moments must have
  // been fixed by complete, because the scale comes from variance, mean and range.
  if (secondPassFrequency == 0) makeAbsoluteLimits();
  secondPassFrequency += count;
  if (valid != 0 && !std::isnan(x)) updateBucketStats(x, count, squares);
}

int KROContinuousStatistics::complete2() {
  if (isComplete != 0) return 1;
  // The shape changed after buckets had been counted, so those counts are gone. Returning 0 tells
  // the caller that the histogram is not complete yet; the flag is cleared so that the next call
  // can finish.
  if (bucketsReset != 0) {
    bucketsReset = 0;
    return 0;
  }
  if (secondPassFrequency == 0) makeAbsoluteLimits();
  if (totalFrequency != secondPassFrequency) {
    if (KROMiningParameters::pcvTraceLevel > 0) {
      KROMsg::getInstance()->iexception(0, 0, 2067, fmtL(totalFrequency).c_str(),
                                        fmtL(secondPassFrequency).c_str());
    }
    // A mismatch between the passes is not an error. The larger total is taken for both, and a
    // message appears only when tracing is on.
    const long larger = totalFrequency > secondPassFrequency ? totalFrequency : secondPassFrequency;
    totalFrequency = secondPassFrequency = larger;
  }
  isComplete = 1;
  return 1;
}

// Turns whatever shape was requested into absolute limits, from a width, from explicit limits, or
// from a bucket count alone. Afterwards the unit is normally absolute, so a repeated call returns
// early or leaves already scaled limits unscaled.
void KROContinuousStatistics::makeAbsoluteLimits() {
  if (bucketWidth > 0) {
    if (widthUnit == KRO_WIDTH_ABSOLUTE) return;
    double w = bucketWidth;
    if (isStandDev(widthUnit)) {
      w *= std::sqrt(variance);
    } else if (isRelative(widthUnit)) {
      w *= maximum - minimum;
    }
    // A field with a single value has a standard deviation and range of 0, so the width would
    // vanish; 1 is used instead.
    if (!(w > 0)) w = 1.0;
    // The grid is anchored at the mean: k buckets down to the minimum, j up
    // past the maximum. A width needing more than kMaxAbsoluteBuckets is
    // widened until that many cover [minimum, maximum].
    double k = 0, j = 0;
    auto place = [&](double width) {
      // With mean 10, minimum 7, maximum 12.5 and width 2, k is trunc(1.5) = 1, raised to 2
      // because 7 lies below 8, and j is trunc(2.25) = 2. The range becomes 6 to 14 in 4 buckets.
      // Adding 1 inside trunc puts a maximum that falls on a grid line inside the last bucket.
      k = std::trunc((mean - minimum) / width);
      if (minimum < mean - width * k) k += 1;
      j = std::trunc((maximum - mean) / width + 1);
      return std::isfinite(width) && std::isfinite(k) && std::isfinite(j) && k + j >= 1 &&
             k + j <= kMaxAbsoluteBuckets;
    };
    bool placed = place(w);
    if (!placed) {
      // Rounding up on both sides of the mean can add two buckets, hence the limit minus 2. Should
      // rounding still leave too many, the width is doubled up to 64 times. Each call of place
      // leaves k and j for the width last tried, which the code below relies on.
      const double wide = (maximum - minimum) / (kMaxAbsoluteBuckets - 2);
      if (wide > w) w = wide;
      for (int i = 0; i < 64 && !(placed = place(w)); ++i) w *= 2;
    }
    if (placed) {
      lowestLimit = mean - w * k;
      highestLimit = mean + w * j;
      nbBuckets = static_cast<long>(k + j);
      bucketWidth = w;
    } else {
      // Moments that are not finite numbers: one bucket over the range.
      lowestLimit = minimum;
      highestLimit = maximum > minimum ? maximum : minimum + 1;
      nbBuckets = 1;
      bucketWidth = highestLimit - lowestLimit;
      if (!(bucketWidth > 0) || !std::isfinite(bucketWidth)) bucketWidth = 1.0;
    }
  } else if (hasLimits()) {
    double scale = 0;
    if (isStandDev(widthUnit)) {
      scale = std::sqrt(variance);
    } else if (isRelative(widthUnit)) {
      scale = maximum - minimum;
    }
    const long n = bucketLimits->numberOfElements();
    // Relative limits are distances from the mean in units of the scale: with mean 50 and standard
    // deviation 10, {-1, 0, 1} becomes {40, 50, 60}. They are replaced in place, so the unit must
    // change below, or a second call would scale them again.
    if (isRelative(widthUnit)) {
      for (long i = 0; i < n; ++i)
        bucketLimits->replaceAtPosition(i, mean + bucketLimits->get(i) * scale);
    }
    lowestLimit = bucketLimits->get(0);
    highestLimit = bucketLimits->get(n - 1);
    widthUnit = KRO_WIDTH_ABSOLUTE;
  } else if (nbBuckets > 0) {
    if (widthUnit == KRO_WIDTH_ABSOLUTE && highestLimit > lowestLimit) return;
    if (isRelative(widthUnit)) {
      // Relative limits are placed around the mean as for explicit limits. If all values are equal
      // there is no spread to scale by, and a single bucket of width 1 starting at that value
      // replaces the requested count.
      if (minimum != maximum) {
        const double scale = isStandDev(widthUnit) ? std::sqrt(variance) : maximum - minimum;
        lowestLimit = mean + lowestLimit * scale;
        highestLimit = mean + highestLimit * scale;
      } else {
        lowestLimit = minimum;
        highestLimit = minimum + 1;
        nbBuckets = 1;
        bucketWidth = 1;
      }
    }
    // Without a given range the data sets it. The upper limit goes slightly past the maximum
    // because it is exclusive: 200 becomes 200.00002. For a negative maximum a factor below 1
    // moves it up, and for 0 a product would not move it at all.
    if (!(highestLimit > lowestLimit)) {
      lowestLimit = minimum;
      if (maximum > 0) {
        highestLimit = maximum * 1.0000001;
      } else if (maximum == 0) {
        highestLimit = 1e-07;
      } else {
        highestLimit = maximum * 0.9999999;
      }
    }
    bucketWidth = (highestLimit - lowestLimit) / static_cast<double>(nbBuckets);
  }
  if (bucketWidth > 0) {
    // Rounding comes before the unit is overwritten, because makeNiceBuckets reads it to tell
    // relative shapes from absolute ones.
    if (isNice(widthUnit)) makeNiceBuckets();
    widthUnit = KRO_WIDTH_ABSOLUTE;
  }
}

void KROContinuousStatistics::makeNiceBuckets() {
  if (std::sqrt(variance) == 0 || bucketWidth == 0) return;
  if (widthUnit == KRO_WIDTH_NICE_STAND_DEV || widthUnit == KRO_WIDTH_NICE_RANGE) {
    if (minimum == maximum && nbBuckets == 1) {
      lowestLimit = std::floor(minimum);
      highestLimit = lowestLimit + 1;
      return;
    }
    // A relative grid reaches past the data by partial buckets. It is cut back to the observed
    // range first, so that the nice width is computed from the data alone.
    if (lowestLimit < minimum) lowestLimit = minimum;
    if (highestLimit > maximum) highestLimit = maximum;
  }
  const double w = (highestLimit - lowestLimit) / static_cast<double>(nbBuckets);
  if (!(w > 0) || !std::isfinite(w)) return;  // no range left to divide
  // The width becomes 1, 2, 2.5, 5 or 10 times a power of ten.
  const double lw = std::log10(w);
  const double e = std::floor(lw);
  const double fraction = lw - e;
  double mantissa;
  if (fraction < std::log10(1.4999)) {
    mantissa = 1;
  } else if (fraction < std::log10(2.4999)) {
    mantissa = 2;
  } else if (fraction < std::log10(3.7499)) {
    mantissa = 2.5;
  } else if (fraction < std::log10(7.4999)) {
    mantissa = 5;
  } else {
    mantissa = 10;
  }
  bucketWidth = mantissa * std::pow(10.0, e);
  lowestLimit = std::floor(lowestLimit / bucketWidth) * bucketWidth;
  const double former = highestLimit;
  double sum = lowestLimit;
  long n = 0;
  while (sum < former) {
    const double next = sum + bucketWidth;
    if (!(next > sum)) break;  // the width is lost in the magnitude of the limits
    sum = next;
    ++n;
  }
  nbBuckets = n;
  highestLimit = sum;
  // The limits have moved, so counts taken with the former ones no longer match their buckets.
  reset();
}

// ---- Shape changes ------------------------------------------------------

short KROContinuousStatistics::updateLimits(double low, double high) {
  // Written as a negation so that NaN limits are refused as well. Unchanged limits return before
  // anything is dropped, which keeps the counts.
  if (!(low < high))
    return KROMsg::getInstance()->iexception(-2, 0, 2103, fmtF(low).c_str(), fmtF(high).c_str());
  if (low == lowestLimit && high == highestLimit) return 0;
  init(nbBuckets, bucketWidth, low, high, KRO_WIDTH_ABSOLUTE);
  reset();
  return 0;
}

short KROContinuousStatistics::updateBucketLimits(const KROArray<double>* limits) {
  init(limits, KRO_WIDTH_ABSOLUTE);
  reset();
  return 0;
}

short KROContinuousStatistics::updateBucketWidth(double width) {
  if (!(width > 0) || width == bucketWidth) return 0;
  // A count of 0 makes init derive the number of buckets from the range, or makes an open
  // histogram when there is none. updateNumberOfHistoBuckets does the reverse and passes width 0.
  init(0, width, lowestLimit, highestLimit, KRO_WIDTH_ABSOLUTE);
  reset();
  return 0;
}

short KROContinuousStatistics::updateNumberOfHistoBuckets(long n) {
  if (n < 1 || n == nbBuckets) return 0;
  init(n, 0.0, lowestLimit, highestLimit, KRO_WIDTH_ABSOLUTE);
  reset();
  return 0;
}

void KROContinuousStatistics::reset() {
  secondPassFrequency = 0;
  // bucketsReset is set only when something counted is lost, which makes the next complete2 return
  // 0. Shape and moments survive, so a new second pass is enough.
  if (frequencies != nullptr || bucketValuesSums != nullptr || bucketSquaresSums != nullptr ||
      sparseBuckets != nullptr) {
    bucketsReset = 1;
  }
  delete frequencies;
  frequencies = nullptr;
  delete bucketValuesSums;
  bucketValuesSums = nullptr;
  delete bucketSquaresSums;
  bucketSquaresSums = nullptr;
  delete sparseBuckets;
  sparseBuckets = nullptr;
  isComplete = 0;
  cachedSumOfFrequencies = -1;  // the cached sum was of the buckets just freed
}

void KROContinuousStatistics::resetAll() {
  reset();
  totalFrequency = 0;
  nbValidValues = 0;
  momentsFixed = 0;
  cachedSumOfFrequencies = -1;
  maximum = minimum = mean = valuesSum = squaresSum = variance = 0.0;
  // Evaluated again because the shape may have become absolute since construction, by
  // makeAbsoluteLimits for example. The next run over data can then count its buckets in the first
  // pass.
  countInFirstPass = freqInFirstPass();
}

// ---- Merging ------------------------------------------------------------

short KROContinuousStatistics::mergeWith(const KROContinuousStatistics& other, int partitionMerge,
                                         const char* fieldName, const char* otherFieldName) {
  // Merging with itself would read sums that are changing at the same time, so a copy serves as
  // the other side.
  if (&other == this) {
    const KROContinuousStatistics copy(other);
    return mergeWith(copy, partitionMerge, fieldName, otherFieldName);
  }
  if (other.nbValidValues < 1) {
    if (partitionMerge != 0) {
      secondPassFrequency += other.secondPassFrequency;
    } else {
      totalFrequency += other.totalFrequency;
    }
    return 0;
  }
  if (nbValidValues < 1) {
    // With no valid values here, all of other is taken over, shape included. Own counts of missing
    // values are saved before the assignment overwrites them: 3 missing here and a total of 10
    // there give 13.
    const long total = totalFrequency;
    const long second = secondPassFrequency;
    *this = other;
    if (partitionMerge != 0) {
      secondPassFrequency = second + other.secondPassFrequency;
    } else {
      totalFrequency = total + other.totalFrequency;
    }
    return 0;
  }
  // Read before isComplete is changed below, and needed twice: buckets can be merged only if both
  // sides have final ones. With partitionMerge set, an incomplete side means that nothing is
  // changed.
  const bool bothComplete = isComplete != 0 && other.isComplete != 0;
  if (partitionMerge == 0) {
    isComplete = bothComplete ? 1 : 0;
    valuesSum += other.valuesSum;
    squaresSum += other.squaresSum;
    totalFrequency += other.totalFrequency;
    nbValidValues += other.nbValidValues;
    fixMoments();
    momentsFixed = 1;
    if (other.minimum < minimum) minimum = other.minimum;
    if (other.maximum > maximum) maximum = other.maximum;
    // Comes before the buckets are counted again, so that other's values find regular buckets
    // instead of falling below or above the range. The merged minimum must already be in place, as
    // extendRange numbers from it.
    if (bothComplete) extendRange(other);
  }
  if (!bothComplete) return 0;

  // Other's buckets are counted again here, each at its mean value (or its
  // midpoint without value sums).
  isComplete = 0;
  auto rebin = [&](long b) {
    const long f = other.getFrequency(b);
    if (f < 1) return;
    double value;
    if (other.bucketValuesSums != nullptr) {
      // A bucket with count 4 and values sum 50 is added as 12.5 four times, which keeps its sum
      // exactly. All of it goes to one bucket here, even if the original values would have been
      // spread over two.
      value = other.getValuesSum(b) / static_cast<double>(f);
    } else {
      double lo = 0, hi = 0;
      other.getBucketLimits(b, lo, hi);
      value = 0.5 * (lo + hi);
    }
    update2(value, 1, f, other.getSquaresSum(b));
  };
  if (other.frequencies != nullptr) {
    if (other.sparseBuckets != nullptr) {
      // Only the buckets that occur are in the table.
      for (long id = 0; id < other.sparseBuckets->numberOfKeys(); ++id) {
        // The table keys are the internal numbers as text, so they are converted back to outer
        // numbers with other's offset: key 4 with offset 2 is bucket 3. Walking the table avoids
        // visiting a huge number of empty buckets.
        const long internal = std::strtol(other.sparseBuckets->original(id), nullptr, 10);
        const long b = internal - other.bucketOffset + 1;
        if (b >= 0 && b <= other.nbBuckets + 1) rebin(b);
      }
    } else {
      const long slots = other.frequencies->numberOfElements();
      for (long b = 0; b <= other.nbBuckets + 1 && other.getIndexOfBucketNumber(b) < slots; ++b) {
        rebin(b);
      }
    }
  }
  isComplete = 1;
  if (partitionMerge != 0) {
    nbValidValues = getSumOfFrequencies(1);
    fixMoments();
    momentsFixed = 1;
  }
  return 0;
}

// Widens an equal-width range by whole buckets to cover other's. Explicit
// limits, an unknown width and an extension beyond kMaxAbsoluteBuckets
// leave the range as it is.
void KROContinuousStatistics::extendRange(const KROContinuousStatistics& other) {
  const double w = bucketWidth;
  if (!(w > 0) || hasLimits()) return;
  // Half a bucket of tolerance keeps limits that differ only by rounding from adding a bucket.
  const bool lower = other.lowestLimit < lowestLimit - 0.5 * w;
  const bool higher = other.highestLimit > highestLimit + 0.5 * w;
  if (!lower && !higher) return;
  const double low = lower ? other.lowestLimit : lowestLimit;
  const double high = higher ? other.highestLimit : highestLimit;
  const double n = std::trunc((high - low) / w + 0.5);
  if (!(n <= kMaxAbsoluteBuckets)) return;
  if (lower) {
    // Dense slots are positions relative to lowestLimit, so they must move when it does. Extending
    // 20 to 50 with width 10 down to 0 gives k = 2: the bucket from 20 to 30 goes from slot 1 to
    // slot 3.
    const long k = static_cast<long>(std::trunc((lowestLimit - low) / w + 0.1));
    if (sparseBuckets == nullptr && frequencies != nullptr && k > 0) {
      // All new arrays are built before an old one is freed, so a failed allocation leaves the
      // object as it was.
      KROArray<long>* freq = shiftedRight(frequencies, k);
      KROArray<double>* vsums = nullptr;
      KROArray<double>* ssums = nullptr;
      try {
        if (bucketValuesSums != nullptr) vsums = shiftedRight(bucketValuesSums, k);
        if (bucketSquaresSums != nullptr) ssums = shiftedRight(bucketSquaresSums, k);
      } catch (...) {
        delete freq;
        delete vsums;
        throw;
      }
      delete frequencies;
      frequencies = freq;
      if (vsums != nullptr) {
        delete bucketValuesSums;
        bucketValuesSums = vsums;
      }
      if (ssums != nullptr) {
        delete bucketSquaresSums;
        bucketSquaresSums = ssums;
      }
    }
    lowestLimit = low;
  }
  highestLimit = high;
  nbBuckets = static_cast<long>(n);
  // Sparse counts stay in their slots. Only the offset changes, to the grid number of the merged
  // minimum.
  if (sparseBuckets != nullptr) bucketOffset = internalBucketNumber(minimum, 1);
}

// ---- Restoring ----------------------------------------------------------

KROContinuousStatistics::KROContinuousStatistics(
    short& rc, double minimum, double maximum, double valuesSum,
    const KROArray<double>* bucketValuesSums, double squaresSum,
    const KROArray<double>* bucketSquaresSums, double low, double high,
    const KROArray<double>* limits, const KROArray<long>* frequencies, long totalFrequency,
    const char* fieldName, long nbValidValues, int complete) {
  setDefaults();
  rc = 0;
  if (totalFrequency < 0) {
    reportRestoreFailure(fieldName);
    rc = KROMsg::getInstance()->iexception(-2, 0, 2051, fmtL(totalFrequency).c_str());
    return;
  }
  long valid = nbValidValues;
  // For incomplete statistics the given number of valid values must lie between 0 and the total.
  // For complete ones with frequencies it is recomputed as their sum, and the argument is ignored.
  if (complete == 0) {
    if (valid < 0) {
      reportRestoreFailure(fieldName);
      rc = KROMsg::getInstance()->iexception(-2, 0, 2168, fmtL(valid).c_str());
      return;
    }
    if (valid > totalFrequency) {
      reportRestoreFailure(fieldName);
      rc = KROMsg::getInstance()->iexception(-2, 0, 2169, fmtL(valid).c_str(),
                                             fmtL(totalFrequency).c_str());
      return;
    }
  } else if (frequencies != nullptr) {
    valid = 0;
    for (long i = 0; i < frequencies->numberOfElements(); ++i) {
      valid = saturatingAdd(valid, frequencies->get(i));
    }
  }
  const bool withLimits = limits != nullptr && limits->numberOfElements() > 0;
  // The checks come before any member is filled, so a refusal here leaves the default state. The
  // negated comparisons refuse NaN too. Explicit limits carry the range themselves, so low and
  // high are not compared then.
  if (!withLimits && !(low < high)) {
    reportRestoreFailure(fieldName);
    rc = KROMsg::getInstance()->iexception(-2, 0, 2103, fmtF(low).c_str(), fmtF(high).c_str());
    return;
  }
  if (!(minimum <= maximum)) {
    reportRestoreFailure(fieldName);
    rc = KROMsg::getInstance()->iexception(-2, 0, 2053, fmtF(minimum).c_str(),
                                           fmtF(maximum).c_str());
    return;
  }
  this->minimum = minimum;
  this->maximum = maximum;
  this->totalFrequency = totalFrequency;
  this->nbValidValues = valid;
  lowestLimit = low;
  highestLimit = high;
  this->squaresSum = squaresSum;
  this->valuesSum = valuesSum;
  fixMoments();
  momentsFixed = 1;
  if (frequencies == nullptr) return;
  if (withLimits) {
    bucketLimits = new KROArray<double>(*limits);
    nbBuckets = limits->numberOfElements() - 1;
  } else {
    const long stored = frequencies->numberOfElements();
    if (stored == 0) return;
    if (stored < 2) {
      // Not even the buckets below and above the range.
      rc = KROMsg::getInstance()->iexception(-2, 0, 2109, fieldName != nullptr ? fieldName : "");
      return;
    }
    // The stored array includes the buckets below and above the range, so 12 entries mean 10
    // regular buckets. Count and width must be known before set2, which chooses the storage and
    // places the buckets by them.
    nbBuckets = stored - 2;
  }
  bucketWidth =
      nbBuckets >= 1 ? (highestLimit - lowestLimit) / static_cast<double>(nbBuckets) : 0.0;
  rc = set2(fieldName, frequencies, bucketValuesSums, bucketSquaresSums);
  if (rc >= 0) isComplete = complete;
}

short KROContinuousStatistics::set(const char* fieldName, long totalFrequency, long nbValidValues,
                                   double minimum, double maximum, double valuesSum,
                                   double squaresSum, const KROArray<long>* frequencies,
                                   const KROArray<double>* bucketValuesSums,
                                   const KROArray<double>* bucketSquaresSums) {
  // Keeps the current shape and replaces all figures. They are assigned before set2, which
  // compares the bucket sum with totalFrequency and may need minimum to number the buckets.
  resetAll();
  this->totalFrequency = totalFrequency;
  this->nbValidValues = nbValidValues;
  this->minimum = minimum;
  this->maximum = maximum;
  this->valuesSum = valuesSum;
  this->squaresSum = squaresSum;
  if (frequencies != nullptr) {
    const short rc = set2(fieldName, frequencies, bucketValuesSums, bucketSquaresSums);
    if (rc < 0) return rc;
    // An open histogram restored with stored buckets holds them under the
    // numbers of a histogram without regular buckets (0 and 1): ranging it
    // would leave them outside every bucket of the range, so it stays open
    // and is completed as it is.
    if (nbBuckets == 0 && bucketWidth > 0 && !hasLimits() && momentsFixed == 0) {
      fixMoments();
      momentsFixed = 1;
      if (countInFirstPass != 0) isComplete = 1;
      return 0;
    }
  }
  complete();
  return 0;
}

// Stored bucket i goes to the slot of bucket number i of the current shape;
// a histogram without regular buckets (n = 0) keeps its two buckets.
short KROContinuousStatistics::set2(const char* fieldName, const KROArray<long>* frequencies,
                                    const KROArray<double>* bucketValuesSums,
                                    const KROArray<double>* bucketSquaresSums) {
  auto drop = [this]() {
    delete this->frequencies;
    this->frequencies = nullptr;
    delete this->bucketValuesSums;
    this->bucketValuesSums = nullptr;
    delete this->bucketSquaresSums;
    this->bucketSquaresSums = nullptr;
    delete sparseBuckets;
    sparseBuckets = nullptr;
  };
  // A negative count: nothing is kept, 2051.
  auto refuse = [&](long f) {
    drop();
    reportRestoreFailure(fieldName);
    return KROMsg::getInstance()->iexception(-2, 0, 2051, fmtL(f).c_str());
  };
  // The former arrays are freed before the stored ones are read, so the arguments must not be this
  // object's own arrays.
  drop();
  cachedSumOfFrequencies = -1;
  if (frequencies == nullptr) return 0;
  long room;
  if (!hasLimits() && nbBuckets > kDenseBucketLimit) {
    sparseBuckets = new KROHashTable(tableSlots(nbBuckets), 0.6);
    room = 2;
    // With minimum 25 and width 10 the offset is 2, so stored bucket 1 gets internal number 2.
    // That is the number a later count at lowestLimit gets too, so both meet in one slot.
    bucketOffset = internalBucketNumber(minimum, 1);
  } else {
    room = nbBuckets + 2;
    bucketOffset = 1;
  }
  this->frequencies = new KROArray<long>(0, room);
  if (bucketValuesSums != nullptr) this->bucketValuesSums = new KROArray<double>(0.0, room);
  if (bucketSquaresSums != nullptr) this->bucketSquaresSums = new KROArray<double>(0.0, room);

  // Entries past the stored ones count 0.
  long last = frequencies->numberOfElements() - 1;
  // Entries beyond the bucket above the range are ignored: with 10 regular buckets, only the first
  // 12 of 15 stored entries are read.
  if (last > nbBuckets + 1) last = nbBuckets + 1;
  long sum = 0;
  if (sparseBuckets == nullptr) {
    // Dense: bucket i is slot i, within the room made above; each array
    // ends after the last slot stored in it, the slots before holding 0.
    long* freq = this->frequencies->array();
    double* vsums = this->bucketValuesSums != nullptr ? this->bucketValuesSums->array() : nullptr;
    double* ssums = this->bucketSquaresSums != nullptr ? this->bucketSquaresSums->array() : nullptr;
    const long nv = bucketValuesSums != nullptr ? bucketValuesSums->numberOfElements() : 0;
    const long ns = bucketSquaresSums != nullptr ? bucketSquaresSums->numberOfElements() : 0;
    long endF = 0, endV = 0, endS = 0;
    for (long i = 0; i <= last; ++i) {
      const long f = frequencies->get(i);
      if (f < 0) return refuse(f);
      sum = saturatingAdd(sum, f);
      // Empty buckets are skipped together with their sums, so a sum stored for a bucket without
      // members is not taken over.
      if (f == 0) continue;
      freq[i] = f;
      endF = i + 1;
      if (vsums != nullptr && i < nv) {
        vsums[i] = bucketValuesSums->get(i);
        endV = i + 1;
      }
      if (ssums != nullptr && i < ns) {
        ssums[i] = bucketSquaresSums->get(i);
        endS = i + 1;
      }
    }
    this->frequencies->setNumberOfElements(endF);
    if (vsums != nullptr) this->bucketValuesSums->setNumberOfElements(endV);
    if (ssums != nullptr) this->bucketSquaresSums->setNumberOfElements(endS);
  }
  for (long i = 0; sparseBuckets != nullptr && i <= last; ++i) {
    const long f = frequencies->get(i);
    if (f < 0) return refuse(f);
    sum = saturatingAdd(sum, f);
    if (f == 0) continue;
    const long internal = i + bucketOffset - 1;
    const long slot = sparseBuckets->convert(internal);
    if (slot < 0) continue;
    this->frequencies->replaceAtPosition(slot, f);
    if (bucketValuesSums != nullptr && i < bucketValuesSums->numberOfElements()) {
      this->bucketValuesSums->replaceAtPosition(slot, bucketValuesSums->get(i));
    }
    if (bucketSquaresSums != nullptr && i < bucketSquaresSums->numberOfElements()) {
      this->bucketSquaresSums->replaceAtPosition(slot, bucketSquaresSums->get(i));
    }
  }
  if (sum > 0) {
    if (nbValidValues == 0) nbValidValues = sum;
    // The buckets cannot hold more values than were read in total. On a conflict all of them are
    // dropped, while the moments set by the caller remain.
    if (sum > totalFrequency) {
      drop();
      reportRestoreFailure(fieldName);
      return KROMsg::getInstance()->iexception(-2, 0, 2052, fmtL(sum).c_str(),
                                               fmtL(totalFrequency).c_str());
    }
  }
  return 0;
}

namespace {

// Keeps entry i of a (i < n) where keep(i) holds, the others and every slot
// past them made the init value; the count ends after the last one kept.
template <class T, class Keep>
void cutTo(KROArray<T>& a, long n, Keep keep) {
  T* slots = a.array();
  // For n = 3, entries {5, 0, 7, 9} and a test for nonzero values, the array becomes {5, 0, 7}
  // with a count of 3, and the slot of the 9 holds the init value.
  const T init = a.initValue();
  long end = 0;
  for (long i = 0; i < a.size(); ++i) {
    if (i < n && i < a.numberOfElements() && keep(i)) {
      end = i + 1;
    } else {
      slots[i] = init;  // a later growth finds the init value past the end
    }
  }
  a.setNumberOfElements(end);
}

}  // namespace

short KROContinuousStatistics::set2(const char* fieldName,
                                    std::unique_ptr<KROArray<long>>& frequencies,
                                    std::unique_ptr<KROArray<double>>& bucketValuesSums,
                                    std::unique_ptr<KROArray<double>>& bucketSquaresSums) {
  // Same result as the copying overload, but dense arrays are taken over instead of copied. On the
  // copying path, refusals included, the caller's pointers keep their arrays; after a takeover
  // they are null.
  auto copied = [&]() {
    return set2(fieldName, frequencies.get(), bucketValuesSums.get(), bucketSquaresSums.get());
  };
  if (frequencies == nullptr || (!hasLimits() && nbBuckets > kDenseBucketLimit)) return copied();
  // Slots past the end later serve as empty buckets, so only arrays that are initialised with 0
  // can be adopted.
  if (frequencies->initValue() != 0 ||
      (bucketValuesSums != nullptr && bucketValuesSums->initValue() != 0.0) ||
      (bucketSquaresSums != nullptr && bucketSquaresSums->initValue() != 0.0)) {
    return copied();
  }
  // Dense: stored bucket i is slot i. What set2 refuses it also reports.
  long last = frequencies->numberOfElements() - 1;
  if (last > nbBuckets + 1) last = nbBuckets + 1;
  long sum = 0;
  for (long i = 0; i <= last; ++i) {
    const long f = frequencies->get(i);
    if (f < 0) return copied();
    sum = saturatingAdd(sum, f);
  }
  if (sum > 0 && sum > totalFrequency) return copied();

  // Nothing is freed until all checks have passed, since the copying path reports the refusals and
  // does its own clearing.
  delete this->frequencies;
  delete this->bucketValuesSums;
  delete this->bucketSquaresSums;
  delete sparseBuckets;
  sparseBuckets = nullptr;
  cachedSumOfFrequencies = -1;
  bucketOffset = 1;
  // The buckets with members keep their figures, as set2 stores them.
  const KROArray<long>& f = *frequencies;
  auto member = [&f](long i) { return f.get(i) != 0; };
  if (bucketValuesSums != nullptr) cutTo(*bucketValuesSums, last + 1, member);
  if (bucketSquaresSums != nullptr) cutTo(*bucketSquaresSums, last + 1, member);
  cutTo(*frequencies, last + 1, member);
  this->frequencies = frequencies.release();
  this->bucketValuesSums = bucketValuesSums.release();
  this->bucketSquaresSums = bucketSquaresSums.release();
  if (sum > 0 && nbValidValues == 0) nbValidValues = sum;
  return 0;
}

// ---- Report -------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const KROContinuousStatistics& s) {
  const double var = s.getVariance();
  out << "Total frequency:    " << s.totalFrequency << "\n"
      << "Sum of frequencies: " << s.getSumOfFrequencies(0) << "\n"
      << "Nb of valid values: " << s.nbValidValues << "\n"
      << "Mean value:         " << s.getMean() << "\n"
      << "Values sum:         " << s.valuesSum << "\n"
      << "Minimum value:      " << s.minimum << "\n"
      << "Maximum value:      " << s.maximum << "\n"
      << "Lowest limit:       " << s.lowestLimit << "\n"
      << "Highest limit:      " << s.highestLimit << "\n"
      << "Variance:           " << var << "\n"
      << "Standard deviation: " << std::sqrt(var) << "\n"
      << "Squares sum:        " << s.squaresSum << "\n"
      << "Basic statistics:   " << s.momentsFixed << "\n"
      << "Complete:           " << s.isComplete << "\n"
      << "Number of buckets: " << s.nbBuckets << "\n"
      << "Bucket width:      " << s.bucketWidth << "\n";
  // Prints nbBuckets + 2 lines, from the bucket below the range to the one above it. Empty buckets
  // appear with zeros, so a large sparse histogram gives a long report.
  for (long b = 0; b <= s.nbBuckets + 1; ++b) {
    double lo = 0, hi = 0;
    s.getBucketLimits(b, lo, hi);
    out << b << " " << lo << " " << hi << " " << s.getFrequency(b) << " " << s.getValuesSum(b)
        << " " << s.getSquaresSum(b) << "\n";
  }
  return out;
}
