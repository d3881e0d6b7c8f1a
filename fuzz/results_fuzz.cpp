// The legacy clustering result reader (header, statistics section in both
// layouts, clustering part) on any text, and the statistics section read
// from a buffer.
//
// Checked beyond "no crash, no leak": the numeric locale is the one found
// before the read; a result that reads without error is written again (or
// refused by the writer with -2, for texts it cannot write as lines), and
// that text reads without error and writes the same text again. The
// reader refuses bucket counts its text cannot describe, so what is
// written stays about as long as what was read.
//
// Seeds: tests/data/results/*.res
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/results/KRODClusteringResult.h"

namespace {

// The text the result writes at 16 digits; false when the writer refuses.
bool written(const KRODClusteringResult& r, std::string& text) {
  std::ostringstream out;
  out.precision(16);
  const short rc = r.saveResultsV6(out);
  KRO_FUZZ_CHECK(rc == 0 || rc == -2);
  text = out.str();
  return rc == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kroFuzzInit();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string locale = std::setlocale(LC_NUMERIC, nullptr);

  KROBuffer::cvTokenInAuxBuffer = 0;
  std::istringstream in(text);
  short rc = 0;
  KRODClusteringResult result(rc, in, "fuzz.res");
  KRO_FUZZ_CHECK(locale == std::setlocale(LC_NUMERIC, nullptr));
  std::string first;
  if (rc >= 0 && written(result, first)) {
    std::setlocale(LC_NUMERIC, locale.c_str());
    KROBuffer::cvTokenInAuxBuffer = 0;
    std::istringstream again(first);
    KRODClusteringResult back(rc, again, "again.res");
    std::string second;
    if (rc < 0) std::fprintf(stderr, "written:\n%s\n", first.c_str());
    KRO_FUZZ_CHECK(rc >= 0);
    KRO_FUZZ_CHECK(written(back, second));
    if (second != first) {
      std::fprintf(stderr, "written:\n%s\nread and written again:\n%s\n", first.c_str(), second.c_str());
    }
    KRO_FUZZ_CHECK(second == first);
  }

  // The same text as a statistics buffer (up to its first NUL).
  KRODBasicDescrStatsResult stats;
  stats.formatVersion = size > 0 && (data[0] & 1) ? 6.2 : 0.0;
  stats.loadFromBuffer(text.c_str());
  std::setlocale(LC_NUMERIC, locale.c_str());
  return 0;
}
