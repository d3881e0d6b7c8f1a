/*
 * Collects records, sorts them by one or two keys and hands them back in order; beside that it
 * gathers the values of chosen numeric fields for quantiles, minima and maxima. memoRecord puts
 * the whole record into recordBuffer and only its key with the slot number into keyArray, so
 * sorting moves small key records and getNextFromBuffer follows the slots. The key's type is
 * chosen at run time by keyKind and fixed in keyArrayKind_ when allocateBuffer makes the array;
 * withKeyArray leads back to the typed code. The calls run in this order: keys and value fields,
 * allocateBuffer, memoRecord for each record, completeSort, then reading and queries.
 */
#include "libdatacore/dataaccess/KROSortFilter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KRORecordBuffer.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

// Room reserved at first for key records and values; the arrays double from
// there, so an input that announces far more records than it holds costs
// nothing.
constexpr long kInitialRoom = 65536;

// ---- Order of keys --------------------------------------------------------
// Texts compare as unsigned bytes. Real keys are never NaN (memoRecord
// drops them), so every order here is a strict weak order.

inline bool keyLess(double a, double b) { return a < b; }
// Compares the characters, not the pointers. The keys hold borrowed pointers to the texts, which
// therefore have to stay in place as long as the key array is used.
inline bool keyLess(const char* a, const char* b) { return std::strcmp(a, b) < 0; }
// The second part decides only between equal first parts: (1, 9) comes before (2, 0), and (2, 0)
// before (2, 5).
inline bool keyLess(const KROSortRRPair& a, const KROSortRRPair& b) {
  return a.r1 < b.r1 || (a.r1 == b.r1 && a.r2 < b.r2);
}
inline bool keyLess(const KROSortRSPair& a, const KROSortRSPair& b) {
  return a.r < b.r || (a.r == b.r && std::strcmp(a.s, b.s) < 0);
}
inline bool keyLess(const KROSortSRPair& a, const KROSortSRPair& b) {
  const int c = std::strcmp(a.s, b.s);
  return c < 0 || (c == 0 && a.r < b.r);
}
inline bool keyLess(const KROSortSSPair& a, const KROSortSSPair& b) {
  const int c = std::strcmp(a.s1, b.s1);
  return c < 0 || (c == 0 && std::strcmp(a.s2, b.s2) < 0);
}

// Compares keys only and ignores the slot, so records with equal keys count as equivalent and
// quickSort may leave them in any order.
template <class T>
struct RecordLess {
  bool operator()(const KROSortTIPair<T>& a, const KROSortTIPair<T>& b) const {
    return keyLess(a.key, b.key);
  }
};

// ---- One quicksort for key records and reals ------------------------------

template <class E, class Less>
void insertionSort(E* a, long n, Less less) {
  for (long i = 1; i < n; ++i) {
    // Works on a copy because the shifting below overwrites a[i]. Sorting 3, 1, 2 first shifts the
    // 3 for the 1, then shifts it again for the 2.
    E x = a[i];
    long j = i;
    while (j > 0 && less(x, a[j - 1])) {  // only strictly greater ones move
      a[j] = a[j - 1];
      --j;
    }
    a[j] = x;
  }
}

// Partitions a[lo] .. a[hi] (at least 11 elements) around the median of
// three; the final place of the pivot.
template <class E, class Less>
long partition(E* a, long lo, long hi, Less less) {
  // After these three exchanges a[lo], a[mid] and a[hi] are in order, so the middle one is the
  // median and a[hi] already lies on the right side of it.
  const long mid = lo + (hi - lo) / 2;
  if (less(a[mid], a[lo])) std::swap(a[lo], a[mid]);
  if (less(a[hi], a[lo])) std::swap(a[lo], a[hi]);
  if (less(a[hi], a[mid])) std::swap(a[mid], a[hi]);
  // A copy is needed, since the element itself is parked at hi - 1 and others move through its old
  // place.
  const E pivot = a[mid];
  std::swap(a[mid], a[hi - 1]);
  // a[lo] (not greater) and the parked pivot stop the two scans.
  long i = lo;
  long j = hi - 1;
  for (;;) {
    // Both scans have no bounds check and rely on less being a strict weak order. They also stop
    // at elements equal to the pivot: with 11 equal keys i and j meet in the middle and the pivot
    // lands at index 5, so duplicates split evenly instead of peeling off one at a time.
    while (less(a[++i], pivot)) {
    }
    while (less(pivot, a[--j])) {
    }
    if (i >= j) break;
    std::swap(a[i], a[j]);
  }
  // a[i] is the first element not less than the pivot, so it may go to the right end while the
  // pivot takes its final place.
  std::swap(a[i], a[hi - 1]);
  return i;
}

