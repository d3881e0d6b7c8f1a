// The legacy common header of result files (written, read, checked, typed),
// the rest text and embedded data with the in-place header rewrite, and the
// PMML Header and attribute readers of the result base.
#include "libdatacore/results/KRODResult.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/foundation/KROUFile.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "tests/libdatacore/foundation/KRODOMTestFixture.h"
#include "tests/support/KROTestFiles.h"

namespace {

// Fills up with blanks but never cuts, so a text already at or over the width comes back
// unchanged.
std::string pad(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// A header as this system writes it, with the given base and offsets text
// ("45 80 0").
std::string header(long type, long base, const std::string& offsets) {
  // The fixed widths let a header be overwritten in place with another base or other offsets.
  // After the keywords and their blanks, the second line has 59 - 28 = 31 characters for the base
  // and the third 225 - 24 = 201 for the offsets. The first line is not padded, as its type stays
  // the same in a rewrite.
  return "KRO-RESULT-TYPE       " + std::to_string(type) + "\n" +
         pad("KRO-DATA-SAMPLE-OFFSET-BASE " + std::to_string(base), 59) + "\n" +
         pad("KRO-DATA-SAMPLE-OFFSETS " + offsets, 225) + "\n";
}

// Lines from..to-1 as "L<n>", each with its line feed; line 45 and line 80
// of a file start data-sample sections.
std::string body(long from, long to) {
  std::string text;
  for (long n = from; n < to; ++n)
    text += (n == 45 || n == 80) ? "KRO-DATA-SAMPLE-RESULT 2.0 L" + std::to_string(n) + "\n"
                                 : "L" + std::to_string(n) + "\n";
  return text;
}

// The text of lines from..to-1 of text.
std::string linesOf(const std::string& text, long from, long to) {
  // Lines count from 0, as KROUFile::tellgLine does. A range that reaches beyond the last line is
  // cut there.
  std::vector<std::string> all = lines(text);
  std::string out;
  for (long n = from; n < to && n < static_cast<long>(all.size()); ++n) out += all[n] + "\n";
  return out;
}

// Reads lines until the stream stands at line n (a result section ending
// there).
void readSectionUpTo(std::istream& in, long n) {
  std::string line;
  // The position is asked before each read, so the stream stops right at the start of line n and
  // nothing is read if it is already there or further on. A failed getline ends the loop on a
  // stream that is too short.
  while (KROUFile::tellgLine(in) < n && std::getline(in, line)) {
  }
}

// Adds nothing to the base fixture, which supplies messages(); it only groups these tests under
// their own name.
class KRODResultTest : public KRODOMTestFixture {};

// Writes a header for a result without offsets and reads it back, then lets the rest and data
// loaders run to the end of the stream in the order a reader uses them.
TEST_F(KRODResultTest, WrittenHeaderHasFixedWidthsAndReadsBack) {
  KRODResult written(10);
  std::stringstream file;
  written.writeCommonHeader(file);
  file << "KRO-CLUSTERING-RESULTS 6.2\nend\n";
  // Set by writing, since a written header has an offset-base line.
  EXPECT_EQ(written.hasOffsetBase, 1);
  const std::string text = file.str();
  EXPECT_EQ(text, header(10, 0, "0") + "KRO-CLUSTERING-RESULTS 6.2\nend\n");
  std::vector<std::string> l = lines(text);
  EXPECT_EQ(l[0], "KRO-RESULT-TYPE       10");
  EXPECT_EQ(l[1].size(), 59u);
  EXPECT_EQ(l[2].size(), 225u);

  KRODResult read;
  std::istringstream in(text);
  ASSERT_EQ(read.readCommonHeader(in), 0);
  EXPECT_EQ(read.resultType, 10);
  EXPECT_EQ(read.offsetBase, 0);
  EXPECT_EQ(read.hasOffsetBase, 1);
  ASSERT_NE(read.offsets, nullptr);
  // The 0 on the offsets line ends the list and is not an element, so "0" alone gives an array
  // that exists but is empty.
  EXPECT_EQ(read.offsets->numberOfElements(), 0);
  EXPECT_STREQ(read.headerLine1, l[0].c_str());
  EXPECT_STREQ(read.headerLine2, l[1].c_str());  // trailing blanks kept
  EXPECT_STREQ(read.headerLine3, l[2].c_str());
  // All three lines are consumed with their line feeds, so the next reader starts on the result's
  // own first line.
  EXPECT_EQ(KROUFile::tellgLine(in), 3);

  // With no offset to mark a data section, everything up to the end counts as rest text, and the
  // following loadEmbeddedData finds nothing.
  read.loadResultRest(in);
  ASSERT_NE(read.restText, nullptr);
  EXPECT_STREQ(read.restText, "KRO-CLUSTERING-RESULTS 6.2\nend\n");
  read.loadEmbeddedData(in);
  EXPECT_EQ(read.embeddedData, nullptr);
  EXPECT_EQ(messages(), "");
}

TEST_F(KRODResultTest, OffsetBaseLine) {
  std::ostringstream out;
  KRODResult::writeOffsetBase(out, 1234);
  // Keyword, blank and "1234" take 32 characters, and 27 blanks fill the line to 59. A minus sign
  // counts towards the same width.
  EXPECT_EQ(out.str(), "KRO-DATA-SAMPLE-OFFSET-BASE 1234" + std::string(27, ' ') + "\n");
  std::ostringstream negative;
  KRODResult::writeOffsetBase(negative, -27);
  EXPECT_EQ(negative.str(), pad("KRO-DATA-SAMPLE-OFFSET-BASE -27", 59) + "\n");
}

TEST_F(KRODResultTest, HeaderWithoutOffsetBaseLine) {
  std::istringstream in("KRO-RESULT-TYPE 13\nKRO-DATA-SAMPLE-OFFSETS 4 0\nL2\nL3\nL4\nL5\n");
  KRODResult r;
  ASSERT_EQ(r.readCommonHeader(in), 0);
  EXPECT_EQ(r.resultType, 13);
  EXPECT_EQ(r.offsetBase, 0);
  EXPECT_EQ(r.hasOffsetBase, 0);
  EXPECT_EQ(r.headerLine2, nullptr);
  EXPECT_STREQ(r.headerLine3, "KRO-DATA-SAMPLE-OFFSETS 4 0");
  EXPECT_EQ(r.offsets->numberOfElements(), 1);
  EXPECT_EQ(KROUFile::tellgLine(in), 2);
  r.loadResultRest(in);
  EXPECT_STREQ(r.restText, "L2\nL3\n");
  r.loadEmbeddedData(in);
  EXPECT_STREQ(r.embeddedData, "L4\nL5\n");

  // Saved again, the header gets its offset-base line.
  KROTestTempDir dir("kroresult_");
  const std::string path = dir.path() + "/saved.res";
  {
    // Saving embedded data goes back to the header in the same stream, which needs both reading
    // and writing; trunc is what creates the file. The block closes the stream, so that readFile
    // sees all of it.
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::trunc);
    r.writeCommonHeader(out);
    out << "S\n";
    r.saveResultRest(out);
    EXPECT_EQ(r.saveEmbeddedData(out), 0);
  }
  EXPECT_EQ(readFile(path), header(13, 2, "4 0") + "S\nL2\nL3\nL4\nL5\n");
}

// Offsets 45 and 80 (and 0) after a section that ends at line 40.
TEST_F(KRODResultTest, RestTextAndEmbeddedDataByOffsets) {
  // The data starts at base plus first offset, and what lies between the current line and that
  // start is rest text.
  struct Case {
    long base;
    const char* offsets;
    long restFrom, restTo;  // restTo == restFrom: no rest text
    long dataFrom;
  };
  const Case cases[] = {
      {0, "45 80 0", 40, 45, 45},
      {10, "45 80 0", 40, 55, 55},
      {0, "30 0", 40, 40, 30},   // target before the current line
      {0, "40 0", 40, 40, 40},   // target at the current line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.base) + " / " + c.offsets);
    const std::string text = header(13, c.base, c.offsets) + body(3, 100);
    std::istringstream in(text);
    KRODResult r;
    ASSERT_EQ(r.readCommonHeader(in), 0);
    EXPECT_EQ(r.offsetBase, c.base);
    readSectionUpTo(in, 40);
    r.loadResultRest(in);
    if (c.restTo == c.restFrom) {
      EXPECT_EQ(r.restText, nullptr);
    } else {
      ASSERT_NE(r.restText, nullptr);
      EXPECT_EQ(std::string(r.restText), linesOf(text, c.restFrom, c.restTo));
    }
    r.loadEmbeddedData(in);
    ASSERT_NE(r.embeddedData, nullptr);
    EXPECT_EQ(std::string(r.embeddedData), linesOf(text, c.dataFrom, 100));
    // The stream has been read to its end without being left in a failed state.
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.fail());
  }
  EXPECT_EQ(messages(), "");
}

