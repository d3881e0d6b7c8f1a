#include "cluster/KROSScoreTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define KRO_WIDE_LOOPS 1
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "cluster/KROSContinuousNumericDistribution.h"
#include "cluster/KROSDiscreteNonNumericDistribution.h"
#include "cluster/KROSDiscreteNumericDistribution.h"
#include "cluster/KROSRecordValues.h"
#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroDiscreteScore.h"
#include "cluster/kroGaussSimilarity.h"

namespace {

template <class T>
long elements(const KROArray<T>* array) {
  return array != nullptr ? array->numberOfElements() : 0;
}

unsigned long long bitsOf(double x) {
  unsigned long long bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

double fromBits(unsigned long long bits) {
  double x = 0.0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// The set of a value's bits in a continuous field's memo, of four ways.
template <class Field>
std::size_t memoSet(const Field& f, unsigned long long bits) {
  return static_cast<std::size_t>(((bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ULL) >> 40) &
         (f.memoMask >> 2);
}

std::size_t pointIndex(const std::vector<unsigned long long>& points, double x) {
  return static_cast<std::size_t>(
      std::lower_bound(points.begin(), points.end(), bitsOf(x)) - points.begin());
}

// Room for n elements of v filled with fill, from a cache line's start on
// (v holds a line more): a memo's set of keys or entry of sums then spans
// as few lines as it can.
template <class T>
T* lineAligned(std::vector<T>& v, std::size_t n, T fill) {
  constexpr std::size_t kLine = 64;
  v.assign(n + kLine / sizeof(T), fill);
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(v.data());
  return v.data() + ((kLine - at % kLine) % kLine) / sizeof(T);
}

// For each row r (a discrete field's row of the record's value) with its
// field weight w, in order: b += w sim and a += w (sim - t (sim + dis)) for
// every segment; stride segments (a multiple of 4) side by side.
void addRows(std::size_t count, const double* const* rows, const double* weights,
             std::size_t stride, double* __restrict a, double* __restrict b) {
  for (std::size_t r = 0; r < count; ++r) {
    const double w = weights[r];
    const double* __restrict sim = rows[r];
    const double* __restrict inner = rows[r] + stride;
    for (std::size_t s = 0; s < stride; ++s) {
      b[s] = b[s] + w * sim[s];
      a[s] = a[s] + w * inner[s];
    }
  }
}

#ifdef KRO_WIDE_LOOPS
// The loops over the segments in four lanes where the processor has them:
// the same operations in the same order as the loops above, without fused
// multiply-add, so the same doubles.
// Asked once when the library is loaded; the processor's features are read
// first, as a library's initializer may run before the runtime reads them.
const bool kHaveWideLoops = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
bool gWideLoops = kHaveWideLoops;

// The key of a free entry of a continuous field's memo (the bits of a NaN);
// a value of exactly these bits is scored without the memo.
constexpr unsigned long long kMemoFree = 0x7FF8DEADBEEF0001ULL;
// A memo's credit to start with and at most: 4 a hit, -1 a miss, so that a
// new memo takes this many misses while it fills before it is passed by.
constexpr int kMemoCredit = 4096;

__attribute__((target("avx2"))) void addRowsWide(std::size_t count, const double* const* rows,
                                                 const double* weights, std::size_t stride,
                                                 double* a, double* b) {
  for (std::size_t s = 0; s < stride; s += 4) {
    __m256d va = _mm256_loadu_pd(a + s);
    __m256d vb = _mm256_loadu_pd(b + s);
    for (std::size_t r = 0; r < count; ++r) {
      const __m256d w = _mm256_broadcast_sd(weights + r);
      vb = _mm256_add_pd(vb, _mm256_mul_pd(w, _mm256_loadu_pd(rows[r] + s)));
      va = _mm256_add_pd(va, _mm256_mul_pd(w, _mm256_loadu_pd(rows[r] + stride + s)));
    }
    _mm256_storeu_pd(a + s, va);
    _mm256_storeu_pd(b + s, vb);
  }
}


// The sums over the intervals first .. end - 1 of a field's columns.
struct WideSums {
  const double* density;  // [interval * stride + segment]
  std::size_t stride;
  std::size_t first;
  std::size_t end;
  const double* integral;
  const double* w1;
  const double* p;  // I x w1 and I x w2
  const double* q;
};

// finishScore's last step for four segments: where dis is below 0.0, sim
// becomes the limit and dis 0.0. Returns sim - t (sim + dis).
__attribute__((target("avx2"), always_inline)) inline __m256d finishWide(__m256d& sim,
                                                                        __m256d dis,
                                                                        __m256d limit,
                                                                        __m256d t) {
  const __m256d over = _mm256_cmp_pd(dis, _mm256_setzero_pd(), _CMP_LT_OQ);
  sim = _mm256_blendv_pd(sim, limit, over);
  dis = _mm256_andnot_pd(over, dis);
  return _mm256_sub_pd(sim, _mm256_mul_pd(t, _mm256_add_pd(sim, dis)));
}

// The sums, finishScore and the field's terms of V x 4 segments from s on,
// the segments' sums side by side in registers.
template <int Mode, bool LessOutliers, int V>
__attribute__((target("avx2"), always_inline)) inline void addBlock(
    const WideSums& f, std::size_t s, const double* limits, const double* outliers, double w,
    double t, double* a, double* b) {
  const __m256d zero = _mm256_setzero_pd();
  __m256d sum[V], acc[V];
  for (int v = 0; v < V; ++v) sum[v] = acc[v] = zero;
  const double* column = f.density + f.first * f.stride + s;
  for (std::size_t k = f.first; k < f.end; ++k, column += f.stride) {
    if (Mode == KROS_NO_WEIGHTS) {
      const __m256d i = _mm256_broadcast_sd(f.integral + k);
      for (int v = 0; v < V; ++v)
        sum[v] = _mm256_add_pd(sum[v], _mm256_mul_pd(i, _mm256_loadu_pd(column + 4 * v)));
    } else if (Mode == KROS_PROB_WEIGHTS) {
      const __m256d i = _mm256_broadcast_sd(f.integral + k);
      const __m256d w1 = _mm256_broadcast_sd(f.w1 + k);
      for (int v = 0; v < V; ++v)
        sum[v] = _mm256_add_pd(
            sum[v], _mm256_mul_pd(_mm256_mul_pd(i, _mm256_loadu_pd(column + 4 * v)), w1));
    } else {
      const __m256d pk = _mm256_broadcast_sd(f.p + k);
      const __m256d qk = _mm256_broadcast_sd(f.q + k);
      for (int v = 0; v < V; ++v) {
        const __m256d d = _mm256_loadu_pd(column + 4 * v);
        sum[v] = _mm256_add_pd(sum[v], _mm256_mul_pd(pk, d));
        acc[v] = _mm256_add_pd(acc[v], _mm256_mul_pd(qk, d));
      }
    }
  }
  const __m256d vw = _mm256_set1_pd(w);
  const __m256d vt = _mm256_set1_pd(t);
  for (int v = 0; v < V; ++v) {
    const std::size_t at = s + 4 * static_cast<std::size_t>(v);
    // finishScore.
    const __m256d limit = _mm256_loadu_pd(limits + at);
    __m256d sim = sum[v];
    __m256d dis;
    if (Mode == KROS_INFO_WEIGHTS) {
      dis = _mm256_sub_pd(limit, acc[v]);
    } else {
      dis = _mm256_sub_pd(limit, sim);
      if (Mode == KROS_NO_WEIGHTS && LessOutliers)
        dis = _mm256_sub_pd(dis, _mm256_loadu_pd(outliers + at));
    }
    const __m256d inner = finishWide(sim, dis, limit, vt);
    // b += w sim; a += w (sim - t (sim + dis)).
    _mm256_storeu_pd(b + at, _mm256_add_pd(_mm256_loadu_pd(b + at), _mm256_mul_pd(vw, sim)));
    _mm256_storeu_pd(a + at, _mm256_add_pd(_mm256_loadu_pd(a + at), _mm256_mul_pd(vw, inner)));
  }
}

// The entries of the field table for four points, as kroGaussTableEntry
// gives them.
struct WideEntries {
  __m256d x, factor, whole, step, half, last, upper, lower, zero, signBit, all;
  __attribute__((target("avx2"))) WideEntries(double value, const double* table)
      : x(_mm256_set1_pd(value)),
        factor(_mm256_set1_pd(table[kroGaussZFactor])),
        whole(_mm256_set1_pd(table[kroGaussWholeLine])),
        step(_mm256_set1_pd(0.005)),
        half(_mm256_set1_pd(0.5)),
        last(_mm256_set1_pd(700.0)),
        upper(_mm256_set1_pd(3.5)),
        lower(_mm256_set1_pd(-3.5)),
        zero(_mm256_setzero_pd()),
        signBit(_mm256_set1_pd(-0.0)),
        all(_mm256_castsi256_pd(_mm256_set1_epi64x(-1))) {}
  __attribute__((target("avx2"), always_inline)) inline __m256d at(const double* table,
                                                                  const double* points) const {
    const __m256d z = _mm256_mul_pd(factor, _mm256_sub_pd(_mm256_loadu_pd(points), x));
    const __m256d magnitude = _mm256_andnot_pd(signBit, z);
    __m256d q = _mm256_add_pd(_mm256_div_pd(magnitude, step), half);
    q = _mm256_min_pd(q, last);  // q < 700 ? q : 700, NaN as well
    const __m256d e = _mm256_mask_i32gather_pd(zero, table, _mm256_cvttpd_epi32(q), all, 8);
    __m256d r = _mm256_blendv_pd(_mm256_sub_pd(whole, e), e, _mm256_cmp_pd(z, zero, _CMP_GT_OQ));
    r = _mm256_blendv_pd(r, whole, _mm256_cmp_pd(z, upper, _CMP_GT_OQ));
    return _mm256_and_pd(r, _mm256_cmp_pd(z, lower, _CMP_GE_OQ));
  }
};

// The continuous field's integrals for the record's value x, as
// KROSScoreTables::integrate works them out: the entries per point as
// kroGaussTableEntry gives them, an interval's integral the difference of
// its two points' entries (0.0 for NaN), into integral (and I x w1, I x w2
// into p and q under information weighting); first and end bound the
// intervals whose integral is not 0.0. false when a product of the side by
// side sums would not be finite.
template <int Mode>
__attribute__((target("avx2"), always_inline)) inline bool integrateWide(const KROSWideColumns& f, double x,
                                                   const double* table, double* integral,
                                                   double* p, double* q, std::size_t& first,
                                                   std::size_t& end) {
  const std::size_t n = f.intervals;
  const double* const points = f.points;
  const double* const w1 = f.w1;
  const double* const w2 = f.w2;
  const __m256d zero = _mm256_setzero_pd();
  const __m256d signBit = _mm256_set1_pd(-0.0);
  const __m256d infinity = _mm256_set1_pd(HUGE_VAL);
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  // Whether the products with a density of 0.0 that the columns add for a
  // slot a segment does not have are 0.0, and which intervals have an
  // integral other than 0.0.
  __m256d finite = all;
  unsigned long long nonZero = 0;
  auto keep = [&](std::size_t k, __m256d i) __attribute__((target("avx2"), always_inline)) {
    _mm256_storeu_pd(integral + k, i);
    if (Mode == KROS_INFO_WEIGHTS) {
      const __m256d pk = _mm256_mul_pd(i, _mm256_loadu_pd(w1 + k));
      const __m256d qk = _mm256_mul_pd(i, _mm256_loadu_pd(w2 + k));
      _mm256_storeu_pd(p + k, pk);
      _mm256_storeu_pd(q + k, qk);
      finite = _mm256_and_pd(
          finite, _mm256_cmp_pd(_mm256_andnot_pd(signBit, pk), infinity, _CMP_LT_OQ));
      finite = _mm256_and_pd(
          finite, _mm256_cmp_pd(_mm256_andnot_pd(signBit, qk), infinity, _CMP_LT_OQ));
    } else {
      finite = _mm256_and_pd(
          finite, _mm256_cmp_pd(_mm256_andnot_pd(signBit, i), infinity, _CMP_LT_OQ));
    }
  };
  const double factor = table != nullptr ? table[kroGaussZFactor] : 0.0;
  const bool rising = table != nullptr && f.ascending && factor > 0.0 && factor < HUGE_VAL &&
                      std::fabs(x) < HUGE_VAL;
  if (rising) {
    // z = factor (point - x) rises with the point and is never NaN (the
    // points are ordered, so none is NaN; x is finite, the factor positive
    // and finite). The window is the points low .. high - 1 with
    // -3.5 <= z <= 3.5: the points before it have the entry 0.0, those
    // from high on the whole-line entry, so only the intervals that touch
    // the window (or span it when it is empty), max(low, 1) - 1 ..
    // min(high, n) - 1, can have an integral other than 0.0; the others
    // have exactly 0.0 (0.0 - 0.0, whole - whole, or NaN taken as 0.0).
    // low and high are counts of points, found from z alone, before any
    // entry is looked up.
    const std::size_t m = n + 1;
    std::size_t low = 0, high = 0;
    const __m256d vx = _mm256_set1_pd(x);
    const __m256d vf = _mm256_set1_pd(factor);
    if (m <= 16) {
      // Four points at a time; the padding repeats the last point, so it
      // is counted only when the last point is, and min() takes it off.
      const __m256d below = _mm256_set1_pd(-3.5);
      const __m256d above = _mm256_set1_pd(3.5);
      unsigned lowBits = 0, highBits = 0;
      for (std::size_t j = 0; j < m; j += 4) {
        const __m256d z = _mm256_mul_pd(vf, _mm256_sub_pd(_mm256_loadu_pd(points + j), vx));
        lowBits |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(z, below, _CMP_LT_OQ)))
                   << j;
        highBits |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(z, above, _CMP_LE_OQ)))
                    << j;
      }
      low = std::min<std::size_t>(static_cast<std::size_t>(__builtin_popcount(lowBits)), m);
      high = std::min<std::size_t>(static_cast<std::size_t>(__builtin_popcount(highBits)), m);
    } else {
      // The same counts by halving, the same number of steps whatever x.
      auto count = [&](auto before) {
        const double* base = points;
        std::size_t len = m;
        while (len > 1) {
          const std::size_t half = len / 2;
          base = before(factor * (base[half] - x)) ? base + half : base;
          len -= half;
        }
        return static_cast<std::size_t>(base - points) + (before(factor * (*base - x)) ? 1 : 0);
      };
      low = count([](double z) { return z < -3.5; });
      high = count([](double z) { return z <= 3.5; });
    }
    const std::size_t begin = std::max<std::size_t>(low, 1) - 1;
    const std::size_t stop = std::min(high, n);
    // Four intervals at a time from the entries of their five points: the
    // four low points' entries are the previous step's, the last high one
    // the first of the next four. From high on every entry is the whole
    // line's, the padding's too when the last point is past the window (it
    // repeats the last point), so no entry is looked up there.
    const WideEntries entries(x, table);
    const __m256d whole = _mm256_set1_pd(table[kroGaussWholeLine]);
    std::size_t k = begin;
    if (k < stop) {
      __m256d lower = entries.at(table, points + k);
      for (; k < stop; k += 4) {
        const __m256d next =
            k + 4 < high || high == m ? entries.at(table, points + k + 4) : whole;
        const __m256d upper =
            _mm256_permute4x64_pd(_mm256_blend_pd(lower, next, 0x1), _MM_SHUFFLE(0, 3, 2, 1));
        const __m256d d = _mm256_sub_pd(upper, lower);
        keep(k, _mm256_and_pd(d, _mm256_cmp_pd(d, d, _CMP_ORD_Q)));
        lower = next;
      }
    }
    if (_mm256_movemask_pd(finite) != 0xF) {
      // The distributions are asked then, with every interval's integral.
      std::fill(integral, integral + std::min(begin, n), 0.0);
      if (k < n) std::fill(integral + k, integral + n, 0.0);
      return false;
    }
    first = begin;
    end = stop;
    return true;
  }
  // Otherwise every interval is worked out.
  std::size_t start = 0, stop = n;
  if (table != nullptr) {
    // Four intervals at a time from the entries of their five points: the
    // four low points' entries are the previous step's, the last high one
    // the first of the next four.
    const WideEntries entries(x, table);
    __m256d low = entries.at(table, points + start);
    std::size_t k = start;
    while (k < n) {
      const __m256d next = entries.at(table, points + k + 4);
      const __m256d high =
          _mm256_permute4x64_pd(_mm256_blend_pd(low, next, 0x1), _MM_SHUFFLE(0, 3, 2, 1));
      const __m256d d = _mm256_sub_pd(high, low);
      __m256d i = _mm256_and_pd(d, _mm256_cmp_pd(d, d, _CMP_ORD_Q));
      if (k + 4 > n) {  // the padding past the last interval
        const __m256i lane = _mm256_set_epi64x(3, 2, 1, 0);
        const __m256i room = _mm256_set1_epi64x(static_cast<long long>(n - k));
        i = _mm256_and_pd(i, _mm256_castsi256_pd(_mm256_cmpgt_epi64(room, lane)));
      }
      keep(k, i);
      if (k < 60)
        nonZero |= static_cast<unsigned long long>(
                       _mm256_movemask_pd(_mm256_cmp_pd(i, zero, _CMP_NEQ_OQ)))
                   << k;
      low = next;
      k += 4;
    }
    stop = std::min(k, n);
  } else {
    for (std::size_t k = 0; k < n; k += 4) keep(k, zero);
  }
  if (_mm256_movemask_pd(finite) != 0xF) {
    // The distributions are asked then, with every interval's integral.
    std::fill(integral, integral + start, 0.0);
    std::fill(integral + stop, integral + n, 0.0);
    return false;
  }
  // Intervals of integral 0.0 at either end add exactly 0.0 to every sum
  // (a sum that starts at 0.0 is never -0.0).
  first = start;
  end = stop;
  if (n <= 60) {
    first = nonZero != 0 ? static_cast<std::size_t>(__builtin_ctzll(nonZero)) : 0;
    end = nonZero != 0 ? 64 - static_cast<std::size_t>(__builtin_clzll(nonZero)) : 0;
  }
  return true;
}

