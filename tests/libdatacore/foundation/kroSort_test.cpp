#include "libdatacore/foundation/kroSort.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The plain form of the quicksort: recursion into the left part, iteration
// over the right one. The library's form must produce exactly this order;
// the depth counter shows how deep this form would recurse.
struct Reference {
    std::vector<double>& k;
    std::vector<void*>& d;
    int depth = 0, maxDepth = 0;

    void swp(int i, int j) {
        std::swap(k[i], k[j]);
        std::swap(d[i], d[j]);
    }
    void sort(int lo, int hi) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        while (hi - lo >= 10) {
            int mid = (lo + hi) / 2;
            if (k[lo] > k[mid]) swp(lo, mid);
            if (k[lo] > k[hi]) swp(lo, hi);
            if (k[mid] > k[hi]) swp(mid, hi);
            double pivot = k[mid];
            swp(mid, hi - 1);
            int i = lo, j = hi - 1;
            for (;;) {
                while (k[++i] < pivot) {
                }
                while (k[--j] > pivot) {
                }
                if (i >= j) break;
                swp(i, j);
            }
            swp(i, hi - 1);
            sort(lo, i - 1);
            lo = i + 1;
        }
        for (int i = lo + 1; i <= hi; ++i) {
            double key = k[i];
            void* p = d[i];
            int j = i;
            while (j > lo && k[j - 1] > key) {
                k[j] = k[j - 1];
                d[j] = d[j - 1];
                --j;
            }
            k[j] = key;
            d[j] = p;
        }
        --depth;
    }
};

void* ptr(std::intptr_t i) { return reinterpret_cast<void*>(i); }

std::vector<void*> identity(size_t n) {
    std::vector<void*> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = ptr(static_cast<std::intptr_t>(i));
    return d;
}

// An input on which the plain form keeps its left part large at every
// partition: the comparison adversary (values decided lazily while the
// algorithm runs) with not-yet-decided values below every decided one, so
// the pivot is always frozen large and most elements land on its left.
std::vector<double> adversary(int n) {
    const int gas = -1;
    std::vector<int> val(n, gas);
    int nextSolid = n;
    int candidate = -1;
    std::vector<int> a(n);
    for (int i = 0; i < n; ++i) a[i] = i;
    auto cmp = [&](int x, int y) {
        if (val[x] == gas && val[y] == gas) val[x == candidate ? x : y] = --nextSolid;
        if (val[x] == gas)
            candidate = x;
        else if (val[y] == gas)
            candidate = y;
        return val[x] - val[y];
    };
    auto gt = [&](int x, int y) { return cmp(x, y) > 0; };
    auto lt = [&](int x, int y) { return cmp(x, y) < 0; };
    std::vector<std::pair<int, int>> todo{{0, n - 1}};
    while (!todo.empty()) {
        auto [lo, hi] = todo.back();
        todo.pop_back();
        while (hi - lo >= 10) {
            int mid = (lo + hi) / 2;
            if (gt(a[lo], a[mid])) std::swap(a[lo], a[mid]);
            if (gt(a[lo], a[hi])) std::swap(a[lo], a[hi]);
            if (gt(a[mid], a[hi])) std::swap(a[mid], a[hi]);
            int pivot = a[mid];
            std::swap(a[mid], a[hi - 1]);
            int i = lo, j = hi - 1;
            for (;;) {
                while (lt(a[++i], pivot)) {
                }
                while (gt(a[--j], pivot)) {
                }
                if (i >= j) break;
                std::swap(a[i], a[j]);
            }
            std::swap(a[i], a[hi - 1]);
            todo.push_back({lo, i - 1});
            lo = i + 1;
        }
    }
    std::vector<double> keys(n);
    for (int i = 0; i < n; ++i) keys[i] = val[i] == gas ? 0.0 : val[i];
    return keys;
}

struct SortJob {
    double* keys;
    void** data;
    int n;
};

void* runSort(void* arg) {
    auto* job = static_cast<SortJob*>(arg);
    kroQuickSortKeyDataptr(job->keys, job->data, 0, job->n - 1);
    return nullptr;
}

