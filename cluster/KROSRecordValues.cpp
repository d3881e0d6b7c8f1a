#include "cluster/KROSRecordValues.h"

#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROHashTable.h"

namespace {

template <typename T>
T load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A text of 0 to 16 bytes as two words that, with its length, tell it from
// every other text: the words hold loads that may overlap, so no byte past
// the text's end is read.
void textKey(const unsigned char* p, long length, unsigned long long& low,
             unsigned long long& high) {
  const std::size_t n = static_cast<std::size_t>(length);
  if (n >= 8) {
    low = load<uint64_t>(p);
    high = load<uint64_t>(p + n - 8);
  } else if (n >= 4) {
    low = load<uint32_t>(p) | static_cast<unsigned long long>(load<uint32_t>(p + n - 4)) << 32;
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

// The home entry of a key among the field's kCacheSlots (64) entries.
inline std::size_t home(unsigned long long key) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 58);
}

// Whether the field is of the class itself, not of a class derived from
// it (whose getters may differ). Type records are compared by address: a
// second record of the same class, should one exist, only sends the field
// to its virtual getters.
template <class Field>
inline bool exactly(const Field& f) {
  return &typeid(f) == &typeid(Field);
}

// The value getRealValue gives, read from the members for the class itself.
inline double realValue(const KRONumericField& f, bool exact) {
  if (!exact) return f.getRealValue();
  return f.cycleLength > 0.0 ? f.KRONumericField::getRealValue() : f.value;
}

}  // namespace

void KROSRecordValues::reserve(long cat, long disc, long cont) {
  categorical.reserve(static_cast<std::size_t>(cat > 0 ? cat : 0));
  discreteNumeric.reserve(static_cast<std::size_t>(disc > 0 ? disc : 0));
  if (disc > 0 && numbers.size() < static_cast<std::size_t>(disc))
    numbers.resize(static_cast<std::size_t>(disc));
  if (cat > 0 && texts.size() < static_cast<std::size_t>(cat))
    texts.resize(static_cast<std::size_t>(cat));
  continuous.reserve(static_cast<std::size_t>(cont > 0 ? cont : 0));
  if (cont > 0 && integrals.size() < static_cast<std::size_t>(cont))
    integrals.resize(static_cast<std::size_t>(cont));
}

void KROSRecordValues::fit(long cat, long disc, long cont) {
  fitted[0] = fitted[1] = fitted[2] = -1;
  reserve(cat, disc, cont);
  categorical.resize(static_cast<std::size_t>(cat > 0 ? cat : 0));
  discreteNumeric.resize(static_cast<std::size_t>(disc > 0 ? disc : 0));
  continuous.resize(static_cast<std::size_t>(cont > 0 ? cont : 0));
  fitted[0] = cat;
  fitted[1] = disc;
  fitted[2] = cont;
}