// Sorts a[lo] to a[hi], both included. One part is sorted by recursion and the loop goes on with
// the other; stretches of at most 10 elements are left to insertionSort, which also guarantees
// partition the size it needs.
template <class E, class Less>
void quickSort(E* a, long lo, long hi, int depth, Less less) {
  while (hi - lo >= 10) {
    if (depth <= 0) {
      // Partitions that keep going badly: a heap sort bounds the work.
      std::make_heap(a + lo, a + hi + 1, less);
      std::sort_heap(a + lo, a + hi + 1, less);
      return;
    }
    // Lowered before the recursion, so both parts inherit the smaller allowance and a run of
    // lopsided partitions reaches the heap sort on either path.
    --depth;
    const long p = partition(a, lo, hi, less);
    // Recursion into the smaller part keeps the stack below log2 n.
    if (p - lo < hi - p) {
      quickSort(a, lo, p - 1, depth, less);
      lo = p + 1;
    } else {
      quickSort(a, p + 1, hi, depth, less);
      hi = p - 1;
    }
  }
  if (hi > lo) insertionSort(a + lo, hi - lo + 1, less);
}

// Twice the whole part of log2 n: 1000 elements allow 2 x 9 = 18 levels of partitioning before
// quickSort turns to the heap sort.
int depthLimit(long n) {
  int log2n = 0;
  while (n > 1) {
    n >>= 1;
    ++log2n;
  }
  return 2 * log2n;
}

// ceil(1.02 n) in doubles, within the range of a long.
long capacityFor(long n) {
  // Leaves 2 percent of room above the announced count: 10 records give 10.2 and so 11 slots.
  const double c = std::ceil(1.02 * static_cast<double>(n));
  // LONG_MAX as a double can round up to a value just beyond a long, so equality has to be caught
  // too before the conversion.
  return c >= static_cast<double>(LONG_MAX) ? LONG_MAX : static_cast<long>(c);
}

// An unclassified field is sorted by its real value as well. Each other type that does not map to
// real data is treated as text.
bool isRealKey(const KROField* field) {
  return KROGeneralField::fieldTypeToDataType(field->fieldType) == KRO_DATA_REAL ||
         field->fieldType == KRO_FIELD_UNCLASSIFIED;
}

// Missing values and NaN both give false here, which is what keeps NaN out of the key records and
// value arrays; the sort depends on that.
bool readReal(const KROField* field, double& x) {
  return field != nullptr && field->getRealValue(x) && !std::isnan(x);
}

// The text of the current stable index; false when the value is missing or
// has no text.
bool readText(KROCategoricalField* field, const char*& text) {
  if (field == nullptr || !field->validity()) return false;
  // The stable index is looked up afresh for each record, and text receives the pointer from the
  // table, not a copy of the characters.
  const long s = field->getStableIndex();
  if (s < 0 || field->stableTable == nullptr) return false;
  text = field->stableTable->originalSafe(s);
  return text != nullptr;
}

// Null for a real key and also for a field that is not categorical. With a null text field
// readText fails for each record, so memoRecord stores none of them.
KROCategoricalField* asText(const KROField* field) {
  if (field == nullptr || isRealKey(field)) return nullptr;
  // The key fields are a record source's own: their stable tables grow as
  // texts come.
  return dynamic_cast<KROCategoricalField*>(const_cast<KROField*>(field));
}

template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

}  // namespace

// ---- Key records ------------------------------------------------------------

template <class T>
KROSortTIArray<T>::KROSortTIArray(long room, long expectedCount)
    : elements(nullptr), capacity(room < 0 ? 0 : room), count(0), expected(expectedCount) {
  static_assert(std::is_trivially_copyable<KROSortTIPair<T>>::value, "moved by realloc");
  if (capacity > 0) {
    // The memory is raw and no constructors run, which the assertion above permits. add writes an
    // element before count includes it, so entries from count on must not be read.
    elements = static_cast<KROSortTIPair<T>*>(std::malloc(sizeof(KROSortTIPair<T>) * capacity));
    if (elements == nullptr) throw std::bad_alloc();
  }
}

