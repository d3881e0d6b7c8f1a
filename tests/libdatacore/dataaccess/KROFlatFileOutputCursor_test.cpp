// The flat output cursor: record lines, roll-over to further files, the
// output parameter file with its description, the embedded description,
// the open/close guards and the failures of each step. The fields here are
// small test fields, and numeric and categorical fields where the files are
// read back through a flat-file cursor.
#include "libdatacore/dataaccess/KROFlatFileOutputCursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROFlatFileDataCursor.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROUFile.h"
#include "tests/libdatacore/dataaccess/KROCursorTestSupport.h"
#include "tests/support/KROTestField.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

// A test field of a given width whose putValue writes its text padded to
// the width, or blanks and -1 when the text is wider.
class OutField : public KROTestField {
 public:
  OutField(const char* fieldName, KRO_FieldType type, long width) : KROTestField(fieldName, type) {
    descriptor->width = width;
  }
  // The result is the width on success and -1 otherwise. room counts the terminating NUL, so a
  // field of width 3 needs room for 4 bytes; with less, the output is cut short and the result is
  // -1. With width 3, "25" gives "25 " and 3, while "12345" gives three blanks and -1.
  int putValue(char* buffer, unsigned int room, int cLocaleFlag) const override {
    lastCLocale = cLocaleFlag;
    // A null string stands for a missing value. It becomes an empty text, which fits, so it yields
    // blanks and the full width rather than -1.
    const char* text = getStringValue() != nullptr ? getStringValue() : "";
    const long w = getFieldWidth();
    const long len = static_cast<long>(std::strlen(text));
    const bool fits = len <= w;
    const long limit = std::min<long>(w, static_cast<long>(room) - 1);
    for (long i = 0; i < limit; ++i) buffer[i] = fits && i < len ? text[i] : ' ';
    buffer[limit] = '\0';
    return fits && limit == w ? static_cast<int>(w) : -1;
  }
  // Mutable because putValue is const. The start value -1 differs from both flags the tests
  // expect, 0 and 1, so a field that was not written cannot pass for one that was.
  mutable int lastCLocale = -1;
};

struct Fixture {
  // The widths 3 and 12 fix the numbers the tests expect: AGE takes columns 1 to 3, CITY columns 4
  // to 15, and the newline makes a record 16 bytes long.
  Fixture()
      : dir("kroout"), age("AGE", KRO_FIELD_CONTINUOUS, 3),
        city("CITY", KRO_FIELD_CATEGORICAL, 12) {
    list.addAsLast(&age);
    list.addAsLast(&city);
  }
  std::string path(const std::string& file) const { return dir.path() + "/" + file; }

  // The members are destroyed in reverse order: the list goes before the two fields it points to,
  // and the directory goes last.
  KROTestTempDir dir;
  OutField age;
  OutField city;
  KROArray<KROField*> list{nullptr, 2};
};

// A cursor writing to dir/out with the parameter file dir/out.par (or none).
std::unique_ptr<KROFlatFileOutputCursor> makeCursor(const Fixture& f, bool withParFile = true) {
  // -9 is none of the expected results, so a constructor that left rc unset would fail the check
  // below.
  short rc = -9;
  std::istringstream none;
  const std::string par = f.path("out.par");
  const std::string data = f.path("out");
  // The stream and both path strings end with this function while the cursor lives on. The tests
  // therefore rely on the cursor keeping its own copies of the paths and reading the stream only
  // during construction.
  auto c = std::make_unique<KROFlatFileOutputCursor>(rc, withParFile ? par.c_str() : nullptr, none,
                                                     "OUT", data.c_str());
  EXPECT_EQ(rc, 0);
  return c;
}

short put(KROFlatFileOutputCursor& c, Fixture& f, const char* age, const char* city) {
  f.age.set(age);
  f.city.set(city);
  return c.putRecord2();
}

}  // namespace

