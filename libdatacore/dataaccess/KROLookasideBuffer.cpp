/*
 * Replays records from temporary files instead of reading the lower input again. defineBuffer
 * notes the fields and has makeFile create the file once the input size is known; otherwise open
 * does so. startPass, called by open and rewind, moves a buffer one step on, from created to
 * writing to replaying, and resets the counters. Depending on these states, getNextRecord and
 * skipRecord use the lower input alone, the lower input with an append, or the file. Both buffers
 * share recordNumber and inputSize, so they must stay in step record for record. Error codes stay
 * in flags until close.
 */
#include "libdatacore/dataaccess/KROLookasideBuffer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KRORecordBuffer.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUFile.h"

namespace {

const char* const kUseBufferCaller = "KROLookasidebuffer::useBuffer()";

std::string decimal(long v) { return std::to_string(v); }

// Gives errno as hexadecimal text for the messages: 28 becomes 0x001c. The callers that read,
// write or seek set errno to 0 first, so a failure that sets none shows as 0x0000 and not as a
// leftover code.
std::string errnoText(int e) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(e));
  return text;
}

// The copy comes from new[], to match the delete[] of workingDirectory; null stays null.
char* copyText(const char* text) {
  if (text == nullptr) return nullptr;
  size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

KROMsg* msg() { return KROMsg::getInstance(); }

}  // namespace

// The empty parentheses zero both LABdata members, so they start as LAB_NONE with null pointers
// and dropBuffer works on a buffer that was never defined.
KROLookasideBuffer::KROLookasideBuffer(KRODataInput* lower)
    : KROInputFilter(lower), flags(0), inputBuffer(), updatableBuffer(),
      workingDirectory(nullptr), recordMemory(nullptr), recordMemorySize(0), inputSize(-2),
      recordNumber(0) {}

KROLookasideBuffer::~KROLookasideBuffer() {
  dropBuffer(LAB_INPUT);
  dropBuffer(LAB_UPDATABLE);
  delete[] recordMemory;
  delete[] workingDirectory;
}

int KROLookasideBuffer::getInputType() { return KRO_INPUT_FILTER; }

// ------------------------------------------------------------------ defining

short KROLookasideBuffer::setInputBufferFields(KROArray<KRONumericField*>* numeric,
                                               KROArray<KROCategoricalField*>* categorical) {
  return defineBuffer(LAB_INPUT, numeric, categorical);
}

short KROLookasideBuffer::setInputBufferFields(KROArray<KRONumericField*>* numeric1,
                                               KROArray<KRONumericField*>* numeric2,
                                               KROArray<KROCategoricalField*>* categorical) {
  KROArray<KRONumericField*> merged(nullptr, 2);
  for (KROArray<KRONumericField*>* list : {numeric1, numeric2}) {
    if (list == nullptr) continue;
    // Each list is walked backwards: {a, b} and {c, d} give b, a, d, c. This order also fixes the
    // places of the values in the file record.
    for (long i = list->numberOfElements() - 1; i >= 0; --i) merged.addAsLast(list->get(i));
  }
  // A local array is enough here, since defineBuffer appends its elements to an array of its own.
  return defineBuffer(LAB_INPUT, &merged, categorical);
}

short KROLookasideBuffer::setUpdatableBufferFields(KROArray<KRONumericField*>* numeric,
                                                   KROArray<KROCategoricalField*>* categorical) {
  return defineBuffer(LAB_UPDATABLE, numeric, categorical);
}

