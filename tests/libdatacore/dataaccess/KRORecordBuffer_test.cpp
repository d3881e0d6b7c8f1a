// Record buffer: slots, pages in memory and in files, the ring, the cursor.
#include "libdatacore/dataaccess/KRORecordBuffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

// Two numeric fields and a categorical one: 8 + 8 + 4 = 20 bytes a record.
struct Record {
  KRONumericField a{"a", 12, KRO_FIELD_CONTINUOUS};
  KRONumericField b{"b", 12, KRO_FIELD_CONTINUOUS};
  KROCategoricalField c{"c", 10, KRO_FIELD_CATEGORICAL};
  // Holds the addresses of the three fields above, in the order in which they are added. The list
  // belongs to this one object, which is why the helpers take a Record by reference.
  KROArray<KROField*> list{nullptr, 3};

  // Fields start with all values valid; these tell missing values apart.
  Record() {
    a.allValuesValid = b.allValuesValid = c.allValuesValid = 0;
    list.addAsLast(&a);
    list.addAsLast(&b);
    list.addAsLast(&c);
  }
  // Record i: a = i, b = -i / 2, c = "v" + i % 7.
  void set(long i) {
    // The three values depend on the same i, so a record put together from two different ones can
    // be noticed. Record 3 is a = 3, b = -1.5, c = "v3"; record 10 has the same text but differs
    // in a and b.
    a.value = static_cast<double>(i);
    a.valid = 1;
    b.value = -static_cast<double>(i) / 2;
    b.valid = 1;
    c.setValue(("v" + std::to_string(i % 7)).c_str());
  }
  // The i that set() put here, or -1 when the fields do not match one.
  long get() const {
    // Takes i from a and then demands that b and c agree with it: for 60, b must be -30 and c
    // "v4", as 60 % 7 = 4. A null text becomes an empty one, which never matches. For i = 0 set()
    // stores -0.0 in b, which compares equal to 0.0.
    long i = static_cast<long>(a.getRealValue());
    std::string text = c.getStringValue() != nullptr ? c.getStringValue() : "";
    if (!a.validity() || !b.validity() || b.getRealValue() != -static_cast<double>(i) / 2 ||
        text != "v" + std::to_string(i % 7))
      return -1;
    return i;
  }
};

// Paths of the page files in dir, told by the prefix "krodr" of their names; rfind with position 0
// looks at the start of the name alone. The directory must exist, or the iterator throws.
std::vector<std::string> pageFiles(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("krodr", 0) == 0) out.push_back(e.path().string());
  return out;
}

// Everything the delivered records held, in cursor order.
std::vector<long> drain(KRORecBufCursor* cursor, Record& r) {
  // Each delivered record overwrites the fields of r. A record whose values don't fit together
  // shows up in the result as -1.
  std::vector<long> out;
  while (cursor->getNextAvailableRecord(&r.list)) out.push_back(r.get());
  return out;
}

// Shared by the tests: captured messages, a directory for page files and one record whose field
// list the buffers are built on. Buffers are locals of the test bodies, so they are gone before
// the record and the directory are.
class KRORecordBufferTest : public ::testing::Test {
 protected:
  KROTestMessages messages;
  KROTestTempDir dir{"krorecbuf"};
  Record r;
};

TEST_F(KRORecordBufferTest, RingOfThreeFedFiveKeepsTheLastThreeOldestFirst) {
  KRORecordBufferFIFO fifo(&r.list, 3);
  ASSERT_EQ(0, fifo.open());
  std::vector<long> slots;
  for (long i = 1; i <= 5; ++i) {
    // Asked before the put, the index tells where the next record will go: 0, 1, 2 while the ring
    // fills, then (4 - 1) % 3 = 0 and (5 - 1) % 3 = 1.
    EXPECT_EQ(i <= 3 ? i - 1 : (i - 1) % 3, fifo.getNextFIFOIndex());
    r.set(i);
    slots.push_back(fifo.putRecord(&r.list));
  }
  EXPECT_EQ((std::vector<long>{0, 1, 2, 0, 1}), slots);
  // Slots 0 and 1 now hold records 4 and 5, slot 2 still holds 3. The head is the oldest slot, so
  // a cursor goes 2, 0, 1 and delivers 3, 4, 5.
  EXPECT_EQ(2, fifo.head);
  std::unique_ptr<KRORecBufCursor> cursor(fifo.newCursor());
  EXPECT_EQ((std::vector<long>{3, 4, 5}), drain(cursor.get(), r));
  EXPECT_EQ(1, cursor->setToFirst());
  EXPECT_EQ((std::vector<long>{3, 4, 5}), drain(cursor.get(), r));

  // Opened again, the ring starts empty.
  ASSERT_EQ(0, fifo.open());
  EXPECT_EQ(0, fifo.getNextFIFOIndex());
  EXPECT_EQ(0, fifo.filled);
  // One record goes in first so that clearData() has something to remove.
  r.set(8);
  fifo.putRecord(&r.list);
  fifo.clearData();
  EXPECT_EQ(0, fifo.getNextFIFOIndex());
  std::unique_ptr<KRORecBufCursor> empty(fifo.newCursor());
  EXPECT_TRUE(drain(empty.get(), r).empty());
}

