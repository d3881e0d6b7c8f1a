/*
 * Runs a state machine over the lower input: each source record is put to selectRecord and either
 * delivered at once or held in a buffer and delivered through a cursor after the source has ended.
 * Deliveries are counted in nbDelivered, and the split functions derive their place in the cycle
 * from that count alone. Both open and rewind start a pass with resetPass, and the first read then
 * calls preparePass before it touches the source.
 */
#include "libdatacore/dataaccess/KROInSampleFilter.h"

#include <limits>

#include "libdatacore/dataaccess/KRORecordBuffer.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

// Stops at the largest long instead of overflowing. The test subtracts n rather than adding it, so
// it cannot overflow itself for the positive n of a split.
long cycleLength(long m, long n) {
  return m > std::numeric_limits<long>::max() - n ? std::numeric_limits<long>::max() : m + n;
}

}  // namespace

KROInSampleFilter::KROInSampleFilter(KRODataInput* lower)
    : KROInputFilter(lower), KROSampleFilter(), filterState(FILTER_CLOSED), nbDelivered(0),
      cursor(nullptr), bufferFilled(0), split(0), splitM(-1), splitInPosition(-1), splitN(-1),
      splitOutPosition(-1) {}

KROInSampleFilter::~KROInSampleFilter() {
  delete cursor;
  cursor = nullptr;
}

// The base class is named on purpose: a plain getInputSize would reach the override below, which
// calls baseSize again without end.
long KROInSampleFilter::baseSize() { return KROInputFilter::getInputSize(); }

KROArray<KROField*>* KROInSampleFilter::getSampleFields() {
  return lowerInput != nullptr ? lowerInput->getFields() : new KROArray<KROField*>(nullptr, 2);
}

// ------------------------------------------------------------------ split

short KROInSampleFilter::setSampleSplit(long m, long n) {
  // Checked before anything changes, so a refused split leaves the earlier settings as they were.
  if (m < 1 || n < 1) return KROMsg::getInstance()->iexception(-2, 0, 2043);
  setSampleEveryNth(1);
  split = 1;
  splitM = m;
  splitN = n;
  splitInPosition = -1;
  splitOutPosition = -1;
  return 0;
}

// With m = 3 and n = 2, after 3 deliveries passed is 3, so records 4 and 5 are skipped and record
// 6 is read, giving position (6 - 1) % 5 + 1 = 1. After 4 deliveries the out-part is half read and
// the call fails; after 5, passed is 0 and the next in-part simply begins.
int KROInSampleFilter::getNextInSampleRecord(short& rc) {
  rc = 0;
  if (!split) return getNextRecord();
  const long cycle = cycleLength(splitM, splitN);
  const long passed = nbDelivered % cycle;  // records of the current cycle
  if (passed > splitM) {
    rc = KROMsg::getInstance()->iexception(-2, 0, 2045);
    return 0;
  }
  if (passed == splitM && !skipRecord(splitN)) return 0;
  if (!getNextRecord()) return 0;
  splitInPosition = (nbDelivered - 1) % cycle + 1;
  splitOutPosition = -1;
  return 1;
}

// With m = 3 and n = 2, a call at the start of a cycle skips 3 records and reads the fourth,
// giving position (4 - 1) % 5 + 1 - 3 = 1. A passed of 1 or 2 means an unfinished in-part and
// fails, while 3 or 4 reads on without skipping.
int KROInSampleFilter::getNextOutSampleRecord(short& rc) {
  rc = 0;
  if (!split) return getNextRecord();
  const long cycle = cycleLength(splitM, splitN);
  const long passed = nbDelivered % cycle;
  if (passed > 0 && passed < splitM) {
    rc = KROMsg::getInstance()->iexception(-2, 0, 2044);
    return 0;
  }
  if (passed == 0 && !skipRecord(splitM)) return 0;
  if (!getNextRecord()) return 0;
  splitOutPosition = (nbDelivered - 1) % cycle + 1 - splitM;
  splitInPosition = -1;
  return 1;
}

int KROInSampleFilter::recordIsInSample() {
  if (split) return (nbDelivered - 1) % cycleLength(splitM, splitN) < splitM;
  return lastSelection == SELECTED_IN;
}

// ------------------------------------------------------------------ passes

void KROInSampleFilter::resetPass() {
  recordsSeen = 0;
  nbSelected = 0;
  nbDelivered = 0;
  nextPick = -1;
  lastSelection = 0;
  bufferFilled = 0;
  failed_ = 0;
  // Seeding again on each pass makes the random draws start from the same point for the same
  // randomSeed.
  seedRandom(randomSeed);
  // The cursor reads from one of the buffers, so it goes before they are cleared.
  delete cursor;
  cursor = nullptr;
  if (ring != nullptr) ring->clearData();
  if (reservoir != nullptr) reservoir->clearData();
  splitInPosition = -1;
  splitOutPosition = -1;
}