TEST_F(KRODResultTest, EmbeddedDataOfALineBeyondTheEndIsNothing) {
  std::istringstream in(header(13, 0, "500 0") + body(3, 10));
  KRODResult r;
  ASSERT_EQ(r.readCommonHeader(in), 0);
  r.loadEmbeddedData(in);
  EXPECT_EQ(r.embeddedData, nullptr);
}

// Base and offset from the file whose sum is beyond the range of long: the
// section lies past the end, so the rest is all and nothing is embedded.
TEST_F(KRODResultTest, SectionLineBeyondTheRangeOfLongIsPastTheEnd) {
  // With a 64-bit long the base itself still fits, but adding 45 goes 38 beyond the maximum. A
  // wrapped sum would be negative and look like a line before the current one, which would leave
  // the rest text empty.
  std::istringstream in("KRO-RESULT-TYPE 13\nKRO-DATA-SAMPLE-OFFSET-BASE 9223372036854775800\n"
                        "KRO-DATA-SAMPLE-OFFSETS 45 0\nL3\nL4\n");
  KRODResult r;
  ASSERT_EQ(r.readCommonHeader(in), 0);
  r.loadResultRest(in);
  EXPECT_STREQ(r.restText, "L3\nL4\n");
  r.loadEmbeddedData(in);
  EXPECT_EQ(r.embeddedData, nullptr);
}