TEST_F(KRORecordBufferTest, CapacityZeroIsConsistentAndStoresNothing) {
  KRORecordBufferFIFO fifo(&r.list, 0);
  EXPECT_TRUE(fifo.isConsistentAndOpen());
  ASSERT_EQ(0, fifo.open());
  EXPECT_TRUE(fifo.isConsistentAndOpen());
  EXPECT_EQ(-1, fifo.getNextFIFOIndex());
  // The ring calls answer -1 without a message; storeRecord() with a slot number answers -2 and
  // reports it. That is why the test ends with a single 2540.
  EXPECT_EQ(-1, fifo.putRecord(&r.list));
  EXPECT_EQ(-2, fifo.storeRecord(0, &r.list));
  EXPECT_FALSE(fifo.isAvailable(0));
  std::unique_ptr<KRORecBufCursor> cursor(fifo.newCursor());
  EXPECT_FALSE(cursor->getNextAvailableRecord(&r.list));
  EXPECT_EQ((std::vector<long>{2540}), KROTestMessages::numbers(messages.take()));
}

TEST_F(KRORecordBufferTest, SlotsOutsideTheBufferAreRefused) {
  KRORecordBuffer buffer(&r.list, 10);
  ASSERT_EQ(0, buffer.open());
  r.set(4);
  // The two nearest wrong slots: one below the first and one past the last of 10.
  for (long slot : {-1L, 10L}) {
    EXPECT_EQ(-2, buffer.storeRecord(slot, &r.list));
    EXPECT_EQ(-2, buffer.retrieveRecord(slot, &r.list));
    EXPECT_EQ(-2, buffer.saveRecord(slot));
    EXPECT_FALSE(buffer.isAvailable(slot));
  }
  std::string text = messages.take();
  // Two slots times three refused calls make 6 messages; isAvailable() answers false and reports
  // nothing.
  EXPECT_EQ(std::vector<long>(6, 2540), KROTestMessages::numbers(text));
  EXPECT_NE(std::string::npos, text.find("Slot -1 is outside the 10 slots")) << text;
  EXPECT_EQ(4, r.get());  // nothing was read into the fields
}

TEST_F(KRORecordBufferTest, MissingAndCategoricalValuesRoundTrip) {
  KRORecordBuffer buffer(&r.list, 4);
  ASSERT_EQ(0, buffer.open());
  EXPECT_EQ(20, buffer.recordSize);
  r.set(3);
  r.b.valid = 0;  // missing
  r.c.setValue(nullptr);
  ASSERT_EQ(0, buffer.storeRecord(1, &r.list));
  EXPECT_TRUE(buffer.isAvailable(1));
  EXPECT_FALSE(buffer.isAvailable(0));

  // Puts other values into the fields, so that what is checked next can come from the buffer
  // alone.
  r.set(6);
  ASSERT_EQ(0, buffer.retrieveRecord(1, &r.list));
  EXPECT_EQ(3.0, r.a.value);
  EXPECT_EQ(0, r.b.valid);
  // A missing number is kept in the record as a marker value, and reading it back sets valid to 0
  // and leaves the marker in the field.
  EXPECT_EQ(KRORecordBuffer::cvMissingValue, r.b.value);
  EXPECT_FALSE(r.c.validity());

  // With all values valid the missing value reads back as 0.0.
  r.b.allValuesValid = 1;
  ASSERT_EQ(0, buffer.retrieveRecord(1, &r.list));
  EXPECT_EQ(0.0, r.b.value);
  EXPECT_EQ(0, r.b.valid);
  r.b.allValuesValid = 0;

  // A saved record comes back after the slot was overwritten.
  ASSERT_EQ(0, buffer.saveRecord(1));
  r.set(5);
  ASSERT_EQ(0, buffer.storeRecord(1, &r.list));
  ASSERT_EQ(0, buffer.retrieveSavedRecord(&r.list));
  // Checked field by field, since get() gives -1 for a record with a missing b.
  EXPECT_EQ(3.0, r.a.value);
  EXPECT_FALSE(r.b.validity());
  ASSERT_EQ(0, buffer.retrieveRecord(1, &r.list));
  EXPECT_EQ(5, r.get());

  buffer.clearData();
  EXPECT_FALSE(buffer.isAvailable(1));
}

