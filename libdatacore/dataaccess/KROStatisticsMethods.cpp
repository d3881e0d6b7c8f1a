/*
 * Drives the statistics of a set of continuous and discrete fields over repeated passes through
 * the records; the counting itself is done by the fields. A pass is a run of updateStatistics
 * calls closed by gatherStats, and the pass counter decides which counting and completion
 * functions of the fields are called. Fields can migrate from the discrete to the continuous list,
 * either while records are counted or after merged statistics are copied in. The loops run on
 * cached element pointers and counts, which have to be refreshed whenever a list changes. The
 * merge functions wrap both lists in a temporary statistics container and pass failures on as null
 * or a negative code.
 */
#include "libdatacore/dataaccess/KROStatisticsMethods.h"

#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KROFieldsStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"

KROStatisticsMethods::~KROStatisticsMethods() {
  delete contFields;
  delete discrFields;
}

void KROStatisticsMethods::refreshCaches() {
  contElements = contFields != nullptr ? contFields->array() : nullptr;
  nbContFields = contFields != nullptr ? contFields->numberOfElements() : 0;
  discrElements = discrFields != nullptr ? discrFields->array() : nullptr;
  nbDiscrFields = discrFields != nullptr ? discrFields->numberOfElements() : 0;
}

void KROStatisticsMethods::takeStatsFields(KROArray<KRONumericField*>* continuous,
                                           KROArray<KROField*>* discrete) {
  // An array that is already held may be passed again: it is then kept, not freed.
  if (continuous != contFields) delete contFields;
  if (discrete != discrFields) delete discrFields;
  contFields = continuous;
  discrFields = discrete;
  refreshCaches();
}

void KROStatisticsMethods::defineStatsFields(KROArray<KRONumericField*>* continuous,
                                             KROArray<KROField*>* discrete) {
  takeStatsFields(continuous, discrete);
  fieldsDefined = 1;
}

KROArray<KRONumericField*>* KROStatisticsMethods::getContStatisticsFields() const {
  return contFields != nullptr ? new KROArray<KRONumericField*>(*contFields) : nullptr;
}

KROArray<KROField*>* KROStatisticsMethods::getDiscrStatisticsFields() const {
  return discrFields != nullptr ? new KROArray<KROField*>(*discrFields) : nullptr;
}

void KROStatisticsMethods::initStatistics() {
  if (nbContFields == 0 && nbDiscrFields == 0) {
    withStatistics = 0;
    return;
  }
  // Both are reset even when the statistics were prepared elsewhere, so the next record counts as
  // first-pass input.
  passes = 0;
  complete = 0;
  if (statsInitialized) return;
  for (long i = 0; i < nbContFields; ++i) contElements[i]->initStatistics();
  for (long i = 0; i < nbDiscrFields; ++i) discrElements[i]->initStatistics();
}

void KROStatisticsMethods::moveToContinuous(long i) {
  KROField* field = discrFields->removeAtPosition(i);
  if (contFields == nullptr) contFields = new KROArray<KRONumericField*>(nullptr, 10);
  // Only numeric fields turn continuous.
  contFields->addAsLast(static_cast<KRONumericField*>(field));
  // Appending may reallocate the list and both counts have changed, so the cached pointers would
  // be stale without this.
  refreshCaches();
}

void KROStatisticsMethods::updateStatistics() {
  if (!withStatistics || complete) return;
  if (passes == 0) {
    // Continuous fields go first, so a field that moves over in the loop below is not counted a
    // second time for the same record.
    for (long i = 0; i < nbContFields; ++i) contElements[i]->updateContStatistics();
    // The index advances only when the field stays. If position 1 of 3 moves, the former third
    // field is now at 1 and the count drops to 2, which the loop condition rereads.
    for (long i = 0; i < nbDiscrFields;) {
      KROField* field = discrElements[i];
      int changed = 0;
      field->updateDiscrStatistics(changed);
      if (changed && dynamic_cast<KRONumericField*>(field) != nullptr) {
        moveToContinuous(i);  // position i now holds the next field
      } else {
        ++i;
      }
    }
  } else {
    for (long i = 0; i < nbContFields; ++i) contElements[i]->updateContStatistics2();
  }
}

