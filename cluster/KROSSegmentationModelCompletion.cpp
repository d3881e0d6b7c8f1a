// The clustering model's measures over its segments: how similar each pair
// of segments is, and the Condorcet value of the model.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "cluster/KROSContinuousNumericDistribution.h"
#include "cluster/KROSDiscreteNonNumericDistribution.h"
#include "cluster/KROSDiscreteNumericDistribution.h"
#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROTriangularMatrix.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

// A null array counts as length zero, so every loop bounded by this helper simply does not run
// when its array is missing.
template <class T>
long elements(const KROArray<T>* array) {
  return array != nullptr ? array->numberOfElements() : 0;
}

}  // namespace

// Scores each value held by first against the distributions of second, multiplies the scores by
// the value's count in first, and adds them up over the active fields. Returns the similar share
// of the total, sim / (sim + dis). Null segments give zero for all three results.
double KROSSegmentationModel::calculateSegmentSimilarity(KROSSegment* first, KROSSegment* second,
                                                         double& sim, double& dis) {
  sim = 0.0;
  dis = 0.0;
  if (first == nullptr || second == nullptr) return 0.0;
  double acc = 0.0;
  KROArray<double>* contWeights = nullptr;
  KROArray<double>* discWeights = nullptr;
  KROArray<double>* catWeights = nullptr;
  const bool weighting = fieldWeighting == 1;
  // The weight arrays are filled only when weighting is on; finish falls back to a weight of 1.0
  // for a field type whose array is still null.
  if (weighting) getFieldWeightings(contWeights, discWeights, catWeights);
  const double t = similarityThreshold;
  auto finish = [&](double fs, double fd, const KROArray<double>* weights, long i) {
    const double w = (weighting && weights != nullptr) ? weights->get(i) : 1.0;
    sim += w * fs;
    // acc collects how far the similar part exceeds the share t of the field's total. With fs 30,
    // fd 10, weight 1 and t 0.6 it gains 30 - 0.6 * 40 = 6.
    acc += w * (fs - t * (fs + fd));
  };

  // Discrete values are scored through scoreIndex, which reads the per-value
  // sums second keeps (the same doubles as calcScoreValue).
  const long nCat = std::min({elements(activeCatFields), elements(first->activeCategorical),
                              elements(second->activeCategorical)});
  // The bound is the shortest of the three arrays, so a field missing from either segment is left
  // out rather than read past the end.
  for (long k = 0; k < nCat; ++k) {
    const KROSDiscreteNonNumericDistribution* from = first->activeCategorical->get(k);
    KROSDiscreteNonNumericDistribution* to = second->activeCategorical->get(k);
    double fs = 0.0, fd = 0.0;
    for (long v = 0; v < from->numberOfValueSlots(); ++v) {
      const long c = from->frequencies->get(v);
      if (c <= 0) continue;
      double s = 0.0, d = 0.0;
      // The slot index v taken from first is used directly in second, so both distributions must
      // number their values alike.
      to->scoreIndex(1, v, s, d, k);
      fs += s * static_cast<double>(c);
      fd += d * static_cast<double>(c);
    }
    finish(fs, fd, catWeights, k);
  }

  const long nDisc =
      std::min({elements(activeDiscNumFields), elements(first->activeDiscreteNumeric),
                elements(second->activeDiscreteNumeric)});
  for (long k = 0; k < nDisc; ++k) {
    const KROSDiscreteNumericDistribution* from = first->activeDiscreteNumeric->get(k);
    KROSDiscreteNumericDistribution* to = second->activeDiscreteNumeric->get(k);
    // The matrix is looked up by the field's position, so distanceMatrices must keep the order of
    // the active discrete fields. Null is passed on when there are no matrices.
    const KROTriangularMatrix* m = distanceMatrices ? distanceMatrices->get(k) : nullptr;
    double fs = 0.0, fd = 0.0;
    for (long v = 0; v < from->numberOfValueSlots(); ++v) {
      const long c = from->frequencies->get(v);
      if (c <= 0) continue;
      double s = 0.0, d = 0.0;
      to->scoreIndex(1, v, s, d, m);
      fs += s * static_cast<double>(c);
      fd += d * static_cast<double>(c);
    }
    finish(fs, fd, discWeights, k);
  }

  const long nCont = std::min({elements(activeContFields), elements(first->activeContinuous),
                               elements(second->activeContinuous)});
  for (long k = 0; k < nCont; ++k) {
    const KROSContinuousNumericDistribution* from = first->activeContinuous->get(k);
    KROSContinuousNumericDistribution* to = second->activeContinuous->get(k);
    double fs = 0.0, fd = 0.0;
    const long last = extraScoreBuckets + from->nbBuckets;
    for (long b = firstScoreBucket; b <= last; ++b) {
      const long c = from->getFrequency(b);
      if (c <= 0) continue;
      const double count = static_cast<double>(c);
      double s = 0.0, d = 0.0;
      // A bucket is scored once at its mean and then scaled by its count: 4 values summing to 10
      // are scored as 2.5, times 4. The skip of empty buckets above also prevents a division by
      // zero here.
      to->calcScoreValue(from->getValuesSum(b) / count, s, d, k);
      fs += s * count;
      fd += d * count;
    }
    finish(fs, fd, contWeights, k);
  }

  // Recovers the dissimilar part with the threshold built in: sim 30 and acc 6 give dis 18 and a
  // score of 30 / 48 = 0.625. At a threshold of 0.5, dis is just the weighted sum of fd.
  dis = sim - 2.0 * acc;
  return sim + dis == 0.0 ? 0.0 : sim / (sim + dis);
}