TEST_F(KRORecordBufferTest, OneKilobytePagesGoToOneOwnerOnlyFile) {
  KRORecordBuffer buffer(&r.list, 200);
  buffer.limitMemSizeKB(1);
  buffer.setTempSpaceDirectory(dir.path().c_str());
  ASSERT_EQ(0, buffer.open());
  // 1024 bytes / 20 = 51 whole records, 1020 bytes. For 200 slots that makes three full pages (153
  // slots) and a fourth with the other 47.
  EXPECT_EQ(51, buffer.recordsPerPage);
  EXPECT_EQ(4, buffer.nbPages);
  r.set(0);
  ASSERT_EQ(0, buffer.storeRecord(0, &r.list));
  EXPECT_TRUE(pageFiles(dir.path()).empty());
  // Slot 60 lies in page 1 (60 / 51 = 1). One page is held in memory, so page 0 has to be written
  // out before the record can be stored.
  r.set(60);
  ASSERT_EQ(0, buffer.storeRecord(60, &r.list));

  std::vector<std::string> files = pageFiles(dir.path());
  ASSERT_EQ(1u, files.size());
  struct stat st;
  ASSERT_EQ(0, stat(files[0].c_str(), &st));
  // Records may hold user data, so the file must be open to its owner alone, whatever directory it
  // is in.
  EXPECT_EQ(0600u, st.st_mode & 0777);
  // The whole page is written, 1020 bytes, though one record was stored in it.
  EXPECT_EQ(51 * 20, st.st_size);

  // Slot 0 is read from its file; page 1 stays in memory.
  ASSERT_EQ(0, buffer.retrieveRecord(0, &r.list));
  EXPECT_EQ(0, r.get());
  // 51 is the first slot of page 1: reading slot 0 from the file did not push out the page in
  // memory.
  EXPECT_EQ(51, buffer.firstSlotInMemory);
  ASSERT_EQ(0, buffer.retrieveRecord(60, &r.list));
  EXPECT_EQ(60, r.get());
  EXPECT_EQ(1u, pageFiles(dir.path()).size());

  EXPECT_EQ(0, buffer.close());
  EXPECT_TRUE(pageFiles(dir.path()).empty());
  EXPECT_TRUE(messages.take().empty());
}

TEST_F(KRORecordBufferTest, RecordsInRandomOrderAcrossPages) {
  const long n = 1000;
  KRORecordBuffer buffer(&r.list, n);
  buffer.limitMemSizeKB(1);
  buffer.setTempSpaceDirectory(dir.path().c_str());
  ASSERT_EQ(0, buffer.open());
  std::vector<long> order(n);
  std::iota(order.begin(), order.end(), 0L);
  // A fixed seed, so that a failure can be repeated with the same order.
  std::mt19937 gen(11);
  std::shuffle(order.begin(), order.end(), gen);
  for (long s : order) {
    r.set(s);
    ASSERT_EQ(0, buffer.storeRecord(s, &r.list));
  }
  std::shuffle(order.begin(), order.end(), gen);
  for (long s : order) {
    // Record 1001 is none of the stored ones. If a retrieval left the fields untouched, the next
    // check would see 1001 and not s.
    r.set(n + 1);
    ASSERT_EQ(0, buffer.retrieveRecord(s, &r.list));
    ASSERT_EQ(s, r.get());
  }
  // A scan in slot order reads ahead; records replaced in place afterwards
  // read back as replaced.
  std::unique_ptr<KRORecBufCursor> scan(buffer.newCursor());
  ASSERT_EQ(static_cast<size_t>(n), drain(scan.get(), r).size());
  for (long s = 0; s < n; s += 7) {
    // The new number lies above all the old ones, so a stale copy from the scan's read-ahead would
    // be noticed: slot 7 must read 7007, not 7.
    r.set(s + 7 * n);
    ASSERT_EQ(0, buffer.storeRecord(s, &r.list));
  }
  std::unique_ptr<KRORecBufCursor> cursor(buffer.newCursor());
  std::vector<long> seen = drain(cursor.get(), r);
  ASSERT_EQ(static_cast<size_t>(n), seen.size());
  for (long s = 0; s < n; ++s) EXPECT_EQ(s % 7 == 0 ? s + 7 * n : s, seen[s]);
  // Pages are left and entered again many times here, and that must not add files: at most one per
  // page, with 20 pages for 1000 records.
  EXPECT_LE(pageFiles(dir.path()).size(), static_cast<size_t>(buffer.nbPages));
}

