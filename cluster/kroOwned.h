#ifndef KRO_CLUSTER_KROOWNED_H
#define KRO_CLUSTER_KROOWNED_H

// Replacing what an owning pointer member holds. The new object is made
// before the call (an allocation that fails leaves the member as it was),
// then the old one is released: a member never points to a freed object,
// also when an exception passes through.

#include <memory>

#include "libdatacore/foundation/KROArray.h"

// slot = fresh; the object slot held before is deleted.
template <class T>
void kroReplace(T*& slot, T* fresh) {
  T* old = slot;
  slot = fresh;
  delete old;
}

// The same for a text made with new[].
inline void kroReplaceText(char*& slot, char* fresh) {
  char* old = slot;
  slot = fresh;
  delete[] old;
}

// Appends an object to an array that owns its elements; when making room
// fails the object is released, not lost.
template <class T>
void kroAppend(KROArray<T*>& array, std::unique_ptr<T> item) {
  array.grow(1);
  array.addAsLast(item.release());
}

// Stores an object at position i of such an array (growing it, positions
// between null) and deletes the one it replaces.
template <class T>
void kroPut(KROArray<T*>& array, long i, std::unique_ptr<T> item) {
  if (i < 0) return;
  if (i >= array.numberOfElements()) array.grow(i + 1 - array.numberOfElements());
  delete array.replaceAtPosition(i, item.release());
}

#endif  // KRO_CLUSTER_KROOWNED_H
