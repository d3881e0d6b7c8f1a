// The legacy prediction result reader on any text: the section of versions
// 1.0 (older statistics section, no header), 2.0, 6.1 and 10.0 with its
// statistics section and region records.
//
// Checked beyond "no crash, no leak": the code is not above 1 and the
// numeric locale is the one found before the read; a result that reads
// with a code of 0 or 1 is written again (version 6.1; the writer may
// refuse with -2, for texts it cannot write as lines), and that text reads
// with a code of 0 or 1 and writes the same text again. The statistics
// section reader refuses bucket counts its text cannot describe, so what
// is written stays about as long as what was read.
//
// Seeds: tests/data/results/pred*.res tests/data/results/clusters*.res
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/results/KRODPredictionResult.h"

namespace {

// The text the result writes; false when the writer refuses.
bool written(const KRODPredictionResult& r, std::string& text) {
  std::ostringstream out;
  const short rc = r.saveResultsV6(out);
  KRO_FUZZ_CHECK(rc == 0 || rc == -2);
  text = out.str();
  return rc == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string locale = std::setlocale(LC_NUMERIC, nullptr);

  KROBuffer::cvTokenInAuxBuffer = 0;
  std::istringstream in(text);
  short rc = 9;
  KRODPredictionResult result(rc, in, "fuzz.res");
  KRO_FUZZ_CHECK(rc <= 1);
  KRO_FUZZ_CHECK(locale == std::setlocale(LC_NUMERIC, nullptr));
  std::string first;
  if (rc < 0 || !written(result, first)) return 0;

  KROBuffer::cvTokenInAuxBuffer = 0;
  std::istringstream again(first);
  short back = 9;
  KRODPredictionResult read(back, again, "again.res");
  KROBuffer::cvTokenInAuxBuffer = 0;
  if (back < 0) std::fprintf(stderr, "written (refused when read again):\n%s\n", first.c_str());
  KRO_FUZZ_CHECK(back >= 0 && back <= 1);
  std::string second;
  KRO_FUZZ_CHECK(written(read, second));
  if (second != first) {
    std::fprintf(stderr, "written:\n%s\nread and written again:\n%s\n", first.c_str(), second.c_str());
  }
  KRO_FUZZ_CHECK(second == first);
  return 0;
}