TEST_F(KRORecordBufferTest, PageFileThatCannotBeMadeFailsTheStore) {
  KRORecordBuffer buffer(&r.list, 200);
  buffer.limitMemSizeKB(1);
  // The directory does not exist. open() still succeeds, and so does the first store, because a
  // file is first needed when a page has to leave memory.
  buffer.setTempSpaceDirectory((dir.path() + "/missing").c_str());
  ASSERT_EQ(0, buffer.open());
  r.set(0);
  ASSERT_EQ(0, buffer.storeRecord(0, &r.list));
  r.set(60);
  // Storing in page 1 needs page 0 written out first. As that fails, the store is given up, page 0
  // stays in memory and slot 60 stays empty.
  EXPECT_EQ(-2, buffer.storeRecord(60, &r.list));
  EXPECT_FALSE(buffer.isAvailable(60));
  EXPECT_EQ((std::vector<long>{2202}), KROTestMessages::numbers(messages.take()));
  // The page in memory is still there.
  ASSERT_EQ(0, buffer.retrieveRecord(0, &r.list));
  EXPECT_EQ(0, r.get());
}

TEST_F(KRORecordBufferTest, RaisedCapacityKeepsPagesAndRecords) {
  KRORecordBuffer buffer(&r.list, 60);
  buffer.limitMemSizeKB(1);
  buffer.setTempSpaceDirectory(dir.path().c_str());
  ASSERT_EQ(0, buffer.open());
  for (long s = 0; s < 60; ++s) {
    r.set(s);
    ASSERT_EQ(0, buffer.storeRecord(s, &r.list));
  }
  // The capacity is 60, so slot 60 is refused now and becomes usable after the raise.
  EXPECT_EQ(-2, buffer.storeRecord(60, &r.list));
  ASSERT_EQ(0, buffer.raiseCapacity(130));
  // The page was already at the 1 KB limit, so it keeps its 51 records and the growth adds a page:
  // 51 + 51 + 28 = 130.
  EXPECT_EQ(51, buffer.recordsPerPage);
  EXPECT_EQ(3, buffer.nbPages);
  EXPECT_FALSE(buffer.isAvailable(60));
  for (long s = 60; s < 130; ++s) {
    r.set(s);
    ASSERT_EQ(0, buffer.storeRecord(s, &r.list));
  }
  std::unique_ptr<KRORecBufCursor> cursor(buffer.newCursor());
  std::vector<long> expected(130);
  std::iota(expected.begin(), expected.end(), 0L);
  EXPECT_EQ(expected, drain(cursor.get(), r));

  // A buffer opened empty gets its page when it grows.
  KRORecordBuffer grown(&r.list, 0);
  ASSERT_EQ(0, grown.open());
  ASSERT_EQ(0, grown.raiseCapacity(5));
  r.set(2);
  ASSERT_EQ(0, grown.storeRecord(4, &r.list));
  // Changes the fields before the read, so that the 2 seen below has to come from slot 4.
  r.set(0);
  ASSERT_EQ(0, grown.retrieveRecord(4, &r.list));
  EXPECT_EQ(2, r.get());
}

