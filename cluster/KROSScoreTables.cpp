#include "cluster/KROSScoreTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

std::size_t pointIndex(const std::vector<unsigned long long>& points, double x) {
  return static_cast<std::size_t>(
      std::lower_bound(points.begin(), points.end(), bitsOf(x)) - points.begin());
}

// Where the compiler can make them, the loops over the segments come in a
// second version for wider vector registers, chosen when the program starts
// on a processor that has them (the same operations, without fused
// multiply-add, so the same doubles).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define KRO_SEGMENT_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define KRO_SEGMENT_LOOPS
#endif

// b += w sim and a += w (sim - t (sim + dis)) for every segment, from its
// (sim, dis) pair.
KRO_SEGMENT_LOOPS void addScores(std::size_t segs, double w, double t, const double* __restrict scores,
               double* __restrict a, double* __restrict b) {
  for (std::size_t s = 0; s < segs; ++s) {
    const double sim = scores[2 * s];
    const double dis = scores[2 * s + 1];
    b[s] = b[s] + w * sim;
    a[s] = a[s] + w * (sim - t * (sim + dis));
  }
}

}  // namespace

bool KROSScoreTables::Settings::operator==(const Settings& o) const {
  return epoch == o.epoch && segments == o.segments && segmentCount == o.segmentCount &&
         catFields == o.catFields && discFields == o.discFields && contFields == o.contFields &&
         catCount == o.catCount && discCount == o.discCount && contCount == o.contCount &&
         useMode == o.useMode && outlierTreatment == o.outlierTreatment &&
         firstScoreBucket == o.firstScoreBucket && extraScoreBuckets == o.extraScoreBuckets &&
         integralTables == o.integralTables && distanceMatrices == o.distanceMatrices &&
         valueMappings == o.valueMappings && valueMappingFlags == o.valueMappingFlags;
}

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
                  m.valueMappingFlags};
}

bool KROSScoreTables::current(const KROSSegmentationModel& m) const {
  if (!madeOnce || !(settingsOf(m) == made)) return false;
  for (std::size_t s = 0; s < segmentList.size(); ++s)
    if (m.segments->get(static_cast<long>(s)) != segmentList[s]) return false;
  return true;
}

bool KROSScoreTables::prepare(KROSSegmentationModel& m) {
  if (!current(m)) {
    // Reading a distribution's kept slots may work them out, which changes
    // nothing the epoch stands for; the settings are taken before.
    const Settings now = settingsOf(m);
    serves = build(m);
    made = now;
    made.epoch = m.scoreEpoch;
    madeOnce = true;
    segmentList.clear();
    for (long s = 0; s < elements(m.segments); ++s) segmentList.push_back(m.segments->get(s));
  }
  return serves;
}

bool KROSScoreTables::build(KROSSegmentationModel& m) {
  catDistributions.clear();
  discDistributions.clear();
  contDistributions.clear();
  catFields.clear();
  discFields.clear();
  contFields.clear();
  const long n = elements(m.segments);
  if (m.useMode != KRO_USE_APPLICATION || n == 0) return false;
  const long nCat = elements(m.activeCatFields);
  const long nDisc = elements(m.activeDiscNumFields);
  const long nCont = elements(m.activeContFields);
  const std::size_t segs = static_cast<std::size_t>(n);
  for (long s = 0; s < n; ++s) {
    const KROSSegment* segment = m.segments->get(s);
    if (segment == nullptr || elements(segment->activeCategorical) != nCat ||
        elements(segment->activeDiscreteNumeric) != nDisc ||
        elements(segment->activeContinuous) != nCont)
      return false;
  }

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
    DiscreteField& f = catFields[static_cast<std::size_t>(i)];
    f.values = values;
    f.rows.assign(static_cast<std::size_t>(values) * segs * 2, 0.0);
    f.state.assign(static_cast<std::size_t>(values), 0);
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
    DiscreteField& f = discFields[static_cast<std::size_t>(j)];
    f.values = values;
    f.rows.assign(static_cast<std::size_t>(values) * segs * 2, 0.0);
    f.state.assign(static_cast<std::size_t>(values), 0);
  }

  contDistributions.resize(static_cast<std::size_t>(nCont) * segs);
  contFields.resize(static_cast<std::size_t>(nCont));
  for (long c = 0; c < nCont; ++c) {
    ContinuousField& f = contFields[static_cast<std::size_t>(c)];
    std::vector<unsigned long long> points;
    for (long s = 0; s < n; ++s) {
      KROSContinuousNumericDistribution* d = m.segments->get(s)->activeContinuous->get(c);
      if (d == nullptr) return false;
      contDistributions[static_cast<std::size_t>(c) * segs + static_cast<std::size_t>(s)] = d;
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
    f.entryAt.assign(f.points.size(), 0.0);
    f.integralOf.assign(f.intervals.size(), 0.0);
    makeColumns(f);
  }
  sumA.assign(segs, 0.0);
  sumB.assign(segs, 0.0);
  fieldScores.assign(2 * segs, 0.0);
  slotSum.assign(segs, 0.0);
  slotAcc.assign(segs, 0.0);
  anyValid.assign(segs, 0);
  return true;
}

