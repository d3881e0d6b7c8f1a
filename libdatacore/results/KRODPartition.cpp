/*
 * Hands all constructor arguments on to KRODBasicPartition; the full definition of
 * KRODDescrStatsQuantResult is included because a pointer to a merely declared class cannot be
 * converted to a pointer to its base.
 */
#include "libdatacore/results/KRODPartition.h"

#include "libdatacore/results/KRODDescrStatsQuantResult.h"

KRODPartition::KRODPartition() : KRODBasicPartition() {}

KRODPartition::KRODPartition(short& rc, const char* name, KRODDescrStatsQuantResult* result)
    : KRODBasicPartition(rc, name, result) {}

KRODPartition::KRODPartition(short& rc, const char* name, KRODDescrStatsQuantResult* result,
                             const KROArray<KROContinuousStatistics*>* contStats,
                             const KROArray<KRODiscreteStatistics*>* discStats)
    : KRODBasicPartition(rc, name, result, contStats, discStats) {}

KRODPartition::~KRODPartition() = default;
