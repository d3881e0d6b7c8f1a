// The flat-file cursor: its description part, records over several files,
// the record limit, the file offset, line and fixed-length records, pieces
// checked as read, read errors, named pipes and the numeric locale.
#include "libdatacore/dataaccess/KROFlatFileDataCursor.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROFlatFileFieldDescr.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROUFile.h"
#include "tests/libdatacore/dataaccess/KROCursorTestSupport.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

const std::string kData = std::string(KRO_TEST_DATA_DIR) + "/dataaccess/";

// The flat-file part naming files, then the record part with AGE and CITY.
std::string description(const std::string& head, const std::vector<std::string>& files,
                        const std::string& record = "recllen 16") {
  // The head holds optional lines such as the record limit or the file offset, which stand before
  // the number of files.
  std::string text = head + "datafiles " + std::to_string(files.size()) + "\n";
  for (const std::string& f : files) text += f + "\n";
  return text + record + "\n" + kAgeCityFields;
}

std::unique_ptr<KROFlatFileDataCursor> make(const std::string& text, short& rc,
                                            KRO_CursorType type = KRO_CURSOR_MAIN,
                                            const char* fileNameOverride = nullptr,
                                            long extraOffset = 0) {
  // The stream ends with this function, so the cursor must have read its whole description when
  // the constructor returns. A description in error still yields an object; the caller learns of
  // it through rc.
  std::istringstream in(text);
  return std::make_unique<KROFlatFileDataCursor>(rc, in, "SRC", type, fileNameOverride,
                                                 extraOffset);
}

// d1.txt has ten records and d2.txt has five; the counts in the tests below rest on this.
const std::vector<std::string> kTwoFiles = {kData + "d1.txt", kData + "d2.txt"};

}  // namespace

