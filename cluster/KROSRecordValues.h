#ifndef KRO_CLUSTER_KROSRECORDVALUES_H
#define KRO_CLUSTER_KROSRECORDVALUES_H

// The current record's values of the model's active fields, read once per
// record so that scoring it against every segment does not ask the fields
// again: a discrete numeric field formats its value and searches its value
// table at every getIndexValue, a categorical field looks its text up.
//
// Per field, in the order of the model's field arrays: whether the value
// can be scored (the field's getIndexValue(long&) or getRealValue(double&)
// answered 1) and the value index or the real value. take() reuses the
// room of the previous record, so after the first record (or reserve())
// reading a record allocates nothing. The fields are only read, except that
// a discrete numeric field whose value range is open adds a new value to its
// table as its getIndexValue does.
//
// A discrete numeric field finds a value's index through a 15-decimal text
// of the value; a small cache per field (two-way sets), keyed by the bits
// of the value, stands in front of that lookup. A categorical field's text
// of up to 15 bytes is looked up the same way, keyed by its bytes. Each
// gives the field's own answer: an entry holds only while the field's value
// table, its size and its range mode are those it was made with.

#include <cstddef>
#include <vector>

#include "libdatacore/foundation/KROArray.h"

class KROCategoricalField;
class KRONumericField;

// The integrals of the similarity to one continuous value over histogram
// slots, for the record being scored: segments whose slot has the same
// limits (bit for bit) share one integral. Entries are per slot number;
// take() starts a new record (a new stamp), so entries of the record before
// are never used. Room grows to the highest slot asked, then is reused.
class KROSIntegralMemo {
 public:
  // calcSimIntFast(x, low, high, table) for slot, worked out once per record
  // and limits (x and table are the field's, the same for every segment).
  double integral(long slot, double x, double low, double high, const double* table);
  void nextRecord() { ++stamp; }

 private:
  struct Entry {
    unsigned long long low;
    unsigned long long high;
    double value;
    unsigned long stamp;
  };
  std::vector<Entry> entries;
  unsigned long stamp = 1;
};

class KROSRecordValues {
 public:
  struct Index {
    int present;
    long index;
  };
  struct Real {
    int present;
    double value;
  };

  void reserve(long categoricalFields, long discreteNumericFields, long continuousFields);
  // Reads the current values of the fields (null arrays: no field of that
  // kind; a null field counts as missing).
  void take(const KROArray<KRONumericField*>* continuousFields,
            const KROArray<KRONumericField*>* discreteNumericFields,
            const KROArray<KROCategoricalField*>* categoricalFields);

  std::vector<Index> categorical;
  std::vector<Index> discreteNumeric;
  std::vector<Real> continuous;
  // One per continuous field; filled while the segments score the record.
  mutable std::vector<KROSIntegralMemo> integrals;

 private:
  // Entries of a discrete numeric field's cache: 32 sets of two.
  static constexpr std::size_t kCacheSlots = 64;
  struct CacheEntry {
    unsigned long long bits;
    long index;
    bool used;
  };
  // What a field's entries were made with.
  struct CacheStamp {
    const void* table;
    long keys;
    int rangeFixed;
  };
  // A categorical text: its bytes, zero after the end.
  struct TextEntry {
    unsigned long long low;
    unsigned long long high;
    long index;
    bool used;
  };
  void takeDiscreteNumeric(const KROArray<KRONumericField*>* fields);
  long cachedIndex(std::size_t field, const KRONumericField& f);
  void takeCategorical(const KROArray<KROCategoricalField*>* fields);
  // The value index of the field's current text (valid, not yet indexed).
  long cachedTextIndex(std::size_t field, const KROCategoricalField& f);

  std::vector<CacheEntry> cache;  // kCacheSlots per discrete numeric field
  std::vector<CacheStamp> stamps;
  std::vector<TextEntry> textCache;  // kCacheSlots per categorical field
  std::vector<CacheStamp> textStamps;
};

#endif  // KRO_CLUSTER_KROSRECORDVALUES_H
