/*
 * Decides, record by record, which positions of a pass belong to a sample. The setters only fill
 * in the settings; preparePass copies them into the work fields and readies the reservoir or the
 * ring, and selectRecord then judges the record at recordsSeen by its position, by a random draw
 * or through putRecordToBuffer. The last-N, first-M-last-N and random-size modes cannot settle
 * membership before the source ends, so they hold records in a buffer meanwhile. recordsSeen,
 * nextPick and the generator state carry over between calls, and preparePass leaves them alone, so
 * they must be set for a pass separately.
 */
#include "libdatacore/dataaccess/KROSampleFilter.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KRORecordBuffer.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

constexpr long kLongMax = std::numeric_limits<long>::max();

// Meant for a and b of at least 0: comparing a with kLongMax - b detects the overflow before the
// sum is formed.
long saturatedSum(long a, long b) { return a > kLongMax - b ? kLongMax : a + b; }

long timeSeed() { return static_cast<long>(std::time(nullptr)); }

}  // namespace

KROSampleFilter::KROSampleFilter()
    : mode(SAMPLE_EVERY_NTH), stepN(1), blockM(0), blockN(0), percent(0), sizeN(0), startM(0),
      complement(0), reproducible(0), reproducibleSeed(0), workMode(SAMPLE_EVERY_NTH),
      workComplement(0), workStepN(1), workBlockM(0), workBlockN(0), workPercent(0),
      workSizeN(0), workStartM(0), randomSeed(timeSeed()), deliverAll(0), nbSelected(0),
      recordsSeen(0), nextPick(-1), reservoir(nullptr), ring(nullptr), bufferCapacity(0),
      sampleFields(nullptr), nbBuffered(0), nbReplaced(0), lastSelection(0), randomState(0) {
  seedRandom(randomSeed);
}

KROSampleFilter::~KROSampleFilter() {
  delete reservoir;
  delete ring;
  delete sampleFields;
}

// ------------------------------------------------------------------ settings

short KROSampleFilter::refuse(const char* setter, long a, long b, int twoValues) {
  std::string values = std::to_string(a);
  if (twoValues) values += ", " + std::to_string(b);
  return KROMsg::getInstance()->iexception(-2, 0, 2541, setter, values.c_str());
}

short KROSampleFilter::setSampleEveryNth(long n) {
  mode = SAMPLE_EVERY_NTH;
  stepN = n < 1 ? 1 : n;
  return 0;
}

// The sum m + n is formed only after m has been compared with kLongMax - n, so it cannot overflow.
// It must be at least 1 because predictedSize and selectRecord divide by it.
short KROSampleFilter::setSampleAlternate(long m, long n) {
  // A block longer than a long can count is refused with the empty ones.
  if (m < 0 || n < 0 || m > kLongMax - n || m + n < 1)
    return refuse("setSampleAlternate", m, n, 1);
  mode = SAMPLE_ALTERNATE;
  blockM = m;
  blockN = n;
  return 0;
}

short KROSampleFilter::setSampleFirstN(long n) {
  if (n < 0) return refuse("setSampleFirstN", n, 0, 0);
  mode = SAMPLE_FIRST_N;
  sizeN = n;
  return 0;
}

short KROSampleFilter::setSampleLastN(long n) {
  if (n < 0) return refuse("setSampleLastN", n, 0, 0);
  mode = SAMPLE_LAST_N;
  sizeN = n;
  return 0;
}

short KROSampleFilter::setSampleRange(long first, long last) {
  if (first < 1 || last < first) return refuse("setSampleRange", first, last, 1);
  mode = SAMPLE_RANGE;
  startM = first;
  // First 3 and last 7 give startM 3 and sizeN 5. As first is at least 1, the length never exceeds
  // last and cannot overflow.
  sizeN = last - first + 1;
  return 0;
}

short KROSampleFilter::setSampleFirstMLastN(long m, long n) {
  if (m < 0 || n < 0) return refuse("setSampleFirstMLastN", m, n, 1);
  mode = SAMPLE_FIRST_M_LAST_N;
  startM = m;
  sizeN = n;
  return 0;
}

