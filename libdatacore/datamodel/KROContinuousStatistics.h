#ifndef KRO_DATAMODEL_KROCONTINUOUSSTATISTICS_H
#define KRO_DATAMODEL_KROCONTINUOUSSTATISTICS_H

// Statistics of one numeric field over the records of a data source: the
// number of occurrences (valid or not), the valid ones, minimum, maximum,
// sum, sum of squares, mean and variance, and a histogram of the valid
// values.
//
// The histogram has n regular buckets 1 .. n plus bucket 0 for the values
// below the lowest limit and bucket n + 1 for those at or above the highest
// limit. The regular buckets are of equal width between the two limits, or
// given by an explicit ascending list of limits L0 .. Ln. A width may be
// relative (in standard deviations, or as a fraction of the value range) or
// asked to be rounded to a "nice" value; such a histogram becomes absolute
// only once mean, variance and the extremes are known, and is counted in a
// second pass (update2 / complete2). With a width but neither limits nor a
// count the histogram is open: buckets are aligned on multiples of the width
// and the range is fixed by complete().
//
// Each value gets an internal bucket number; bucket number b (0 .. n + 1)
// has internal number b + bucketOffset - 1. A dense histogram keeps its
// three per-bucket arrays indexed by the internal number; a hashed one (open
// histograms, and more than 42 regular buckets) interns the internal numbers
// in sparseBuckets and indexes the arrays by the table's ids, so that only
// the buckets that occur take memory. Internal numbers stay within the
// 32-bit range: values further away are counted in the last bucket number
// of that range.
//
// The fields are public: the result classes read and write them directly.
// The object owns the table and all arrays it points to, and copies deeply;
// the arrays handed to the constructors, set, set2 and init stay the
// caller's. One object is used by one thread at a time.

#include <memory>
#include <ostream>

#include "libdatacore/foundation/KROArray.h"

class KROHashTable;

// Unit of a histogram width, of explicit limits and of the lowest and
// highest limit before they are made absolute. The keyword of each unit
// (field parameter "width-unit") is given beside it.
enum KRO_WidthUnit {
  KRO_WIDTH_ABSOLUTE = 0,        // "absolute": absolute values
  KRO_WIDTH_STAND_DEV = 1,       // "stand-dev": standard deviations from the mean
  KRO_WIDTH_RANGE = 2,           // "range": multiples of (maximum - minimum) from the mean
  KRO_WIDTH_NICE_ABSOLUTE = 3,   // "nice-absolute": as 0, rounded to a nice width
  KRO_WIDTH_NICE_STAND_DEV = 4,  // "nice-stand-dev": as 1, rounded to a nice width
  KRO_WIDTH_NICE_RANGE = 5       // "nice-range": as 2, rounded to a nice width
};

class KROContinuousStatistics {
 public:
  // ---- Construction -----------------------------------------------------

  // Empty statistics with 10 buckets, no limits and no width: moments only
  // until a shape is given.
  KROContinuousStatistics();
  // Empty statistics of this shape (see init).
  KROContinuousStatistics(long nbBuckets, double width, double low, double high,
                          KRO_WidthUnit unit);
  // Empty statistics with explicit limits (a copy is kept; null or empty:
  // 10 buckets without limits).
  KROContinuousStatistics(const KROArray<double>* limits, KRO_WidthUnit unit);
  // Rebuilds statistics stored in a result file. rc is 0, or the severity
  // of the error reported (2109 naming fieldName when given, then 2051,
  // 2168, 2169, 2103, 2053 or those of set2). With complete set the valid
  // count is the sum of the frequencies. Stored bucket i (0 .. n + 1) of the
  // arrays becomes bucket i here; the arrays stay the caller's.
  KROContinuousStatistics(short& rc, double minimum, double maximum, double valuesSum,
                          const KROArray<double>* bucketValuesSums, double squaresSum,
                          const KROArray<double>* bucketSquaresSums, double low, double high,
                          const KROArray<double>* limits, const KROArray<long>* frequencies,
                          long totalFrequency, const char* fieldName, long nbValidValues,
                          int complete);
  KROContinuousStatistics(const KROContinuousStatistics& other);
  // Empty statistics of other's shape: what a copy of other holds after
  // resetAll(), made without copying other's counted buckets.
  struct ShapeOnly {};
  KROContinuousStatistics(const KROContinuousStatistics& other, ShapeOnly);
  KROContinuousStatistics& operator=(const KROContinuousStatistics& other);
  ~KROContinuousStatistics();

