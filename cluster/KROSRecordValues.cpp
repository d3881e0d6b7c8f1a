#include "cluster/KROSRecordValues.h"

#include <cstring>
#include <utility>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/datamodel/KRONumericField.h"

namespace {

template <class Field>
void takeIndexes(const KROArray<Field*>* fields, std::vector<KROSRecordValues::Index>& out) {
  const long n = fields ? fields->numberOfElements() : 0;
  out.resize(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    const Field* field = fields->get(i);
    long v = -2;
    const int present = (field != nullptr && field->getIndexValue(v) == 1) ? 1 : 0;
    out[static_cast<std::size_t>(i)] = KROSRecordValues::Index{present, v};
  }
}

}  // namespace

void KROSRecordValues::reserve(long cat, long disc, long cont) {
  categorical.reserve(static_cast<std::size_t>(cat > 0 ? cat : 0));
  discreteNumeric.reserve(static_cast<std::size_t>(disc > 0 ? disc : 0));
  if (disc > 0 && stamps.size() < static_cast<std::size_t>(disc)) {
    stamps.resize(static_cast<std::size_t>(disc), CacheStamp{nullptr, -1, 0});
    cache.resize(static_cast<std::size_t>(disc) * kCacheSlots, CacheEntry{0, 0, false});
  }
  continuous.reserve(static_cast<std::size_t>(cont > 0 ? cont : 0));
  if (cont > 0 && integrals.size() < static_cast<std::size_t>(cont))
    integrals.resize(static_cast<std::size_t>(cont));
}

void KROSRecordValues::take(const KROArray<KRONumericField*>* cont,
                            const KROArray<KRONumericField*>* disc,
                            const KROArray<KROCategoricalField*>* cat) {
  takeIndexes(cat, categorical);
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
