// The input sort filter over test sources and a flat file: key orders,
// dropped records, value collection, skips, sizes and errors below.
#include "libdatacore/dataaccess/KROInSortFilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROFlatFileDataCursor.h"
#include "libdatacore/dataaccess/KRORecordBuffer.h"
#include "tests/libdatacore/dataaccess/KROCursorTestSupport.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestSource.h"

namespace {

using Records = std::vector<std::string>;

// A test source that announces a size of its own.
class SizedSource : public KROTestSource {
 public:
  long getInputSize() override { return announced; }
  long announced = 0;
};

// A source with a real field R and a text field S over the records given
// (null: missing), all values valid only where set.
struct Fixture {
  explicit Fixture(std::vector<std::pair<const char*, const char*>> rows) {
    r = source.numeric("R");
    s = source.categorical("S");
    for (const auto& row : rows) source.addRecord({row.first, row.second});
    source.allValuesAreValid(0);
  }
  SizedSource source;
  KRONumericField* r;
  KROCategoricalField* s;
};

Records readAll(KROInSortFilter& f) {
  Records out;
  while (f.getNextRecord()) out.push_back(recordText(f));
  return out;
}

struct EdgeCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> rows;
  std::function<void(KROInSortFilter&, Fixture&)> setup;
  Records first;   // delivered after open
  Records again;   // delivered after rewind
};

TEST(KROInSortFilter, EdgeCases) {
  KROTestMessages msgs;
  const std::vector<std::pair<const char*, const char*>> threeReals = {{"3", "c"}, {"1", "a"}, {"2", "b"}};
  const std::vector<std::pair<const char*, const char*>> pairs = {{"1", "b"}, {"2", "a"}, {"1", "a"}};
  const EdgeCase cases[] = {
      {"real key ascending", threeReals, [](KROInSortFilter& f, Fixture& x) { f.setSortKey(x.r, 0); },
       {"1|a", "2|b", "3|c"}, {"1|a", "2|b", "3|c"}},
      {"real key descending", threeReals, [](KROInSortFilter& f, Fixture& x) { f.setSortKey(x.r, 1); },
       {"3|c", "2|b", "1|a"}, {"3|c", "2|b", "1|a"}},
      {"a missing key is not delivered",
       {{"3", "c"}, {nullptr, "m"}, {"1", "a"}},
       [](KROInSortFilter& f, Fixture& x) { f.setSortKey(x.r, 0); },
       {"1|a", "3|c"}, {"1|a", "3|c"}},
      {"string then real",
       pairs,
       [](KROInSortFilter& f, Fixture& x) {
         f.setSortKey(x.s, 0);
         f.setSortKey2(x.r, 0);
       },
       {"1|a", "2|a", "1|b"}, {"1|a", "2|a", "1|b"}},
      {"string then real, the first descending",
       pairs,
       [](KROInSortFilter& f, Fixture& x) {
         f.setSortKey(x.s, 1);
         f.setSortKey2(x.r, 0);
       },
       {"1|b", "2|a", "1|a"}, {"1|b", "2|a", "1|a"}},
      {"a missing second key is not delivered either",
       {{"1", "b"}, {"2", nullptr}, {"1", "a"}},
       [](KROInSortFilter& f, Fixture& x) {
         f.setSortKey(x.r, 0);
         f.setSortKey2(x.s, 0);
       },
       {"1|a", "1|b"}, {"1|a", "1|b"}},
      {"without a key records pass in input order", threeReals, [](KROInSortFilter&, Fixture&) {},
       {"3|c", "1|a", "2|b"}, {"3|c", "1|a", "2|b"}},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture x(c.rows);
    x.source.announced = static_cast<long>(c.rows.size());
    KROInSortFilter f(&x.source);
    c.setup(f, x);
    ASSERT_EQ(0, f.open());
    EXPECT_EQ(static_cast<long>(c.rows.size()), f.getInputSize());
    EXPECT_EQ(c.first, readAll(f));
    EXPECT_EQ(KRO_INPUT_END_OF_DATA, f.getState());
    EXPECT_EQ(static_cast<long>(c.first.size()), f.getRecordNumber());
    ASSERT_EQ(0, f.rewind());
    EXPECT_EQ(KRO_INPUT_OPEN, f.getState());
    EXPECT_EQ(c.again, readAll(f));
    f.close();
    EXPECT_EQ(KRO_INPUT_CLOSED, f.getState());
  }
  EXPECT_TRUE(KROTestMessages::numbers(msgs.take()).empty());
}