template <class T>
KROSortTIArray<T>::~KROSortTIArray() {
  std::free(elements);
}

template <class T>
void KROSortTIArray<T>::add(const T& key, long slot) {
  if (count == capacity) {
    const long most = static_cast<long>(LONG_MAX / sizeof(KROSortTIPair<T>));
    if (capacity >= most) throw std::bad_alloc();
    // Capacity doubles, starting from 16 and never past what a long can express in bytes.
    long grown = capacity < 16 ? 16 : (capacity > most / 2 ? most : capacity * 2);
    // Stops at the announced count when it lies within the next doubling: with a capacity of 65536
    // and an expected count of 102000 the array grows to 102000, not 131072.
    if (expected > capacity && expected < grown) grown = expected;
    // realloc moves a large block by remapping it, without a second copy.
    void* more = std::realloc(elements, sizeof(KROSortTIPair<T>) * grown);
    // elements is replaced only after this check, because a failed realloc leaves the old block
    // valid and still owned by the array.
    if (more == nullptr) throw std::bad_alloc();
    elements = static_cast<KROSortTIPair<T>*>(more);
    capacity = grown;
  }
  elements[count].key = key;
  elements[count].slot = slot;
  ++count;
}

template <class T>
void KROSswapTI(KROSortTIPair<T>& a, KROSortTIPair<T>& b) {
  std::swap(a, b);
}

template <class T>
void KROSinsertSortTI(KROSortTIPair<T>* records, long n) {
  insertionSort(records, n, RecordLess<T>());
}

template <class T>
void KROSquickSortTI(KROSortTIPair<T>* records, long lo, long hi) {
  // hi is the last index, not the count, so an empty array arrives as hi = -1 and returns here.
  if (records == nullptr || hi <= lo) return;
  quickSort(records, lo, hi, depthLimit(hi - lo + 1), RecordLess<T>());
}

// The template bodies are in this source file, so each key type other code uses must be
// instantiated here. A new type also needs a keyLess, a readKey, a kind and its cases in
// withKeyArray and allocateBuffer.
#define KRO_SORT_INSTANTIATE(T)                                   \
  template class KROSortTIArray<T>;                               \
  template void KROSswapTI<T>(KROSortTIPair<T>&, KROSortTIPair<T>&); \
  template void KROSinsertSortTI<T>(KROSortTIPair<T>*, long);     \
  template void KROSquickSortTI<T>(KROSortTIPair<T>*, long, long);
KRO_SORT_INSTANTIATE(double)
KRO_SORT_INSTANTIATE(KROSortSVal)
KRO_SORT_INSTANTIATE(KROSortRRPair)
KRO_SORT_INSTANTIATE(KROSortRSPair)
KRO_SORT_INSTANTIATE(KROSortSRPair)
KRO_SORT_INSTANTIATE(KROSortSSPair)
#undef KRO_SORT_INSTANTIATE

void KROSanySortAR(KROArray<double>* values) {
  if (values == nullptr || values->numberOfElements() < 2) return;
  const long n = values->numberOfElements();
  // Sorts ascending in place. The values must not contain NaN, which would break the order
  // partition relies on; memoRecord sees to that for the value arrays.
  quickSort(values->array(), 0, n - 1, depthLimit(n), [](double a, double b) { return a < b; });
}

// ---- Keys of the current record ----------------------------------------------

template <>
bool KROSortFilter::readKey<double>(double& key) const {
  // Each readKey returns false when a part of its key is missing, and memoRecord then leaves the
  // record out of the sort. A failed pair may be half filled, so the key is used only after true.
  return readReal(firstKey, key);
}
template <>
bool KROSortFilter::readKey<KROSortSVal>(KROSortSVal& key) const {
  return readText(firstText_, key);
}
template <>
bool KROSortFilter::readKey<KROSortRRPair>(KROSortRRPair& key) const {
  return readReal(firstKey, key.r1) && readReal(secondKey, key.r2);
}
template <>
bool KROSortFilter::readKey<KROSortRSPair>(KROSortRSPair& key) const {
  return readReal(firstKey, key.r) && readText(secondText_, key.s);
}
template <>
bool KROSortFilter::readKey<KROSortSRPair>(KROSortSRPair& key) const {
  return readText(firstText_, key.s) && readReal(secondKey, key.r);
}
template <>
bool KROSortFilter::readKey<KROSortSSPair>(KROSortSSPair& key) const {
  return readText(firstText_, key.s1) && readText(secondText_, key.s2);
}

