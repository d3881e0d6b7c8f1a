// The field parameter texts and the record filter: the first byte selects
// the reader, the rest is the text it reads.
//   0-2  KRONumericField's reader for a continuous, discrete numeric or
//        unclassified numeric field
//   3-4  KROCategoricalField's reader for a categorical or binary field
//   5-7  KRORecordFilter over an in-memory source with the numeric fields
//        "num", "n2" and the categorical field "cat", reading 0 to 3
//        conjunctions (the selector's value minus 5)
//
// Checked beyond "no crash, no leak": the code is 0 or negative; the token
// after the text can still be read; a field, read or not, writes its
// parameter text and its statistics take a few values; a filter that was
// read is evaluated over every record of the source, and one that failed
// holds nothing.
//
// Seeds: fuzz/seeds/fieldpar_fuzz/*
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRODisjunctiveNF.h"
#include "libdatacore/datamodel/KROFieldDescr.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/datamodel/KRORecordFilter.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "tests/support/KROTestSource.h"

namespace {

template <class F>
void exercise(F& f) {
  std::ostringstream out;
  f.writeFieldParFormat(out, 0);
  f.writeFieldParFormat(out, 1);
}

void readNumeric(std::istream& in, KRO_FieldType type) {
  short rc = 9;
  KRONumericField* f = new KRONumericField(rc, in, "F", type, new KROOutputFieldDescr(8));
  KRO_FUZZ_CHECK(rc <= 0);
  exercise(*f);
  if (rc == 0) {
    f->initStatistics();
    const double values[] = {-1.5, 0, 3, 1e6, 3};
    for (double v : values) {
      f->value = v;
      f->valid = 1;
      f->updateStatistics();
      (void)f->getRealValue();
    }
    f->completeStatistics();
  }
  delete f;
}

void readCategorical(std::istream& in, KRO_FieldType type) {
  short rc = 9;
  KROCategoricalField* f = new KROCategoricalField(rc, in, "F", type, new KROOutputFieldDescr(8));
  KRO_FUZZ_CHECK(rc <= 0);
  exercise(*f);
  if (rc == 0) {
    const char* values[] = {"a", "b", "", "a"};
    for (const char* v : values) {
      f->setValue(v);
      (void)f->getIndexValue();
    }
  }
  delete f;
}

void readFilter(std::istream& in, long k) {
  KROTestSource source("RECORDS");
  source.numeric("num");
  source.numeric("n2", KRO_FIELD_DISCRETE_NUMERIC);
  source.categorical("cat");
  source.allValuesAreValid(0);
  source.addRecord({"0", "3", "3"});
  source.addRecord({"-1.5", "5", "a"});
  source.addRecord({nullptr, "7", "b"});
  source.addRecord({"3.5", nullptr, nullptr});
  short rc = 9;
  source.recordFilter = new KRORecordFilter(rc, k, in, &source);
  KRO_FUZZ_CHECK(rc <= 0);
  if (rc < 0) {
    KRO_FUZZ_CHECK(source.recordFilter->dnf == nullptr && source.recordFilter->constants == nullptr);
  }
  KRO_FUZZ_CHECK(source.open() == 0);
  long passed = 0;
  while (source.getNextRecord()) ++passed;
  KRO_FUZZ_CHECK(passed <= 4);
  source.close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int selector = data[0] % 8;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  KROBuffer::cvTokenInAuxBuffer = 0;
  switch (selector) {
    case 0: readNumeric(in, KRO_FIELD_CONTINUOUS); break;
    case 1: readNumeric(in, KRO_FIELD_DISCRETE_NUMERIC); break;
    case 2: readNumeric(in, KRO_FIELD_NUMERIC); break;
    case 3: readCategorical(in, KRO_FIELD_CATEGORICAL); break;
    case 4: readCategorical(in, KRO_FIELD_BINARY); break;
    default: readFilter(in, selector - 5); break;
  }
  (void)KROBuffer::nextToken(in);
  return 0;
}