// A result read from a file with two data-sample sections is saved with a
// shorter section: the header is rewritten in place so that base + 45 is
// again the first section's line; no byte after the header moves.
TEST_F(KRODResultTest, SaveEmbeddedDataRewritesTheHeaderInPlace) {
  const std::string source = header(13, 0, "45 80 0") + body(3, 100);
  std::istringstream in(source);
  KRODResult r;
  ASSERT_EQ(r.readCommonHeader(in), 0);
  readSectionUpTo(in, 40);
  r.loadResultRest(in);
  r.loadEmbeddedData(in);
  ASSERT_NE(r.embeddedData, nullptr);

  KROTestTempDir dir("kroresult_");
  const std::string path = dir.path() + "/saved.res";
  std::fstream out(path, std::ios::in | std::ios::out | std::ios::trunc);
  // Header, section, rest and data must be written in this order, because saveEmbeddedData derives
  // the new base from the line at which the data begins.
  r.writeCommonHeader(out);
  for (int i = 0; i < 10; ++i) out << "S" << i << "\n";
  r.saveResultRest(out);
  // readFile opens the file on its own, so buffered text has to reach it first.
  out.flush();
  const std::string before = readFile(path);
  ASSERT_EQ(r.saveEmbeddedData(out), 0);
  out.close();
  const std::string after = readFile(path);

  // Lines 0-2 header, 3-12 section, 13-17 rest: the data begins at line 18.
  const std::string expectedHeader = header(13, 18 - 45, "45 80 0");
  // Guards the comparisons below: they cut the file at the header's size, which must not depend on
  // base or offsets.
  ASSERT_EQ(expectedHeader.size(), header(13, 0, "0").size());
  EXPECT_EQ(after.substr(0, expectedHeader.size()), expectedHeader);
  // The section and the rest must be byte for byte as they were before the data was saved.
  EXPECT_EQ(after.substr(expectedHeader.size(), before.size() - expectedHeader.size()),
            before.substr(expectedHeader.size()));
  EXPECT_EQ(after.substr(before.size()), std::string(r.embeddedData));
  std::vector<std::string> l = lines(after);
  EXPECT_EQ(l[18], "KRO-DATA-SAMPLE-RESULT 2.0 L45");
  // One base serves both sections because their distance has not changed: -27 + 80 = 53, which is
  // also 18 + 35.
  EXPECT_EQ(l[18 + 80 - 45], "KRO-DATA-SAMPLE-RESULT 2.0 L80");

  // Read back, the offsets lead to the same sections.
  std::istringstream again(after);
  KRODResult back;
  ASSERT_EQ(back.readCommonHeader(again), 0);
  EXPECT_EQ(back.offsetBase + back.offsets->get(0), 18);
  EXPECT_EQ(back.offsets->numberOfElements(), 2);
  readSectionUpTo(again, 13);
  back.loadResultRest(again);
  EXPECT_STREQ(back.restText, r.restText);
  back.loadEmbeddedData(again);
  EXPECT_STREQ(back.embeddedData, r.embeddedData);
  EXPECT_EQ(messages(), "");
}