TEST(KROFlatFileDataCursor, TwoFilesReadAsOneStream) {
  KROTestMessages messages;
  // A value the constructor does not set in these tests, so that a forgotten assignment is
  // noticed.
  short rc = -9;
  auto c = make(description("", kTwoFiles), rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(c->getInputType(), KRO_INPUT_FILE_PIPE);
  EXPECT_EQ(c->getBaseTableType(), KRO_BASE_FLAT_FILE);
  EXPECT_EQ(c->getState(), KRO_INPUT_CLOSED);
  // The size is not known before the opening, which counts the records.
  EXPECT_EQ(c->getInputSize(), -1);
  ASSERT_EQ(c->numericFields->numberOfElements(), 1);
  ASSERT_EQ(c->categoricalFields->numberOfElements(), 1);
  ASSERT_EQ(c->allFields->numberOfElements(), 2);
  EXPECT_EQ(c->allFields->get(0)->getFieldWidth(), 3);
  EXPECT_EQ(c->allFields->get(1)->getFieldWidth(), 12);
  EXPECT_EQ(c->allFields->get(0)->fieldType, KRO_FIELD_CONTINUOUS);

  ASSERT_EQ(c->open(), 0);
  EXPECT_EQ(c->getInputSize(), 15);
  const std::vector<std::string> records = readAll(*c);
  ASSERT_EQ(records.size(), 15u);
  EXPECT_EQ(records[0], "25|Berlin");
  EXPECT_EQ(records[2], "-|Hamburg");  // "   Hamburg     ": AGE missing
  EXPECT_EQ(records[10], "37|Athens");  // the first record of d2.txt
  EXPECT_EQ(records[14], "-|Sofia");
  EXPECT_EQ(c->getState(), KRO_INPUT_END_OF_DATA);
  EXPECT_EQ(c->getRecordNumber(), 15);

  // The rewind starts from the end of the second file and must return to the first file, not just
  // to the start of the current one.
  ASSERT_EQ(c->rewind(), 0);
  EXPECT_EQ(readAll(*c), records);
  c->close();
  EXPECT_EQ(c->getState(), KRO_INPUT_CLOSED);
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROFlatFileDataCursor, RecordLimitAndFileOffset) {
  KROTestMessages messages;
  short rc = -9;
  // The limit applies to the size as well: 3 is reported although the files hold 15 records.
  auto limited = make(description("max-nb-records 3\n", kTwoFiles), rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(limited->open(), 0);
  EXPECT_EQ(limited->getInputSize(), 3);
  EXPECT_EQ(readAll(*limited).size(), 3u);
  EXPECT_EQ(limited->getState(), KRO_INPUT_END_OF_DATA);

  // Every pass over every file starts at its line 3, after a rewind too.
  auto offset = make(description("file-offset 2\n", kTwoFiles), rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(offset->open(), 0);
  std::vector<std::string> first = readAll(*offset);
  // Two lines are passed over in each file: 10 - 2 and 5 - 2 make 11 records. So entry 8 is the
  // third record of d2.txt.
  ASSERT_EQ(first.size(), 11u);
  EXPECT_EQ(first[0], "-|Hamburg");
  EXPECT_EQ(first[8], "70|Warsaw");
  ASSERT_EQ(offset->rewind(), 0);
  EXPECT_EQ(readAll(*offset), first);

  // The extra offset is added to a given file offset only.
  auto extra = make(description("file-offset 1\n", {kData + "d1.txt"}), rc, KRO_CURSOR_AUXILIARY,
                    nullptr, 2);
  ASSERT_EQ(rc, 0);
  // The given offset 1 and the extra 2 make 3. The next cursor has no file-offset line, so its
  // extra 2 is ignored and the offset stays 0.
  EXPECT_EQ(extra->fileOffset, 3);
  auto noExtra = make(description("", {kData + "d1.txt"}), rc, KRO_CURSOR_AUXILIARY, nullptr, 2);
  EXPECT_EQ(noExtra->fileOffset, 0);
  // A sum past the range of long names no line of any file.
  auto huge = make(description("file-offset 9223372036854775807\n", {kData + "d1.txt"}), rc,
                   KRO_CURSOR_AUXILIARY, nullptr, 2);
  ASSERT_EQ(rc, 0);
  // The sum is held at the largest long instead of wrapping to a negative offset, and so the
  // opening fails with the message for a file that has too few lines.
  EXPECT_EQ(huge->fileOffset, LONG_MAX);
  EXPECT_EQ(huge->open(), -2);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2088});
  // Other cursor types do not compute the size.
  ASSERT_EQ(noExtra->open(), 0);
  EXPECT_EQ(noExtra->getInputSize(), -1);

  // The override replaces every file name read.
  const std::string d2 = kData + "d2.txt";
  auto overridden = make(description("", {"x", "y"}), rc, KRO_CURSOR_MAIN, d2.c_str());
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(overridden->open(), 0);
  // Both names, x and y, become d2.txt, so its five records are read twice.
  EXPECT_EQ(overridden->getInputSize(), 10);
  EXPECT_EQ(readAll(*overridden).size(), 10u);
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROFlatFileDataCursor, FixedLengthRecordsDropAPartialLast) {
  KROTestMessages messages;
  KROTestTempDir dir("kroflat");
  const std::string file = dir.path() + "/fixed";
  // Two records of 16 bytes, then 5 bytes.
  writeFile(file, " 25Berlin      \n 30Paris       \n 41Ro");
  short rc = -9;
  auto c = make(description("", {file}, "reclen 16"), rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(c->lineMode, 0);
  ASSERT_EQ(c->open(), 0);
  // The 37 bytes hold two whole records of 16; the remaining 5 are not counted.
  EXPECT_EQ(c->getInputSize(), 2);
  EXPECT_EQ(readAll(*c), (std::vector<std::string>{"25|Berlin", "30|Paris"}));
  EXPECT_EQ(c->getState(), KRO_INPUT_END_OF_DATA);
  const std::string text = messages.take();
  EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{2212});
  EXPECT_NE(text.find("record length is 16"), std::string::npos) << text;
  // Skipping drops it without a message.
  ASSERT_EQ(c->rewind(), 0);
  // Two whole records exist, so skipping three fails at the end of the data.
  EXPECT_FALSE(c->skipRecord(3));
  EXPECT_EQ(c->getState(), KRO_INPUT_END_OF_DATA);
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROFlatFileDataCursor, LineRecordsOfOtherLengths) {
  KROTestMessages messages;
  KROTestTempDir dir("kroflat");
  const std::string file = dir.path() + "/lines";
  // A full line, then a short one: its missing columns are blanks, not the
  // bytes of the line before; then a line of 16 characters (the most a line
  // may hold) and a last line without its line end.
  writeFile(file, "123Amsterdam   \n7\n 99Copenhagen XY\n 11Bonn");
  short rc = -9;
  auto c = make(description("", {file}), rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(c->open(), 0);
  // CITY takes the columns 4 to 15, so the last character of the third line, the Y in column 16,
  // belongs to no field.
  EXPECT_EQ(readAll(*c), (std::vector<std::string>{"123|Amsterdam", "7|-", "99|Copenhagen X",
                                                   "11|Bonn"}));
  EXPECT_EQ(c->getState(), KRO_INPUT_END_OF_DATA);

  // Skipping passes over lines, not bytes.
  ASSERT_EQ(c->rewind(), 0);
  // The third line begins at byte 18, after lines of 16 and 2 bytes. Skipping 2 times 16 bytes
  // would land in the middle of it.
  EXPECT_TRUE(c->skipRecord(2));
  EXPECT_EQ(readAll(*c), (std::vector<std::string>{"99|Copenhagen X", "11|Bonn"}));
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROFlatFileDataCursor, ReadErrorsAreReportedOncePerPass) {
  KROTestMessages messages;
  KROTestTempDir dir("kroflat");
  struct Case {
    const char* what;
    std::string data;
    size_t before;  // records delivered before the error
  } cases[] = {
      {"a line of 17 characters", " 25Berlin      \n" + std::string(17, '7') + "\n 41Rome\n", 1},
      {"an empty line", " 25Berlin      \n\n 41Rome\n", 1},
  };
  for (const Case& k : cases) {
    const std::string file = dir.path() + "/bad";
    writeFile(file, k.data);
    short rc = -9;
    auto c = make(description("", {file}), rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(c->open(), 0);
    EXPECT_EQ(readAll(*c).size(), k.before) << k.what;
    EXPECT_EQ(c->getState(), KRO_INPUT_ERROR) << k.what;
    // A further call in the error state returns false without a second message; the check below
    // expects exactly one.
    EXPECT_FALSE(c->getNextRecord());
    const std::string text = messages.take();
    EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{2048}) << k.what;
    EXPECT_NE(text.find(file), std::string::npos) << text;
    // No rewind out of an error; a new open reads again.
    EXPECT_EQ(c->rewind(), -2);
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2049});
    // A new opening leaves the error state and starts from the first line, so the same error is
    // met and reported again.
    ASSERT_EQ(c->open(), 0);
    EXPECT_EQ(readAll(*c).size(), k.before);
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2048});
  }
}

