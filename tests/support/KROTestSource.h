// Helpers for tests of record sources:
//
// KROTestSource: a data source over records held in memory, one text per
// field (null: missing). Numeric fields get the text read with atof,
// categorical ones the text itself. It counts its physical reads, skips
// and closes, and can fail its opening or a chosen read.
//
// KROTestFilter: a record filter whose verdict is a function of the test.
//
// KROTestComputedField: a numeric computed field that records the states
// it is sent; its descriptor keeps state between records or not.
#ifndef KRO_TESTS_SUPPORT_KROTESTSOURCE_H
#define KRO_TESTS_SUPPORT_KROTESTSOURCE_H

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/datamodel/KRORecordFilter.h"
#include "libdatacore/foundation/kroStringUtil.h"

class KROTestSource : public KRODataSourceInput {
 public:
  explicit KROTestSource(const char* sourceName = "TESTSRC") { name = kroNewStr(sourceName); }

  // Takes the field over (the test source deletes it), puts it into the
  // numeric or categorical list by data type and, with all, into the
  // all-fields list.
  template <class F>
  F* add(F* field, bool all = false) {
    owned_.emplace_back(field);
    KROField* f = field;
    if (KROGeneralField::fieldTypeToDataType(f->fieldType) == KRO_DATA_REAL) {
      numericFields->addAsLast(static_cast<KRONumericField*>(f));
    } else {
      categoricalFields->addAsLast(static_cast<KROCategoricalField*>(f));
    }
    if (all) allFields->addAsLast(f);
    return field;
  }
  // Takes a computed field over and adds it with addComputedField.
  template <class F>
  F* addComputed(F* field) {
    owned_.emplace_back(field);
    addComputedField(field);
    return field;
  }
  KRONumericField* numeric(const char* fieldName, KRO_FieldType type = KRO_FIELD_CONTINUOUS) {
    return add(new KRONumericField(fieldName, 10, type));
  }
  KROCategoricalField* categorical(const char* fieldName, KRO_FieldType type = KRO_FIELD_CATEGORICAL) {
    return add(new KROCategoricalField(fieldName, 10, type));
  }

  // One record: a text per field of the numeric list, then of the
  // categorical list; a computed field keeps its place but is not read.
  void addRecord(std::vector<const char*> values) { records_.push_back(std::move(values)); }

  long getInputSize() override { return static_cast<long>(records_.size()); }
  short open2() override {
    position_ = 0;
    state = failOpen ? KRO_INPUT_ERROR : KRO_INPUT_OPEN;
    return failOpen ? -2 : 0;
  }
  int skipRecord2(long n) override {
    ++skips;
    if (n > static_cast<long>(records_.size()) - position_) {
      position_ = static_cast<long>(records_.size());
      state = KRO_INPUT_END_OF_DATA;
      return 0;
    }
    position_ += n;
    return 1;
  }
  int getNextRecord2() override {
    ++reads;
    if (position_ == errorAt) {
      state = KRO_INPUT_ERROR;
      return 0;
    }
    if (position_ >= static_cast<long>(records_.size())) {
      state = KRO_INPUT_END_OF_DATA;
      return 0;
    }
    const std::vector<const char*>& r = records_[static_cast<size_t>(position_++)];
    size_t k = 0;
    for (long i = 0; i < numericFields->numberOfElements(); ++i, ++k) {
      KRONumericField* f = numericFields->get(i);
      if (findComputedField(f->name) == f) continue;  // computed, not read
      const char* text = k < r.size() ? r[k] : nullptr;
      f->value = text != nullptr ? std::atof(text) : 0.0;
      f->valid = text != nullptr ? 1 : 0;
    }
    for (long i = 0; i < categoricalFields->numberOfElements(); ++i, ++k) {
      KROCategoricalField* f = categoricalFields->get(i);
      if (findComputedField(f->name) == f) continue;
      f->setValue(k < r.size() ? r[k] : nullptr);
    }
    return 1;
  }
  short rewind2() override {
    position_ = 0;
    state = KRO_INPUT_OPEN;
    return 0;
  }
  void close2() override { ++closes; }

  bool failOpen = false;
  long errorAt = -1;  // the position whose read fails with state 2
  long reads = 0;
  long skips = 0;
  long closes = 0;

 private:
  std::vector<std::vector<const char*>> records_;
  long position_ = 0;
  std::vector<std::unique_ptr<KROField>> owned_;
};

class KROTestFilter : public KRORecordFilter {
 public:
  explicit KROTestFilter(std::function<int()> verdict) : verdict_(std::move(verdict)) {}
  int eval() override {
    ++calls;
    return verdict_();
  }
  long calls = 0;

 private:
  std::function<int()> verdict_;
};

class KROTestComputedField : public KRONumericField {
 public:
  // A computed field of type continuous whose descriptor keeps state
  // between records when stateful is set. states is borrowed.
  KROTestComputedField(const char* fieldName, bool stateful, std::vector<int>* states)
      : KRONumericField(fieldName, KRO_FIELD_CONTINUOUS, descriptorOf(stateful)), states_(states) {}

  // Records the state; on evaluate the value counts the records seen.
  int updateComputedValue(KRO_ComputationState state) override {
    states_->push_back(state);
    if (state == KRO_STATE_EVALUATE) value += 1.0;
    if (state == KRO_STATE_UNDO) value -= 1.0;
    if (state == KRO_STATE_DECLARE || state == KRO_STATE_RESET) value = 0.0;
    valid = 1;
    return valid;
  }

 private:
  static KROFieldDescr* descriptorOf(bool stateful) {
    auto* d = new KROFieldDescr();
    d->width = 10;
    d->stateful = stateful ? 1 : 0;
    return d;
  }
  std::vector<int>* states_;
};

#endif  // KRO_TESTS_SUPPORT_KROTESTSOURCE_H