// The 30 offsets need about 240 characters, more than the 201 the third header line has for them.
TEST_F(KRODResultTest, OffsetsThatDoNotFitRewriteNothing) {
  KRODResult r(13);
  r.resultFileName = kroNewStr("wide.res");
  r.offsets = new KROArray<long>(0, 2);
  for (int i = 0; i < 30; ++i) r.offsets->addAsLast(1000000 + i);  // 30 x 8 characters
  r.embeddedData = kroNewStr("KRO-DATA-SAMPLE-RESULT 2.0\n");

  KROTestTempDir dir("kroresult_");
  const std::string path = dir.path() + "/wide.res";
  std::fstream out(path, std::ios::in | std::ios::out | std::ios::trunc);
  r.writeCommonHeader(out);
  out << "S\n";
  out.flush();
  // Taken after the flush and before the attempt, so that it shows whether the failed save touched
  // the file.
  const std::string before = readFile(path);
  EXPECT_EQ(r.saveEmbeddedData(out), -2);
  out.close();
  // Neither the header nor the end of the file has changed, so the embedded data is not appended
  // either when its offsets cannot be recorded.
  EXPECT_EQ(readFile(path), before);
  std::string m = messages();
  EXPECT_NE(m.find("2224"), std::string::npos) << m;
  EXPECT_NE(m.find("wide.res"), std::string::npos) << m;
}

TEST_F(KRODResultTest, SaveEmbeddedDataWithoutOffsetsAppends) {
  KRODResult r(13);
  std::fstream failed;  // never opened
  // The stream's state does not matter as long as there is no data to write. Once there is, the
  // same stream gives -2 and message 2023.
  EXPECT_EQ(r.saveEmbeddedData(failed), 0);  // nothing to save
  r.embeddedData = kroNewStr("DATA\n");
  EXPECT_EQ(r.saveEmbeddedData(failed), -2);
  EXPECT_NE(messages().find("2023"), std::string::npos);

  KROTestTempDir dir("kroresult_");
  const std::string path = dir.path() + "/plain.res";
  {
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::trunc);
    out << "TEXT\n";
    // With no offsets there is no header entry to correct, so the data simply goes to the end,
    // even in a file that has no header at all.
    EXPECT_EQ(r.saveEmbeddedData(out), 0);
  }
  EXPECT_EQ(readFile(path), "TEXT\nDATA\n");
}

