/*
 * Buffers the records put into it, sorts them and hands them to the next output only when finish
 * is called. The expected order is initRecord, open, putRecordRC for each record, finish, close;
 * an error state sticks until close or a new open.
 */
#include "libdatacore/dataaccess/KROOutSortFilter.h"

#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/foundation/KROMsg.h"

KROOutSortFilter::KROOutSortFilter(KRODataOutput* nextSink)
    : next(nextSink), state(KRO_INPUT_CLOSED), keptFields(nullptr),
      validityMarker(cvValidityMarker) {}

KROOutSortFilter::~KROOutSortFilter() {
  deallocateBuffer();
  delete keptFields;
  validityMarker = -3;
}

short KROOutSortFilter::initRecord(KROArray<KROField*>* fields) {
  // Copied before the old array is deleted, so an allocation that throws leaves keptFields intact.
  auto* copy = fields != nullptr ? new KROArray<KROField*>(*fields) : nullptr;
  delete keptFields;
  keptFields = copy;
  return next != nullptr ? next->initRecord(fields) : 0;
}

short KROOutSortFilter::open(long n) {
  if (state != KRO_INPUT_CLOSED) close();
  // The next output is opened first; if it refuses, this filter stays closed and no buffer is
  // allocated.
  const short rc = next != nullptr ? next->open(n) : 0;
  if (rc < 0) return rc;
  if (firstKey != nullptr && recordFields == nullptr && keptFields != nullptr) {
    recordFields = new KROArray<KROField*>(*keptFields);
  }
  if (n < 0) {
    state = KRO_INPUT_ERROR;
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2204);
  }
  if (allocateBuffer(n) < 0) {
    state = KRO_INPUT_ERROR;
    return -2;
  }
  recordsStored = 0;
  keysSorted = 0;
  valuesSorted = 0;
  state = KRO_INPUT_OPEN;
  return rc;
}

int KROOutSortFilter::getState() { return state; }

short KROOutSortFilter::putRecordRC() {
  if (state == KRO_INPUT_CLOSED) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2207);
  }
  if (state == KRO_INPUT_ERROR) return -2;  // reported when it happened
  const short rc = memoRecord();
  if (rc < 0) {
    state = KRO_INPUT_ERROR;
    return rc;
  }
  return 0;
}

short KROOutSortFilter::finish() {
  if (state == KRO_INPUT_ERROR) return -2;  // a partial batch is not passed on
  completeSort();
  if (next == nullptr || firstKey == nullptr) return 0;
  initCursorOnBuffer();
  short rc = 0;
  // A negative code from the next output ends the loop at once; records already handed over are
  // not taken back.
  while (getNextFromBuffer()) {
    rc = next->putRecordRC();
    if (rc < 0) return rc;
  }
  // The loop ends both after the last record and on a buffer failure; this check tells the two
  // apart.
  if (bufferFailed()) {
    state = KRO_INPUT_ERROR;
    return -2;
  }
  return rc;
}

void KROOutSortFilter::close() {
  state = KRO_INPUT_CLOSED;
  deallocateBuffer();
  if (next != nullptr) next->close();
}

void KROOutSortFilter::forgetRecords() { forgetCollected(); }
