// The legacy statistics section of the descriptive-statistics result and
// the legacy result header. The first byte selects the reader, the rest is
// its text.
//   0, 1  loadFromBuffer on a result of format version 0 or 6.2 (without
//         and with the outlier treatment)
//   2, 3  loadResultsV1 with layout 1 (totals in the entries) or 0
//   4     the result kind (KRODResTypeCheck on the text and on a stream),
//         readCommonHeader in both forms, checkCommonHeader, getResultType
//
// Checked beyond "no crash, no leak": the codes are 0 or -2; a section
// that loads and writes itself back (saveToBuffer) loads again from that
// text and writes the same text; the kind
// is the same from the text and from the stream; both header readers agree on type, base and offsets,
// and the offsets list ends before its terminating number.
//
// Seeds: fuzz/seeds/stats_fuzz/*
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "libdatacore/results/KRODBasicPartition.h"
#include "libdatacore/results/KRODResTypeCheck.h"
#include "libdatacore/results/KRODResult.h"

namespace {

// The buffer text of a result, or false when it does not write itself.
bool bufferText(const KRODBasicDescrStatsResult& r, std::string& text) {
  char* buffer = nullptr;
  long length = -1;
  short rc = r.saveToBuffer(buffer, length);
  KRO_FUZZ_CHECK(rc == 0 || rc == -2);
  KRO_FUZZ_CHECK(buffer != nullptr);
  KRO_FUZZ_CHECK(length == static_cast<long>(std::strlen(buffer)) + 1);
  text = buffer;
  delete[] buffer;
  return rc == 0;
}

void section(const std::string& text, double formatVersion) {
  KRODBasicDescrStatsResult first;
  first.formatVersion = formatVersion;
  short rc = first.loadFromBuffer(text.c_str());
  KRO_FUZZ_CHECK(rc == 0 || rc == -2);
  if (rc != 0) return;
  std::string written;
  if (!bufferText(first, written)) return;

  KRODBasicDescrStatsResult second;
  second.formatVersion = formatVersion;
  const short back = second.loadFromBuffer(written.c_str());
  if (back != 0) std::fprintf(stderr, "written:\n%s\n", written.c_str());
  KRO_FUZZ_CHECK(back == 0);
  std::string again;
  KRO_FUZZ_CHECK(bufferText(second, again));
  if (again != written) {
    std::fprintf(stderr, "written:\n%s\nread and written again:\n%s\n", written.c_str(), again.c_str());
  }
  KRO_FUZZ_CHECK(again == written);
}

void layoutOne(const std::string& text, long layout) {
  KRODBasicDescrStatsResult result;
  std::istringstream in(text);
  double real = 0;
  KROArray<char*>* names = nullptr;
  KROArray<KROArray<KROContinuousStatistics*>*>* cont = nullptr;
  KROArray<KROArray<KRODiscreteStatistics*>*>* disc = nullptr;
  long fieldCount = 0;
  short rc = result.loadResultsV1(in, layout, real, names, cont, disc, fieldCount);
  KRO_FUZZ_CHECK(rc == 0 || rc == -2);
  KRODBasicDescrStatsResult::cleanup(fieldCount, names, cont, disc);
}

void header(const std::string& text) {
  const std::string cut = text.c_str();
  KRODResTypeCheck fromText(text.data(), static_cast<long>(text.size()));
  KRO_FUZZ_CHECK(fromText.resultKind >= 0 && fromText.resultKind <= 9);
  {
    std::istringstream in(text);
    KRODResTypeCheck fromStream(in);
    if (cut.size() <= 999) KRO_FUZZ_CHECK(fromStream.resultKind == fromText.resultKind);
  }
  KRO_FUZZ_CHECK(KRODResTypeCheck::convertV6APItag(static_cast<KRO_ResultType>(text.size() % 40)) >= 0);

  KROBuffer::cvTokenInAuxBuffer = 0;
  KRO_ResultType type = static_cast<KRO_ResultType>(0);
  long base = -7;
  int hasBase = -7;
  KROArray<long>* offsets = nullptr;
  short rcStatic;
  {
    std::istringstream in(text);
    rcStatic = KRODResult::readCommonHeader(in, type, base, hasBase, offsets);
    KRO_FUZZ_CHECK(rcStatic == 0 || rcStatic == -2);
  }
  KROBuffer::cvTokenInAuxBuffer = 0;
  KRODResult result;
  {
    std::istringstream in(text);
    short rc = result.readCommonHeader(in);
    KRO_FUZZ_CHECK(rc == rcStatic);
    if (rc == 0) {
      KRO_FUZZ_CHECK(offsets != nullptr && result.offsets != nullptr);
      KRO_FUZZ_CHECK(result.resultType == type && result.offsetBase == base &&
                     result.hasOffsetBase == hasBase);
      KRO_FUZZ_CHECK(result.offsets->numberOfElements() == offsets->numberOfElements());
      for (long i = 0; i < offsets->numberOfElements(); ++i) {
        KRO_FUZZ_CHECK(offsets->get(i) >= 1 && offsets->get(i) == result.offsets->get(i));
      }
      KRO_FUZZ_CHECK(result.headerLine1 != nullptr && result.headerLine3 != nullptr);
      KRO_FUZZ_CHECK((result.headerLine2 != nullptr) == (hasBase != 0));
      // What follows the header: the rest text and the embedded data.
      result.loadResultRest(in);
      result.loadEmbeddedData(in);
    }
  }
  delete offsets;
  {
    std::istringstream in(text);
    // It checks the tags only, each on its own line, so it may refuse a
    // header whose number stands on the next line, or pass bad offsets.
    short rc = KRODResult::checkCommonHeader(in);
    KRO_FUZZ_CHECK(rc == 0 || rc == -2);
  }
  {
    std::istringstream in(text);
    (void)KRODResult::getResultType(in);
  }
  KROBuffer::cvTokenInAuxBuffer = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  KROBuffer::cvTokenInAuxBuffer = 0;
  switch (data[0] % 5) {
    case 0: section(text, 0.0); break;
    case 1: section(text, 6.2); break;
    case 2: layoutOne(text, 1); break;
    case 3: layoutOne(text, 0); break;
    default: header(text); break;
  }
  KROBuffer::cvTokenInAuxBuffer = 0;
  return 0;
}