TEST(KROInSortFilter, ValuesAreCollectedDuringTheFirstPassOnly) {
  Fixture x({{"5", "a"}, {"3", "a"}, {"9", "a"}, {nullptr, "a"}, {"1", "a"}});
  x.source.announced = 5;
  KROInSortFilter f(&x.source);
  KROArray<KRONumericField*> values(nullptr, 1);
  values.addAsLast(x.r);
  f.setSortValueFields(&values);
  ASSERT_EQ(0, f.open());
  EXPECT_EQ((Records{"5|a", "3|a", "9|a", "-|a", "1|a"}), readAll(f));
  ASSERT_EQ(0, f.rewind());
  KROArray<double> fifty(0.0, 1);
  fifty.addAsLast(50);
  std::unique_ptr<KROArray<double>> q(f.GetQuantiles(x.r, &fifty));
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(3, q->get(0));
  q.reset(f.getMaxValues(x.r, 2));
  ASSERT_EQ(2, q->numberOfElements());
  EXPECT_EQ(9, q->get(0));
  EXPECT_EQ(5, q->get(1));
  // A second pass adds nothing.
  EXPECT_EQ(5u, readAll(f).size());
  EXPECT_EQ(4, f.findFieldValues(x.r)->numberOfElements());
  f.close();
}

TEST(KROInSortFilter, SkipsMoveInDeliveryOrder) {
  for (int direction : {0, 1}) {
    SCOPED_TRACE(direction);
    Fixture x({{"3", "c"}, {"1", "a"}, {"2", "b"}});
    x.source.announced = 3;
    KROInSortFilter f(&x.source);
    f.setSortKey(x.r, direction);
    ASSERT_EQ(0, f.open());
    EXPECT_TRUE(f.skipRecord(2));
    EXPECT_EQ(2, f.getRecordNumber());
    EXPECT_EQ(Records{direction == 0 ? "3|c" : "1|a"}, readAll(f));
    ASSERT_EQ(0, f.rewind());
    EXPECT_FALSE(f.skipRecord(3));  // exactly the records left
    EXPECT_EQ(KRO_INPUT_END_OF_DATA, f.getState());
    EXPECT_FALSE(f.getNextRecord());
  }

  // Without a key the skip is the input's below.
  Fixture x({{"3", "c"}, {"1", "a"}, {"2", "b"}});
  x.source.announced = 3;
  KROInSortFilter f(&x.source);
  ASSERT_EQ(0, f.open());
  EXPECT_TRUE(f.skipRecord(2));
  EXPECT_EQ(1, x.source.skips);
  EXPECT_EQ((Records{"2|b"}), readAll(f));
  EXPECT_FALSE(f.skipRecord(1));
  EXPECT_EQ(KRO_INPUT_END_OF_DATA, f.getState());
}

TEST(KROInSortFilter, UnknownSizesAndErrorsBelow) {
  KROTestMessages msgs;
  {
    Fixture x({{"1", "a"}, {"2", "b"}});
    x.source.announced = -1;
    KROInSortFilter f(&x.source);
    f.setSortKey(x.r, 0);
    EXPECT_EQ(-2, f.open());
    EXPECT_EQ(KRO_INPUT_ERROR, f.getState());
    EXPECT_FALSE(f.getNextRecord());
    EXPECT_EQ(std::vector<long>{2204}, KROTestMessages::numbers(msgs.take()));
    f.close();
  }
  {
    // The input below breaks off: a keyed open does not pass the records
    // read so far off as the whole input.
    Fixture x({{"1", "a"}, {"2", "b"}, {"3", "c"}});
    x.source.announced = 3;
    x.source.errorAt = 2;
    KROInSortFilter f(&x.source);
    f.setSortKey(x.r, 0);
    EXPECT_EQ(-2, f.open());
    EXPECT_EQ(KRO_INPUT_ERROR, f.getState());
    EXPECT_FALSE(f.getNextRecord());
    EXPECT_EQ(-2, f.rewind());
    // Without a key the filter takes the state of the input below.
    KROInSortFilter g(&x.source);
    ASSERT_EQ(0, g.open());
    EXPECT_EQ(2u, readAll(g).size());
    EXPECT_EQ(KRO_INPUT_ERROR, g.getState());
    EXPECT_EQ(-2, g.rewind());  // the source refuses to rewind from an error
    EXPECT_EQ(KRO_INPUT_ERROR, g.getState());
  }
  {
    // A failed open below is passed on.
    Fixture x({{"1", "a"}, {"2", "b"}});
    x.source.announced = 1;
    x.source.failOpen = true;
    KROInSortFilter f(&x.source);
    f.setSortKey(x.r, 0);
    EXPECT_EQ(-2, f.open());
    EXPECT_EQ(KRO_INPUT_ERROR, f.getState());
  }
}