template <int Mode, bool LessOutliers>
__attribute__((target("avx2"))) bool addColumnsWide(const KROSWideColumns& f, double x,
                                                    const double* table, double w, double t,
                                                    double* /*entry*/, double* integral, double* p,
                                                    double* q, double* a, double* b) {
  std::size_t first = 0, end = 0;
  if (!integrateWide<Mode>(f, x, table, integral, p, q, first, end)) return false;
  const std::size_t stride = f.stride;
  const WideSums sums{f.density, stride, first, end, integral, f.w1, p, q};
  for (std::size_t s = 0; s < stride; s += 16) {
    switch ((stride - s) / 4) {
      case 1:
        addBlock<Mode, LessOutliers, 1>(sums, s, f.limit, f.outliers, w, t, a, b);
        break;
      case 2:
        addBlock<Mode, LessOutliers, 2>(sums, s, f.limit, f.outliers, w, t, a, b);
        break;
      case 3:
        addBlock<Mode, LessOutliers, 3>(sums, s, f.limit, f.outliers, w, t, a, b);
        break;
      default:
        addBlock<Mode, LessOutliers, 4>(sums, s, f.limit, f.outliers, w, t, a, b);
        break;
    }
  }
  return true;
}

// The part of every segment's a and b of V x 4 segments from s on: the
// discrete rows, then the continuous fields, in the order of the fields; a
// and b in registers; a doubled at the end. Unit: every field weight is
// 1.0, whose products are the other factor itself, so they are left out.
template <int V, bool Unit>
__attribute__((target("avx2"), always_inline)) inline void planBlock(
    std::size_t s, std::size_t stride, const double* const* rows, const double* rowWeights,
    std::size_t rowCount, const KROSPlannedField* const* fields, std::size_t fieldCount, double t,
    double* a, double* b) {
  const __m256d zero = _mm256_setzero_pd();
  __m256d va[V], vb[V];
  for (int v = 0; v < V; ++v) va[v] = vb[v] = zero;
  // b += w sim and a += w (sim - t (sim + dis)) for block v.
  auto add = [&](int v, __m256d w, __m256d sim, __m256d inner)
                 __attribute__((target("avx2"), always_inline)) {
    if (Unit) {
      vb[v] = _mm256_add_pd(vb[v], sim);
      va[v] = _mm256_add_pd(va[v], inner);
    } else {
      vb[v] = _mm256_add_pd(vb[v], _mm256_mul_pd(w, sim));
      va[v] = _mm256_add_pd(va[v], _mm256_mul_pd(w, inner));
    }
  };
  for (std::size_t r = 0; r < rowCount; ++r) {
    const __m256d w = _mm256_broadcast_sd(rowWeights + r);
    const double* sim = rows[r] + s;
    const double* inner = rows[r] + stride + s;
    for (int v = 0; v < V; ++v)
      add(v, w, _mm256_loadu_pd(sim + 4 * v), _mm256_loadu_pd(inner + 4 * v));
  }
  const __m256d vt = _mm256_set1_pd(t);
  for (std::size_t c = 0; c < fieldCount; ++c) {
    const KROSPlannedField& f = *fields[c];
    if (f.cached != nullptr) {
      // What the field adds, from its memo.
      const __m256d vw = _mm256_set1_pd(f.w);
      if (f.simOnly) {
        // finishScore again from the sim it gave, as finish below works it
        // out without weights: where dis was below 0.0, sim is the limit,
        // and the limit less itself (less a frequency of 0.0 or more)
        // leaves dis at 0.0 again.
        for (int v = 0; v < V; ++v) {
          const std::size_t at = s + 4 * static_cast<std::size_t>(v);
          const __m256d limit = _mm256_loadu_pd(f.limit + at);
          __m256d sim = _mm256_loadu_pd(f.cached + at);
          __m256d dis = _mm256_sub_pd(limit, sim);
          if (f.lessOutliers) dis = _mm256_sub_pd(dis, _mm256_loadu_pd(f.outliers + at));
          const __m256d inner = finishWide(sim, dis, limit, vt);
          add(v, vw, sim, inner);
        }
        continue;
      }
      for (int v = 0; v < V; ++v) {
        const std::size_t at = s + 4 * static_cast<std::size_t>(v);
        add(v, vw, _mm256_loadu_pd(f.cached + at), _mm256_loadu_pd(f.cached + stride + at));
      }
      continue;
    }
    __m256d sum[V], acc[V];
    for (int v = 0; v < V; ++v) sum[v] = acc[v] = zero;
    const double* column = f.density + f.first * stride + s;
    if (f.mode == KROS_NO_WEIGHTS) {
      for (std::size_t k = f.first; k < f.end; ++k, column += stride) {
        const __m256d i = _mm256_broadcast_sd(f.integral + k);
        for (int v = 0; v < V; ++v)
          sum[v] = _mm256_add_pd(sum[v], _mm256_mul_pd(i, _mm256_loadu_pd(column + 4 * v)));
      }
    } else if (f.mode == KROS_PROB_WEIGHTS) {
      for (std::size_t k = f.first; k < f.end; ++k, column += stride) {
        const __m256d i = _mm256_broadcast_sd(f.integral + k);
        const __m256d w1 = _mm256_broadcast_sd(f.w1 + k);
        for (int v = 0; v < V; ++v)
          sum[v] = _mm256_add_pd(
              sum[v], _mm256_mul_pd(_mm256_mul_pd(i, _mm256_loadu_pd(column + 4 * v)), w1));
      }
    } else {
      for (std::size_t k = f.first; k < f.end; ++k, column += stride) {
        const __m256d pk = _mm256_broadcast_sd(f.p + k);
        const __m256d qk = _mm256_broadcast_sd(f.q + k);
        for (int v = 0; v < V; ++v) {
          const __m256d d = _mm256_loadu_pd(column + 4 * v);
          sum[v] = _mm256_add_pd(sum[v], _mm256_mul_pd(pk, d));
          acc[v] = _mm256_add_pd(acc[v], _mm256_mul_pd(qk, d));
        }
      }
    }
    const __m256d vw = _mm256_set1_pd(f.w);
    // finishScore, with dis taken from the limit less sim (less the outer
    // slots' frequency too: Less), or from the limit less acc (Info).
    auto finish = [&](auto info, auto less) __attribute__((target("avx2"), always_inline)) {
      for (int v = 0; v < V; ++v) {
        const std::size_t at = s + 4 * static_cast<std::size_t>(v);
        const __m256d limit = _mm256_loadu_pd(f.limit + at);
        __m256d sim = sum[v];
        __m256d dis;
        if (decltype(info)::value) {
          dis = _mm256_sub_pd(limit, acc[v]);
        } else {
          dis = _mm256_sub_pd(limit, sim);
          if (decltype(less)::value) dis = _mm256_sub_pd(dis, _mm256_loadu_pd(f.outliers + at));
        }
        // b += w sim; a += w (sim - t (sim + dis)).
        const __m256d inner = finishWide(sim, dis, limit, vt);
        if (f.fill != nullptr) {
          _mm256_storeu_pd(f.fill + at, sim);
          if (!f.simOnly) _mm256_storeu_pd(f.fill + stride + at, inner);
        }
        add(v, vw, sim, inner);
      }
    };
    if (f.mode == KROS_INFO_WEIGHTS)
      finish(std::true_type(), std::false_type());
    else if (f.mode == KROS_NO_WEIGHTS && f.lessOutliers)
      finish(std::false_type(), std::true_type());
    else
      finish(std::false_type(), std::false_type());
  }
  const __m256d two = _mm256_set1_pd(2.0);
  for (int v = 0; v < V; ++v) {
    _mm256_storeu_pd(a + s + 4 * v, _mm256_mul_pd(va[v], two));
    _mm256_storeu_pd(b + s + 4 * v, vb[v]);
  }
}