short KROLookasideBuffer::defineBuffer(LABbuffertype type, KROArray<KRONumericField*>* numeric,
                                       KROArray<KROCategoricalField*>* categorical) {
  LABdata& b = buffer(type);
  // A buffer is defined once; only after dropBuffer has put it back to LAB_NONE can it take new
  // fields.
  if (b.state != LAB_NONE) {
    setError(1);
    return msg()->iexception(-2, 0, type == LAB_INPUT ? 2333 : 2334);
  }
  b.numericFields = new KROArray<KRONumericField*>(nullptr, 2);
  b.numericFields->append(numeric);
  b.categoricalFields = new KROArray<KROCategoricalField*>(nullptr, 2);
  b.categoricalFields->append(categorical);
  b.nbNumeric = b.numericFields->numberOfElements();
  b.nbCategorical = b.categoricalFields->numberOfElements();
  b.state = LAB_DEFINED;

  long size = getInputSize();
  if (size < 0) {
    // The -1 tells open to ask for the size again after the lower input has been opened. Until
    // then the buffer stays LAB_DEFINED and has no file.
    inputSize = -1;
    setWarning(1024);
    msg()->iexception(0, 0, type == LAB_INPUT ? 2336 : 2337);
    return 1;
  }
  inputSize = size;
  short rc = makeFile(type);
  if (rc < 0) return rc;
  if (type == LAB_UPDATABLE && recordNumber > inputSize && inputSize >= 1) {
    setWarning(512);
    return msg()->iexception(1, 0, 2335);
  }
  return rc;
}

// Gives both buffers one block, the input record first: with records of 20 and 8 bytes the block
// has 28 and the updatable record starts at offset 20. The old block is freed, so both record
// pointers are set anew. Its contents need not survive, because readRecord and writeRecord each
// fill and use a record within one call.
void KROLookasideBuffer::layOutRecordMemory() {
  long in = inputBuffer.stream != nullptr ? inputBuffer.recordSize : 0;
  long up = updatableBuffer.stream != nullptr ? updatableBuffer.recordSize : 0;
  delete[] recordMemory;
  recordMemorySize = in + up;
  recordMemory = recordMemorySize > 0 ? new char[recordMemorySize]() : nullptr;
  inputBuffer.record = in > 0 ? recordMemory : nullptr;
  updatableBuffer.record = up > 0 ? recordMemory + in : nullptr;
}

short KROLookasideBuffer::makeFile(LABbuffertype type) {
  LABdata& b = buffer(type);
  b.recordSize = 8 * b.nbNumeric + 4 * b.nbCategorical;
  if (b.recordSize == 0) {
    // Nothing to keep: no file; the lower input serves every pass.
    emptyBuffer_[type] = 1;
    // The state stays LAB_DEFINED; emptyBuffer_ is what keeps open from trying to make the file
    // again and lets writeRecordToUpdatableBuffer return 0.
    setWarning(768);
    return msg()->iexception(1, 0, 2340);
  }
  // The division tests for overflow before multiplying; a product that would not fit in a long, or
  // an unknown size, leaves the total at 0.
  b.totalSize = inputSize > 0 && inputSize <= std::numeric_limits<long>::max() / b.recordSize
                    ? inputSize * b.recordSize
                    : 0;

  delete[] workingDirectory;
  workingDirectory = copyText(KROMiningParameters::pcvWorkingDirectory);
  if (workingDirectory == nullptr || *workingDirectory == '\0') {
    setWarning(1280);
    msg()->iexception(0, 0, 2345);
  }
  char* name = KROUFile::newTempDirFileName(workingDirectory, "LB");
  FILE* f = nullptr;
  if (name != nullptr) {
    // Removal is registered before the file is opened, so the buffer never works with a file that
    // is not registered.
    if (KROUFile::onTriggerRemove(name, 1) == 0)
      f = KROUFile::fopenFixRec(name, "rb+", static_cast<unsigned>(b.recordSize),
                                static_cast<unsigned>(inputSize > 0 ? inputSize : 0));
    if (f == nullptr) {
      ::unlink(name);
      delete[] name;
      name = nullptr;
    }
  }
  if (f == nullptr) {
    setError(4);
    return msg()->iexception(-2, 0, 2338);
  }
  // From here the buffer owns the name and the stream, and dropBuffer releases them. The stream
  // must be set before layOutRecordMemory, which gives room only to buffers that have one.
  b.fileName = name;
  b.stream = f;
  b.state = LAB_CREATED;
  layOutRecordMemory();
  return 0;
}

