/*
 * Sets up and tears down one cluster of a clustering result. Each constructor that takes a result
 * lets the partition base act first and then runs commonPart, which makes the two Condorcet arrays
 * and enters the cluster in the result's lists by use mode. The array setters go through one
 * helper that stores a copy, so they keep no pointer into the caller's data.
 */
#include "libdatacore/results/KRODCluster.h"

#include "libdatacore/results/KRODClusteringResult.h"

namespace {

// A copy of values, or null for null or empty.
KROArray<double>* copyOrNull(const KROArray<double>* values) {
  if (values == nullptr || values->numberOfElements() == 0) return nullptr;
  return new KROArray<double>(*values);
}

// The copy is made before the old array is deleted, so a failed allocation leaves target as it
// was, and values may even be the array that target holds.
void replace(KROArray<double>*& target, const KROArray<double>* values) {
  KROArray<double>* copy = copyOrNull(values);
  delete target;
  target = copy;
}

}  // namespace

KRODCluster::KRODCluster()
    : KRODBasicPartition(),
      clusterValue(0.0),
      centerVector(nullptr),
      discrFieldCondorcetValues(nullptr),
      contFieldCondorcetValues(nullptr),
      useMode(KRO_CLUSTER_APPLICATION_AND_VISUALIZATION),
      validityMarker(cvValidityMarker) {}

KRODCluster::KRODCluster(short& rc, const char* name, KRODClusteringResult* result,
                         KRO_ClusterUseMode mode)
    : KRODBasicPartition(rc, name, result) {
  commonPart(rc, result, mode);
}

KRODCluster::KRODCluster(short& rc, const char* name, KRODClusteringResult* result,
                         const KROArray<KROContinuousStatistics*>* cont,
                         const KROArray<KRODiscreteStatistics*>* disc, KRO_ClusterUseMode mode)
    : KRODBasicPartition(rc, name, result, cont, disc) {
  commonPart(rc, result, mode);
}

KRODCluster::KRODCluster(short& rc, const char* name, KRODClusteringResult* result,
                         KROArray<KROContinuousStatistics*>* cont,
                         KROArray<KRODiscreteStatistics*>* disc, KRO_ClusterUseMode mode, Adopt)
    : KRODBasicPartition(rc, name, result, cont, disc, Adopt()) {
  commonPart(rc, result, mode);
}

void KRODCluster::commonPart(short rc, KRODClusteringResult* owner, KRO_ClusterUseMode mode) {
  clusterValue = 0.0;
  // The pointers are null before the try block because its handler deletes both arrays: if the
  // second allocation throws, the second pointer is still null.
  centerVector = nullptr;
  discrFieldCondorcetValues = nullptr;
  contFieldCondorcetValues = nullptr;
  useMode = mode;
  validityMarker = cvValidityMarker;
  try {
    discrFieldCondorcetValues = new KROArray<double>(0.0, 2);
    contFieldCondorcetValues = new KROArray<double>(0.0, 2);
    // After an error in the base, the arrays and the marker are set all the same, so the object
    // can be destroyed normally; only the entry in the lists is skipped.
    if (rc < 0 || owner == nullptr) return;
    if (mode == KRO_CLUSTER_VISUALIZATION_ONLY) {
      owner->addToClustersForVisualization(this);
    } else if (mode == KRO_CLUSTER_APPLICATION_ONLY) {
      owner->addToClustersForApplication(this);
    } else {
      owner->addToClustersForApplication(this);
      owner->addToClustersForVisualization(this);
    }
  } catch (...) {
    // The constructor that calls this ends by the exception: no destructor
    // runs for this part, and the owner must not keep the cluster.
    if (owner != nullptr) {
      // With use mode 0 the second add can throw after the first has succeeded, so both lists are
      // searched.
      for (KROArray<KRODCluster*>* list :
           {owner->clustersForApplication, owner->clustersForVisualization}) {
        const long at = list != nullptr ? list->find(this) : -1;
        if (at >= 0) list->removeAtPosition(at);
      }
    }
    delete discrFieldCondorcetValues;
    discrFieldCondorcetValues = nullptr;
    delete contFieldCondorcetValues;
    contFieldCondorcetValues = nullptr;
    throw;
  }
}

// This body does not touch the application and visualization lists, so a cluster destroyed while
// its result lives on must leave them first, as releaseFailedCluster arranges.
KRODCluster::~KRODCluster() {
  delete discrFieldCondorcetValues;
  discrFieldCondorcetValues = nullptr;
  delete contFieldCondorcetValues;
  contFieldCondorcetValues = nullptr;
  delete centerVector;
  centerVector = nullptr;
  validityMarker = -3;
}

void KRODCluster::setCenterVector(const KROArray<double>* values) { replace(centerVector, values); }

short KRODCluster::setDiscrFieldCondorcetValues(const KROArray<double>* values) {
  replace(discrFieldCondorcetValues, values);
  return 0;
}

short KRODCluster::setContFieldCondorcetValues(const KROArray<double>* values) {
  replace(contFieldCondorcetValues, values);
  return 0;
}
