// The PMML ClusteringModel reader: KRODClusteringResult::loadResults on the
// document in memory, twice into the same result (a second read replaces
// what the first read).
//
// Checked beyond "no crash, no leak": the code is at most 1 (and the same
// on both reads); a result that reads with a code of 0 or 1 and writes
// itself in the legacy layout writes the same text after the second read,
// and that text reads again from a stream and writes the same text once
// more. Results with a histogram of more than 100000 buckets are not
// written (see fuzz/ResultSupport.h).
//
// Seeds: tests/data/results/*.xml
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#define KRO_FUZZ_PARSES_XML
#include "fuzz/FuzzSupport.h"
#include "fuzz/ResultSupport.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/results/KRODClusteringResult.h"

namespace {

bool written(const KRODClusteringResult& r, std::string& text) {
  std::ostringstream out;
  out.precision(16);
  const short rc = r.saveResultsV6(out);
  KRO_FUZZ_CHECK(rc == 0 || rc == -2);
  text = out.str();
  return rc == 0;
}

void checkSame(const std::string& a, const std::string& b) {
  if (a != b) std::fprintf(stderr, "written:\n%s\nthen:\n%s\n", a.c_str(), b.c_str());
  KRO_FUZZ_CHECK(a == b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const KRODMemData mem{data, static_cast<unsigned int>(size), "fuzz.xml"};
  KRODClusteringResult result;
  const short rc = result.loadResults(mem, nullptr);
  KRO_FUZZ_CHECK(rc <= 1);
  std::string first;
  const bool wrote = rc >= 0 && kroFuzzSmallHistograms(result) && written(result, first);

  KRO_FUZZ_CHECK(result.loadResults(mem, nullptr) == rc);
  if (!wrote) return 0;
  std::string second;
  KRO_FUZZ_CHECK(written(result, second));
  checkSame(first, second);

  KROBuffer::cvTokenInAuxBuffer = 0;
  std::istringstream in(first);
  short back = 9;
  KRODClusteringResult legacy(back, in, "fuzz.res");
  KROBuffer::cvTokenInAuxBuffer = 0;
  if (back != 0) std::fprintf(stderr, "written:\n%s\n", first.c_str());
  KRO_FUZZ_CHECK(back == 0);
  std::string third;
  KRO_FUZZ_CHECK(written(legacy, third));
  checkSame(first, third);
  return 0;
}
