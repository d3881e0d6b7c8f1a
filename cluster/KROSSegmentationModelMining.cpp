// The clustering model of a mining run: value similarities read from value
// mappings, and the bookkeeping of records moving between segments.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroGaussSimilarity.h"
#include "cluster/kroModelFields.h"
#include "cluster/kroOwned.h"
#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

template <class T>
long elements(const KROArray<T>* array) {
  return array != nullptr ? array->numberOfElements() : 0;
}

const char* shown(const char* text) { return text != nullptr ? text : ""; }

// The value index of the text in a categorical field's table (added when
// new, unless the range is fixed); the field's current value is untouched.
long categoricalIndex(const KROCategoricalField* field, const KROField* argument) {
  const char* text = nullptr;
  if (argument == nullptr || !argument->getStringValue(text) || text == nullptr) return -2;
  return field->getRangeIndexValue(text);
}

// The value index of the argument's real value in a numeric field's table:
// the field takes the value for the lookup and gets its own back.
long numericIndex(KRONumericField* field, const KROField* argument) {
  double v = 0.0;
  if (argument == nullptr || !argument->getRealValue(v)) return -2;
  const double keptValue = field->value;
  const int keptValid = field->valid;
  field->value = v;
  field->valid = 1;
  const long index = field->getIndexValue();
  field->value = keptValue;
  field->valid = keptValid;
  return index;
}

// Grows m to hold index: the new diagonal cells 1.0; for a discrete numeric
// field (values non-null) the new rows take the Gauss similarity of the
// field's current values.
void enlargeFor(KROTriangularMatrix* m, long index, const KROArray<double>* values, double cycle,
                double unit) {
  const long oldSize = m->getSize();
  if (index < oldSize) return;
  m->enlarge(index + 1);
  for (long r = oldSize; r <= index; ++r) {
    m->setElement(r, r, 1.0);
    if (values == nullptr) continue;
    for (long c = 0; c < r; ++c)
      m->setElement(r, c, calcCycleSimilarity(values->get(r), values->get(c), cycle, unit));
  }
}

}  // namespace

short KROSSegmentationModel::doValueMapping(const KROArray<char*>* names) {
  const long nCat = elements(activeCatFields);
  kroReplace(valueMappingFlags, new KROArray<int>(0, nCat > 2 ? nCat : 2));
  for (long i = 0; i < nCat; ++i) valueMappingFlags->addAsLast(0);
  if (valueMappings != nullptr) {
    for (long i = 0; i < valueMappings->numberOfElements(); ++i) delete valueMappings->get(i);
  }
  kroReplace(valueMappings, new KROArray<KROTriangularMatrix*>(nullptr, 2));

  short rc = 0;
  KROMsg* msg = KROMsg::getInstance();
  for (long k = 0; k < elements(valueMappingParameters); ++k) {
    KRODValueMapping* mapping = valueMappingParameters->get(k);
    if (mapping == nullptr) continue;
    const char* name = names != nullptr ? names->get(k) : nullptr;

    long idx = -1;
    KROCategoricalField* catField = nullptr;
    KRONumericField* numField = nullptr;
    KROTriangularMatrix* m = nullptr;
    findCatField(name, activeCatFields, idx);
    if (idx >= 0) {
      catField = activeCatFields->get(idx);
      valueMappingFlags->replaceAtPosition(idx, 1);
      kroPut(*valueMappings, idx,
             std::unique_ptr<KROTriangularMatrix>(
                 KROTriangularMatrix::identity(catField->numberOfValues())));
      m = valueMappings->get(idx);
    } else {
      findNumField(name, activeDiscNumFields, idx);
      // A name of neither kind ends the value mapping.
      if (idx < 0) break;
      numField = activeDiscNumFields->get(idx);
      m = distanceMatrices != nullptr ? distanceMatrices->get(idx) : nullptr;
      if (m == nullptr) continue;
    }

    KRODataInput* source = mapping->getDataInput();
    const KROArray<KROField*>* arguments = mapping->getArgumentFields();
    const KROField* valueField = mapping->getValueField();
    const char* sourceName = shown(kroDataInputName(source));
    if (kroOpen(source) < 0) {
      return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2029, sourceName, shown(name));
    }
    const KROField* first = arguments != nullptr ? arguments->get(0) : nullptr;
    const KROField* secondArg = arguments != nullptr ? arguments->get(1) : nullptr;
    const double unit = discDistanceUnits != nullptr ? discDistanceUnits->get(idx) : 0.0;
    const double cycle = numField != nullptr ? numField->getCycleLength() : 0.0;
    bool warned = false;
    while (kroGetNextRecord(source)) {
      const long i1 = catField ? categoricalIndex(catField, first) : numericIndex(numField, first);
      const long i2 =
          catField ? categoricalIndex(catField, secondArg) : numericIndex(numField, secondArg);
      if (i1 < 0 || i2 < 0) continue;
      double s = 0.0;
      const int valid = valueField != nullptr && valueField->getRealValue(s);
      if (!valid || !std::isfinite(s) || s < 0.0 || s > 1.0) {
        if (!warned) {
          const char* text = nullptr;
          if (valueField != nullptr) valueField->getStringValue(text);
          msg->iexception(1, KRO_COMP_KERNEL, 3162, sourceName, shown(name), shown(text));
          warned = true;
          rc = 1;
        }
        continue;
      }
      const long r = i1 > i2 ? i1 : i2;
      const long c = i1 > i2 ? i2 : i1;
      if (r >= m->getSize()) {
        std::unique_ptr<KROArray<double>> values(numField ? numField->getAllRealValues() : nullptr);
        enlargeFor(m, r, values.get(), cycle, unit);
      }
      m->setElement(r, c, s);
    }
    kroClose(source);
  }
  return rc;
}