// The kept header lines must start where the stream stood at the call, not at the start of the
// stream.
TEST_F(KRODResultTest, HeaderInsideALargerStreamKeepsItsOwnLines) {
  const std::string head = header(13, 5, "7 0");
  const std::string text = "OUTER-RESULT 1\nOUTER LINE\n" + head + "KRO-CLUSTERING-RESULTS 6.2\n";
  std::istringstream in(text);
  std::string skipped;
  std::getline(in, skipped);
  std::getline(in, skipped);
  KRODResult r;
  ASSERT_EQ(r.readCommonHeader(in), 0);
  std::vector<std::string> l = lines(head);
  EXPECT_STREQ(r.headerLine1, l[0].c_str());
  EXPECT_STREQ(r.headerLine2, l[1].c_str());
  EXPECT_STREQ(r.headerLine3, l[2].c_str());
  // The base is kept as written and is not adjusted for the two outer lines.
  EXPECT_EQ(r.offsetBase, 5);
  // Line numbers, by contrast, count from the start of the whole stream: two outer lines and three
  // header lines.
  EXPECT_EQ(KROUFile::tellgLine(in), 5);
  EXPECT_EQ(KROBuffer::checkToken(in, "KRO-CLUSTERING-RESULTS", -2), 1);
}

// Covers line ends and lengths that differ from what writeCommonHeader produces.
TEST_F(KRODResultTest, CarriageReturnsAndLongLines) {
  // CR LF line ends read like LF ones.
  std::istringstream crlf(
      "KRO-RESULT-TYPE       13\r\nKRO-DATA-SAMPLE-OFFSET-BASE 2   \r\n"
      "KRO-DATA-SAMPLE-OFFSETS 9 0  \r\nKRO-CLUSTERING-RESULTS\r\n");
  KRODResult r;
  ASSERT_EQ(r.readCommonHeader(crlf), 0);
  // The carriage return is dropped from the kept lines, but blanks before it stay, as the next two
  // checks show.
  EXPECT_STREQ(r.headerLine1, "KRO-RESULT-TYPE       13");
  EXPECT_STREQ(r.headerLine2, "KRO-DATA-SAMPLE-OFFSET-BASE 2   ");
  EXPECT_STREQ(r.headerLine3, "KRO-DATA-SAMPLE-OFFSETS 9 0  ");
  EXPECT_EQ(r.offsetBase, 2);
  EXPECT_EQ(r.offsets->get(0), 9);
  EXPECT_EQ(KROBuffer::checkToken(crlf, "KRO-CLUSTERING-RESULTS", -2), 1);

  // Text far behind the values of a line is skipped with the whole line,
  // never read as the next tokens.
  const std::string decoy = "KRO-DATA-SAMPLE-OFFSETS 99 0";
  std::istringstream longLines("KRO-RESULT-TYPE 13" + std::string(150, ' ') + decoy + "\n" +
                               "KRO-DATA-SAMPLE-OFFSET-BASE 0" + std::string(150, ' ') + "7\n" +
                               "KRO-DATA-SAMPLE-OFFSETS 5 0" + std::string(400, ' ') + decoy +
                               "\nKRO-CLUSTERING-RESULTS\n");
  // These lines are far longer than the written widths of 59 and 225, so the reader has to go on
  // to the line feed and cannot skip a fixed number of characters. Otherwise the 99 or the 7 could
  // end up as a value.
  KRODResult l;
  ASSERT_EQ(l.readCommonHeader(longLines), 0);
  EXPECT_EQ(l.offsetBase, 0);
  ASSERT_EQ(l.offsets->numberOfElements(), 1);
  EXPECT_EQ(l.offsets->get(0), 5);
  EXPECT_EQ(KROBuffer::checkToken(longLines, "KRO-CLUSTERING-RESULTS", -2), 1);
  EXPECT_EQ(messages(), "");
}