void KROSScoreTables::makeColumns(ContinuousField& f) {
  const std::size_t segs = f.segments.size();
  const std::size_t width = f.intervals.size();
  f.columns = false;
  f.allShared = true;
  for (const ContinuousSegment& cs : f.segments) f.allShared = f.allShared && cs.shared;
  bool first = true;
  for (const ContinuousSegment& cs : f.segments) {
    if (!cs.shared) continue;
    if (first) f.columnMode = cs.mode;
    first = false;
    if (cs.mode != f.columnMode) return;
    for (std::size_t e = cs.begin; e + 1 < cs.end; ++e)
      if (f.entries[e].interval >= f.entries[e + 1].interval) return;
  }
  if (width * segs > 4 * f.entries.size() + 64) return;
  // The weights of an interval are the field's (one weight object for all
  // segments); columns need every segment to agree on them.
  std::vector<unsigned char> seen(width, 0);
  f.columnW1.assign(width, 0.0);
  f.columnW2.assign(width, 0.0);
  for (const SlotEntry& e : f.entries) {
    if (!seen[e.interval]) {
      seen[e.interval] = 1;
      f.columnW1[e.interval] = e.w1;
      f.columnW2[e.interval] = e.w2;
    } else if (bitsOf(f.columnW1[e.interval]) != bitsOf(e.w1) ||
               bitsOf(f.columnW2[e.interval]) != bitsOf(e.w2)) {
      return;
    }
  }
  f.columnDensity.assign(width * segs, 0.0);
  for (std::size_t s = 0; s < segs; ++s) {
    const ContinuousSegment& cs = f.segments[s];
    if (!cs.shared) continue;
    for (std::size_t e = cs.begin; e < cs.end; ++e)
      f.columnDensity[f.entries[e].interval * segs + s] = f.entries[e].density;
  }
  f.columns = true;
}

void KROSScoreTables::fillRow(DiscreteField& f, long v, long fieldIndex, bool categorical,
                              const KROSSegmentationModel& m) {
  const std::size_t segs = segmentList.size();
  double* row = &f.rows[static_cast<std::size_t>(v) * segs * 2];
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
    row[2 * s] = sim;
    row[2 * s + 1] = dis;
  }
  f.state[static_cast<std::size_t>(v)] = all ? 1 : 2;
}

KRO_SEGMENT_LOOPS void KROSScoreTables::sumColumns(const ContinuousField& f) {
  const std::size_t segs = f.segments.size();
  double* __restrict const sum = slotSum.data();
  double* __restrict const acc = slotAcc.data();
  std::fill(slotSum.begin(), slotSum.end(), 0.0);
  std::fill(slotAcc.begin(), slotAcc.end(), 0.0);
  for (std::size_t k = 0; k < f.intervals.size(); ++k) {
    const double integral = f.integralOf[k];
    const double* __restrict const density = &f.columnDensity[k * segs];
    // The expressions of the distribution's own sums; under information
    // weighting I x w1 and I x w2 are the same doubles for every segment.
    if (f.columnMode == KROS_NO_WEIGHTS) {
      for (std::size_t s = 0; s < segs; ++s) sum[s] += integral * density[s];
    } else if (f.columnMode == KROS_PROB_WEIGHTS) {
      const double w1 = f.columnW1[k];
      for (std::size_t s = 0; s < segs; ++s) sum[s] += integral * density[s] * w1;
    } else {
      const double p = integral * f.columnW1[k];
      const double q = integral * f.columnW2[k];
      for (std::size_t s = 0; s < segs; ++s) {
        sum[s] += p * density[s];
        acc[s] += q * density[s];
      }
    }
  }
}

