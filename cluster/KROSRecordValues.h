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
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROHashTable.h"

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

  // take() a field at a time, for a caller that works on each value as it
  // is read: start() sizes the record for the counts of fields, then every
  // field is read once, in take()'s order (categorical, discrete numeric,
  // continuous; each kind from index 0 on), with the same effects on the
  // fields. Each read stores the value at i and returns it; i is below the
  // count given to start(), the field the one take() would read there
  // (null: missing). takeFrom reads the fields from the one at index from
  // of kind (0 categorical, 1 discrete numeric, 2 continuous) to the end of
  // the record, as take() would after those before.
  void takeFrom(int kind, long from, const KROArray<KRONumericField*>* continuousFields,
                const KROArray<KRONumericField*>* discreteNumericFields,
                const KROArray<KROCategoricalField*>* categoricalFields);
  void start(long categoricalFields, long discreteNumericFields, long continuousFields) {
    if (__builtin_expect(
            ((categoricalFields ^ fitted[0]) | (discreteNumericFields ^ fitted[1]) |
             (continuousFields ^ fitted[2]) |
             static_cast<long>(categorical.size() ^ static_cast<std::size_t>(categoricalFields)) |
             static_cast<long>(discreteNumeric.size() ^
                               static_cast<std::size_t>(discreteNumericFields)) |
             static_cast<long>(continuous.size() ^ static_cast<std::size_t>(continuousFields))) !=
                    0 ||
                integrals.size() < static_cast<std::size_t>(continuousFields),
            0))
      fit(categoricalFields, discreteNumericFields, continuousFields);
    // The integrals of the record before are not this record's.
    for (KROSIntegralMemo& memo : integrals) memo.nextRecord();
  }
  // The three reads over the record's room as it is after start() (the
  // vectors' places taken once, not at every field); valid until the next
  // start() or take().
  class Reader;
  Reader reader();
  Index readCategorical(std::size_t i, const KROCategoricalField* field) {
    return reader().readCategorical(i, field);
  }
  Index readDiscreteNumeric(std::size_t i, const KRONumericField* field) {
    return reader().readDiscreteNumeric(i, field);
  }
  Real readContinuous(std::size_t i, const KRONumericField* field) {
    return reader().readContinuous(i, field);
  }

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

  // A text of 0 to 16 bytes as two words that, with its length, tell it
  // from every other text: the words hold loads that may overlap, so no
  // byte past the text's end is read.
  static void textKey(const unsigned char* p, long length, unsigned long long& low,
                      unsigned long long& high);
  // The home entry of a key among the field's kCacheSlots (64) entries.
  static std::size_t home(unsigned long long key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 58);
  }
  // Whether the field is of the class itself, not of a class derived from
  // it (whose getters may differ). Type records are compared by address: a
  // second record of the same class, should one exist, only sends the field
  // to its virtual getters.
  template <class Field>
  static bool exactly(const Field& f) {
    return &typeid(f) == &typeid(Field);
  }
  // The value getRealValue gives, read from the members for the class
  // itself.
  static double realValue(const KRONumericField& f, bool exact) {
    if (!exact) return f.getRealValue();
    return f.cycleLength > 0.0 ? f.KRONumericField::getRealValue() : f.value;
  }

  long fitted[3] = {-1, -1, -1};     // the counts of the last fit
  std::vector<NumberCache> numbers;  // one per discrete numeric field
  std::vector<TextCache> texts;      // one per categorical field

 public:
  class Reader {
   public:
    Index readCategorical(std::size_t i, const KROCategoricalField* field) const {
      const Index v = field != nullptr ? textIndex(texts[i], *field) : Index{0, -2};
      categorical[i] = v;
      return v;
    }
    Index readDiscreteNumeric(std::size_t i, const KRONumericField* field) const {
      Index v;
      if (field == nullptr || !field->validity())
        v = Index{0, -2};
      else if (field->valueTable == nullptr)
        v = Index{1, -2};  // as getIndexValue(long&)
      else
        v = Index{1, numberIndex(numbers[i], *field, realValue(*field, exactly(*field)))};
      discreteNumeric[i] = v;
      return v;
    }
    Real readContinuous(std::size_t i, const KRONumericField* field) const {
      Real v;
      if (field == nullptr) {
        v = Real{0, 0.0};
      } else if (exactly(*field)) {
        v = Real{field->validity(), realValue(*field, true)};
      } else {
        double x = 0.0;
        const int present = field->getRealValue(x) == 1 ? 1 : 0;
        v = Real{present, x};
      }
      continuous[i] = v;
      return v;
    }

   private:
    friend class KROSRecordValues;
    TextCache* texts;
    NumberCache* numbers;
    Index* categorical;
    Index* discreteNumeric;
    Real* continuous;
  };
};

