// The whole conversion: exact documents, the messages of every failure with
// the catalog's text, and what the output file holds afterwards.
#include "treeconv/kroTreeClassConvertV6XML.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>

#include "libdatacore/foundation/KROMsg.h"
#include "tests/support/KROTestFiles.h"
#include "treeconv/TreeFile.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Well-formed as xmllint sees it ("--huge" lifts its nesting limit of 256).
// Without xmllint nothing is accepted: the test command installs it, and a
// check that cannot run must not pass.
bool xmllintAccepts(const std::string& path, bool huge = false) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    ADD_FAILURE() << "xmllint is not installed (package libxml2-utils)";
    return false;
  }
  // The single quotes keep a path with blanks in one shell word. system() gives 0 only when the
  // shell ran and xmllint itself exited with 0, so a parse error and a crash both count as not
  // accepted.
  std::string cmd = std::string("xmllint --noout ") + (huge ? "--huge '" : "'") + path + "'";
  return std::system(cmd.c_str()) == 0;
}

// Each test gets a fixture object of its own, and so its own temporary directory; file names like
// out.xml can recur from test to test. err holds the standard error text of the latest conversion
// alone, so a message must be checked before the next call of convert().
class Convert : public testing::Test {
 protected:
  // The message facility is shared by the whole process, so the catalog is opened once, before any
  // test asks for its instance, and released after the last one.
  static void SetUpTestSuite() { KROMsg::init(KRO_TEST_CATALOG); }
  static void TearDownTestSuite() { KROMsg::exit(); }

  void SetUp() override {
    // A fatal failure here keeps the test body from running. With an empty path, dir + "/out.xml"
    // would name a file in the root directory.
    ASSERT_FALSE(tmp.path().empty());
    dir = tmp.path();
  }

  // Converts `in` to `out`; the standard error text lands in `err`.
  short convert(const std::string& in, const std::string& out) {
    // Capturing has to end before the result is used: text captured but not fetched would be
    // missing from err, and a second capture may not start while one is active.
    testing::internal::CaptureStderr();
    short rc = kroTreeClassConvertV6XML(in.c_str(), out.c_str());
    err = testing::internal::GetCapturedStderr();
    return rc;
  }

  // The catalog's text of a message as the facility formats it; it must
  // differ from the default text, or the catalog was not used.
  static std::string catalogText(long msgNo, const char* a1 = nullptr, const char* a2 = nullptr) {
    // The text is copied into a string within the same statement, so it does not depend on how
    // long the object returned by getMessage() lives.
    std::string text = KROMsg::getInstance()->getMessage(msgNo, "An exception occurred.", a1, a2).c_str();
    EXPECT_NE(text, "An exception occurred.") << msgNo;
    return text;
  }

  void expectReported(long msgNo, const char* a1 = nullptr, const char* a2 = nullptr) {
    // Builds a line such as "8641 (E): text" with its newline. It is searched for, not compared
    // with the whole of err, because a conversion may print other lines too, as it does when the
    // keyword line is not found.
    std::string line = std::to_string(msgNo) + " (E): " + catalogText(msgNo, a1, a2) + "\n";
    EXPECT_NE(err.find(line), std::string::npos) << "missing: " << line << "in: " << err;
  }

  KROTestTempDir tmp{"treeconv_test_"};
  std::string dir;
  std::string err;
};

// Each tag's closing bracket stands at the start of the following line. The head therefore ends
// inside the open "</Header" tag, and every expected body has to begin with ">" to complete it.
const char* const kDocumentHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<PMML version=\"1.1\"\n"
    "><Header copyright=\"Copyright (c) Velquist. All rights reserved.\"\n"
    "><Application name=\"Zendral Sorvane Scoring\" version=\"7.1\"\n"
    "/></Header\n";

std::string section(const std::string& header, const std::string& features,
                    const std::string& nodes) {
  return std::string(kroPrunedTreeKeyword) + "\n1\n2\n3\n4\n5\n" + header + "\n" + features +
         "nodes\n" + nodes;
}

