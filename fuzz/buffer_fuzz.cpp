// The keyword-file tokenizer and the options file on any text.
//
// The input's last bytes are a script of tokenizer operations (taken from
// the end, so that a text seed keeps its front); the rest is the stream the
// script reads from. Then the whole text is read once more token by token,
// and once as an options file.
//
// Checked beyond "no crash, no leak": a token holds no white space and is
// empty only on a failed stream; a line from getLine holds no newline and no
// blank at either end; reading token after token gives exactly the
// white-space-separated words of the text; the options file gives each name
// the trimmed rest of its last line.
//
// Seeds: samples/*.tree tests/data/*.txt tests/data/*/*.txt tests/data/*/*.par
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROOption.h"

namespace {

char* gInitialTokenBuffer = nullptr;
std::string gOptionsFile;

char* keywords[] = {const_cast<char*>("single"), const_cast<char*>("multiple"),
                    const_cast<char*>("reclen")};
long values[] = {0, 1, 80};

bool isSpace(unsigned char c) { return std::isspace(c) != 0; }

// Each input starts from the tokenizer's first state, so that the buffers'
// growth is seen again and a run does not depend on the one before.
void resetTokenizer() {
  if (KROBuffer::pcvBuffer != KROBuffer::pcvInitBuffer) delete[] KROBuffer::pcvBuffer;
  KROBuffer::pcvBuffer = KROBuffer::pcvInitBuffer;
  KROBuffer::cvSize = sizeof(KROBuffer::pcvInitBuffer);
  if (KROBuffer::pcvAuxBuffer != gInitialTokenBuffer) {
    delete[] KROBuffer::pcvAuxBuffer;
    KROBuffer::pcvAuxBuffer = gInitialTokenBuffer;
    KROBuffer::cvAuxSize = 100;
  }
  KROBuffer::cvTokenInAuxBuffer = 0;
}

// The options table is process-wide and only grows: empty it, as a process
// that reads its options file once would find it.
void resetOptions() {
  for (long i = 0; i < KROOption::cvOptionValues.numberOfElements(); ++i)
    delete[] KROOption::cvOptionValues.get(i);
  KROOption::cvOptionValues.removeAll();
  KROOption::cvOptionsHashTable.~KROHashTable();
  new (&KROOption::cvOptionsHashTable) KROHashTable(10, 0.6);
  KROOption::cvIsInitialized = 0;
}

void checkToken(const char* token) {
  for (const char* p = token; *p; ++p) KRO_FUZZ_CHECK(!isSpace(static_cast<unsigned char>(*p)));
}

void checkTrimmed(const char* line) {
  size_t n = std::strlen(line);
  KRO_FUZZ_CHECK(std::strchr(line, '\n') == nullptr);
  if (n > 0) KRO_FUZZ_CHECK(line[0] != ' ' && line[n - 1] != ' ');
}

void runScript(const std::string& text, const std::vector<uint8_t>& script) {
  std::istringstream in(text);
  for (uint8_t op : script) {
    int flag = op >> 7;
    int arg = (op >> 4) & 7;
    switch (op & 15) {
      case 0: {
        bool pushedBack = KROBuffer::cvTokenInAuxBuffer == 1;
        const char* token = KROBuffer::nextToken(in);
        checkToken(token);
        if (!pushedBack && !in.fail() && text.find('\0') == std::string::npos)
          KRO_FUZZ_CHECK(token[0] != '\0');
        break;
      }
      case 1: {
        char* token = nullptr;
        char* r = KROBuffer::readToken(in, token);
        KRO_FUZZ_CHECK(r == token && std::strcmp(token, KROBuffer::pcvAuxBuffer) == 0);
        delete[] token;
        break;
      }
      case 2: KROBuffer::checkToken(in, keywords[arg % 3], -2); break;
      case 3: KROBuffer::checkOptionalToken(in, keywords[arg % 3]); break;
      case 4: {
        long value = -7;
        int found = KROBuffer::checkTokens(in, 1 + arg % 3, keywords, values, value, 1);
        KRO_FUZZ_CHECK(found ? value != -7 : value == -7);
        break;
      }
      case 5: {
        long i = KROBuffer::checkOptionalTokens(in, 1 + arg % 3, keywords);
        KRO_FUZZ_CHECK(i >= -1 && i < 1 + arg % 3);
        break;
      }
      case 6: {
        long offset = arg * 300;
        KROBuffer::readLine(in, flag, offset);
        KRO_FUZZ_CHECK(offset < KROBuffer::cvSize);
        break;
      }
      case 7: {
        char* line = nullptr;
        short rc = KROBuffer::getLine(in, line, flag, arg & 1);
        KRO_FUZZ_CHECK((rc == 0 || rc == 1) && line != nullptr);
        checkTrimmed(line);
        if (flag && rc == 0) KRO_FUZZ_CHECK(line[0] != '\0');
        delete[] line;
        break;
      }
      case 8: {
        char* line = nullptr;
        short rc = KROBuffer::getWholeLine(in, line, flag);
        KRO_FUZZ_CHECK((rc == 0 || rc == 1) && line != nullptr);
        KRO_FUZZ_CHECK(std::strchr(line, '\n') == nullptr);
        delete[] line;
        break;
      }
      case 9: {
        char* line = nullptr;
        short rc = KROBuffer::getWholeLineTail(in, line, arg - 1, flag);
        KRO_FUZZ_CHECK((rc == 0 || rc == 1) && line != nullptr);
        delete[] line;
        break;
      }
      case 10: {
        char* joined = nullptr;
        short rc = KROBuffer::getText(in, joined);
        KRO_FUZZ_CHECK(rc == 0 || rc == 1 || rc == -2);
        delete[] joined;
        break;
      }
      case 11: KROBuffer::extend(1000L << arg); break;
      case 12: KROBuffer::cvTokenInAuxBuffer = 1; break;
      default: break;
    }
  }
}

// Token after token from the start: the words of the text, each as far as
// its first NUL (the tokens are C texts).
void checkTokens(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSpace(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < text.size() && !isSpace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.push_back(std::string(text.c_str() + start).substr(0, i - start));
  }
  std::istringstream in(text);
  KROBuffer::cvTokenInAuxBuffer = 0;
  for (const std::string& word : words) {
    const char* token = KROBuffer::nextToken(in);
    KRO_FUZZ_CHECK(!in.fail() && word == token);
  }
  const char* last = KROBuffer::nextToken(in);
  KRO_FUZZ_CHECK(in.fail() && last[0] == '\0');
}

// What the options file of text holds: the name is a token, the value the
// rest of its line with blanks (' ') trimmed; the last line of a name wins.
std::map<std::string, std::string> expectedOptions(const std::string& text) {
  std::map<std::string, std::string> options;
  size_t i = 0, n = text.size();
  for (;;) {
    while (i < n && isSpace(static_cast<unsigned char>(text[i]))) ++i;
    if (i == n) break;
    size_t start = i;
    while (i < n && !isSpace(static_cast<unsigned char>(text[i]))) ++i;
    std::string name = text.substr(start, i - start);
    size_t end = text.find('\n', i);
    if (end == std::string::npos) end = n;
    size_t first = text.find_first_not_of(' ', i);
    std::string value;
    if (first != std::string::npos && first < end) {
      size_t last = text.find_last_not_of(' ', end - 1);
      value = text.substr(first, last + 1 - first);
    }
    options[name] = value;
    i = end;
  }
  return options;
}

void checkOptions(const std::string& text) {
  FILE* f = std::fopen(gOptionsFile.c_str(), "wb");
  KRO_FUZZ_CHECK(f != nullptr);
  KRO_FUZZ_CHECK(std::fwrite(text.data(), 1, text.size(), f) == text.size());
  std::fclose(f);

  resetOptions();
  KROBuffer::cvTokenInAuxBuffer = 0;
  KRO_FUZZ_CHECK(KROOption::init(gOptionsFile.c_str()) == 0);
  KRO_FUZZ_CHECK(KROOption::cvIsInitialized == 1);
  // A NUL ends a name or a value early (both are C texts): only texts
  // without one are compared.
  if (text.find('\0') != std::string::npos) return;
  std::map<std::string, std::string> expected = expectedOptions(text);
  KRO_FUZZ_CHECK(KROOption::cvOptionsHashTable.numberOfKeys() == static_cast<long>(expected.size()));
  for (const auto& option : expected) {
    char* value = nullptr;
    KRO_FUZZ_CHECK(KROOption::get(option.first.c_str(), value) == 0 && value != nullptr);
    KRO_FUZZ_CHECK(option.second == value);
    delete[] value;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  gInitialTokenBuffer = KROBuffer::pcvAuxBuffer;
  // The options file is written for every input: in memory where possible.
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
  std::string path = dir + "/kro_fuzz_options_XXXXXX";
  int fd = mkstemp(&path[0]);
  KRO_FUZZ_CHECK(fd >= 0);
  close(fd);
  gOptionsFile = path;
  std::atexit([] { unlink(gOptionsFile.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  size_t steps = provider.ConsumeIntegralInRange<size_t>(0, 24);
  std::vector<uint8_t> script;
  for (size_t i = 0; i < steps && provider.remaining_bytes() > 0; ++i)
    script.push_back(provider.ConsumeIntegral<uint8_t>());
  std::string text = provider.ConsumeRemainingBytesAsString();

  resetTokenizer();
  runScript(text, script);
  resetTokenizer();
  checkTokens(text);
  checkOptions(text);
  resetOptions();
  return 0;
}
