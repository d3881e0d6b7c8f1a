/*
 * Turns the statistics of one field over all records into a weight for each value or bucket. The
 * constructors do all the work: they build a temporary distribution of the whole field, ask it for
 * the agreeing amount s and the disagreeing amount d of each value, and store either one
 * probability weight or a pair of information weights. Categorical probability weights skip the
 * distribution and come straight from the counts. The weighting type decides which arrays exist;
 * the others stay null, so a reader has to know the type or test the pointer.
 */
#include "cluster/KROSWeightingBaseClass.h"

#include <cmath>

#include "cluster/KROSContinuousNumericDistribution.h"
#include "cluster/KROSDiscreteNonNumericDistribution.h"
#include "cluster/KROSDiscreteNumericDistribution.h"
#include "libdatacore/datamodel/KRONumericField.h"

namespace {

// The relative frequency s / (s + d) of a value among all records; 0.0 when
// nothing was counted.
double relativeFrequency(double s, double d) { return (s + d) != 0.0 ? s / (s + d) : 0.0; }

}  // namespace

// The arrays start as null so that the destructor can delete all three whichever kind was made,
// also when a derived constructor throws halfway.
KROSWeightingBaseClass::KROSWeightingBaseClass(KROSSegmentationModel* model_,
                                               KRO_WeightingType type)
    : probWeights(nullptr),
      agreeWeights(nullptr),
      disagreeWeights(nullptr),
      valueCount(0),
      weightingType(type),
      model(model_) {}

// Not virtual: an object must be deleted through its own class, because deleting a derived object
// through a base pointer is undefined.
KROSWeightingBaseClass::~KROSWeightingBaseClass() {
  delete probWeights;
  delete agreeWeights;
  delete disagreeWeights;
}

// Needs agreeWeights and disagreeWeights to be allocated. With s = 1 and d = 3, p is 0.25, so
// agreement weighs about 1.386 and disagreement about 0.288. The tests for 0.0 and 1.0 keep the
// logarithm of 0, which is infinite, out of the arrays.
void KROSWeightingBaseClass::setInformationWeights(long slot, double s, double d) {
  const double p = relativeFrequency(s, d);
  agreeWeights->replaceAtPosition(slot, p == 0.0 ? 0.0 : -std::log(p));
  disagreeWeights->replaceAtPosition(slot, p == 1.0 ? 0.0 : -std::log(1.0 - p));
}

KROSDiscreteNonNumericWeight::KROSDiscreteNonNumericWeight(KROSSegmentationModel* model_,
                                                           KRODiscreteStatistics& statistics,
                                                           KRO_WeightingType type, long fieldIndex)
    : KROSWeightingBaseClass(model_, type) {
  valueCount = statistics.frequencies ? statistics.frequencies->numberOfElements() : 0;
  if (usesProbabilities()) {
    const double total = static_cast<double>(statistics.getSumOfFrequencies());
    probWeights = new KROArray<double>(0.0, valueCount);
    for (long i = 0; i < valueCount; ++i) {
      const long n = statistics.frequencies->get(i);
      // With 200 records, a value counted 50 times weighs 4. A count of 0 weighs 200, the same as
      // a count of 1, which avoids the division by zero. Similarities between values play no part
      // in this branch.
      probWeights->addAsLast(n != 0 ? total / static_cast<double>(n) : total);
    }
    return;
  }
  agreeWeights = new KROArray<double>(0.0, valueCount);
  disagreeWeights = new KROArray<double>(0.0, valueCount);
  short rc = 0;
  KROSDiscreteNonNumericDistribution whole(rc, model, nullptr, statistics, 0);
  for (long i = 0; i < valueCount; ++i) {
    double s = 0.0, d = 0.0;
    whole.calcScoreValue(i, valueCount, s, d, fieldIndex);
    setInformationWeights(i, s, d);
  }
}

KROSDiscreteNumericWeight::KROSDiscreteNumericWeight(KROSSegmentationModel* model_,
                                                     double distanceUnit,
                                                     KRODiscreteStatistics& statistics,
                                                     KRONumericField& field, KRO_WeightingType type,
                                                     KROTriangularMatrix* distances)
    : KROSWeightingBaseClass(model_, type) {
  valueCount = statistics.frequencies ? statistics.frequencies->numberOfElements() : 0;
  const int probabilities = usesProbabilities();
  if (probabilities) {
    probWeights = new KROArray<double>(0.0, valueCount);
  } else {
    agreeWeights = new KROArray<double>(0.0, valueCount);
    disagreeWeights = new KROArray<double>(0.0, valueCount);
  }
  short rc = 0;
  KROSDiscreteNumericDistribution whole(rc, model, nullptr, statistics, field, distanceUnit, 0);
  for (long i = 0; i < valueCount; ++i) {
    double s = 0.0, d = 0.0;
    whole.calcScoreValue(i, s, d, distances);
    // This is 1 / p: s = 20 and d = 80 give 5. Values are visited in index order, so appending
    // puts each weight at its value's index.
    if (probabilities)
      probWeights->addAsLast(s != 0.0 ? (s + d) / s : 0.0);
    else
      setInformationWeights(i, s, d);
  }
}

KROSContinuousNumericWeight::KROSContinuousNumericWeight(KROSSegmentationModel* model_,
                                                         double distanceUnit,
                                                         KROContinuousStatistics& statistics,
                                                         KRO_WeightingType type, long fieldIndex,
                                                         long firstBucket, long extraLastBucket)
    : KROSWeightingBaseClass(model_, type) {
  valueCount = statistics.nbBuckets;
  const int probabilities = usesProbabilities();
  if (probabilities) {
    // Two slots more than the regular buckets, for slot 0 and slot nb + 1.
    probWeights = new KROArray<double>(0.0, valueCount + 2);
  } else {
    agreeWeights = new KROArray<double>(0.0, valueCount + 2);
    disagreeWeights = new KROArray<double>(0.0, valueCount + 2);
  }
  short rc = 0;
  KROSContinuousNumericDistribution whole(rc, model, nullptr, statistics, distanceUnit, 0);
  for (long b = firstBucket; b <= extraLastBucket + valueCount; ++b) {
    const long f = statistics.getFrequency(b);
    double s = 0.0, d = 0.0;
    // A bucket is scored at the mean of its values: a sum of 30 over 4 records is scored at 7.5.
    // An empty bucket has no mean and keeps s = d = 0.0.
    if (f > 0)
      whole.calcScoreValue(statistics.getValuesSum(b) / static_cast<double>(f), s, d, fieldIndex);
    if (probabilities) {
      // Written by position, since the loop may start at bucket 1; appending would then shift
      // every weight down by one slot.
      probWeights->replaceAtPosition(b, (f > 0 && s != 0.0) ? (s + d) / s : 0.0);
    } else if (f > 0) {
      setInformationWeights(b, s, d);
    } else {
      agreeWeights->replaceAtPosition(b, 0.0);
      disagreeWeights->replaceAtPosition(b, 0.0);
    }
  }
}