TEST(KROFlatFileOutputCursor, WritesFixedWidthLinesAndTheParameterFile) {
  KROTestMessages messages;
  Fixture f;
  auto c = makeCursor(f);
  ASSERT_EQ(c->initRecord(&f.list), 0);
  EXPECT_EQ(c->getState(), KRO_OUTPUT_CLOSED);
  ASSERT_EQ(c->open(10), 0);
  // 3 + 12 for the fields plus 1 for the newline.
  EXPECT_EQ(c->recordLength, 16);
  EXPECT_EQ(put(*c, f, "25", "Berlin"), 0);
  EXPECT_EQ(put(*c, f, nullptr, "Paris"), 0);
  EXPECT_EQ(c->getRecordsWritten(), 2);
  EXPECT_EQ(f.age.lastCLocale, 0);
  ASSERT_EQ(c->close(), 0);
  EXPECT_EQ(c->getState(), KRO_OUTPUT_CLOSED);

  EXPECT_EQ(readFile(f.path("out")), "25 Berlin      \n   Paris       \n");

  const std::string par = readFile(f.path("out.par"));
  const std::vector<std::string> l = lines(par);
  ASSERT_GE(l.size(), 12u);
  ASSERT_EQ(l[0].size(), 39u);
  const size_t offset = std::stoul(l[0]);
  EXPECT_EQ(par.compare(offset, 17, "datatype ZUVFILE\n"), 0) << par;
  EXPECT_EQ(l[1], "OUT");
  EXPECT_EQ(l[2], "0");
  EXPECT_EQ(l[3], "1");
  EXPECT_EQ(l[4], f.path("out"));
  EXPECT_EQ(l[5], "16");
  EXPECT_EQ(l[6], "2");
  EXPECT_EQ(l[7], "AGE");
  EXPECT_EQ(l[8], "1 <specific>");  // the compact record of the test field
  EXPECT_EQ(l[9], "0");
  EXPECT_EQ(l[10], "0");
  EXPECT_EQ(l[11], "2 1 3");
  EXPECT_EQ(l[16], "2 4 15");
  // The description runs to the end of the file, so substr also proves that nothing follows it.
  // reclen includes the newline, which is why it is one more than the last column, 15.
  EXPECT_EQ(par.substr(offset), "datatype ZUVFILE\n"
                                "datafiles 1\n" + f.path("out") + "\n"
                                "reclen 16\n"
                                "datafields 2\n"
                                "AGE\n"
                                "cont single 1 1 3\n"
                                "CITY\n"
                                "cat single 1 4 15\n");
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROFlatFileOutputCursor, NumbersInTheCLocaleWhenAsked) {
  KROTestMessages messages;
  Fixture f;
  auto c = makeCursor(f, false);
  c->setWriteNumbersInCLocale(1);
  ASSERT_EQ(c->initRecord(&f.list), 0);
  ASSERT_EQ(c->open(1), 0);
  EXPECT_EQ(put(*c, f, "1", "x"), 0);
  EXPECT_EQ(f.age.lastCLocale, 1);
  // The flag is handed to the categorical field as well, not only to the numeric one.
  EXPECT_EQ(f.city.lastCLocale, 1);
  EXPECT_EQ(c->close(), 0);
  // Without a parameter file path none is written.
  EXPECT_FALSE(KROUFile::exists(f.path("out.par").c_str()));
}

