// Scoring one record of a loaded model: the ranking of the segments on their
// agreement measure a and the assignment record made from the two best.

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "cluster/kroDemogrCluster.h"
#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"

namespace {

const KROSScoreSlot kEmptySlot{0.0, 0.0, -1};

}  // namespace

inline short KROSSegmentationModel::scoreLoadedRecord() {
  best = kEmptySlot;
  second = kEmptySlot;
  const long n = segments != nullptr ? segments->numberOfElements() : 0;
  if (n == 0) return 1;
  // The record's values are read once; every segment scores the same copy,
  // through the model's score tables where they serve it.
  if (scoreTables.scoreRecord(*this, currentRecord)) {
    // The slots stay empty unless every segment scored a field.
    if (!scoreTables.allValid()) return 1;
    const double* const as = scoreTables.a().data();
    const double* const bs = scoreTables.b().data();
    const long top = scoreTables.bestSegment();
    const long next = scoreTables.secondSegment();
    if (top == -1) return 1;
    best = KROSScoreSlot{as[top], bs[top], top};
    if (next != -1) second = KROSScoreSlot{as[next], bs[next], next};
    return 0;
  }
  short rc = 0;
  for (long k = 0; k < n; ++k) {
    double a = 0.0, b = 0.0;
    int valid = 0;
    KROSSegment* segment = segments->get(k);
    if (segment == nullptr) continue;
    rc = segment->scoreFor(currentRecord, a, b, valid);
    if (valid == 0) {
      best = kEmptySlot;
      second = kEmptySlot;
      return 1;
    }
    if (!std::isfinite(a)) continue;
    if (best.id == -1) {
      best = KROSScoreSlot{a, b, k};
    } else if (a >= best.a) {
      second = best;
      best = KROSScoreSlot{a, b, k};
    } else if (second.id == -1 || a > second.a) {
      second = KROSScoreSlot{a, b, k};
    }
  }
  if (best.id == -1) return 1;
  return rc;
}

short KROSSegmentationModel::processOneRecord(KROArray<KROSSegment*>* /*segmentList*/,
                                              long pass, int& created) {
  if (useMode == KRO_USE_TRAINING) return processMiningRecord(pass, created);
  created = 0;
  return scoreLoadedRecord();
}

short KROSSegmentationModel::scoreCurrentRecord(KROModelAssignedCluster*& assignment) {
  auto* record = new KROModelAssignedCluster;
  try {
    scoreCurrentRecordInto(*record);
  } catch (...) {
    delete record;
    throw;
  }
  assignment = record;
  return 0;
}

short KROSSegmentationModel::scoreCurrentRecordInto(KROModelAssignedCluster& record) {
  // processOneRecord(segments, 1, created), the part for a loaded model
  // made inline.
  int created = 0;
  const short rc =
      useMode == KRO_USE_TRAINING ? processMiningRecord(1, created) : scoreLoadedRecord();
  // Nothing below throws: the record is written whole or not at all.
  record.clusterId = -1;
  record.clusterIdValid = 0;
  record.score = DBL_MIN;
  record.secondClusterId = -1;
  record.secondClusterIdValid = 0;
  record.secondScore = DBL_MIN;
  record.confidence = DBL_MIN;
  record.confidenceValid = 0;
  if (rc == 0) {
    const double d1 = 2.0 * best.b - best.a;
    const double d2 = 2.0 * second.b - second.a;
    // A d of 0.0, below it or not a number is not valid.
    const bool valid1 = d1 > 0.0;
    const bool valid2 = d2 > 0.0;
    if (valid1) {
      record.clusterId = static_cast<int32_t>(best.id);
      record.clusterIdValid = 1;
      record.score = best.b / d1;
    }
    if (valid2) {
      record.secondClusterId = static_cast<int32_t>(second.id);
      record.secondClusterIdValid = 1;
      record.secondScore = second.b / d2;
    }
    if (valid1 && valid2) {
      record.confidence = ((best.a / d1 - second.a / d2) + 1.0) * 0.5;
      record.confidenceValid = 1;
    }
  }
  record.scoreValid = record.clusterIdValid;
  record.secondScoreValid = record.secondClusterIdValid;
  return 0;
}