// Every segment's a (doubled) and b from the record's rows and continuous
// fields, 16 segments at a time.
template <bool Unit>
__attribute__((target("avx2"), always_inline)) inline void planPass(
    std::size_t stride, const double* const* rows, const double* rowWeights, std::size_t rowCount,
    const KROSPlannedField* const* fields, std::size_t fieldCount, double t, double* a,
    double* b) {
  for (std::size_t s = 0; s < stride; s += 16) {
    switch ((stride - s) / 4) {
      case 1:
        planBlock<1, Unit>(s, stride, rows, rowWeights, rowCount, fields, fieldCount, t, a, b);
        break;
      case 2:
        planBlock<2, Unit>(s, stride, rows, rowWeights, rowCount, fields, fieldCount, t, a, b);
        break;
      case 3:
        planBlock<3, Unit>(s, stride, rows, rowWeights, rowCount, fields, fieldCount, t, a, b);
        break;
      default:
        planBlock<4, Unit>(s, stride, rows, rowWeights, rowCount, fields, fieldCount, t, a, b);
        break;
    }
  }
}

using WideIntegrate = bool (*)(const KROSWideColumns&, double, const double*, double*, double*,
                               double*, std::size_t&, std::size_t&);

WideIntegrate wideIntegrate(int mode) {
  if (mode == KROS_NO_WEIGHTS) return integrateWide<KROS_NO_WEIGHTS>;
  if (mode == KROS_PROB_WEIGHTS) return integrateWide<KROS_PROB_WEIGHTS>;
  return integrateWide<KROS_INFO_WEIGHTS>;
}

using WideColumnsLoop = bool (*)(const KROSWideColumns&, double, const double*, double, double,
                                 double*, double*, double*, double*, double*, double*);

// The loop for a weighting mode and outlier treatment.
WideColumnsLoop wideColumnsLoop(int mode, bool lessOutliers) {
  if (mode == KROS_NO_WEIGHTS)
    return lessOutliers ? addColumnsWide<KROS_NO_WEIGHTS, true> : addColumnsWide<KROS_NO_WEIGHTS, false>;
  if (mode == KROS_PROB_WEIGHTS) return addColumnsWide<KROS_PROB_WEIGHTS, false>;
  return addColumnsWide<KROS_INFO_WEIGHTS, false>;
}
#endif

// The two places of the ranking, taken segment after segment (the rule of
// KROSScoreTables::rank). An empty place ranks below every finite a.
struct Ranking {
  double topA = -HUGE_VAL;
  double nextA = -HUGE_VAL;
  long top = -1;
  long next = -1;
  void add(double x, long k) {
    // An a that is not finite takes no place: NaN fails both tests, and
    // below the best no infinity passes the second (nextA is at least
    // -HUGE_VAL), so only a place taken as best asks.
    if (x >= topA) {
      if (!(std::fabs(x) < HUGE_VAL)) return;
      nextA = topA;
      next = top;
      topA = x;
      top = k;
    } else if (x > nextA) {
      nextA = x;
      next = k;
    }
  }
};