// Calls fn with the key array in its real type, or not at all when there is none. The type follows
// keyArrayKind_ and not keyKind, because a later setSortKey may change keyKind while the old array
// still exists.
template <class Fn>
void KROSortFilter::withKeyArray(Fn&& fn) {
  if (keyArray == nullptr) return;
  switch (keyArrayKind_) {
    case cvKindR: fn(*static_cast<KROSortTIArray<double>*>(keyArray)); break;
    case cvKindS: fn(*static_cast<KROSortTIArray<KROSortSVal>*>(keyArray)); break;
    case cvKindRR: fn(*static_cast<KROSortTIArray<KROSortRRPair>*>(keyArray)); break;
    case cvKindRS: fn(*static_cast<KROSortTIArray<KROSortRSPair>*>(keyArray)); break;
    case cvKindSR: fn(*static_cast<KROSortTIArray<KROSortSRPair>*>(keyArray)); break;
    default: fn(*static_cast<KROSortTIArray<KROSortSSPair>*>(keyArray)); break;
  }
}

// ---- The sorting core ---------------------------------------------------------

KROSortFilter::~KROSortFilter() {
  // The record buffer goes before the lists, because it was made over recordFields. The lists are
  // owned; the fields in them are not deleted.
  deallocateBuffer();
  delete valueFields;
  delete recordFields;
}

void KROSortFilter::setSortKey(const KROField* field, OrderDirection direction) {
  firstKey = field;
  firstAscending = direction == cvAscending ? 1 : 0;
  firstText_ = asText(field);
  // Setting the first key drops the second one, so setSortKey2 has to be called after setSortKey.
  secondKey = nullptr;
  secondText_ = nullptr;
  keyKind = field == nullptr || isRealKey(field) ? cvKindR : cvKindS;
}

// Does nothing without a first key. The direction is not used: the pair is ordered as one key, and
// firstAscending decides which way it is read. A null field returns to sorting by the first key
// alone.
void KROSortFilter::setSortKey2(const KROField* field, OrderDirection) {
  if (firstKey == nullptr) return;
  secondKey = field;
  secondText_ = asText(field);
  const bool firstReal = isRealKey(firstKey);
  if (field == nullptr) {
    keyKind = firstReal ? cvKindR : cvKindS;
  } else if (isRealKey(field)) {
    keyKind = firstReal ? cvKindRR : cvKindSR;
  } else {
    keyKind = firstReal ? cvKindRS : cvKindSS;
  }
}

void KROSortFilter::setSortValueFields(const KROArray<KRONumericField*>* fields) {
  auto* copy = new KROArray<const KRONumericField*>(nullptr, countOf(fields));
  for (long i = 0; i < countOf(fields); ++i) copy->addAsLast(fields->get(i));
  // The value arrays run parallel to the old list and cannot outlive it. allocateBuffer has to
  // make new ones before memoRecord gathers values again.
  deleteValueArrays();
  delete valueFields;
  valueFields = copy;
  valuesSorted = 0;
}

void KROSortFilter::setSortValueFields(const KROArray<const KRONumericField*>* fields) {
  // Copies before the old list is deleted, so the filter's own list may be passed in. Here null
  // means no list at all, whereas the other overload makes an empty one.
  auto* copy = fields != nullptr ? new KROArray<const KRONumericField*>(*fields) : nullptr;
  deleteValueArrays();
  delete valueFields;
  valueFields = copy;
  valuesSorted = 0;
}