void KROSRecordValues::take(const KROArray<KRONumericField*>* cont,
                            const KROArray<KRONumericField*>* disc,
                            const KROArray<KROCategoricalField*>* cat) {
  const long nCat = cat ? cat->numberOfElements() : 0;
  const long nDisc = disc ? disc->numberOfElements() : 0;
  const long nCont = cont ? cont->numberOfElements() : 0;
  // The caches never shrink: room made for the counts of the record before
  // is still there.
  if (__builtin_expect(nCat != fitted[0] || nDisc != fitted[1] || nCont != fitted[2] ||
                           categorical.size() != static_cast<std::size_t>(nCat) ||
                           discreteNumeric.size() != static_cast<std::size_t>(nDisc) ||
                           continuous.size() != static_cast<std::size_t>(nCont) ||
                           integrals.size() < static_cast<std::size_t>(nCont),
                       0))
    fit(nCat, nDisc, nCont);

  if (nCat > 0) {
    KROCategoricalField* const* fields = cat->array();
    Index* out = categorical.data();
    TextCache* cache = texts.data();
    for (long i = 0; i < nCat; ++i) {
      const KROCategoricalField* field = fields[i];
      out[i] = field != nullptr ? textIndex(cache[i], *field) : Index{0, -2};
    }
  }

  if (nDisc > 0) {
    KRONumericField* const* fields = disc->array();
    Index* out = discreteNumeric.data();
    NumberCache* cache = numbers.data();
    for (long i = 0; i < nDisc; ++i) {
      const KRONumericField* field = fields[i];
      if (field == nullptr || !field->validity()) {
        out[i] = Index{0, -2};
      } else if (field->valueTable == nullptr) {
        out[i] = Index{1, -2};  // as getIndexValue(long&)
      } else {
        const double x = realValue(*field, exactly(*field));
        out[i] = Index{1, numberIndex(cache[i], *field, x)};
      }
    }
  }

  for (KROSIntegralMemo& memo : integrals) memo.nextRecord();
  if (nCont > 0) {
    KRONumericField* const* fields = cont->array();
    Real* out = continuous.data();
    for (long i = 0; i < nCont; ++i) {
      const KRONumericField* field = fields[i];
      if (field == nullptr) {
        out[i] = Real{0, 0.0};
      } else if (exactly(*field)) {
        out[i] = Real{field->validity(), realValue(*field, true)};
      } else {
        double x = 0.0;
        const int present = field->getRealValue(x) == 1 ? 1 : 0;
        out[i] = Real{present, x};
      }
    }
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

template <class Entry>
__attribute__((noinline)) void KROSRecordValues::renew(FieldCache<Entry>& cache, const KROHashTable& table,
                             int rangeFixed) {
  for (Entry& e : cache.entries) e = Entry{};
  cache.stamp = CacheStamp{table.serial(), table.numberOfKeys(), rangeFixed};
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

__attribute__((noinline)) long KROSRecordValues::numberIndexFromProbes(NumberCache& cache, const KRONumericField& f,
                                             unsigned long long bits, std::size_t start) {
  std::size_t room = start;  // where a new entry goes
  for (std::size_t p = 0; p < kProbes; ++p) {
    const std::size_t slot = (start + p) & (kCacheSlots - 1);
    const NumberEntry& e = cache.entries[slot];
    if (e.index == kFree) {
      room = slot;
      break;
    }
    if (e.bits == bits) return e.index;
  }
  const long index = f.getIndexValue();
  // An open range may have added the value: the entries made before stay
  // right (values are only ever added), so the stamp follows the table.
  cache.stamp.keys = f.valueTable->numberOfKeys();
  if (index != kFree) cache.entries[room] = NumberEntry{bits, index};
  return index;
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

__attribute__((noinline)) long KROSRecordValues::textIndexFromProbes(TextCache& cache, const KROCategoricalField& f,
                                           long length, unsigned long long low,
                                           unsigned long long high, std::size_t start) {
  std::size_t room = start;  // where a new entry goes
  for (std::size_t p = 0; p < kProbes; ++p) {
    const std::size_t slot = (start + p) & (kCacheSlots - 1);
    const TextEntry& e = cache.entries[slot];
    if (e.length < 0) {
      room = slot;
      break;
    }
    if (e.length == length && e.low == low && e.high == high) {
      f.cachedIndex = e.index;
      f.indexCached = 1;
      return e.index;
    }
  }
  const long index = f.KROCategoricalField::getIndexValue();
  cache.stamp.keys = f.valueTable->numberOfKeys();
  cache.entries[room] = TextEntry{low, high, length, index};
  return index;
}

double KROSIntegralMemo::integral(long slot, double x, double low, double high,
                                  const double* table) {
  if (slot < 0) return calcSimIntFast(x, low, high, table);
  const std::size_t k = static_cast<std::size_t>(slot);
  if (k >= entries.size()) entries.resize(k + 1, Entry{0, 0, 0.0, 0});
  unsigned long long lo = 0, hi = 0;
  std::memcpy(&lo, &low, sizeof lo);
  std::memcpy(&hi, &high, sizeof hi);
  Entry& e = entries[k];
  if (e.stamp == stamp && e.low == lo && e.high == hi) return e.value;
  e = Entry{lo, hi, calcSimIntFast(x, low, high, table), stamp};
  return e.value;
}