// Works in any state, as null members are passed over. The reset to LABdata() must come before
// layOutRecordMemory, so that the dropped buffer gets no room; the other buffer's record pointer
// may move.
void KROLookasideBuffer::dropBuffer(LABbuffertype type) {
  LABdata& b = buffer(type);
  if (b.stream != nullptr) std::fclose(b.stream);
  if (b.fileName != nullptr) ::unlink(b.fileName);
  delete[] b.fileName;
  delete b.numericFields;
  delete b.categoricalFields;
  b = LABdata();
  emptyBuffer_[type] = 0;
  layOutRecordMemory();
}

short KROLookasideBuffer::closeUpdatableBuffer() {
  dropBuffer(LAB_UPDATABLE);
  return 0;
}

short KROLookasideBuffer::useBuffer(int use) {
  if (use != 1) {
    dropBuffer(LAB_INPUT);
    dropBuffer(LAB_UPDATABLE);
    return 0;
  }
  for (LABbuffertype type : {LAB_INPUT, LAB_UPDATABLE}) {
    const LABdata& b = buffer(type);
    // A buffer without fields is complete without a file, so it is not reported as half defined.
    if ((b.state == LAB_DEFINED && !emptyBuffer_[type]) || b.state == LAB_CREATED) {
      setWarning(256);
      msg()->iexception(1, 0, type == LAB_INPUT ? 2343 : 2344, kUseBufferCaller);
    } else if ((b.state == LAB_REPLAYING && b.nbRead > 0) ||
               (b.state == LAB_WRITING && b.nbWritten > 0)) {
      setWarning(512);
      msg()->iexception(1, 0, 2335);
    }
  }
  return 0;
}

// ------------------------------------------------------------------ records

bool KROLookasideBuffer::recordsRemain() const {
  // The casts turn a negative size into a huge one: with inputSize -1 or -2 any record number is
  // below it, so reading goes on until the file or the lower input ends. A size of 0 gives false
  // at once.
  return static_cast<unsigned long>(recordNumber) < static_cast<unsigned long>(inputSize);
}

int KROLookasideBuffer::readRecord(LABbuffertype type) {
  LABdata& b = buffer(type);
  if (!recordsRemain()) {
    // With size 0, nbRead and inputSize are equal before anything is read, so this mark is what
    // tells getState that the end was really met.
    if (inputSize == 0) endedEmpty_ = 1;
    return 0;
  }
  errno = 0;
  if (KROUFile::freadFixRecN(b.record, static_cast<unsigned>(b.recordSize), 1, b.stream) != 1) {
    int e = errno;
    // With an unknown size the end of the file is the end of the data.
    if (inputSize < 0 && std::feof(b.stream)) return 0;
    setError(5);
    msg()->iexception(-2, 0, type == LAB_INPUT ? 2346 : 2347, b.fileName, errnoText(e).c_str());
    return 0;
  }
  const char* p = b.record;
  for (long i = 0; i < b.nbNumeric; ++i, p += 8) {
    KRONumericField* f = b.numericFields->get(i);
    double v;
    // Values are copied bytewise because a double in the record need not be aligned: an updatable
    // record behind a 20-byte input record starts at offset 20.
    std::memcpy(&v, p, 8);
    // The place of a null field is still passed over, since writeRecord stored a missing value
    // there.
    if (f == nullptr) continue;
    // An exact comparison is enough, as writeRecord stores this very constant for a missing value.
    if (v == KRORecordBuffer::cvMissingValue) {
      f->valid = 0;
      f->value = f->allValuesValid ? 0.0 : KRORecordBuffer::cvMissingValue;
    } else {
      f->value = v;
      f->valid = 1;
    }
  }
  for (long i = 0; i < b.nbCategorical; ++i, p += 4) {
    KROCategoricalField* f = b.categoricalFields->get(i);
    int32_t index;
    std::memcpy(&index, p, 4);
    if (f != nullptr) f->setValueByStableIndex(index);
  }
  ++b.nbRead;
  return 1;
}