TEST(KROInSortFilter, AnnouncedSizesAreOnlyAFirstGuess) {
  // Far more announced than held: nothing is reserved for the records that
  // never come (the sanitizer build would refuse the memory).
  static size_t asked;
  asked = 0;
  KRORecordBuffer::pcvPageAllocator = [](size_t bytes) -> void* {
    asked += bytes;
    return std::calloc(bytes, 1);
  };
  Fixture x({{"2", "b"}, {"3", "c"}, {"1", "a"}});
  x.source.announced = 1000000000000L;
  KROInSortFilter f(&x.source);
  f.setSortKey(x.r, 0);
  KROArray<KRONumericField*> values(nullptr, 1);
  values.addAsLast(x.r);
  f.setSortValueFields(&values);
  ASSERT_EQ(0, f.open());
  EXPECT_EQ((Records{"1|a", "2|b", "3|c"}), readAll(f));
  f.close();
  KRORecordBuffer::pcvPageAllocator = nullptr;
  EXPECT_LE(asked, static_cast<size_t>(KRORecordBuffer::cvDefaultPageLimit));

  // Fewer announced than held: the buffers grow.
  Fixture y(std::vector<std::pair<const char*, const char*>>{});
  for (int i = 0; i < 70000; ++i) y.source.addRecord({i % 2 ? "1" : "0", i % 3 ? "x" : "y"});
  y.source.announced = 30000;
  KROInSortFilter g(&y.source);
  g.setSortKey(y.s, 0);
  g.setSortKey2(y.r, 1);  // the second direction is not used
  ASSERT_EQ(0, g.open());
  const Records all = readAll(g);
  ASSERT_EQ(70000u, all.size());
  // "R|S" ordered by S, then R.
  auto key = [](const std::string& t) { return t.substr(2) + t.substr(0, 1); };
  for (size_t i = 1; i < all.size(); ++i) ASSERT_LE(key(all[i - 1]), key(all[i])) << i;
  EXPECT_EQ("0|x", all.front());
  EXPECT_EQ("1|y", all.back());
}

TEST(KROInSortFilter, RecordsThatCannotBeKeptEndTheOpenInError) {
  KROTestMessages msgs;
  KRORecordBuffer::pcvPageAllocator = [](size_t) -> void* { return nullptr; };
  for (long announced : {3L, 0L}) {  // no page at open; no page for the first record
    SCOPED_TRACE(announced);
    Fixture x({{"2", "b"}, {"3", "c"}, {"1", "a"}});
    x.source.announced = announced;
    KROInSortFilter f(&x.source);
    f.setSortKey(x.r, 0);
    EXPECT_EQ(-2, f.open());
    EXPECT_EQ(KRO_INPUT_ERROR, f.getState());
    EXPECT_FALSE(f.getNextRecord());
    EXPECT_EQ(std::vector<long>{2201}, KROTestMessages::numbers(msgs.take()));
    f.close();
  }
  KRORecordBuffer::pcvPageAllocator = nullptr;
}

TEST(KROInSortFilter, LineRecordsShorterThanTheRecordLength) {
  // The size of a file of line records is estimated from the record
  // length; short lines make more records than announced.
  KROTestMessages msgs;
  KROTestTempDir dir("krosort");
  const std::string file = dir.path() + "/lines";
  std::string text;
  for (int i = 0; i < 300; ++i) text += std::to_string((i * 37) % 300) + "\n";
  writeFile(file, text);
  std::istringstream in("datafiles 1\n" + file + "\nrecllen 16\n" + kAgeCityFields);
  short rc = -9;
  KROFlatFileDataCursor cursor(rc, in, "SRC", KRO_CURSOR_MAIN, nullptr, 0);
  ASSERT_EQ(0, rc);
  KROInSortFilter f(&cursor);
  f.setSortKey(cursor.numericFields->get(0), 0);
  ASSERT_EQ(0, f.open());
  EXPECT_LT(f.getInputSize(), 300);
  const Records all = readAll(f);
  ASSERT_EQ(300u, all.size());
  for (int i = 0; i < 300; ++i) ASSERT_EQ(std::to_string(i) + "|-", all[static_cast<size_t>(i)]);
  f.close();
}

}  // namespace
