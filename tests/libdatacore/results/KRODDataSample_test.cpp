// The data-sample result: sections appended to a result file (a new one,
// one with a header, one without a final line feed), the header's offsets
// line, captures split over several data files, the replacement that keeps
// the old file on every failure, and reading sections back as matrices.
#include "libdatacore/results/KRODDataSample.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROFlatFileOutputCursor.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROUAtomicFile.h"
#include "libdatacore/foundation/KROUFile.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

// A numeric AGE (width 3) and a categorical CITY (width 12).
struct Fields {
  Fields() : age("AGE", 3, KRO_FIELD_CONTINUOUS), city("CITY", 12, KRO_FIELD_CATEGORICAL) {
    age.allValuesValid = 0;
    city.allValuesValid = 0;
    // The list holds the addresses of this object's own members, so a Fields has to stay where it
    // was made; the helpers take it by reference.
    list.addAsLast(&age);
    list.addAsLast(&city);
  }
  // putRecord() takes no arguments and captures what the fields hold at that moment, so the values
  // are set before each call. The numeric field needs its valid flag set by hand.
  void set(double a, const char* c) {
    age.value = a;
    age.valid = 1;
    city.setValue(c);
  }
  KRONumericField age;
  KROCategoricalField city;
  KROArray<KROField*> list{nullptr, 2};
};

struct Row {
  double age;
  const char* city;
};

const std::vector<Row> kRows = {{25, "Berlin"}, {30, "Paris"}, {41, "Rome"}, {19, "Madrid"}};

// Captures the rows into a sample of the file; the code of close.
short capture(const std::string& file, const char* name, const std::vector<Row>& rows,
              Fields& f) {
  // A value that no call returns, so the check for 0 proves that the constructor set the code.
  short rc = -9;
  KRODDataSample sample(rc, name, file.c_str());
  EXPECT_EQ(rc, 0);
  const char* titles[] = {"  first title  ", "second"};
  KROArray<const char*> lines(nullptr, 2);
  for (const char* t : titles) lines.addAsLast(t);
  // The title is a message number with lines as its arguments: getTitle() puts them into the text
  // of that message. The blanks around the first line are there to show that title lines are not
  // trimmed.
  sample.setTitle(2124, &lines);
  EXPECT_EQ(sample.initialize(&f.list), 0);
  for (const Row& r : rows) {
    f.set(r.age, r.city);
    // putRecord() returns 1 for a captured record and 0 when the sample is not ready for one,
    // unlike the other calls, which use 0 for success and -2 for failure.
    EXPECT_EQ(sample.putRecord(), 1);
  }
  return sample.close();
}

// loadDataSamples() fills the list with samples that the caller has to delete; the array itself
// holds plain pointers.
struct Samples {
  ~Samples() {
    for (long i = 0; i < list.numberOfElements(); ++i) delete list.get(i);
  }
  KROArray<KRODDataSample*> list{nullptr, 2};
};

// The rows of a read sample through getTableAsMatrix.
std::vector<std::string> table(KRODDataSample& s) {
  // Categorical fields go to the text matrix and numeric ones to the other, so CITY and AGE make
  // one column each. Both matrices and each text in them belong to the caller. Indices count from
  // 0.
  KROMatrix0<char*>* texts = nullptr;
  KROMatrix0<double>* reals = nullptr;
  EXPECT_EQ(s.getTableAsMatrix(texts, reals), 0);
  std::vector<std::string> out;
  if (texts == nullptr || reals == nullptr) return out;
  EXPECT_EQ(texts->getNbColumns(), 1);
  EXPECT_EQ(reals->getNbColumns(), 1);
  for (long i = 0; i < texts->getNbRows(); ++i) {
    char* t = texts->getValue(i, 0);
    // Gives rows such as "25|Berlin": the age without decimals and the city without the blanks
    // that pad it to 12 characters in the file. expected() builds the same form from the input
    // rows.
    out.push_back(std::to_string(static_cast<int>(reals->getValue(i, 0))) + "|" +
                  (t != nullptr ? t : "-"));
    delete[] t;
  }
  delete texts;
  delete reals;
  return out;
}

std::vector<std::string> expected(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(std::to_string(static_cast<int>(r.age)) + "|" + r.city);
  return out;
}

class KRODDataSampleTest : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir.path() + "/" + name; }
  KROTestMessages messages;
  KROTestTempDir dir{"krosample"};
  Fields f;
};

}  // namespace

