// A small clustering model for tests: a model made for application whose
// active field arrays, distance units, distance matrices and integral
// tables are filled as fields are added. A new field holds no valid value.
// The test owns the fields (they outlive the model's segments); the model
// owns everything else.
#ifndef KRO_TESTS_SUPPORT_KROTESTCLUSTERMODEL_H
#define KRO_TESTS_SUPPORT_KROTESTCLUSTERMODEL_H

#include <memory>
#include <string>
#include <vector>

#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"

class KROTestClusterModel {
 public:
  KROTestClusterModel() : model(rc, KRO_USE_APPLICATION) {
    model.activeCatFields = new KROArray<KROCategoricalField*>(nullptr, 2);
    model.activeDiscNumFields = new KROArray<KRONumericField*>(nullptr, 2);
    model.activeContFields = new KROArray<KRONumericField*>(nullptr, 2);
    model.contDistanceUnits = new KROArray<double>(0.0, 2);
    model.discDistanceUnits = new KROArray<double>(0.0, 2);
    model.distanceMatrices = new KROArray<KROTriangularMatrix*>(nullptr, 2);
  }

  // An active categorical field.
  KROCategoricalField& categorical(const std::string& name) {
    auto* f = new KROCategoricalField(name.c_str(), 10, KRO_FIELD_CATEGORICAL);
    f->allValuesValid = 0;
    f->setValue(nullptr);
    cats.emplace_back(f);
    model.activeCatFields->addAsLast(f);
    return *f;
  }

  // An active discrete numeric field of the given values (fixed range) with
  // its computed distance matrix.
  KRONumericField& discreteNumeric(const std::string& name, const std::vector<double>& values,
                                   double distanceUnit, double cycle = 0.0) {
    auto* f = new KRONumericField(name.c_str(), 10, KRO_FIELD_DISCRETE_NUMERIC);
    f->allValuesValid = 0;
    f->cycleLength = cycle;
    KROArray<double> range(0.0, 2);
    for (double v : values) range.addAsLast(v);
    f->setValueRange(&range);
    f->valid = 0;
    nums.emplace_back(f);
    model.activeDiscNumFields->addAsLast(f);
    model.discDistanceUnits->addAsLast(distanceUnit);
    model.distanceMatrices->addAsLast(
        new KROTriangularMatrix(range.array(), range.numberOfElements(), cycle, distanceUnit));
    return *f;
  }

  // An active continuous field with nb equal buckets from low to high; its
  // integral table is made with the others by tables().
  KRONumericField& continuous(const std::string& name, long nb, double low, double high,
                              double distanceUnit) {
    auto* f = new KRONumericField(name.c_str(), 10, KRO_FIELD_CONTINUOUS);
    f->allValuesValid = 0;
    f->valid = 0;
    f->continuousStatistics =
        new KROContinuousStatistics(nb, (high - low) / nb, low, high, KRO_WIDTH_ABSOLUTE);
    nums.emplace_back(f);
    model.activeContFields->addAsLast(f);
    model.contDistanceUnits->addAsLast(distanceUnit);
    return *f;
  }

  // The integral tables of the continuous fields added so far.
  void tables() { model.calculateActiveContIntegralTables(); }

  // A new empty segment of the model's fields, appended to its list.
  KROSSegment& segment() {
    short code = -1;
    auto* s = new KROSSegment(code, *model.activeContFields, *model.activeDiscNumFields,
                              *model.activeCatFields, *model.supplContFields,
                              *model.supplDiscNumFields, *model.supplCatFields,
                              model.contDistanceUnits, model.discDistanceUnits, &model);
    model.segments->addAsLast(s);
    return *s;
  }

  // Adds the fields' current values to segment s as a member.
  short add(KROSSegment& s) {
    return s.addMember(*model.activeContFields, *model.activeDiscNumFields, *model.activeCatFields,
                       *model.supplContFields, *model.supplDiscNumFields, *model.supplCatFields);
  }
  short sub(KROSSegment& s) {
    return s.subMember(*model.activeContFields, *model.activeDiscNumFields, *model.activeCatFields,
                       *model.supplContFields, *model.supplDiscNumFields, *model.supplCatFields);
  }
  short score(KROSSegment& s, double& a, double& b, int& valid) {
    return s.scoreFor(*model.activeContFields, *model.activeDiscNumFields, *model.activeCatFields,
                      a, b, valid);
  }

  static void set(KRONumericField& f, double x, int valid = 1) {
    f.value = x;
    f.valid = valid;
  }

  short rc = 0;
  std::vector<std::unique_ptr<KROCategoricalField>> cats;
  std::vector<std::unique_ptr<KRONumericField>> nums;
  KROSSegmentationModel model;  // after the fields: released before them
};

#endif  // KRO_TESTS_SUPPORT_KROTESTCLUSTERMODEL_H