short KROSampleFilter::setSamplePercent(float p) {
  // NaN would pass both clamps below, since every comparison with it is false, and its conversion
  // to long is undefined.
  if (std::isnan(p)) return KROMsg::getInstance()->iexception(-2, 0, 2541, "setSamplePercent", "nan");
  if (p < 0.0f) p = 0.0f;
  if (p > 100.0f) p = 100.0f;
  mode = SAMPLE_PERCENT;
  percent = static_cast<long>(p);
  // Overwrites a seed set earlier, so setRandomReproducible takes effect only when it is called
  // after the setter of a random mode.
  randomSeed = timeSeed();
  return 0;
}

short KROSampleFilter::setSampleRandomNth(long n) {
  mode = SAMPLE_RANDOM_NTH;
  stepN = n < 1 ? 1 : n;
  randomSeed = timeSeed();
  return 0;
}

short KROSampleFilter::setSampleRandomSize(long n) {
  if (n < 0) return refuse("setSampleRandomSize", n, 0, 0);
  mode = SAMPLE_RANDOM_SIZE;
  sizeN = n;
  randomSeed = timeSeed();
  return 0;
}

short KROSampleFilter::setRandomReproducible(long seed) {
  reproducible = 1;
  reproducibleSeed = seed;
  randomSeed = seed;
  return 0;
}

short KROSampleFilter::setComplementBehavior(int c) {
  complement = c;
  return 0;
}

short KROSampleFilter::complementBehavior() {
  complement = !complement;
  return 0;
}

short KROSampleFilter::getAll(int all) {
  deliverAll = all;
  return 0;
}

// ------------------------------------------------------------------ draws

void KROSampleFilter::seedRandom(long seed) { randomState = static_cast<uint32_t>(seed); }

// The unsigned product wraps modulo 2^32 by definition, which the sequence relies on. The value
// comes from bits 16 to 30 of the new state: from state 0 the first two draws are 0 and 21468.
long KROSampleFilter::nextRandom() {
  randomState = randomState * 1103515245u + 12345u;
  return static_cast<long>((randomState >> 16) % 32768u);
}

long KROSampleFilter::randomNumber(long a, long b) {
  if (b <= a) {
    nextRandom();  // a draw all the same, so that the sequence does not depend on the range
    return a;
  }
  // Unsigned arithmetic keeps the difference defined when a is negative and b large. For a = 5 and
  // b = 14 the range is 10, and a draw of 21468 gives 5 + 8 = 13.
  const unsigned long range = static_cast<unsigned long>(b) - static_cast<unsigned long>(a) + 1;
  unsigned long r = static_cast<unsigned long>(nextRandom());
  if (range > 32768ul) {
    r = r * 32768ul + static_cast<unsigned long>(nextRandom());
    if (range > (1ul << 30)) r = r * 32768ul + static_cast<unsigned long>(nextRandom());
  }
  return static_cast<long>(static_cast<unsigned long>(a) + r % range);
}

int KROSampleFilter::percentDraw(long p) {
  // A draw has 15 bits and the factor is a power of two, so the float is exact and stays below 1.
  // Hence p = 0 never succeeds, p = 100 always does, and p = 25 succeeds for the draws 0 to 8191.
  float r = static_cast<float>(nextRandom()) * (1.0f / 32768.0f);
  return static_cast<double>(r) < static_cast<double>(p) / 100.0;
}

// ------------------------------------------------------------------ selection