// The report names the text found and the text expected. When the ending 0 is absent, reading goes
// on across the line feed, so the next line's keyword is reported as found; at the end of the
// stream the found text is empty.
TEST_F(KRODResultTest, BrokenHeadersGiveError2001) {
  struct Case {
    const char* text;
    const char* found;     // the text reported as found
    const char* expected;  // the text reported as expected
  };
  const Case cases[] = {
      {"KRO-RESULTTYPE 13\nKRO-DATA-SAMPLE-OFFSETS 0\n", "KRO-RESULTTYPE", "KRO-RESULT-TYPE"},
      {"KRO-RESULT-TYPE 13\nKRO-DATA-SAMPLE-OFFSET-BASE 0\nKRO-CLUSTERING-RESULTS\n",
       "KRO-CLUSTERING-RESULTS", "KRO-DATA-SAMPLE-OFFSETS"},
      // An offsets line without its ending 0.
      {"KRO-RESULT-TYPE 13\nKRO-DATA-SAMPLE-OFFSETS 45 80\nKRO-CLUSTERING-RESULTS 6.2\n",
       "KRO-CLUSTERING-RESULTS", "0"},
      {"KRO-RESULT-TYPE 13\nKRO-DATA-SAMPLE-OFFSETS 45 x7 0\n", "x7", "0"},
      {"KRO-RESULT-TYPE 13\nKRO-DATA-SAMPLE-OFFSETS 45", "", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // messages() still holds the text of earlier rows, so the checks look only at what is added
    // after this mark.
    const size_t mark = messages().size();
    // The buffer flag is static and shared by all token readers. A token left over from the
    // previous row's failure would otherwise be taken as the first one of this header.
    KROBuffer::cvTokenInAuxBuffer = 0;
    std::istringstream in(c.text);
    KRODResult r;
    EXPECT_EQ(r.readCommonHeader(in), -2);
    // Nothing of a broken header is kept, even where its first line was in order.
    EXPECT_EQ(r.headerLine1, nullptr);
    std::string m = messages().substr(mark);
    EXPECT_NE(m.find("2001"), std::string::npos) << m;
    EXPECT_NE(m.find(std::string("Found ") + c.found + " where the keyword " + c.expected),
              std::string::npos)
        << m;
    std::istringstream again(c.text);
    KROBuffer::cvTokenInAuxBuffer = 0;
    // Only the rows with a wrong keyword are put to checkCommonHeader; for the rows about the
    // ending 0 nothing is asserted about it.
    if (std::string(c.expected) != "0") {
      EXPECT_EQ(KRODResult::checkCommonHeader(again), -2);
    }
  }
}

// Headers with and without the offset-base line are both passed over completely, so that the
// keyword after them is the next token.
TEST_F(KRODResultTest, CheckCommonHeaderSkipsAHeader) {
  for (const std::string& head :
       {header(13, 0, "45 0"), std::string("KRO-RESULT-TYPE 4\nKRO-DATA-SAMPLE-OFFSETS 0\n")}) {
    std::istringstream in(head + "KRO-CLASSIFICATION-RESULTS 6.1\n");
    // The check has to ignore this flag. If it took up the old token, the comparison with
    // KRO-RESULT-TYPE would fail on a header that is in order.
    KROBuffer::cvTokenInAuxBuffer = 1;  // a stale token from an earlier reader
    EXPECT_EQ(KRODResult::checkCommonHeader(in), 0);
    EXPECT_EQ(KROBuffer::checkToken(in, "KRO-CLASSIFICATION-RESULTS", -2), 1);
  }
}

// The header gives its number and the title line gives 24, although no type is written there. A
// type that is no number, an XML document, unknown text and an empty stream all give 0.
TEST_F(KRODResultTest, ResultTypeOfAFile) {
  struct Case {
    std::string text;
    KRO_ResultType type;
  };
  const Case cases[] = {
      {header(13, 0, "0") + "KRO-CLUSTERING-RESULTS\n", 13},
      {"  KRO-RESULT-TYPE 7\n", 7},
      {"KRO-RESULT-TYPE abc\n", 0},
      {"STAT Statistic result,string,STAT Linear regression result\n3\n", 24},
      {"<?xml version=\"1.0\" ?>\n<PMML version=\"1.1\"/>\n", 0},
      {"something else\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    EXPECT_EQ(KRODResult::getResultType(in), c.type);
    // No token may stay behind in the shared buffer, or the next reader would begin with it and
    // not with its own stream.
    EXPECT_EQ(KROBuffer::cvTokenInAuxBuffer, 0);
  }
  // Type 0 is an answer and not an error, so even unknown text reports nothing.
  EXPECT_EQ(messages(), "");
}

TEST_F(KRODResultTest, PMMLHeaderAndDeclaration) {
  KRODResult r;
  std::ostringstream out;
  {
    // The inner block ends the XML stream's life before the text in out is compared.
    KROUXMLostream xml(out);
    r.writeCommonXMLHeader(xml, 13);
    xml.startElem("PMML");
    r.writePMMLHeader(xml);
    // Returns success and writes nothing, as the expected text goes straight from the Header to
    // the closing tag.
    EXPECT_EQ(r.writePMMLFooterExtensions(xml), 0);
    xml.endElem("PMML");
  }
  EXPECT_EQ(out.str(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
            "<PMML>\n"
            "<Header copyright=\"Copyright (c) Velquist. All rights reserved.\">"
            "<Application name=\"Zendral Sorvane Scoring\" version=\"7.1\"/></Header>\n"
            "</PMML>\n");
}

// Sets the readers that fall back to null or zero against those that take a default, then goes
// through the child arrays in document order.
TEST_F(KRODResultTest, AttributeAndArrayReaders) {
  const std::string xml =
      "<M s=\"text\" e=\"\" i=\"42\" r=\"2.5\" bad=\"x\">"
      "<Array n=\"3\" type=\"int\">1 2 3</Array>"
      "<Array n=\"2\" type=\"real\">0.5 -1e3</Array>"
      "<Array n=\"2\" type=\"int\">1 x</Array>"
      "<Array n=\"2\" type=\"string\">\"a b\" c</Array></M>";
  // Holds a pointer to the bytes of xml, which therefore has to stay unchanged while it is being
  // parsed.
  KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                  static_cast<unsigned int>(xml.size()), "m.xml"};
  KROLangContext context;
  KRODOMDocument doc;
  ASSERT_EQ(KRODOMDocument::parseDocument(mem, 0, &context, doc), 0);
  DOM_Element m = doc.getDOMDocumentElement();
  KRODResult r;

  char* s = r.xmlGetnewStringAttrValue(doc, m, "s");
  EXPECT_STREQ(s, "text");
  delete[] s;
  // An attribute that is present but empty gives an allocated empty string, while an absent one
  // gives null, so callers can tell the two apart. Strings returned here are freed with delete[].
  char* e = r.xmlGetnewOptStringAttrValue(doc, m, "e");
  EXPECT_STREQ(e, "");
  delete[] e;
  EXPECT_EQ(r.xmlGetnewStringAttrValue(doc, m, "absent"), nullptr);
  EXPECT_EQ(r.xmlGetnewStringAttrValue(doc, DOM_Element(), "s"), nullptr);

  EXPECT_EQ(r.xmlGetIntAttrValue(doc, m, "i"), 42);
  // 0 is also a possible value, so a caller of this reader cannot see that the attribute is
  // absent.
  EXPECT_EQ(r.xmlGetIntAttrValue(doc, m, "absent"), 0);
  EXPECT_EQ(r.xmlGetOptIntAttrValue(doc, m, "i", 7), 42);
  EXPECT_EQ(r.xmlGetOptIntAttrValue(doc, m, "absent", 7), 7);
  // The default is used for a value that cannot be read as well as for one that is absent.
  EXPECT_EQ(r.xmlGetOptIntAttrValue(doc, m, "bad", 7), 7);
  EXPECT_EQ(r.xmlGetRealAttrValue(doc, m, "r"), 2.5);
  EXPECT_EQ(r.xmlGetRealAttrValue(doc, m, "absent"), 0.0);
  EXPECT_EQ(r.xmlGetRealAttrValue(doc, m, "bad"), 0.0);

  DOM_Node ints, reals, broken, strings;
  // Each step starts from the node found before it, so the four variables follow the order of the
  // Array elements in the text.
  ASSERT_EQ(doc.getFirstElementChild(m, ints), 0);
  ASSERT_EQ(doc.getNextElementSibling(ints, reals), 0);
  ASSERT_EQ(doc.getNextElementSibling(reals, broken), 0);
  ASSERT_EQ(doc.getNextElementSibling(broken, strings), 0);
  // The returned array belongs to the caller, who deletes it.
  KROArray<long>* li = r.xmlGetnewIntArray(doc, DOM_Element(ints));
  ASSERT_NE(li, nullptr);
  EXPECT_EQ(li->numberOfElements(), 3);
  EXPECT_EQ(li->get(2), 3);
  delete li;
  KROArray<double>* ld = r.xmlGetnewRealArray(doc, DOM_Element(reals));
  ASSERT_NE(ld, nullptr);
  EXPECT_EQ(ld->get(1), -1000.0);
  delete ld;
  // One unreadable item discards the whole array: "1 x" gives null and not an array holding just
  // the 1.
  EXPECT_EQ(r.xmlGetnewIntArray(doc, DOM_Element(broken)), nullptr);
  EXPECT_EQ(r.xmlGetnewRealArray(doc, m), nullptr);  // no text of its own

  // String arrays from the document are freed with their texts.
  KROArray<char*>* texts = nullptr;
  ASSERT_EQ(doc.getContentArray(strings, texts), 0);
  ASSERT_EQ(texts->numberOfElements(), 2);
  // The text has to come from kroNewStr because deleteStringvalArray frees each text. Placing it
  // at index 3 of a two-element array leaves a gap, so the function also meets a slot that was
  // never given a text.
  texts->addAtPosition(3, kroNewStr("d"));  // slot 2 keeps the init value
  KRODResult::deleteStringvalArray(texts);
  // A null array is accepted and needs no check by the caller.
  KRODResult::deleteStringvalArray(nullptr);
}

TEST_F(KRODResultTest, WrongTypeNoticeAndTranscodedDOMStrings) {
  const std::string xml = "<M>text<N/></M>";
  KRODMemData mem{reinterpret_cast<const unsigned char*>(xml.data()),
                  static_cast<unsigned int>(xml.size()), "m.xml"};
  KROLangContext context;
  KRODOMDocument doc;
  ASSERT_EQ(KRODOMDocument::parseDocument(mem, 0, &context, doc), 0);
  std::ostringstream err;
  // std::cerr writes into err until the old buffer is put back. That happens right after the call
  // and before any check, because std::cerr must not keep pointing at err once it is destroyed.
  std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
  XWrongType(doc.getDOMDocumentElement().getFirstChild(), "Partition");
  std::cerr.rdbuf(saved);
  // The 3 is the DOM node type of a text node, the first child of M.
  EXPECT_EQ(err.str(), "Expected element with tag 'Partition' but found '3' \n");

  std::ostringstream out;
  // UTF-16 text is written as UTF-8, so U+00FC becomes the bytes C3 BC. A default-constructed
  // DOMString writes nothing, which leaves the two bars next to each other.
  out << DOMString(u"Gr\u00fc\u00dfe") << "|" << DOMString() << "|"
      << DOMString(doc.getDOMDocumentElement().getNodeName());
  EXPECT_EQ(out.str(), "Gr\xc3\xbc\xc3\x9f" "e||M");
}

}  // namespace
