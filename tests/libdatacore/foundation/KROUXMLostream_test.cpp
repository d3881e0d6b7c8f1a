// Byte-exact output of the streaming XML writer: layouts, escaping, the
// nesting check and nesting beyond the table.
#include "libdatacore/foundation/KROUXMLostream.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>

namespace {

// Runs `body` on a writer over a string stream and returns what the writer
// wrote, including what its destructor flushes. Standard error is captured
// into `err` when given.
std::string written(const std::function<void(KROUXMLostream&)>& body,
                    std::string* err = nullptr) {
  // Both captures are declared outside the inner block, so they outlive the writer and can take
  // what its destructor flushes.
  std::ostringstream out;
  std::ostringstream errCapture;
  // The library reports nesting errors on std::cerr, so its buffer is swapped for the duration of
  // the body.
  std::streambuf* oldErr = std::cerr.rdbuf(errCapture.rdbuf());
  {
    KROUXMLostream w(out);
    body(w);
  }
  // The old buffer goes back before errCapture is destroyed; otherwise std::cerr would keep a
  // dangling buffer.
  std::cerr.rdbuf(oldErr);
  if (err != nullptr) *err = errCapture.str();
  return out.str();
}

// One call sequence and the exact bytes it must yield; the description is printed when the
// comparison fails.
struct LayoutCase {
  const char* what;
  std::function<void(KROUXMLostream&)> body;
  const char* expected;
};

TEST(KROUXMLostream, Layouts) {
  const LayoutCase cases[] = {
      {"normal: empty element and end tag on lines of their own",
       [](KROUXMLostream& w) {
         w.writeXMLdecl();
         w.startElem("PMML");
         w.writeAttr("version", "1.1");
         w.startElem("Header");
         w.endElem("Header");
         w.endElem("PMML");
         // The explicit flush already completes the last tag, and the destructor must then add
         // nothing: the expected text ends in a single line break.
         w.flushPendingStuff(0);
       },
       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PMML version=\"1.1\">\n<Header/>\n</PMML>\n"},
      {"normal: an end tag continues the text's line",
       [](KROUXMLostream& w) {
         // In normal mode the line break follows the start tag's '>', but none is put between the
         // text and its end tag.
         w.startElem("X");
         w.writePCDATA("abc");
         w.endElem("X");
       },
       "<X>\nabc</X>\n"},
      {"compact: the subtree on one line",
       [](KROUXMLostream& w) {
         w.startElemCompact("Array");
         w.writeAttr("n", 3L);
         w.writePCDATA("1 2 3");
         w.endElem("Array");
       },
       "<Array n=\"3\">1 2 3</Array>\n"},
      {"compact inside normal: mode ends with its element",
       [](KROUXMLostream& w) {
         // B is started with the plain call but inherits the compact mode of A. Once A ends, C is
         // back on a line of its own.
         w.startElem("M");
         w.startElemCompact("A");
         w.startElem("B");
         w.writePCDATA(7L);
         w.endElem("B");
         w.endElem("A");
         w.startElem("C");
         w.endElem("C");
         w.endElem("M");
       },
       "<M>\n<A><B>7</B></A>\n<C/>\n</M>\n"},
      {"pretty-compact: '>' after the line break",
       [](KROUXMLostream& w) {
         // The line break sits inside the tags, before '>' or '/>', so it adds no white space to
         // the element's content.
         w.startElemPrettyCompact("Node");
         w.writeAttr("score", "a");
         w.startElem("True");
         w.endElem("True");
         w.endElem("Node");
       },
       "<Node score=\"a\"\n><True\n/></Node>\n"},
      {"pretty-compact started inside pretty-compact changes nothing",
       [](KROUXMLostream& w) {
         // If B had begun a mode of its own, ending it would drop the layout and C would lose its
         // break inside the tag. The mode belongs to A and lasts until A ends.
         w.startElemPrettyCompact("A");
         w.startElemPrettyCompact("B");
         w.endElem("B");
         w.startElem("C");
         w.endElem("C");
         w.endElem("A");
       },
       "<A\n><B\n/><C\n/></A>\n"},
      {"aggregations and processing instruction",
       [](KROUXMLostream& w) {
         // Aggregations with an empty or null second argument leave no trace in the output,
         // neither at the beginning nor at the end, so one X.y pair remains out of the calls.
         w.writePIkro("level", 3);
         w.beginAggregation("X", "y");
         w.beginAggregation("X", "");
         w.beginAggregation("X", nullptr);
         w.startElem("E");
         w.endElem("E");
         w.endAggregation("X", nullptr);
         w.endAggregation("X", "y");
       },
       "<?kro level=\"3\" ?>\n<X.y>\n<E/>\n</X.y>\n"},
      {"CDATA section",
       [](KROUXMLostream& w) {
         w.startElem("S");
         w.startCDATAsect();
         w.endCDATAsect();
         w.endElem("S");
       },
       "<S>\n<![CDATA[]]></S>\n"},
  };
  // Each layout must also leave standard error empty, which shows that correctly nested calls
  // raise no mismatch report.
  for (const LayoutCase& c : cases) {
    std::string err;
    EXPECT_EQ(written(c.body, &err), c.expected) << c.what;
    EXPECT_EQ(err, "") << c.what;
  }
}

// After endElem the stream holds just "<E"; the rest, "/>" and the line break, stays pending until
// the writer is destroyed.
TEST(KROUXMLostream, LastTagEndIsWrittenOnlyByTheFinalFlush) {
  std::ostringstream out;
  {
    KROUXMLostream w(out);
    w.startElem("E");
    w.endElem("E");
    EXPECT_EQ(out.str(), "<E");
  }
  EXPECT_EQ(out.str(), "<E/>\n");
}

// Callers may write to the stream themselves between calls.
TEST(KROUXMLostream, DirectStreamWritesStayInOrder) {
  std::ostringstream out;
  {
    KROUXMLostream w(out);
    w.startElem("A");
    w.writeAttr("n", 2L);
    // closeTag and the flush push out the pending '>' and line break before the caller writes.
    // Without them the raw text could land inside the unfinished start tag. The writer does not
    // know about the raw text, so B follows it on the same line.
    w.closeTag();
    w.flushPendingStuff(0);
    out << "raw " << 1.5;
    w.startElem("B");
    w.endElem("B");
    w.endElem("A");
  }
  EXPECT_EQ(out.str(), "<A n=\"2\">\nraw 1.5<B/>\n</A>\n");
}

// Attributes and text follow different rules. Quotes, tabs and line ends are escaped in
// attributes, while in text a '>' is escaped only when it completes "]]>".
TEST(KROUXMLostream, Escaping) {
  struct Case {
    const char* what;
    std::function<void(KROUXMLostream&)> body;
    const char* expected;
  } cases[] = {
      {"attribute markup", [](KROUXMLostream& w) { w.startElem("E"); w.writeAttr("a", "\"&<>'"); w.endElem("E"); },
       "<E a=\"&quot;&amp;&lt;>'\"/>\n"},
      {"attribute white space survives a parser",
       [](KROUXMLostream& w) { w.startElem("E"); w.writeAttr("a", "x\ty\nz\r"); w.endElem("E"); },
       "<E a=\"x&#9;y&#10;z&#13;\"/>\n"},
      {"attribute bytes above 127 unchanged",
       [](KROUXMLostream& w) { w.startElem("E"); w.writeAttr("a", "\xc3\xa4]]>"); w.endElem("E"); },
       "<E a=\"\xc3\xa4]]>\"/>\n"},
      {"text markup", [](KROUXMLostream& w) { w.startElem("E"); w.writePCDATA("<&>\"\t"); w.endElem("E"); },
       "<E>\n&lt;&amp;>\"\t</E>\n"},
      {"text ]]> stays well-formed",
       [](KROUXMLostream& w) { w.startElem("E"); w.writePCDATA("a]]>b]>]]]>"); w.endElem("E"); },
       "<E>\na]]&gt;b]>]]]&gt;</E>\n"},
      {"text ]]> split over two calls",
       [](KROUXMLostream& w) { w.startElem("E"); w.writePCDATA("a]]"); w.writePCDATA(">"); w.endElem("E"); },
       "<E>\na]]&gt;</E>\n"},
      {"no carry over an element",
       [](KROUXMLostream& w) {
         // The two brackets and the '>' are separated by F, so no "]]>" arises and the '>' stays
         // as it is. In the case before, the calls are adjacent and the writer has to remember the
         // trailing "]]" from one to the next.
         w.startElem("E"); w.writePCDATA("]]"); w.startElem("F"); w.endElem("F"); w.writePCDATA(">"); w.endElem("E");
       },
       "<E>\n]]<F/>\n></E>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.body), c.expected) << c.what;
}

TEST(KROUXMLostream, NumbersTakeTheStreamFormat) {
  std::ostringstream out;
  // At the default precision of 6 the first value would come out as 1.23457e+06. With 16 digits it
  // is complete, and 0.1 still prints short.
  out.precision(16);
  {
    KROUXMLostream w(out);
    w.startElemCompact("E");
    w.writeAttr("d", 1234567.5);
    w.writeAttr("t", 0.1);
    w.writeAttr("l", -42L);
    w.writeAttr("i", 7);
    w.writePCDATA(2.5);
    w.endElem("E");
  }
  EXPECT_EQ(out.str(), "<E d=\"1234567.5\" t=\"0.1\" l=\"-42\" i=\"7\">2.5</E>\n");
}

// The name passed to endElem is the one written, even though it differs from the open element; the
// report gives the table index, the open name and the name passed.
TEST(KROUXMLostream, MismatchedEndIsReportedAndOutputGoesOn) {
  std::string err;
  std::string out = written(
      [](KROUXMLostream& w) {
        w.startElem("A");
        w.writePCDATA("x");
        w.endElem("B");
      },
      &err);
  EXPECT_EQ(out, "<A>\nx</B>\n");
  EXPECT_EQ(err, "NestTable[0]=A!=B\n");
}

// A document written to standard error itself: the mismatch line comes
// after the end tag written so far.
TEST(KROUXMLostream, MismatchLineKeepsItsPlaceOnTheSameStream) {
  std::ostringstream capture;
  std::streambuf* oldErr = std::cerr.rdbuf(capture.rdbuf());
  {
    // The writer has "</B" out and its '>' still pending when it reports, so the report lands
    // between the two.
    KROUXMLostream w(std::cerr);
    w.startElem("A");
    w.writePCDATA("x");
    w.endElem("B");
  }
  std::cerr.rdbuf(oldErr);
  EXPECT_EQ(capture.str(), "<A>\nx</BNestTable[0]=A!=B\n>\n");
}

// A locale that groups thousands changes the numbers that take the stream's
// format, not the value of the processing instruction.
TEST(KROUXMLostream, ProcessingInstructionValueIsPlainDecimal) {
  // A grouping of "\3" means groups of three digits, so 1234 prints as 1.234.
  struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  std::ostringstream out;
  // The locale takes ownership of the facet and deletes it with its last reference, so the plain
  // new needs no matching delete.
  out.imbue(std::locale(out.getloc(), new Grouping));
  {
    KROUXMLostream w(out);
    w.writePIkro("n", -1234567);
    w.startElem("E");
    w.writeAttr("m", 1234L);
    w.endElem("E");
  }
  EXPECT_EQ(out.str(), "<?kro n=\"-1234567\" ?>\n<E m=\"1.234\"/>\n");
}

// Deeper than the nesting table: no false mismatches, and the
// pretty-compact mode still ends with the element that began it.
TEST(KROUXMLostream, NestingBeyondTheTable) {
  const int k = 2500;
  std::string err;
  std::string out = written(
      [](KROUXMLostream& w) {
        w.startElemPrettyCompact("R");
        for (int i = 0; i < k; ++i) w.startElem("N");
        for (int i = 0; i < k; ++i) w.endElem("N");
        w.endElem("R");
        w.startElem("Z");
        w.endElem("Z");
      },
      &err);
  // The innermost N is empty and closes with "/>", leaving k - 1 end tags. The first is appended
  // together with that "/>", which is why the loop runs k - 2 times. Each break belongs before the
  // '>' of the tag preceding it.
  std::string expected = "<R";
  for (int i = 0; i < k; ++i) expected += "\n><N";
  expected += "\n/></N";
  for (int i = 0; i < k - 2; ++i) expected += "\n></N";
  expected += "\n></R>\n<Z/>\n";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(err, "");

  // The table still checks the names it holds.
  out = written(
      [](KROUXMLostream& w) {
        // R lies at index 0, within the table, so its wrong end name is still caught after the
        // deep nesting has unwound.
        w.startElem("R");
        for (int i = 0; i < k; ++i) w.startElemCompact("N");
        for (int i = 0; i < k; ++i) w.endElem("N");
        w.endElem("Q");
      },
      &err);
  EXPECT_EQ(err, "NestTable[0]=R!=Q\n");
  // The last ten characters are the final two end tags with their line breaks. The break after
  // "</N>" shows that normal mode is back once the outermost compact element ends.
  EXPECT_EQ(out.substr(out.size() - 10), "</N>\n</Q>\n");
}

}  // namespace
