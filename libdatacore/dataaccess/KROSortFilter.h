// KROSortFilter: the sorting core of the two sort filters (KROInSortFilter,
// KROOutSortFilter). It does two independent jobs:
//
// - Record sorting. With one or two key fields, every record whose keys are
//   valid is stored in a paged record buffer (slots 0, 1, ...), and a small
//   key record (the key values and the slot) goes into the key array. The
//   key array is sorted ascending and the records are restored one at a
//   time in key order, ascending or descending (a descending first key
//   delivers the sorted array from its end, so both keys come out
//   descending). Records with a missing key are dropped.
// - Value collection. For a list of numeric value fields every valid value
//   of each field is appended to an array of reals; the arrays are sorted
//   once and answer quantile, smallest-values and largest-values queries.
//
// Key kinds (a key is real when its field's data type is real, or the field
// is unclassified (type 3); any other key is a string key, the text of the
// field's current stable index):
//   0 R   one real          2 RR  real, real      4 SR  string, real
//   1 S   one string        3 RS  real, string    5 SS  string, string
// String keys point at the texts of the key field's stable-index table, so
// no text is copied per record; they stay valid while the field lives.
//
// Ownership: key and value fields are borrowed and must outlive the filter;
// the lists of value fields and of record fields, the key array, the value
// arrays and the record buffer are owned. Not for sharing between threads.
#ifndef KRO_DATAACCESS_KROSORTFILTER_H
#define KRO_DATAACCESS_KROSORTFILTER_H

#include "libdatacore/foundation/KROArray.h"

class KROCategoricalField;
class KROField;
class KRONumericField;
class KRORecordBuffer;

// ---- Key records ----------------------------------------------------------

// The text of a string key (borrowed from the field's stable-index table).
typedef const char* KROSortSVal;
struct KROSortRRPair {
  double r1;
  double r2;
};
struct KROSortRSPair {
  double r;
  const char* s;
};
struct KROSortSRPair {
  const char* s;
  double r;
};
struct KROSortSSPair {
  const char* s1;
  const char* s2;
};

// One key record: the key (T by kind: double, KROSortSVal or a pair) and
// the record buffer slot of its record.
template <class T>
struct KROSortTIPair {
  T key;
  long slot;
};

// The key records of a sort. It starts with room for `capacity` records
// and doubles when an append needs more, stopping at `expected` records
// (the size the input announced) when that is the smaller step.
template <class T>
class KROSortTIArray {
 public:
  explicit KROSortTIArray(long capacity, long expected = 0);
  ~KROSortTIArray();
  KROSortTIArray(const KROSortTIArray&) = delete;
  KROSortTIArray& operator=(const KROSortTIArray&) = delete;

  void add(const T& key, long slot);

  KROSortTIPair<T>* elements;  // owned (std::malloc)
  long capacity;
  long count;
  long expected;
};

// Exchanges two key records.
template <class T>
void KROSswapTI(KROSortTIPair<T>& a, KROSortTIPair<T>& b);
// Stable insertion sort of records[0] .. records[n - 1]: a record moves down
// only past strictly greater ones.
template <class T>
void KROSinsertSortTI(KROSortTIPair<T>* records, long n);
// Sorts records[lo] .. records[hi] (both inclusive) ascending: median of
// three parked at hi - 1, scans stopping at records not less (left) and not
// greater (right) than the pivot, segments below 11 records by insertion.
// The smaller part is sorted by recursion, the larger by iteration, and a
// segment still unsorted after 2 log2 n partitions is heap-sorted, so every
// input takes O(n log n). Equal keys come out in no defined order.
template <class T>
void KROSquickSortTI(KROSortTIPair<T>* records, long lo, long hi);

// Sorts all elements of values ascending in place, in O(n log n) (null does
// nothing). The values hold no NaN.
void KROSanySortAR(KROArray<double>* values);

// ---- The sorting core -------------------------------------------------------

class KROSortFilter {
 public:
  // 0 ascending; any other value descending.
  typedef int OrderDirection;
  static constexpr OrderDirection cvAscending = 0;
  static constexpr OrderDirection cvDescending = 1;
  enum { cvKindR = 0, cvKindS = 1, cvKindRR = 2, cvKindRS = 3, cvKindSR = 4, cvKindSS = 5 };

  // Defined here: programs that stack sort filters compile it into
  // themselves. No keys, no value fields, nothing allocated.
  KROSortFilter()
      : firstKey(nullptr), secondKey(nullptr), firstAscending(0), valueFields(nullptr),
        valueArrays(nullptr), valuesSorted(0), keyKind(0), keyArray(nullptr), keysSorted(0),
        cursor(0), recordBuffer(nullptr), recordsStored(0), recordFields(nullptr) {}
  ~KROSortFilter();
  KROSortFilter(const KROSortFilter&) = delete;
  KROSortFilter& operator=(const KROSortFilter&) = delete;

