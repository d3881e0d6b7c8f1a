#include "libdatacore/foundation/KROBuffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "libdatacore/foundation/KROMsg.h"

namespace {

// Message and trace entries go to files in a fresh directory, read back by
// the tests; tracing is on so that the buffer growth is visible.
class KROBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/krobufXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
    ASSERT_EQ(0, KROMsg::init(KRO_TEST_CATALOG, (dir_ + "/msg").c_str(), nullptr, 1,
                              (dir_ + "/trc").c_str()));
    KROBuffer::cvTokenInAuxBuffer = 0;
  }
  void TearDown() override {
    KROMsg::exit();
    std::remove((dir_ + "/msg").c_str());
    std::remove((dir_ + "/trc").c_str());
    rmdir(dir_.c_str());
  }
  static std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string messages() { return slurp(dir_ + "/msg"); }
  std::string trace() { return slurp(dir_ + "/trc"); }

  std::string dir_;
};

// Takes ownership of a text handed out by KROBuffer.
std::string take(char* s) {
  std::unique_ptr<char[]> owner(s);
  return s ? std::string(s) : std::string("<null>");
}

TEST_F(KROBufferTest, TokensWithPushback) {
  std::istringstream in("  reclen\t80\n\nsingle triple\n");
  EXPECT_EQ(0, KROBuffer::checkOptionalToken(in, "recllen"));
  EXPECT_EQ(1, KROBuffer::cvTokenInAuxBuffer);
  EXPECT_EQ(1, KROBuffer::checkToken(in, "reclen", -2));
  char* tok = nullptr;
  char* ret = KROBuffer::readToken(in, tok);
  EXPECT_EQ(ret, tok);
  EXPECT_EQ("80", take(tok));

  char kw0[] = "single", kw1[] = "multiple";
  char* kws[] = {kw0, kw1};
  long vals[] = {10, 20};
  long value = -1;
  EXPECT_EQ(1, KROBuffer::checkTokens(in, 2, kws, vals, value, -2));
  EXPECT_EQ(10, value);
  EXPECT_EQ(0, KROBuffer::checkTokens(in, 2, kws, vals, value, -2));
  EXPECT_EQ(10, value);
  EXPECT_NE(std::string::npos,
            messages().find("2002 (E): Found triple where one of these keywords was expected: "
                            "single, multiple."));

  // At the end a mismatch is reported, consumed, and not pushed back.
  EXPECT_EQ(0, KROBuffer::checkToken(in, "more", 1));
  EXPECT_NE(std::string::npos, messages().find("2001 (W): Found  where the keyword more was expected."));
  EXPECT_EQ(-1, KROBuffer::checkOptionalTokens(in, 2, kws));
  EXPECT_EQ(0, KROBuffer::cvTokenInAuxBuffer);
}

TEST_F(KROBufferTest, OptionalTokensPushBackOnlyWhileTheStreamIsGood) {
  std::istringstream in("multiple x");
  char kw0[] = "single", kw1[] = "multiple";
  char* kws[] = {kw0, kw1};
  EXPECT_EQ(1, KROBuffer::checkOptionalTokens(in, 2, kws));
  EXPECT_EQ(-1, KROBuffer::checkOptionalTokens(in, 2, kws));  // "x" ends the input
  EXPECT_EQ(0, KROBuffer::cvTokenInAuxBuffer);
}

// A token longer than the initial 100-byte buffer is read whole, not split.
TEST_F(KROBufferTest, LongTokenIsReadWhole) {
  std::string big(250, 'k');
  std::istringstream in(big + " next");
  char* tok = nullptr;
  KROBuffer::readToken(in, tok);
  EXPECT_EQ(big, take(tok));
  EXPECT_EQ(1, KROBuffer::checkOptionalToken(in, "next"));
}

TEST_F(KROBufferTest, GetLineTrimsBlanksAndSkipsEmptyLines) {
  std::istringstream in("\n   \n\n  a b  \n\t x \r\n\nlast");
  char* line = nullptr;
  EXPECT_EQ(0, KROBuffer::getLine(in, line, 1, 0));
  EXPECT_EQ("a b", take(line));
  EXPECT_EQ(0, KROBuffer::getLine(in, line, 0, 0));
  EXPECT_EQ("\t x \r", take(line));  // only blanks are trimmed
  EXPECT_EQ(0, KROBuffer::getLine(in, line, 0, 0));
  EXPECT_EQ("", take(line));  // an empty line does not end the input
  EXPECT_EQ(0, KROBuffer::getLine(in, line, 0, 0));
  EXPECT_EQ("last", take(line));  // last line without a newline
  EXPECT_EQ(1, KROBuffer::getLine(in, line, 0, 0));
  EXPECT_EQ("", take(line));
  EXPECT_NE(std::string::npos, messages().find("2006 (W)"));
}

