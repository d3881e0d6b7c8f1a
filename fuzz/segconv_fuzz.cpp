// The clustering model converter on any file: kroDemogrClusterConvertV6XML
// from a file holding the input to an output file that holds an old
// document, then the written document read by the PMML clustering reader.
//
// Checked beyond "no crash, no leak": the code is 0, 1 or -2; after 0 or 1
// the output is a document that the system's parser reads without an
// error, with a PMML root, and that KRODClusteringResult::loadResults reads
// with a code of 0 or 1; after -2 the output is the old document.
//
// Seeds: tests/data/results/*.res tests/data/cluster/*.res samples/*.res fuzz/seeds/segconv_fuzz/*
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#define KRO_FUZZ_PARSES_XML
#include "cluster/kroDemogrCluster.h"
#include "fuzz/FuzzSupport.h"
#include "libdatacore/foundation/KRODMemData.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/results/KRODClusteringResult.h"

namespace {

std::string gDir, gInput, gOutput;

void writeFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  KRO_FUZZ_CHECK(f != nullptr);
  KRO_FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
  std::fclose(f);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  // Both files are written for every input: in memory where possible.
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
  dir += "/kro_fuzz_segconv_XXXXXX";
  KRO_FUZZ_CHECK(mkdtemp(&dir[0]) != nullptr);
  gDir = dir;
  gInput = gDir + "/input.res";
  gOutput = gDir + "/output.xml";
  std::atexit([] {
    unlink(gInput.c_str());
    unlink(gOutput.c_str());
    rmdir(gDir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeFile(gInput, data, size);
  static const char old[] = "<old/>";
  writeFile(gOutput, old, sizeof old - 1);

  KROBuffer::cvTokenInAuxBuffer = 0;
  const short rc = kroDemogrClusterConvertV6XML(gInput.c_str(), gOutput.c_str());
  KROBuffer::cvTokenInAuxBuffer = 0;
  KRO_FUZZ_CHECK(rc == 0 || rc == 1 || rc == -2);
  const std::string document = readFile(gOutput);
  if (rc == -2) {
    KRO_FUZZ_CHECK(document == old);
    return 0;
  }
  const KRODMemData mem{reinterpret_cast<const unsigned char*>(document.data()),
                        static_cast<unsigned int>(document.size()), "segconv-output"};
  KROLangContext context;
  KRODOMDocument doc;
  KRO_FUZZ_CHECK(KRODOMDocument::parseDocument(mem, 0, &context, doc) == 0);
  KRO_FUZZ_CHECK(doc.elementHasTagName(doc.getDOMDocumentElement(), KROString("PMML")) == 1);

  KRODClusteringResult result;
  const short back = result.loadResults(mem, nullptr);
  if (back != 0 && back != 1) std::fprintf(stderr, "written document:\n%s\n", document.c_str());
  KRO_FUZZ_CHECK(back == 0 || back == 1);
  return 0;
}