void KROStatisticsMethods::gatherStats() {
  if (!withStatistics || complete) return;
  ++passes;
  if (passes == 1) {
    for (long i = 0; i < nbContFields; ++i) contElements[i]->completeContStatistics();
    for (long i = 0; i < nbDiscrFields; ++i) discrElements[i]->completeDiscrStatistics();
  }
  // With a continuous field present, the first call only raises passes to 1 and leaves complete at
  // 0; from the second call on, the fields' own answers decide.
  if (nbContFields == 0) {
    complete = 1;
  } else if (passes > 1) {
    int all = 1;
    for (long i = 0; i < nbContFields; ++i) {
      // There is no early exit, because every field must complete its second pass even after
      // another has reported that it is unfinished.
      if (!contElements[i]->completeContStatistics2()) all = 0;
    }
    complete = all;
  }
}

int KROStatisticsMethods::completeStatsInNextPass() const {
  if (passes >= 1) return 1;
  // An unclassified numeric field may still turn continuous during the first pass, so a single one
  // makes the answer no.
  for (long i = 0; i < nbDiscrFields; ++i) {
    if (discrElements[i]->fieldType == KRO_FIELD_NUMERIC) return 0;
  }
  for (long i = 0; i < nbContFields; ++i) {
    const KROContinuousStatistics* stats = contElements[i]->continuousStatistics;
    if (stats == nullptr || !stats->countInFirstPass) return 0;
  }
  return 1;
}

void KROStatisticsMethods::stateChangedToCont(KRONumericField* field) {
  // A field that is not in the discrete list, for example one already moved, is ignored.
  const long i = discrFields != nullptr ? discrFields->find(field) : -1;
  if (i < 0) return;
  moveToContinuous(i);
  // Clearing complete lets updateStatistics count again; passes is at least 1 by then, so records
  // go to the second-pass counting.
  if (complete && field->continuousStatistics != nullptr &&
      !field->continuousStatistics->isComplete) {
    complete = 0;
  }
}

void KROStatisticsMethods::cleanupChangesToCont() {
  for (long i = 0; i < nbDiscrFields;) {
    auto* numeric = dynamic_cast<KRONumericField*>(discrElements[i]);
    if (numeric != nullptr && numeric->fieldType == KRO_FIELD_CONTINUOUS) {
      stateChangedToCont(numeric);  // position i now holds the next field
    } else {
      ++i;
    }
  }
}

// ---- Merging with other tasks --------------------------------------------------

KROFieldsStatistics* KROStatisticsMethods::newFieldsStatistics(short& rc) const {
  auto* stats = new KROFieldsStatistics(rc, contFields, discrFields);
  // The constructor reports failure through rc, which callers start at 0 and return when they get
  // null.
  if (rc < 0) {
    delete stats;
    return nullptr;
  }
  return stats;
}

KROFieldsStatistics* KROStatisticsMethods::gatherMergeStatsFromSlaves(int a, int b, int mode) {
  short rc = 0;
  KROFieldsStatistics* stats = newFieldsStatistics(rc);
  if (stats == nullptr) return nullptr;
  if (stats->gatherMergeStatsFromSlaves(a, b, mode) < 0) {
    delete stats;
    return nullptr;
  }
  return stats;
}

short KROStatisticsMethods::broadcastMergedStats(int task, KROFieldsStatistics* stats) {
  return stats != nullptr ? stats->broadcastMergedStats(task) : -2;
}

short KROStatisticsMethods::sendStatsToMaster(int task) {
  short rc = 0;
  KROFieldsStatistics* stats = newFieldsStatistics(rc);
  if (stats == nullptr) return rc;
  rc = stats->sendStatsToMaster(task);
  delete stats;
  return rc;
}

short KROStatisticsMethods::receiveMergedStats(int task) {
  KROFieldsStatistics* merged = KROFieldsStatistics::receiveMergedStats(task);
  if (merged == nullptr) return -2;
  const short rc = updateStatsFields(merged);
  delete merged;
  return rc;
}

short KROStatisticsMethods::allgatherMergeStats(int a, int b, int mode) {
  short rc = 0;
  KROFieldsStatistics* local = newFieldsStatistics(rc);
  if (local == nullptr) return rc;
  // The merged container is a separate object, so both it and the local one are freed here.
  KROFieldsStatistics* merged = KROFieldsStatistics::allgatherMergeStatsNew(local, a, b, mode);
  delete local;
  if (merged == nullptr) return -2;
  rc = updateStatsFields(merged);
  delete merged;
  return rc;
}

short KROStatisticsMethods::updateStatsFields(KROFieldsStatistics* stats) {
  if (stats == nullptr) return -2;
  const short rc = stats->updateFields(contFields, discrFields);
  // The copy can change a field's type, so the lists are brought back in line with the types
  // afterwards, but only when it succeeded.
  if (rc >= 0) cleanupChangesToCont();
  return rc;
}
