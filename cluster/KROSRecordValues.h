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
// reading a record allocates nothing. The fields are only read, except for
// what their getIndexValue does: a field whose value range is open adds a
// new value to its table, a categorical field notes its value index.
//
// A discrete numeric field finds a value's index through a 15-decimal text
// of the value, a categorical field by looking its text up; a small cache
// per field stands in front of each, keyed by the bits of the value or by
// the bytes of a text of up to 16 bytes that the field copied itself (so
// that its length is known; any other text is the field's to look up).
// Each gives the field's own answer:
// an entry holds only while the field's value table (by its serial number),
// its size and its range mode are those it was made with. Fields of exactly
// the two field classes are read through their members; a field of a class
// derived from them is asked through its virtual getters.

#include <cstddef>
#include <vector>

#include "libdatacore/foundation/KROArray.h"

class KROCategoricalField;
class KROHashTable;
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
  // Entries per field in each cache (a power of two). A key is looked for
  // in at most kProbes entries from its home entry on, up to a free one; a
  // new key takes the first free entry there, else its home entry.
  static constexpr std::size_t kCacheSlots = 64;
  static constexpr std::size_t kProbes = 8;
  static constexpr long kFree = -1000000007L;  // the index of a free entry
  struct NumberEntry {
    unsigned long long bits = 0;
    long index = kFree;
  };
  // A text of length bytes as two words (see textKey); length -1: free.
  struct TextEntry {
    unsigned long long low = 0;
    unsigned long long high = 0;
    long length = -1;
    long index = 0;
  };
  // What a field's entries were made with.
  struct CacheStamp {
    unsigned long long table;  // the value table's serial number
    long keys;
    int rangeFixed;
  };
  template <class Entry>
  struct FieldCache {
    CacheStamp stamp{0, -1, 0};
    Entry entries[kCacheSlots];
  };
  using NumberCache = FieldCache<NumberEntry>;
  using TextCache = FieldCache<TextEntry>;
  // Checks the stamp of the field's entries against its table; on a change
  // the entries are freed and the stamp renewed.
  template <class Entry>
  static void checkStamp(FieldCache<Entry>& cache, const KROHashTable& table, int rangeFixed);
  template <class Entry>
  static void renew(FieldCache<Entry>& cache, const KROHashTable& table, int rangeFixed);
  // The value index of the field's value x (valid, with a value table).
  static long numberIndex(NumberCache& cache, const KRONumericField& f, double x);
  static long numberIndexFromProbes(NumberCache& cache, const KRONumericField& f,
                                    unsigned long long bits, std::size_t start);
  // What getIndexValue(long&) gives for the field.
  static Index textIndex(TextCache& cache, const KROCategoricalField& f);
  static long textIndexFromProbes(TextCache& cache, const KROCategoricalField& f, long length,
                                  unsigned long long low, unsigned long long high,
                                  std::size_t start);

  // Sizes every vector for the counts of fields of each kind.
  void fit(long categoricalFields, long discreteNumericFields, long continuousFields);

  long fitted[3] = {-1, -1, -1};     // the counts of the last fit
  std::vector<NumberCache> numbers;  // one per discrete numeric field
  std::vector<TextCache> texts;      // one per categorical field
};

#endif  // KRO_CLUSTER_KROSRECORDVALUES_H