TEST(KROFlatFileDataCursor, PiecesAreCheckedWhenRead) {
  KROTestMessages messages;
  // A piece is given by its first and last column, counted from 1, after the number of pieces.
  // Column 16 is the last one allowed for a length of 16; a start of 0, an end before the start or
  // an end past the length is refused.
  struct Case {
    const char* record;
    const char* pieces;
    short rc;
  } cases[] = {
      {"recllen 16", "1 0 3", -2},
      {"recllen 16", "1 5 3", -2},
      {"recllen 16", "1 10 20", -2},  // no line holds column 17 or more
      {"reclen 16", "1 10 20", -2},
      {"recllen 16", "1 1 4000000000", -2},
      {"recllen 16", "2 1 3 16 16", 0},
      {"reclen 16", "1 1 16", 0},
  };
  for (const Case& k : cases) {
    // The file f need not exist: the description is checked by the constructor and no file is
    // opened before open.
    const std::string text = "datafiles 1\nf\n" + std::string(k.record) +
                             "\ndatafields 1\nCODE\ncat single " + k.pieces + "\n";
    short rc = -9;
    auto c = make(text, rc);
    EXPECT_EQ(rc, k.rc) << k.record << " / " << k.pieces;
    const std::vector<long> numbers = KROTestMessages::numbers(messages.take());
    if (k.rc == 0) {
      EXPECT_TRUE(numbers.empty()) << k.pieces;
    } else {
      EXPECT_EQ(numbers, std::vector<long>{2015}) << k.pieces;
    }
  }
  std::istringstream in("datafiles 1\nf\nrecllen 16\ndatafields 1\nCODE\ncat single 1 10 20\n");
  short rc = -9;
  KROFlatFileDataCursor c(rc, in, "SRC", KRO_CURSOR_MAIN, nullptr, 0);
  EXPECT_NE(messages.take().find("Field CODE: the columns 10 to 20 are not a piece of a record of "
                                 "length 16."),
            std::string::npos);
}