TEST_F(Convert, SampleFile) {
  std::string out = dir + "/credit.xml";
  EXPECT_EQ(convert(KRO_TEST_SAMPLES_DIR "/credit.tree", out), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(readFile(out), readFile(KRO_TEST_SAMPLES_DIR "/credit.xml"));
  EXPECT_TRUE(xmllintAccepts(out));
}

TEST_F(Convert, Documents) {
  struct Case {
    const char* what;
    std::string tree;
    // 0 when a model name was found. 1 when the file has no model-name line: the document is still
    // written in full, with "none" as the name, and message 8666 is reported.
    short rc;
    // The root and each right child get the predicate True, a left child the condition of its
    // parent's split. Taken in order, the right child thus catches what the left one refused. A
    // split on one value becomes operator "equal", and regression nodes carry no
    // ScoreDistribution.
    std::string body;  // the document after kDocumentHead
  } cases[] = {
      {"classification tree with only a root",
       "KRO-CLASSIFICATION-RESULTS\nM\n" +
           section("classes 2 features 2", "x\n0\ncls\n2 2\nA\nB\n",
                   "r\npoints 4 distribution 1 3 children 0\n"),
       0,
       "><DataDictionary\n"
       "><DataField name=\"x\" optype=\"continuous\"\n"
       "/><DataField name=\"cls\" optype=\"categorical\"\n"
       "/></DataDictionary\n"
       "><TreeModel modelName=\"M\"\n"
       "><MiningSchema\n"
       "><MiningField name=\"x\" usageType=\"active\"\n"
       "/><MiningField name=\"cls\" usageType=\"predicted\"\n"
       "/></MiningSchema\n"
       "><Node score=\"r\" recordCount=\"4\"\n"
       "><True\n"
       "/><ScoreDistribution value=\"A\" recordCount=\"1\"\n"
       "/><ScoreDistribution value=\"B\" recordCount=\"3\"\n"
       "/></Node\n"
       "></TreeModel\n"
       "></PMML>\n"},
      {"regression tree with a one-value split, no model name",
       section("classes 0 features 2", "c\n1 2\nu\nv\ny\n3\n",
               "2.5\npoints 40 error 1.5 sum 100 sqSum 300 children 2\nc\n in 1\nu\n"
               "1\npoints 10 error 0 sum 10 sqSum 10 children 0\n"
               "3\npoints 30 error 0 sum 90 sqSum 270 children 0\n"),
       1,
       "><DataDictionary\n"
       "><DataField name=\"c\" optype=\"categorical\"\n"
       "/><DataField name=\"y\" optype=\"continuous\"\n"
       "/></DataDictionary\n"
       "><TreeModel modelName=\"none\"\n"
       "><MiningSchema\n"
       "><MiningField name=\"c\" usageType=\"active\"\n"
       "/><MiningField name=\"y\" usageType=\"predicted\"\n"
       "/></MiningSchema\n"
       "><Node score=\"2.5\" recordCount=\"40\"\n"
       "><True\n"
       "/><Node score=\"1\" recordCount=\"10\"\n"
       "><Predicate field=\"c\" operator=\"equal\" value=\"u\"\n"
       "/></Node\n"
       "><Node score=\"3\" recordCount=\"30\"\n"
       "><True\n"
       "/></Node\n"
       "></Node\n"
       "></TreeModel\n"
       "></PMML>\n"},
      {"thresholds keep 16 digits; texts with markup, TAB and CR",
       "KRO-CLASSIFICATION-RESULTS\n<a&b>\r\n" +
           section("classes 1 features 2", "x\"\t\n0\ncls\n2 1\n]]>\n",
                   "r\npoints 2 distribution 2 children 2\nx\"\t\n < 1234567.5\n"
                   "l\npoints 1 distribution 1 children 0\nr\npoints 1 distribution 1 children 0\n"),
       0,
       "><DataDictionary\n"
       "><DataField name=\"x&quot;&#9;\" optype=\"continuous\"\n"
       "/><DataField name=\"cls\" optype=\"categorical\"\n"
       "/></DataDictionary\n"
       "><TreeModel modelName=\"&lt;a&amp;b>&#13;\"\n"
       "><MiningSchema\n"
       "><MiningField name=\"x&quot;&#9;\" usageType=\"active\"\n"
       "/><MiningField name=\"cls\" usageType=\"predicted\"\n"
       "/></MiningSchema\n"
       "><Node score=\"r\" recordCount=\"2\"\n"
       "><True\n"
       "/><ScoreDistribution value=\"]]>\" recordCount=\"2\"\n"
       "/><Node score=\"l\" recordCount=\"1\"\n"
       "><Predicate field=\"x&quot;&#9;\" operator=\"lessThan\" value=\"1234567.5\"\n"
       "/><ScoreDistribution value=\"]]>\" recordCount=\"1\"\n"
       "/></Node\n"
       "><Node score=\"r\" recordCount=\"1\"\n"
       "><True\n"
       "/><ScoreDistribution value=\"]]>\" recordCount=\"1\"\n"
       "/></Node\n"
       "></Node\n"
       "></TreeModel\n"
       "></PMML>\n"},
  };
  for (const Case& c : cases) {
    // The same two paths serve all cases, so from the second case on the converter has to replace
    // a document left by the one before; any remainder of it would break the exact comparison.
    std::string in = dir + "/in.tree", out = dir + "/out.xml";
    writeFile(in, c.tree);
    EXPECT_EQ(convert(in, out), c.rc) << c.what;
    EXPECT_EQ(readFile(out), kDocumentHead + c.body) << c.what;
    EXPECT_TRUE(xmllintAccepts(out)) << c.what;
    if (c.rc == 1) expectReported(8666);
  }
}

// Every case here returns -2 with message 8402, whose arguments are the path of the file at fault
// and the name of the entry function.
TEST_F(Convert, FileErrors) {
  std::string sample = KRO_TEST_SAMPLES_DIR "/credit.tree";
  std::string out = dir + "/out.xml";

  std::string missing = dir + "/missing.tree";
  EXPECT_EQ(convert(missing, out), -2);
  expectReported(8402, missing.c_str(), "kroTreeClassConvertV6XML");
  EXPECT_NE(access(out.c_str(), F_OK), 0) << "the output is not touched";

  // Missing directories are not created, and this time the message names the output, which tells
  // the caller which of the two files failed.
  std::string noDir = dir + "/no/such/dir/out.xml";
  EXPECT_EQ(convert(sample, noDir), -2);
  expectReported(8402, noDir.c_str(), "kroTreeClassConvertV6XML");

  // The input as output, under its own name and through a link.
  std::string self = dir + "/self.tree", link = dir + "/link.xml";
  // Works on a copy, so that a conversion that did overwrite its input would not damage the sample
  // other tests read.
  writeFile(self, readFile(sample));
  ASSERT_EQ(symlink(self.c_str(), link.c_str()), 0);
  // The link has another name but leads to the same file, so comparing the two path texts would
  // not detect it. Opening such an output for writing would empty the input, hence the look at its
  // contents after each call.
  for (const std::string& target : {self, link}) {
    EXPECT_EQ(convert(self, target), -2) << target;
    expectReported(8402, target.c_str(), "kroTreeClassConvertV6XML");
    EXPECT_EQ(readFile(self), readFile(sample)) << target;
  }

  // A full disk: the write error is a failure, not a success.
  EXPECT_EQ(convert(sample, "/dev/full"), -2);
  // /dev/full can be opened, but writing to it fails for lack of space. With buffered output that
  // error may show up only when the buffer is flushed or the file closed, so those results count
  // as well.
  expectReported(8402, "/dev/full", "kroTreeClassConvertV6XML");
}

TEST_F(Convert, UnreadableTreeLeavesAnEmptyOutput) {
  std::string in = dir + "/cut.tree", out = dir + "/out.xml";
  // Breaks off after the split field of the root (line 17).
  writeFile(in, section("classes 2 features 2", "x\n0\ncls\n2 2\nA\nB\n",
                        "r\npoints 10 distribution 6 4 children 2\nx\n"));
  // The old content makes the later check meaningful: the output must have been emptied, not
  // merely left alone.
  writeFile(out, "an older document");
  EXPECT_EQ(convert(in, out), -2);
  expectReported(8641, "18");
  EXPECT_EQ(readFile(out), "");

  writeFile(in, "no tree here\n");
  EXPECT_EQ(convert(in, out), -2);
  // This text comes in addition to the catalog message. The keyword has two blanks before
  // "pruned".
  EXPECT_NE(err.find("Keyword line \"KROSLIQLABEL___  pruned.tree\" not found.\n"), std::string::npos);
  expectReported(8641, "2");
  EXPECT_EQ(readFile(out), "");
}

// Texts that are not UTF-8 or hold a control character XML forbids, counts
// that do not fit or are negative, a value set without values, a threshold
// that is no finite number, and a file that ends at the model-name keyword:
// each is an unreadable file (8641 at its line, empty output), never a
// document that is refused by a parser or holds another number.
TEST_F(Convert, UnreadableTextsAndNumbers) {
  const std::string features = "x\n0\ncls\n2 2\nA\nB\n";  // lines 8-13
  const std::string leaf = "points 4 distribution 1 3 children 0\n";
  const std::string split = "r\npoints 4 distribution 1 3 children 2\nx\n";  // 15-17
  const std::string children = "L\n" + leaf + "R\n" + leaf;
  const std::string name = "KRO-CLASSIFICATION-RESULTS\n";
  struct Case {
    const char* what;
    std::string tree;
    const char* line;
  } cases[] = {
      {"Latin-1 label", section("classes 2 features 2", features, "caf\xE9\n" + leaf), "15"},
      {"lone continuation byte", section("classes 2 features 2", features, "a\xA9\n" + leaf), "15"},
      {"overlong form", section("classes 2 features 2", "\xC1\xBF\n0\ncls\n2 2\nA\nB\n", "r\n" + leaf), "8"},
      {"surrogate form", section("classes 2 features 2", "x\n0\ncls\n2 2\n\xED\xBF\xBF\nB\n", "r\n" + leaf), "12"},
      {"0x01 byte", section("classes 2 features 2", features, split.substr(0, split.size() - 1) + "\x01\n in 1\nv\n" + children), "17"},
      {"NUL byte in a value", section("classes 2 features 2", features, split + " in 1\nv" + std::string(1, '\0') + "w\n" + children), "19"},
      {"points beyond int", section("classes 2 features 2", features, "r\npoints 4294967297 distribution 1 3 children 0\n"), "16"},
      {"count beyond int", section("classes 2 features 2", features, "r\npoints 4 distribution 99999999999 3 children 0\n"), "16"},
      {"negative count", section("classes 2 features 2", features, "r\npoints -4 distribution 1 3 children 0\n"), "16"},
      {"value set of 0", section("classes 2 features 2", features, split + " in 0\n" + children), "18"},
      {"value set of -3", section("classes 2 features 2", features, split + " in -3\n" + children), "18"},
      {"threshold 1e999", section("classes 2 features 2", features, split + " < 1e999\n" + children), "18"},
      {"threshold nan", section("classes 2 features 2", features, split + " < nan\n" + children), "18"},
      {"file ends at the model-name keyword",
       section("classes 2 features 2", features, "r\n" + leaf) + name, "18"},
      {"model name not UTF-8", name + "M\xFF\n" + section("classes 2 features 2", features, "r\n" + leaf), "2"},
  };
  for (const Case& c : cases) {
    std::string in = dir + "/in.tree", out = dir + "/out.xml";
    writeFile(in, c.tree);
    // Written anew for each case, since the previous one left the file empty and an untouched
    // output would otherwise pass. In the last two cases the tree itself is readable and just the
    // name fails; the output must be empty all the same.
    writeFile(out, "an older document");
    EXPECT_EQ(convert(in, out), -2) << c.what;
    expectReported(8641, c.line);
    EXPECT_EQ(readFile(out), "") << c.what;
  }
}

TEST_F(Convert, MultibyteTextsStayByteForByte) {
  // Holds UTF-8 sequences of two, three and four bytes. The literal is split before "e" because a
  // hex escape takes in every hex digit that follows, and "\x9Fe" would be one escape too large
  // for a char.
  const std::string label = "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8C\xB3";
  std::string in = dir + "/in.tree", out = dir + "/out.xml";
  writeFile(in, "KRO-CLASSIFICATION-RESULTS\n" + label + "\n" +
                    section("classes 1 features 2", label + "\n0\ncls\n2 1\n" + label + "\n",
                            label + "\npoints 3 distribution 3 children 0\n"));
  EXPECT_EQ(convert(in, out), 0);
  std::string doc = readFile(out);
  // One label serves as model name, feature name, class label and node label; the feature name
  // comes out twice, as DataField and as MiningField. The quotation mark searched for behind it
  // shows that nothing was appended.
  for (const char* attr : {"modelName=\"", "DataField name=\"", "MiningField name=\"",
                           "Node score=\"", "ScoreDistribution value=\""}) {
    EXPECT_NE(doc.find(std::string(attr) + label + "\""), std::string::npos) << attr << " in " << doc;
  }
  EXPECT_TRUE(xmllintAccepts(out));
}

// 10,000 levels convert without using up the stack and without nesting
// complaints; one more is unreadable.
TEST_F(Convert, DeepTree) {
  // Four lines per inner node, with the left child following directly. The right leaves therefore
  // come after the deepest node, the innermost parent's first, and each of the depth - 1 inner
  // nodes needs one.
  const std::string inner = "n\npoints 1 distribution 1 children 2\nx\n < 1\n";
  const std::string leaf = "points 1 distribution 1 children 0\n";
  for (int depth : {kroTreeMaxDepth, kroTreeMaxDepth + 1}) {
    std::string nodes;
    for (int i = 1; i < depth; ++i) nodes += inner;
    nodes += "deepest\n" + leaf;
    for (int i = 1; i < depth; ++i) nodes += "r\n" + leaf;
    std::string in = dir + "/deep.tree", out = dir + "/deep.xml";
    writeFile(in, section("classes 1 features 2", "x\n0\ncls\n2 1\nA\n", nodes) +
                      "KRO-CLASSIFICATION-RESULTS\nDeep\n");
    short rc = convert(in, out);
    if (depth == kroTreeMaxDepth) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(err, "");
      // The nesting goes far beyond xmllint's normal limit, so the check needs "--huge".
      EXPECT_TRUE(xmllintAccepts(out, true));
      std::string doc = readFile(out);
      const std::string tail = "/></Node\n></Node\n></TreeModel\n></PMML>\n";
      // Without this stop, the subtraction below would wrap around for a short document and substr
      // would throw.
      ASSERT_GT(doc.size(), tail.size());
      EXPECT_EQ(doc.substr(doc.size() - tail.size()), tail);
    } else {
      EXPECT_EQ(rc, -2);
      expectReported(8641, std::to_string(13 + 4 * kroTreeMaxDepth + 1).c_str());
    }
  }
}