// Writes at the current file position: the end in the first pass, or the place
// writeRecordToUpdatableBuffer has moved back to. Field order and widths must match readRecord,
// because the file holds no description of its records.
short KROLookasideBuffer::writeRecord(LABbuffertype type) {
  LABdata& b = buffer(type);
  char* p = b.record;
  for (long i = 0; i < b.nbNumeric; ++i, p += 8) {
    KRONumericField* f = b.numericFields->get(i);
    double v;
    if (f == nullptr || !f->getRealValue(v)) v = KRORecordBuffer::cvMissingValue;
    std::memcpy(p, &v, 8);
  }
  for (long i = 0; i < b.nbCategorical; ++i, p += 4) {
    KROCategoricalField* f = b.categoricalFields->get(i);
    int32_t index = f != nullptr ? static_cast<int32_t>(f->getStableIndex()) : -2;
    std::memcpy(p, &index, 4);
  }
  errno = 0;
  if (KROUFile::fwriteFixRecN(b.record, static_cast<unsigned>(b.recordSize), 1, b.stream) != 1) {
    int e = errno;
    setError(6);
    return msg()->iexception(-2, 0, type == LAB_INPUT ? 2348 : 2349, b.fileName,
                             errnoText(e).c_str());
  }
  ++b.nbWritten;
  return 0;
}

short KROLookasideBuffer::writeRecordToUpdatableBuffer() {
  LABdata& u = updatableBuffer;
  if (u.state == LAB_NONE || emptyBuffer_[LAB_UPDATABLE]) return 0;
  // In the first pass this must be called once for each record delivered; startPass compares
  // nbWritten with recordNumber.
  if (u.state == LAB_WRITING) return writeRecord(LAB_UPDATABLE);
  if (u.state != LAB_REPLAYING || u.nbRead == 0) {
    // No pass is writing the buffer, or no record has been read to rewrite.
    setError(8);
    return msg()->iexception(-2, 0, 2352);
  }
  errno = 0;
  // Reading left the position behind the current record, so one record size back is its start.
  // After the rewrite the position is again at the next record, and a second call for the same
  // record overwrites it once more.
  if (std::fseek(u.stream, -u.recordSize, SEEK_CUR) != 0) {
    int e = errno;
    setError(6);
    return msg()->iexception(-2, 0, 2349, u.fileName, errnoText(e).c_str());
  }
  short rc = writeRecord(LAB_UPDATABLE);
  if (rc != 0) return rc;
  errno = 0;
  // A C stream open for update needs a flush or a positioning call between a write and the next
  // read; without it the next readRecord would be undefined.
  if (KROUFile::fflushFixRec(u.stream) != 0) {
    int e = errno;
    setError(6);
    return msg()->iexception(-2, 0, 2349, u.fileName, errnoText(e).c_str());
  }
  return 0;
}

int KROLookasideBuffer::moveForward(LABbuffertype type, long n) {
  LABdata& b = buffer(type);
  if (n <= 0) return 1;
  errno = 0;
  // The division guards the product against overflow. Seeking past the end of a file does not
  // fail, so skipRecord limits n to the remaining records beforehand.
  if (n > std::numeric_limits<long>::max() / b.recordSize ||
      std::fseek(b.stream, n * b.recordSize, SEEK_CUR) != 0) {
    int e = errno;
    setError(5);
    msg()->iexception(-2, 0, type == LAB_INPUT ? 2346 : 2347, b.fileName, errnoText(e).c_str());
    return 0;
  }
  b.nbRead += n;
  return 1;
}

// ------------------------------------------------------------------ passes

