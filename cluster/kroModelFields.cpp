/*
 * Finds fields by name in an array, and carries value ranges and statistics over to a field from
 * its namesake in another array. All lookups share one linear search: the first match wins, and
 * null or unnamed entries are skipped. Some report a miss as error 3113, others only give -1, and
 * the setters take it as nothing to do. The last function rounds a histogram's limits and bucket
 * width.
 */
#include "cluster/kroModelFields.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

// Position of the first field of fields named name, or -1.
template <class F>
long positionOf(const char* name, const KROArray<F*>* fields) {
  if (name == nullptr || fields == nullptr) return -1;
  for (long i = 0; i < fields->numberOfElements(); ++i) {
    const F* f = fields->get(i);
    if (f != nullptr && f->name != nullptr && std::strcmp(f->name, name) == 0) return i;
  }
  return -1;
}

short reportNoField(const char* name) {
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_KERNEL, 3113, name ? name : "");
}

// The field of from with field's name, or null.
template <class F>
F* sourceFor(const F* field, KROArray<F*>* from) {
  // A null field counts as having no source, which is why the setters can use field unchecked once
  // a source is found.
  if (field == nullptr) return nullptr;
  const long i = positionOf(field->name, from);
  return i >= 0 ? from->get(i) : nullptr;
}

struct TextsRelease {
  void operator()(KROArray<char*>* texts) const {
    for (long i = 0; i < texts->numberOfElements(); ++i) delete[] texts->get(i);
    delete texts;
  }
};

}  // namespace

void findCatField(const char* name, KROArray<KROCategoricalField*>* fields, long& index) {
  index = -1;
  index = positionOf(name, fields);
}

void findNumField(const char* name, KROArray<KRONumericField*>* fields, long& index) {
  index = -1;
  index = positionOf(name, fields);
}

short findCatField(const char* name, KROArray<KROCategoricalField*>* fields) {
  return positionOf(name, fields) >= 0 ? 0 : reportNoField(name);
}

short findNumField(const char* name, KROArray<KRONumericField*>* fields) {
  return positionOf(name, fields) >= 0 ? 0 : reportNoField(name);
}

// On a miss the caller's index keeps its old value, so the return code must be checked before
// index is used.
short findContField(const char* name, KROArray<KRONumericField*>* fields, long& index) {
  const long i = positionOf(name, fields);
  if (i < 0) return reportNoField(name);
  index = i;
  return 0;
}

short findDiscField(const char* name, KROArray<KROField*>* fields, long& index) {
  const long i = positionOf(name, fields);
  if (i < 0) return reportNoField(name);
  index = i;
  return 0;
}

int setCatStatistics(KROCategoricalField* field, KROArray<KROCategoricalField*>* from,
                     int withStatistics) {
  const KROCategoricalField* source = sourceFor(field, from);
  if (source == nullptr) return 0;
  std::unique_ptr<KROArray<char*>, TextsRelease> values(source->getAllStringValues());
  // The array and its texts are freed when this function returns, so the field must not hold on to
  // these pointers.
  field->setValueRange(values.get());
  if (withStatistics && source->discreteStatistics != nullptr)
    field->setStatistics(*source->discreteStatistics);
  return 0;
}

int setNumStatistics(KRONumericField* field, KROArray<KRONumericField*>* from,
                     int withStatistics) {
  const KRONumericField* source = sourceFor(field, from);
  if (source == nullptr) return 0;
  std::unique_ptr<KROArray<double>> values(source->getAllRealValues());
  field->setValueRange(values.get());
  if (withStatistics && source->discreteStatistics != nullptr)
    field->setStatistics(*source->discreteStatistics);
  return 0;
}

int setContStatistics(KRONumericField* field, KROArray<KRONumericField*>* from,
                      int withStatistics) {
  const KRONumericField* source = sourceFor(field, from);
  if (source == nullptr || source->continuousStatistics == nullptr) return 0;
  const KROContinuousStatistics& s = *source->continuousStatistics;
  if (withStatistics) {
    field->setStatistics(s);
    return 0;
  }
  // Without statistics only the bucket layout is taken over, and only into statistics the field
  // already has; a field that is its own source is left alone.
  KROContinuousStatistics* own = field->continuousStatistics;
  if (own == nullptr || own == &s) return 0;
  if (s.bucketLimits != nullptr && s.bucketLimits->numberOfElements() > 0) {
    own->updateBucketLimits(s.bucketLimits);
  } else {
    own->updateLimits(s.lowestLimit, s.highestLimit);
    own->updateNumberOfHistoBuckets(s.nbBuckets);
  }
  return 0;
}

// Narrows the limits to two deviations around the mean, then rounds the bucket width up to 2, 5 or
// 10 times a power of ten. Limits 0 and 100, mean 50, variance 400 and 10 buckets give 10 to 90
// and w = 8, so the width is 10. Ten such buckets would reach 110; two are dropped, and 8 buckets
// from 10 to 90 remain.
void computeContinuousDefaults(KROContinuousStatistics* statistics, double* lowOut,
                               double* highOut) {
  if (statistics == nullptr) return;
  double low = statistics->lowestLimit;
  double high = statistics->highestLimit;
  const double mean = statistics->getMean();
  const double sd = std::sqrt(statistics->getVariance());
  long n = statistics->nbBuckets;
  // A NaN deviation (negative variance) counts as none.
  if (sd > 0.0 && n > 0) {
    low = std::fmax(low, mean - 2.0 * sd);
    high = std::fmin(high, mean + 2.0 * sd);
    const double w = (high - low) / static_cast<double>(n);
    const double l = std::log10(w);
    const double e = std::floor(l);
    const double f = l - e;
    // The step chosen lies above w even when w is itself a round number: 1.5 becomes 2, 2 becomes
    // 5, 7 becomes 10.
    const double multiplier = f >= std::log10(5.0) ? 10.0 : f >= std::log10(2.0) ? 5.0 : 2.0;
    const double width = multiplier * std::pow(10.0, e);
    low = std::floor(low / width) * width;
    const double h0 = high;
    high = low + static_cast<double>(n) * width;
    // At least one bucket stays: low lies below h0, so a proper range never
    // drops its last bucket, and a width lost in rounding cannot loop.
    const long before = n;
    while (n > 1 && high - width >= h0) {
      --n;
      high -= width;
    }
    // The reduced count is stored in the statistics themselves, while the rounded limits go only
    // to the out parameters.
    if (n != before) statistics->updateNumberOfHistoBuckets(n);
  }
  if (lowOut != nullptr) *lowOut = low;
  if (highOut != nullptr) *highOut = high;
}