// Rebuilds both matrices from the current segments, replacing the previous ones, which the model
// owns. With no segments they are created with size 0.
KROSSegmentationModel& KROSSegmentationModel::calculateSegmentSimilarityMatrix() {
  delete segmentBalanceMatrix;
  delete segmentSimilarityMatrix;
  segmentBalanceMatrix = nullptr;
  segmentSimilarityMatrix = nullptr;
  const long n = elements(segments);
  segmentBalanceMatrix = new KROTriangularMatrix(n);
  segmentSimilarityMatrix = new KROTriangularMatrix(n);
  // This pass must finish before any pair is scored, because scoring reads the sums kept by the
  // second segment of the pair, and every segment takes that role.
  for (long i = 0; i < n; ++i) {
    KROSSegment* s = segments->get(i);
    if (s != nullptr) s->keepScoreSums();
  }
  for (long i = 0; i < n; ++i) {
    // Only the lower triangle and the diagonal are computed, with the higher index as first; 3
    // segments need 6 calls. A null segment leaves zeros in its row and column.
    for (long j = 0; j <= i; ++j) {
      double sim = 0.0, dis = 0.0;
      const double score = calculateSegmentSimilarity(segments->get(i), segments->get(j), sim, dis);
      // The balance equals twice acc, so it is positive when the similar share of the weighted
      // scores lies above the threshold.
      segmentBalanceMatrix->setElement(i, j, sim - dis);
      segmentSimilarityMatrix->setElement(i, j, score);
    }
  }
  return *this;
}

// Divides the summed numerators by the summed denominators, so large segments weigh more: 30/40
// and 10/10 give 40/50 = 0.8, not the mean 0.875. A scoringMode outside 1 to 3 yields zeros, which
// also overwrite the stored model values.
void KROSSegmentationModel::calculateCondorcetOfModel(double& num, double& den, double& ratio) {
  num = 0.0;
  den = 0.0;
  if (scoringMode >= 1 && scoringMode <= 3) {
    for (long k = 0; k < elements(segments); ++k) {
      KROSSegment* s = segments->get(k);
      if (s == nullptr) continue;
      double ns = 0.0, ds = 0.0;
      s->calculateCondorcet(ns, ds);
      num += ns;
      den += ds;
    }
  }
  ratio = den != 0.0 ? num / den : 0.0;
  modelCondorcetNumerator = num;
  modelCondorcetDenominator = den;
  modelCondorcet = ratio;
}

namespace {

bool hasCounts(const KRODiscreteStatistics* s) {
  return s != nullptr && s->frequencies != nullptr && s->frequencies->numberOfElements() > 0;
}

}  // namespace