#ifdef KRO_WIDE_LOOPS
// Ranking's two places for n <= 64 segments, worked out without a jump on
// the scores: which segment takes which place cannot be foreseen, and the
// scores come last in a record's work, so a mispredicted jump on them is
// the most costly kind (and so is a long chain of steps after them). a is
// read in blocks of four up to n rounded up to a multiple of 4. With M the
// largest finite a and S the largest of the others (M again when two hold
// it):
//   best: the last segment B whose a is M;
//   second: the last before B whose a is S, else the first after B whose a
//   is S. (B hands down the best before it, the last of the largest before
//   B; after B a segment takes the second place only with more than the
//   second's a, so the first of the largest after B takes it when that is
//   more than everything before B.)
__attribute__((target("avx2"), always_inline)) inline void rankWide(const double* a,
                                                                      std::size_t n, long& top,
                                                                      long& next) {
  const __m256d signBit = _mm256_set1_pd(-0.0);
  const __m256d infinity = _mm256_set1_pd(HUGE_VAL);
  const __m256d below = _mm256_set1_pd(-HUGE_VAL);
  const __m256d four = _mm256_set1_pd(4.0);
  const __m256d count = _mm256_set1_pd(static_cast<double>(n));
  const std::size_t end = (n + 3) / 4 * 4;
  // The two largest finite a of each lane, counted with their repeats.
  unsigned long long finite = 0;
  __m256d first = below, second = below;
  __m256d lane = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
  for (std::size_t s = 0; s < end; s += 4, lane = _mm256_add_pd(lane, four)) {
    const __m256d x = _mm256_loadu_pd(a + s);
    const __m256d f =
        _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(signBit, x), infinity, _CMP_LT_OQ),
                      _mm256_cmp_pd(lane, count, _CMP_LT_OQ));
    finite |= static_cast<unsigned long long>(_mm256_movemask_pd(f)) << s;
    const __m256d y = _mm256_blendv_pd(below, x, f);
    second = _mm256_max_pd(second, _mm256_min_pd(first, y));
    first = _mm256_max_pd(first, y);
  }
  if (finite == 0) {
    top = next = -1;
    return;
  }
  // Then of all lanes: each of two halves, then the two of a pair.
  auto merge = [](__m128d& m1, __m128d& m2, __m128d o1, __m128d o2)
                   __attribute__((target("avx2"), always_inline)) {
    m2 = _mm_max_pd(_mm_min_pd(m1, o1), _mm_max_pd(m2, o2));
    m1 = _mm_max_pd(m1, o1);
  };
  __m128d m1 = _mm256_castpd256_pd128(first), m2 = _mm256_castpd256_pd128(second);
  merge(m1, m2, _mm256_extractf128_pd(first, 1), _mm256_extractf128_pd(second, 1));
  merge(m1, m2, _mm_unpackhi_pd(m1, m1), _mm_unpackhi_pd(m2, m2));
  const __m256d vm = _mm256_broadcastsd_pd(m1);
  const __m256d vs = _mm256_broadcastsd_pd(m2);
  unsigned long long atM = 0, atS = 0;
  for (std::size_t s = 0; s < end; s += 4) {
    const __m256d x = _mm256_loadu_pd(a + s);
    atM |= static_cast<unsigned long long>(_mm256_movemask_pd(_mm256_cmp_pd(x, vm, _CMP_EQ_OQ))) << s;
    atS |= static_cast<unsigned long long>(_mm256_movemask_pd(_mm256_cmp_pd(x, vs, _CMP_EQ_OQ))) << s;
  }
  atM &= finite;
  atS &= finite;
  const unsigned b = 63u - static_cast<unsigned>(__builtin_clzll(atM));
  const unsigned long long before = atS & ((1ULL << b) - 1ULL);
  const unsigned long long after = atS & ~((2ULL << b) - 1ULL);  // 0 for b = 63
  const long earlier = before != 0 ? 63L - __builtin_clzll(before) : -1L;
  const long later = after != 0 ? static_cast<long>(__builtin_ctzll(after)) : -1L;
  top = static_cast<long>(b);
  next = earlier != -1 ? earlier : later;
}

// rankWide for callers built without the four lanes.
__attribute__((target("avx2"), noinline)) void rankWideApart(const double* a, std::size_t n,
                                                             long& top, long& next) {
  rankWide(a, n, top, next);
}
#endif

// b += w sim and a += w (sim - t (sim + dis)) for one segment.
inline void addScore(double& a, double& b, double w, double t, double sim, double dis) {
  b = b + w * sim;
  a = a + w * (sim - t * (sim + dis));
}

}  // namespace

KROSScoreTables::Settings KROSScoreTables::settingsOf(const KROSSegmentationModel& m) const {
  return Settings{m.scoreEpoch,
                  m.segments,
                  elements(m.segments),
                  m.activeCatFields,
                  m.activeDiscNumFields,
                  m.activeContFields,
                  elements(m.activeCatFields),
                  elements(m.activeDiscNumFields),
                  elements(m.activeContFields),
                  static_cast<long>(m.useMode),
                  static_cast<long>(m.outlierTreatment),
                  m.firstScoreBucket,
                  m.extraScoreBuckets,
                  m.integralTables,
                  m.distanceMatrices,
                  m.valueMappings,
                  m.valueMappingFlags,
                  bitsOf(m.similarityThreshold)};
}

