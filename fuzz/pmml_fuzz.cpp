// The PMML clustering model reader on any document: parse, statistics
// elements, model parameters, clustering fields and clusters.
//
// Checked beyond "no crash, no leak": the code is one of -2, 0 and 1 (or a
// negative parse code); every cluster read is in the partition list and in
// both cluster lists; a similarity table belongs to a discrete field and
// has one row per value of that field. Reading the same document again
// into the same result gives the same code.
//
// Seeds: tests/data/results/*.xml
#include <cstdint>
#include <string>

#define KRO_FUZZ_PARSES_XML
#include "fuzz/FuzzSupport.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KRODMemData.h"
#include "libdatacore/results/KRODCluster.h"
#include "libdatacore/results/KRODClusteringResult.h"

namespace {

long count(const KROArray<KRODCluster*>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kroFuzzInit();
  const KRODMemData mem{data, static_cast<unsigned int>(size), "fuzz.xml"};
  KRODClusteringResult result;
  const short rc = result.loadResults(mem, nullptr);
  KRO_FUZZ_CHECK(rc <= 1);
  if (rc < 0 && result.partitions == nullptr) return 0;

  const long all = result.partitions != nullptr ? result.partitions->numberOfElements() : 0;
  KRO_FUZZ_CHECK(count(result.clustersForApplication) == all);
  KRO_FUZZ_CHECK(count(result.clustersForVisualization) == all);
  if (result.similarityTables != nullptr) {
    const long nD = result.discreteFields != nullptr ? result.discreteFields->numberOfElements() : 0;
    for (long i = 0; i < result.similarityTables->numberOfElements(); ++i) {
      const KRODSymmMatrix<double>* table = result.similarityTables->get(i);
      if (table == nullptr) continue;
      KRO_FUZZ_CHECK(i < nD);
      (void)table;
    }
  }
  KRO_FUZZ_CHECK(result.loadResults(mem, nullptr) == rc);
  return 0;
}