TEST_F(KRORecordBufferTest, HugeCapacityTakesOnePageOfAtMost64MiB) {
  // Static because the allocator hook takes a plain function pointer, and a lambda that captures
  // cannot become one. A static keeps its value between runs of the test, hence the separate reset
  // to 0.
  static size_t asked;
  asked = 0;
  KRORecordBuffer::pcvPageAllocator = [](size_t bytes) -> void* {
    asked += bytes;
    return std::calloc(bytes, 1);
  };
  {
    const long capacity = 1000000000000L;
    KRORecordBuffer buffer(&r.list, capacity);
    // 10^12 records of 20 bytes would be 20 TB. The buffer must open with one page within the
    // limit and take no memory in proportion to the capacity elsewhere through this hook.
    ASSERT_EQ(0, buffer.open());
    EXPECT_EQ(KRORecordBuffer::cvDefaultPageLimit / 20, buffer.recordsPerPage);
    EXPECT_LE(asked, static_cast<size_t>(KRORecordBuffer::cvDefaultPageLimit));
    for (long s = 0; s < 10; ++s) {
      // Ten records in the first page, so the rest of the huge range is empty for the cursor
      // below.
      r.set(s);
      ASSERT_EQ(0, buffer.storeRecord(s, &r.list));
    }
    for (long s = 9; s >= 0; --s) {
      ASSERT_EQ(0, buffer.retrieveRecord(s, &r.list));
      EXPECT_EQ(s, r.get());
    }
    // The cursor passes over the empty slots without visiting each one.
    std::unique_ptr<KRORecBufCursor> cursor(buffer.newCursor());
    EXPECT_EQ(10u, drain(cursor.get(), r).size());
    EXPECT_FALSE(buffer.isAvailable(capacity - 1));
  }
  // The hook is static and would affect the tests that follow. It is put back after the block,
  // when the buffer that used it is gone.
  KRORecordBuffer::pcvPageAllocator = nullptr;
  EXPECT_LE(asked, static_cast<size_t>(KRORecordBuffer::cvDefaultPageLimit));
}

TEST_F(KRORecordBufferTest, ShortMemoryHalvesThePageOrGivesUp) {
  // Nothing above 4000 bytes can be had.
  KRORecordBuffer::pcvPageAllocator = [](size_t bytes) -> void* {
    // A request over 4000 bytes fails as if memory were short; smaller ones get zeroed memory.
    return bytes > 4000 ? nullptr : std::calloc(bytes, 1);
  };
  {
    KRORecordBuffer buffer(&r.list, 1000);  // 20,000 bytes asked first
    ASSERT_EQ(0, buffer.open());
    // 1000, 500 and 250 records need 20,000, 10,000 and 5,000 bytes and are refused; 125 need
    // 2,500 and fit.
    EXPECT_EQ(125, buffer.recordsPerPage);  // 1000, 500, 250, 125
    EXPECT_TRUE(buffer.isConsistentAndOpen());
  }
  EXPECT_TRUE(messages.take().empty());
  {
    // After one halving the capacity would exceed 1000 pages: no page.
    KRORecordBuffer buffer(&r.list, 1000000);
    // 20 KB hold 1024 records, which makes 977 pages for a million slots. Half of that, 512
    // records, would need 1954 pages, more than the 1000 allowed, so open() fails without trying
    // smaller pages.
    buffer.limitMemSizeKB(20);
    EXPECT_EQ(-2, buffer.open());
    EXPECT_FALSE(buffer.isConsistentAndOpen());
    EXPECT_EQ(-2, buffer.storeRecord(0, &r.list));
  }
  KRORecordBuffer::pcvPageAllocator = nullptr;
  std::string text = messages.take();
  // One message for the failed open(); the store refused after it adds none. The size named is the
  // page first asked for, not the halved one.
  EXPECT_EQ((std::vector<long>{2201}), KROTestMessages::numbers(text));
  EXPECT_NE(std::string::npos, text.find("page of 20 KB")) << text;
}

TEST_F(KRORecordBufferTest, RecordsWithoutRoomNeedNoPage) {
  KROArray<KROField*> none(nullptr, 2);
  KRORecordBuffer buffer(&none, 100);
  buffer.setTempSpaceDirectory(dir.path().c_str());
  ASSERT_EQ(0, buffer.open());
  EXPECT_EQ(0, buffer.recordSize);
  // With a record size of 0 there is nothing to keep but the mark that a slot is filled, so no
  // page memory is taken.
  EXPECT_EQ(nullptr, buffer.pageMemory);
  EXPECT_TRUE(buffer.isConsistentAndOpen());
  // Fills slots 0, 3, 6 up to 99; slot 98 stays empty, which the checks below rely on.
  for (long s = 0; s < 100; s += 3) ASSERT_EQ(0, buffer.storeRecord(s, &none));
  EXPECT_TRUE(buffer.isAvailable(99));
  EXPECT_FALSE(buffer.isAvailable(98));
  EXPECT_EQ(0, buffer.retrieveRecord(99, &none));
  EXPECT_TRUE(pageFiles(dir.path()).empty());
}

