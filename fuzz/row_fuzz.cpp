// The XML row codec on a fixed set of fields: two numeric fields "a" and
// "b", two categorical fields "c" and "d".
//
// The input is read as a row twice: by a new feeder (the first row, which
// reports) and by a feeder that has already read a row (no messages).
// Checked beyond "no crash, no leak": the code is -2, 0 or 1; both feeders
// leave every field with the same validity and value, except that the first
// row may refuse text after the row with -2 where a later one gives 0 or 1;
// a record is fetched at most once per row; kroRecordPruneRowTags stays
// inside the text. The columns at the start of the text, whole and cut at
// every eighth byte, are read by kroParseCol and by kroParseColByTokens on
// fields of their own: both stop at the same bytes, count the same columns
// and leave the same values, validity and cache order.
//
// The input is also split at its 0x1f bytes into values for the four
// fields (a part starting with 0x1e is null), which go through the row
// builders and back through the feeder: the categorical texts come back
// as written (cut at a NUL, trailing spaces removed), a finite number as
// the double its 16-digit text reads as (the largest double for the ends
// of the range), a null as missing, and the code
// is 0.
//
// Seeds: fuzz/seeds/row_fuzz/*
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "libdatacore/dataaccess/KRODSingleRecordFeeder.h"
#include "libdatacore/dataaccess/KROFieldCache.h"
#include "libdatacore/dataaccess/kroXMLRow.h"
#include "libdatacore/dataaccess/kroRecordData.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"