// putRecord2 returns 1 for each record with a value that is too wide and still writes the record.
// Only the first such value produces message 2223; the later ones are known by the return value
// alone.
TEST(KROFlatFileOutputCursor, AValueTooWideIsReportedOncePerCursor) {
  KROTestMessages messages;
  Fixture f;
  auto c = makeCursor(f, false);
  ASSERT_EQ(c->initRecord(&f.list), 0);
  ASSERT_EQ(c->open(3), 0);
  EXPECT_EQ(put(*c, f, "1", "ok"), 0);
  EXPECT_EQ(put(*c, f, "12345", "Paris"), 1);
  const std::string text = messages.take();
  EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{2223});
  EXPECT_NE(text.find("Field AGE: the value 12345 is wider than the field width 3; 1 records"),
            std::string::npos)
      << text;
  // This time the other field overflows, with 20 characters for a width of 12. It stays silent
  // too, so the report is made once for the cursor and not once per field.
  EXPECT_EQ(put(*c, f, "7", "a city name too long"), 1);
  EXPECT_EQ(put(*c, f, "1234", "x"), 1);
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
  ASSERT_EQ(c->close(), 0);
  // The records keep their length; a value that did not fit is blank.
  EXPECT_EQ(readFile(f.path("out")),
            "1  ok          \n   Paris       \n7              \n   x           \n");
  // Also after a new open the overflow stays reported.
  ASSERT_EQ(c->open(1), 0);
  EXPECT_EQ(put(*c, f, "9999", "x"), 1);
  EXPECT_EQ(c->close(), 0);
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROFlatFileOutputCursor, RollsOverBeforeAFileGrowsPastTheLimit) {
  // 1000-byte records fill the 2048000000 bytes of a file exactly.
  EXPECT_EQ(KROFlatFileOutputCursor::cvMaxDataFileBytes, 2048000000);
  EXPECT_EQ(KROFlatFileOutputCursor::cvMaxDataFileBytes % 1000, 0);

  KROTestMessages messages;
  Fixture f;
  // The limit is static and thus shared by the cursors of the whole program. It is put back after
  // the close, or later tests would split their output at this small size.
  const long saved = KROFlatFileOutputCursor::cvMaxDataFileBytes;
  // The limit is 63 bytes. Three records take 48, and a fourth would bring the file to 64, one
  // byte too many, so the cursor moves to the next file before writing it.
  KROFlatFileOutputCursor::cvMaxDataFileBytes = 3 * 16 + 15;  // room for 3 records
  auto c = makeCursor(f);
  ASSERT_EQ(c->initRecord(&f.list), 0);
  ASSERT_EQ(c->open(7), 0);
  // Seven records at three per file give files of 3, 3 and 1 records; the last one holds only
  // record 6.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(put(*c, f, std::to_string(i).c_str(), "c"), 0);
  EXPECT_EQ(c->dataFileCount, 3);
  ASSERT_EQ(c->close(), 0);
  KROFlatFileOutputCursor::cvMaxDataFileBytes = saved;

  EXPECT_EQ(readFile(f.path("out")).size(), 48u);
  EXPECT_EQ(readFile(f.path("out.1")).size(), 48u);
  EXPECT_EQ(readFile(f.path("out.2")), "6  c           \n");
  const std::string par = readFile(f.path("out.par"));
  // The description lists the files in the order they were written, which a reader needs to get
  // the records back in sequence.
  const std::string files = "datafiles 3\n" + f.path("out") + "\n" + f.path("out.1") + "\n" +
                            f.path("out.2") + "\n";
  EXPECT_NE(par.find(files), std::string::npos) << par;
  EXPECT_EQ(lines(par)[3], "3");

  // A new open starts a new series with the first name only.
  ASSERT_EQ(c->open(1), 0);
  EXPECT_EQ(c->dataFileCount, 1);
  EXPECT_EQ(put(*c, f, "1", "a"), 0);
  ASSERT_EQ(c->close(), 0);
  EXPECT_NE(readFile(f.path("out.par")).find("datafiles 1\n"), std::string::npos);
}

TEST(KROFlatFileOutputCursor, MakeFileName) {
  struct Case {
    int k;
    const char* expected;
  } cases[] = {{-1, "out"}, {0, "out"}, {1, "out.1"}, {12, "out.12"}};
  for (const Case& c : cases) {
    // The caller owns the returned array and frees it with delete[]. An index of 0 or below gives
    // the plain name, a positive index k appends ".k".
    char* name = KROFlatFileOutputCursor::makeFileName("out", c.k);
    EXPECT_STREQ(name, c.expected) << c.k;
    delete[] name;
  }
}