  // Frees the table and the arrays and nulls their pointers.
  void cleanup();

  // Sets the histogram shape from a count, a width and a range; unit (which
  // is not stored) says whether a width can be derived from the range now.
  void init(long n, double width, double low, double high, KRO_WidthUnit unit);
  // Sets explicit limits (copied); null or empty keeps the limits and sets
  // 10 buckets. unit is not stored.
  void init(const KROArray<double>* limits, KRO_WidthUnit unit);

  // ---- Restoring --------------------------------------------------------

  // resetAll, stores the figures, loads the bucket arrays when frequencies
  // are given (set2), then complete(); an open histogram given frequencies
  // keeps them in its two buckets and is not ranged. 0 or the negative code
  // of set2.
  short set(const char* fieldName, long totalFrequency, long nbValidValues, double minimum,
            double maximum, double valuesSum, double squaresSum,
            const KROArray<long>* frequencies, const KROArray<double>* bucketValuesSums,
            const KROArray<double>* bucketSquaresSums);
  // Loads stored bucket arrays (entries 0 .. n + 1; missing entries read as
  // 0) into the current shape. 0, or the severity of 2051 (a negative
  // frequency) or 2052 (frequencies above the total), after which the
  // histogram is empty.
  short set2(const char* fieldName, const KROArray<long>* frequencies,
             const KROArray<double>* bucketValuesSums, const KROArray<double>* bucketSquaresSums);
  // The same with arrays the caller hands over (each may be null): where
  // the histogram is dense and nothing is refused, the arrays become the
  // object's own (cut to what set2 would keep) and the pointers are left
  // null; otherwise they are read as above and stay the caller's.
  short set2(const char* fieldName, std::unique_ptr<KROArray<long>>& frequencies,
             std::unique_ptr<KROArray<double>>& bucketValuesSums,
             std::unique_ptr<KROArray<double>>& bucketSquaresSums);

  // ---- Updating ---------------------------------------------------------

  // First pass: count occurrences of x (nothing for count < 1). A NaN is an
  // invalid value.
  void update(double x, int valid, long count);
  // Takes back one occurrence: total, bucket, sums. The valid count and the
  // extremes are left to the caller.
  void updateRemove(double x, int valid);
  // Second pass: counts occurrences in the buckets. squares is the exact sum
  // of squares to add when the caller has one, else 0.
  void update2(double x, int valid, long count, double squares);
  // Fixes mean and variance after the first pass (once).
  void complete();
  // Ends a second pass: 1 when complete, 0 when another pass is needed.
  int complete2();
  // Turn a relative or nice shape into absolute limits; the second pass
  // calls them at its first record.
  void makeAbsoluteLimits();
  void makeNiceBuckets();

  // Shape changes; each discards the counted buckets. 0, or for
  // updateLimits with low >= high the severity of error 2103.
  short updateLimits(double low, double high);
  short updateBucketLimits(const KROArray<double>* limits);
  short updateBucketWidth(double width);
  short updateNumberOfHistoBuckets(long n);

  // Discards the counted buckets; another pass is then needed.
  void reset();
  // Back to empty statistics with the current shape.
  void resetAll();

  // Adds other's counts and buckets (partitionMerge non-zero: the
  // histograms only). The names are not used here. Returns 0.
  short mergeWith(const KROContinuousStatistics& other, int partitionMerge,
                  const char* fieldName, const char* otherFieldName);

