// KRORecordBuffer: numbered slots (0 to capacity - 1) holding records of a
// field list as fixed-size binary records. One page of records is kept in
// memory; the others live in temporary page files, so that a large sample or
// a sort run fits in bounded memory. KRORecordBufferFIFO uses the slots as a
// ring keeping the last N records; KRORecBufCursor walks the occupied slots.
//
// Record layout, one entry per field in the order of the field list, no
// padding, native byte order:
//   field of real data type     8 bytes, the value as a double; a missing
//                               value is cvMissingValue (the smallest
//                               positive normal double)
//   field of string data type   4 bytes, the value's stable index (-2 for
//                               a missing value)
//   any other field             no bytes
// Three fields (real, string, real) make a 20-byte record:
//   [double 8][int32 4][double 8]
//
// Pages: with P records per page, page k holds slots k*P to (k+1)*P - 1.
// P is the capacity, but a page never exceeds the memory limit (limitMem*),
// and without a limit it never exceeds cvDefaultPageLimit (64 MiB): P is
// then limit / record size, at least 1. When the page memory cannot be had,
// P is halved and the allocation tried again, until P falls below 1 or the
// capacity exceeds 1000 pages. A raised capacity lets P grow the same way
// until the first page is written out. The capacity is only a count: the page memory
// is one page, and the availability bitmap and the page map grow with the
// slots stored and the pages written.
//
// The page in memory is written to its own temporary file ("krodr", in the
// temp-space directory or else the default temporary directory, owner-only,
// removed at close, at exit and on a terminating signal) when a slot of a
// page that never had a file is needed; that page then becomes the page in
// memory. A slot of a page that has a file is read or written in place, one
// record at its offset, and the page in memory stays, so that records in
// random order cost one record transfer each, not a page swap. regroup
// puts the records of every page in an order asked for (a sort's order), so
// that they are then read front to back or back to front, a block of the
// page file at a time.
//
// Ownership: the field list is borrowed and must outlive the buffer (as must
// the fields); the buffer owns its memory, page files and names. A buffer is
// used by one thread.
#ifndef KRO_DATAACCESS_KRORECORDBUFFER_H
#define KRO_DATAACCESS_KRORECORDBUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "libdatacore/foundation/KROArray.h"

class KROField;
class KRONumericField;
class KROCategoricalField;
class KRORecBufCursor;

class KRORecordBuffer {
 public:
  static constexpr long cvValidityMarker = 8388;
  // Stored for a numeric value that is missing or invalid.
  static constexpr double cvMissingValue = 2.2250738585072014e-308;
  // Largest page without a memory limit.
  static constexpr long cvDefaultPageLimit = 64L * 1024 * 1024;

  // One entry of the page map: the slots of the page and the name of its
  // temporary file (null until the page was first written out). stream is
  // the file kept open while the page is accessed in place (or null).
  struct Page {
    long firstSlot;
    long lastSlot;
    char* fileName;
    FILE* stream;
  };

  // A negative capacity counts as 0. Nothing is allocated before open.
  KRORecordBuffer(KROArray<KROField*>* fields, long capacity);
  KRORecordBuffer(const KRORecordBuffer&) = delete;
  KRORecordBuffer& operator=(const KRORecordBuffer&) = delete;

  // ---- Virtual interface, in this order ----------------------------------

  // Closes the buffer (page files removed); the marker becomes -5.
  virtual ~KRORecordBuffer();
  // Every slot becomes free; pages and files stay.
  virtual void clearData();
  // True for capacity 0; else true when open succeeded (page memory, unless
  // the record size is 0, and bitmap exist).
  virtual int isConsistentAndOpen();
  // False outside 0 to capacity - 1, else whether the slot holds a record.
  virtual int isAvailable(long slot) const;
  // A cursor over all slots from 0; the caller deletes it.
  virtual KRORecBufCursor* newCursor() const;

  // ---- Life -------------------------------------------------------------

