// The legacy clustering result reader (header, statistics section in both
// layouts, clustering part) on any text, and the statistics section read
// from a buffer.
//
// Checked beyond "no crash, no leak": the numeric locale is the one found
// before the read; a result that reads without error is written again and
// that text reads without error too.
//
// Seeds: tests/data/results/*.res
#include <clocale>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/results/KRODClusteringResult.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kroFuzzInit();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string locale = std::setlocale(LC_NUMERIC, nullptr);

  KROBuffer::cvTokenInAuxBuffer = 0;
  std::istringstream in(text);
  short rc = 0;
  KRODClusteringResult result(rc, in, "fuzz.res");
  KRO_FUZZ_CHECK(locale == std::setlocale(LC_NUMERIC, nullptr));
  if (rc >= 0) {
    std::ostringstream out;
    out.precision(16);
    KRO_FUZZ_CHECK(result.saveResultsV6(out) >= 0);
    std::setlocale(LC_NUMERIC, locale.c_str());
    KROBuffer::cvTokenInAuxBuffer = 0;
    std::istringstream again(out.str());
    KRODClusteringResult back(rc, again, "again.res");
    KRO_FUZZ_CHECK(rc >= 0);
  }

  // The same text as a statistics buffer (up to its first NUL).
  KRODBasicDescrStatsResult stats;
  stats.formatVersion = size > 0 && (data[0] & 1) ? 6.2 : 0.0;
  stats.loadFromBuffer(text.c_str());
  std::setlocale(LC_NUMERIC, locale.c_str());
  return 0;
}
