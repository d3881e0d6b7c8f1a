// Filter base and look-aside buffer: the buffer file of the first pass,
// later passes from the file, the updatable buffer, sizes and warnings.
#include "libdatacore/dataaccess/KROLookasideBuffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "libdatacore/dataaccess/KROFlatFileDataCursor.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "tests/libdatacore/dataaccess/KROCursorTestSupport.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestSource.h"

namespace {

// A source that announces a size of its own choosing.
class AnnouncingSource : public KROTestSource {
 public:
  long getInputSize() override { return announced; }
  // A negative size means unknown. addRecords sets the true number, so a test that wants another
  // size must assign it after that call.
  long announced = -1;
};

// Tests look for buffer files by the start of the name. The order of the result is that of the
// directory, which is unspecified, so rely on an index only when one file is expected.
std::vector<std::string> filesWithPrefix(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
  return out;
}

// One delivered record: n0, n1 (NaN when invalid), c0 ("" when invalid).
typedef std::tuple<double, double, std::string> Seen;

// Common ground for the tests: a source with two numeric fields and one text field, and a
// temporary directory for the buffer files. n1 and c0 may be missing, so their validity has to
// survive the way through a buffer file too.
class KROLookasideBufferTest : public ::testing::Test {
 protected:
  KROLookasideBufferTest() {
    n0 = source.numeric("n0");
    n1 = source.numeric("n1");
    c0 = source.categorical("c0");
    n1->allValuesValid = 0;
    c0->allValuesValid = 0;
    KROMiningParameters::pcvWorkingDirectory = const_cast<char*>(dir.path().c_str());
  }
  // The working directory is a static pointer. It is cleared before the members, dir among them,
  // are destroyed, so that no later test finds the old path.
  ~KROLookasideBufferTest() override { KROMiningParameters::pcvWorkingDirectory = nullptr; }

  // Records 1 .. n: n0 = i, n1 = i / 4 (missing for i = 50), c0 = "k" + i % 5.
  void addRecords(long n) {
    // All texts are built before the first pointer is taken: a growing vector may move its strings
    // and leave earlier c_str() results dangling. For the same reason, and because the indices
    // start at 0, call this once per test.
    for (long i = 1; i <= n; ++i) {
      texts.push_back(std::to_string(i));
      texts.push_back(std::to_string(i / 4.0));
      texts.push_back("k" + std::to_string(i % 5));
    }
    for (long i = 0; i < n; ++i) {
      // The index counts from 0 here, so 49 is record 50. With fewer than 50 records nothing is
      // missing.
      const char* second = i == 49 ? nullptr : texts[3 * i + 1].c_str();
      source.addRecord({texts[3 * i].c_str(), second, texts[3 * i + 2].c_str()});
    }
    source.announced = n;
  }

  // Reads the field objects, not the input, so it gives the same view whether the last record came
  // from the source or from a buffer file. Call it only after a successful getNextRecord.
  Seen current() const {
    return Seen(n0->getRealValue(), n1->validity() ? n1->getRealValue() : NAN,
                c0->validity() && c0->getStringValue() != nullptr ? c0->getStringValue() : "");
  }

  // A negative limit reads to the end. The limit is tested before the read, so a pass of 30 takes
  // exactly 30 records and leaves the 31st unread.
  std::vector<Seen> pass(KRODataInput& input, long limit = -1) {
    std::vector<Seen> out;
    while ((limit < 0 || static_cast<long>(out.size()) < limit) && input.getNextRecord())
      out.push_back(current());
    return out;
  }

  // Defines the input buffer with n0, n1 and c0.
  short defineInput(KROLookasideBuffer& lab) {
    // The lists are locals and gone when this returns, while the fields live on in the fixture.
    // The result is 0 when the size is known, 1 when the file has to wait for the open, and -2
    // when the buffer was defined before.
    KROArray<KRONumericField*> numeric(nullptr, 2);
    numeric.addAsLast(n0);
    numeric.addAsLast(n1);
    KROArray<KROCategoricalField*> categorical(nullptr, 2);
    categorical.addAsLast(c0);
    return lab.setInputBufferFields(&numeric, &categorical);
  }

