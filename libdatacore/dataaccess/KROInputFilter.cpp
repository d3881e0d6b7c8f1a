/*
 * Passes each record-source call straight to the lower input, with a fixed answer for each call
 * when there is none.
 */
#include "libdatacore/dataaccess/KROInputFilter.h"

// This runs after the destructor of a derived filter, which can therefore still use lowerInput.
KROInputFilter::~KROInputFilter() {
  if (ownsLower) delete lowerInput;
  lowerInput = nullptr;
  validityMarker = -3;
}

int KROInputFilter::getInputType() { return KRO_INPUT_FILTER; }

int KROInputFilter::getBaseTableType() {
  return lowerInput != nullptr ? lowerInput->getBaseTableType() : 0;
}

KRODataInput* KROInputFilter::getLowerLevelInput() { return lowerInput; }

short KROInputFilter::open() { return lowerInput != nullptr ? lowerInput->open() : -2; }

// The -1 given without a lower input is a negative size, which KROLookasideBuffer treats as
// unknown.
long KROInputFilter::getInputSize() {
  return lowerInput != nullptr ? lowerInput->getInputSize() : -1;
}

int KROInputFilter::getNextRecord() {
  return lowerInput != nullptr ? lowerInput->getNextRecord() : 0;
}

int KROInputFilter::skipRecord(long n) {
  return lowerInput != nullptr ? lowerInput->skipRecord(n) : 0;
}

int KROInputFilter::getState() const {
  return lowerInput != nullptr ? lowerInput->getState() : KRO_INPUT_ERROR;
}

short KROInputFilter::rewind() { return lowerInput != nullptr ? lowerInput->rewind() : -2; }

void KROInputFilter::close() {
  if (lowerInput != nullptr) lowerInput->close();
}

long KROInputFilter::getRecordNumber() const {
  return lowerInput != nullptr ? lowerInput->getRecordNumber() : 0;
}
