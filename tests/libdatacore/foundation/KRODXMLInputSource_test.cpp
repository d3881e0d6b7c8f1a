// Reading files for the XML library and into memory: the byte stream over a
// file, the input source that makes it, and the whole-file buffer.
#include "libdatacore/foundation/KRODXMLInputSource.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "libdatacore/foundation/KRODBinInputStream.h"
#include "libdatacore/foundation/KROQuxenTerminater.h"
#include "libdatacore/foundation/kroTestFileToBuffer.h"

namespace {

class KRODXMLInputSourceTest : public ::testing::Test {
 protected:
  // Runs before each test in the same process, so the initialization must also return 0 when
  // repeated.
  void SetUp() override {
    ASSERT_EQ(KROQuxenTerminater::initialize(nullptr), 0);  // the library makes the objects
    // mkdtemp writes the final name over the X characters, so the template must be a writable
    // array.
    char tmpl[] = "/tmp/krodin_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/ten.xml";
    std::ofstream(file_, std::ios::binary) << "<a>12</a>\n";  // 10 bytes
  }
  void TearDown() override {
    // The file goes first, since rmdir removes only an empty directory.
    unlink(file_.c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_;
  std::string file_;
};

TEST_F(KRODXMLInputSourceTest, StreamReadsInPiecesAndCountsPosition) {
  KRODBinInputStream s(file_.c_str());
  EXPECT_EQ(s.validity, 933);
  XMLByte buf[16];
  EXPECT_EQ(s.readBytes(buf, 0), 0u);
  EXPECT_EQ(s.curPos(), 0u);
  EXPECT_EQ(s.readBytes(buf, 4), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "<a>1");
  // Asking for 16 bytes with 6 left returns 6 and moves the position to 10; the next read returns
  // 0, which marks the end.
  EXPECT_EQ(s.readBytes(buf, 16), 6u);
  EXPECT_EQ(s.curPos(), 10u);
  EXPECT_EQ(s.readBytes(buf, 16), 0u);

  // A file that cannot be opened acts like an empty stream: reads return 0 and the position stays
  // 0.
  KRODBinInputStream missing((dir_ + "/none").c_str());
  EXPECT_EQ(missing.readBytes(buf, 16), 0u);
  EXPECT_EQ(missing.curPos(), 0u);
}

TEST_F(KRODXMLInputSourceTest, ParserReadsThroughTheSource) {
  KRODXMLInputSource source(file_.c_str());
  std::unique_ptr<xercesc::BinInputStream> s(source.makeStream());
  ASSERT_NE(s, nullptr);
  XMLByte buf[4];
  // Moves this stream 3 bytes ahead. The parser asks the source for a stream of its own, so its
  // parse still begins at the first byte.
  EXPECT_EQ(s->readBytes(buf, 3), 3u);
  {
    xercesc::XercesDOMParser parser;
    parser.setLoadExternalDTD(false);
    parser.parse(source);
    EXPECT_EQ(parser.getErrorCount(), 0u);
    ASSERT_NE(parser.getDocument(), nullptr);
    EXPECT_NE(parser.getDocument()->getDocumentElement(), nullptr);
  }
}

TEST_F(KRODXMLInputSourceTest, FileToBuffer) {
  int length = -1;
  char* buffer = kroTestFileToBuffer(file_.c_str(), &length);
  ASSERT_NE(buffer, nullptr);
  // The length counts the terminating zero: 10 bytes of file plus 1. The caller owns the buffer
  // and frees it with delete[].
  EXPECT_EQ(length, 11);
  EXPECT_EQ(buffer[10], '\0');
  EXPECT_EQ(std::string(buffer), "<a>12</a>\n");
  delete[] buffer;

  length = -1;
  EXPECT_EQ(kroTestFileToBuffer((dir_ + "/none").c_str(), &length), nullptr);
  // Failure also overwrites the length, here from -1 to 0.
  EXPECT_EQ(length, 0);
}

}  // namespace