TEST_F(KROBufferTest, PendingTokenStartsTheLineOrStaysPushedBack) {
  std::istringstream in("name  the value  \nkey rest of line\n");
  EXPECT_EQ(0, KROBuffer::checkOptionalToken(in, "other"));
  char* line = nullptr;
  EXPECT_EQ(0, KROBuffer::getLine(in, line, 0, 1));
  EXPECT_EQ("name  the value", take(line));

  EXPECT_EQ(0, KROBuffer::checkOptionalToken(in, "other"));  // "key" pushed back
  EXPECT_EQ(0, KROBuffer::getWholeLine(in, line, 0));
  EXPECT_EQ(" rest of line", take(line));
  EXPECT_EQ(1, KROBuffer::checkToken(in, "key", -2));
}

TEST_F(KROBufferTest, LongLinesGrowTheBufferByDoubling) {
  std::string l999(999, 'x'), l5000(5000, 'y');
  std::istringstream in(l999 + "\n" + l5000 + "\n");
  char* line = nullptr;
  EXPECT_EQ(0, KROBuffer::getLine(in, line, 0, 0));
  EXPECT_EQ(l999, take(line));
  EXPECT_EQ(1000, KROBuffer::cvSize);
  EXPECT_EQ(0, KROBuffer::getLine(in, line, 0, 0));
  EXPECT_EQ(l5000, take(line));
  EXPECT_EQ(8000, KROBuffer::cvSize);
  std::string t = trace();
  size_t a = t.find("2100 (T) Data Access API: The line buffer was enlarged to 2000 bytes.");
  size_t b = t.find("enlarged to 4000 bytes");
  size_t c = t.find("enlarged to 8000 bytes");
  EXPECT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos);
  EXPECT_TRUE(a < b && b < c);

  KROBuffer::extend(100);  // never shrinks
  EXPECT_EQ(8000, KROBuffer::cvSize);
  KROBuffer::extend(20000);
  EXPECT_EQ(20000, KROBuffer::cvSize);
  EXPECT_NE(std::string::npos, trace().find("enlarged to 20000 bytes"));
}

TEST_F(KROBufferTest, WholeLineAndTail) {
  struct Case {
    const char* text;
    long n;
    int cut;
    const char* expected;
  } cases[] = {
      {"abcdef  \n", 3, 1, "def"},
      {"abcdef  \n", 3, 0, "def  "},
      {"  ab\n", 0, 1, "  ab"},
      {"ab\n", 5, 0, ""},
      {"\n", 0, 1, ""},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    char* line = nullptr;
    EXPECT_EQ(0, KROBuffer::getWholeLineTail(in, line, c.n, c.cut)) << c.text;
    EXPECT_EQ(c.expected, take(line)) << c.text;
  }
  std::istringstream empty("");
  char* line = nullptr;
  EXPECT_EQ(1, KROBuffer::getWholeLine(empty, line, 0));
  EXPECT_EQ("", take(line));
}

// A file buffer throws on a read error (here: a directory, which opens but
// cannot be read); the readers take it as a bad stream, like the stream's
// own input functions do.
TEST_F(KROBufferTest, ReadErrorsAreABadStream) {
  char* text = nullptr;
  {
    std::ifstream in(dir_);
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(1, KROBuffer::getLine(in, text, 0, 0));
    EXPECT_EQ("", take(text));
    EXPECT_TRUE(in.bad());
  }
  {
    std::ifstream in(dir_);
    EXPECT_EQ(1, KROBuffer::getWholeLine(in, text, 0));
    EXPECT_EQ("", take(text));
  }
  {
    std::ifstream in(dir_);
    EXPECT_EQ(1, KROBuffer::getText(in, text));
    EXPECT_EQ("<null>", take(text));
  }
  {
    std::ifstream in(dir_);
    EXPECT_EQ("", take(KROBuffer::readToken(in, text)));
    EXPECT_TRUE(in.bad());
  }
  // The stream buffer fails after the sentry has looked at the first byte.
  struct FailingBuffer : std::streambuf {
    char first = 'k';
    bool given = false;
    int_type underflow() override {
      if (given) throw std::ios_base::failure("read error");
      given = true;
      setg(&first, &first, &first + 1);
      return traits_type::to_int_type(first);
    }
  } failing;
  std::istream in(&failing);
  EXPECT_EQ("", take(KROBuffer::readToken(in, text)));
  EXPECT_TRUE(in.bad());
}

TEST_F(KROBufferTest, CountedText) {
  struct Case {
    const char* text;
    short rc;
    const char* expected;
  } cases[] = {
      {"\n1\nfirst\n  second \n", 0, "first\nsecond"},
      {"0\nonly\nnot read\n", 0, "only"},
      {"2\na\n\nc\n", 0, "a\n\nc"},
      {"-1\nx\n", 0, "<null>"},
      {"many\nx\n", -2, "<null>"},
      {"1000000000\na\nb", 1, "a\nb"},  // the input ends before the count
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    char* text = nullptr;
    EXPECT_EQ(c.rc, KROBuffer::getText(in, text)) << c.text;
    EXPECT_EQ(c.expected, take(text)) << c.text;
  }
}

}  // namespace
