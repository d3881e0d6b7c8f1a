// The mining parameter file readers on any text: the common section
// (KROMiningParameters::readParameterFile on a stream, with and without the
// initialisation of the message facility and the status file), and the
// entry of every mining function's section chain on the file (clustering,
// prediction and classification chains, associations and sequential
// patterns, time series, statistics, generic kernel). The word after
// "algorithm" picks the entry; for any other word the common section is
// read with that word as its section keyword.
//
// Nothing outside a temporary directory of the target's own is written:
// every '/' of the input is made '_' (so that a name the file gives for a
// message, trace, status, output or settings file names a file in the
// current directory), and the current directory is that temporary
// directory while a reading runs. It is emptied after each input. Data
// sources are described but never opened by the readers; user functions
// are looked for in the same directory. The mappings an input registers
// are deleted after it, and every setting is reset.
//
// The seeds in fuzz/seeds/params_fuzz/ are bundled files that need a
// registered mapping, with that mapping in their common section.
//
// Checked beyond "no crash, no leak": the code is at most 1; a reading that
// succeeds has a settings name; after the resets a second reading of the
// same text gives the same code and the same listing (what one reading
// leaves behind does not change the next).
//
// Seeds: tests/data/dataaccess/params/*.par tests/data/dataaccess/*.par fuzz/seeds/params_fuzz/*.par
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "libdatacore/dataaccess/KROAssocSeqPatParameters.h"
#include "libdatacore/dataaccess/KROClassificationParameters.h"
#include "libdatacore/dataaccess/KROClusPredParameters.h"
#include "libdatacore/dataaccess/KROClusteringParameters.h"
#include "libdatacore/dataaccess/KRODemoClusteringParameters.h"
#include "libdatacore/dataaccess/KRODescQuantSampleParameters.h"
#include "libdatacore/dataaccess/KROGenericParameters.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KRONeuralClassifParameters.h"
#include "libdatacore/dataaccess/KRONeuralClusteringParameters.h"
#include "libdatacore/dataaccess/KRONeuralPredictionParameters.h"
#include "libdatacore/dataaccess/KROPredictionParameters.h"
#include "libdatacore/dataaccess/KROTimeSeriesParameters.h"
#include "libdatacore/dataaccess/KROTreeClassifParameters.h"
#include "libdatacore/dataaccess/KROValuePredictionParameters.h"
#include "libdatacore/datamodel/KRODDiscretization.h"
#include "libdatacore/datamodel/KRODNameMapping.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

struct Entry {
  const char* algorithm;
  short (*read)(long, char**, const char*);
  void (*show)();
};

const Entry kEntries[] = {
    {"demo-clustering", &KRODemoClusteringParameters::readParameterFile,
     &KRODemoClusteringParameters::show},
    {"neural-clustering", &KRONeuralClusteringParameters::readParameterFile,
     &KRONeuralClusteringParameters::show},
    {"value-prediction", &KROValuePredictionParameters::readParameterFile,
     &KROValuePredictionParameters::show},
    {"neural-prediction", &KRONeuralPredictionParameters::readParameterFile,
     &KRONeuralPredictionParameters::show},
    {"neural-classification", &KRONeuralClassifParameters::readParameterFile,
     &KRONeuralClassifParameters::show},
    {"tree-classification", &KROTreeClassifParameters::readParameterFile,
     &KROTreeClassifParameters::show},
    {"assoc-seqpat", &KROAssocSeqPatParameters::readParameterFile, &KROAssocSeqPatParameters::show},
    {"time-series", &KROTimeSeriesParameters::readParameterFile, &KROTimeSeriesParameters::show},
    {"desc-quant-sample", &KRODescQuantSampleParameters::readParameterFile,
     &KRODescQuantSampleParameters::show},
    {"generic-kernel", &KROGenericParameters::readParameterFile, &KROGenericParameters::show},
};

std::string gDir;
int gHome = -1;

// Every setting of every chain back to its default.
void resetAll() {
  KRODemoClusteringParameters::reinitStaticVars();
  KRONeuralClusteringParameters::reinitStaticVars();
  KROClusteringParameters::reinitStaticVars();
  KROValuePredictionParameters::reinitStaticVars();
  KRONeuralPredictionParameters::reinitStaticVars();
  KROPredictionParameters::reinitStaticVars();
  KROClusPredParameters::reinitStaticVars();
  KRONeuralClassifParameters::reinitStaticVars();
  KROTreeClassifParameters::reinitStaticVars();
  KROClassificationParameters::reinitStaticVars();
  KROAssocSeqPatParameters::reinitStaticVars();
  KROTimeSeriesParameters::reinitStaticVars();
  KRODescQuantSampleParameters::reinitStaticVars();
  KROGenericParameters::reinitStaticVars();
  KROMiningParameters::reinitStaticVars();
}