TEST_F(KRORecordBufferTest, CursorWrapsFromTheLastSlot) {
  KRORecordBuffer buffer(&r.list, 100);
  ASSERT_EQ(0, buffer.open());
  for (long s : {2L, 40L, 97L, 99L}) {
    r.set(s);
    ASSERT_EQ(0, buffer.storeRecord(s, &r.list));
  }
  KRORecBufCursor cursor(&buffer);
  // The second number is a count: 10 slots up to the end leave 40 for the start. Slot 40 holds a
  // record but lies just past the range, so it must not be delivered.
  cursor.setRange(90, 50);  // 90..99, then 0..39
  EXPECT_EQ((std::vector<long>{97, 99, 2}), drain(&cursor, r));
}

TEST_F(KRORecordBufferTest, PageFileGoesWhenASignalEndsTheProcess) {
  const std::string path = dir.path();
  // The block runs in a child process, and the parent watches how it ends. Exit code 3 means the
  // page file was not there before the signal, 4 that the process outlived it; neither counts as
  // killed by SIGTERM, so either fails the test.
  EXPECT_EXIT(
      {
        Record rec;
        KRORecordBuffer buffer(&rec.list, 200);
        buffer.limitMemSizeKB(1);
        buffer.setTempSpaceDirectory(path.c_str());
        buffer.open();
        rec.set(0);
        buffer.storeRecord(0, &rec.list);
        buffer.storeRecord(60, &rec.list);
        if (pageFiles(path).size() != 1) std::_Exit(3);
        raise(SIGTERM);
        std::_Exit(4);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  // The signal ended the child before the buffer's destructor could run, so the file must have
  // been removed while the signal was handled.
  EXPECT_TRUE(pageFiles(path).empty());
}

}  // namespace

namespace {

// Slots of a list of key-record-like entries, as regroup reads them.
struct Entry {
  // Stands between one slot and the next in a vector of entries, so regroup() must step by
  // sizeof(Entry) and not by the size of a long.
  double key;
  long slot;
};

}  // namespace

TEST_F(KRORecordBufferTest, RegroupPutsPagesInTheAskedOrderAndReadsBothWays) {
  // 130 records of 20 bytes in 1 KB pages of 51: pages 0 and 1 in files,
  // page 2 (28 records) in memory.
  KRORecordBuffer buffer(&r.list, 130);
  buffer.limitMemSizeKB(1);
  buffer.setTempSpaceDirectory(dir.path().c_str());
  ASSERT_EQ(0, buffer.open());
  for (long s = 0; s < 130; ++s) {
    r.set(s);
    ASSERT_EQ(0, buffer.storeRecord(s, &r.list));
  }
  std::vector<long> order(130);
  std::iota(order.begin(), order.end(), 0L);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  std::vector<Entry> entries;
  for (long s : order) entries.push_back({0.0, s});
  // Gets the address of the first slot and the distance to the next. The slots are rewritten in
  // place: afterwards entries[i].slot says where the record that was in order[i] now lies.
  ASSERT_EQ(0, buffer.regroup(130, &entries[0].slot, sizeof(Entry)));

  std::vector<long> seenInPage(3, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const long page = order[i] / 51;
    ASSERT_EQ(page, entries[i].slot / 51);  // a record stays in its page
    if (page == 2) {
      EXPECT_EQ(order[i], entries[i].slot);  // the page in memory keeps its order
    } else {
      // In a page on file, records take places in the order in which the list asks for them. If
      // the list began 60, 3, 55, then 60 and 55 would move to slots 51 and 52 of page 1, and 3 to
      // slot 0.
      EXPECT_EQ(page * 51 + seenInPage[page]++, entries[i].slot);
    }
  }
  // Forward, backward and forward again, so that a change of direction over the same pages is
  // covered too.
  for (int backward : {0, 1, 0}) {
    SCOPED_TRACE(backward);
    std::vector<long> got;
    for (size_t j = 0; j < entries.size(); ++j) {
      const size_t i = backward ? entries.size() - 1 - j : j;
      ASSERT_EQ(0, buffer.retrieveRecord(entries[i].slot, &r.list));
      got.push_back(r.get());
    }
    if (backward) std::reverse(got.begin(), got.end());
    // A record still carries the number of its old slot, so reading through the new slots must
    // give back the asked order.
    EXPECT_EQ(order, got);
  }
  // Records stored afterwards land as usual.
  r.set(200);
  ASSERT_EQ(0, buffer.storeRecord(entries[5].slot, &r.list));
  ASSERT_EQ(0, buffer.retrieveRecord(entries[5].slot, &r.list));
  EXPECT_EQ(200, r.get());
}

TEST_F(KRORecordBufferTest, RegroupRefusesAWrongListAndMovesNothing) {
  KRORecordBuffer buffer(&r.list, 130);
  buffer.limitMemSizeKB(1);
  buffer.setTempSpaceDirectory(dir.path().c_str());
  ASSERT_EQ(0, buffer.open());
  // Slots 120 to 129 stay empty, which the third case needs.
  for (long s = 0; s < 120; ++s) {
    r.set(s);
    ASSERT_EQ(0, buffer.storeRecord(s, &r.list));
  }
  struct Case {
    long n;
    std::vector<long> change;  // {index, slot}
    int message;
  };
  const std::vector<Case> cases = {
      {120, {3, 4}, 0},      // slot 4 twice
      {120, {0, 120}, 2540},  // outside 0 .. n - 1
      {121, {}, 0},           // slot 120 holds no record
      {131, {}, 2540},        // more than the capacity
  };
  for (const Case& c : cases) {
    std::vector<Entry> entries;
    // The list runs from the last slot to the first, so an accepted regroup would have to move
    // records; an unchanged result is then no accident. The change puts one wrong slot into it: in
    // the first case entry 3 goes from 116 to 4, which is in the list already.
    for (long s = c.n - 1; s >= 0; --s) entries.push_back({0.0, s});
    if (!c.change.empty()) entries[static_cast<size_t>(c.change[0])].slot = c.change[1];
    const std::vector<Entry> before = entries;
    EXPECT_EQ(-2, buffer.regroup(c.n, &entries[0].slot, sizeof(Entry)));
    std::string text = messages.take();
    // A message number of 0 in the table stands for a refusal with -2 alone and no message.
    EXPECT_EQ(c.message ? std::vector<long>{c.message} : std::vector<long>{},
              KROTestMessages::numbers(text));
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(before[i].slot, entries[i].slot);
  }
  // The list was left alone, and so were the records: each is still in the slot it was stored in.
  for (long s = 0; s < 120; ++s) {
    ASSERT_EQ(0, buffer.retrieveRecord(s, &r.list));
    EXPECT_EQ(s, r.get());
  }
}

TEST_F(KRORecordBufferTest, RaisedCapacityGrowsThePageUntilOneIsWritten) {
  KRORecordBuffer buffer(&r.list, 10);
  buffer.limitMemSizeKB(1);
  buffer.setTempSpaceDirectory(dir.path().c_str());
  ASSERT_EQ(0, buffer.open());
  // The page is no larger than the capacity needs, 10 records here, although the limit would allow
  // 51.
  EXPECT_EQ(10, buffer.recordsPerPage);
  for (long s = 0; s < 10; ++s) {
    r.set(s);
    ASSERT_EQ(0, buffer.storeRecord(s, &r.list));
  }
  // No page has been written yet, so the page itself can grow, with the ten records still in their
  // slots. Once a file holds a page, a new page size would no longer match the slots in it.
  ASSERT_EQ(0, buffer.raiseCapacity(20));
  EXPECT_EQ(20, buffer.recordsPerPage);
  ASSERT_EQ(0, buffer.raiseCapacity(400));
  EXPECT_EQ(51, buffer.recordsPerPage);  // the 1 KB limit
  for (long s = 10; s < 400; ++s) {
    r.set(s);
    ASSERT_EQ(0, buffer.storeRecord(s, &r.list));
  }
  // 400 slots at 51 a page make 8 pages, the last with 43 records. Filling them in order writes
  // out each page as the next is entered.
  EXPECT_EQ(7u, pageFiles(dir.path()).size());  // pages 0 .. 6; page 7 in memory
  std::unique_ptr<KRORecBufCursor> cursor(buffer.newCursor());
  std::vector<long> expected(400);
  std::iota(expected.begin(), expected.end(), 0L);
  EXPECT_EQ(expected, drain(cursor.get(), r));
}