// Compares every value in the segment with every other, itself included, in both orders, and
// divides the summed similarity by the number of such pairs. Field weights and the similarity
// threshold play no part.
void KROSSegmentationModel::calculateCondorcetOfSegment(KROArray<KRODiscreteStatistics*>* cat,
                                                        KROArray<KRODiscreteStatistics*>* disc,
                                                        KROArray<KROContinuousStatistics*>* cont,
                                                        double& num, double& den, double& ratio) {
  double sumSq = 0.0, sumN = 0.0;
  for (long i = 0; i < elements(cat); ++i) {
    const KRODiscreteStatistics* s = cat->get(i);
    if (!hasCounts(s)) break;  // the later categorical entries are not counted
    for (long v = 0; v < s->frequencies->numberOfElements(); ++v) {
      const double c = static_cast<double>(s->frequencies->get(v));
      // Equal categories are the only similar pairs: counts 3 and 1 add 9 + 1 = 10 here, against 4
      // * 4 = 16 pairs in sumN.
      sumSq += c * c;
    }
    const double n = static_cast<double>(s->getSumOfFrequencies());
    sumN += n * n;
  }

  double pairSim = 0.0, pairN = 0.0;
  for (long i = 0; i < elements(disc); ++i) {
    const KRODiscreteStatistics* s = disc->get(i);
    if (!hasCounts(s)) break;
    const KROTriangularMatrix* m = distanceMatrices ? distanceMatrices->get(i) : nullptr;
    const long k = s->frequencies->numberOfElements();
    for (long u = 0; u < k; ++u) {
      const double cu = static_cast<double>(s->frequencies->get(u));
      if (cu == 0.0) continue;  // its terms are exactly 0.0
      for (long v = 0; v < k; ++v) {
        const double cv = static_cast<double>(s->frequencies->get(v));
        if (cv == 0.0) continue;
        // Each pair of values counts by its matrix element. Counts 2 and 3, with 1 on the diagonal
        // and 0.5 off it, give 4 + 9 + 6 = 19 over 25 pairs. Without a matrix the pairs add
        // nothing to the similarity but still enter the denominator.
        pairSim += cu * cv * (m ? m->getElement(u, v) : 0.0);
        pairN += cu * cv;
      }
    }
  }

  double contSim = 0.0, contN = 0.0;
  for (long i = 0; i < elements(cont); ++i) {
    const KROContinuousStatistics* s = cont->get(i);
    // A missing entry is passed over and later fields still count, whereas the two loops above
    // stop at the first entry without counts.
    if (s == nullptr) continue;
    const double du = contDistanceUnits ? contDistanceUnits->get(i) : 0.0;
    const long last = extraScoreBuckets + s->nbBuckets;
    for (long b1 = firstScoreBucket; b1 <= last; ++b1) {
      const long f1 = s->getFrequency(b1);
      if (f1 <= 0) continue;
      const double c1 = static_cast<double>(f1);
      const double x1 = s->getValuesSum(b1) / c1;
      for (long b2 = firstScoreBucket; b2 <= last; ++b2) {
        const long f2 = s->getFrequency(b2);
        if (f2 <= 0) continue;
        const double c2 = static_cast<double>(f2);
        const double x2 = s->getValuesSum(b2) / c2;
        // The factor makes similarity halve at a distance of one unit: z is 1.1774, e about -0.693
        // and g about 0.5. At two units g is about 0.0625.
        const double z = (x1 - x2) * 1.1774100225 / du;
        const double e = -0.5 * z * z;
        // A unit of 0 (or a NaN value) leaves no exponent: equal means are
        // alike, others not, as in the Gauss similarity.
        const double g = std::isnan(e) ? (x1 == x2 ? 1.0 : 0.0) : e < -307.0 ? 0.0 : std::exp(e);
        contSim += c1 * c2 * g;
        contN += c1 * c2;
      }
    }
  }

  num = sumSq + pairSim + contSim;
  den = sumN + pairN + contN;
  ratio = den != 0.0 ? num / den : 0.0;
}

// Tells whether the model value has stopped improving, by its change relative to the current
// value. Going from 0.50 to 0.52 is about 0.038, so an accuracy of 0.01 answers 0. The first pass
// only stores a baseline. calculateCondorcetOfModel must have refreshed modelCondorcet beforehand.
int KROSSegmentationModel::isAccurateEnough() {
  if (passNumber <= 1) {
    previousCondorcet = modelCondorcet;
    return 0;
  }
  const double change = (modelCondorcet - previousCondorcet) / modelCondorcet;
  // Stored only after the change is computed. A second call in the same pass would compare the
  // value with itself and find no change.
  previousCondorcet = modelCondorcet;
  return change < accuracy ? 1 : 0;  // a NaN change answers 0
}

void KROSSegmentationModel::writeFieldCondorcetValues() {
  KROMsg* msg = KROMsg::getInstance();
  char value[64];
  for (long k = 0; k < elements(segments); ++k) {
    const KROSSegment* s = segments->get(k);
    if (s == nullptr) continue;
    const std::string index = std::to_string(static_cast<int>(k));
    auto trace = [&](const char* name, double v) {
      // The buffer is reused for each record, and snprintf cuts a very large number to 63
      // characters instead of overrunning it.
      std::snprintf(value, sizeof value, "%lf", v);
      msg->itrace(KRO_COMP_KERNEL, 1, 3022, index.c_str(), name ? name : "", value);
    };
    for (long i = 0; i < elements(activeCatFields); ++i) {
      const KROCategoricalField* f = activeCatFields->get(i);
      // The segment's values are read by the position of the active field, so the two arrays must
      // run in parallel. A null field is still traced, under an empty name.
      trace(f ? f->name : nullptr, s->categoricalCondorcet->get(i));
    }
    for (long i = 0; i < elements(activeDiscNumFields); ++i) {
      const KRONumericField* f = activeDiscNumFields->get(i);
      trace(f ? f->name : nullptr, s->discreteNumericCondorcet->get(i));
    }
    for (long i = 0; i < elements(activeContFields); ++i) {
      const KRONumericField* f = activeContFields->get(i);
      trace(f ? f->name : nullptr, s->continuousCondorcet->get(i));
    }
  }
}

void KROSSegmentationModel::mergeSimilarSegments(KROArray<KROSSegment*>*, KROTriangularMatrix*) {}