bool KROSScoreTables::score(KROSSegmentationModel& m, const KROSRecordValues& record) {
  if (!prepare(m)) return false;
  const std::size_t segs = segmentList.size();
  if (record.categorical.size() != catFields.size() ||
      record.discreteNumeric.size() != discFields.size() ||
      record.continuous.size() != contFields.size())
    return false;
  std::fill(sumA.begin(), sumA.end(), 0.0);
  std::fill(sumB.begin(), sumB.end(), 0.0);
  std::fill(anyValid.begin(), anyValid.end(), 0);
  double* const a = sumA.data();
  double* const b = sumB.data();
  int* const valid = anyValid.data();
  const double t = m.similarityThreshold;
  const bool weighting = m.fieldWeighting == 1;
  auto weightOf = [&](const KROArray<double>* weights, std::size_t i) {
    return (weighting && weights != nullptr) ? weights->get(static_cast<long>(i)) : 1.0;
  };
  // The same expressions as a segment's own scoring.
  auto add = [&](std::size_t s, double w, double sim, double dis) {
    valid[s] = 1;
    b[s] = b[s] + w * sim;
    a[s] = a[s] + w * (sim - t * (sim + dis));
  };
  // The same for every segment, from (sim, dis) pairs.
  auto addAll = [&](double w, const double* scores) {
    addScores(segs, w, t, scores, a, b);
    std::fill(valid, valid + segs, 1);
  };

  for (std::size_t i = 0; i < catFields.size(); ++i) {
    const KROSRecordValues::Index& v = record.categorical[i];
    if (!v.present) continue;
    const double w = weightOf(m.catFieldWeights, i);
    DiscreteField& f = catFields[i];
    if (v.index >= 0 && v.index < f.values) {
      if (f.state[static_cast<std::size_t>(v.index)] == 0)
        fillRow(f, v.index, static_cast<long>(i), true, m);
      if (f.state[static_cast<std::size_t>(v.index)] == 1) {
        addAll(w, &f.rows[static_cast<std::size_t>(v.index) * segs * 2]);
        continue;
      }
    }
    for (std::size_t s = 0; s < segs; ++s) {
      double sim = 0.0, dis = 0.0;
      if (catDistributions[i * segs + s]->scoreIndex(1, v.index, sim, dis, static_cast<long>(i)) ==
          0)
        add(s, w, sim, dis);
    }
  }

  for (std::size_t j = 0; j < discFields.size(); ++j) {
    const KROSRecordValues::Index& v = record.discreteNumeric[j];
    if (!v.present) continue;
    const double w = weightOf(m.discNumFieldWeights, j);
    DiscreteField& f = discFields[j];
    if (v.index >= 0 && v.index < f.values) {
      if (f.state[static_cast<std::size_t>(v.index)] == 0)
        fillRow(f, v.index, static_cast<long>(j), false, m);
      if (f.state[static_cast<std::size_t>(v.index)] == 1) {
        addAll(w, &f.rows[static_cast<std::size_t>(v.index) * segs * 2]);
        continue;
      }
    }
    const KROTriangularMatrix* matrix =
        m.distanceMatrices ? m.distanceMatrices->get(static_cast<long>(j)) : nullptr;
    for (std::size_t s = 0; s < segs; ++s) {
      double sim = 0.0, dis = 0.0;
      if (discDistributions[j * segs + s]->scoreIndex(1, v.index, sim, dis, matrix) == 0)
        add(s, w, sim, dis);
    }
  }

  const long treatment = static_cast<long>(m.outlierTreatment);
  for (std::size_t c = 0; c < contFields.size(); ++c) {
    const KROSRecordValues::Real& v = record.continuous[c];
    if (!v.present) continue;
    const double w = weightOf(m.contFieldWeights, c);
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
    if (!sharedMissing) {
      const double* table =
          m.integralTables != nullptr ? m.integralTables->get(static_cast<long>(c)) : nullptr;
      if (table == nullptr) {
        std::fill(f.integralOf.begin(), f.integralOf.end(), 0.0);
      } else {
        const double z = table[kroGaussZFactor];
        for (std::size_t p = 0; p < f.points.size(); ++p)
          f.entryAt[p] = kroGaussTableEntry(z * (f.points[p] - x), table);
        for (std::size_t k = 0; k < f.intervals.size(); ++k) {
          const double integral = f.entryAt[f.intervals[k].high] - f.entryAt[f.intervals[k].low];
          f.integralOf[k] = std::isnan(integral) ? 0.0 : integral;
        }
      }
    }
    const double* integrals = f.integralOf.data();
    // Side by side: a slot a segment does not have adds a product with a
    // density of 0.0, exactly 0.0 while the other factors are finite, which
    // leaves a sum as it is (a sum that starts at 0.0 is never -0.0).
    bool columns = f.columns && !sharedMissing;
    for (std::size_t k = 0; columns && k < f.intervals.size(); ++k)
      columns = std::isfinite(integrals[k]) && std::isfinite(integrals[k] * f.columnW1[k]) &&
                std::isfinite(integrals[k] * f.columnW2[k]);
    if (columns) sumColumns(f);
    if (columns && f.allShared) {
      double* const scores = fieldScores.data();
      for (std::size_t s = 0; s < segs; ++s)
        contDistributions[c * segs + s]->finishScore(f.segments[s].mode, treatment, slotSum[s],
                                                    slotAcc[s], f.segments[s].total,
                                                    f.segments[s].outliers, scores[2 * s],
                                                    scores[2 * s + 1]);
      addAll(w, scores);
      continue;
    }
    for (std::size_t s = 0; s < segs; ++s) {
      const ContinuousSegment& cs = f.segments[s];
      KROSContinuousNumericDistribution* d = contDistributions[c * segs + s];
      double sim = 0.0, dis = 0.0;
      if (!cs.shared) {
        if (d->scoreValue(1, v.value, sim, dis, static_cast<long>(c), &record.integrals[c]) == 0)
          add(s, w, sim, dis);
        continue;
      }
      if (sharedMissing) continue;
      if (columns) {
        d->finishScore(cs.mode, treatment, slotSum[s], slotAcc[s], cs.total, cs.outliers, sim, dis);
        add(s, w, sim, dis);
        continue;
      }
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
      add(s, w, sim, dis);
    }
  }

  for (std::size_t s = 0; s < segs; ++s) {
    a[s] = a[s] * 2.0;
    segmentList[s]->scoreA = a[s];
    segmentList[s]->scoreB = b[s];
  }
  return true;
}
