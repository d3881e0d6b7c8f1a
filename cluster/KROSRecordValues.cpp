/*
 * Reads one record's field values into per-field arrays, remembering index lookups and similarity
 * integrals. take() sizes the room, then takeFrom() goes through the header's inline readers,
 * which try a key's home entry first. When that misses, the probe functions here search on and
 * finally ask the field. Lookup entries outlive a record, bound to the field's value table by a
 * stamp; integrals expire with each record.
 */
#include "cluster/KROSRecordValues.h"

#include <cstring>

#include "cluster/kroGaussSimilarity.h"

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
  // Cleared first, so that if an allocation below throws, the next start() sees differing counts
  // and fits again.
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
  // Must come first: takeFrom writes by index without sizing anything, and start() also makes the
  // last record's integrals stale.
  start(nCat, nDisc, nCont);
  takeFrom(0, 0, cont, disc, cat);
}

void KROSRecordValues::takeFrom(int kind, long from, const KROArray<KRONumericField*>* cont,
                                const KROArray<KRONumericField*>* disc,
                                const KROArray<KROCategoricalField*>* cat) {
  const long nCat = cat ? cat->numberOfElements() : 0;
  const long nDisc = disc ? disc->numberOfElements() : 0;
  const long nCont = cont ? cont->numberOfElements() : 0;
  // Kinds before the given one begin at their count and are skipped: kind 1, from 3 reads no
  // categorical field, discrete numeric ones from index 3 and every continuous one.
  for (long i = kind == 0 ? from : nCat; i < nCat; ++i)
    readCategorical(static_cast<std::size_t>(i), cat->array()[i]);
  for (long i = kind == 1 ? from : kind < 1 ? 0 : nDisc; i < nDisc; ++i)
    readDiscreteNumeric(static_cast<std::size_t>(i), disc->array()[i]);
  for (long i = kind == 2 ? from : 0; i < nCont; ++i)
    readContinuous(static_cast<std::size_t>(i), cont->array()[i]);
}

// The header's inline readers call this from other files too; the reads in takeFrom instantiate it
// here for both entry types.
template <class Entry>
__attribute__((noinline)) void KROSRecordValues::renew(FieldCache<Entry>& cache, const KROHashTable& table,
                             int rangeFixed) {
  for (Entry& e : cache.entries) e = Entry{};
  cache.stamp = CacheStamp{table.serial(), table.numberOfKeys(), rangeFixed};
}

__attribute__((noinline)) long KROSRecordValues::numberIndexFromProbes(NumberCache& cache, const KRONumericField& f,
                                             unsigned long long bits, std::size_t start) {
  std::size_t room = start;  // where a new entry goes
  for (std::size_t p = 0; p < kProbes; ++p) {
    const std::size_t slot = (start + p) & (kCacheSlots - 1);
    const NumberEntry& e = cache.entries[slot];
    // Entries are freed only all together in renew, so no key lies beyond a free entry. Testing
    // this before the bits keeps 0.0, whose bits are all zero, from matching an unused entry.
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
  // An index equal to the free mark would read back as an empty entry.
  if (index != kFree) cache.entries[room] = NumberEntry{bits, index};
  return index;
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
  // A negative index is kept too, since the length alone marks a free entry; textIndex reports it
  // as not present.
  cache.entries[room] = TextEntry{low, high, length, index};
  return index;
}

double KROSIntegralMemo::integral(long slot, double x, double low, double high,
                                  const double* table) {
  if (slot < 0) return calcSimIntFast(x, low, high, table);
  const std::size_t k = static_cast<std::size_t>(slot);
  // Stamp 0 makes new entries stale, since the memo's own stamp starts at 1 and counts up.
  if (k >= entries.size()) entries.resize(k + 1, Entry{0, 0, 0.0, 0});
  unsigned long long lo = 0, hi = 0;
  // Limits are compared as bits, so 0.0 and -0.0 differ, while a NaN limit can still match itself.
  std::memcpy(&lo, &low, sizeof lo);
  std::memcpy(&hi, &high, sizeof hi);
  Entry& e = entries[k];
  if (e.stamp == stamp && e.low == lo && e.high == hi) return e.value;
  e = Entry{lo, hi, calcSimIntFast(x, low, high, table), stamp};
  return e.value;
}
