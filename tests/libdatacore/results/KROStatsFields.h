// Fields with counted statistics for the tests of the descriptive-
// statistics result and its partitions. The fields belong to the
// KROStatsFields object, which must outlive the results that list them.
#ifndef KRO_TESTS_RESULTS_KROSTATSFIELDS_H
#define KRO_TESTS_RESULTS_KROSTATSFIELDS_H

#include <initializer_list>
#include <memory>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROArray.h"
#include "tests/support/KROTestField.h"

class KROStatsFields {
 public:
  // A categorical field that counted the values (null: a missing value);
  // its statistics are complete unless asked otherwise.
  KROTestField* categorical(const char* name, std::initializer_list<const char*> values,
                            bool complete = true, KRO_FieldType type = KRO_FIELD_CATEGORICAL) {
    auto* field = keep(new KROTestField(name, type));
    field->initStatistics();
    for (const char* v : values) {
      field->set(v);
      field->updateStatistics();
    }
    field->discreteStatistics->isComplete = complete ? 1 : 0;
    return field;
  }

  // A discrete numeric (or not yet classified) field that counted the
  // values; complete statistics keep the type.
  KRONumericField* discreteNumeric(const char* name, std::initializer_list<double> values,
                                   bool complete = true,
                                   KRO_FieldType type = KRO_FIELD_DISCRETE_NUMERIC) {
    auto* field = keep(new KRONumericField(name, 0, type));
    field->KROField::initStatistics();
    for (double v : values) {
      field->value = v;
      field->valid = 1;
      int changed = 0;
      field->updateDiscrStatistics(changed);
    }
    field->discreteStatistics->isComplete = complete ? 1 : 0;
    return field;
  }

  // A continuous field with n equal buckets over [low, high) that counted
  // the values (NaN: a missing value), completed unless asked otherwise.
  KRONumericField* continuous(const char* name, long n, double low, double high,
                              std::initializer_list<double> values, bool complete = true) {
    auto* field = keep(new KRONumericField(name, 0, KRO_FIELD_CONTINUOUS));
    field->continuousStatistics =
        new KROContinuousStatistics(n, (high - low) / n, low, high, KRO_WIDTH_ABSOLUTE);
    for (double v : values) field->continuousStatistics->update(v, v == v ? 1 : 0, 1);
    if (complete) field->continuousStatistics->complete();
    return field;
  }

  // A field made elsewhere, kept until the end of the test.
  template <class F>
  F* keep(F* field) {
    fields_.emplace_back(field);
    return field;
  }

 private:
  std::vector<std::unique_ptr<KROField>> fields_;
};

// A new array of the elements (init value null or 0).
template <class T>
std::unique_ptr<KROArray<T>> kroListOf(std::initializer_list<T> elements) {
  auto list = std::make_unique<KROArray<T>>(T(), 2);
  for (const T& e : elements) list->addAsLast(e);
  return list;
}

#endif  // KRO_TESTS_RESULTS_KROSTATSFIELDS_H
