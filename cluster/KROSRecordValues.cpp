#include "cluster/KROSRecordValues.h"

#include <cstring>
#include <typeinfo>
#include <utility>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/datamodel/KRONumericField.h"

void KROSRecordValues::reserve(long cat, long disc, long cont) {
  categorical.reserve(static_cast<std::size_t>(cat > 0 ? cat : 0));
  discreteNumeric.reserve(static_cast<std::size_t>(disc > 0 ? disc : 0));
  // The entries first: the stamps' count says how many fields have room.
  if (disc > 0 && stamps.size() < static_cast<std::size_t>(disc)) {
    cache.resize(static_cast<std::size_t>(disc) * kCacheSlots, CacheEntry{0, 0, false});
    stamps.resize(static_cast<std::size_t>(disc), CacheStamp{nullptr, -1, 0});
  }
  if (cat > 0 && textStamps.size() < static_cast<std::size_t>(cat)) {
    textCache.resize(static_cast<std::size_t>(cat) * kCacheSlots, TextEntry{0, 0, 0, false});
    textStamps.resize(static_cast<std::size_t>(cat), CacheStamp{nullptr, -1, 0});
  }
  continuous.reserve(static_cast<std::size_t>(cont > 0 ? cont : 0));
  if (cont > 0 && integrals.size() < static_cast<std::size_t>(cont))
    integrals.resize(static_cast<std::size_t>(cont));
}

void KROSRecordValues::take(const KROArray<KRONumericField*>* cont,
                            const KROArray<KRONumericField*>* disc,
                            const KROArray<KROCategoricalField*>* cat) {
  takeCategorical(cat);
  takeDiscreteNumeric(disc);
  const long n = cont ? cont->numberOfElements() : 0;
  continuous.resize(static_cast<std::size_t>(n));
  if (integrals.size() < static_cast<std::size_t>(n)) integrals.resize(static_cast<std::size_t>(n));
  for (KROSIntegralMemo& memo : integrals) memo.nextRecord();
  for (long i = 0; i < n; ++i) {
    const KRONumericField* field = cont->get(i);
    double x = 0.0;
    const int present = (field != nullptr && field->getRealValue(x) == 1) ? 1 : 0;
    continuous[static_cast<std::size_t>(i)] = Real{present, x};
  }
}

void KROSRecordValues::takeCategorical(const KROArray<KROCategoricalField*>* fields) {
  const long n = fields ? fields->numberOfElements() : 0;
  categorical.resize(static_cast<std::size_t>(n));
  if (textStamps.size() < static_cast<std::size_t>(n)) reserve(n, 0, 0);
  for (long i = 0; i < n; ++i) {
    const KROCategoricalField* field = fields->get(i);
    long v = -2;
    int present = 0;
    if (field != nullptr) {
      // A text not yet indexed goes through the cache; anything else (an
      // index known, a stable index, no text or no table) is the field's.
      if (typeid(*field) == typeid(KROCategoricalField) && !field->indexCached &&
          !field->stableIndexSet && field->value != nullptr && field->valueTable != nullptr &&
          field->validity()) {
        v = cachedTextIndex(static_cast<std::size_t>(i), *field);
        present = v < 0 ? 0 : 1;
      } else {
        present = field->getIndexValue(v) == 1 ? 1 : 0;
      }
    }
    categorical[static_cast<std::size_t>(i)] = Index{present, v};
  }
}

long KROSRecordValues::cachedTextIndex(std::size_t i, const KROCategoricalField& f) {
  // The text's bytes as two words; a longer text is looked up as it is.
  const unsigned char* text = reinterpret_cast<const unsigned char*>(f.value);
  unsigned long long low = 0, high = 0;
  std::size_t length = 0;
  for (; length < 8 && text[length] != 0; ++length)
    low |= static_cast<unsigned long long>(text[length]) << (8 * length);
  if (length == 8) {
    for (; length < 16 && text[length] != 0; ++length)
      high |= static_cast<unsigned long long>(text[length]) << (8 * (length - 8));
    if (length == 16) return f.getIndexValue();
  }
  CacheStamp& stamp = textStamps[i];
  TextEntry* entries = &textCache[i * kCacheSlots];
  const long keys = f.valueTable->numberOfKeys();
  if (stamp.table != f.valueTable || stamp.keys != keys || stamp.rangeFixed != f.valueRangeFixed) {
    for (std::size_t k = 0; k < kCacheSlots; ++k) entries[k].used = false;
    stamp = CacheStamp{f.valueTable, keys, f.valueRangeFixed};
  }
  // Two ways per set: the newer entry first, the older one second.
  TextEntry* set =
      &entries[(((low ^ (high * 0xC2B2AE3D27D4EB4FULL)) * 0x9E3779B97F4A7C15ULL) >> 59) * 2];
  long index;
  if (set[0].used && set[0].low == low && set[0].high == high) {
    index = set[0].index;
  } else if (set[1].used && set[1].low == low && set[1].high == high) {
    std::swap(set[0], set[1]);
    index = set[0].index;
  } else {
    index = f.getIndexValue();
    // An open range may have added the text: the entries made before stay
    // right (values are only ever added), so the stamp follows the table.
    stamp.keys = f.valueTable->numberOfKeys();
    set[1] = set[0];
    set[0] = TextEntry{low, high, index, true};
    return index;
  }
  // What getIndexValue leaves in the field.
  f.cachedIndex = index;
  f.indexCached = 1;
  return index;
}

void KROSRecordValues::takeDiscreteNumeric(const KROArray<KRONumericField*>* fields) {
  const long n = fields ? fields->numberOfElements() : 0;
  discreteNumeric.resize(static_cast<std::size_t>(n));
  if (stamps.size() < static_cast<std::size_t>(n)) reserve(0, n, 0);
  for (long i = 0; i < n; ++i) {
    const KRONumericField* field = fields->get(i);
    Index& out = discreteNumeric[static_cast<std::size_t>(i)];
    if (field == nullptr || !field->validity()) {
      out = Index{0, -2};
      continue;
    }
    // As getIndexValue(long&): -2 without a value table.
    out = Index{1, field->valueTable == nullptr ? -2 : cachedIndex(static_cast<std::size_t>(i), *field)};
  }
}

long KROSRecordValues::cachedIndex(std::size_t i, const KRONumericField& f) {
  CacheStamp& stamp = stamps[i];
  CacheEntry* entries = &cache[i * kCacheSlots];
  const long keys = f.valueTable->numberOfKeys();
  if (stamp.table != f.valueTable || stamp.keys != keys || stamp.rangeFixed != f.valueRangeFixed) {
    for (std::size_t k = 0; k < kCacheSlots; ++k) entries[k].used = false;
    stamp = CacheStamp{f.valueTable, keys, f.valueRangeFixed};
  }
  const double x = f.getRealValue();
  unsigned long long bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  // Two ways per set: the newer entry first, the older one second.
  CacheEntry* set = &entries[((bits * 0x9E3779B97F4A7C15ULL) >> 59) * 2];
  if (set[0].used && set[0].bits == bits) return set[0].index;
  if (set[1].used && set[1].bits == bits) {
    std::swap(set[0], set[1]);
    return set[0].index;
  }
  const long index = f.getIndexValue();
  // An open range may have added the value: the entries made before stay
  // right (values are only ever added), so the stamp follows the table.
  stamp.keys = f.valueTable->numberOfKeys();
  set[1] = set[0];
  set[0] = CacheEntry{bits, index, true};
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
