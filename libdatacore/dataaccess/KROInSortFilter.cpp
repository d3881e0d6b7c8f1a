/*
 * Delivers the records of the lower input sorted when firstKey is set, else in the order they
 * come. With a key, open reads the whole input into the buffer and sorts it, and reading, skipping
 * and rewinding then work on the buffer. Without one, records pass straight through and are stored
 * on the way until the sort is complete. The filter keeps its own state, since with a key the
 * lower input has ended before the first record is delivered.
 */
#include "libdatacore/dataaccess/KROInSortFilter.h"

#include "libdatacore/foundation/KROMsg.h"

KROInSortFilter::KROInSortFilter(KRODataInput* lower)
    : KROSortFilter(), KROInputFilter(lower), state(KRO_INPUT_CLOSED), recordNumber(0) {}

KROInSortFilter::~KROInSortFilter() {
  // The record buffer goes while the fields it reads are still there.
  deallocateBuffer();
}

short KROInSortFilter::open() {
  // Opening again without a close first releases the buffer of the earlier pass.
  if (state != KRO_INPUT_CLOSED) close();
  recordNumber = 0;
  const short rc = KROInputFilter::open();
  if (rc < 0) {
    state = KRO_INPUT_ERROR;
    return rc;
  }
  if (firstKey != nullptr && recordFields == nullptr) recordFields = getFields();
  // The buffer is allocated from this size, so an input that cannot tell its size fails here.
  const long n = getInputSize();
  if (n < 0) {
    state = KRO_INPUT_ERROR;
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2204);
  }
  if (allocateBuffer(n) < 0) {
    state = KRO_INPUT_ERROR;
    return -2;
  }
  recordsStored = 0;
  if (firstKey != nullptr) {
    // Sorted records from an input that broke off would pass for all of it.
    if (fillBuffer() < 0 || KROInputFilter::getState() == KRO_INPUT_ERROR) {
      state = KRO_INPUT_ERROR;
      return -2;
    }
    completeSort();
  }
  state = KRO_INPUT_OPEN;
  return rc;
}

// Returns 0 when the input ends for whatever reason; the caller has to look at the input's state
// to tell an error from the end.
short KROInSortFilter::fillBuffer() {
  while (KROInputFilter::getNextRecord()) {
    const short rc = memoRecord();
    if (rc < 0) return rc;
  }
  return 0;
}

int KROInSortFilter::getNextRecord() {
  if (state == KRO_INPUT_CLOSED || state == KRO_INPUT_ERROR) return 0;
  if (firstKey != nullptr) {
    if (!getNextFromBuffer()) {
      state = bufferFailed() ? KRO_INPUT_ERROR : KRO_INPUT_END_OF_DATA;
      return 0;
    }
    ++recordNumber;
    return 1;
  }
  if (!KROInputFilter::getNextRecord()) {
    const int below = KROInputFilter::getState();
    // An input that gives no record yet still calls itself open is taken as ended; an error below
    // is passed on.
    state = below != KRO_INPUT_OPEN ? below : KRO_INPUT_END_OF_DATA;
    return 0;
  }
  ++recordNumber;
  // Once rewind has completed the sort, records passing again are not stored a second time.
  if (!sortIsComplete() && memoRecord() < 0) {
    state = KRO_INPUT_ERROR;
    return 0;
  }
  return 1;
}

int KROInSortFilter::skipRecord(long n) {
  if (state == KRO_INPUT_CLOSED || state == KRO_INPUT_ERROR) return 0;
  if (firstKey == nullptr) {
    recordNumber += n;
    if (KROInputFilter::skipRecord(n)) return 1;
    const int below = KROInputFilter::getState();
    state = below != KRO_INPUT_OPEN ? below : KRO_INPUT_END_OF_DATA;
    return 0;
  }
  // Descending order walks the buffer backwards: with the cursor at 4, skipping 2 leaves it at 2.
  const long step = firstAscending ? 1 : -1;
  for (long i = 0; i < n && cursor >= 0 && cursor < recordsStored; ++i) {
    cursor += step;
    ++recordNumber;
  }
  if (cursor >= 0 && cursor < recordsStored) return 1;
  state = KRO_INPUT_END_OF_DATA;
  return 0;
}

int KROInSortFilter::getState() const { return state; }

short KROInSortFilter::rewind() {
  if (state == KRO_INPUT_CLOSED) return KROInputFilter::rewind();
  completeSort();
  recordNumber = 0;
  if (firstKey == nullptr) {
    const short rc = KROInputFilter::rewind();
    state = rc < 0 ? KRO_INPUT_ERROR : KRO_INPUT_OPEN;
    return rc;
  }
  if (state == KRO_INPUT_ERROR) return -2;  // the sorted records are not whole
  if (KROInputFilter::getState() == KRO_INPUT_END_OF_DATA) {
    const short rc = KROInputFilter::rewind();
    if (rc < 0) return rc;
  }
  // The sorted buffer is kept, so a new pass only resets the cursor and neither reads nor sorts
  // again.
  initCursorOnBuffer();
  state = KRO_INPUT_OPEN;
  return 0;
}

void KROInSortFilter::close() {
  state = KRO_INPUT_CLOSED;
  // The buffer goes before the lower input closes, because it reads that input's fields.
  deallocateBuffer();
  KROInputFilter::close();
}

long KROInSortFilter::getRecordNumber() const { return recordNumber; }