  // Computes the record size from the field list, chooses P and allocates
  // the page memory and the bitmap; every slot is free. An open buffer is
  // closed first. 0; -2 with error 2201 when no page memory can be had.
  short open();
  // Closes and removes the page files and frees the memory; 0. The buffer
  // can be opened again.
  short close();
  // Memory limit of a page: n x 1024 or n x 1048576 bytes (n <= 0: none);
  // to be called before open.
  void limitMemSizeKB(long n);
  void limitMemSizeMB(long n);
  // Directory of the page files (copied; null or empty: the default
  // temporary directory).
  void setTempSpaceDirectory(const char* directory);
  // Raises the capacity of a buffer, open or not; the new slots are free. A
  // capacity not above the current one changes nothing. While no page was
  // written out, the page in memory grows towards the P that open would
  // choose for the new capacity (it stays as it is when the larger page
  // cannot be had); after that P stays. 0, or the code of allocating the
  // page when the buffer was open with capacity 0.
  short raiseCapacity(long newCapacity);
  // Moves the records within their pages into a given order. slots[i * stride
  // bytes] for i = 0 .. n - 1 lists the slots 0 .. n - 1, each once, all
  // available; afterwards the record listed at i is in slot k*P + j, k its
  // page and j the number of entries before i in the same page, and that
  // slot replaces the entry. Reading the new slots in list order (or in
  // reverse) reads every page file front to back (back to front). The
  // records of the page in memory stay where they are (they are read from
  // memory in any order), so nothing moves when no page has a file. 0; -2 with 2540 for an entry
  // outside 0 .. n - 1 or n above the capacity, -2 for a slot listed twice
  // or not available (nothing moved then); a page file that fails gives the
  // file error and -2, and the records are then not whole.
  short regroup(long n, long* slots, size_t stride);

  // ---- Records ------------------------------------------------------------
  // fields: the list whose values are stored or set, laid out as the
  // buffer's own (null: the buffer's own list). A slot outside 0 to
  // capacity - 1 gives error 2540 and -2; a page file that fails gives the
  // file error recorded by the file layer and -2; nothing is stored or read
  // then.

  // Stores the current values into the slot and marks it available.
  short storeRecord(long slot, KROArray<KROField*>* fields);
  // Sets the fields from the slot: a stored missing value makes a numeric
  // field invalid, with value 0.0 when its all-values-valid flag is set and
  // cvMissingValue otherwise; string fields are set by stable index.
  short retrieveRecord(long slot, KROArray<KROField*>* fields) const;
  // Copies the slot's record aside (one record), to be set into fields
  // later by retrieveSavedRecord.
  short saveRecord(long slot);
  short retrieveSavedRecord(KROArray<KROField*>* fields) const;

  // Allocator of the page memory (memory freed with std::free), null for
  // std::calloc. A seam for tests that make the allocation fail.
  static void* (*pcvPageAllocator)(size_t bytes);

  // ---- Data (in this order) ---------------------------------------------

  KROArray<KROField*>* fields;  // borrowed
  long nbFields;                // fields in the list at open
  long nbStoredFields;          // fields that take room in a record
  long recordSize;              // bytes
  long capacity;                // slots
  char* pageMemory;             // one page of P records (std::free)
  char* savedRecord;            // one record
  uint32_t* bitmap;             // bit s % 32 of word s / 32 for slot s
  long recordsPerPage;          // P
  mutable std::vector<Page>* pageMap;  // indexed by page; made at the first write
  long nbPages;                 // (capacity - 1) / P + 1
  mutable long firstSlotInMemory;
  mutable long lastSlotInMemory;
  long pageSize;                // bytes of the page memory
  long memLimit;                // bytes; 0: none
  char* tempSpaceDirectory;     // owned; may be null
  mutable FILE* pageStream;     // the page file last accessed in place
  mutable int pageChanged;      // the page in memory differs from its file
  long validityMarker;

 protected:
  friend class KRORecBufCursor;