  // First key field (null: no record sorting) and direction; kind R or S.
  void setSortKey(const KROField* field, OrderDirection direction);
  // Second key field, after setSortKey: kind RR, RS, SR or SS. The records
  // are delivered in the first key's direction for both keys; direction is
  // not used.
  void setSortKey2(const KROField* field, OrderDirection direction);
  // A new copy of the list (the fields are borrowed); the value arrays are
  // dropped. Takes effect at the next allocateBuffer (open).
  void setSortValueFields(const KROArray<KRONumericField*>* fields);
  void setSortValueFields(const KROArray<const KRONumericField*>* fields);

  // For about n records (nothing for n < 0): with a key a new key array and,
  // when there is none, a record buffer over the record fields in the run's
  // temporary directory, opened; with value fields new value arrays. Both
  // sorted flags are cleared. 0, or the code of opening the record buffer.
  short allocateBuffer(long n);
  // Frees the record buffer, the key array and the value arrays; the lists
  // of value and record fields stay. Flags, cursor and count become 0.
  void deallocateBuffer();
  // Takes the record now in the fields: stores it with its key record when
  // every key is valid (a NaN or a key text that is absent counts as
  // missing), and appends each valid value of the value fields. 0, or -2
  // when the record could not be stored (nothing is appended then).
  short memoRecord();
  void completeSort();
  int sortIsComplete() const;
  // Sorts the key records once and puts the cursor on the first one to
  // deliver; the keys-sorted flag is then set (also without a key). Records
  // in page files are regrouped in key order (the key records' slots
  // follow); when that fails bufferFailed() says so and nothing is
  // delivered.
  void sortRecValues();
  // Sorts each value array once; the values-sorted flag is then set.
  void sortValues();
  void initCursorOnBuffer();
  // Restores the record at the cursor into the record fields and moves the
  // cursor on; false when no record is left or the record could not be
  // read (bufferFailed() then says so).
  int getNextFromBuffer();
  // True after a record could not be stored or read.
  int bufferFailed() const { return bufferError_; }

  // ---- Queries ----------------------------------------------------------

  // A new array (the caller's; fill value 0, one entry per percentage) of
  // the field's values at the percentages; null when the field is not a
  // value field. The value arrays are read as they are: sort them first.
  KROArray<double>* GetQuantiles(const KRONumericField* field, const KROArray<double>* percentages);
  KROArray<double>* GetQuantiles(const KRONumericField* field, const KROArray<long>* percentages);
  // The min(n, count) largest collected values, largest first / the
  // smallest, smallest first; empty for n <= 0, null for a field that is not
  // a value field.
  KROArray<double>* getMaxValues(const KRONumericField* field, long n);
  KROArray<double>* getMinValues(const KRONumericField* field, long n);
  // Quantiles of the first key (kind R only), sorting the key array first
  // when needed; 0 where no key record was stored. The first form returns a
  // new array (null for another kind); the second fills results[0 .. n - 1].
  KROArray<double>* getQuantiles(const KROArray<long>* percentages);
  void getQuantiles(long n, long* percentages, double* results);
  // The index that quantile queries read for percentage q of n values:
  // x = q / 100 n rounded to the nearest integer k (halves down), then 0
  // for k < 1, else min(k, n) - 1. 0 for n <= 0 and for a NaN.
  static long getQuantIndex(long n, double q);
  // The value array of a value field (same object), or null. Borrowed.
  KROArray<double>* findFieldValues(const KRONumericField* field) const;

  // ---- Data (in this order) ---------------------------------------------

  const KROField* firstKey;   // borrowed; null: no record sorting
  const KROField* secondKey;  // borrowed; null: one key
  int firstAscending;
  KROArray<const KRONumericField*>* valueFields;  // owned list; null: none
  KROArray<KROArray<double>*>* valueArrays;       // owned with its arrays
  int valuesSorted;
  int keyKind;
  void* keyArray;             // owned KROSortTIArray<T>, T of keyArrayKind_
  int keysSorted;
  long cursor;                // next key record to deliver
  KRORecordBuffer* recordBuffer;  // owned
  long recordsStored;         // key records, and the next slot
  KROArray<KROField*>* recordFields;  // owned list; the fields are borrowed

 protected:
  // Drops the collected key records, records and values; what was
  // allocated stays for the next ones.
  void forgetCollected();

  // The key array's kind, fixed when it was made.
  int keyArrayKind_ = 0;
  int bufferError_ = 0;
  // The key fields as categorical fields, for string keys (else null).
  KROCategoricalField* firstText_ = nullptr;
  KROCategoricalField* secondText_ = nullptr;

 private:
  // Reads the keys of the current record into a key of the array's kind;
  // false when one is missing.
  template <class T>
  bool readKey(T& key) const;
  template <class Fn>
  void withKeyArray(Fn&& fn);
  long slotAt(long position);
  short storeCurrent();
  void deleteKeyArray();
  void deleteValueArrays();
};

#endif  // KRO_DATAACCESS_KROSORTFILTER_H