inline bool KROSScoreTables::current(const KROSSegmentationModel& m) const {
  // Every setting compared without a branch, one test at the end: a record
  // almost always finds the tables current.
  const Settings& o = made;
  auto differs = [](const void* x, const void* y) {
    return reinterpret_cast<std::uintptr_t>(x) ^ reinterpret_cast<std::uintptr_t>(y);
  };
  auto count = [](long x, long y) { return static_cast<unsigned long>(x ^ y); };
  unsigned long d = (o.epoch ^ m.scoreEpoch) | differs(o.segments, m.segments) |
                    count(o.segmentCount, elements(m.segments)) |
                    differs(o.catFields, m.activeCatFields) |
                    differs(o.discFields, m.activeDiscNumFields) |
                    differs(o.contFields, m.activeContFields) |
                    count(o.catCount, elements(m.activeCatFields)) |
                    count(o.discCount, elements(m.activeDiscNumFields)) |
                    count(o.contCount, elements(m.activeContFields)) |
                    count(o.useMode, static_cast<long>(m.useMode)) |
                    count(o.outlierTreatment, static_cast<long>(m.outlierTreatment)) |
                    count(o.firstScoreBucket, m.firstScoreBucket) |
                    count(o.extraScoreBuckets, m.extraScoreBuckets) |
                    differs(o.integralTables, m.integralTables) |
                    differs(o.distanceMatrices, m.distanceMatrices) |
                    differs(o.valueMappings, m.valueMappings) |
                    differs(o.valueMappingFlags, m.valueMappingFlags) |
                    (o.threshold ^ bitsOf(m.similarityThreshold));
  if (d != 0 || !madeOnce) return false;
  // The same segments in the same places (the count is the one made for),
  // compared four at a time where the processor has two-word lanes.
  KROSSegment* const* now = m.segments != nullptr ? m.segments->array() : nullptr;
  KROSSegment* const* was = segmentList.data();
  const std::size_t n = segmentList.size();
  std::size_t s = 0;
#ifdef __SSE2__
  auto lane = [](KROSSegment* const* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  __m128i apart = _mm_setzero_si128();
  for (; s + 4 <= n; s += 4) {
    apart = _mm_or_si128(apart, _mm_xor_si128(lane(now + s), lane(was + s)));
    apart = _mm_or_si128(apart, _mm_xor_si128(lane(now + s + 2), lane(was + s + 2)));
  }
  if (s + 2 <= n) {
    apart = _mm_or_si128(apart, _mm_xor_si128(lane(now + s), lane(was + s)));
    s += 2;
  }
  if (s < n) d |= differs(now[s], was[s]);
  apart = _mm_or_si128(apart, _mm_unpackhi_epi64(apart, apart));
  d |= static_cast<unsigned long>(_mm_cvtsi128_si64(apart));
#else
  for (; s < n; ++s) d |= differs(now[s], was[s]);
#endif
  return d == 0;
}

bool KROSScoreTables::prepare(KROSSegmentationModel& m) {
  if (!current(m)) remake(m);
  return serves;
}

void KROSScoreTables::remake(KROSSegmentationModel& m) {
  // Reading a distribution's kept slots may work them out, which changes
  // nothing the epoch stands for; the settings are taken before.
  const Settings now = settingsOf(m);
  // Until they are whole the tables are not current: an allocation that
  // fails on the way leaves them to be made again for the next record.
  madeOnce = false;
  serves = false;
  serves = build(m);
  segmentList.clear();
  for (long s = 0; s < elements(m.segments); ++s) segmentList.push_back(m.segments->get(s));
  made = now;
  made.epoch = m.scoreEpoch;
  madeOnce = true;
}

bool KROSScoreTables::build(KROSSegmentationModel& m) {
  catDistributions.clear();
  discDistributions.clear();
  contDistributions.clear();
  catFields.clear();
  discFields.clear();
  contFields.clear();
  planned = false;
  const long n = elements(m.segments);
  if (m.useMode != KRO_USE_APPLICATION || n == 0) return false;
  const long nCat = elements(m.activeCatFields);
  const long nDisc = elements(m.activeDiscNumFields);
  const long nCont = elements(m.activeContFields);
  const std::size_t segs = static_cast<std::size_t>(n);
  stride = (segs + 3) / 4 * 4;
  threshold = m.similarityThreshold;
  treatment = static_cast<long>(m.outlierTreatment);
  for (long s = 0; s < n; ++s) {
    const KROSSegment* segment = m.segments->get(s);
    if (segment == nullptr || elements(segment->activeCategorical) != nCat ||
        elements(segment->activeDiscreteNumeric) != nDisc ||
        elements(segment->activeContinuous) != nCont)
      return false;
  }

  // A discrete field's rows: two lanes of every segment per value, all
  // empty until a record asks for the value.
  auto sizeRows = [this](DiscreteField& f, long values) {
    f.values = values;
    f.rows.assign(static_cast<std::size_t>(values) * stride * 2, 0.0);
    f.state.assign(static_cast<std::size_t>(values), 0);
    f.rowAt.assign(static_cast<std::size_t>(values), nullptr);
  };
  catDistributions.resize(static_cast<std::size_t>(nCat) * segs);
  catFields.resize(static_cast<std::size_t>(nCat));
  for (long i = 0; i < nCat; ++i) {
    long values = 0;
    if (m.valueMappingFlags != nullptr && m.valueMappingFlags->get(i) == 1 &&
        m.valueMappings != nullptr && m.valueMappings->get(i) != nullptr)
      values = m.valueMappings->get(i)->getSize();
    for (long s = 0; s < n; ++s) {
      KROSDiscreteNonNumericDistribution* d = m.segments->get(s)->activeCategorical->get(i);
      if (d == nullptr) return false;
      catDistributions[static_cast<std::size_t>(i) * segs + static_cast<std::size_t>(s)] = d;
      values = std::max(values, d->numberOfValueSlots());
    }
    sizeRows(catFields[static_cast<std::size_t>(i)], values);
  }

  discDistributions.resize(static_cast<std::size_t>(nDisc) * segs);
  discFields.resize(static_cast<std::size_t>(nDisc));
  for (long j = 0; j < nDisc; ++j) {
    const KROTriangularMatrix* matrix =
        m.distanceMatrices ? m.distanceMatrices->get(j) : nullptr;
    long values = matrix != nullptr ? matrix->getSize() : 0;
    for (long s = 0; s < n; ++s) {
      KROSDiscreteNumericDistribution* d = m.segments->get(s)->activeDiscreteNumeric->get(j);
      if (d == nullptr) return false;
      discDistributions[static_cast<std::size_t>(j) * segs + static_cast<std::size_t>(s)] = d;
      values = std::max(values, d->numberOfValueSlots());
    }
    sizeRows(discFields[static_cast<std::size_t>(j)], values);
  }

  contDistributions.resize(static_cast<std::size_t>(nCont) * segs);
  contFields.resize(static_cast<std::size_t>(nCont));
  std::size_t mostPoints = 0, mostIntervals = 0;
  std::vector<KROSContinuousNumericDistribution*> fieldDistributions(segs);
  for (long c = 0; c < nCont; ++c) {
    ContinuousField& f = contFields[static_cast<std::size_t>(c)];
    std::vector<unsigned long long> points;
    for (long s = 0; s < n; ++s) {
      KROSContinuousNumericDistribution* d = m.segments->get(s)->activeContinuous->get(c);
      if (d == nullptr) return false;
      contDistributions[static_cast<std::size_t>(c) * segs + static_cast<std::size_t>(s)] = d;
      fieldDistributions[static_cast<std::size_t>(s)] = d;
      double total = 0.0, outliers = 0.0;
      const std::vector<KROSContinuousNumericDistribution::Slot>* slots =
          d->keptSlots(total, outliers);
      if (slots == nullptr) return false;
      if (s == 0) {
        f.lowest = d->lowestLimit;
        f.highest = d->highestLimit;
      }
      const bool shared =
          bitsOf(d->lowestLimit) == bitsOf(f.lowest) && bitsOf(d->highestLimit) == bitsOf(f.highest);
      f.segments.push_back(ContinuousSegment{shared, d->weightingMode(), total, outliers, 0, 0});
      if (!shared) continue;
      for (const auto& slot : *slots) {
        points.push_back(bitsOf(slot.low));
        points.push_back(bitsOf(slot.high));
      }
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::vector<std::pair<std::size_t, std::size_t>> intervals;
    for (long s = 0; s < n; ++s) {
      if (!f.segments[static_cast<std::size_t>(s)].shared) continue;
      double total = 0.0, outliers = 0.0;
      for (const auto& slot :
           *contDistributions[static_cast<std::size_t>(c) * segs + static_cast<std::size_t>(s)]
                ->keptSlots(total, outliers))
        intervals.emplace_back(pointIndex(points, slot.low), pointIndex(points, slot.high));
    }
    std::sort(intervals.begin(), intervals.end());
    intervals.erase(std::unique(intervals.begin(), intervals.end()), intervals.end());
    for (long s = 0; s < n; ++s) {
      ContinuousSegment& cs = f.segments[static_cast<std::size_t>(s)];
      cs.begin = f.entries.size();
      if (cs.shared) {
        double total = 0.0, outliers = 0.0;
        for (const auto& slot :
             *contDistributions[static_cast<std::size_t>(c) * segs + static_cast<std::size_t>(s)]
                  ->keptSlots(total, outliers)) {
          const std::pair<std::size_t, std::size_t> key(pointIndex(points, slot.low),
                                                        pointIndex(points, slot.high));
          const std::size_t k = static_cast<std::size_t>(
              std::lower_bound(intervals.begin(), intervals.end(), key) - intervals.begin());
          f.entries.push_back(SlotEntry{k, slot.density, slot.w1, slot.w2});
        }
      }
      cs.end = f.entries.size();
    }
    for (unsigned long long p : points) f.points.push_back(fromBits(p));
    for (const auto& iv : intervals) f.intervals.push_back(Interval{iv.first, iv.second});
    // Room for the wide loop's padding.
    const std::size_t room = (f.intervals.size() + 3) / 4 * 4 + 8;
    f.integralOf.assign(room, 0.0);
    mostPoints = std::max(mostPoints, f.points.size() + 8);
    mostIntervals = std::max(mostIntervals, room);
    makeColumns(f, fieldDistributions);
    f.wide = f.columns && !f.points.empty() && f.points.size() == f.intervals.size() + 1;
    for (std::size_t k = 0; f.wide && k < f.intervals.size(); ++k)
      f.wide = f.intervals[k].low == k && f.intervals[k].high == k + 1;
    if (f.wide) {
      f.widePoints = f.points;
      f.widePoints.resize(room + 1, f.points.back());
      f.columnW1.resize(room, 0.0);
      f.columnW2.resize(room, 0.0);
    }
    f.wideLoop = nullptr;
    f.wideIntegrate = nullptr;
#ifdef KRO_WIDE_LOOPS
    if (f.wide && kHaveWideLoops) {
      bool ascending = true;
      for (std::size_t j = 0; j + 1 < f.points.size(); ++j)
        ascending = ascending && f.points[j] < f.points[j + 1];
      f.view = KROSWideColumns{f.widePoints.data(),   f.intervals.size(),     f.columnW1.data(),
                               f.columnW2.data(),     f.columnDensity.data(), f.columnLimit.data(),
                               f.columnOutliers.data(), stride,            ascending};
      f.wideLoop = wideColumnsLoop(f.columnMode, treatment == KRO_OUTLIER_AS_MISSING);
      f.wideIntegrate = wideIntegrate(f.columnMode);
      f.wideP.assign(room, 0.0);
      f.wideQ.assign(room, 0.0);
      f.plan = KROSPlannedField{f.columnDensity.data(), f.integralOf.data(), f.columnW1.data(),
                                f.wideP.data(),         f.wideQ.data(),      f.columnLimit.data(),
                                f.columnOutliers.data(), 0, 0, f.columnMode,
                                treatment == KRO_OUTLIER_AS_MISSING, 1.0, nullptr, nullptr,
                                false};
      // The memo: 1,024 to 4,096 entries, in at most 1 MiB a field and
      // 8 MiB for all of them; none where fewer would fit (a memo that
      // holds only a few of the values in use costs more than it saves).
      f.memoKeys.clear();
      f.memoNext.clear();
      f.memoValues.clear();
      f.memoKeyAt = nullptr;
      f.memoValueAt = nullptr;
      f.memoWidth = 0;
      f.memoMask = 0;
      f.memoTable = nullptr;
      f.memoCredit = kMemoCredit;
      {
        // Without weights dis is the limit less sim (less the outer slots'
        // frequency), so an entry need hold sim alone where that gives the
        // pass's doubles again: every limit finite and every frequency
        // finite and not below 0.0.
        bool simOnly = f.columnMode == KROS_NO_WEIGHTS;
        for (std::size_t s = 0; s < stride; ++s)
          simOnly = simOnly && std::fabs(f.columnLimit[s]) < HUGE_VAL &&
                    f.columnOutliers[s] >= 0.0 && f.columnOutliers[s] < HUGE_VAL;
        f.plan.simOnly = simOnly;
        f.memoWidth = simOnly ? stride : 2 * stride;
        const std::size_t budget = std::min<std::size_t>(
            std::size_t{1} << 20, (std::size_t{8} << 20) / static_cast<std::size_t>(nCont));
        const std::size_t entryBytes = sizeof(unsigned long long) + f.memoWidth * sizeof(double);
        std::size_t entries = 4096;
        while (entries > 1024 && entries * entryBytes > budget) entries /= 2;
        if (entries * entryBytes <= budget) {
          f.memoKeyAt = lineAligned(f.memoKeys, entries, kMemoFree);
          f.memoNext.assign(entries / 4, 0);
          f.memoValueAt = lineAligned(f.memoValues, entries * f.memoWidth, 0.0);
          f.memoMask = entries - 1;
        }
      }
    }
#endif
  }
  sumA.assign(stride, 0.0);
  sumB.assign(stride, 0.0);
  slotSum.assign(stride, 0.0);
  slotAcc.assign(stride, 0.0);
  entryAt.assign(mostPoints + 8, 0.0);
  nonZero.assign(mostIntervals, 0);
  nonZeroIntegral.assign(mostIntervals, 0.0);
  wideP.assign(mostIntervals, 0.0);
  wideQ.assign(mostIntervals, 0.0);
  planned = true;
  for (const ContinuousField& f : contFields) planned = planned && f.wideIntegrate != nullptr;
  plannedFields.assign(static_cast<std::size_t>(nCont), nullptr);
  memoPending.assign(static_cast<std::size_t>(nCont), nullptr);
  pendingRows.assign(static_cast<std::size_t>(nCat + nDisc), nullptr);
  pendingWeights.assign(static_cast<std::size_t>(nCat + nDisc), 0.0);
  ones.assign(static_cast<std::size_t>(std::max(nCat, std::max(nDisc, nCont))), 1.0);
  weightRoom[0].assign(static_cast<std::size_t>(nCat), 0.0);
  weightRoom[1].assign(static_cast<std::size_t>(nDisc), 0.0);
  weightRoom[2].assign(static_cast<std::size_t>(nCont), 0.0);
  anyValid.assign(segs, 0);
  validPending = false;
  return true;
}

void KROSScoreTables::makeColumns(ContinuousField& f,
                                  const std::vector<KROSContinuousNumericDistribution*>& d) {
  const std::size_t segs = f.segments.size();
  const std::size_t width = f.intervals.size();
  f.columns = false;
  for (std::size_t s = 0; s < segs; ++s) {
    const ContinuousSegment& cs = f.segments[s];
    if (!cs.shared) return;
    if (s == 0) f.columnMode = cs.mode;
    if (cs.mode != f.columnMode) return;
    for (std::size_t e = cs.begin; e + 1 < cs.end; ++e)
      if (f.entries[e].interval >= f.entries[e + 1].interval) return;
  }
  if (width * stride > 4 * f.entries.size() + 64) return;
  // The weights of an interval are the field's (one weight object for all
  // segments); columns need every segment to agree on them. A slot that a
  // segment does not have adds a product with a density of 0.0 there, which
  // is exactly 0.0 only while the weights and densities are finite.
  std::vector<unsigned char> seen(width, 0);
  f.columnW1.assign(width, 0.0);
  f.columnW2.assign(width, 0.0);
  for (const SlotEntry& e : f.entries) {
    if (!std::isfinite(e.density) || !std::isfinite(e.w1) || !std::isfinite(e.w2)) return;
    if (!seen[e.interval]) {
      seen[e.interval] = 1;
      f.columnW1[e.interval] = e.w1;
      f.columnW2[e.interval] = e.w2;
    } else if (bitsOf(f.columnW1[e.interval]) != bitsOf(e.w1) ||
               bitsOf(f.columnW2[e.interval]) != bitsOf(e.w2)) {
      return;
    }
  }
  f.columnDensity.assign(width * stride, 0.0);
  f.columnLimit.assign(stride, 0.0);
  f.columnOutliers.assign(stride, 0.0);
  for (std::size_t s = 0; s < segs; ++s) {
    const ContinuousSegment& cs = f.segments[s];
    for (std::size_t e = cs.begin; e < cs.end; ++e)
      f.columnDensity[f.entries[e].interval * stride + s] = f.entries[e].density;
    // What finishScore takes dis from.
    f.columnLimit[s] = cs.mode == KROS_NO_WEIGHTS     ? cs.total
                       : cs.mode == KROS_PROB_WEIGHTS ? d[s]->probTotal
                                                      : d[s]->disagreeTotal;
    f.columnOutliers[s] = cs.outliers;
  }
  f.columns = true;
}

__attribute__((noinline)) void KROSScoreTables::fillRow(DiscreteField& f, long v, long fieldIndex, bool categorical,
                              const KROSSegmentationModel& m) {
  const std::size_t segs = segmentList.size();
  double* row = &f.rows[static_cast<std::size_t>(v) * stride * 2];
  const KROTriangularMatrix* matrix =
      (!categorical && m.distanceMatrices) ? m.distanceMatrices->get(fieldIndex) : nullptr;
  bool all = true;
  for (std::size_t s = 0; s < segs; ++s) {
    double sim = 0.0, dis = 0.0;
    const std::size_t at = static_cast<std::size_t>(fieldIndex) * segs + s;
    const short code =
        categorical ? catDistributions[at]->scoreIndex(1, v, sim, dis, fieldIndex)
                    : discDistributions[at]->scoreIndex(1, v, sim, dis, matrix);
    if (code != 0) all = false;
    row[s] = sim;
    row[stride + s] = sim - threshold * (sim + dis);
  }
  f.state[static_cast<std::size_t>(v)] = all ? 1 : 2;
  if (all) f.rowAt[static_cast<std::size_t>(v)] = row;
}

const double* KROSScoreTables::weightsOf(const KROArray<double>* fieldWeights, std::size_t count,
                                         int kind) {
  if (fieldWeights == nullptr) return ones.data();
  if (fieldWeights->numberOfElements() >= static_cast<long>(count)) return fieldWeights->array();
  double* const room = weightRoom[static_cast<std::size_t>(kind)].data();
  for (std::size_t i = 0; i < count; ++i) room[i] = fieldWeights->get(static_cast<long>(i));
  return room;
}

bool KROSScoreTables::integrate(ContinuousField& f, double x, const double* table) {
  std::size_t count = 0;
  nonZeroCount = 0;
  bool finite = true;
  const std::size_t width = f.intervals.size();
  if (table == nullptr) {
    std::fill(f.integralOf.begin(), f.integralOf.end(), 0.0);
  } else {
    const double z = table[kroGaussZFactor];
    double* const entry = entryAt.data();
    for (std::size_t p = 0; p < f.points.size(); ++p)
      entry[p] = kroGaussTableEntry(z * (f.points[p] - x), table);
    const Interval* iv = f.intervals.data();
    for (std::size_t k = 0; k < width; ++k) {
      double integral = entry[iv[k].high] - entry[iv[k].low];
      integral = std::isnan(integral) ? 0.0 : integral;
      f.integralOf[k] = integral;
      // An integral of 0.0 adds exactly 0.0 to every side by side sum (the
      // densities and weights are finite), which leaves it as it is: a sum
      // that starts at 0.0 is never -0.0.
      if (integral == 0.0) continue;
      nonZero[count] = k;
      nonZeroIntegral[count] = integral;
      ++count;
    }
  }
  if (!f.columns) return false;
  for (std::size_t j = 0; j < count; ++j) {
    const double integral = nonZeroIntegral[j];
    const std::size_t k = nonZero[j];
    finite = finite && std::isfinite(integral) && std::isfinite(integral * f.columnW1[k]) &&
             std::isfinite(integral * f.columnW2[k]);
  }
  nonZeroCount = count;
  return finite;
}

void KROSScoreTables::addColumns(const ContinuousField& f, double w) {
  const std::size_t n = stride;
  double* __restrict const sum = slotSum.data();
  double* __restrict const acc = slotAcc.data();
  for (std::size_t s = 0; s < n; ++s) {
    sum[s] = 0.0;
    acc[s] = 0.0;
  }
  const int mode = f.columnMode;
  for (std::size_t j = 0; j < nonZeroCount; ++j) {
    const std::size_t k = nonZero[j];
    const double integral = nonZeroIntegral[j];
    const double* __restrict const density = &f.columnDensity[k * n];
    // The expressions of the distribution's own sums; under information
    // weighting I x w1 and I x w2 are the same doubles for every segment.
    if (mode == KROS_NO_WEIGHTS) {
      for (std::size_t s = 0; s < n; ++s) sum[s] += integral * density[s];
    } else if (mode == KROS_PROB_WEIGHTS) {
      const double w1 = f.columnW1[k];
      for (std::size_t s = 0; s < n; ++s) sum[s] += integral * density[s] * w1;
    } else {
      const double p = integral * f.columnW1[k];
      const double q = integral * f.columnW2[k];
      for (std::size_t s = 0; s < n; ++s) {
        sum[s] += p * density[s];
        acc[s] += q * density[s];
      }
    }
  }
  // finishScore of every segment, then its sim and dis added.
  const double t = threshold;
  const double* __restrict const limit = f.columnLimit.data();
  const double* __restrict const outliers = f.columnOutliers.data();
  double* __restrict const a = sumA.data();
  double* __restrict const b = sumB.data();
  const bool lessOutliers = treatment == KRO_OUTLIER_AS_MISSING;
  if (mode == KROS_INFO_WEIGHTS) {
    for (std::size_t s = 0; s < n; ++s) {
      double sim = sum[s];
      double dis = limit[s] - acc[s];
      const bool over = dis < 0.0;
      sim = over ? limit[s] : sim;
      dis = over ? 0.0 : dis;
      b[s] = b[s] + w * sim;
      a[s] = a[s] + w * (sim - t * (sim + dis));
    }
  } else if (mode == KROS_NO_WEIGHTS && lessOutliers) {
    for (std::size_t s = 0; s < n; ++s) {
      double sim = sum[s];
      double dis = limit[s] - sim;
      dis -= outliers[s];
      const bool over = dis < 0.0;
      sim = over ? limit[s] : sim;
      dis = over ? 0.0 : dis;
      b[s] = b[s] + w * sim;
      a[s] = a[s] + w * (sim - t * (sim + dis));
    }
  } else {
    for (std::size_t s = 0; s < n; ++s) {
      double sim = sum[s];
      double dis = limit[s] - sim;
      const bool over = dis < 0.0;
      sim = over ? limit[s] : sim;
      dis = over ? 0.0 : dis;
      b[s] = b[s] + w * sim;
      a[s] = a[s] + w * (sim - t * (sim + dis));
    }
  }
}

const std::vector<int>& KROSScoreTables::valid() const {
  if (validPending) {
    std::fill(anyValid.begin(), anyValid.begin() + static_cast<long>(segmentList.size()),
              everyValid ? 1 : 0);
    validPending = false;
  }
  return anyValid;
}

void KROSScoreTables::rank(const double* a, long n, long& best, long& second) {
#ifdef KRO_WIDE_LOOPS
  // The way the one pass ranks, on a copy with room for its blocks.
  if (gWideLoops && n > 0 && n <= 64) {
    double room[64];
    std::copy(a, a + n, room);
    std::fill(room + n, room + (n + 3) / 4 * 4, 0.0);
    rankWideApart(room, static_cast<std::size_t>(n), best, second);
    return;
  }
#endif
  Ranking places;
  for (long k = 0; k < n; ++k) places.add(a[k], k);
  best = places.top;
  second = places.next;
}

bool KROSScoreTables::useWideLoops(bool on) {
#ifdef KRO_WIDE_LOOPS
  gWideLoops = on && kHaveWideLoops;
  return gWideLoops;
#else
  (void)on;
  return false;
#endif
}

void KROSScoreTables::startAsking() {
  if (asked) return;
  asked = true;
  std::fill(anyValid.begin(), anyValid.end(), 0);
}

void KROSScoreTables::askDiscrete(std::size_t i, bool categorical, long v, double w,
                                  const KROSSegmentationModel& m) {
  startAsking();
  const std::size_t segs = segmentList.size();
  const KROTriangularMatrix* matrix =
      (!categorical && m.distanceMatrices) ? m.distanceMatrices->get(static_cast<long>(i))
                                           : nullptr;
  for (std::size_t s = 0; s < segs; ++s) {
    double sim = 0.0, dis = 0.0;
    const short code =
        categorical
            ? catDistributions[i * segs + s]->scoreIndex(1, v, sim, dis, static_cast<long>(i))
            : discDistributions[i * segs + s]->scoreIndex(1, v, sim, dis, matrix);
    if (code != 0) continue;
    anyValid[s] = 1;
    addScore(sumA[s], sumB[s], w, threshold, sim, dis);
  }
}

void KROSScoreTables::askContinuous(std::size_t c, const KROSRecordValues& record,
                                    bool sharedMissing, double w) {
  startAsking();
  const std::size_t segs = segmentList.size();
  const ContinuousField& f = contFields[c];
  const double* integrals = f.integralOf.data();
  const double value = record.continuous[c].value;
  for (std::size_t s = 0; s < segs; ++s) {
    const ContinuousSegment& cs = f.segments[s];
    KROSContinuousNumericDistribution* d = contDistributions[c * segs + s];
    double sim = 0.0, dis = 0.0;
    if (!cs.shared) {
      if (d->scoreValue(1, value, sim, dis, static_cast<long>(c), &record.integrals[c]) == 0) {
        anyValid[s] = 1;
        addScore(sumA[s], sumB[s], w, threshold, sim, dis);
      }
      continue;
    }
    if (sharedMissing) continue;
    double sum = 0.0, acc = 0.0;
    const SlotEntry* e = f.entries.data() + cs.begin;
    const SlotEntry* end = f.entries.data() + cs.end;
    if (cs.mode == KROS_NO_WEIGHTS) {
      for (; e != end; ++e) sum += integrals[e->interval] * e->density;
    } else if (cs.mode == KROS_PROB_WEIGHTS) {
      for (; e != end; ++e) sum += integrals[e->interval] * e->density * e->w1;
    } else {
      for (; e != end; ++e) {
        const double integral = integrals[e->interval];
        sum += integral * e->w1 * e->density;
        acc += integral * e->w2 * e->density;
      }
    }
    d->finishScore(cs.mode, treatment, sum, acc, cs.total, cs.outliers, sim, dis);
    anyValid[s] = 1;
    addScore(sumA[s], sumB[s], w, threshold, sim, dis);
  }
}

#ifdef KRO_WIDE_LOOPS
// Four lanes wide throughout: the integrals and the pass are made inline.
// Read: the record's values are read from the model's fields here, each as
// the pass comes to it; a value that the rows or columns do not cover ends
// the pass's work, not the reading, so that the record is whole for the
// field by field scoring.
template <bool Read>
__attribute__((target("avx2"))) bool KROSScoreTables::scorePlanned(KROSSegmentationModel& m,
                                                                   const KROSRecordValues& record,
                                                                   KROSRecordValues* into) {
  const bool weighting = m.fieldWeighting == 1;
  const double** const rows = pendingRows.data();
  double* const weights = pendingWeights.data();
  std::size_t rowCount = 0;
  const std::size_t nCat = catFields.size();
  const std::size_t nDisc = discFields.size();
  const std::size_t nCont = contFields.size();
  KROSRecordValues::Reader reader{};
  if constexpr (Read) {
    into->start(static_cast<long>(nCat), static_cast<long>(nDisc), static_cast<long>(nCont));
    reader = into->reader();
    // The continuous fields' memo sets are sent for before any field is
    // read, from the fields' values as set (extreme values taken to the
    // limits, as the pass takes them): the keys and the entry of a set's
    // first way, where most values are (a set's first value takes it), are
    // not always in the nearer caches (seldom, while the core is shared
    // with other work), and reading the discrete fields hides the wait. A
    // hint only: nothing is read from it here, and a value that the pass
    // takes otherwise (folded, missing) only sends for lines in vain.
    KRONumericField* const* const contNow =
        m.activeContFields != nullptr ? m.activeContFields->array() : nullptr;
    for (std::size_t c = 0; c < nCont && contNow != nullptr; ++c) {
      const ContinuousField& f = contFields[c];
      const KRONumericField* const field = contNow[c];
      if (f.memoMask == 0 || f.memoCredit < 0 || field == nullptr) continue;
      double x = field->value;
      if (treatment == KRO_OUTLIER_AS_EXTREME) x = std::min(std::max(x, f.lowest), f.highest);
      const std::size_t base = memoSet(f, bitsOf(x)) * 4;
      _mm_prefetch(reinterpret_cast<const char*>(f.memoKeyAt + base), _MM_HINT_T0);
      // The entry's first two lines without a loop (an entry of 96 bytes,
      // sim alone of ten segments, lies in two), then any more.
      const char* const entry =
          reinterpret_cast<const char*>(f.memoValueAt + base * f.memoWidth);
      const std::size_t bytes = f.memoWidth * sizeof(double);
      _mm_prefetch(entry, _MM_HINT_T0);
      _mm_prefetch(entry + 64, _MM_HINT_T0);
      for (std::size_t at = 128; at < bytes; at += 64) _mm_prefetch(entry + at, _MM_HINT_T0);
    }
  }
  // Where a value is not covered, the rest of the record is read before
  // the pass gives up.
  auto readRest = [&](int kind, std::size_t from) {
    if constexpr (Read)
      into->takeFrom(kind, static_cast<long>(from), m.activeContFields, m.activeDiscNumFields,
                     m.activeCatFields);
  };
  // The discrete fields of one kind: their rows and weights; false where a
  // value has no filled row.
  auto addDiscrete = [&](auto categorical, auto* in, std::size_t count,
                         const KROSRecordValues::Index* values, DiscreteField* fields,
                         const double* fieldWeights)
                         __attribute__((target("avx2"), always_inline)) {
    for (std::size_t i = 0; i < count; ++i) {
      KROSRecordValues::Index v;
      if constexpr (!Read)
        v = values[i];
      else if constexpr (decltype(categorical)::value)
        v = reader.readCategorical(i, in[i]);
      else
        v = reader.readDiscreteNumeric(i, in[i]);
      if (!v.present) continue;
      DiscreteField& f = fields[i];
      // A negative index is past every row as well.
      const std::size_t at = static_cast<std::size_t>(v.index);
      const double* row = at < static_cast<std::size_t>(f.values) ? f.rowAt[at] : nullptr;
      if (__builtin_expect(row == nullptr, 0)) {
        if (at < static_cast<std::size_t>(f.values) && f.state[at] == 0)
          fillRow(f, static_cast<long>(at), static_cast<long>(i), decltype(categorical)::value, m);
        row = at < static_cast<std::size_t>(f.values) ? f.rowAt[at] : nullptr;
        if (row == nullptr) {
          readRest(decltype(categorical)::value ? 0 : 1, i + 1);
          return false;
        }
      }
      rows[rowCount] = row;
      const double w = fieldWeights[i];
      weights[rowCount] = w;
      ++rowCount;
    }
    return true;
  };
  KROCategoricalField* const* const catIn =
      Read && m.activeCatFields != nullptr ? m.activeCatFields->array() : nullptr;
  KRONumericField* const* const discIn =
      Read && m.activeDiscNumFields != nullptr ? m.activeDiscNumFields->array() : nullptr;
  KRONumericField* const* const contIn =
      Read && m.activeContFields != nullptr ? m.activeContFields->array() : nullptr;
  const double* const catWeights = weightsOf(weighting ? m.catFieldWeights : nullptr, nCat, 0);
  const double* const discWeights =
      weightsOf(weighting ? m.discNumFieldWeights : nullptr, nDisc, 1);
  const double* const contWeights = weightsOf(weighting ? m.contFieldWeights : nullptr, nCont, 2);
  // Whether every field weight is 1.0, those of fields without a value as
  // well (the pass with the products gives the same doubles).
  auto allOne = [this](const double* w, std::size_t count)
                    __attribute__((target("avx2"), always_inline)) {
    if (w == ones.data()) return true;
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d same = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
      same = _mm256_and_pd(same, _mm256_cmp_pd(_mm256_loadu_pd(w + i), one, _CMP_EQ_OQ));
    bool all = _mm256_movemask_pd(same) == 0xF;
    for (; i < count; ++i) all = all && w[i] == 1.0;
    return all;
  };
  const bool unit = allOne(catWeights, nCat) && allOne(discWeights, nDisc) &&
                    allOne(contWeights, nCont);
  if (!addDiscrete(std::true_type(), catIn, nCat, record.categorical.data(), catFields.data(),
                   catWeights))
    return false;
  if (!addDiscrete(std::false_type(), discIn, nDisc, record.discreteNumeric.data(),
                   discFields.data(), discWeights))
    return false;
  // The integral tables read in place when the array has one for every
  // field (what get() gives then), else through get().
  const KROArray<double*>* const tables = m.integralTables;
  const double* const* const tablesInPlace =
      tables != nullptr && tables->numberOfElements() >= static_cast<long>(nCont) ? tables->array()
                                                                                 : nullptr;
  const KROSPlannedField** const fields = plannedFields.data();
  ContinuousField* const contField = contFields.data();
  std::size_t fieldCount = 0;
  std::size_t pendingCount = 0;
  // A continuous field's memo entry: sim, then sim - t (sim + dis) unless
  // the entry holds sim alone.
  auto memoEntry = [](const ContinuousField& f, std::size_t entry) {
    return f.memoValueAt + entry * f.memoWidth;
  };
  for (std::size_t c = 0; c < nCont; ++c) {
    KROSRecordValues::Real v;
    if constexpr (Read)
      v = reader.readContinuous(c, contIn[c]);
    else
      v = record.continuous[c];
    if (!v.present) continue;
    ContinuousField& f = contField[c];
    // The outlier treatment of the shared limits (scoreValue's).
    double x = v.value;
    if (treatment == KRO_OUTLIER_AS_MISSING) {
      if (x < f.lowest || x > f.highest) continue;  // every segment shares the limits
    } else if (treatment == KRO_OUTLIER_AS_EXTREME) {
      if (x < f.lowest)
        x = f.lowest;
      else if (x > f.highest)
        x = f.highest;
    }
    const double* table = tablesInPlace != nullptr ? tablesInPlace[c]
                          : tables != nullptr     ? tables->get(static_cast<long>(c))
                                                  : nullptr;
    // The field's memo, keyed by the bits of the value (what the field adds
    // depends on nothing else of the record).
    double* fill = nullptr;
    const unsigned long long bits = bitsOf(x);
    // A memo that misses more than four times for every hit is left alone,
    // but for one record in 256 that keeps finding out whether the values
    // have come to repeat.
    if (f.memoMask != 0 && bits != kMemoFree &&
        (f.memoCredit >= 0 || (++f.memoSkipped & 255u) == 0)) {
      const unsigned long long factor = table != nullptr ? bitsOf(table[kroGaussZFactor]) : 0;
      const unsigned long long whole = table != nullptr ? bitsOf(table[kroGaussWholeLine]) : 0;
      if (__builtin_expect(
              table != f.memoTable || factor != f.memoFactor || whole != f.memoWhole, 0)) {
        std::fill(f.memoKeyAt, f.memoKeyAt + f.memoMask + 1, kMemoFree);
        f.memoTable = table;
        f.memoFactor = factor;
        f.memoWhole = whole;
      }
      // Four ways a set, compared at once (which one holds the value cannot
      // be foreseen, so it is found without a jump); a value new to the
      // memo takes the set's ways in turn.
      const std::size_t set = memoSet(f, bits);
      const std::size_t base = set * 4;
      // The set's keys and its first way's entry were sent for before the
      // record's fields were read.
      const __m256i keys =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.memoKeyAt + base));
      const unsigned found = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(
          _mm256_cmpeq_epi64(keys, _mm256_set1_epi64x(static_cast<long long>(bits))))));
      if (found != 0) {
        f.memoCredit = std::min(f.memoCredit + 4, kMemoCredit);
        const std::size_t entry = base + static_cast<std::size_t>(__builtin_ctz(found));
        f.plan.cached = memoEntry(f, entry);
        f.plan.fill = nullptr;
        f.plan.w = contWeights[c];
        fields[fieldCount] = &f.plan;
        ++fieldCount;
        continue;
      }
      f.memoCredit = std::max(f.memoCredit - 1, -64);
      const std::size_t entry = base + f.memoNext[set];
      f.pendingEntry = entry;
      f.pendingKey = bits;
      memoPending[pendingCount] = &f;
      ++pendingCount;
      fill = memoEntry(f, entry);
    }
    f.plan.cached = nullptr;
    f.plan.fill = fill;
    std::size_t first = 0, end = 0;
    bool integrated = false;
    switch (f.columnMode) {
      case KROS_NO_WEIGHTS:
        integrated = integrateWide<KROS_NO_WEIGHTS>(f.view, x, table, f.integralOf.data(),
                                                    f.wideP.data(), f.wideQ.data(), first, end);
        break;
      case KROS_PROB_WEIGHTS:
        integrated = integrateWide<KROS_PROB_WEIGHTS>(f.view, x, table, f.integralOf.data(),
                                                      f.wideP.data(), f.wideQ.data(), first, end);
        break;
      default:
        integrated = integrateWide<KROS_INFO_WEIGHTS>(f.view, x, table, f.integralOf.data(),
                                                      f.wideP.data(), f.wideQ.data(), first, end);
        break;
    }
    if (!integrated) {
      readRest(2, c + 1);
      return false;
    }
    f.plan.first = first;
    f.plan.end = end;
    f.plan.w = contWeights[c];
    fields[fieldCount] = &f.plan;
    ++fieldCount;
  }
  if (unit)
    planPass<true>(stride, rows, weights, rowCount, fields, fieldCount, threshold, sumA.data(),
                   sumB.data());
  else
    planPass<false>(stride, rows, weights, rowCount, fields, fieldCount, threshold, sumA.data(),
                    sumB.data());
  // The sums of the values the memos missed are in their entries now.
  for (std::size_t i = 0; i < pendingCount; ++i) {
    ContinuousField& f = *memoPending[i];
    f.memoKeyAt[f.pendingEntry] = f.pendingKey;
    f.memoNext[f.pendingEntry >> 2] = static_cast<unsigned char>((f.pendingEntry + 1) & 3u);
  }
  const std::size_t segs = segmentList.size();
  everyValid = rowCount + fieldCount != 0;
  validPending = true;
  // The segments' scores, and with them the ranking.
  const double* const a = sumA.data();
  const double* const b = sumB.data();
  KROSSegment* const* const list = segmentList.data();
  if (segmentScores)
    for (std::size_t s = 0; s < segs; ++s) {
      list[s]->scoreA = a[s];
      list[s]->scoreB = b[s];
    }
  if (segs <= 64) {
    rankWide(a, segs, topSegment, nextSegment);
  } else {
    Ranking places;
    for (std::size_t s = 0; s < segs; ++s) places.add(a[s], static_cast<long>(s));
    topSegment = places.top;
    nextSegment = places.next;
  }
  return true;
}
#else
template <bool Read>
bool KROSScoreTables::scorePlanned(KROSSegmentationModel&, const KROSRecordValues&,
                                   KROSRecordValues*) {
  return false;
}
#endif

