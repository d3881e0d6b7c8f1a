#ifndef KRO_CLUSTER_KRODISCRETESCORE_H
#define KRO_CLUSTER_KRODISCRETESCORE_H

// The arithmetic the two discrete distributions share: the weighting mode of
// a distribution, and the sums of a value's similarity to a segment's value
// counts through a similarity matrix M:
//   no weights   s1 = sum of M(v, j) x n_j
//   probability  s1 = sum of M(v, j) x n_j x w[j]
//   information  s1 = sum of M(v, j) x n_j x a[j], s2 = sum of M(v, j) x n_j x g[j]
// over j = 0 .. k - 1 in this order. Terms of count 0 are left out: they add
// exactly 0.0 to a finite sum, and leaving them out spares reading (for a
// computed matrix: working out) their cells.

#include "cluster/KROTriangularMatrix.h"
#include "libdatacore/foundation/KROArray.h"

enum KROSWeightingMode { KROS_NO_WEIGHTS = 0, KROS_PROB_WEIGHTS = 1, KROS_INFO_WEIGHTS = 2 };

// Entry i of a weight array; 0.0 for an absent array or entry.
inline double kroWeightAt(const KROArray<double>* weights, long i) {
  return weights != nullptr ? weights->get(i) : 0.0;
}

inline void kroMatrixSums(const KROArray<long>* counts, long v, long k,
                          const KROTriangularMatrix* m, KROSWeightingMode mode,
                          const KROArray<double>* w, const KROArray<double>* a,
                          const KROArray<double>* g, double& s1, double& s2) {
  s1 = 0.0;
  s2 = 0.0;
  if (counts == nullptr || m == nullptr) return;
  for (long j = 0; j < k; ++j) {
    const long n = counts->get(j);
    if (n == 0) continue;
    const double mn = m->getElement(v, j) * static_cast<double>(n);
    switch (mode) {
      case KROS_NO_WEIGHTS:
        s1 += mn;
        break;
      case KROS_PROB_WEIGHTS:
        s1 += mn * kroWeightAt(w, j);
        break;
      case KROS_INFO_WEIGHTS:
        if (n > 0) {
          s1 += mn * kroWeightAt(a, j);
          s2 += mn * kroWeightAt(g, j);
        }
        break;
    }
  }
}

// sim and dis from the sums of kroMatrixSums: sim = s1, and dis the rest of
// the mode's total: N - sim, probTotal - sim, or disagreeTotal - s2.
inline void kroFinishScore(KROSWeightingMode mode, double s1, double s2, long countSum,
                           double probTotal, double disagreeTotal, double& sim, double& dis) {
  sim = s1;
  if (mode == KROS_NO_WEIGHTS)
    dis = static_cast<double>(countSum) - sim;
  else if (mode == KROS_PROB_WEIGHTS)
    dis = probTotal - sim;
  else
    dis = disagreeTotal - s2;
}

// The sum of n_i x weights[i] over the value slots, in index order.
inline double kroWeightedTotal(const KROArray<long>* counts, const KROArray<double>* weights) {
  double total = 0.0;
  if (counts == nullptr) return total;
  for (long i = 0; i < counts->numberOfElements(); ++i)
    total += static_cast<double>(counts->get(i)) * kroWeightAt(weights, i);
  return total;
}

// The sum of the counts.
inline long kroCountSum(const KROArray<long>* counts) {
  long sum = 0;
  if (counts == nullptr) return sum;
  for (long i = 0; i < counts->numberOfElements(); ++i) sum += counts->get(i);
  return sum;
}

#endif  // KRO_CLUSTER_KRODISCRETESCORE_H
