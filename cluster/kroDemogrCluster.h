#ifndef KRO_CLUSTER_KRODEMOGRCLUSTER_H
#define KRO_CLUSTER_KRODEMOGRCLUSTER_H

/* The entry points of the demographic clustering library (libsegconv),
   exported under these plain names for callers that bind them by name;
   usable from C99 and C++. Return codes: 0 success, 1 success after a
   warning; -2 error, -3 severe error (any negative code is a failure). The
   functions report through the message facility, which sets itself up with
   its defaults (standard error) when the caller has not initialised it. No
   exception leaves them.

   Threads: nothing here locks anything. Handles are independent of one
   another, but the message facility and the out-of-memory handler are
   process-wide: call the functions from one thread at a time.

   Scoring: one kroDemogrClusterApply_openL, any number of
   kroDemogrClusterApply_fetch, one kroDemogrClusterApply_close per handle. */

#include <stddef.h>
#include <stdint.h>

#include "libdatacore/foundation/KRODMemData.h"

/* The assignment of one scored record: the best and the second-best cluster
   of the model with their scores, and the confidence of the choice. A plain
   record shared with C callers (no constructor); the 32-bit fields are
   int32_t whatever the size of a C long.

   clusterId, secondClusterId  position of the cluster among the
                               document's Cluster elements that hold a
                               Partition (one without is skipped with
                               warning 2512), counted from 0; not its
                               name; -1 when not valid
   score, secondScore          b / (2b - a) of the segment; DBL_MIN
                               (2.2250738585072014e-308) when not valid
   confidence                  ((a1/d1 - a2/d2) + 1) / 2, DBL_MIN unless both
                               clusters are valid
   ...Valid                    1 when the value beside it is valid, else 0;
                               scoreValid equals clusterIdValid and
                               secondScoreValid secondClusterIdValid

   Layout: 64 bytes at offsets 0, 4, 8, 16, 20, 24, 32, 40, 48, 56. The
   record a fetch hands out belongs to the handle: it stays valid until the
   next fetch or the close of that handle, and the caller never frees it. */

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
    [offsetof(KROModelAssignedCluster, clusterIdValid) == 4 &&
             offsetof(KROModelAssignedCluster, score) == 8 &&
             offsetof(KROModelAssignedCluster, scoreValid) == 16 &&
             offsetof(KROModelAssignedCluster, secondClusterId) == 20 &&
             offsetof(KROModelAssignedCluster, secondClusterIdValid) == 24 &&
             offsetof(KROModelAssignedCluster, secondScore) == 32 &&
             offsetof(KROModelAssignedCluster, secondScoreValid) == 40 &&
             offsetof(KROModelAssignedCluster, confidence) == 48 &&
             offsetof(KROModelAssignedCluster, confidenceValid) == 56
         ? 1
         : -1];
#endif

/* The document descriptor is 24 bytes (pointer, 32-bit length, pointer). */
#if defined(__LP64__)
typedef char kroMemDataSizeCheck[sizeof(struct KRODMemData) == 24 ? 1 : -1];
#endif

/* The scoring handle: the loaded model, the record reader over its active
   fields, the clustering result they refer to, and the assignment record
   its fetches fill. Opaque: made by kroDemogrClusterApply_openL,
   released by kroDemogrClusterApply_close. */
typedef struct KROClusterApplyHandle KROClusterApplyHandle;

/* The language context of the XML readers (the converter of the document's
   text); opaque to C callers, who pass null for the default context. */
#ifdef __cplusplus
class KROLangContext;
#else
typedef struct KROLangContext KROLangContext;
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

/* Loads the PMML ClusteringModel document *modelDocument for scoring and
   makes a handle for it. reserved is one machine word and is never read
   (pass 0). langContext null means the default context. The document and
   the context are read only during the call: the caller may free them as
   soon as it returns.
   Every call installs the message facility's out-of-memory handler as the
   process's new-handler (it reports 1003 and throws inside the library);
   close does not restore the previous one.
   0, or 1 when the model loaded with a warning: *handle is the new handle.
   -2: null handle pointer (nothing done), null modelDocument or null data
   with a non-zero length (3112), or a document the reader refuses (3112
   and the reader's messages); -3: out of memory (1003) or another failure
   reported with its text. After a negative code *handle is unchanged. */
__attribute__((visibility("default"))) short kroDemogrClusterApply_openL(
    const KRODMemData* modelDocument, long reserved, const KROLangContext* langContext,
    KROClusterApplyHandle** handle);

/* Scores one record: xmlRow is <row> with one <column name="FIELD">VALUE
   </column> per field, e.g.
     <row><column name="COLOR">red</column><column name="AGE">25</column></row>
   The handle has one assignment record, which every fetch fills anew (what
   a pointer kept from the previous fetch showed is gone from here on). 0, or 1 after a warning of the row
   reader (e.g. not every field given, or <row/> as the first row): *assignment
   is the handle's record, filled for this row. -2: null handle or null assignment pointer
   (nothing else happens), a null or empty row (2503), or a first row that
   does not read (2500); -3: out of memory or another failure. After a
   failure other than a null argument *assignment is null and the handle
   goes on scoring. A null or empty row counts as a row:
   the row after it is no longer the first. */
__attribute__((visibility("default"))) short kroDemogrClusterApply_fetch(
    KROClusterApplyHandle* handle, const char* xmlRow, KROModelAssignedCluster** assignment);

/* Releases the handle with its assignment, model, record reader and
   clustering result. 0; -2 for a null handle. */
__attribute__((visibility("default"))) short kroDemogrClusterApply_close(
    KROClusterApplyHandle* handle);

#ifdef __cplusplus
}
#endif

#endif /* KRO_CLUSTER_KRODEMOGRCLUSTER_H */