bool KROSScoreTables::score(KROSSegmentationModel& m, const KROSRecordValues& record) {
  if (!prepare(m)) return false;
  if (record.categorical.size() != catFields.size() ||
      record.discreteNumeric.size() != discFields.size() ||
      record.continuous.size() != contFields.size())
    return false;
#ifdef KRO_WIDE_LOOPS
  // Every field of the record from the rows and side by side columns, in
  // one pass over the segments; otherwise field by field.
  if (planned && gWideLoops && scorePlanned<false>(m, record, nullptr)) return true;
#endif
  scoreByFields(m, record);
  return true;
}

bool KROSScoreTables::scoreRecord(KROSSegmentationModel& m, KROSRecordValues& record) {
  // prepare(), without the call; with the settings held, once made the
  // tables are current.
  if (__builtin_expect(!(held && madeOnce), 0) && !current(m)) remake(m);
  const bool serving = serves;
#ifdef KRO_WIDE_LOOPS
  if (serving && planned && gWideLoops) {
    // The pass reads the whole record, also where it leaves the scoring to
    // the fields one by one.
    if (!scorePlanned<true>(m, record, &record)) scoreByFields(m, record);
    return true;
  }
#endif
  record.take(m.activeContFields, m.activeDiscNumFields, m.activeCatFields);
  if (!serving) return false;
  scoreByFields(m, record);
  return true;
}