// A call in the wrong state gives 1 and a warning, and changes nothing: after the refused second
// open the cursor is still open and its file still takes records. putRecord2 on a closed cursor
// differs, with -2 and no message.
TEST(KROFlatFileOutputCursor, GuardsOfOpenAndClose) {
  KROTestMessages messages;
  Fixture f;
  auto c = makeCursor(f, false);
  EXPECT_EQ(c->close(), 1);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2106});
  ASSERT_EQ(c->initRecord(&f.list), 0);
  ASSERT_EQ(c->open(1), 0);
  EXPECT_EQ(c->open(1), 1);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2105});
  EXPECT_EQ(c->getState(), KRO_OUTPUT_OPEN);
  EXPECT_EQ(put(*c, f, "1", "a"), 0);
  EXPECT_EQ(c->close(), 0);
  EXPECT_EQ(readFile(f.path("out")), "1  a           \n");
  EXPECT_EQ(c->putRecord2(), -2);  // closed: no message
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROFlatFileOutputCursor, RefusedFieldLists) {
  KROTestMessages messages;
  Fixture f;
  auto c = makeCursor(f, false);
  KROArray<KROField*> empty(nullptr, 2);
  EXPECT_EQ(c->initRecord(&empty), -2);
  EXPECT_EQ(c->initRecord(nullptr), -2);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), (std::vector<long>{2037, 2037}));

  OutField unclassified("U", KRO_FIELD_UNCLASSIFIED, 2);
  KROArray<KROField*> withType3(nullptr, 2);
  // A valid field comes first, so the refusal happens with one field already looked at. The count
  // of 0 checked below shows that no partial field list is left behind.
  withType3.addAsLast(&f.age);
  withType3.addAsLast(&unclassified);
  EXPECT_EQ(c->initRecord(&withType3), -2);
  const std::string text = messages.take();
  EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{2003});
  EXPECT_NE(text.find("field type 3"), std::string::npos) << text;
  EXPECT_EQ(c->fieldCount, 0);

  // Without a field list open2 refuses and the cursor stays closed.
  EXPECT_EQ(c->open(1), -2);
  EXPECT_EQ(c->getState(), KRO_OUTPUT_CLOSED);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2037});
  // The refusal comes before the data file is created, so a failed open leaves no empty file.
  EXPECT_FALSE(KROUFile::exists(f.path("out").c_str()));
}

TEST(KROFlatFileOutputCursor, TheFirstDataFileNameFromTheDescription) {
  KROTestMessages messages;
  Fixture f;
  short rc = -9;
  // With no data file path given, the constructor takes the name from the stream. The empty first
  // line and the blanks around the name are dropped, and the line after it is not part of the
  // name.
  std::istringstream in("\n   " + f.path("named") + "  \nrest\n");
  KROFlatFileOutputCursor c(rc, nullptr, in, nullptr, nullptr);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(std::string(c.getFirstDataFileName()), f.path("named"));

  std::istringstream ended("");
  KROFlatFileOutputCursor d(rc, nullptr, ended, "X", nullptr);
  // The constructor reports the failure only through rc, and the object still exists. It even
  // accepts a field list afterwards, but open refuses because there is no file name.
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(d.getFirstDataFileName(), nullptr);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2006});
  ASSERT_EQ(d.initRecord(&f.list), 0);
  EXPECT_EQ(d.open(1), -2);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2037});
}

TEST(KROFlatFileOutputCursor, ADataFileThatCannotBeCreated) {
  KROTestMessages messages;
  Fixture f;
  short rc = -9;
  std::istringstream none;
  const std::string data = f.path("missing/out");
  const std::string par = f.path("out.par");
  KROFlatFileOutputCursor c(rc, par.c_str(), none, "OUT", data.c_str());
  ASSERT_EQ(c.initRecord(&f.list), 0);
  EXPECT_EQ(c.open(1), -2);
  // A failed creation leaves the state at error rather than closed, so one close is still due.
  // That close returns -2 and brings the cursor back to closed.
  EXPECT_EQ(c.getState(), KRO_OUTPUT_ERROR);
  const std::string text = messages.take();
  EXPECT_EQ(KROTestMessages::numbers(text), (std::vector<long>{2191, 2000}));
  EXPECT_EQ(c.putRecord2(), -2);
  // Closing releases nothing and writes no description of files that are
  // not there; a second close is only the guard's warning.
  EXPECT_EQ(c.close(), -2);
  EXPECT_EQ(c.getState(), KRO_OUTPUT_CLOSED);
  EXPECT_FALSE(KROUFile::exists(par.c_str()));
  EXPECT_EQ(c.close(), 1);
}

