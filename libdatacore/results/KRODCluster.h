// KRODCluster: one cluster of a clustering result: a partition of the
// result's records (its statistics per field, KRODBasicPartition) with the
// cluster's Condorcet values, its center and where it is used.
//
// A cluster made with a result joins the result's partition list (through
// the partition) and, by its use mode, the result's application list, its
// visualization list or both; the result destroys it (see
// KRODClusteringResult). The arrays belong to the cluster.
#ifndef KRO_RESULTS_KRODCLUSTER_H
#define KRO_RESULTS_KRODCLUSTER_H

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROUXMLostream.h"
#include "libdatacore/results/KRODBasicPartition.h"
#include "libdatacore/results/KRO_ClusterUseMode.h"

class KRODClusteringResult;

class KRODCluster : public KRODBasicPartition {
 public:
  static constexpr long cvValidityMarker = 3838;

  // No result, no arrays, use mode 0.
  KRODCluster();
  // An empty cluster for a statistics pass (the statistics take the layout
  // of the result's fields), then the common part below.
  KRODCluster(short& rc, const char* name, KRODClusteringResult* result, KRO_ClusterUseMode mode);
  // A cluster holding copies of the given statistics (they stay the
  // caller's), checked against the result as a partition is; then the
  // common part.
  KRODCluster(short& rc, const char* name, KRODClusteringResult* result,
              const KROArray<KROContinuousStatistics*>* cont,
              const KROArray<KRODiscreteStatistics*>* disc, KRO_ClusterUseMode mode);
  // The same with the statistics taken from the lists instead of copied
  // (KRODBasicPartition::Adopt).
  KRODCluster(short& rc, const char* name, KRODClusteringResult* result,
              KROArray<KROContinuousStatistics*>* cont, KROArray<KRODiscreteStatistics*>* disc,
              KRO_ClusterUseMode mode, Adopt);
  // Frees the arrays; then the partition leaves the result's partition list.
  ~KRODCluster() override;

  // Each replaces the array by a copy (null or empty: none); 0.
  void setCenterVector(const KROArray<double>* values);
  short setDiscrFieldCondorcetValues(const KROArray<double>* values);
  short setContFieldCondorcetValues(const KROArray<double>* values);

  // Writes the center vector as a real PMML Array; 0, or 1 and nothing
  // written without a center vector. Defined with the PMML clustering
  // writer.
  short saveCenterVector(KROUXMLostream& xml) const;

  // ---- members after the partition's, in this order --------------------------
  double clusterValue;                        // the cluster's Condorcet value
  KROArray<double>* centerVector;             // one value per center field; may be null
  KROArray<double>* discrFieldCondorcetValues;  // per discrete field
  KROArray<double>* contFieldCondorcetValues;   // per numeric field
  KRO_ClusterUseMode useMode;
  long validityMarker;                        // 3838 while alive, -3 after

 private:
  // Condorcet arrays, use mode and marker; with rc >= 0 and a result, the
  // cluster joins the result's lists for its use mode.
  void commonPart(short rc, KRODClusteringResult* result, KRO_ClusterUseMode mode);
};

#endif  // KRO_RESULTS_KRODCLUSTER_H
