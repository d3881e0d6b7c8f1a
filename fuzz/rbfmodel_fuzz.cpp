// The RBFModel document reader: KRODPredictionResult::loadResultXML on the
// document in memory, twice into the same result (a second read replaces
// what the first read).
//
// Checked beyond "no crash, no leak": the same code on both reads; a
// result that reads with a code of 0 or 1 writes its document (reals with
// 16 digits) the same way after each read, or fails to write it both
// times; a document it wrote whole reads again with a code of 0 or 1 and
// writes the same document once more; its legacy section (6.1), when the
// writer takes it, reads again from a stream and writes the same section.
// Results with a histogram of more than 100000 buckets are not written.
//
// Seeds: tests/data/results/rbfmodel.xml tests/data/results/stats.xml
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#define KRO_FUZZ_PARSES_XML
#include "fuzz/FuzzSupport.h"
#include "fuzz/ResultSupport.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KRODMemData.h"
#include "libdatacore/foundation/KROUXMLostream.h"
#include "libdatacore/results/KRODPredictionResult.h"

namespace {

// The document the result writes; false when it is left unfinished.
bool written(const KRODPredictionResult& r, std::string& text) {
  std::ostringstream out;
  out.precision(16);
  short rc = 0;
  {
    KROUXMLostream xml(out);
    rc = r.saveResultsXML(xml);
    xml.flushPendingStuff(0);
  }
  KRO_FUZZ_CHECK(rc <= 1);
  text = out.str();
  return rc >= 0;
}

void checkSame(const std::string& a, const std::string& b) {
  if (a != b) std::fprintf(stderr, "written:\n%s\nthen:\n%s\n", a.c_str(), b.c_str());
  KRO_FUZZ_CHECK(a == b);
}

KRODMemData memOf(const std::string& text) {
  return KRODMemData{reinterpret_cast<const unsigned char*>(text.data()),
                     static_cast<unsigned int>(text.size()), "again.xml"};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const KRODMemData mem{data, static_cast<unsigned int>(size), "fuzz.xml"};
  KRODPredictionResult result;
  const short rc = result.loadResultXML(mem, nullptr);
  KRO_FUZZ_CHECK(rc <= 1);
  std::string first;
  const bool small = rc >= 0 && kroFuzzSmallHistograms(result);
  const bool wrote = small && written(result, first);

  KRO_FUZZ_CHECK(result.loadResultXML(mem, nullptr) == rc);
  if (!small) return 0;
  std::string second;
  KRO_FUZZ_CHECK(written(result, second) == wrote);
  checkSame(first, second);
  if (!wrote) return 0;

  // The result in the legacy section: read from a stream, it writes the
  // same section again.
  std::ostringstream legacyOut;
  const short legacyRc = result.saveResultsV6(legacyOut);
  KRO_FUZZ_CHECK(legacyRc == 0 || legacyRc == -2);
  if (legacyRc == 0) {
    KROBuffer::cvTokenInAuxBuffer = 0;
    std::istringstream in(legacyOut.str());
    short readRc = 9;
    KRODPredictionResult legacy(readRc, in, "fuzz.res");
    KROBuffer::cvTokenInAuxBuffer = 0;
    if (readRc < 0) std::fprintf(stderr, "legacy section refused:\n%s\n", legacyOut.str().c_str());
    KRO_FUZZ_CHECK(readRc >= 0 && readRc <= 1);
    std::ostringstream again;
    KRO_FUZZ_CHECK(legacy.saveResultsV6(again) == 0);
    checkSame(legacyOut.str(), again.str());
  }

  KRODPredictionResult back;
  const short backRc = back.loadResultXML(memOf(first), nullptr);
  if (backRc < 0 || backRc > 1) std::fprintf(stderr, "written:\n%s\n", first.c_str());
  KRO_FUZZ_CHECK(backRc >= 0 && backRc <= 1);
  std::string third;
  KRO_FUZZ_CHECK(written(back, third));
  checkSame(first, third);
  return 0;
}
