// The statistics elements of a PMML document, read into a
// descriptive-statistics result: DataDictionary, MiningSchema, ModelStats
// (readDataDictionaryMiningSchemaModelStats), then every Partition element
// (readPartitionXML, at most 20).
//
// Checked beyond "no crash, no leak": the codes are 0 or -2; a result that
// reads and writes itself in the legacy section (saveToBuffer) reads again
// from that text and writes the same text (histograms of up to 100000
// buckets, see fuzz/ResultSupport.h).
//
// Seeds: tests/data/results/*.xml
#include <cstdint>
#include <cstdio>
#include <string>

#define KRO_FUZZ_PARSES_XML
#include "fuzz/FuzzSupport.h"
#include "fuzz/ResultSupport.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/DOM_NodeList.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"

namespace {

bool bufferText(const KRODBasicDescrStatsResult& r, std::string& text) {
  char* buffer = nullptr;
  long length = -1;
  short rc = r.saveToBuffer(buffer, length);
  KRO_FUZZ_CHECK(rc == 0 || rc == -2);
  KRO_FUZZ_CHECK(buffer != nullptr);
  text = buffer;
  delete[] buffer;
  return rc == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KRODMemData mem{data, static_cast<unsigned int>(size), "fuzz.xml"};
  KROLangContext context;
  KRODOMDocument doc;
  if (KRODOMDocument::parseDocument(mem, 0, &context, doc) != 0) return 0;

  KRODBasicDescrStatsResult result;
  short rc = result.readDataDictionaryMiningSchemaModelStats(doc);
  KRO_FUZZ_CHECK(rc == 0 || rc == -2);

  DOM_NodeList partitions;
  if (doc.getElementsByTagName(doc.getDOMDocumentElement(), KROString("Partition"), partitions) == 0) {
    for (unsigned long i = 0; i < partitions.getLength() && i < 20; ++i) {
      KROArray<KRODiscreteStatistics*> discrete(nullptr, 2);
      KROArray<KROContinuousStatistics*> continuous(nullptr, 2);
      short prc = result.readPartitionXML(doc, doc.castElement(partitions.item(i)), &discrete, &continuous);
      KRO_FUZZ_CHECK(prc == 0 || prc == -2);
      for (long k = 0; k < discrete.numberOfElements(); ++k) delete discrete.get(k);
      for (long k = 0; k < continuous.numberOfElements(); ++k) delete continuous.get(k);
    }
  }

  std::string written;
  if (rc != 0 || !kroFuzzSmallHistograms(result) || !bufferText(result, written)) return 0;
  KRODBasicDescrStatsResult back;
  const short backRc = back.loadFromBuffer(written.c_str());
  if (backRc != 0) std::fprintf(stderr, "written:\n%s\n", written.c_str());
  KRO_FUZZ_CHECK(backRc == 0);
  std::string again;
  KRO_FUZZ_CHECK(bufferText(back, again));
  if (again != written) {
    std::fprintf(stderr, "written:\n%s\nread and written again:\n%s\n", written.c_str(), again.c_str());
  }
  KRO_FUZZ_CHECK(again == written);
  return 0;
}