TEST(KROFlatFileDataCursor, AFieldOfSeveralPieces) {
  KROFlatFileFieldDescr d;
  ASSERT_TRUE(d.addPiece(1, 3));
  ASSERT_TRUE(d.addPiece(10, 12));
  // Comes after the pieces, because their total width, 3 + 3, sets the size of the value.
  ASSERT_TRUE(d.allocateValue());
  EXPECT_EQ(d.width, 6);
  EXPECT_EQ(d.nbPieces, 2);
  // The pieces start at 0 and 3 in the value, and the entry after the last piece is the total
  // width 6.
  EXPECT_EQ(d.offsets->get(2), 6);
  EXPECT_STREQ(d.readValue("abcdefghijklmnop"), "abcjkl");
  // A NUL in the record ends its piece.
  const char record[] = {'a', '\0', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', '\0'};
  // The first piece ends at the NUL in column 2. The second still goes to its fixed place at 3, so
  // it is not moved up and the text of the value ends after "a".
  EXPECT_STREQ(d.readValue(record), "a");
  EXPECT_STREQ(d.valueBuffer + 3, "jkl");
}

TEST(KROFlatFileDataCursor, DescriptionErrors) {
  KROTestMessages messages;
  // Each text has one error and must give one message, so the reading has to stop at the first
  // error instead of going on with misplaced lines.
  struct Case {
    const char* text;
    std::vector<long> messages;
  } cases[] = {
      {"datafiles 0\nrecllen 16\ndatafields 0\n", {2004}},
      {"datafiles 1\nf\nrecllen 0\ndatafields 0\n", {2037}},
      {"datafiles 1\nf\nrecordlength 16\ndatafields 0\n", {2001}},
      {"files 1\nf\nrecllen 16\n", {2001}},
      {"datafiles 1\nf\nrecllen 16\ndatafields 1\nA\ncontinuous single 1 1 3\n", {2002}},
      {"datafiles 1\nf\nrecllen 16\ndatafields 1\nA\ncont one 1 1 3\n", {2002}},
      {"datafiles 1\nf\nrecllen 16\ndatafields 1\nA\ncont single x\n", {2002}},
      {"datafiles 1\nf\nrecllen 16\ndatafields 2\nA\ncont single 1 1 3\n", {2006}},
      {"datafiles 2\nonly-one\n", {2006}},
      // A count drives no allocation: the third name is missing at once.
      {"datafiles 1000000000\nd1\nd2\n", {2006}},
      {"file-offset x\ndatafiles 1\nf\n", {2002}},
  };
  for (const Case& k : cases) {
    short rc = -9;
    auto c = make(k.text, rc);
    EXPECT_EQ(rc, -2) << k.text;
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), k.messages) << k.text;
  }
  // No fields is a source without fields.
  short rc = -9;
  auto empty = make("datafiles 1\nf\nrecllen 16\ndatafields 0\n", rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(empty->allFields->numberOfElements(), 0);
}

TEST(KROFlatFileDataCursor, OpenFailuresLeaveNothingOpen) {
  KROTestMessages messages;
  KROTestTempDir dir("kroflat");
  const std::string shortFile = dir.path() + "/short";
  writeFile(shortFile, " 25Berlin      \n");
  // "C.UTF-8" has the same decimal point as "C" but another name, which makes a switch of the
  // locale visible. LC_ALL is removed because it would take precedence over LC_NUMERIC.
  KROTestEnv numeric("LC_NUMERIC", "C.UTF-8");
  KROTestEnv all("LC_ALL", nullptr);
  // Taken before any cursor exists, as the number to return to after each failure.
  const int fds = openDescriptors();
  struct Case {
    std::string head;
    std::vector<std::string> files;
    long message;
  } cases[] = {
      {"", {kData + "d1.txt", dir.path() + "/missing"}, 2000},
      {"file-offset 5\n", {kData + "d1.txt", shortFile}, 2088},
  };
  for (const Case& k : cases) {
    short rc = -9;
    auto c = make(description(k.head, k.files), rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(c->open(), -2);
    EXPECT_EQ(c->getState(), KRO_INPUT_ERROR);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // Checked before close is called: the failed opening itself must have closed the files and
    // restored the locale.
    EXPECT_EQ(openDescriptors(), fds);
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{k.message});
    c->close();
  }
}