long KROSampleFilter::predictedSize(long S) const {
  // Works on the settings, not on the work fields, so it can be asked before preparePass. For the
  // modes that pick at random by position or percentage the result is an expectation, not a
  // promise.
  if (deliverAll) return S;
  if (S < 0) {
    bool streaming = mode == SAMPLE_EVERY_NTH || mode == SAMPLE_ALTERNATE ||
                     mode == SAMPLE_PERCENT || mode == SAMPLE_RANDOM_NTH;
    return streaming ? S : -1;
  }
  switch (mode) {
    case SAMPLE_EVERY_NTH:
    case SAMPLE_RANDOM_NTH: {
      long k = S / stepN;
      return complement ? S - k : k;
    }
    case SAMPLE_ALTERNATE: {
      long block = blockM + blockN;
      long k = S / block, r = S % block;
      // Full blocks give blockM records each, and the started block gives at most blockM. With m =
      // 2, n = 3 and S = 12 there are 2 full blocks and 2 records over: 4 + 2 = 6.
      long in = k * blockM + (r < blockM ? r : blockM);
      return complement ? S - in : in;
    }
    case SAMPLE_FIRST_N:
    case SAMPLE_LAST_N:
    case SAMPLE_RANGE:
    case SAMPLE_RANDOM_SIZE:
    case SAMPLE_FIRST_M_LAST_N: {
      long K = mode == SAMPLE_FIRST_M_LAST_N ? saturatedSum(startM, sizeN) : sizeN;
      if (complement) return S > K ? S - K : 0;
      return K < S ? K : S;
    }
    case SAMPLE_PERCENT: {
      double share = static_cast<double>(S) * static_cast<double>(percent) / 100.0;
      double x = complement ? static_cast<double>(S) - share + 0.5 : share;
      // Rounds to the nearest integer with halves towards zero, so a share of 12.5 counts as 12.
      return static_cast<long>(x >= 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5));
    }
    default:
      return -1;
  }
}

bool KROSampleFilter::usesBuffer() const {
  return workMode == SAMPLE_LAST_N || workMode == SAMPLE_FIRST_M_LAST_N ||
         workMode == SAMPLE_RANDOM_SIZE;
}

KRORecordBuffer* KROSampleFilter::sampleBuffer() const {
  if (workSizeN < 1) return nullptr;
  if (workMode == SAMPLE_LAST_N || workMode == SAMPLE_FIRST_M_LAST_N) return ring;
  if (workMode == SAMPLE_RANDOM_SIZE) return reservoir;
  return nullptr;
}

// Working copies keep a setter called during a pass from changing the rule halfway through it; the
// new setting counts from the next preparePass.
short KROSampleFilter::preparePass() {
  workMode = mode;
  workComplement = complement;
  workStepN = stepN;
  workBlockM = blockM;
  workBlockN = blockN;
  workPercent = percent;
  workSizeN = sizeN;
  workStartM = startM;
  nbBuffered = 0;
  nbReplaced = 0;
  bufferCapacity = usesBuffer() ? workSizeN : 0;
  if (bufferCapacity < 1) return 0;  // an empty sample needs no buffer

  if (sampleFields == nullptr) sampleFields = getSampleFields();
  KRORecordBuffer* buffer;
  if (workMode == SAMPLE_RANDOM_SIZE) {
    // A buffer of the right capacity is reused from pass to pass; another sample size needs a new
    // one.
    if (reservoir == nullptr || reservoir->capacity != bufferCapacity) {
      delete reservoir;
      reservoir = new KRORecordBuffer(sampleFields, bufferCapacity);
    }
    buffer = reservoir;
  } else {
    if (ring == nullptr || ring->capacity != bufferCapacity) {
      delete ring;
      ring = new KRORecordBufferFIFO(sampleFields, bufferCapacity);
    }
    ring->clearData();
    buffer = ring;
  }
  buffer->setTempSpaceDirectory(KROMiningParameters::pcvTempDirectory);
  return buffer->open() == 0 ? 0 : -2;
}

int KROSampleFilter::replaceHeld(long slot) {
  if (reservoir != nullptr && sampleBuffer() == reservoir) {
    // The order matters because sampleFields serves both directions: the old record is set aside,
    // the current one is stored from the fields, and only then may the old one overwrite them.
    if (reservoir->saveRecord(slot) != 0 || reservoir->storeRecord(slot, sampleFields) != 0)
      return -2;
    reservoir->retrieveSavedRecord(sampleFields);
  } else {
    if (ring->saveRecord(slot) != 0 || ring->putRecord(sampleFields) < 0) return -2;
    ring->retrieveSavedRecord(sampleFields);
  }
  ++nbReplaced;
  // The replaced record is out of the sample for good, so with a complement selectRecord turns
  // this into SELECTED_IN and it is delivered now.
  return SELECTED_OUT;
}

