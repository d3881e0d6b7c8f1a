// KRO_ClusterUseMode: where a cluster of a clustering result is used. The
// underlying int keeps any value defined; values other than 1 and 2 are
// treated as 0.
#ifndef KRO_RESULTS_KRO_CLUSTERUSEMODE_H
#define KRO_RESULTS_KRO_CLUSTERUSEMODE_H

enum KRO_ClusterUseMode : int {
  KRO_CLUSTER_APPLICATION_AND_VISUALIZATION = 0,
  KRO_CLUSTER_VISUALIZATION_ONLY = 1,
  KRO_CLUSTER_APPLICATION_ONLY = 2
};

#endif  // KRO_RESULTS_KRO_CLUSTERUSEMODE_H
