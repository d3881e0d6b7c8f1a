// KROSampleFilter: the sampling logic of a sample filter (a mix-in; the
// record filter KROInSampleFilter reads the records and asks it). A sample
// is one of:
//   mode 0  every n-th record: positions n, 2n, 3n, ...
//   mode 1  alternate blocks: the first m of every block of m + n records
//   mode 2  the first N records
//   mode 3  the last N records (kept in a ring buffer)
//   mode 4  a range: positions first to last
//   mode 5  the first M records, then the last N of the rest
//   mode 6  each record with a probability of p percent
//   mode 8  one random record in each stretch of about n records
//   mode 9  a uniform random sample of N records (a reservoir)
// Positions count from 1 over the records the source delivers in a pass.
// A complement delivers the other records instead; deliver-all (getAll)
// delivers every record and tells through the filter whether it belongs to
// the sample.
//
// Random draws come from the filter's own generator, so that nothing else
// that draws random numbers shifts a sample: 32-bit state, x 1103515245 +
// 12345 per draw, value (state >> 16) mod 32768. It is seeded with the seed
// at every open and rewind, so a reproducible seed repeats the same sample
// in every pass and every process.
//
// Every setter returns 0, or -2 with error 2541 for a setting it refuses
// (the previous setting stays). The buffers, the sample fields and the
// cursor of the filter belong to the filter.
#ifndef KRO_DATAACCESS_KROSAMPLEFILTER_H
#define KRO_DATAACCESS_KROSAMPLEFILTER_H

#include <cstdint>

#include "libdatacore/foundation/KROArray.h"

class KROField;
class KRORecordBuffer;
class KRORecordBufferFIFO;

class KROSampleFilter {
 public:
  enum {
    SAMPLE_EVERY_NTH = 0,
    SAMPLE_ALTERNATE = 1,
    SAMPLE_FIRST_N = 2,
    SAMPLE_LAST_N = 3,
    SAMPLE_RANGE = 4,
    SAMPLE_FIRST_M_LAST_N = 5,
    SAMPLE_PERCENT = 6,
    SAMPLE_RANDOM_NTH = 8,
    SAMPLE_RANDOM_SIZE = 9
  };
  // Results of selecting a record.
  enum { SELECTED_IN = 1, SELECTED_OUT = 2, SELECTED_HELD = 3 };

  // Every record (every-nth with step 1).
  KROSampleFilter();
  KROSampleFilter(const KROSampleFilter&) = delete;
  KROSampleFilter& operator=(const KROSampleFilter&) = delete;

  // ---- Virtual interface, in this order ----------------------------------

  // Number of records of the source below (-1: unknown).
  virtual long baseSize() = 0;
  // A new array of the fields a record of the source has (the caller
  // frees the array, not the fields).
  virtual KROArray<KROField*>* getSampleFields() = 0;

  // ---- Settings -----------------------------------------------------------

  // n below 1 counts as 1.
  short setSampleEveryNth(long n);
  // m, n at least 0 and m + n at least 1.
  short setSampleAlternate(long m, long n);
  short setSampleFirstN(long n);  // n at least 0
  short setSampleLastN(long n);   // n at least 0
  // 1 <= first <= last.
  short setSampleRange(long first, long last);
  short setSampleFirstMLastN(long m, long n);  // m, n at least 0
  // p clamped to 0 .. 100 and truncated; NaN is refused. Seeds with the
  // time.
  short setSamplePercent(float p);
  // n below 1 counts as 1. Seeds with the time.
  short setSampleRandomNth(long n);
  // n at least 0. Seeds with the time.
  short setSampleRandomSize(long n);
  // The seed of the random modes from now on (the last seed set counts).
  short setRandomReproducible(long seed);
  short setComplementBehavior(int complement);
  // Toggles the complement.
  short complementBehavior();
  // Every record is delivered; recordIsInSample tells which belong.
  short getAll(int deliverAllRecords);

  // ---- Draws ---------------------------------------------------------------

  // The next value 0 .. 32767 of the filter's generator.
  long nextRandom();
  // Sets the generator's state to the low 32 bits of seed.
  void seedRandom(long seed);
  // a + r mod (b - a + 1), where r is one draw, or r1 x 32768 + r2 (r1
  // drawn first) when b - a + 1 exceeds 32768, and (r1 x 32768 + r2) x
  // 32768 + r3 when it exceeds 2^30. a for b <= a.
  long randomNumber(long a, long b);
  // One draw x 1/32768, in single precision, below p / 100.
  int percentDraw(long p);

  // ---- Selection -------------------------------------------------------------

  // Number of records the sample will have for a source of size S.
  long predictedSize(long S) const;
  // Copies the settings to the working values and makes and opens the
  // buffer the mode needs over the sample fields. 0, or -2 when a buffer
  // cannot be made or opened.
  short preparePass();
  // Selects the current record (position recordsSeen): SELECTED_IN,
  // SELECTED_OUT or SELECTED_HELD, after the complement. With complement or
  // deliver-all, a record that replaces one held in a buffer brings the
  // replaced one into the fields, as not in the sample. -2 on a buffer
  // error (reported).
  int selectRecord();
  // Stores the current record into the ring (mode 3 and 5) or, by the
  // reservoir rule, into the reservoir (mode 9): SELECTED_HELD, or
  // SELECTED_OUT for a record the reservoir does not take; -2 on a buffer
  // error.
  int putRecordToBuffer();
  // The buffer the working mode keeps its sample in, or null.
  KRORecordBuffer* sampleBuffer() const;
  // Whether the working mode delivers from a buffer at the end of the
  // source.
  bool usesBuffer() const;

  // ---- Data (in this order) ---------------------------------------------

  long mode;
  long stepN;          // every-nth and random-nth
  long blockM;         // alternate: in
  long blockN;         // alternate: out
  long percent;        // whole percent
  long sizeN;          // first N, last N, random size, length of a range
  long startM;         // first M, first position of a range
  int complement;
  int reproducible;
  long reproducibleSeed;
  // Working copies, taken when a pass starts.
  long workMode;
  int workComplement;
  long workStepN;
  long workBlockM;
  long workBlockN;
  long workPercent;
  long workSizeN;
  long workStartM;
  long randomSeed;
  int deliverAll;
  long nbSelected;     // records selected in this pass
  long recordsSeen;    // position of the current record, from 1
  long nextPick;       // random-nth: position of the next pick; -1 at first
  KRORecordBuffer* reservoir;   // owned
  KRORecordBufferFIFO* ring;    // owned
  long bufferCapacity;
  KROArray<KROField*>* sampleFields;  // owned array, borrowed fields
  long nbBuffered;     // records stored into the buffer in this pass
  long nbReplaced;     // held records that a later record replaced
  int lastSelection;
  uint32_t randomState;

 protected:
  // Releases both buffers and the sample fields.
  ~KROSampleFilter();

 private:
  short refuse(const char* setter, long a, long b, int twoValues);
  // The held record of slot comes out: saved, replaced by the current one,
  // and put into the fields. SELECTED_OUT, or -2.
  int replaceHeld(long slot);
};

#endif  // KRO_DATAACCESS_KROSAMPLEFILTER_H