namespace {

// One feeder over its own fields, whose validity is their own flag.
struct Model {
  Model() {
    numeric[0].reset(new KRONumericField("a", 8, KRO_FIELD_CONTINUOUS));
    numeric[1].reset(new KRONumericField("b", 8, KRO_FIELD_CONTINUOUS));
    categorical[0].reset(new KROCategoricalField("c", 8, KRO_FIELD_CATEGORICAL));
    categorical[1].reset(new KROCategoricalField("d", 8, KRO_FIELD_CATEGORICAL));
    KROArray<KROField*> fields(nullptr, 4);
    fields.addAsLast(numeric[0].get());
    fields.addAsLast(categorical[0].get());
    fields.addAsLast(numeric[1].get());
    fields.addAsLast(categorical[1].get());
    feeder.setFields(&fields);
    feeder.allValuesAreValid(0);
  }
  std::unique_ptr<KRONumericField> numeric[2];
  std::unique_ptr<KROCategoricalField> categorical[2];
  KRODSingleRecordFeeder feeder;
};

const char* const kNumericNames[2] = {"a", "b"};
const char* const kCategoricalNames[2] = {"c", "d"};

void checkSameValues(const Model& x, const Model& y) {
  for (int i = 0; i < 2; ++i) {
    KRO_FUZZ_CHECK(x.numeric[i]->validity() == y.numeric[i]->validity());
    if (x.numeric[i]->validity()) {
      double u = x.numeric[i]->value, v = y.numeric[i]->value;
      KRO_FUZZ_CHECK(std::memcmp(&u, &v, sizeof u) == 0);
    }
    KRO_FUZZ_CHECK(x.categorical[i]->validity() == y.categorical[i]->validity());
    if (x.categorical[i]->validity()) {
      const char* s = x.categorical[i]->getStringValue();
      const char* t = y.categorical[i]->getStringValue();
      KRO_FUZZ_CHECK(s != nullptr && t != nullptr && std::strcmp(s, t) == 0);
    }
  }
}

// Whether a record is delivered once (true) or not at all; never twice.
bool fetchOnce(Model& m) {
  bool ready = m.feeder.getNextRecord() != 0;
  KRO_FUZZ_CHECK(m.feeder.getNextRecord() == 0);
  return ready;
}

void readRaw(const std::string& text) {
  Model later;
  KRO_FUZZ_CHECK(later.feeder.setRecordValues("<column name=\"a\">1</column>") == 1);
  Model first;
  short rcFirst = first.feeder.setRecordValues(text.c_str());
  short rcLater = later.feeder.setRecordValues(text.c_str());
  KRO_FUZZ_CHECK(rcFirst == -2 || rcFirst == 0 || rcFirst == 1);
  KRO_FUZZ_CHECK(rcLater == -2 || rcLater == 0 || rcLater == 1);
  if (rcFirst != -2) KRO_FUZZ_CHECK(rcFirst == rcLater);
  if (rcLater == -2) KRO_FUZZ_CHECK(rcFirst == -2);
  checkSameValues(first, later);
  fetchOnce(first);
  fetchOnce(later);

  std::string copy = text;
  long length = -2;
  char* content = kroRecordPruneRowTags(&copy[0], &length);
  KRO_FUZZ_CHECK(content >= copy.data() && content <= copy.data() + std::strlen(copy.c_str()));
  KRO_FUZZ_CHECK(length >= 0 && content + length <= copy.data() + std::strlen(copy.c_str()));
}

// The columns of [text, text + length) read one way; the fields start
// with values of their own so that a kept value shows.
struct Columns {
  Columns() : a("a", 8, KRO_FIELD_CONTINUOUS), c("c", 8, KRO_FIELD_CATEGORICAL) {
    a.allValuesValid = 0;
    c.allValuesValid = 0;
    a.value = 7.0;
    c.setValue("old");
    KROArray<KROField*> list(nullptr, 2);
    list.addAsLast(&a);
    list.addAsLast(&c);
    cache.reset(new KROFieldCache(&list));
    reader.cache = cache.get();
  }
  void read(const char* text, size_t length, bool direct) {
    const char* p = text;
    while (direct ? kroParseCol(&p, text + length, reader)
                  : kroParseColByTokens(&p, text + length, reader)) {
      stops.push_back(p - text);
    }
    stops.push_back(p - text);
  }
  KRONumericField a;
  KROCategoricalField c;
  std::unique_ptr<KROFieldCache> cache;
  KRORowReader reader{nullptr, 0, 0, std::string()};
  std::vector<long> stops;
};

void directAgainstTokens(const std::string& text) {
  const size_t n = std::strlen(text.c_str());
  for (size_t length = n;; length -= length < 8 ? length : 8) {
    Columns x, y;
    x.read(text.c_str(), length, true);
    y.read(text.c_str(), length, false);
    KRO_FUZZ_CHECK(x.stops == y.stops);
    KRO_FUZZ_CHECK(x.reader.columns == y.reader.columns);
    KRO_FUZZ_CHECK(std::memcmp(&x.a.value, &y.a.value, sizeof x.a.value) == 0);
    KRO_FUZZ_CHECK(x.a.valid == y.a.valid && x.c.valid == y.c.valid);
    KRO_FUZZ_CHECK((x.c.value == nullptr) == (y.c.value == nullptr));
    if (x.c.value != nullptr) KRO_FUZZ_CHECK(std::strcmp(x.c.value, y.c.value) == 0);
    KRO_FUZZ_CHECK(x.cache->fields[0] == &x.a ? y.cache->fields[0] == &y.a
                                              : y.cache->fields[0] == &y.c);
    if (length == 0) break;
  }
}

void roundTrip(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0x1f) {
      if (parts.size() == 4) break;
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  if (parts.size() < 4) return;

  char* row = nullptr;
  bool isNull[4];
  double numbers[2] = {0, 0};
  for (int i = 0; i < 4; ++i) {
    isNull[i] = !parts[i].empty() && parts[i][0] == '\x1e';
    const char* name = i < 2 ? kNumericNames[i] : kCategoricalNames[i - 2];
    if (isNull[i]) {
      row = kroRecordDataNum0(row, name);
    } else if (i < 2) {
      // The part's bytes as a double (a short part is padded with zeros).
      uint8_t bytes[sizeof(double)] = {};
      std::memcpy(bytes, parts[i].data(), std::min(parts[i].size(), sizeof bytes));
      std::memcpy(&numbers[i], bytes, sizeof bytes);
      row = kroRecordData(row, name, numbers[i]);
    } else {
      row = kroRecordData(row, name, parts[i].c_str());
    }
    KRO_FUZZ_CHECK(row != nullptr);
  }

  Model m;
  short rc = m.feeder.setRecordValues(row);
  kroRecordDataFree(row);
  KRO_FUZZ_CHECK(rc == 0);
  KRO_FUZZ_CHECK(fetchOnce(m));
  for (int i = 0; i < 2; ++i) {
    const KRONumericField& f = *m.numeric[i];
    if (isNull[i] || !std::isfinite(numbers[i])) {
      KRO_FUZZ_CHECK(f.validity() == 0);
      continue;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.16g", numbers[i]);
    double expected = std::strtod(text, nullptr);
    // The largest doubles are written as +-1.797693134862316e+308, above
    // the largest double, which the number reader takes for it.
    if (std::isinf(expected)) expected = std::copysign(DBL_MAX, expected);
    KRO_FUZZ_CHECK(f.validity() == 1);
    KRO_FUZZ_CHECK(std::memcmp(&expected, &f.value, sizeof expected) == 0 ||
                   (expected == 0 && f.value == 0));
  }
  for (int i = 0; i < 2; ++i) {
    const KROCategoricalField& f = *m.categorical[i];
    if (isNull[i + 2]) {
      KRO_FUZZ_CHECK(f.validity() == 0);
      continue;
    }
    std::string expected = parts[i + 2].c_str();
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    KRO_FUZZ_CHECK(f.validity() == 1);
    KRO_FUZZ_CHECK(f.getStringValue() != nullptr && expected == f.getStringValue());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  readRaw(std::string(reinterpret_cast<const char*>(data), size).c_str());
  directAgainstTokens(std::string(reinterpret_cast<const char*>(data), size));
  roundTrip(data, size);
  return 0;
}
