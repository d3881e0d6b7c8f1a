/*
 * Wraps the record passage of KROInputFilter with counting: getNextRecord counts only after the
 * read below has succeeded, and rewind and close call gatherStats before they forward.
 */
#include "libdatacore/dataaccess/KROInStatisticsFilter.h"

KROInStatisticsFilter::~KROInStatisticsFilter() { validityMarker = -3; }

void KROInStatisticsFilter::setWithStatistics(const KROArray<char*>* names) {
  withStatistics = 1;
  defineStatsFields(getContinuousFields(names), getDiscreteFields(names));
}

short KROInStatisticsFilter::open() {
  // Fields chosen earlier through setWithStatistics stay; the default choice fills in only when
  // none are defined.
  if (!fieldsDefined) takeStatsFields(getContinuousFields(), getDiscreteFields());
  initStatistics();
  return KROInputFilter::open();
}

int KROInStatisticsFilter::getNextRecord() {
  if (!KROInputFilter::getNextRecord()) return 0;
  updateStatistics();
  return 1;
}

int KROInStatisticsFilter::skipRecord(long n) { return KROInputFilter::skipRecord(n); }

short KROInStatisticsFilter::rewind() {
  gatherStats();
  return KROInputFilter::rewind();
}

void KROInStatisticsFilter::close() {
  gatherStats();
  KROInputFilter::close();
}