// Takes the announced number of records, which may be too low, since both the key array and the
// buffer can grow. A negative count changes nothing and still returns 0.
short KROSortFilter::allocateBuffer(long n) {
  if (n < 0) return 0;
  const long c = capacityFor(n);
  const long room = std::min(c, kInitialRoom);
  bufferError_ = 0;
  if (firstKey != nullptr) {
    deleteKeyArray();
    // Fixes the element type for the lifetime of this array; each later access through
    // withKeyArray depends on it matching the array made below.
    keyArrayKind_ = keyKind;
    switch (keyArrayKind_) {
      case cvKindR: keyArray = new KROSortTIArray<double>(room, c); break;
      case cvKindS: keyArray = new KROSortTIArray<KROSortSVal>(room, c); break;
      case cvKindRR: keyArray = new KROSortTIArray<KROSortRRPair>(room, c); break;
      case cvKindRS: keyArray = new KROSortTIArray<KROSortRSPair>(room, c); break;
      case cvKindSR: keyArray = new KROSortTIArray<KROSortSRPair>(room, c); break;
      default: keyArray = new KROSortTIArray<KROSortSSPair>(room, c); break;
    }
    if (recordBuffer == nullptr) {
      recordBuffer = new KRORecordBuffer(recordFields, c);
      recordBuffer->setTempSpaceDirectory(KROMiningParameters::pcvTempDirectory);
      const short rc = recordBuffer->open();
      if (rc < 0) {
        // With no buffer left behind, memoRecord reports an error instead of writing into one that
        // never opened.
        delete recordBuffer;
        recordBuffer = nullptr;
        bufferError_ = 1;
        return rc;
      }
    }
  }
  if (valueFields != nullptr) {
    deleteValueArrays();
    const long nFields = valueFields->numberOfElements();
    valueArrays = new KROArray<KROArray<double>*>(nullptr, nFields);
    for (long i = 0; i < nFields; ++i) valueArrays->addAsLast(new KROArray<double>(0.0, room));
  }
  keysSorted = 0;
  valuesSorted = 0;
  return 0;
}

// Frees what was collected but keeps the keys and the value fields, so allocateBuffer can follow
// directly.
void KROSortFilter::deallocateBuffer() {
  delete recordBuffer;
  recordBuffer = nullptr;
  deleteKeyArray();
  deleteValueArrays();
  keysSorted = 0;
  valuesSorted = 0;
  cursor = 0;
  recordsStored = 0;
  bufferError_ = 0;
}

// Empties everything for another collection while the key array, the record buffer and the value
// arrays stay allocated, so no new allocateBuffer is needed.
void KROSortFilter::forgetCollected() {
  withKeyArray([](auto& keys) { keys.count = 0; });
  if (recordBuffer != nullptr) recordBuffer->clearData();
  for (long i = 0; i < countOf(valueArrays); ++i) valueArrays->get(i)->removeAll();
  recordsStored = 0;
  cursor = 0;
  keysSorted = 0;
  valuesSorted = 0;
  bufferError_ = 0;
}

void KROSortFilter::deleteKeyArray() {
  // Deleting through the typed reference runs the right destructor, which frees the elements.
  withKeyArray([](auto& keys) { delete &keys; });
  keyArray = nullptr;
}

void KROSortFilter::deleteValueArrays() {
  if (valueArrays == nullptr) return;
  for (long i = 0; i < valueArrays->numberOfElements(); ++i) delete valueArrays->get(i);
  delete valueArrays;
  valueArrays = nullptr;
}

short KROSortFilter::storeCurrent() {
  if (recordsStored >= recordBuffer->capacity) {
    // More records than announced: the buffer grows by its own capacity
    // (at least kInitialRoom slots), never past a long.
    const long have = recordBuffer->capacity;
    const long more = std::max(have, kInitialRoom);
    // A capacity of 0 grows to 65536 and one of 100000 to 200000.
    const long raised = have > LONG_MAX - more ? LONG_MAX : have + more;
    // Reached only when the capacity can no longer grow past the number of stored records.
    if (raised <= recordsStored) return -2;
    const short rc = recordBuffer->raiseCapacity(raised);
    if (rc < 0) return rc;
  }
  // The next free slot is the number of records stored so far; memoRecord raises it only after
  // success.
  return recordBuffer->storeRecord(recordsStored, recordFields);
}