  KROTestMessages messages;
  KROTestTempDir dir{"krolab"};
  AnnouncingSource source;
  KRONumericField* n0;
  KRONumericField* n1;
  KROCategoricalField* c0;
  std::vector<std::string> texts;
};

// NaN is unequal even to itself, so a missing n1 on both sides needs a test of its own; a plain
// comparison of the tuples would fail at record 50.
bool sameRecords(const std::vector<Seen>& a, const std::vector<Seen>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const double x = std::get<1>(a[i]), y = std::get<1>(b[i]);
    if (std::get<0>(a[i]) != std::get<0>(b[i]) || std::get<2>(a[i]) != std::get<2>(b[i]) ||
        !(x == y || (std::isnan(x) && std::isnan(y))))
      return false;
  }
  return true;
}

TEST_F(KROLookasideBufferTest, FilterBaseForwardsToTheLowerInput) {
  addRecords(3);
  KROInputFilter filter(&source);
  EXPECT_EQ(KRO_INPUT_FILTER, filter.getInputType());
  EXPECT_EQ(&source, filter.getLowerLevelInput());
  EXPECT_EQ(3, filter.numericFields->numberOfElements() + filter.categoricalFields->numberOfElements());
  EXPECT_EQ(n1, filter.findNumField("n1"));
  EXPECT_EQ(0, filter.open());
  EXPECT_EQ(3, filter.getInputSize());
  EXPECT_TRUE(filter.skipRecord(1));
  EXPECT_TRUE(filter.getNextRecord());
  // The filter hands on the lower input's own field objects, so the value is read through n0. One
  // record was skipped, hence this is the second.
  EXPECT_EQ(2.0, n0->value);
  // Skipped records count as well: one skipped and one read.
  EXPECT_EQ(2, filter.getRecordNumber());
  filter.close();
  EXPECT_EQ(KRO_INPUT_CLOSED, filter.getState());

  // The lower input is deleted only when ownsLower is set; the filter above leaves it unset, as
  // its source is a member of the fixture.
  KROInputFilter* owning = new KROInputFilter(new AnnouncingSource());
  owning->ownsLower = 1;
  delete owning;  // the sanitizer build sees the lower input go with it

  // A filter with nothing below can be built, but its open fails and leaves it in the error state.
  KROInputFilter empty(nullptr);
  EXPECT_EQ(-2, empty.open());
  EXPECT_FALSE(empty.getNextRecord());
  EXPECT_EQ(KRO_INPUT_ERROR, empty.getState());
}