short KROLookasideBuffer::startPass() {
  LABdata& in = inputBuffer;
  LABdata& up = updatableBuffer;
  // Every record of the first pass needs its updatable record, or later passes would pair values
  // with the wrong records: 100 delivered and 99 stored ends here, before any state or counter
  // changes.
  if (up.state == LAB_WRITING && up.nbWritten != recordNumber) {
    setError(8);
    return msg()->iexception(-2, 0, 2352);
  }
  if (up.state == LAB_WRITING) {
    up.state = LAB_REPLAYING;
    if (inputSize == 0) inputSize = up.nbWritten;
  }
  if (in.state == LAB_WRITING) {
    in.state = LAB_REPLAYING;
    if (inputSize >= 0 && in.nbWritten < inputSize) {
      msg()->iexception(0, 0, 2354, decimal(in.nbWritten).c_str(), decimal(inputSize).c_str());
    } else if (inputSize >= 0 && in.nbWritten > inputSize) {
      setWarning(1536);
      msg()->iexception(1, 0, 2353, decimal(in.nbWritten).c_str(), decimal(inputSize).c_str());
    }
    // The count really written replaces the announced size and decides where replay ends: with 100
    // announced and 98 written, later passes deliver 98 records.
    inputSize = in.nbWritten;
  }
  in.nbRead = in.nbWritten = up.nbRead = up.nbWritten = 0;
  recordNumber = 0;
  endedEmpty_ = 0;

  short rc = 0;
  for (LABbuffertype type : {LAB_INPUT, LAB_UPDATABLE}) {
    LABdata& b = buffer(type);
    if (b.state == LAB_REPLAYING && KROUFile::rewindFixRec(b.stream) != 0) {
      int e = errno;
      setError(7);
      rc = msg()->iexception(-2, 0, type == LAB_INPUT ? 2350 : 2351, b.fileName,
                             errnoText(e).c_str());
    }
  }
  // This step comes last: a created buffer turned to writing any earlier would be taken for a
  // finished one above and replay an empty file.
  for (LABbuffertype type : {LAB_INPUT, LAB_UPDATABLE})
    if (buffer(type).state == LAB_CREATED) buffer(type).state = LAB_WRITING;
  return rc;
}

short KROLookasideBuffer::open() {
  // The code of the lower open is kept and returned at the end unless a buffer fails; the lower
  // input must be open before its size is asked for again.
  short lowerRc = KROInputFilter::open();
  if (inputSize == -1) {
    long size = KROInputFilter::getInputSize();
    if (size < 0) {
      setWarning(1024);
      msg()->iexception(0, 0, 2336);
    } else {
      inputSize = size;
    }
  }
  for (LABbuffertype type : {LAB_INPUT, LAB_UPDATABLE}) {
    if (buffer(type).state != LAB_DEFINED || emptyBuffer_[type]) continue;
    short rc = makeFile(type);
    if (rc < 0) return -2;
    if (type == LAB_UPDATABLE && rc == 0 && recordNumber != 0 && recordNumber != inputSize) {
      setWarning(512);
      msg()->iexception(1, 0, 2335);
    }
  }
  short rc = startPass();
  return rc < 0 ? rc : lowerRc;
}

int KROLookasideBuffer::getNextRecord() {
  // The updatable values are read first, so that they are in their fields when the record is
  // delivered. Both buffers test the same recordNumber, which is raised only when all parts have
  // succeeded.
  if (updatableBuffer.state == LAB_REPLAYING && !readRecord(LAB_UPDATABLE)) return 0;
  if (inputBuffer.state == LAB_REPLAYING) {
    if (!readRecord(LAB_INPUT)) return 0;
  } else {
    if (!KROInputFilter::getNextRecord()) return 0;
    // A record that cannot be appended is not delivered either, since later passes would lack it.
    if (inputBuffer.state == LAB_WRITING && writeRecord(LAB_INPUT) != 0) return 0;
  }
  ++recordNumber;
  return 1;
}

