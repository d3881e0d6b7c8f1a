// The reader of data-cursor descriptions on any text: the kinds and their
// source parts, field entries with their parameter texts, computed fields
// with every kind of term, and record filters. The terms may name the
// discretization BANDS and the value mapping CODES, registered once from
// fixed tables.
//
// Nothing outside the input is touched: a text that names an output
// parameter file is passed over (it could name a device that never ends),
// only a MATRIX source is opened and read (records of a flat file or a
// command would come from outside), and user functions are looked for in
// an empty directory.
//
// Checked beyond "no crash, no leak": a source comes back whenever the
// code is not negative, with the name of the description's first line; the
// computed fields the reader made are in the source's lists; a MATRIX
// source delivers at most its rows, on both passes alike.
//
// Seeds: fuzz/seeds/description_fuzz/*.desc
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROMatrixDataCursor.h"
#include "libdatacore/datamodel/KRODDiscretization.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/foundation/KROBuffer.h"

namespace {

const char kBands[] =
    "BANDS\ndatatype MATRIX\n3 3 0\n30\n<\nyoung\n50\n\nmiddle\n\n\nold\n"
    "datafields 3\nBOUND\ncont single 1\nFLAG\ncat single 2\nBAND\ncat single 3\n"
    "computed-fields 0\nrecord-filter-disjunctions 0\n"
    "boundary-field\nBOUND\ninterval-flag-field\nFLAG\nvalue-field\nBAND\n";

const char kCodes[] =
    "CODES\ndatatype MATRIX\n2 2 0\na\n1.5\nb\n2.5\n"
    "datafields 2\nK\ncat single 1\nV\ndiscr-num single 2\n"
    "computed-fields 0\nrecord-filter-disjunctions 0\n"
    "argument-fields 1\nK\nvalue-field\nV\n";

std::string gFunctionDir;

// The first line with the blanks around it cut, as the reader takes the
// name (empty lines skipped).
std::string firstLine(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    return line.substr(b, line.find_last_not_of(' ') - b + 1);
  }
  return "";
}

long readAll(KRODataSourceInput& source) {
  long n = 0;
  while (source.getNextRecord()) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  char dir[] = "/tmp/kro_fuzz_functions_XXXXXX";
  KRO_FUZZ_CHECK(mkdtemp(dir) != nullptr);
  gFunctionDir = dir;
  setenv("KRO_BIN_DIR", dir, 1);
  std::atexit([] { rmdir(gFunctionDir.c_str()); });
  short rc = -9;
  std::istringstream bands(kBands);
  new KRODDiscretization(rc, bands);  // the registry keeps it
  KRO_FUZZ_CHECK(rc == 0);
  std::istringstream codes(kCodes);
  new KRODValueMapping(rc, codes);
  KRO_FUZZ_CHECK(rc == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find("output-parameter-file") != std::string::npos) return 0;
  if (text.find('\0') != std::string::npos) return 0;  // lines end there for the reader

  KROBuffer::cvTokenInAuxBuffer = 0;
  std::istringstream in(text);
  KRODataSourceInput* source = nullptr;
  const short rc = KRODataCursorAux::createDataSourceInput(in, source, KRO_CURSOR_AUXILIARY);
  if (rc >= 0) {
    KRO_FUZZ_CHECK(source != nullptr);
    KRO_FUZZ_CHECK(source->name != nullptr && firstLine(text) == source->name);
  }
  if (source != nullptr) {
    const long computed = source->computedFields->numberOfElements();
    for (long i = 0; i < computed; ++i) {
      KROField* f = source->computedFields->get(i);
      KRO_FUZZ_CHECK(source->allFields->find(f) >= 0);
    }
    if (rc >= 0 && source->getBaseTableType() == KRO_BASE_MATRIX) {
      const long rows = static_cast<KROMatrixDataCursor*>(source)->matrix.getNbRows();
      if (source->open() >= 0) {
        const long first = readAll(*source);
        KRO_FUZZ_CHECK(first <= rows);
        if (source->rewind() >= 0) KRO_FUZZ_CHECK(readAll(*source) == first);
      }
      source->close();
    }
    delete source;
  }
  return 0;
}
