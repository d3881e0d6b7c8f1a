// KROArray<T>: the growable array of the system.
//
// Every slot that holds no element holds the init value: the constructor
// fills all slots with it, growth fills the new slots with it, a removal
// writes it into the slot it frees. A read outside the elements returns the
// init value, so an array can be read at any index without a bound check and
// filled sparsely by position.
//
// The capacity is at least 2, only grows (by doubling) and is never shrunk.
// Slots are made with array new and default construction and then set by
// assignment, so class elements (KROString) are shared, never copied bytewise.
// An array of pointers never deletes what its elements point to: whoever
// filled it owns them. One array belongs to one thread.
#ifndef KRO_FOUNDATION_KROARRAY_H
#define KRO_FOUNDATION_KROARRAY_H

#include <limits>
#include <new>

template <class T>
class KROArray {
 public:
  // count 0; capacity max(capacity, 2), every slot set to init.
  KROArray(T init, long capacity) : count(0), capacity(capacity < 2 ? 2 : capacity),
                                     elements(nullptr), initialValue(init) {
    elements = allocate(this->capacity);
  }

  // Count and init value of other; the capacity is other's count (at least
  // 2), filled from other's first slots.
  KROArray(const KROArray<T>& other)
      : count(other.count), capacity(other.count < 2 ? 2 : other.count),
        elements(nullptr), initialValue(other.initialValue) {
    elements = allocate(capacity);
    if (other.elements != nullptr) {
      for (long i = 0; i < count; ++i) elements[i] = other.elements[i];
    }
  }

  // An array is copied only by construction.
  KROArray<T>& operator=(const KROArray<T>&) = delete;

  ~KROArray() { delete[] elements; }

  long numberOfElements() const { return count; }
  long size() const { return capacity; }
  T* array() const { return elements; }
  T initValue() const { return initialValue; }

  // Slot i for 0 <= i < count, else the init value.
  const T& operator[](long i) const {
    return (i >= 0 && i < count) ? elements[i] : initialValue;
  }
  T get(long i) const { return (i >= 0 && i < count) ? elements[i] : initialValue; }

  // Makes the capacity at least count + k, doubling it as often as needed.
  void grow(long k) {
    const long maxCapacity = std::numeric_limits<long>::max() / 2;
    if (k <= 0) return;
    if (k > maxCapacity - count) throw std::bad_alloc();  // no slot count that large
    if (count + k <= capacity) return;
    long newCapacity = capacity;
    while (newCapacity < count + k) {
      if (newCapacity > maxCapacity) throw std::bad_alloc();
      newCapacity *= 2;
    }
    T* grown = allocate(newCapacity);
    for (long i = 0; i < capacity; ++i) grown[i] = elements[i];
    delete[] elements;
    elements = grown;
    capacity = newCapacity;
  }

  // Inserts v at position i, shifting the elements from i on; past the end
  // the gap keeps the init value. A negative i does nothing.
  void addAtPosition(long i, T v) {
    if (i < 0) return;
    // Slots needed beyond the count; i - count cannot overflow, one more can.
    const long beyond = i - count;
    if (beyond >= std::numeric_limits<long>::max() / 2) throw std::bad_alloc();
    grow(beyond >= 1 ? beyond + 1 : 1);
    if (i < count) {
      for (long j = count; j > i; --j) elements[j] = elements[j - 1];
      elements[i] = v;
      ++count;
    } else {
      elements[i] = v;
      count = i + 1;
    }
  }

  void addAsLast(T v) { addAtPosition(count, v); }

  // i < 0: the init value, nothing changes. i < count: stores v and returns
  // the element it replaced. Otherwise inserts v at i and returns the init
  // value.
  T replaceAtPosition(long i, T v) {
    if (i < 0) return initialValue;
    if (i < count) {
      T old = elements[i];
      elements[i] = v;
      return old;
    }
    addAtPosition(i, v);
    return initialValue;
  }

  // Removes and returns element i; out of range: the init value, nothing
  // changes. Removing the last element also drops the trailing elements
  // that equal the init value from the count.
  T removeAtPosition(long i) {
    if (i < 0 || i >= count) return initialValue;
    T removed = elements[i];
    const bool last = (i == count - 1);
    for (long j = i; j < count - 1; ++j) elements[j] = elements[j + 1];
    elements[count - 1] = initialValue;
    if (!last) {
      --count;
    } else {
      long n = count - 1;
      while (n > 0 && elements[n - 1] == initialValue) --n;
      count = n;
    }
    return removed;
  }

  // Removes every element equal to the init value, keeping the order of the
  // others (one pass).
  void removeInitValues() {
    long kept = 0;
    for (long i = 0; i < count; ++i) {
      if (elements[i] == initialValue) continue;
      if (kept != i) elements[kept] = elements[i];
      ++kept;
    }
    for (long i = kept; i < count; ++i) elements[i] = initialValue;
    count = kept;
  }

  // Every slot takes the init value and the count falls to 0; the buffer stays.
  void removeAll() {
    for (long i = 0; i < capacity; ++i) elements[i] = initialValue;
    count = 0;
  }

  // Copies other's elements after the last element; null does nothing.
  // other may be this array.
  void append(const KROArray<T>* other) {
    if (other == nullptr) return;
    const long n = other->count;
    if (capacity - count < n) grow(n);
    for (long i = 0; i < n; ++i) elements[count + i] = other->elements[i];
    count += n;
  }

  // Index of the first element equal to v, or -1.
  long find(T v) const {
    for (long i = 0; i < count; ++i) {
      if (elements[i] == v) return i;
    }
    return -1;
  }

  // Sets the count without any check; the caller keeps it within the capacity.
  void setNumberOfElements(long n) { count = n; }
  // Stores v in slot i without a bound check and without changing the count.
  void putAtPosition(long i, T& v) { elements[i] = v; }

 private:
  T* allocate(long n) const {
    T* slots = new T[n];
    for (long i = 0; i < n; ++i) slots[i] = initialValue;
    return slots;
  }

  long count;
  long capacity;
  T* elements;
  T initialValue;
};

#endif  // KRO_FOUNDATION_KROARRAY_H