short KROSortFilter::memoRecord() {
  if (firstKey != nullptr) {
    if (keyArray == nullptr || recordBuffer == nullptr) {
      bufferError_ = 1;
      return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2207);
    }
    short rc = 0;
    withKeyArray([&](auto& keys) {
      decltype(keys.elements->key) key;
      // Reading the key before storing means a dropped record takes up no slot, and the number of
      // keys stays equal to recordsStored.
      if (!readKey(key)) return;  // a record with a missing key is dropped
      rc = storeCurrent();
      if (rc < 0) return;
      // The key is added with the slot just written, before the count moves on to the next one.
      keys.add(key, recordsStored);
      ++recordsStored;
    });
    if (rc < 0) {
      bufferError_ = 1;
      return rc;
    }
  }
  // Runs for records dropped for a missing key too, so the statistics cover them. Missing values
  // are skipped field by field, so the arrays can differ in length and an index in one says
  // nothing about another.
  if (valueArrays != nullptr) {
    const long n = std::min(valueFields->numberOfElements(), valueArrays->numberOfElements());
    for (long i = 0; i < n; ++i) {
      double x = 0.0;
      if (readReal(valueFields->get(i), x)) valueArrays->get(i)->addAsLast(x);
    }
  }
  return 0;
}

void KROSortFilter::sortRecValues() {
  if (firstKey != nullptr && keyArray != nullptr && !keysSorted) {
    withKeyArray([this](auto& keys) {
      // Sorts ascending whatever the direction; a descending order is the same array read from the
      // end.
      KROSquickSortTI(keys.elements, 0, keys.count - 1);
      // Records that went to page files are regrouped in key order, so that
      // they are read back a block at a time instead of one read each.
      if (recordBuffer != nullptr && keys.count > 0 && keys.count == recordsStored &&
          recordBuffer->regroup(keys.count, &keys.elements[0].slot, sizeof *keys.elements) < 0)
        bufferError_ = 1;
    });
    // Without records a descending cursor starts at -1 and an ascending one at 0, and
    // getNextFromBuffer takes both as the end.
    cursor = firstAscending ? 0 : recordsStored - 1;
  }
  // Set even when there is no key, so that sortIsComplete does not wait for a sort that has
  // nothing to do.
  keysSorted = 1;
}

void KROSortFilter::sortValues() {
  if (valueArrays != nullptr && !valuesSorted) {
    for (long i = 0; i < valueArrays->numberOfElements(); ++i) KROSanySortAR(valueArrays->get(i));
  }
  valuesSorted = 1;
}

void KROSortFilter::completeSort() {
  sortRecValues();
  sortValues();
}

int KROSortFilter::sortIsComplete() const { return keysSorted && valuesSorted ? 1 : 0; }

// Goes back to the first record of the order without sorting again, so the sorted records can be
// read once more.
void KROSortFilter::initCursorOnBuffer() {
  if (firstKey != nullptr) cursor = firstAscending ? 0 : recordsStored - 1;
}

// Translates a position in key order into a slot of the record buffer; -1 when the position is
// outside or there is no key array.
long KROSortFilter::slotAt(long position) {
  long slot = -1;
  withKeyArray([&](auto& keys) {
    if (position >= 0 && position < keys.count) slot = keys.elements[position].slot;
  });
  return slot;
}

// Puts the next record into recordFields and returns 1. A return of 0 means the end or a failure,
// and only bufferError_ tells them apart; once it is set, each further call returns 0.
int KROSortFilter::getNextFromBuffer() {
  if (recordBuffer == nullptr || bufferError_ || cursor < 0 || cursor >= recordsStored) return 0;
  const long slot = slotAt(cursor);
  if (slot < 0 || recordBuffer->retrieveRecord(slot, recordFields) < 0) {
    bufferError_ = 1;
    return 0;
  }
  // Moves only after a successful read. Descending order runs down to 0 and ends when the cursor
  // becomes -1.
  cursor += firstAscending ? 1 : -1;
  return 1;
}

// ---- Queries ------------------------------------------------------------------

long KROSortFilter::getQuantIndex(long n, double q) {
  if (n <= 0) return 0;
  const double x = q / 100.0 * static_cast<double>(n);
  if (std::isnan(x)) return 0;
  // Nearest integer, halves rounded down; compared as a real, so that no
  // value out of the range of a long is converted.
  const double k = x >= 0.0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
  if (k < 1.0) return 0;
  if (k >= static_cast<double>(n)) return n - 1;
  return static_cast<long>(k) - 1;
}

