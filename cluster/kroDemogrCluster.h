#ifndef KRO_CLUSTER_KRODEMOGRCLUSTER_H
#define KRO_CLUSTER_KRODEMOGRCLUSTER_H

/* The entry points of the demographic clustering library (libsegconv),
   exported under these plain names for callers that bind them by name;
   usable from C. Return codes: 0 success, 1 warning, -2 error, -3 severe.
   The functions report through the message facility, which sets itself up
   with its defaults when the caller has not initialised it. */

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