// Makes a locale whose decimal separator is a comma available, or gives
// an empty name when the machine cannot.
std::string commaLocale(const std::string& dir) {
  const char* name = "de_DE.UTF-8";
  if (std::setlocale(LC_ALL, name) == nullptr) {
    std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return "";
    // Has to be set before the second setlocale, which then finds the locale just compiled into
    // the temporary directory. The calling test removes the variable again.
    setenv("LOCPATH", dir.c_str(), 1);
    if (std::setlocale(LC_ALL, name) == nullptr) return "";
  }
  // A successful setlocale has already switched the process over. Going back to "C" lets the test
  // write its input first and choose for itself when the comma applies.
  std::setlocale(LC_ALL, "C");
  return name;
}

TEST_F(Convert, NumbersIgnoreTheCallersLocale) {
#if defined(__SANITIZE_ADDRESS__)
  // setlocale keeps a copy of LOCPATH that it never frees.
  __lsan::ScopedDisabler lsanOff;
#endif
  std::string name = commaLocale(dir);
  // Unlike a missing xmllint, a missing locale skips the test instead of failing it.
  if (name.empty()) GTEST_SKIP() << "no locale with a decimal comma";
  std::string in = dir + "/in.tree", out = dir + "/out.xml";
  writeFile(in, section("classes 0 features 2", "x\n0\ny\n3\n",
                        "a\npoints 1234567 error 0.5 sum 7.5 sqSum 1.25 children 2\nx\n < 1234567.5\n"
                        "b\npoints 4 error 0.5 sum 7.5 sqSum 1.25 children 0\n"
                        "c\npoints 6 error 0.5 sum 7.5 sqSum 1.25 children 0\n"));
  // Both settings are needed: the global C++ locale governs streams created from now on, setlocale
  // the C functions such as strtod and printf.
  std::locale previous = std::locale::global(std::locale(name));
  std::setlocale(LC_ALL, name.c_str());
  short rc = convert(in, out);
  // Restored before the checks, so that neither they nor later tests in this process run under the
  // comma locale.
  std::setlocale(LC_ALL, "C");
  std::locale::global(previous);
  unsetenv("LOCPATH");
  // The input has no model-name line, hence 1 and not 0.
  EXPECT_EQ(rc, 1);
  std::string doc = readFile(out);
  // A reader bound to the locale would stop at the point and lose the .5, and a writer bound to it
  // would print a comma.
  EXPECT_NE(doc.find("value=\"1234567.5\""), std::string::npos) << doc;
  // Guards against digit grouping, with which a C++ stream could write this count as 1.234.567.
  EXPECT_NE(doc.find("recordCount=\"1234567\""), std::string::npos) << doc;
}

}  // namespace
