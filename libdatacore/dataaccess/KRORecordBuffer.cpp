/*
 * Keeps records in numbered slots: real and string values are packed into records of fixed length,
 * a bitmap tells which slots hold one, and one page of records lives in memory while others go to
 * temporary files. recordInMemory looks a slot up; if its page lies in a file, transferInPlace
 * moves that one record and the page in memory stays. open must come first, and the page length is
 * fixed once a page is written out, since page numbers derive from it. The ring adds an oldest
 * slot and a count; the cursor walks the bitmap over a range that may wrap.
 */
#include "libdatacore/dataaccess/KRORecordBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unistd.h>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUError.h"
#include "libdatacore/foundation/KROUFile.h"

// The page is released with std::free, so a function set here must return memory that free
// accepts. It need not clear it: a slot is marked available after storeRecord has written it.
void* (*KRORecordBuffer::pcvPageAllocator)(size_t) = nullptr;

namespace {

// Page streams one buffer keeps open at a time.
constexpr size_t kMaxOpenPageStreams = 16;
// Slots the bitmap covers at open, before any store asks for more.
constexpr long kInitialBitmapSlots = 4096;
// Bytes read ahead when records of a page file are read in slot order.
constexpr long kReadAheadBytes = 64 * 1024;
// Records moved by one stdio call when a page is written whole.
constexpr long kRecordsPerWrite = 1L << 20;

std::string decimal(long v) { return std::to_string(v); }

char* copyText(const char* text) {
  if (text == nullptr) return nullptr;
  size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

long saturatedProduct(long n, long factor) {
  if (n <= 0) return 0;
  // Dividing the maximum keeps the test itself from overflowing; factor must be positive. A result
  // of 0 makes allocatePage fall back to cvDefaultPageLimit.
  if (n > std::numeric_limits<long>::max() / factor) return std::numeric_limits<long>::max();
  return n * factor;
}

// Records a record transfer that moved fewer bytes than a record in the
// file layer's error record, as the file layer words it.
void recordShortTransfer(long recordSize, size_t done, int write) {
  // Read first, because the library calls below may change errno. transferAt clears it before a
  // transfer, so 0 here means that the file ended early, not that a call failed.
  int e = errno;
  char moved[32], asked[32];
  std::snprintf(moved, sizeof moved, "%8g", static_cast<double>(static_cast<float>(done) / 1024.0f));
  std::snprintf(asked, sizeof asked, "%8g",
                static_cast<double>(static_cast<float>(recordSize) / 1024.0f));
  const char* reason = e != 0 ? std::strerror(e) : nullptr;
  if (write)
    KROUError::error(-2, reason != nullptr ? 2197 : 2198, moved, asked, reason);
  else
    KROUError::error(-2, reason != nullptr ? 2199 : 2200, moved, asked, reason);
}

}  // namespace

// ------------------------------------------------------------------ life

KRORecordBuffer::KRORecordBuffer(KROArray<KROField*>* fieldList, long slots)
    : fields(fieldList), nbFields(0), nbStoredFields(0), recordSize(0),
      capacity(slots < 0 ? 0 : slots), pageMemory(nullptr), savedRecord(nullptr),
      bitmap(nullptr), recordsPerPage(0), pageMap(nullptr), nbPages(1),
      firstSlotInMemory(0), lastSlotInMemory(-1), pageSize(0), memLimit(0),
      tempSpaceDirectory(nullptr), pageStream(nullptr), pageChanged(0),
      validityMarker(cvValidityMarker) {}

KRORecordBuffer::~KRORecordBuffer() {
  close();
  delete[] tempSpaceDirectory;
  validityMarker = -5;
}

void KRORecordBuffer::limitMemSizeKB(long n) { memLimit = saturatedProduct(n, 1024); }
void KRORecordBuffer::limitMemSizeMB(long n) { memLimit = saturatedProduct(n, 1048576); }

void KRORecordBuffer::setTempSpaceDirectory(const char* directory) {
  char* copy = copyText(directory);
  delete[] tempSpaceDirectory;
  tempSpaceDirectory = copy;
}

// Lays the fields out without gaps, a real in 8 bytes and a string in 4: real, string, real gives
// offsets 0, 8 and 12 and a record of 20 bytes. Offsets are therefore not aligned for their types,
// and values are moved with memcpy. Null fields and fields of other data types get no column, so
// they are neither stored nor changed on reading. A negative limit means no limit.
void KRORecordBuffer::makeColumns(KROArray<KROField*>* list, long limit, std::vector<Column>& out) {
  out.clear();
  if (list == nullptr) return;
  long offset = 0;
  for (long i = 0; i < list->numberOfElements(); ++i) {
    KROField* f = list->get(i);
    if (f == nullptr) continue;
    KRO_FieldDataType type = KROGeneralField::fieldTypeToDataType(f->fieldType);
    Column c{f, nullptr, nullptr, offset, 0};
    long width;
    if (type == KRO_DATA_REAL) {
      c.isReal = 1;
      c.numeric = dynamic_cast<KRONumericField*>(f);
      width = 8;
    } else if (type == KRO_DATA_STRING) {
      c.categorical = dynamic_cast<KROCategoricalField*>(f);
      width = 4;
    } else {
      continue;
    }
    // A list laid out unlike the buffer's own never writes past a record.
    if (limit >= 0 && offset + width > limit) break;
    out.push_back(c);
    offset += width;
  }
}

short KRORecordBuffer::open() {
  if (bitmap != nullptr) close();
  makeColumns(fields, -1, columns_);
  nbFields = fields != nullptr ? fields->numberOfElements() : 0;
  nbStoredFields = static_cast<long>(columns_.size());
  recordSize = 0;
  for (const Column& c : columns_) recordSize += c.isReal ? 8 : 4;

  // One bit for a slot, rounded up: 40 slots need (40 + 31) / 32 = 2 words. Large buffers start
  // with 4096 / 32 = 128 words and grow in coverSlot.
  long words = (std::min(capacity, kInitialBitmapSlots) + 31) / 32;
  if (words < 1) words = 1;
  bitmap = new uint32_t[words]();
  bitmapWords_ = words;
  clearData();  // a ring starts empty too
  savedRecord = new char[recordSize > 0 ? recordSize : 1]();
  scratch_.assign(static_cast<size_t>(recordSize > 0 ? recordSize : 1), 0);
  pageChanged = 0;
  nextToClose_ = 0;
  if (allocatePage() == 0) return 0;
  close();  // a buffer without its page is not open
  return -2;
}

// Chooses how many records make a page and gets memory for one page. With 1000 slots of 20 bytes
// and a limit of 4096 bytes, a page holds 4096 / 20 = 204 records, or 4080 bytes, and (1000 - 1) /
// 204 + 1 = 5 pages cover the slots. The last page is as long as the others, so its range, 816 to
// 1019, reaches past the capacity; checkSlot keeps such slots out.
short KRORecordBuffer::allocatePage() {
  recordsPerPage = capacity;
  firstSlotInMemory = 0;
  lastSlotInMemory = -1;
  pageSize = 0;
  nbPages = 1;
  if (capacity == 0 || recordSize == 0) {
    // Nothing to page: no record takes room, or there is no slot.
    if (capacity > 0) lastSlotInMemory = capacity - 1;
    return 0;
  }
  const long limit = memLimit > 0 ? memLimit : cvDefaultPageLimit;
  if (recordsPerPage > limit / recordSize) {
    recordsPerPage = limit / recordSize;
    if (recordsPerPage < 1) recordsPerPage = 1;
  }
  for (;;) {
    pageSize = recordsPerPage * recordSize;
    size_t bytes = static_cast<size_t>(pageSize);
    pageMemory = static_cast<char*>(pcvPageAllocator != nullptr ? pcvPageAllocator(bytes)
                                                                 : std::calloc(bytes, 1));
    if (pageMemory != nullptr) break;
    // Without memory, half the page is tried, until not even one record is left or more than 1000
    // pages would be needed. pageSize keeps the size last asked for, which the message reports.
    recordsPerPage /= 2;
    if (recordsPerPage < 1 || capacity / recordsPerPage > 1000) break;
  }
  if (pageMemory == nullptr) {
    KROMsg::getInstance()->iexception(-2, 0, 2201, decimal(pageSize / 1024).c_str());
    recordsPerPage = 0;
    pageSize = 0;
    return -2;
  }
  nbPages = (capacity - 1) / recordsPerPage + 1;
  lastSlotInMemory = recordsPerPage - 1;
  return 0;
}

void KRORecordBuffer::releasePages() const {
  if (pageMap == nullptr) return;
  for (Page& p : *pageMap) {
    if (p.stream != nullptr) std::fclose(p.stream);
    if (p.fileName != nullptr) ::unlink(p.fileName);
    delete[] p.fileName;
  }
  delete pageMap;
  pageMap = nullptr;
  openPages_.clear();
  pageStream = nullptr;
  aheads_.clear();
}

short KRORecordBuffer::close() {
  releasePages();
  std::free(pageMemory);
  pageMemory = nullptr;
  delete[] bitmap;
  bitmap = nullptr;
  bitmapWords_ = 0;
  delete[] savedRecord;
  savedRecord = nullptr;
  recordsPerPage = 0;
  pageSize = 0;
  nbPages = 1;
  firstSlotInMemory = 0;
  lastSlotInMemory = -1;
  pageChanged = 0;
  return 0;
}

// Adds slots and keeps the stored records; a smaller or equal value changes nothing. The bitmap is
// not enlarged here, since coverSlot does that when a new slot is first stored.
short KRORecordBuffer::raiseCapacity(long newCapacity) {
  if (newCapacity <= capacity) return 0;
  const long old = capacity;
  capacity = newCapacity;
  if (bitmap == nullptr) return 0;  // not open: open sizes everything
  if (recordSize == 0) {
    lastSlotInMemory = capacity - 1;
    return 0;
  }
  if (old == 0 || recordsPerPage < 1) {
    if (allocatePage() == 0) return 0;
    close();
    return -2;
  }
  if (pageMap == nullptr && firstSlotInMemory == 0 && recordsPerPage < capacity) {
    // Nothing was written out yet: the page in memory may still grow to
    // what open would have chosen for this capacity.
    const long limit = memLimit > 0 ? memLimit : cvDefaultPageLimit;
    // Example: 100 slots of 20 bytes raised to 1000 under a limit of 4096 bytes give min(1000,
    // 204) = 204 records instead of 100. Once page files exist the length must not change, because
    // slot / recordsPerPage picks the file.
    const long wanted = std::max(1L, std::min(capacity, limit / recordSize));
    if (wanted > recordsPerPage) {
      const size_t bytes = static_cast<size_t>(wanted * recordSize);
      char* grown = static_cast<char*>(pcvPageAllocator != nullptr ? pcvPageAllocator(bytes)
                                                                    : std::calloc(bytes, 1));
      if (grown != nullptr) {  // else the page stays as it is
        std::memcpy(grown, pageMemory, static_cast<size_t>(pageSize));
        std::free(pageMemory);
        pageMemory = grown;
        recordsPerPage = wanted;
        pageSize = wanted * recordSize;
        lastSlotInMemory = wanted - 1;
      }
    }
  }
  nbPages = (capacity - 1) / recordsPerPage + 1;
  return 0;
}

// ------------------------------------------------------------------ slots

void KRORecordBuffer::clearData() {
  // The marks alone are cleared. Page files stay and are written over in place when their slots
  // are stored again.
  if (bitmap != nullptr) std::memset(bitmap, 0, static_cast<size_t>(bitmapWords_) * sizeof *bitmap);
}

int KRORecordBuffer::isConsistentAndOpen() {
  if (capacity == 0) return 1;
  return bitmap != nullptr && (pageMemory != nullptr || recordSize == 0) ? 1 : 0;
}

int KRORecordBuffer::isAvailable(long slot) const {
  if (slot < 0 || slot >= capacity || bitmap == nullptr) return 0;
  long word = slot / 32;
  if (word >= bitmapWords_) return 0;
  return (bitmap[word] >> (slot % 32)) & 1u;
}

long KRORecordBuffer::findAvailable(long from, long count) const {
  if (bitmap == nullptr || count <= 0 || from < 0) return -1;
  long end = from + count;  // from < capacity and count <= capacity: no overflow
  if (end > bitmapWords_ * 32) end = bitmapWords_ * 32;
  long s = from;
  while (s < end) {
    // Shifting drops the slots below s, so the lowest set bit is the distance to the next record.
    // From slot 5 with slot 9 set, the lowest bit of the shifted word is 4, and 5 + 4 = 9. The
    // test for 0 also protects __builtin_ctz, whose result is undefined for 0.
    uint32_t w = bitmap[s / 32] >> (s % 32);
    if (w == 0) {
      s = (s / 32 + 1) * 32;  // nothing more in this word
      continue;
    }
    s += __builtin_ctz(w);
    return s < end ? s : -1;
  }
  return -1;
}

// Doubling keeps the number of copies small when slots are filled in order: slot 10000 needs 313
// words, so 128 becomes 256 and then 512. The added words are zero, which makes their slots
// unavailable.
void KRORecordBuffer::coverSlot(long slot) {
  long needed = slot / 32 + 1;
  if (needed <= bitmapWords_) return;
  long words = bitmapWords_;
  while (words < needed) words = words > std::numeric_limits<long>::max() / 2 ? needed : 2 * words;
  uint32_t* grown = new uint32_t[words]();
  std::memcpy(grown, bitmap, static_cast<size_t>(bitmapWords_) * sizeof *bitmap);
  delete[] bitmap;
  bitmap = grown;
  bitmapWords_ = words;
}

short KRORecordBuffer::checkSlot(long slot) const {
  if (slot >= 0 && slot < capacity && bitmap != nullptr) return 0;
  if (slot < 0 || slot >= capacity)
    return KROMsg::getInstance()->iexception(-2, 0, 2540, decimal(slot).c_str(),
                                             decimal(capacity).c_str());
  return -2;  // not open: nothing to read or write
}

// ------------------------------------------------------------------ records

const std::vector<KRORecordBuffer::Column>& KRORecordBuffer::columnsOf(
    KROArray<KROField*>* list) const {
  if (list == nullptr || list == fields) return columns_;
  // Another list is matched by position and type, not by name: its real and string fields must
  // come in the same order as the buffer's own. The layout is rebuilt on each such call into one
  // shared vector, so the returned reference lasts until the next one.
  makeColumns(list, recordSize, foreignColumns_);
  return foreignColumns_;
}

void KRORecordBuffer::encode(const std::vector<Column>& cols, char* record) const {
  for (const Column& c : cols) {
    if (c.isReal) {
      double v;
      // In the record, cvMissingValue means that the field has no value. decode turns it back into
      // an invalid field, so a real value equal to it also comes back as missing.
      if (!c.field->getRealValue(v)) v = cvMissingValue;
      std::memcpy(record + c.offset, &v, 8);
    } else {
      int32_t index = -2;
      if (c.categorical != nullptr) index = static_cast<int32_t>(c.categorical->getStableIndex());
      std::memcpy(record + c.offset, &index, 4);
    }
  }
}

void KRORecordBuffer::decode(const std::vector<Column>& cols, const char* record) const {
  for (const Column& c : cols) {
    if (c.isReal) {
      if (c.numeric == nullptr) continue;
      double v;
      std::memcpy(&v, record + c.offset, 8);
      if (v == cvMissingValue) {
        c.numeric->valid = 0;
        c.numeric->value = c.numeric->allValuesValid ? 0.0 : cvMissingValue;
      } else {
        c.numeric->value = v;
        c.numeric->valid = 1;
      }
    } else if (c.categorical != nullptr) {
      int32_t index;
      std::memcpy(&index, record + c.offset, 4);
      c.categorical->setValueByStableIndex(index);
    }
  }
}

short KRORecordBuffer::reportFileError() const { return KROUError::report(-2, 0); }

FILE* KRORecordBuffer::pageFile(long k) const {
  Page& p = (*pageMap)[static_cast<size_t>(k)];
  if (p.stream != nullptr) return p.stream;
  if (p.fileName == nullptr) return nullptr;
  if (openPages_.size() >= kMaxOpenPageStreams) {
    // Round robin over the open streams: one is closed to stay within the
    // limit (its data was flushed when it was written).
    size_t i = nextToClose_++ % openPages_.size();
    Page& victim = (*pageMap)[static_cast<size_t>(openPages_[i])];
    // pageStream may be the stream about to be closed and must not be left dangling.
    if (victim.stream == pageStream) pageStream = nullptr;
    short closed = KROUFile::fcloseFixRec(victim.stream);
    victim.stream = nullptr;
    openPages_.erase(openPages_.begin() + static_cast<long>(i));
    if (closed != 0) return nullptr;
  }
  // Mode rb+ keeps what the file holds; a truncating mode would lose the page on reopening.
  p.stream = KROUFile::fopenFixRec(p.fileName, "rb+", static_cast<unsigned>(recordSize),
                                   static_cast<unsigned>(recordsPerPage));
  // Page numbers are kept rather than pointers, because writeOutPage may move the entries when it
  // resizes pageMap.
  if (p.stream != nullptr) openPages_.push_back(k);
  return p.stream;
}

// Writes the page in memory to its file, creating the file the first time, and leaves the memory
// and its slot range as they are. The whole page is written, slots without a record included, so
// that a block read by transferInPlace does not run past the end of the file.
short KRORecordBuffer::writeOutPage() const {
  const long k = firstSlotInMemory / recordsPerPage;
  try {
    if (pageMap == nullptr) pageMap = new std::vector<Page>();
    if (static_cast<long>(pageMap->size()) <= k) {
      size_t n = pageMap->size() < 16 ? 16 : pageMap->size();
      while (static_cast<long>(n) <= k) n = n > pageMap->max_size() / 2 ? static_cast<size_t>(k) + 1 : 2 * n;
      pageMap->resize(n, Page{0, -1, nullptr, nullptr});
    }
  } catch (const std::bad_alloc&) {
    KROUError::error(-2, 2203);
    return reportFileError();
  }
  Page& p = (*pageMap)[static_cast<size_t>(k)];
  // The file is about to be rewritten, so a block read ahead from it would be out of date.
  aheadOf(k) = ReadAhead();
  p.firstSlot = firstSlotInMemory;
  p.lastSlot = lastSlotInMemory;
  if (p.fileName == nullptr) {
    char* name = KROUFile::newTempDirFileName(tempSpaceDirectory, "krodr");
    if (name == nullptr) return reportFileError();
    if (KROUFile::onTriggerRemove(name, 1) != 0) {
      ::unlink(name);
      delete[] name;
      KROUError::error(-2, 2203);
      return reportFileError();
    }
    p.fileName = name;
  }
  FILE* f = pageFile(k);
  if (f == nullptr) return reportFileError();
  if (KROUFile::rewindFixRec(f) != 0) return reportFileError();
  for (long done = 0; done < recordsPerPage; done += kRecordsPerWrite) {
    long n = std::min(kRecordsPerWrite, recordsPerPage - done);
    if (KROUFile::fwriteFixRecN(pageMemory + done * recordSize, static_cast<unsigned>(recordSize),
                                static_cast<unsigned>(n), f) < static_cast<size_t>(n))
      return reportFileError();
  }
  // Later transfers use the descriptor directly, past the stdio buffer, so the data must have left
  // that buffer before this returns.
  if (KROUFile::fflushFixRec(f) != 0) return reportFileError();
  pageStream = f;
  pageChanged = 0;
  return 0;
}

// Finds the bytes of a slot. A pointer means that the record is in page memory; null with rc 0
// means that transferInPlace has to move it, or that recordSize is 0; otherwise rc is the failure.
// The page in memory is tested first because its copy can be newer than its file. With 204 records
// a page, slot 300 belongs to page 1, slots 204 to 407, and lies 96 records into it.
char* KRORecordBuffer::recordInMemory(long slot, short& rc) const {
  rc = 0;
  if (recordSize == 0) return nullptr;
  if (slot >= firstSlotInMemory && slot <= lastSlotInMemory)
    return pageMemory + (slot - firstSlotInMemory) * recordSize;
  const long k = slot / recordsPerPage;
  if (pageMap != nullptr && k < static_cast<long>(pageMap->size()) &&
      (*pageMap)[static_cast<size_t>(k)].fileName != nullptr)
    return nullptr;  // in place
  // A page that never had a file becomes the page in memory; its memory is
  // taken as it is (none of its slots is available).
  if (pageChanged) {
    // The memory is about to serve another page, so the changed records have to reach their file
    // first.
    rc = writeOutPage();
    if (rc != 0) return nullptr;
  }
  firstSlotInMemory = k * recordsPerPage;
  lastSlotInMemory = firstSlotInMemory + recordsPerPage - 1;
  return pageMemory + (slot - firstSlotInMemory) * recordSize;
}

KRORecordBuffer::ReadAhead& KRORecordBuffer::aheadOf(long k) const {
  if (static_cast<long>(aheads_.size()) <= k) aheads_.resize(static_cast<size_t>(k) + 1);
  return aheads_[static_cast<size_t>(k)];
}

namespace {

// Moves want bytes between buffer and file at offset; the bytes moved.
size_t transferAt(int fd, char* buffer, size_t want, off_t offset, int write) {
  size_t done = 0;
  errno = 0;
  // A call may move fewer bytes than asked without an error; the loop goes on where it stopped. A
  // count of 0 ends it, and the caller sees a total below want.
  while (done < want) {
    ssize_t n = write ? ::pwrite(fd, buffer + done, want - done, offset + static_cast<off_t>(done))
                      : ::pread(fd, buffer + done, want - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

// Moves one record between a buffer and the file of its page, leaving the page in memory alone.
// Neighbouring reads are served from a block: with 204 records of 20 bytes a page, reading slot
// 300 right after 299 loads records 96 to 203 of page 1, that is slots 300 to 407, while slot 299
// right after 300 loads slots 204 to 299.
short KRORecordBuffer::transferInPlace(long slot, char* record, int write) const {
  const long k = slot / recordsPerPage;
  const size_t size = static_cast<size_t>(recordSize);
  ReadAhead& ahead = aheadOf(k);
  const bool inBlock = slot >= ahead.first && slot < ahead.first + ahead.count;
  if (!write && inBlock) {
    std::memcpy(record, ahead.data.data() + (slot - ahead.first) * recordSize, size);
    ahead.last = slot;
    return 0;
  }
  FILE* f = pageFile(k);
  if (f == nullptr) return reportFileError();
  pageStream = f;
  // Records go straight to and from the file at their offsets: the page
  // stream's own buffer is never used for reading, so it holds nothing
  // stale. A read next to the previous one of the same page reads a block
  // of the page ahead in that direction, so that a scan in slot order (or
  // in reverse) reads each page once.
  const int fd = ::fileno(f);
  const long inPage = slot - k * recordsPerPage;
  char* target = record;
  size_t want = size;
  long from = inPage;
  if (write) {
    // Keeps the block in step with the file, so a later read served from it sees the new record.
    if (inBlock) std::memcpy(ahead.data.data() + (slot - ahead.first) * recordSize, record, size);
  } else if ((slot == ahead.last + 1 && inPage > 0) ||
             (slot == ahead.last - 1 && inPage < recordsPerPage - 1)) {
    const bool forward = slot == ahead.last + 1;
    long n = std::min(kReadAheadBytes / recordSize, forward ? recordsPerPage - inPage : inPage + 1);
    if (n > 1) {
      ahead.data.resize(static_cast<size_t>(n * recordSize));
      // The old block is overwritten from here on; with count 0 a failed read cannot leave it in
      // use.
      ahead.count = 0;
      target = ahead.data.data();
      want = static_cast<size_t>(n * recordSize);
      if (!forward) from = inPage - n + 1;
    }
  }
  const off_t offset = static_cast<off_t>(from) * recordSize;
  const size_t done = transferAt(fd, target, want, offset, write);
  if (done < want) {
    recordShortTransfer(recordSize, done < size ? done : size, write);
    return reportFileError();
  }
  if (target != record) {
    ahead.first = k * recordsPerPage + from;
    ahead.count = static_cast<long>(want / size);
    std::memcpy(record, target + (slot - ahead.first) * recordSize, size);
  }
  // After a write last is -2. Its neighbours -3 and -1 are not slots, so the next read loads no
  // new block.
  ahead.last = write ? -2 : slot;
  return 0;
}

// Overwrites the page memory but does not touch the slot range: the caller must first have saved a
// changed page and has to set the range itself.
short KRORecordBuffer::readWholePage(long k) const {
  FILE* f = pageFile(k);
  if (f == nullptr) return reportFileError();
  const size_t want = static_cast<size_t>(pageSize);
  const size_t done = transferAt(::fileno(f), pageMemory, want, 0, 0);
  if (done < want) {
    recordShortTransfer(recordSize, done < static_cast<size_t>(recordSize) ? done : recordSize, 0);
    return reportFileError();
  }
  return 0;
}

namespace {

constexpr uint32_t kMoved = UINT32_MAX;

// Puts record from[j] of page at j for j = 0 .. m - 1 (from: a permutation
// of 0 .. m - 1, used up) by following its cycles; tmp holds one record.
void permuteRecords(char* page, uint32_t* from, long m, long size, char* tmp) {
  const size_t bytes = static_cast<size_t>(size);
  for (long j = 0; j < m; ++j) {
    if (from[j] == kMoved) continue;
    if (from[j] == static_cast<uint32_t>(j)) {
      from[j] = kMoved;
      continue;
    }
    // With records A, B, C and from = 2, 0, 1: A goes to tmp, C moves to 0, B to 2, and A from tmp
    // to 1, which gives C, A, B. A cycle closes where the source is its start, whose place was
    // already overwritten, hence tmp.
    std::memcpy(tmp, page + j * size, bytes);
    long at = j;
    for (;;) {
      const long source = from[at];
      from[at] = kMoved;
      if (source == j) {
        std::memcpy(page + at * size, tmp, bytes);
        break;
      }
      std::memcpy(page + at * size, page + source * size, bytes);
      at = source;
    }
  }
}

}  // namespace

// Reorders records inside their page files so that reading them in the order of the list runs
// forward through a page, and rewrites the list to match. Records do not change page. The list
// must name the slots 0 to n - 1 once each, all of them stored; the set of slots stays the same,
// so the bitmap needs no change. stride is the distance in bytes between entries, which may sit
// inside larger structures.
short KRORecordBuffer::regroup(long n, long* slots, size_t stride) {
  if (n <= 0 || slots == nullptr) return 0;
  auto entry = [slots, stride](long i) -> long& {
    return *reinterpret_cast<long*>(reinterpret_cast<char*>(slots) + static_cast<size_t>(i) * stride);
  };
  if (n > capacity) {
    return KROMsg::getInstance()->iexception(-2, 0, 2540, decimal(n - 1).c_str(),
                                             decimal(capacity).c_str());
  }
  // The whole list is checked before anything moves, so a bad or repeated slot leaves both list
  // and records untouched.
  std::vector<uint32_t> seen(static_cast<size_t>((n + 31) / 32), 0);
  for (long i = 0; i < n; ++i) {
    const long s = entry(i);
    if (s < 0 || s >= n)
      return KROMsg::getInstance()->iexception(-2, 0, 2540, decimal(s).c_str(), decimal(n).c_str());
    uint32_t& word = seen[static_cast<size_t>(s / 32)];
    const uint32_t bit = 1u << (s % 32);
    if ((word & bit) != 0 || !isAvailable(s)) return -2;
    word |= bit;
  }
  // Records in memory only, or no page layout an offset of 32 bits can
  // index: reading at random is what it is.
  if (recordSize == 0 || pageMap == nullptr || recordsPerPage < 1 ||
      recordsPerPage >= static_cast<long>(kMoved))
    return 0;
  const long P = recordsPerPage;
  const long pages = (n - 1) / P + 1;
  // The page in memory keeps its order: its records are read from memory
  // at no cost in any order. It goes to its file while the other pages pass
  // through the page memory, and is read back at the end.
  const long kept = lastSlotInMemory >= firstSlotInMemory && firstSlotInMemory / P < pages
                        ? firstSlotInMemory / P
                        : -1;
  if (pages == 1 && kept == 0) return 0;
  // from[new slot] = the record's offset in its page before; the pages are
  // full but the last, so the new slots of page k are those it held.
  std::vector<uint32_t> from(static_cast<size_t>(n));
  std::vector<long> placed(static_cast<size_t>(pages), 0);
  for (long i = 0; i < n; ++i) {
    long& s = entry(i);
    const long k = s / P;
    if (k == kept) continue;
    // New slots are handed out in list order within a page. With P = 4 and the slots of page 1
    // listed as 6, 4, 7, 5, they become 4, 5, 6, 7, and from[4] to from[7] are 2, 0, 3, 1.
    const long to = k * P + placed[static_cast<size_t>(k)]++;
    from[static_cast<size_t>(to)] = static_cast<uint32_t>(s - k * P);
    s = to;
  }
  for (long k = 0; k < pages; ++k) {
    if (k == kept) continue;
    if ((*pageMap).size() <= static_cast<size_t>(k) ||
        (*pageMap)[static_cast<size_t>(k)].fileName == nullptr)
      return -2;  // records of a page that was never kept: cannot happen
    // Saves what the memory holds if it was changed: in the first round the page that was there
    // before, later the page permuted in the previous round.
    if (pageChanged && writeOutPage() != 0) return -2;
    const long first = k * P;
    firstSlotInMemory = first;
    lastSlotInMemory = first + P - 1;
    pageChanged = 0;
    aheadOf(k) = ReadAhead();
    if (readWholePage(k) != 0) {
      lastSlotInMemory = firstSlotInMemory - 1;  // the memory holds no page now
      return -2;
    }
    permuteRecords(pageMemory, from.data() + first, std::min(P, n - first), recordSize,
                   scratch_.data());
    // The next round writes this page out, or the step after the loop does. When no page is kept,
    // the last one stays in memory, marked as changed, until it has to make room.
    pageChanged = 1;
  }
  if (kept >= 0) {
    if (pageChanged && writeOutPage() != 0) return -2;
    firstSlotInMemory = kept * P;
    lastSlotInMemory = firstSlotInMemory + P - 1;
    pageChanged = 0;
    if (readWholePage(kept) != 0) {
      lastSlotInMemory = firstSlotInMemory - 1;
      return -2;
    }
  }
  return 0;
}

short KRORecordBuffer::storeRecord(long slot, KROArray<KROField*>* list) {
  short rc = checkSlot(slot);
  if (rc != 0) return rc;
  coverSlot(slot);
  if (recordSize > 0) {
    const std::vector<Column>& cols = columnsOf(list);
    char* where = recordInMemory(slot, rc);
    if (rc != 0) return rc;
    if (where != nullptr) {
      encode(cols, where);
      pageChanged = 1;
    } else {
      // Another field list may fill less than the whole record; clearing keeps bytes of an earlier
      // transfer out of the file.
      std::memset(scratch_.data(), 0, scratch_.size());
      encode(cols, scratch_.data());
      rc = transferInPlace(slot, scratch_.data(), 1);
      if (rc != 0) return rc;
    }
  }
  // Marked last, so a slot whose first write failed does not count as available.
  bitmap[slot / 32] |= 1u << (slot % 32);
  return 0;
}

// Does not look at the bitmap: for a slot without a record it decodes whatever bytes lie there, so
// the caller has to ask isAvailable or findAvailable first. Although const, it can change which
// page is in memory, as recordInMemory does for a page without a file.
short KRORecordBuffer::retrieveRecord(long slot, KROArray<KROField*>* list) const {
  short rc = checkSlot(slot);
  if (rc != 0 || recordSize == 0) return rc;
  const std::vector<Column>& cols = columnsOf(list);
  const char* where = recordInMemory(slot, rc);
  if (rc != 0) return rc;
  if (where == nullptr) {
    rc = transferInPlace(slot, scratch_.data(), 0);
    if (rc != 0) return rc;
    where = scratch_.data();
  }
  decode(cols, where);
  return 0;
}

short KRORecordBuffer::saveRecord(long slot) {
  short rc = checkSlot(slot);
  if (rc != 0 || recordSize == 0) return rc;
  const char* where = recordInMemory(slot, rc);
  if (rc != 0) return rc;
  if (where == nullptr) return transferInPlace(slot, savedRecord, 0);
  // The raw bytes are copied, so the saved record stays the same when its slot is stored again.
  std::memcpy(savedRecord, where, static_cast<size_t>(recordSize));
  return 0;
}

short KRORecordBuffer::retrieveSavedRecord(KROArray<KROField*>* list) const {
  if (savedRecord == nullptr) return -2;
  if (recordSize > 0) decode(columnsOf(list), savedRecord);
  return 0;
}

// The caller owns the cursor, and the buffer must outlive it, since the cursor keeps the pointer.
KRORecBufCursor* KRORecordBuffer::newCursor() const {
  KRORecBufCursor* c = new KRORecBufCursor(this);
  c->setRange(0, capacity);
  return c;
}

// ------------------------------------------------------------------ ring

KRORecordBufferFIFO::KRORecordBufferFIFO(KROArray<KROField*>* fieldList, long slots)
    : KRORecordBuffer(fieldList, slots), head(0), filled(0), validityMarker(cvValidityMarker) {}

KRORecordBufferFIFO::~KRORecordBufferFIFO() { validityMarker = -5; }

void KRORecordBufferFIFO::clearData() {
  KRORecordBuffer::clearData();
  head = 0;
  filled = 0;
}

KRORecBufCursor* KRORecordBufferFIFO::newCursor() const {
  KRORecBufCursor* c = new KRORecBufCursor(this);
  // Starting at head and wrapping, the cursor meets the records from oldest to newest.
  c->setRange(head, filled);
  return c;
}

long KRORecordBufferFIFO::getNextFIFOIndex() const {
  if (capacity < 1) return -1;
  if (filled >= capacity) return head;
  return (head + filled) % capacity;
}

// In a ring of 3, three records fill slots 0 to 2; the fourth replaces slot 0 and head becomes 1,
// so the order from oldest to newest is 1, 2, 0. head and filled move after the store has
// succeeded, and a failure leaves them alone.
long KRORecordBufferFIFO::putRecord(KROArray<KROField*>* list) {
  long slot = getNextFIFOIndex();
  if (slot < 0) return -1;
  if (storeRecord(slot, list) != 0) return -1;
  if (filled >= capacity)
    head = (head + 1) % capacity;
  else
    ++filled;
  return slot;
}

// ------------------------------------------------------------------ cursor

KRORecBufCursor::KRORecBufCursor(const KRORecordBuffer* b)
    : buffer(b), firstSlot(0), currentSlot(0), toVisit(0), rangeCount(0), readResult(0) {}

// Clips the range to the capacity the buffer has now, so slots added later are not visited until a
// wider range is set. A first slot outside the buffer becomes 0. The range may run past the last
// slot and go on at 0.
void KRORecBufCursor::setRange(long first, long count) {
  long cap = buffer != nullptr ? buffer->capacity : 0;
  if (count > cap) count = cap;
  if (count < 0) count = 0;
  if (first < 0 || first >= cap) first = 0;
  firstSlot = first;
  rangeCount = count;
  setToFirst();
}

int KRORecBufCursor::setToFirst() {
  currentSlot = firstSlot;
  toVisit = rangeCount;
  readResult = 0;
  return 1;
}

int KRORecBufCursor::getNextAvailableRecord(KROArray<KROField*>* list) {
  while (toVisit > 0) {
    const long cap = buffer->capacity;
    // Search up to the last slot, then wrap to 0.
    long stretch = std::min(toVisit, cap - currentSlot);
    // With capacity 10, first slot 7 and count 5, the first stretch is slots 7 to 9 and the
    // second, after the wrap, slots 0 and 1.
    long found = buffer->findAvailable(currentSlot, stretch);
    if (found < 0) {
      toVisit -= stretch;
      currentSlot = (currentSlot + stretch) % cap;
      continue;
    }
    toVisit -= found - currentSlot + 1;
    currentSlot = (found + 1) % cap;
    if (buffer->retrieveRecord(found, list) != 0) {
      // The end of the range also returns 0; readResult tells a failed read from it, and toVisit 0
      // stops further calls until the cursor is set back.
      readResult = -2;
      toVisit = 0;
      return 0;
    }
    return 1;
  }
  return 0;
}