// The parameter file is written during close, so open and putRecord2 succeed and the failure shows
// up only there. Both kinds of failure end in message 2005, a closed cursor and a complete data
// file.
TEST(KROFlatFileOutputCursor, AParameterFileThatCannotBeWritten) {
  KROTestMessages messages;
  Fixture f;
  const std::string data = f.path("out");
  // One that cannot be opened, and one whose writes fail (a full device).
  for (const std::string& par : {f.path("missing/out.par"), std::string("/dev/full")}) {
    short rc = -9;
    std::istringstream none;
    KROFlatFileOutputCursor c(rc, par.c_str(), none, "OUT", data.c_str());
    ASSERT_EQ(c.initRecord(&f.list), 0);
    ASSERT_EQ(c.open(1), 0);
    EXPECT_EQ(put(c, f, "1", "a"), 0);
    EXPECT_EQ(c.close(), -2) << par;
    EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2005}) << par;
    EXPECT_EQ(c.getState(), KRO_OUTPUT_CLOSED);
    // The second pass writes to the same path and again finds exactly one record, so open replaces
    // the old contents instead of appending.
    EXPECT_EQ(readFile(data), "1  a           \n");
  }
}

TEST(KROFlatFileOutputCursor, DestroyedWhileOpenClosesItsFile) {
  KROTestMessages messages;
  Fixture f;
  {
    // The inner block destroys the cursor before the file is read, while the fixture with its
    // fields and directory is still alive.
    auto c = makeCursor(f);
    ASSERT_EQ(c->initRecord(&f.list), 0);
    ASSERT_EQ(c->open(1), 0);
    EXPECT_EQ(put(*c, f, "42", "Rome"), 0);
  }
  // The record was flushed by the close; no description was written.
  EXPECT_EQ(readFile(f.path("out")), "42 Rome        \n");
  EXPECT_FALSE(KROUFile::exists(f.path("out.par").c_str()));
}

TEST(KROFlatFileOutputCursor, TheEmbeddedDescriptionNamesTheFirstRecordLine) {
  KROTestMessages messages;
  Fixture f;
  auto c = makeCursor(f, false);
  ASSERT_EQ(c->initRecord(&f.list), 0);
  // No record is put here. The 2 in max-nb-records comes from the argument of writeOutParFile2 and
  // not from the cursor's own count.
  ASSERT_EQ(c->open(2), 0);
  ASSERT_EQ(c->close(), 0);

  const std::string file = f.path("result");
  // trunc lets a stream opened for both reading and writing create a file that does not exist yet.
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::trunc);
  out << "header 1\nheader 2\nheader 3\nsection\n";
  ASSERT_EQ(c->writeOutParFile2(out, 1, 2, 3, 0), 0);
  // The records must follow the description directly, so writeOutParFile2 has to leave the stream
  // positioned at its end.
  out << "25 Berlin      \n30 Paris       \n";
  out.close();

  const std::string text = readFile(file);
  const std::vector<std::string> l = lines(text);
  ASSERT_EQ(l.size(), 17u);
  EXPECT_EQ(l[4], "datatype ZUVFILE");
  // The records begin at line 15; less the adjustment of 3 that is 12, the
  // rest of the 20 blanks stays.
  EXPECT_EQ(l[5], "file-offset 12" + std::string(18, ' '));
  EXPECT_EQ(l[6], "max-nb-records 2");
  EXPECT_EQ(l[7], "datafiles 1");
  EXPECT_EQ(l[8], "this file");
  EXPECT_EQ(l[9], "recllen 16");
  EXPECT_EQ(l[10], "datafields 2");
  EXPECT_EQ(l[15], "25 Berlin      ");
}

// ---- Reading the written files back ------------------------------------------

namespace {

// An output cursor over a numeric AGE (width 3) and a categorical CITY
// (width 12) field.
struct RealFields {
  RealFields() : age("AGE", 3, KRO_FIELD_CONTINUOUS), city("CITY", 12, KRO_FIELD_CATEGORICAL) {
    age.allValuesValid = 0;
    city.allValuesValid = 0;
    list.addAsLast(&age);
    list.addAsLast(&city);
  }
  short put(KROFlatFileOutputCursor& c, double a, const char* cityName) {
    age.value = a;
    // The value stays -1 and only valid marks it as missing; the record then has three blanks for
    // the age.
    age.valid = a >= 0 ? 1 : 0;  // a negative age is missing
    city.setValue(cityName);
    return c.putRecord2();
  }
  KRONumericField age;
  KROCategoricalField city;
  KROArray<KROField*> list{nullptr, 2};
};

// The rows as readAll shows them, with "-" for the missing age. They must match the values and the
// order in putAll.
const std::vector<std::string> kWritten = {"25|Berlin", "-|Hamburg", "30|Paris", "41|Rome",
                                           "19|Madrid"};

// ASSERT_EQ needs a function that returns void. A failure leaves only this helper, and the calling
// test goes on.
void putAll(KROFlatFileOutputCursor& c, RealFields& f) {
  const double ages[] = {25, -1, 30, 41, 19};
  const char* cities[] = {"Berlin", "Hamburg", "Paris", "Rome", "Madrid"};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(f.put(c, ages[i], cities[i]), 0);
}

// A flat-file cursor built from the description at the offset that line 1
// of the output parameter file names.
std::unique_ptr<KROFlatFileDataCursor> readParameterFile(const std::string& path, short& rc) {
  std::ifstream in(path);
  long offset = -1;
  in >> offset;
  in.seekg(offset);
  EXPECT_STREQ(KROBuffer::nextToken(in), "datatype");
  EXPECT_STREQ(KROBuffer::nextToken(in), "ZUVFILE");
  return std::make_unique<KROFlatFileDataCursor>(rc, in, "BACK", KRO_CURSOR_MAIN, nullptr, 0);
}

}  // namespace