  // Counts count occurrences of x in the bucket of x; squares as update2.
  void updateBucketStats(double x, long count, double squares);

  // ---- Queries ----------------------------------------------------------

  double getMean() const;
  // Sample variance, 0 below two values; never negative, never NaN.
  double getVariance() const;
  // Figures of bucket number b; 0 when absent or never counted.
  long getFrequency(long b) const;
  double getValuesSum(long b) const;
  double getSquaresSum(long b) const;
  // Frequency of the bucket x falls in; 0 when there is none.
  long getFrequency(double x) const;
  // b = bucket number of x; returns 1.
  int getHistoBucket(double x, long& b) const;
  // Limits of bucket b; 0 (outputs untouched) when b is outside 0 .. n + 1.
  int getBucketLimits(long b, double& low, double& high) const;
  // text = new "[%f, %f)" of the limits (the caller frees it with delete[]);
  // null and 0 when b is outside 0 .. n + 1.
  int getBucketLimitsAsString(long b, char*& text) const;
  // Sum of all bucket frequencies; with recompute 0 the cached sum of
  // complete statistics.
  long getSumOfFrequencies(int recompute) const;

  // Bucket-number machinery.
  int freqInFirstPass() const;
  // Internal number of x; open non-zero asks for the open rule when a width
  // is known. -1 when no bucket can be given (no width, limits or count;
  // NaN).
  long internalBucketNumber(double x, int open) const;
  // Binary search over the explicit limits from index from to index to.
  long findBucketNumber(double x, long from, long to) const;
  // Slot of x for counting (a new internal number gets the next id).
  long createBucketIndex(double x);
  // Slot of x, or -1 when its bucket was never counted.
  long getBucketIndex(double x) const;
  // Slot of bucket number b, or -1.
  long getIndexOfBucketNumber(long b) const;

  // ---- Data (in this order) ---------------------------------------------

  int isComplete;                  // 1 when moments and histogram are final
  KROHashTable* sparseBuckets;     // internal number -> slot, or null (dense)
  KROArray<long>* frequencies;     // by slot; null until a bucket is counted
  double maximum;
  double minimum;
  double mean;                     // fixed by completion, merge or restore
  int countInFirstPass;            // freqInFirstPass() of the current shape
  int momentsFixed;                // 1 when mean and variance are final
  int bucketsReset;                // 1 when reset threw counted buckets away
  long bucketOffset;               // internal number of regular bucket 1
  double lowestLimit;              // lower limit of regular bucket 1
  double highestLimit;             // upper limit of regular bucket n
  double valuesSum;
  KROArray<double>* bucketValuesSums;
  double squaresSum;
  KROArray<double>* bucketSquaresSums;
  double variance;                 // fixed with mean
  double bucketWidth;              // 0 when unknown; relative unless widthUnit is 0
  long nbBuckets;                  // n; 0 for an open histogram not yet ranged
  KROArray<double>* bucketLimits;  // L0 < ... < Ln, or null
  KRO_WidthUnit widthUnit;
  long totalFrequency;             // first-pass occurrences, valid or not
  long secondPassFrequency;        // second-pass occurrences
  mutable long cachedSumOfFrequencies;  // -1, or the sum of the frequencies
  long nbValidValues;

 private:
  void setDefaults();
  void copyFrom(const KROContinuousStatistics& other);
  // The figures of other (every member but the table and the arrays).
  void copyFigures(const KROContinuousStatistics& other);
  bool hasLimits() const;
  // Mean and variance from the sums as complete() computes them.
  void fixMoments();
  // The equal-width range widened by whole buckets to cover other's.
  void extendRange(const KROContinuousStatistics& other);
};

// Text report: one line per figure, then one line per bucket.
std::ostream& operator<<(std::ostream& out, const KROContinuousStatistics& stats);

#endif  // KRO_DATAMODEL_KROCONTINUOUSSTATISTICS_H