// Runs the sort on a thread with a 64 KB stack: the plain form overflows it
// on the adversarial input below (depth in the thousands), a sort whose depth
// is logarithmic does not.
void sortOnSmallStack(std::vector<double>& keys, std::vector<void*>& data) {
    SortJob job{keys.data(), data.data(), static_cast<int>(keys.size())};
    pthread_attr_t attr;
    ASSERT_EQ(0, pthread_attr_init(&attr));
    ASSERT_EQ(0, pthread_attr_setstacksize(&attr, 64 * 1024));
    pthread_t t;
    ASSERT_EQ(0, pthread_create(&t, &attr, runSort, &job));
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(KroSort, InsertSortIsStableAndCarriesPointers) {
    double keys[] = {3, 1, 2};
    void* data[] = {ptr('p'), ptr('q'), ptr('r')};
    kroInsertSortKeyDataptr(keys, data, 3);
    EXPECT_EQ((std::vector<double>{1, 2, 3}), std::vector<double>(keys, keys + 3));
    EXPECT_EQ((std::vector<void*>{ptr('q'), ptr('r'), ptr('p')}), std::vector<void*>(data, data + 3));

    double eq[] = {2, 1, 2, 1, 2};
    void* ed[] = {ptr(0), ptr(1), ptr(2), ptr(3), ptr(4)};
    kroInsertSortKeyDataptr(eq, ed, 5);
    EXPECT_EQ((std::vector<void*>{ptr(1), ptr(3), ptr(0), ptr(2), ptr(4)}), std::vector<void*>(ed, ed + 5));

    double b[] = {5, 4, 3, 2, 1};
    kroInsertSort(b, 0);
    kroInsertSort(b, 1);
    EXPECT_EQ(5, b[0]);
    KROSinsertSortR(b, 5);
    EXPECT_TRUE(std::is_sorted(b, b + 5));
}

TEST(KroSort, QuickSortEmptyAndSingleRangesChangeNothing) {
    double a[] = {4, 3, 2, 1};
    kroQuickSort(a, 0, -1);
    kroQuickSort(a, 3, 3);
    EXPECT_EQ((std::vector<double>{4, 3, 2, 1}), std::vector<double>(a, a + 4));
    // Only the given range is sorted.
    kroQuickSort(a, 1, 2);
    EXPECT_EQ((std::vector<double>{4, 2, 3, 1}), std::vector<double>(a, a + 4));
}

// The order of keys and pointers equals that of the plain form, equal keys
// included, for lengths around the insertion-sort cut-off and beyond.
TEST(KroSort, QuickSortProducesThePlainFormsOrder) {
    std::mt19937 gen(7);
    for (int n : {2, 10, 11, 12, 50, 1000, 5000}) {
        for (int range : {3, 1000000}) {
            std::uniform_int_distribution<int> dist(0, range);
            std::vector<double> keys(n);
            for (auto& k : keys) k = dist(gen);
            std::vector<double> refKeys = keys;
            std::vector<void*> data = identity(n), refData = identity(n);
            Reference ref{refKeys, refData};
            ref.sort(0, n - 1);
            kroQuickSortKeyDataptr(keys.data(), data.data(), 0, n - 1);
            EXPECT_EQ(refKeys, keys) << n << " " << range;
            EXPECT_EQ(refData, data) << n << " " << range;
            std::vector<double> plain = refKeys;
            std::shuffle(plain.begin(), plain.end(), gen);
            kroQuickSort(plain.data(), 0, n - 1);
            EXPECT_EQ(refKeys, plain);
        }
    }
}

TEST(KroSort, QuickSortOfSortedReverseAndNaNInputs) {
    std::vector<double> up(1000), down(1000);
    for (int i = 0; i < 1000; ++i) up[i] = i, down[i] = 1000 - i;
    kroQuickSort(up.data(), 0, 999);
    kroQuickSort(down.data(), 0, 999);
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    EXPECT_TRUE(std::is_sorted(down.begin(), down.end()));

    // NaNs give an arbitrary order but no read outside the range (the
    // sanitizer build watches the guards' neighbours).
    std::vector<double> withNaN(200);
    for (int i = 0; i < 200; ++i) withNaN[i] = i % 7 == 0 ? NAN : 200 - i;
    kroQuickSort(withNaN.data(), 0, 199);
    EXPECT_EQ(29, std::count_if(withNaN.begin(), withNaN.end(), [](double x) { return std::isnan(x); }));
}

TEST(KroSort, AdversarialInputKeepsTheStackShallow) {
    const int n = 20000;
    std::vector<double> keys = adversary(n);

    std::vector<double> refKeys = keys;
    std::vector<void*> refData = identity(n);
    Reference ref{refKeys, refData};
    ref.sort(0, n - 1);
    ASSERT_GT(ref.maxDepth, n / 10) << "the input no longer defeats the plain form";

    std::vector<void*> data = identity(n);
    sortOnSmallStack(keys, data);
    EXPECT_EQ(refKeys, keys);
    EXPECT_EQ(refData, data);
}

}  // namespace