TEST_F(KRODDataSampleTest, ANewFileGetsTheHeaderAndTheSectionReadsBack) {
  const std::string file = path("new.res");
  ASSERT_EQ(capture(file, "  The sample  ", kRows, f), 0);
  const std::vector<std::string> l = lines(readFile(file));
  ASSERT_GE(l.size(), 12u);
  EXPECT_EQ(l[2].size(), 225u);
  // Offsets count lines from 0. The section starts behind the three header lines, so its offset is
  // 3, and a 0 ends the list.
  EXPECT_EQ(l[2].substr(0, 28), "KRO-DATA-SAMPLE-OFFSETS 3 0 ");
  EXPECT_EQ(l[3], "KRO-DATA-SAMPLE-RESULT 2.0");
  EXPECT_EQ(l[4], "  The sample  ");
  EXPECT_EQ(l[5], "2124");
  EXPECT_EQ(l[6], "2");
  EXPECT_EQ(l[9], "0");
  EXPECT_EQ(l[10], "0");
  EXPECT_EQ(l[11], "datatype ZUVFILE");
  // A record is 3 characters for AGE and 12 for CITY, both padded with blanks: "19 " and "Madrid"
  // with six blanks.
  EXPECT_EQ(l.back(), "19 Madrid      ");

  Samples s;
  ASSERT_EQ(KRODDataSample::loadDataSamples(file.c_str(), s.list), 0);
  ASSERT_EQ(s.list.numberOfElements(), 1);
  KRODDataSample& back = *s.list.get(0);
  EXPECT_STREQ(back.sampleName, "The sample");  // trimmed
  EXPECT_EQ(back.titleKind, 2124);
  ASSERT_NE(back.titleLines, nullptr);
  EXPECT_STREQ(back.titleLines->get(0), "  first title  ");  // kept as it is
  EXPECT_STREQ(back.titleLines->get(1), "second");
  EXPECT_EQ(back.chartingLines, nullptr);
  // This is the text of message 2124, chosen in capture(), with the first title line filled in. It
  // says nothing about the sample, which holds four records.
  EXPECT_EQ(std::string(back.getTitle()), "Data sample   first title   holds no record.");
  EXPECT_EQ(table(back), expected(kRows));
  EXPECT_EQ(table(back), expected(kRows));  // the cursor opens again
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST_F(KRODDataSampleTest, ASecondSampleAddsAnOffsetAndBothReadBack) {
  const std::string file = path("two.res");
  ASSERT_EQ(capture(file, "first", kRows, f), 0);
  const std::vector<std::string> one = lines(readFile(file));
  const std::vector<Row> two = {{7, "Oslo"}};
  ASSERT_EQ(capture(file, "second", two, f), 0);
  const std::string text = readFile(file);
  const std::vector<std::string> l = lines(text);
  EXPECT_EQ(l[2].size(), 225u);
  // The new section starts right behind the old text, so its offset equals the number of lines the
  // file had. It takes the place of the 0 that ended the list, and a new 0 follows.
  const std::string offsets = "KRO-DATA-SAMPLE-OFFSETS 3 " + std::to_string(one.size()) + " 0 ";
  EXPECT_EQ(l[2].substr(0, offsets.size()), offsets);
  // Everything after the offsets line stays as it was.
  for (size_t i = 3; i < one.size(); ++i) EXPECT_EQ(l[i], one[i]);

  Samples s;
  ASSERT_EQ(KRODDataSample::loadDataSamples(file.c_str(), s.list), 0);
  ASSERT_EQ(s.list.numberOfElements(), 2);
  EXPECT_EQ(table(*s.list.get(0)), expected(kRows));
  EXPECT_EQ(table(*s.list.get(1)), expected(two));
}

TEST_F(KRODDataSampleTest, AResultWithAHeaderAndNoFinalLineFeedKeepsItsText) {
  const std::string file = path("result.res");
  const std::string header =
      "KRO-RESULT-TYPE       20\n"
      "KRO-DATA-SAMPLE-OFFSET-BASE 2" + std::string(30, ' ') + "\n"
      "KRO-DATA-SAMPLE-OFFSETS 0" + std::string(200, ' ') + "\n";
  // Three lines, the last without a line feed. The section must not be glued to "last line", so
  // one line feed is added and the rest of the text stays as it is.
  const std::string body = "KRO-DESCR-STATS-QUANT-RESULTS 2.0\nsome text\nlast line";
  writeFile(file, header + body);
  ASSERT_EQ(capture(file, "s", kRows, f), 0);
  const std::string text = readFile(file);
  // The section begins on line 6: offset 6 - 2.
  EXPECT_EQ(text.substr(header.size() - 202, 3), "4 0");
  EXPECT_EQ(text.substr(header.size(), body.size() + 1), body + "\n");
  EXPECT_EQ(lines(text)[6], "KRO-DATA-SAMPLE-RESULT 2.0");

  Samples s;
  ASSERT_EQ(KRODDataSample::loadDataSamples(file.c_str(), s.list), 0);
  ASSERT_EQ(s.list.numberOfElements(), 1);
  EXPECT_EQ(table(*s.list.get(0)), expected(kRows));
}

TEST_F(KRODDataSampleTest, ACaptureSplitOverDataFilesReadsBackWhole) {
  const std::string file = path("split.res");
  const long saved = KROFlatFileOutputCursor::cvMaxDataFileBytes;
  // A record takes 15 characters and a line feed, so 16 bytes are full after one. The limit is
  // shared by all cursors, hence the value saved above.
  KROFlatFileOutputCursor::cvMaxDataFileBytes = 16;  // one record per data file
  short rc = -9;
  std::vector<std::string> rollOver;
  {
    KRODDataSample sample(rc, "split", file.c_str());
    ASSERT_EQ(sample.initialize(&f.list), 0);
    for (const Row& r : kRows) {
      f.set(r.age, r.city);
      ASSERT_EQ(sample.putRecord(), 1);
    }
    const KROArray<char*>* names = sample.outputCursor->getDataFileNames();
    // A new file is begun as soon as one is full, so the last one is empty.
    ASSERT_EQ(names->numberOfElements(), 5);
    // The names are copied into strings before close(), since they belong to the cursor. Entry 0
    // is left out: only the four files begun later are checked for removal.
    for (long i = 1; i < 5; ++i) rollOver.push_back(names->get(i));
    rc = sample.close();
    // Put back ahead of the assertion, which leaves the test when it fails.
    KROFlatFileOutputCursor::cvMaxDataFileBytes = saved;
    ASSERT_EQ(rc, 0);
    for (const std::string& name : rollOver) EXPECT_FALSE(KROUFile::exists(name.c_str())) << name;
  }
  const std::string text = readFile(file);
  // close() has gathered the records of all data files into the result file, so the section names
  // just one.
  EXPECT_NE(text.find("datafiles 1\nthis file\n"), std::string::npos);
  Samples s;
  ASSERT_EQ(KRODDataSample::loadDataSamples(file.c_str(), s.list), 0);
  ASSERT_EQ(s.list.numberOfElements(), 1);
  EXPECT_EQ(table(*s.list.get(0)), expected(kRows));
}

namespace {
// Makes the stream look as it does after a failed write. KROUAtomicFile calls it through the hook
// pcvBeforeCommit, before the new file takes the place of the old one.
void failTheWrite(std::fstream& out) { out.setstate(std::ios::badbit); }
}  // namespace

TEST_F(KRODDataSampleTest, AFailedCloseLeavesTheFileAsItWas) {
  const std::string file = path("kept.res");
  ASSERT_EQ(capture(file, "first", kRows, f), 0);
  const std::string before = readFile(file);

  KROUAtomicFile::pcvBeforeCommit = failTheWrite;
  const short rc = capture(file, "second", kRows, f);
  // The hook is static and would make each later capture fail too, so it is removed before
  // anything is checked.
  KROUAtomicFile::pcvBeforeCommit = nullptr;
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(KROTestMessages::count(messages.take(), 2023), 1);
  EXPECT_EQ(readFile(file), before);

  // An offsets line without room for another offset: 2181.
  const std::string full =
      "KRO-RESULT-TYPE       20\n"
      "KRO-DATA-SAMPLE-OFFSET-BASE 0" + std::string(30, ' ') + "\n"
      "KRO-DATA-SAMPLE-OFFSETS 0 \n"
      "text\n";
  writeFile(file, full);
  EXPECT_EQ(capture(file, "third", kRows, f), -2);
  EXPECT_EQ(KROTestMessages::count(messages.take(), 2181), 1);
  EXPECT_EQ(readFile(file), full);

  // A file that is no result file: the header reader's 2001.
  writeFile(file, "plain text\n");
  EXPECT_EQ(capture(file, "fourth", kRows, f), -2);
  EXPECT_EQ(readFile(file), "plain text\n");
}

TEST_F(KRODDataSampleTest, CallsOutOfOrderAndSamplesWithoutRecords) {
  const std::string file = path("order.res");
  short rc = -9;
  KRODDataSample none(rc, "n", nullptr);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(none.initialize(&f.list), -2);
  KRODDataSample sample(rc, "s", file.c_str());
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(sample.putRecord(), 0);
  EXPECT_EQ(sample.close(), -2);
  KROMatrix0<char*>* texts = nullptr;
  KROMatrix0<double>* reals = nullptr;
  EXPECT_EQ(sample.getTableAsMatrix(texts, reals), -2);
  EXPECT_EQ(sample.getNumericFields(), nullptr);
  // Six calls fail but only four messages appear, so some of them tell their failure by the return
  // value alone.
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), (std::vector<long>{2024, 2024, 2180, 2123}));
  EXPECT_FALSE(KROUFile::exists(file.c_str()));

  // The failed calls have not spoiled the sample: it can still be initialized. Closing it without
  // a record writes a section that loads, and only the request for its table fails.
  ASSERT_EQ(sample.initialize(&f.list), 0);
  ASSERT_EQ(sample.close(), 0);
  Samples s;
  ASSERT_EQ(KRODDataSample::loadDataSamples(file.c_str(), s.list), 0);
  ASSERT_EQ(s.list.numberOfElements(), 1);
  EXPECT_EQ(s.list.get(0)->getTableAsMatrix(texts, reals), -2);
  EXPECT_EQ(texts, nullptr);
  EXPECT_EQ(KROTestMessages::count(messages.take(), 2124), 1);
}