TEST_F(KROLookasideBufferTest, SecondPassComesFromTheFile) {
  addRecords(100);
  KROLookasideBuffer lab(&source);
  ASSERT_EQ(0, defineInput(lab));
  // The size is known, so the file exists as soon as the buffer is defined, before any open.
  std::vector<std::string> files = filesWithPrefix(dir.path(), "LB");
  ASSERT_EQ(1u, files.size());
  struct stat st;
  ASSERT_EQ(0, stat(files[0].c_str(), &st));
  // Only the owner may read or write the file, which holds copies of the data.
  EXPECT_EQ(0600u, st.st_mode & 0777);

  ASSERT_EQ(0, lab.open());
  std::vector<Seen> first = pass(lab);
  ASSERT_EQ(100u, first.size());
  // Index 49 is record 50, the one without n1.
  EXPECT_TRUE(std::isnan(std::get<1>(first[49])));

  // From now on a read of the lower input would fail.
  source.errorAt = 0;
  ASSERT_EQ(0, lab.rewind());
  // A record takes 20 bytes: 8 for each of the two numeric fields and 4 for the text field, times
  // 100 records.
  EXPECT_EQ(2000u, std::filesystem::file_size(files[0]));
  // The counter must stand still during the second pass, which shows that the source is not even
  // asked for an end of data.
  const long reads = source.reads;
  std::vector<Seen> second = pass(lab);
  EXPECT_TRUE(sameRecords(first, second));
  EXPECT_EQ(reads, source.reads);
  EXPECT_EQ(KRO_INPUT_END_OF_DATA, lab.getState());
  EXPECT_EQ(100, lab.getInputSize());
  EXPECT_EQ(100, lab.getRecordNumber());

  // Skipping in a replayed pass moves through the file.
  ASSERT_EQ(0, lab.rewind());
  EXPECT_TRUE(lab.skipRecord(10));
  ASSERT_TRUE(lab.getNextRecord());
  EXPECT_EQ(11.0, n0->value);
  // Eleven records are behind, so 200 goes past the end. The skip fails and the record number
  // stops at 100 instead of running on to 211.
  EXPECT_FALSE(lab.skipRecord(200));
  EXPECT_EQ(100, lab.getRecordNumber());
  EXPECT_FALSE(lab.getNextRecord());

  lab.close();
  // Closing removes the file.
  EXPECT_TRUE(filesWithPrefix(dir.path(), "LB").empty());
  EXPECT_TRUE(messages.take().empty());
}

TEST_F(KROLookasideBufferTest, LaterPassesNeedNoDataFile) {
  // 100 lines of AGE (columns 1-3; every 10th blank: missing) and CITY.
  const std::string data = dir.path() + "/people.txt";
  // Each line is 3 + 12 characters and a newline, which makes the 16 of recllen below.
  std::string text;
  for (int i = 1; i <= 100; ++i) {
    char line[32];
    if (i % 10 == 0)
      std::snprintf(line, sizeof line, "   %-12s\n", "Oslo");
    else
      std::snprintf(line, sizeof line, "%3d%-12s\n", i, i % 2 ? "Lisbon" : "Riga");
    text += line;
  }
  writeFile(data, text);
  std::istringstream description("datafiles 1\n" + data + "\nrecllen 16\n" + kAgeCityFields);
  short rc = -9;
  KROFlatFileDataCursor cursor(rc, description, "PEOPLE", KRO_CURSOR_MAIN, nullptr, 0);
  ASSERT_EQ(0, rc);
  KROLookasideBuffer lab(&cursor);
  lab.allValuesAreValid(0);  // a blank AGE stays missing
  KROArray<KRONumericField*>* numeric = lab.getNumericFields();
  KROArray<KROCategoricalField*>* categorical = lab.getCategoricalFields();
  EXPECT_EQ(1, lab.setInputBufferFields(numeric, categorical));  // size known at open only
  // The getters return new lists, which the caller frees; the fields in them belong to the input.
  delete numeric;
  delete categorical;
  ASSERT_EQ(0, lab.open());
  std::vector<std::string> first = readAll(lab);
  ASSERT_EQ(100u, first.size());
  EXPECT_EQ("-|Oslo", first[9]);
  // The data file goes before the rewind, so a second pass that opened it again would fail.
  ASSERT_EQ(0, std::remove(data.c_str()));
  ASSERT_EQ(0, lab.rewind());
  // One numeric and one text field per record: 100 * (8 + 4) bytes.
  EXPECT_EQ(1200u, std::filesystem::file_size(lab.inputBuffer.fileName));
  EXPECT_EQ(first, readAll(lab));
  EXPECT_EQ(KRO_INPUT_END_OF_DATA, lab.getState());
  lab.close();
}

