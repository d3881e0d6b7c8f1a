// KRODPartition: a partition of a statistics-with-quantiles result, holding
// the statistics of the records with one value of the split field. It adds
// nothing to KRODBasicPartition; ownership is as there.
#ifndef KRO_RESULTS_KRODPARTITION_H
#define KRO_RESULTS_KRODPARTITION_H

#include "libdatacore/results/KRODBasicPartition.h"

class KRODDescrStatsQuantResult;

class KRODPartition : public KRODBasicPartition {
 public:
  // Each is the KRODBasicPartition constructor of the same arguments.
  KRODPartition();
  KRODPartition(short& rc, const char* name, KRODDescrStatsQuantResult* result);
  KRODPartition(short& rc, const char* name, KRODDescrStatsQuantResult* result,
                const KROArray<KROContinuousStatistics*>* contStats,
                const KROArray<KRODiscreteStatistics*>* discStats);
  ~KRODPartition() override;
};

#endif  // KRO_RESULTS_KRODPARTITION_H
