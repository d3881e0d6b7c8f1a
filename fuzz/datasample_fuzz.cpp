// The data-sample section reader on any result file: the common header with
// its offsets line, then every section it lists (KRODDataSample::
// loadDataSamples), each with its names, title and charting lines and the
// description of its records, which are then read from the file itself.
//
// The input is written to a file in a temporary directory of its own; the
// reader opens nothing else (a data-file line of a section is never
// opened), and user functions are looked for in an empty directory.
//
// Checked beyond "no crash, no leak": the numeric locale is "C" after a
// read that got past a section's version; on success every sample has its
// reader; its table comes as two matrices with a row per record, as many
// rows in each, a column per field of its kind (no matrix for a sample
// without fields), and the same table again
// when read a second time; the title is formatted. The table is not read
// for records longer than 1 MB (see kLongestRecord).
//
// Seeds: fuzz/seeds/datasample_fuzz/*.res
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "libdatacore/dataaccess/KROFlatFileDataCursor.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/results/KRODDataSample.h"

namespace {

// The cursor blanks a buffer of the record length the description gives
// before it reads a record, so a short text can make it fill gigabytes;
// the tables of such samples are not read.
const long kLongestRecord = 1L << 20;

std::string gDir;
std::string gFile;

// The table of a sample as text (cells separated by '|', rows by '\n'),
// with its shape checked; false when the sample gives no table.
bool table(KRODDataSample& s, std::string& out) {
  KROMatrix0<char*>* texts = nullptr;
  KROMatrix0<double>* reals = nullptr;
  const short rc = s.getTableAsMatrix(texts, reals);
  std::unique_ptr<KROMatrix0<char*>> t(texts);
  std::unique_ptr<KROMatrix0<double>> r(reals);
  KRO_FUZZ_CHECK(rc <= 1);
  out.clear();
  if (rc < 0) {
    KRO_FUZZ_CHECK(texts == nullptr && reals == nullptr);
    return false;
  }
  std::unique_ptr<KROArray<KROCategoricalField*>> cat(s.getCategoricalFields());
  std::unique_ptr<KROArray<KRONumericField*>> num(s.getNumericFields());
  const long nc = cat != nullptr ? cat->numberOfElements() : 0;
  const long nn = num != nullptr ? num->numberOfElements() : 0;
  KRO_FUZZ_CHECK((texts != nullptr) == (nc > 0));
  KRO_FUZZ_CHECK((reals != nullptr) == (nn > 0));
  // A sample without fields gives no matrix at all.
  if (texts == nullptr && reals == nullptr) return true;
  const long rows = texts != nullptr ? texts->getNbRows() : reals->getNbRows();
  KRO_FUZZ_CHECK(rows > 0);
  if (texts != nullptr) KRO_FUZZ_CHECK(texts->getNbRows() == rows && texts->getNbColumns() == nc);
  if (reals != nullptr) KRO_FUZZ_CHECK(reals->getNbRows() == rows && reals->getNbColumns() == nn);
  char number[40];
  for (long i = 0; i < rows; ++i) {
    for (long j = 0; j < nc; ++j) {
      char* cell = texts->getValue(i, j);
      out += cell != nullptr ? cell : "<null>";
      out += '|';
      delete[] cell;
    }
    for (long j = 0; j < nn; ++j) {
      std::snprintf(number, sizeof number, "%a|", reals->getValue(i, j));
      out += number;
    }
    out += '\n';
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  char dir[] = "/tmp/kro_fuzz_sample_XXXXXX";
  KRO_FUZZ_CHECK(mkdtemp(dir) != nullptr);
  gDir = dir;
  gFile = gDir + "/fuzz.res";
  setenv("KRO_BIN_DIR", dir, 1);
  std::atexit([] {
    unlink(gFile.c_str());
    rmdir(gDir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(gFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    KRO_FUZZ_CHECK(out.good());
  }
  std::setlocale(LC_NUMERIC, "C");
  KROArray<KRODDataSample*> samples(nullptr, 2);
  const short rc = KRODDataSample::loadDataSamples(gFile.c_str(), samples);
  KRO_FUZZ_CHECK(rc <= 0);
  KRO_FUZZ_CHECK(std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C") == 0);
  for (long i = 0; i < samples.numberOfElements(); ++i) {
    KRODDataSample* s = samples.get(i);
    KRO_FUZZ_CHECK(s->readerCursor != nullptr);
    if (s->readerCursor->recordLength > kLongestRecord) continue;
    std::string first;
    std::string second;
    const bool got = table(*s, first);
    KRO_FUZZ_CHECK(table(*s, second) == got);
    KRO_FUZZ_CHECK(first == second);
    KRO_FUZZ_CHECK(s->getTitle() != nullptr);
    KRO_ChartingType type;
    const KROArray<char*>* lines = nullptr;
    s->getChartingInfo(type, lines);
  }
  for (long i = 0; i < samples.numberOfElements(); ++i) delete samples.get(i);
  KROBuffer::cvTokenInAuxBuffer = 0;
  return 0;
}