TEST_F(KROLookasideBufferTest, ShortBufferFileEndsThePassWithAnError) {
  addRecords(100);
  KROLookasideBuffer lab(&source);
  ASSERT_EQ(0, defineInput(lab));
  ASSERT_EQ(0, lab.open());
  ASSERT_EQ(100u, pass(lab).size());
  ASSERT_EQ(0, lab.rewind());
  // At 20 bytes a record this leaves 50 whole records and 7 bytes of the next. The whole ones are
  // still delivered; the torn one must end the pass in error, not as a normal end of data.
  std::filesystem::resize_file(lab.inputBuffer.fileName, 50 * 20 + 7);
  EXPECT_EQ(50u, pass(lab).size());
  EXPECT_EQ(KRO_INPUT_ERROR, lab.getState());
  // The low byte of the flags holds the number of the error, and warnings leave it 0.
  EXPECT_EQ(5, lab.flags & 0xFF);
  std::string text = messages.take();
  EXPECT_EQ((std::vector<long>{2346}), KROTestMessages::numbers(text));
  EXPECT_NE(std::string::npos, text.find(std::string(lab.inputBuffer.fileName) + ": error 0x0000"))
      << text;
}

TEST_F(KROLookasideBufferTest, RewindInMidPassBuffersTheRest) {
  addRecords(100);
  KROLookasideBuffer lab(&source);
  ASSERT_EQ(0, defineInput(lab));
  ASSERT_EQ(0, lab.open());
  std::vector<Seen> start = pass(lab, 30);
  // The file holds 30 records at this point. The rewind first reads the other 70 from the source,
  // so that the next pass can come from the file alone.
  ASSERT_EQ(0, lab.rewind());
  EXPECT_EQ(100, source.reads - 1);  // 100 records and the end
  std::vector<Seen> second = pass(lab);
  ASSERT_EQ(100u, second.size());
  // The first 30 are compared with what the source delivered, the last one with record 100, so
  // both parts of the file are covered.
  EXPECT_TRUE(sameRecords(start, std::vector<Seen>(second.begin(), second.begin() + 30)));
  EXPECT_EQ(100.0, std::get<0>(second.back()));
}

TEST_F(KROLookasideBufferTest, FewerRecordsThanAnnouncedCorrectTheSize) {
  addRecords(100);
  // Assigned after addRecords, which has just announced 100.
  source.announced = 120;
  KROLookasideBuffer lab(&source);
  ASSERT_EQ(0, defineInput(lab));
  ASSERT_EQ(0, lab.open());
  // The announced size stands until the first pass is finished; the rewind below compares it with
  // what was written and corrects it.
  EXPECT_EQ(120, lab.getInputSize());
  EXPECT_EQ(100u, pass(lab).size());
  ASSERT_EQ(0, lab.rewind());
  std::string text = messages.take();
  EXPECT_EQ((std::vector<long>{2354}), KROTestMessages::numbers(text));
  EXPECT_NE(std::string::npos, text.find("Only 100 records were written to the buffer, fewer than the input size 120"))
      << text;
  EXPECT_EQ(100, lab.getInputSize());
  EXPECT_EQ(100u, pass(lab).size());
  EXPECT_EQ(KRO_INPUT_END_OF_DATA, lab.getState());

  // More records than announced: a warning, and the size follows the file.
  KROLookasideBuffer more(&source);
  // The size must be changed before the buffer is defined, since defining it already asks for the
  // size.
  source.announced = 80;
  ASSERT_EQ(0, defineInput(more));
  ASSERT_EQ(0, more.open());
  EXPECT_EQ(100u, pass(more).size());
  ASSERT_EQ(0, more.rewind());
  EXPECT_EQ((std::vector<long>{2353}), KROTestMessages::numbers(messages.take()));
  // 1536 is 0x600: the low byte is 0, so this is a warning and no error.
  EXPECT_EQ(1536, more.flags);
  EXPECT_EQ(100, more.getInputSize());
}