void KROSScoreTables::scoreByFields(KROSSegmentationModel& m, const KROSRecordValues& record) {
  const std::size_t segs = segmentList.size();
  double* const a = sumA.data();
  double* const b = sumB.data();
  const std::size_t n = stride;
  for (std::size_t s = 0; s < n; ++s) a[s] = b[s] = 0.0;
  asked = false;
  // Whether some field scored in every segment; where a field was asked of
  // the distributions, anyValid holds the segments that scored it.
  bool allValid = false;
  const bool weighting = m.fieldWeighting == 1;
  // Rows are added in the order of the fields; a field asked of the
  // distributions waits until the rows before it are added.
  const double** const rows = pendingRows.data();
  double* const weights = pendingWeights.data();
  std::size_t pending = 0;
  auto flush = [&] {
    if (pending == 0) return;
#ifdef KRO_WIDE_LOOPS
    if (gWideLoops)
      addRowsWide(pending, rows, weights, n, a, b);
    else
#endif
      addRows(pending, rows, weights, n, a, b);
    pending = 0;
  };

  for (int kind = 0; kind < 2; ++kind) {
    const bool categorical = kind == 0;
    DiscreteField* const fields = categorical ? catFields.data() : discFields.data();
    const std::size_t count = categorical ? catFields.size() : discFields.size();
    const KROSRecordValues::Index* const values =
        categorical ? record.categorical.data() : record.discreteNumeric.data();
    const KROArray<double>* const fieldWeights =
        !weighting ? nullptr : categorical ? m.catFieldWeights : m.discNumFieldWeights;
    for (std::size_t i = 0; i < count; ++i) {
      if (!values[i].present) continue;
      const long v = values[i].index;
      const double w = fieldWeights != nullptr ? fieldWeights->get(static_cast<long>(i)) : 1.0;
      DiscreteField& f = fields[i];
      if (v >= 0 && v < f.values) {
        const std::size_t at = static_cast<std::size_t>(v);
        if (f.state[at] == 0) fillRow(f, v, static_cast<long>(i), categorical, m);
        if (f.state[at] == 1) {
          rows[pending] = f.rows.data() + at * 2 * n;
          weights[pending] = w;
          ++pending;
          allValid = true;
          continue;
        }
      }
      flush();
      askDiscrete(i, categorical, v, w, m);
    }
  }
  flush();

  const KROArray<double>* const contWeights = weighting ? m.contFieldWeights : nullptr;
#ifdef KRO_WIDE_LOOPS
  const bool wide = gWideLoops;
#else
  const bool wide = false;
#endif
  const KROArray<double*>* const tables = m.integralTables;
  for (std::size_t c = 0; c < contFields.size(); ++c) {
    const KROSRecordValues::Real& v = record.continuous[c];
    if (!v.present) continue;
    const double w = contWeights != nullptr ? contWeights->get(static_cast<long>(c)) : 1.0;
    ContinuousField& f = contFields[c];
    // The outlier treatment of the shared limits (scoreValue's).
    double x = v.value;
    bool sharedMissing = false;
    if (treatment == KRO_OUTLIER_AS_MISSING) {
      if (x < f.lowest || x > f.highest) sharedMissing = true;
    } else if (treatment == KRO_OUTLIER_AS_EXTREME) {
      if (x < f.lowest)
        x = f.lowest;
      else if (x > f.highest)
        x = f.highest;
    }
    if (sharedMissing) {
      if (f.columns) continue;  // every segment shares the limits
      askContinuous(c, record, true, w);
      continue;
    }
    const double* table = tables != nullptr ? tables->get(static_cast<long>(c)) : nullptr;
    if (f.wideLoop != nullptr && wide) {
      if (f.wideLoop(f.view, x, table, w, threshold, entryAt.data(), f.integralOf.data(),
                     wideP.data(), wideQ.data(), a, b)) {
        allValid = true;
        continue;
      }
    } else if (integrate(f, x, table)) {
      addColumns(f, w);
      allValid = true;
      continue;
    }
    askContinuous(c, record, false, w);
  }

  for (std::size_t s = 0; s < n; ++s) a[s] = a[s] * 2.0;
  validPending = false;
  int* const valid = anyValid.data();
  if (allValid || !asked) {
    std::fill(valid, valid + segs, allValid ? 1 : 0);
    everyValid = allValid;
  } else {
    everyValid = std::find(valid, valid + segs, 0) == valid + segs;
  }
  if (segmentScores)
    for (std::size_t s = 0; s < segs; ++s) {
      segmentList[s]->scoreA = a[s];
      segmentList[s]->scoreB = b[s];
    }
  rank(a, static_cast<long>(segs), topSegment, nextSegment);
}
