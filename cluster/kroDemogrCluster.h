#ifndef KRO_CLUSTER_KRODEMOGRCLUSTER_H
#define KRO_CLUSTER_KRODEMOGRCLUSTER_H

/* The entry points of the demographic clustering library (libsegconv),
   exported under these plain names for callers that bind them by name;
   usable from C. Return codes: 0 success, 1 warning, -2 error, -3 severe.
   The functions report through the message facility, which sets itself up
   with its defaults when the caller has not initialised it. */

#include <stddef.h>
#include <stdint.h>

/* The assignment of one scored record: the best and the second-best cluster
   of the model with their scores, and the confidence of the choice. A plain
   record shared with C callers (no constructor); the 32-bit fields are
   int32_t whatever the size of a C long.

   clusterId, secondClusterId  index of the segment in the model's segment
                               list (the order of the document's clusters),
                               -1 when not valid
   score, secondScore          b / (2b - a) of the segment; DBL_MIN
                               (2.2250738585072014e-308) when not valid
   confidence                  ((a1/d1 - a2/d2) + 1) / 2, DBL_MIN unless both
                               clusters are valid
   ...Valid                    1 when the value beside it is valid, else 0;
                               scoreValid equals clusterIdValid and
                               secondScoreValid secondClusterIdValid

   Layout: 64 bytes at offsets 0, 4, 8, 16, 20, 24, 32, 40, 48, 56. The
   scoring step creates it with C++ new; the scoring handle frees it. */

struct KROModelAssignedCluster {
  int32_t clusterId;
  int32_t clusterIdValid;
  double score;
  int32_t scoreValid;
  int32_t secondClusterId;
  int32_t secondClusterIdValid;
  double secondScore;
  int32_t secondScoreValid;
  double confidence;
  int32_t confidenceValid;
};

#ifdef __cplusplus
static_assert(sizeof(KROModelAssignedCluster) == 64, "assignment record layout");
static_assert(offsetof(KROModelAssignedCluster, clusterIdValid) == 4, "assignment record layout");
static_assert(offsetof(KROModelAssignedCluster, score) == 8, "assignment record layout");
static_assert(offsetof(KROModelAssignedCluster, scoreValid) == 16, "assignment record layout");
static_assert(offsetof(KROModelAssignedCluster, secondClusterId) == 20, "assignment record layout");
static_assert(offsetof(KROModelAssignedCluster, secondClusterIdValid) == 24,
              "assignment record layout");
static_assert(offsetof(KROModelAssignedCluster, secondScore) == 32, "assignment record layout");
static_assert(offsetof(KROModelAssignedCluster, secondScoreValid) == 40,
              "assignment record layout");
static_assert(offsetof(KROModelAssignedCluster, confidence) == 48, "assignment record layout");
static_assert(offsetof(KROModelAssignedCluster, confidenceValid) == 56, "assignment record layout");
#else
typedef struct KROModelAssignedCluster KROModelAssignedCluster;
/* C99 has no static assertion: an array of negative size stops the build. */
typedef char kroAssignedClusterSizeCheck[sizeof(KROModelAssignedCluster) == 64 ? 1 : -1];
typedef char kroAssignedClusterOffsetCheck
    [offsetof(KROModelAssignedCluster, secondScore) == 32 &&
             offsetof(KROModelAssignedCluster, confidenceValid) == 56
         ? 1
         : -1];
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Converts the legacy demographic clustering model file inputFile into a
   PMML ClusteringModel document written to outputFile. 0 or 1 (converted,
   after a warning); -2 when the model cannot be read (3112 and the reader's
   messages), when the output cannot be written or is the input itself
   (2023), or when the model has no passes (2079); -3 when an exception
   ended the conversion (1003 for memory). After a negative code outputFile
   is as it was. */
__attribute__((visibility("default"))) short kroDemogrClusterConvertV6XML(const char* inputFile,
                                                                          const char* outputFile);

#ifdef __cplusplus
}
#endif

#endif /* KRO_CLUSTER_KRODEMOGRCLUSTER_H */
