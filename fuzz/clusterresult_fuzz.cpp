// The legacy clustering result: the input read as a result file from a
// stream (KRODClusteringResult over loadResultsV6).
//
// Checked beyond "no crash, no leak": the code is 0 or -2; a result that
// reads and writes itself (saveResultsV6 at 16 digits) reads again from
// that text and writes the same text (histograms of up to 100000
// buckets).
//
// Seeds: tests/data/results/*.res
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/results/KRODClusteringResult.h"

namespace {

// An open histogram takes the range of the values that occurred, up to
// 2^31 buckets, and the section writes every bucket: a short text can make
// a result whose section is gigabytes long. Such results are read but not
// written back here.
bool smallHistograms(const KRODClusteringResult& r) {
  for (long i = 0; r.numericFields != nullptr && i < r.numericFields->numberOfElements(); ++i) {
    const KRONumericField* f = r.numericFields->get(i);
    if (f != nullptr && f->continuousStatistics != nullptr &&
        f->continuousStatistics->nbBuckets > 100000) {
      return false;
    }
  }
  return true;
}

// The text the result writes, or false when it refuses to write.
bool written(const KRODClusteringResult& r, std::string& text) {
  std::ostringstream out;
  out.precision(16);
  short rc = r.saveResultsV6(out);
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
  KROBuffer::cvTokenInAuxBuffer = 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  short rc = 9;
  KRODClusteringResult first(rc, in, "fuzz.res");
  KRO_FUZZ_CHECK(rc == 0 || rc == -2);
  std::string text;
  if (rc == 0 && smallHistograms(first) && written(first, text)) {
    KROBuffer::cvTokenInAuxBuffer = 0;
    std::istringstream again(text);
    short rc2 = 9;
    KRODClusteringResult second(rc2, again, "fuzz.res");
    KRO_FUZZ_CHECK(rc2 == 0);
    std::string text2;
    KRO_FUZZ_CHECK(written(second, text2));
    if (text2 != text) {
      std::fprintf(stderr, "written:\n%s\nread and written again:\n%s\n", text.c_str(), text2.c_str());
    }
    KRO_FUZZ_CHECK(text2 == text);
  }
  KROBuffer::cvTokenInAuxBuffer = 0;
  return 0;
}
