#include "libdatacore/foundation/kroSort.h"

namespace {

// Swaps positions i and j of the keys and, when there are data pointers, of
// the data as well.
inline void swapAt(double* keys, void** data, int i, int j) {
    double k = keys[i];
    keys[i] = keys[j];
    keys[j] = k;
    if (data) {
        void* d = data[i];
        data[i] = data[j];
        data[j] = d;
    }
}

void insertSort(double* keys, void** data, int n) {
    for (int i = 1; i < n; ++i) {
        double key = keys[i];
        void* ptr = data ? data[i] : nullptr;
        int j = i;
        // Only a strictly greater neighbour moves: equal keys keep their order.
        while (j > 0 && keys[j - 1] > key) {
            keys[j] = keys[j - 1];
            if (data) data[j] = data[j - 1];
            --j;
        }
        keys[j] = key;
        if (data) data[j] = ptr;
    }
}

// Partitions keys[lo] .. keys[hi] (at least 11 elements) around the median
// of three and returns the final position of the pivot.
int partition(double* keys, void** data, int lo, int hi) {
    int mid = lo + (hi - lo) / 2;
    if (keys[lo] > keys[mid]) swapAt(keys, data, lo, mid);
    if (keys[lo] > keys[hi]) swapAt(keys, data, lo, hi);
    if (keys[mid] > keys[hi]) swapAt(keys, data, mid, hi);
    double pivot = keys[mid];
    swapAt(keys, data, mid, hi - 1);
    // keys[lo] <= pivot and the parked pivot at hi - 1 stop the scans.
    int i = lo;
    int j = hi - 1;
    for (;;) {
        while (keys[++i] < pivot) {
        }
        while (keys[--j] > pivot) {
        }
        if (i >= j) break;
        swapAt(keys, data, i, j);
    }
    swapAt(keys, data, i, hi - 1);
    return i;
}

void quickSort(double* keys, void** data, int lo, int hi) {
    while (hi - lo >= 10) {
        int p = partition(keys, data, lo, hi);
        // The two parts are independent, so the order in which they are
        // sorted does not change the result; recursing into the smaller one
        // bounds the depth by log2 of the length.
        if (p - lo < hi - p) {
            quickSort(keys, data, lo, p - 1);
            lo = p + 1;
        } else {
            quickSort(keys, data, p + 1, hi);
            hi = p - 1;
        }
    }
    if (hi > lo) insertSort(keys + lo, data ? data + lo : nullptr, hi - lo + 1);
}

}  // namespace

void kroSwap(double& a, double& b) {
    double t = a;
    a = b;
    b = t;
}

void kroSwap(void*& a, void*& b) {
    void* t = a;
    a = b;
    b = t;
}

void kroInsertSort(double* a, int n) { insertSort(a, nullptr, n); }

void KROSinsertSortR(double* a, int n) { insertSort(a, nullptr, n); }

void kroInsertSortKeyDataptr(double* keys, void** data, int n) { insertSort(keys, data, n); }

void kroQuickSort(double* a, int lo, int hi) { quickSort(a, nullptr, lo, hi); }

void kroQuickSortKeyDataptr(double* keys, void** data, int lo, int hi) { quickSort(keys, data, lo, hi); }
