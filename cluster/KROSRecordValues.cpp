#include "cluster/KROSRecordValues.h"

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"

namespace {

template <class Field>
void takeIndexes(const KROArray<Field*>* fields, std::vector<KROSRecordValues::Index>& out) {
  const long n = fields ? fields->numberOfElements() : 0;
  out.resize(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    const Field* field = fields->get(i);
    long v = -2;
    const int present = (field != nullptr && field->getIndexValue(v) == 1) ? 1 : 0;
    out[static_cast<std::size_t>(i)] = KROSRecordValues::Index{present, v};
  }
}

}  // namespace

void KROSRecordValues::reserve(long cat, long disc, long cont) {
  categorical.reserve(static_cast<std::size_t>(cat > 0 ? cat : 0));
  discreteNumeric.reserve(static_cast<std::size_t>(disc > 0 ? disc : 0));
  continuous.reserve(static_cast<std::size_t>(cont > 0 ? cont : 0));
}

void KROSRecordValues::take(const KROArray<KRONumericField*>* cont,
                            const KROArray<KRONumericField*>* disc,
                            const KROArray<KROCategoricalField*>* cat) {
  takeIndexes(cat, categorical);
  takeIndexes(disc, discreteNumeric);
  const long n = cont ? cont->numberOfElements() : 0;
  continuous.resize(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    const KRONumericField* field = cont->get(i);
    double x = 0.0;
    const int present = (field != nullptr && field->getRealValue(x) == 1) ? 1 : 0;
    continuous[static_cast<std::size_t>(i)] = Real{present, x};
  }
}