int KROSampleFilter::putRecordToBuffer() {
  const bool bringOut = workComplement || deliverAll;
  const long N = workSizeN;
  if (N < 1) return SELECTED_OUT;  // an empty sample: nothing drawn, nothing kept
  if (workMode == SAMPLE_RANDOM_SIZE) {
    if (reservoir == nullptr) return -2;
    const long p = recordsSeen;
    // The first N records fill slots 0 to N - 1 without a draw.
    if (p <= N) {
      if (reservoir->storeRecord(p - 1, sampleFields) != 0) return -2;
      ++nbBuffered;
      return SELECTED_HELD;
    }
    // Reservoir rule: a slot, then the record is taken with probability
    // N / p, drawn with 30 bits (one draw cannot go below 1 / 32768).
    const long slot = randomNumber(0, N - 1);
    // Both draws are made even when the record is then refused, so the number of draws does not
    // depend on the outcome. They join to at most 2^30 - 1, which keeps u below 1; with N = 10 and
    // p = 40 the record is taken when u is below 0.25.
    const long r1 = nextRandom();
    const long r2 = nextRandom();
    const double u = static_cast<double>(r1 * 32768 + r2) / 1073741824.0;
    if (!(u < static_cast<double>(N) / static_cast<double>(p))) return SELECTED_OUT;
    if (bringOut) return replaceHeld(slot);
    if (reservoir->storeRecord(slot, sampleFields) != 0) return -2;
    ++nbBuffered;
    return SELECTED_HELD;
  }
  if (ring == nullptr) return -2;
  // Once the ring is full, the slot at head is the one the next putRecord overwrites, so its
  // record has to be brought out first.
  if (ring->filled >= ring->capacity && bringOut) return replaceHeld(ring->head);
  if (ring->putRecord(sampleFields) < 0) return -2;
  ++nbBuffered;
  return SELECTED_HELD;
}

int KROSampleFilter::selectRecord() {
  const long p = recordsSeen;
  int r;
  switch (workMode) {
    case SAMPLE_EVERY_NTH:
      r = p % workStepN == 0 ? SELECTED_IN : SELECTED_OUT;
      break;
    case SAMPLE_ALTERNATE:
      // With blocks of 2 in and 3 out, positions 1 and 2 give remainders 0 and 1 and are in, 3 to
      // 5 are out, and 6 starts again at 0.
      r = (p - 1) % (workBlockM + workBlockN) < workBlockM ? SELECTED_IN : SELECTED_OUT;
      break;
    case SAMPLE_FIRST_N:
      r = p <= workSizeN ? SELECTED_IN : SELECTED_OUT;
      break;
    case SAMPLE_RANGE:
      // Subtracting the start, after checking that p has reached it, avoids a sum of start and
      // length that could overflow.
      r = p >= workStartM && p - workStartM < workSizeN ? SELECTED_IN : SELECTED_OUT;
      break;
    case SAMPLE_FIRST_M_LAST_N:
      r = p <= workStartM ? SELECTED_IN : putRecordToBuffer();
      break;
    case SAMPLE_LAST_N:
    case SAMPLE_RANDOM_SIZE:
      r = putRecordToBuffer();
      break;
    case SAMPLE_PERCENT:
      r = percentDraw(workPercent) ? SELECTED_IN : SELECTED_OUT;
      break;
    case SAMPLE_RANDOM_NTH:
      // True for the first record, as nextPick starts at -1, and again for the record after each
      // pick, so each stretch costs one randomNumber call. For n = 5 the pick lies 0 to 8 records
      // ahead, which puts picks 5 records apart on average; n = 1 picks every record.
      if (p > nextPick) {
        long last = workStepN > kLongMax / 2 ? kLongMax : 2 * workStepN - 2;
        nextPick = saturatedSum(p, randomNumber(0, last));
      }
      r = p == nextPick ? SELECTED_IN : SELECTED_OUT;
      break;
    default:
      r = SELECTED_IN;
      break;
  }
  if (r < 0) return r;
  // Counted before the complement is applied, so nbSelected counts sample members even when the
  // others are delivered. Held records are not counted here.
  if (r == SELECTED_IN) ++nbSelected;
  // A held record stays held under a complement: whether it belongs to the sample is still open,
  // and it comes out only if a later record replaces it.
  if (workComplement && r != SELECTED_HELD) r = r == SELECTED_IN ? SELECTED_OUT : SELECTED_IN;
  return r;
}
