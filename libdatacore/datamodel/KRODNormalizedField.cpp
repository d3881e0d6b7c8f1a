#include "libdatacore/datamodel/KRODNormalizedField.h"

#include <cstring>

#include "libdatacore/foundation/kroStringUtil.h"

KRODNormalizedField::KRODNormalizedField()
    : field(nullptr), category(nullptr), nbPoints(0), originals(0.0, 2),
      normalized(0.0, 2), validityMarker(cvValidityMarker) {}

KRODNormalizedField::~KRODNormalizedField() {
  delete[] category;
  category = nullptr;
  validityMarker = -3;
}

void KRODNormalizedField::setField(const KROField* f) { field = f; }

void KRODNormalizedField::linkToCategory(const char* c) {
  char* copy = kroNewStr(c);
  delete[] category;
  category = copy;
}

int KRODNormalizedField::setNumMap(double original, double normalizedValue) {
  long pos = nbPoints;
  while (pos > 0 && original < originals[pos - 1]) --pos;
  originals.addAtPosition(pos, original);
  normalized.addAtPosition(pos, normalizedValue);
  ++nbPoints;
  return 1;
}

int KRODNormalizedField::checkInvariant() const { return 1; }

int KRODNormalizedField::normCat(const char* value, double* result) const {
  if (category == nullptr) return -2;
  *result = (value != nullptr && std::strcmp(value, category) == 0) ? 1.0 : 0.0;
  return 0;
}

int KRODNormalizedField::normNum(double x, double* result) const {
  const long n = nbPoints;
  if (n < 2) return -2;
  if (x < originals[0]) {
    *result = normalized[0];
    return 1;
  }
  if (x > originals[n - 1]) {
    *result = normalized[n - 1];
    return 1;
  }
  // The last point whose original is below x, or 0. Only a NaN passes both
  // tests above and leaves k at n - 1; it stays within the last segment.
  long k = n - 1;
  while (k > 0 && x <= originals[k]) --k;
  if (k > n - 2) k = n - 2;
  const double dOrig = originals[k + 1] - originals[k];
  const double slope = (dOrig == 0.0) ? 1.0 : (normalized[k + 1] - normalized[k]) / dOrig;
  *result = normalized[k] + (x - originals[k]) * slope;
  return 0;
}

int KRODNormalizedField::normNumInvert(double* result, double y) const {
  const long n = nbPoints;
  if (n < 2) return -2;
  long k = n - 1;
  while (k > 0 && !(normalized[k] < y)) --k;
  // Above the last normalized value the search ends on the last point,
  // which has no segment after it: the last segment is extended instead.
  if (k > n - 2) k = n - 2;
  const double dNorm = normalized[k + 1] - normalized[k];
  if (dNorm == 0.0) {
    *result = originals[k];
  } else {
    *result = originals[k] + (y - normalized[k]) / dNorm * (originals[k + 1] - originals[k]);
  }
  return 0;
}