TEST(KROFlatFileDataCursor, TheNumericLocaleIsCAfterEveryWayOut) {
  KROTestMessages messages;
  KROTestEnv numeric("LC_NUMERIC", "C.UTF-8");
  KROTestEnv all("LC_ALL", nullptr);
  const int fds = openDescriptors();
  short rc = -9;
  {
    auto c = make(description("", kTwoFiles), rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(c->open(), 0);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");  // the user's
    EXPECT_TRUE(c->getNextRecord());
    c->close();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(openDescriptors(), fds);
    // Left open on purpose, so that the end of the block destroys an open cursor.
    ASSERT_EQ(c->open(), 0);
    EXPECT_GT(openDescriptors(), fds);
  }
  // Destroyed while open.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(openDescriptors(), fds);
}

TEST(KROFlatFileDataCursor, DecimalCommaInAUserLocale) {
  KROTestMessages messages;
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (scripts/test.sh makes it)";
  }
  // The call above was meant to probe for the locale but has also set it, so "C" is put back
  // before the cursors run.
  std::setlocale(LC_NUMERIC, "C");
  KROTestTempDir dir("kroflat");
  const std::string file = dir.path() + "/comma";
  writeFile(file, " 12,5\n");
  const std::string text = "datafiles 1\n" + file +
                           "\nrecllen 7\ndatafields 1\nX\ncont single 1 1 5\n";
  KROTestEnv env("LC_NUMERIC", "de_DE.UTF-8");
  KROTestEnv all("LC_ALL", nullptr);
  struct Case {
    // The main and auxiliary cursors read with the user's locale, in which 12,5 is a number. The
    // third type stays in the "C" locale, where the same text is not a number and the field counts
    // as missing.
    KRO_CursorType type;
    const char* expected;
  } cases[] = {{KRO_CURSOR_MAIN, "12.5"}, {KRO_CURSOR_AUXILIARY, "12.5"},
               {KRO_CURSOR_C_LOCALE, "-"}};
  for (const Case& k : cases) {
    short rc = -9;
    auto c = make(text, rc, k.type);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(c->open(), 0);
    EXPECT_EQ(readAll(*c), std::vector<std::string>{k.expected}) << k.type;
    c->close();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  }
}

TEST(KROFlatFileDataCursor, ANamedPipeIsCopiedForSeveralPasses) {
  KROTestMessages messages;
  KROTestTempDir dir("kroflat");
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  KROTestEnv tmp("TMPDIR", dir.path().c_str());
  const std::string records = " 25Berlin      \n 30Paris       \n";

  // With the working directory of the mining parameters, the copy is made
  // there; its mode is 0600 and it goes with the cursor.
  KROTestTempDir work("krowork");
  KROTestWorkingDirectory wd(work.path().c_str());
  {
    // Another process has to write, because opening a pipe normally waits for its other end and a
    // single process would wait for itself.
    pid_t writer = writeIntoFifo(fifo, records);
    short rc = -9;
    auto c = make(description("", {fifo}), rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(c->open(), 0);
    // Can stand before the first read, since the opening has already copied the whole pipe and the
    // writer is done.
    waitpid(writer, nullptr, 0);
    ASSERT_NE(c->copyName, nullptr);
    // Kept as a string of its own, because it is needed after the cursor and its copyName are
    // gone.
    const std::string copy = c->copyName;
    EXPECT_EQ(copy.rfind(work.path() + "/KRO", 0), 0u) << copy;
    // The copy takes the place of the pipe in the list of files; that is why rewinding and opening
    // again work without a new writer.
    EXPECT_STREQ(c->fileNames->get(0), c->copyName);
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(c->getInputSize(), 2);
    const std::vector<std::string> first = readAll(*c);
    EXPECT_EQ(first, (std::vector<std::string>{"25|Berlin", "30|Paris"}));
    ASSERT_EQ(c->rewind(), 0);
    EXPECT_EQ(readAll(*c), first);
    c->close();
    ASSERT_EQ(c->open(), 0);  // the copy, not the pipe again
    EXPECT_EQ(readAll(*c), first);
    c = nullptr;
    EXPECT_FALSE(KROUFile::exists(copy.c_str()));
  }
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());

  // Read once, the pipe itself is read and its size is unknown.
  {
    pid_t writer = writeIntoFifo(fifo, records);
    short rc = -9;
    auto c = make(description("", {fifo}), rc);
    // Has to come before the opening, which decides whether to make a copy. Without one the
    // records cannot be counted, since counting would use up the pipe.
    c->needMultiplePasses(0);
    ASSERT_EQ(c->open(), 0);
    EXPECT_EQ(c->getInputSize(), -1);
    EXPECT_EQ(readAll(*c).size(), 2u);
    EXPECT_EQ(c->copyName, nullptr);
    c->close();
    // Follows the reading here, as the writer may have to wait until its data are taken.
    waitpid(writer, nullptr, 0);
  }
}