TEST_F(KROLookasideBufferTest, UnknownSizeMakesTheFileAtOpen) {
  addRecords(5);
  source.announced = -1;
  KROLookasideBuffer lab(&source);
  // With no size to go by, the definition is accepted but puts the file off until the open.
  EXPECT_EQ(1, defineInput(lab));
  EXPECT_TRUE(filesWithPrefix(dir.path(), "LB").empty());
  ASSERT_EQ(0, lab.open());
  EXPECT_EQ(1u, filesWithPrefix(dir.path(), "LB").size());
  EXPECT_EQ(5u, pass(lab).size());
  ASSERT_EQ(0, lab.rewind());
  // The number of records written in the first pass takes the place of the unknown size.
  EXPECT_EQ(5, lab.getInputSize());
  EXPECT_EQ(5u, pass(lab).size());
  EXPECT_EQ((std::vector<long>{2336, 2336}), KROTestMessages::numbers(messages.take()));
  EXPECT_EQ(1024, lab.flags);
}

TEST_F(KROLookasideBufferTest, DefiningTwiceIsAnError) {
  addRecords(3);
  KROLookasideBuffer lab(&source);
  ASSERT_EQ(0, defineInput(lab));
  // The second definition is refused, and the refusal alone puts the buffer into the error state,
  // without any open.
  EXPECT_EQ(-2, defineInput(lab));
  EXPECT_EQ(1, lab.flags & 0xFF);
  EXPECT_EQ(KRO_INPUT_ERROR, lab.getState());
  EXPECT_EQ((std::vector<long>{2333}), KROTestMessages::numbers(messages.take()));
  KROArray<KRONumericField*> numeric(nullptr, 2);
  numeric.addAsLast(n0);
  // The updatable buffer is defined separately: the error of the input buffer does not block it,
  // and only its own second definition is refused.
  EXPECT_EQ(0, lab.setUpdatableBufferFields(&numeric, nullptr));
  EXPECT_EQ(-2, lab.setUpdatableBufferFields(&numeric, nullptr));
  EXPECT_EQ((std::vector<long>{2334}), KROTestMessages::numbers(messages.take()));
}