inline KROSRecordValues::Reader KROSRecordValues::reader() {
  Reader r;
  r.texts = texts.data();
  r.numbers = numbers.data();
  r.categorical = categorical.data();
  r.discreteNumeric = discreteNumeric.data();
  r.continuous = continuous.data();
  return r;
}

// ---- The readers' inline parts ----------------------------------------------

inline void KROSRecordValues::textKey(const unsigned char* p, long length,
                                      unsigned long long& low, unsigned long long& high) {
  auto load32 = [](const unsigned char* at) {
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return static_cast<unsigned long long>(v);
  };
  const std::size_t n = static_cast<std::size_t>(length);
  if (n >= 8) {
    std::memcpy(&low, p, sizeof low);
    std::memcpy(&high, p + n - 8, sizeof high);
  } else if (n >= 4) {
    low = load32(p) | load32(p + n - 4) << 32;
    high = 0;
  } else if (n > 0) {
    low = p[0] | static_cast<unsigned long long>(p[n / 2]) << 8 |
          static_cast<unsigned long long>(p[n - 1]) << 16;
    high = 0;
  } else {
    low = 0;
    high = 0;
  }
}

template <class Entry>
inline void KROSRecordValues::checkStamp(FieldCache<Entry>& cache, const KROHashTable& table,
                                         int rangeFixed) {
  const CacheStamp& stamp = cache.stamp;
  if (__builtin_expect(stamp.table != table.serial() || stamp.keys != table.numberOfKeys() ||
                           stamp.rangeFixed != rangeFixed,
                       0))
    renew(cache, table, rangeFixed);
}

inline long KROSRecordValues::numberIndex(NumberCache& cache, const KRONumericField& f,
                                          double x) {
  checkStamp(cache, *f.valueTable, f.valueRangeFixed);
  unsigned long long bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  const std::size_t start = home(bits ^ (bits >> 32));  // small numbers differ in the high bits
  const NumberEntry& e = cache.entries[start];
  if (e.bits == bits && e.index != kFree) return e.index;
  return numberIndexFromProbes(cache, f, bits, start);
}

inline KROSRecordValues::Index KROSRecordValues::textIndex(TextCache& cache,
                                                           const KROCategoricalField& f) {
  // Only a text the field copied and has not indexed yet goes through the
  // cache; anything else is the field's.
  const long length = exactly(f) && !f.indexCached && !f.stableIndexSet &&
                              f.valueTable != nullptr && f.validity()
                          ? f.copiedValueLength()
                          : -1;
  if (length < 0 || length > 16) {
    long v = -2;
    const int present = f.getIndexValue(v) == 1 ? 1 : 0;
    return Index{present, v};
  }
  checkStamp(cache, *f.valueTable, f.valueRangeFixed);
  unsigned long long low = 0, high = 0;
  textKey(reinterpret_cast<const unsigned char*>(f.value), length, low, high);
  const std::size_t start = home(low ^ (high + static_cast<unsigned long long>(length)));
  const TextEntry& e = cache.entries[start];
  long index;
  if (e.length == length && e.low == low && e.high == high) {
    index = e.index;
    // What getIndexValue leaves in the field.
    f.cachedIndex = index;
    f.indexCached = 1;
  } else {
    index = textIndexFromProbes(cache, f, length, low, high, start);
  }
  return Index{index < 0 ? 0 : 1, index};
}

#endif  // KRO_CLUSTER_KROSRECORDVALUES_H