KROArray<double>* KROSortFilter::findFieldValues(const KRONumericField* field) const {
  if (valueFields == nullptr || valueArrays == nullptr || field == nullptr) return nullptr;
  // valueArrays was filled in the order of valueFields, so the position of the field in one list
  // is valid in the other.
  const long i = valueFields->find(field);
  return i >= 0 ? valueArrays->get(i) : nullptr;
}

KROArray<double>* KROSortFilter::GetQuantiles(const KRONumericField* field,
                                              const KROArray<double>* percentages) {
  // Reads by position and does not sort, so sortValues or completeSort must have run before. Null
  // means that the field is not a value field or that no arrays were made; otherwise the caller
  // receives a new array.
  const KROArray<double>* values = findFieldValues(field);
  if (values == nullptr) return nullptr;
  const long m = countOf(percentages);
  auto* out = new KROArray<double>(0.0, m);
  const long n = values->numberOfElements();
  for (long i = 0; i < m; ++i) out->addAsLast(values->get(getQuantIndex(n, percentages->get(i))));
  return out;
}

KROArray<double>* KROSortFilter::GetQuantiles(const KRONumericField* field,
                                              const KROArray<long>* percentages) {
  const KROArray<double>* values = findFieldValues(field);
  if (values == nullptr) return nullptr;
  const long m = countOf(percentages);
  auto* out = new KROArray<double>(0.0, m);
  const long n = values->numberOfElements();
  for (long i = 0; i < m; ++i) {
    out->addAsLast(values->get(getQuantIndex(n, static_cast<double>(percentages->get(i)))));
  }
  return out;
}

KROArray<double>* KROSortFilter::getMaxValues(const KRONumericField* field, long n) {
  const KROArray<double>* values = findFieldValues(field);
  if (values == nullptr) return nullptr;
  const long count = values->numberOfElements();
  const long m = n <= 0 ? 0 : std::min(n, count);
  auto* out = new KROArray<double>(0.0, m);
  // Counts down from the end of the ascending values, so the largest comes first. Asking for more
  // values than there are returns them all.
  for (long i = 0; i < m; ++i) out->addAsLast(values->get(count - 1 - i));
  return out;
}

KROArray<double>* KROSortFilter::getMinValues(const KRONumericField* field, long n) {
  const KROArray<double>* values = findFieldValues(field);
  if (values == nullptr) return nullptr;
  const long m = n <= 0 ? 0 : std::min(n, values->numberOfElements());
  auto* out = new KROArray<double>(0.0, m);
  // The smallest values in ascending order, which again requires sorted values.
  for (long i = 0; i < m; ++i) out->addAsLast(values->get(i));
  return out;
}

KROArray<double>* KROSortFilter::getQuantiles(const KROArray<long>* percentages) {
  // These quantiles are taken from the sort key itself, which works only for a single real key.
  if (firstKey == nullptr || keyKind != cvKindR) return nullptr;
  const long m = countOf(percentages);
  auto* out = new KROArray<double>(0.0, m);
  std::vector<long> p(static_cast<size_t>(m));
  for (long i = 0; i < m; ++i) p[static_cast<size_t>(i)] = percentages->get(i);
  std::vector<double> r(static_cast<size_t>(m));
  getQuantiles(m, p.data(), r.data());
  for (long i = 0; i < m; ++i) out->addAsLast(r[static_cast<size_t>(i)]);
  return out;
}

void KROSortFilter::getQuantiles(long n, long* percentages, double* results) {
  if (n <= 0 || percentages == nullptr || results == nullptr) return;
  const KROSortTIArray<double>* keys = nullptr;
  if (firstKey != nullptr && keyArray != nullptr && keyArrayKind_ == cvKindR) {
    // Unlike the queries by field, this one sorts on demand, which also places the cursor at the
    // start of the order.
    if (!keysSorted) sortRecValues();
    keys = static_cast<const KROSortTIArray<double>*>(keyArray);
  }
  for (long i = 0; i < n; ++i) {
    const long count = keys != nullptr ? keys->count : 0;
    const long at = getQuantIndex(count, static_cast<double>(percentages[i]));
    // Without keys each result is 0.0, and the index computed above is not used. Ranks count from
    // the smallest key even when the records are read in descending order.
    results[i] = count > 0 ? keys->elements[at].key : 0.0;
  }
}