short KROInSampleFilter::open() {
  resetPass();
  short rc = KROInputFilter::open();
  filterState = rc < 0 ? FILTER_CLOSED : FILTER_OPENED;
  return rc;
}

short KROInSampleFilter::rewind() {
  resetPass();
  // Opened rather than streaming, so the next read prepares the pass again and a buffered sample
  // is collected anew.
  filterState = FILTER_OPENED;
  return KROInputFilter::rewind();
}

void KROInSampleFilter::close() {
  filterState = FILTER_CLOSED;
  delete cursor;
  cursor = nullptr;
  // The page files go now; the next pass opens the buffers again.
  if (ring != nullptr) ring->close();
  if (reservoir != nullptr) reservoir->close();
  KROInputFilter::close();
}

int KROInSampleFilter::getState() const {
  switch (filterState) {
    case FILTER_CLOSED:
      return KRO_INPUT_CLOSED;
    case FILTER_OPENED:
    case FILTER_STREAMING:
    case FILTER_FILLED:
    case FILTER_FROM_BUFFER:
      return KRO_INPUT_OPEN;
    case FILTER_END:
      // The end state covers both outcomes: a failure of the filter itself, kept in failed_ until
      // the next pass, or an error of the lower input turns it into an error.
      return failed_ || KROInputFilter::getState() == KRO_INPUT_ERROR ? KRO_INPUT_ERROR
                                                                     : KRO_INPUT_END_OF_DATA;
    default:
      return KRO_INPUT_ERROR;
  }
}

long KROInSampleFilter::getInputSize() { return predictedSize(baseSize()); }

long KROInSampleFilter::getRecordNumber() const { return nbDelivered; }

// Skipped records go through getNextRecord and so count in nbDelivered, which the split arithmetic
// relies on.
int KROInSampleFilter::skipRecord(long n) {
  for (long i = 0; i < n; ++i)
    if (!getNextRecord()) return 0;
  return 1;
}

int KROInSampleFilter::deliver(int selection) {
  ++nbDelivered;
  lastSelection = selection;
  return 1;
}

int KROInSampleFilter::fail() {
  failed_ = 1;
  filterState = FILTER_END;
  return 0;
}

int KROInSampleFilter::startBufferDelivery() {
  delete cursor;
  cursor = nullptr;
  bufferFilled = 1;
  KRORecordBuffer* buffer = sampleBuffer();
  // Under complement alone the buffer holds what is left out.
  if (buffer == nullptr || (workComplement && !deliverAll)) {
    // No buffer, or nothing to deliver from it, is an ordinary end: failed_ stays 0.
    filterState = FILTER_END;
    return 0;
  }
  cursor = buffer->newCursor();
  filterState = FILTER_FROM_BUFFER;
  return 1;
}

int KROInSampleFilter::getNextRecord() {
  // A break leaves only the switch, so the loop goes round again with the new state until some
  // case returns.
  for (;;) {
    switch (filterState) {
      case FILTER_OPENED:
        if (preparePass() != 0) return fail();
        if ((workMode == SAMPLE_LAST_N || workMode == SAMPLE_RANDOM_SIZE) && !workComplement &&
            !deliverAll) {
          // Only the end of the source tells the sample: read it all now.
          while (KROInputFilter::getNextRecord()) {
            ++recordsSeen;
            if (selectRecord() < 0) return fail();
          }
          // A sample drawn from a source that broke off is not delivered.
          if (KROInputFilter::getState() == KRO_INPUT_ERROR) {
            filterState = FILTER_END;
            return 0;
          }
          filterState = FILTER_FILLED;
        } else {
          filterState = FILTER_STREAMING;
        }
        break;

      case FILTER_STREAMING:
        while (KROInputFilter::getNextRecord()) {
          ++recordsSeen;
          // A negative result is a failure. A held record sits in the buffer and may still be
          // delivered from there, so deliverAll must not pass it on now as well.
          const int s = selectRecord();
          if (s < 0) return fail();
          if (s == SELECTED_IN) return deliver(s);
          if (deliverAll && s != SELECTED_HELD) return deliver(s);
        }
        if (KROInputFilter::getState() == KRO_INPUT_ERROR || !usesBuffer()) {
          filterState = FILTER_END;
          return 0;
        }
        filterState = FILTER_FILLED;
        break;

      case FILTER_FILLED:
        if (!startBufferDelivery()) return 0;
        break;

      case FILTER_FROM_BUFFER:
        // The buffer holds sample records. Under complement this case is reached only with
        // deliverAll, and there they count as out.
        if (cursor->getNextAvailableRecord(sampleFields))
          return deliver(workComplement ? SELECTED_OUT : SELECTED_IN);
        // The cursor gives false both at its end and on a failed read; readResult tells them
        // apart.
        if (cursor->readResult != 0) return fail();
        filterState = FILTER_END;
        return 0;

      default:
        return 0;
    }
  }
}