TEST(KROFlatFileOutputCursor, TheParameterFileReadsBackTheRecords) {
  KROTestMessages messages;
  Fixture f;
  RealFields r;
  auto c = makeCursor(f);
  ASSERT_EQ(c->initRecord(&r.list), 0);
  ASSERT_EQ(c->open(5), 0);
  putAll(*c, r);
  ASSERT_EQ(c->close(), 0);
  const std::string data = readFile(f.path("out"));
  EXPECT_EQ(data.substr(0, 32), "25 Berlin      \n   Hamburg     \n");
  const std::string par = readFile(f.path("out.par"));
  // The real numeric field adds "precision 3" to its line, which the small test field does not.
  EXPECT_NE(par.find("AGE\ncont single 1 1 3 precision 3\nCITY\ncat single 1 4 15\n"),
            std::string::npos)
      << par;

  short rc = -9;
  auto back = readParameterFile(f.path("out.par"), rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(back->open(), 0);
  EXPECT_EQ(back->getInputSize(), 5);
  EXPECT_EQ(readAll(*back), kWritten);
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROFlatFileOutputCursor, RecordsSplitOverFilesReadBackWhole) {
  KROTestMessages messages;
  Fixture f;
  RealFields r;
  const long saved = KROFlatFileOutputCursor::cvMaxDataFileBytes;
  // The limit is 32 bytes, exactly two records. A file may reach the limit but not pass it, so
  // five records give files of 2, 2 and 1.
  KROFlatFileOutputCursor::cvMaxDataFileBytes = 2 * 16;
  auto c = makeCursor(f);
  ASSERT_EQ(c->initRecord(&r.list), 0);
  ASSERT_EQ(c->open(5), 0);
  putAll(*c, r);
  ASSERT_EQ(c->close(), 0);
  KROFlatFileOutputCursor::cvMaxDataFileBytes = saved;
  EXPECT_EQ(c->dataFileCount, 3);
  EXPECT_EQ(readFile(f.path("out.1")), "30 Paris       \n41 Rome        \n");

  short rc = -9;
  auto back = readParameterFile(f.path("out.par"), rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(back->fileCount, 3);
  ASSERT_EQ(back->open(), 0);
  EXPECT_EQ(readAll(*back), kWritten);
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROFlatFileOutputCursor, TheEmbeddedDescriptionReadsBackItsRecords) {
  KROTestMessages messages;
  Fixture f;
  RealFields r;
  auto c = makeCursor(f, false);
  ASSERT_EQ(c->initRecord(&r.list), 0);
  ASSERT_EQ(c->open(5), 0);
  putAll(*c, r);
  ASSERT_EQ(c->close(), 0);

  // A section that starts at line 2 of its file holds the description and
  // then the records; its file offset counts from the section's start.
  const std::string file = f.path("sample");
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::trunc);
  out << "line 0\nline 1\n";
  ASSERT_EQ(c->writeOutParFile2(out, 1, 5, 2, 0), 0);
  out << readFile(f.path("out"));
  out.close();

  std::ifstream in(file);
  // Skipping the two lines brings the stream to the start of the section, where the description
  // begins.
  std::string skipped;
  std::getline(in, skipped);
  std::getline(in, skipped);
  EXPECT_STREQ(KROBuffer::nextToken(in), "datatype");
  EXPECT_STREQ(KROBuffer::nextToken(in), "ZUVFILE");
  short rc = -9;
  // The records lie in the same file as the description, so the cursor gets that file's path and
  // the section's start line. It adds the start to the offset it reads: 2 + 11 = 13.
  KROFlatFileDataCursor back(rc, in, "SAMPLE", KRO_CURSOR_MAIN, file.c_str(), 2);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(back.fileOffset, 2 + 7 + 2 * 2);
  EXPECT_EQ(back.maxRecords, 5);
  EXPECT_EQ(back.lineMode, 1);
  ASSERT_EQ(back.open(), 0);
  EXPECT_EQ(back.getInputSize(), 5);
  EXPECT_EQ(readAll(back), kWritten);
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

namespace {

// Groups every digit with ',' and writes ';' for the decimal point.
struct OddNumbers : std::numpunct<char> {
  char do_decimal_point() const override { return ';'; }
  char do_thousands_sep() const override { return ','; }
  // The string is one byte of value 1, a group size of one digit that repeats. Under this locale
  // 1500 would come out as "1,5,0,0".
  std::string do_grouping() const override { return "\1"; }
};

}  // namespace

TEST(KROFlatFileOutputCursor, TheDescriptionHasCNumbersWhateverTheStreamsLocale) {
  KROTestMessages messages;
  Fixture f;
  auto c = makeCursor(f, false);
  ASSERT_EQ(c->initRecord(&f.list), 0);
  ASSERT_EQ(c->open(2), 0);
  ASSERT_EQ(c->close(), 0);
  std::fstream out(f.path("desc"), std::ios::in | std::ios::out | std::ios::trunc);
  // The locale takes over the facet and deletes it with its last copy, so there is no delete here.
  const std::locale odd(std::locale::classic(), new OddNumbers);
  out.imbue(odd);
  ASSERT_EQ(c->writeOutParFile2(out, 1, 1500, 0, 0), 0);
  // The C numbers must not be bought by changing the caller's stream for good: its own locale is
  // back after the call.
  EXPECT_TRUE(out.getloc() == odd);
  out.close();
  const std::string text = readFile(f.path("desc"));
  // Nothing precedes the description here and the adjustment is 0, so the offset is just its 11
  // lines: seven general ones and two for each of the two fields.
  EXPECT_NE(text.find("file-offset 11 "), std::string::npos) << text;
  EXPECT_NE(text.find("max-nb-records 1500\n"), std::string::npos) << text;
  EXPECT_NE(text.find("recllen 16\n"), std::string::npos) << text;
}

TEST(KROFlatFileOutputCursor, ClusteringRecordKeepsCopiesOfTheFiveNames) {
  KROTestMessages messages;
  Fixture f;
  auto c = makeCursor(f, false);
  std::string cluster = "CLUSTER";
  EXPECT_EQ(c->initClusteringRecord(&f.list, cluster.c_str(), "SCORE", nullptr, "SCORE2", "CONF"),
            0);
  // Changes the caller's text after the call; a cursor that had kept only the pointer would not
  // still show "CLUSTER".
  cluster = "overwritten";
  EXPECT_STREQ(c->clusterFieldName, "CLUSTER");
  EXPECT_STREQ(c->scoreFieldName, "SCORE");
  EXPECT_EQ(c->secondClusterFieldName, nullptr);
  EXPECT_STREQ(c->secondScoreFieldName, "SCORE2");
  EXPECT_STREQ(c->confidenceFieldName, "CONF");
  EXPECT_EQ(c->fieldCount, 2);
  // A second call replaces the names; initRecord's refusal is passed on.
  KROArray<KROField*> empty(nullptr, 2);
  // The names are replaced although the call returns -2, and a null argument clears the earlier
  // name instead of leaving "SCORE" in place.
  EXPECT_EQ(c->initClusteringRecord(&empty, "C2", nullptr, "SC2", nullptr, nullptr), -2);
  EXPECT_STREQ(c->clusterFieldName, "C2");
  EXPECT_EQ(c->scoreFieldName, nullptr);
  EXPECT_STREQ(c->secondClusterFieldName, "SC2");
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), std::vector<long>{2037});
}