TEST(KROFlatFileDataCursor, ThePipeCopyIsGoneWhenTheProcessEnds) {
  KROTestTempDir dir("kroflat");
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  KROTestWorkingDirectory wd(nullptr);  // the temporary directory, info 2345
  KROTestEnv tmp("TMPDIR", dir.path().c_str());
  // Carries the name of the copy from the child to this process, which has to check the file after
  // the child has ended.
  int names[2];
  ASSERT_EQ(pipe(names), 0);
  pid_t writer = writeIntoFifo(fifo, " 25Berlin      \n");
  pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    // Opens a cursor, tells its copy's name and ends the process with the
    // cursor still open.
    close(names[0]);
    KROTestMessages messages;
    short rc = -9;
    // Static and never deleted: the pointer stays reachable and no destructor of the cursor runs,
    // so the removal of the copy has to come from the end of the process itself.
    static KROFlatFileDataCursor* kept = nullptr;
    std::istringstream in(description("", {fifo}));
    kept = new KROFlatFileDataCursor(rc, in, "SRC", KRO_CURSOR_MAIN, nullptr, 0);
    // The exit status tells the failures apart: 1 for the opening or a missing copy, 2 for other
    // messages than the one expected, 3 for a failed write.
    int status = rc == 0 && kept->open() == 0 && kept->copyName != nullptr ? 0 : 1;
    const std::vector<long> numbers = KROTestMessages::numbers(messages.take());
    if (numbers != std::vector<long>{2345}) status = 2;
    const std::string copy = kept->copyName != nullptr ? kept->copyName : "";
    if (write(names[1], copy.c_str(), copy.size()) < 0) status = 3;
    close(names[1]);
    std::exit(status);
  }
  // The write end of this process must be closed, or the loop below would never see the end of the
  // pipe.
  close(names[1]);
  std::string copy;
  char buffer[256];
  ssize_t n;
  // One read may return a part of the name, so the parts are joined until nothing more comes.
  while ((n = read(names[0], buffer, sizeof buffer)) > 0) {
    copy.append(buffer, static_cast<size_t>(n));
  }
  close(names[0]);
  int status = -1;
  waitpid(reader, &status, 0);
  waitpid(writer, nullptr, 0);
  // An exit status exists only after a normal end; a child ended by a signal fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(copy.rfind(dir.path() + "/KRO", 0), 0u) << copy;
  EXPECT_FALSE(KROUFile::exists(copy.c_str())) << copy;
}

TEST(KROFlatFileDataCursor, APipeCopyThatCannotBeMade) {
  KROTestMessages messages;
  KROTestTempDir dir("kroflat");
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = dir.path() + "/no/such/dir";
  KROTestWorkingDirectory wd(missing.c_str());
  short rc = -9;
  auto c = make(description("", {fifo}), rc);
  ASSERT_EQ(rc, 0);
  // No writer runs in this test, so the failure to create the copy has to be noticed before
  // anything waits for the pipe.
  EXPECT_EQ(c->open(), -2);
  EXPECT_EQ(c->getState(), KRO_INPUT_ERROR);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2338});
  // The name is replaced only by a copy that was made; after the failure the pipe is still the
  // file to read.
  EXPECT_STREQ(c->fileNames->get(0), fifo.c_str());
}