TEST_F(KROLookasideBufferTest, WithoutWorkingDirectoryTheTemporaryDirectoryServes) {
  KROTestTempDir tmp("krolabtmp");
  const char* old = std::getenv("TMPDIR");
  // The text is copied because setenv may invalidate the pointer from getenv. After that, old
  // serves only to tell whether the variable was set.
  std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  addRecords(3);
  // The cast gives both elements one type; a bare nullptr beside a string literal would not let
  // the list be deduced.
  for (const char* wd : {static_cast<const char*>(nullptr), ""}) {
    KROMiningParameters::pcvWorkingDirectory = const_cast<char*>(wd);
    KROLookasideBuffer lab(&source);
    EXPECT_EQ(0, defineInput(lab));
    // One file in each round: the buffer of the round before was destroyed at the end of the loop
    // body and took its file along.
    EXPECT_EQ(1u, filesWithPrefix(tmp.path(), "LB").size());
    EXPECT_EQ(1280, lab.flags);
    EXPECT_EQ((std::vector<long>{2345}), KROTestMessages::numbers(messages.take()));
  }
  EXPECT_TRUE(filesWithPrefix(tmp.path(), "LB").empty());
  if (old != nullptr)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST_F(KROLookasideBufferTest, UpdatableBufferIsReadAndRewrittenInPlace) {
  addRecords(20);
  // The source does not know this field, so a value that comes back in a later pass can only have
  // come from the updatable buffer.
  KRONumericField score("score", 12, KRO_FIELD_CONTINUOUS);
  KROArray<KRONumericField*> updatable(nullptr, 2);
  updatable.addAsLast(&score);
  KROLookasideBuffer lab(&source);
  ASSERT_EQ(0, defineInput(lab));
  ASSERT_EQ(0, lab.setUpdatableBufferFields(&updatable, nullptr));
  ASSERT_EQ(0, lab.open());
  ASSERT_EQ(0, lab.useBuffer(1));  // both buffers are writing: nothing to warn of
  while (lab.getNextRecord()) {
    // Each record read is followed by one write, and this keeps the two buffers in step. In the
    // first pass record 5 gets the score 15.
    score.value = n0->value * 3;
    score.valid = 1;
    ASSERT_EQ(0, lab.writeRecordToUpdatableBuffer());
  }
  ASSERT_EQ(0, lab.rewind());
  // Pass 2 reads each score back and doubles it in place.
  long n = 0;
  while (lab.getNextRecord()) {
    ++n;
    // getNextRecord fills the score along with the input fields, so it must be checked before it
    // is doubled. The write then replaces the record just read and does not append one.
    ASSERT_EQ(n0->value * 3, score.value);
    score.value *= 2;
    ASSERT_EQ(0, lab.writeRecordToUpdatableBuffer());
  }
  // Without this count, a pass that delivered nothing would go unnoticed, as the checks stand
  // inside the loop.
  EXPECT_EQ(20, n);
  ASSERT_EQ(0, lab.rewind());
  // Pass 3 skips records of both buffers alike.
  EXPECT_TRUE(lab.skipRecord(4));
  ASSERT_TRUE(lab.getNextRecord());
  EXPECT_EQ(5.0, n0->value);
  // Record 5 after the four skipped: 5 * 3 from the first pass, doubled in the second.
  EXPECT_EQ(30.0, score.value);
  EXPECT_TRUE(messages.take().empty());

  // Each buffer has its own file. This removes the updatable one, and switching the buffers off
  // below removes the other.
  EXPECT_EQ(0, lab.closeUpdatableBuffer());
  EXPECT_EQ(1u, filesWithPrefix(dir.path(), "LB").size());
  EXPECT_EQ(0, lab.useBuffer(0));
  EXPECT_TRUE(filesWithPrefix(dir.path(), "LB").empty());
}

TEST_F(KROLookasideBufferTest, UpdatableBufferOutOfStepIsAnError) {
  addRecords(10);
  KRONumericField score("score", 12, KRO_FIELD_CONTINUOUS);
  KROArray<KRONumericField*> updatable(nullptr, 2);
  updatable.addAsLast(&score);
  KROLookasideBuffer lab(&source);
  ASSERT_EQ(0, lab.setUpdatableBufferFields(&updatable, nullptr));
  EXPECT_EQ(-2, lab.writeRecordToUpdatableBuffer());  // no pass yet
  ASSERT_EQ(0, lab.open());
  // The count is tested before the read, so exactly nine records are read and written and the
  // tenth is left for the next line.
  for (int i = 0; i < 9 && lab.getNextRecord(); ++i) lab.writeRecordToUpdatableBuffer();
  lab.getNextRecord();  // the tenth record gets no score
  // Ten records were read but nine scores written, so later passes would pair scores with the
  // wrong records. The rewind refuses this.
  EXPECT_EQ(-2, lab.rewind());
  EXPECT_EQ(KRO_INPUT_ERROR, lab.getState());
  // The same number comes twice, for the write before the open and for the rewind.
  EXPECT_EQ((std::vector<long>{2352, 2352}), KROTestMessages::numbers(messages.take()));
}

TEST_F(KROLookasideBufferTest, SkippingWithoutInputBufferKeepsBothInStep) {
  addRecords(10);
  KRONumericField score("score", 12, KRO_FIELD_CONTINUOUS);
  KROArray<KRONumericField*> updatable(nullptr, 2);
  updatable.addAsLast(&score);
  KROLookasideBuffer lab(&source);
  // Only the updatable buffer is defined, so n0 comes from the source in each pass and the score
  // from the file.
  ASSERT_EQ(0, lab.setUpdatableBufferFields(&updatable, nullptr));
  ASSERT_EQ(0, lab.open());
  while (lab.getNextRecord()) {
    score.value = -n0->value;
    lab.writeRecordToUpdatableBuffer();
  }
  ASSERT_EQ(0, lab.rewind());
  // The skip has to move the source and the file by the same three records. Were one left behind,
  // n0 and score would not both belong to record 4.
  EXPECT_TRUE(lab.skipRecord(3));
  ASSERT_TRUE(lab.getNextRecord());
  EXPECT_EQ(4.0, n0->value);
  EXPECT_EQ(-4.0, score.value);
  EXPECT_TRUE(messages.take().empty());
}

TEST_F(KROLookasideBufferTest, BufferWithoutFieldsLeavesEveryPassToTheLowerInput) {
  addRecords(4);
  KROArray<KRONumericField*> none(nullptr, 2);
  KROLookasideBuffer lab(&source);
  // A list without fields is no error: the result is 1 with a message, and no file is made.
  EXPECT_EQ(1, lab.setInputBufferFields(&none, nullptr));
  EXPECT_EQ((std::vector<long>{2340}), KROTestMessages::numbers(messages.take()));
  EXPECT_TRUE(filesWithPrefix(dir.path(), "LB").empty());
  ASSERT_EQ(0, lab.open());
  EXPECT_EQ(4u, pass(lab).size());
  ASSERT_EQ(0, lab.rewind());
  EXPECT_EQ(4u, pass(lab).size());
  // Each pass makes five reads, four records and the end.
  EXPECT_EQ(10, source.reads);  // both passes and their ends
  // Defining again is refused although the first definition made no file.
  EXPECT_EQ(-2, lab.setInputBufferFields(&none, nullptr));
}

// Fixes the layout of a record in the file: the first list from its last field to its first, then
// the second list. Whoever changes the order must change writing and reading together.
TEST_F(KROLookasideBufferTest, TwoNumericListsAreStoredLastToFirst) {
  addRecords(2);
  KRONumericField extra("x", 12, KRO_FIELD_CONTINUOUS);
  extra.value = 7.5;
  KROArray<KRONumericField*> first(nullptr, 2), second(nullptr, 2);
  first.addAsLast(n0);
  first.addAsLast(n1);
  second.addAsLast(&extra);
  KROLookasideBuffer lab(&source);
  ASSERT_EQ(0, lab.setInputBufferFields(&first, &second, nullptr));
  ASSERT_EQ(0, lab.open());
  ASSERT_TRUE(lab.getNextRecord());
  // The record may still sit in the stream's own memory, and reading the file by name would miss
  // it there.
  std::fflush(lab.inputBuffer.stream);
  std::string bytes = readFile(lab.inputBuffer.fileName);
  // One record of three doubles at 8 bytes each; the second record has not been read yet.
  ASSERT_EQ(24u, bytes.size());
  double v[3];
  std::memcpy(v, bytes.data(), 24);
  // Record 1 has n1 = 1 / 4.
  EXPECT_EQ(0.25, v[0]);  // n1
  EXPECT_EQ(1.0, v[1]);   // n0
  EXPECT_EQ(7.5, v[2]);   // x
}

TEST_F(KROLookasideBufferTest, UseBufferWarnsOfHalfDefinedBuffers) {
  addRecords(3);
  KROLookasideBuffer lab(&source);
  ASSERT_EQ(0, defineInput(lab));
  // Only the input buffer is defined. The call warns of this but still returns 0, and the pass
  // below goes on as usual.
  EXPECT_EQ(0, lab.useBuffer(1));
  std::string text = messages.take();
  EXPECT_EQ((std::vector<long>{2343}), KROTestMessages::numbers(text));
  EXPECT_NE(std::string::npos, text.find("KROLookasidebuffer::useBuffer()")) << text;
  ASSERT_EQ(0, lab.open());
  ASSERT_TRUE(lab.getNextRecord());
  // The same call draws another message once a record has been read.
  EXPECT_EQ(0, lab.useBuffer(1));
  EXPECT_EQ((std::vector<long>{2335}), KROTestMessages::numbers(messages.take()));
  // Both bits lie above the low byte, so no error is set after the two warnings.
  EXPECT_EQ(256 | 512, lab.flags);
}

}  // namespace