// Deletes the registered objects (each leaves its registry when deleted).
template <class T>
void dropRegistered() {
  std::vector<T*> all;
  for (long i = 0; i < T::cvExtend.numberOfElements(); ++i) {
    if (T::cvExtend.get(i) != nullptr) all.push_back(T::cvExtend.get(i));
  }
  for (T* t : all) delete t;
}

void emptyDirectory() {
  DIR* dir = opendir(gDir.c_str());
  KRO_FUZZ_CHECK(dir != nullptr);
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.push_back(gDir + "/" + e->d_name);
    }
  }
  closedir(dir);
  for (const std::string& n : names) unlink(n.c_str());
}

// The word after the first "algorithm" and blanks.
std::string algorithmOf(const std::string& text) {
  size_t at = text.find("algorithm");
  if (at == std::string::npos) return "";
  at += 9;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  size_t end = at;
  while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  return text.substr(at, end - at);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  char dir[] = "/tmp/kro_fuzz_params_XXXXXX";
  KRO_FUZZ_CHECK(mkdtemp(dir) != nullptr);
  gDir = dir;
  setenv("KRO_BIN_DIR", dir, 1);
  std::atexit([] {
    emptyDirectory();
    rmdir(gDir.c_str());
  });
  gHome = open(".", O_RDONLY | O_DIRECTORY);
  KRO_FUZZ_CHECK(gHome >= 0);
  KROMiningParameters::pcvCatalogPath = KRO_FUZZ_CATALOG;
  // The listings go to standard output; libFuzzer reports on standard error.
  const int null = open("/dev/null", O_WRONLY);
  KRO_FUZZ_CHECK(null >= 0 && dup2(null, 1) == 1);
  close(null);
  return 0;
}

namespace {

// One reading of the text in the temporary directory, then its listing
// (when it succeeds) and the resets; the code.
short reading(const std::string& text, const Entry* entry, const std::string& algorithm,
              int noInit, std::string& listing) {
  KRO_FUZZ_CHECK(chdir(gDir.c_str()) == 0);
  KROBuffer::cvTokenInAuxBuffer = 0;
  short rc = 9;
  if (entry != nullptr) {
    {
      std::ofstream out("fuzz.par", std::ios::binary | std::ios::trunc);
      out << text;
      KRO_FUZZ_CHECK(out.good());
    }
    char program[] = "fuzz";
    char file[] = "fuzz.par";
    char* argv[] = {program, file, nullptr};
    rc = entry->read(2, argv, "00/11/22 06:02:15");
  } else {
    std::istringstream in(text);
    rc = KROMiningParameters::readParameterFile(in, algorithm.c_str(), noInit);
  }
  KRO_FUZZ_CHECK(rc <= 1);
  listing.clear();
  if (rc >= 0) {
    KRO_FUZZ_CHECK(KROMiningParameters::pcvSettingsName != nullptr);
    std::ostringstream shown;
    std::streambuf* const old = std::cout.rdbuf(shown.rdbuf());
    if (entry != nullptr) {
      entry->show();
    } else {
      KROMiningParameters::show();
    }
    std::cout.rdbuf(old);
    listing = shown.str();
  }

  KROBuffer::cvTokenInAuxBuffer = 0;
  resetAll();
  dropRegistered<KRODValueMapping>();
  dropRegistered<KRODDiscretization>();
  dropRegistered<KRODNameMapping>();
  KROMsg::init(KRO_FUZZ_CATALOG, "/dev/null");
  std::setlocale(LC_NUMERIC, "C");
  emptyDirectory();
  KRO_FUZZ_CHECK(fchdir(gHome) == 0);
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text) {
    if (c == '/') c = '_';
  }
  const std::string algorithm = algorithmOf(text);
  const Entry* entry = nullptr;
  for (const Entry& e : kEntries) {
    if (algorithm == e.algorithm) entry = &e;
  }
  const int noInit = static_cast<int>(size & 1);
  std::string first;
  std::string second;
  const short rc = reading(text, entry, algorithm, noInit, first);
  KRO_FUZZ_CHECK(reading(text, entry, algorithm, noInit, second) == rc);
  if (first != second) {
    std::fprintf(stderr, "listing:\n%s\nafter the resets and a second reading:\n%s\n",
                 first.c_str(), second.c_str());
  }
  KRO_FUZZ_CHECK(first == second);
  return 0;
}