TEST_F(KRODDataSampleTest, SectionsAreReadFromTheResultFileOnly) {
  const std::string file = path("read.res");
  ASSERT_EQ(capture(file, "s", kRows, f), 0);
  std::string text = readFile(file);
  // A section naming another data file is still read from this file.
  const std::string other = path("other.dat");
  // The row has the widths of the real records, so a reader that opened this file would return
  // "99|Elsewhere" instead of failing, and the comparison below would show it.
  writeFile(other, "99 Elsewhere   \n");
  const size_t at = text.find("this file\n");
  ASSERT_NE(at, std::string::npos);
  // Replaces the nine characters of "this file" and leaves the line feed that was part of the
  // search.
  text.replace(at, 9, other);
  writeFile(file, text);
  {
    Samples s;
    ASSERT_EQ(KRODDataSample::loadDataSamples(file.c_str(), s.list), 0);
    EXPECT_EQ(table(*s.list.get(0)), expected(kRows));
  }

  std::ifstream in(file);
  short rc = -9;
  KRODDataSample noFile(rc, in, 3, 0, "");
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(noFile.readerCursor, nullptr);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), (std::vector<long>{2024}));

  struct Case {
    const char* what;
    std::string text;
    long message;
  };
  const size_t section = text.find("KRO-DATA-SAMPLE-RESULT");
  const size_t description = text.find("datatype");
  // The three header lines, whose offset 3 now points just behind them. Cases add a damaged
  // section there, add nothing, which gives 2001, or change the offset to 9, a line the file does
  // not have, which gives 2038.
  const std::string head = text.substr(0, section);
  const std::vector<Case> cases = {
      {"another keyword", head + "KRO-OTHER-RESULT 2.0\n", 2001},
      {"another version", head + "KRO-DATA-SAMPLE-RESULT 1.0\n", 2001},
      {"no title count", head + "KRO-DATA-SAMPLE-RESULT 2.0\nname\n5\n", 2038},
      {"a negative count", head + "KRO-DATA-SAMPLE-RESULT 2.0\nname\n5\n-1\n", 2038},
      {"title lines missing", head + "KRO-DATA-SAMPLE-RESULT 2.0\nname\n5\n3\none\n", 2038},
      {"no description", text.substr(0, description), 2001},
      {"the section begins at the end", head, 2001},
      {"the section's line is past the end", std::string(head).replace(head.find(" 3 0"), 4, " 9 0"),
       2038},
  };
  for (const Case& c : cases) {
    writeFile(file, c.text);
    Samples s;
    EXPECT_EQ(KRODDataSample::loadDataSamples(file.c_str(), s.list), -2) << c.what;
    EXPECT_EQ(s.list.numberOfElements(), 0) << c.what;
    const std::vector<long> n = KROTestMessages::numbers(messages.take());
    // Searches for the number instead of comparing the whole list, as a failure may be reported by
    // more than one message.
    EXPECT_NE(std::find(n.begin(), n.end(), c.message), n.end()) << c.what;
  }
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C");
}

TEST_F(KRODDataSampleTest, ChartingInfoAndTitlesAreCopies) {
  short rc = -9;
  KRODDataSample sample(rc, "s", path("c.res").c_str());
  KROArray<const char*> lines(nullptr, 2);
  lines.addAsLast("a");
  lines.addAsLast(" b ");
  lines.addAsLast("c");
  sample.setChartingInfo(4, &lines);
  KRO_ChartingType type = 0;
  const KROArray<char*>* got = nullptr;
  sample.getChartingInfo(type, got);
  EXPECT_EQ(type, 4);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got->get(1), " b ");
  // Null lines remove the earlier ones. The next call sets got to null, which matters because
  // until then it points to lines of the first call.
  sample.setChartingInfo(5, nullptr);
  sample.getChartingInfo(type, got);
  EXPECT_EQ(got, nullptr);
  // Three lines: three arguments and null for the others.
  sample.setTitle(2181, &lines);
  EXPECT_EQ(std::string(sample.getTitle()),
            "Data sample a: the offsets line of result file  b  has no room for another offset.");
}