  // The first available slot in from .. from + count - 1 (no wrap), or -1.
  long findAvailable(long from, long count) const;

 private:
  // How a field enters a record.
  struct Column {
    KROField* field;
    KRONumericField* numeric;          // set for a real field that is numeric
    KROCategoricalField* categorical;  // set for a string field that is categorical
    long offset;
    int isReal;
  };

  // Columns of the list (the buffer's own, or another laid out alike),
  // bounded by the record size.
  const std::vector<Column>& columnsOf(KROArray<KROField*>* list) const;
  static void makeColumns(KROArray<KROField*>* list, long limit, std::vector<Column>& out);
  void encode(const std::vector<Column>& cols, char* record) const;
  void decode(const std::vector<Column>& cols, const char* record) const;

  short checkSlot(long slot) const;
  short allocatePage();
  // Makes the bitmap cover slot, doubling its words as often as needed.
  void coverSlot(long slot);
  // The record of slot in memory, swapping in its page when the page never
  // had a file; null when the slot's page has a file (then access it in
  // place) or on failure (rc -2).
  char* recordInMemory(long slot, short& rc) const;
  short writeOutPage() const;
  // The open stream of page k's file (opened when needed), or null.
  FILE* pageFile(long k) const;
  short transferInPlace(long slot, char* record, int write) const;
  // Reads the whole file of page k into the page memory.
  short readWholePage(long k) const;
  short reportFileError() const;
  void releasePages() const;

  std::vector<Column> columns_;
  mutable std::vector<Column> foreignColumns_;
  mutable std::vector<char> scratch_;   // one record for in-place transfers
  long bitmapWords_ = 0;
  mutable std::vector<long> openPages_;  // pages whose stream is open, oldest first
  mutable size_t nextToClose_ = 0;
  // Per page file: records read ahead (first slot, count) and the slot of
  // the last read in place (-2: none), so that scans of several pages at
  // once, forward or backward, read each page a block at a time.
  struct ReadAhead {
    std::vector<char> data;
    long first = 0;
    long count = 0;
    long last = -2;
  };
  ReadAhead& aheadOf(long k) const;
  mutable std::vector<ReadAhead> aheads_;
};

// The slots as a ring that keeps the last `capacity` records: once it is
// full, each new record replaces the oldest, at the head.
class KRORecordBufferFIFO : public KRORecordBuffer {
 public:
  static constexpr long cvValidityMarker = 438388;

  KRORecordBufferFIFO(KROArray<KROField*>* fields, long capacity);
  ~KRORecordBufferFIFO() override;  // the marker becomes -5
  // Also empties the ring.
  void clearData() override;
  // A cursor over the filled slots from the head: oldest first.
  KRORecBufCursor* newCursor() const override;

  // -1 for capacity below 1; the head when the ring is full; else the next
  // free slot.
  long getNextFIFOIndex() const;
  // Stores the fields into that slot, advancing the head when the ring was
  // full. The slot, or -1 (capacity below 1, or the store failed).
  long putRecord(KROArray<KROField*>* fields);

  long head;    // oldest slot once the ring is full
  long filled;  // slots in use
  long validityMarker;
};

// Walks `count` slots of a buffer from a first slot, wrapping from the last
// slot to 0, and delivers the available ones. Borrows the buffer.
class KRORecBufCursor {
 public:
  explicit KRORecBufCursor(const KRORecordBuffer* buffer);

  void setRange(long first, long count);
  // Back to the first slot with the whole count; returns 1.
  int setToFirst();
  // Sets the fields from the next available slot: true, or false when the
  // count is used up or the record could not be read (readResult -2).
  int getNextAvailableRecord(KROArray<KROField*>* fields);

  const KRORecordBuffer* buffer;
  long firstSlot;
  long currentSlot;
  long toVisit;
  long rangeCount;   // the count of setRange
  short readResult;  // 0, or -2 after a failed read
};

#endif  // KRO_DATAACCESS_KRORECORDBUFFER_H
