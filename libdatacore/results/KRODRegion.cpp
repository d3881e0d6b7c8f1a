/*
 * Builds and frees a region on top of its partition base. In the constructors that take a result,
 * the base runs first, then setDefaults gives each member a value, and only then do the caller's
 * values replace them. The code value is not tested here, so a region whose base reported an error
 * is still filled and can be destroyed.
 */
#include "libdatacore/results/KRODRegion.h"

#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODPredictionResult.h"

namespace {

KROArray<double>* copyOf(const KROArray<double>* values) {
  return values != nullptr ? new KROArray<double>(*values) : nullptr;
}

}  // namespace

// Overwrites the pointers without freeing them, so it fits only a region under construction; on a
// filled one the old name and arrays would leak.
void KRODRegion::setDefaults() {
  legacyValue = 0.0;
  weight = 0.0;
  rootMeanSquaredError = 0.0;
  averageError = 0.0;
  maxError = 0.0;
  normalizedError = 0.0;
  parentName = kroNewStr("");
  type = KRO_REGION_BRANCH0;
  centers = nullptr;
  covariances = nullptr;
  variances = nullptr;
}

KRODRegion::KRODRegion() : KRODBasicPartition() { setDefaults(); }

KRODRegion::KRODRegion(short& rc, const char* name, KRODPredictionResult* result,
                       KRO_RegionType type_)
    : KRODBasicPartition(rc, name, result) {
  setDefaults();
  weight = 1.0;
  type = type_;
}

KRODRegion::KRODRegion(short& rc, const char* name, KRODPredictionResult* result,
                       const KROArray<KROContinuousStatistics*>* continuous,
                       const KROArray<KRODiscreteStatistics*>* discrete,
                       const KROArray<double>* centers_, const KROArray<double>* covariances_,
                       const KROArray<double>* variances_, const char* parentName_,
                       double weight_, KRO_RegionType type_)
    : KRODBasicPartition(rc, name, result, continuous, discrete) {
  setDefaults();
  weight = weight_;
  type = type_;
  centers = copyOf(centers_);
  covariances = copyOf(covariances_);
  variances = copyOf(variances_);
  setParentName(parentName_);
}

KRODRegion::~KRODRegion() {
  delete centers;
  delete covariances;
  delete variances;
  delete[] parentName;
}

void KRODRegion::setParentName(const char* name) {
  // The copy is made before the old name is freed, so passing the region's own parentName works.
  char* copy = kroNewStr(name != nullptr ? name : "");
  delete[] parentName;
  parentName = copy;
}