int KROLookasideBuffer::skipRecord(long n) {
  if (n < 1) return 1;
  if (!recordsRemain()) {
    if (inputSize == 0) endedEmpty_ = 1;
    return 0;
  }
  const long remaining =
      inputSize >= 0 ? inputSize - recordNumber : std::numeric_limits<long>::max();
  const bool updReplaying = updatableBuffer.state == LAB_REPLAYING;

  if (inputBuffer.state == LAB_REPLAYING) {
    // With 4 records left and n = 10, k is 4: the buffer moves to its end and the result is false.
    // If the updatable buffer replays too, the same request is an error and nothing moves.
    const long k = n < remaining ? n : remaining;
    if (k < n && updReplaying) {
      setError(8);
      msg()->iexception(-2, 0, 2352);
      return 0;
    }
    if (!moveForward(LAB_INPUT, k)) return 0;
    if (updReplaying && !moveForward(LAB_UPDATABLE, k)) return 0;
    recordNumber += k;
    return k == n;
  }

  // The lower input passes the records: appended to a writing input buffer,
  // which must hold them all, or skipped by the lower input itself.
  long passed = 0;
  int ok = 1;
  if (inputBuffer.state == LAB_WRITING) {
    // Skipped records are appended as well, because later passes must deliver them. A writing
    // updatable buffer gets nothing here, so its count falls behind recordNumber and the next
    // startPass reports 2352.
    while (passed < n && KROInputFilter::getNextRecord()) {
      if (writeRecord(LAB_INPUT) != 0) {
        ok = 0;
        break;
      }
      ++passed;
    }
  } else {
    const long before = KROInputFilter::getRecordNumber();
    if (KROInputFilter::skipRecord(n)) {
      passed = n;
    } else {
      // After a failed skip the lower record number shows how far it got: from 5 to 8 means 3
      // passed. The result is held between 0 and n.
      passed = KROInputFilter::getRecordNumber() - before;
      if (passed < 0) passed = 0;
      if (passed > n) passed = n;
    }
  }
  // The updatable buffer keeps step with the records passed.
  if (updReplaying && passed > 0 &&
      !moveForward(LAB_UPDATABLE, passed < remaining ? passed : remaining))
    ok = 0;
  recordNumber += passed;
  return ok && passed == n;
}

int KROLookasideBuffer::getState() const {
  if (flags & 0xFF) return KRO_INPUT_ERROR;
  // The end shows as soon as the last record has been read, not at the failing read after it: with
  // 3 records the state changes after the third. Skipped records count too, through moveForward.
  if (inputBuffer.state == LAB_REPLAYING)
    return (inputSize != 0 && inputBuffer.nbRead == inputSize) || endedEmpty_ ? KRO_INPUT_END_OF_DATA
                                                                             : KRO_INPUT_OPEN;
  return KROInputFilter::getState();
}

long KROLookasideBuffer::getInputSize() {
  if (endedEmpty_) return 0;
  if (inputSize >= 0) return inputSize;
  return KROInputFilter::getInputSize();
}

long KROLookasideBuffer::getRecordNumber() const {
  return inputBuffer.state == LAB_REPLAYING ? recordNumber : KROInputFilter::getRecordNumber();
}

short KROLookasideBuffer::rewind() {
  // Both states are noted now because startPass changes them.
  const bool wasWriting = inputBuffer.state == LAB_WRITING;
  const bool wasReplaying = inputBuffer.state == LAB_REPLAYING;
  // If the caller stopped after 30 of 100 records, the other 70 are appended here. A writing
  // updatable buffer must already be complete, as these records raise recordNumber without adding
  // to it.
  if (wasWriting && KROInputFilter::getState() == KRO_INPUT_OPEN) {
    // The rest of the first pass goes into the buffer before it replays.
    while (KROInputFilter::getNextRecord()) {
      if (writeRecord(LAB_INPUT) != 0) return -2;
      ++recordNumber;
    }
  }
  short rc = startPass();
  // A replaying input buffer serves the next pass: the lower input is left
  // alone. A buffer that was writing leaves the lower input at its end,
  // which is rewound; any other pass reads the lower input again.
  if (wasReplaying) return rc;
  if (wasWriting) {
    KROInputFilter::rewind();
    return rc;
  }
  return KROMsg::combineRc(KROInputFilter::rewind(), rc);
}

// Dropping the buffers deletes their field lists too, so they must be defined again before another
// buffered run.
void KROLookasideBuffer::close() {
  dropBuffer(LAB_INPUT);
  dropBuffer(LAB_UPDATABLE);
  // The errors belonged to the buffers just dropped.
  flags = 0;
  recordNumber = 0;
  endedEmpty_ = 0;
  KROInputFilter::close();
}
