#ifndef KRO_FOUNDATION_KROSORT_H
#define KRO_FOUNDATION_KROSORT_H

// In-place ascending sorts of arrays of reals, optionally moving a parallel
// array of data pointers along with the keys. The functions allocate nothing
// and work only on the caller's arrays.

void kroSwap(double& a, double& b);
void kroSwap(void*& a, void*& b);

// Stable insertion sort of a[0] .. a[n - 1]; nothing for n < 2.
void kroInsertSort(double* a, int n);
// Another exported name for kroInsertSort.
void KROSinsertSortR(double* a, int n);
// As kroInsertSort, moving data[i] together with keys[i].
void kroInsertSortKeyDataptr(double* keys, void** data, int n);

// Quicksort of a[lo] .. a[hi], both inclusive (a whole array: lo 0, hi n - 1).
// Median-of-three pivot, segments of at most 10 elements by insertion sort.
// Not stable. The smaller part of each partition is sorted by recursion and
// the larger one by iteration, so the stack depth stays below log2(n) on any
// input; adversarial input can still take quadratic time.
void kroQuickSort(double* a, int lo, int hi);
// As kroQuickSort, moving data[i] together with keys[i].
void kroQuickSortKeyDataptr(double* keys, void** data, int lo, int hi);

#endif
