// Categorical fields with counted statistics for the clustering tests (the
// descriptive-statistics helper makes test fields, which are not
// categorical fields). The fields belong to the KROStatsFields object.
#ifndef KRO_TESTS_SUPPORT_KROTESTCOUNTEDFIELDS_H
#define KRO_TESTS_SUPPORT_KROTESTCOUNTEDFIELDS_H

#include <initializer_list>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "tests/libdatacore/results/KROStatsFields.h"

// A categorical field that counted the values (null: a missing value).
inline KROCategoricalField* kroCountedCategorical(KROStatsFields& fields, const char* name,
                                                  std::initializer_list<const char*> values) {
  auto* field = fields.keep(new KROCategoricalField(name, 10, KRO_FIELD_CATEGORICAL));
  field->allValuesValid = 0;
  field->initStatistics();
  for (const char* v : values) {
    field->setValue(v);
    field->updateStatistics();
  }
  field->discreteStatistics->isComplete = 1;
  return field;
}

#endif  // KRO_TESTS_SUPPORT_KROTESTCOUNTEDFIELDS_H
