// KRODNormalizedField: maps the values of one field onto a common scale.
//
// Two kinds of normalization, chosen by what is set:
//   - an indicator of one category (linkToCategory): normCat gives 1.0 for
//     that category and 0.0 for every other value;
//   - a piecewise-linear map of a numeric field through points (original,
//     normalized), kept with ascending originals (setNumMap): normNum maps a
//     value onto the scale, normNumInvert maps a normalized value back.
// The map is meant to be increasing; normNumInvert searches the normalized
// values in the order of the points.
//
// The members are public and read directly by the result writers. The field
// is borrowed; the category text and the point arrays are owned. Released
// through the virtual destructor by whoever created it.
#ifndef KRO_DATAMODEL_KRODNORMALIZEDFIELD_H
#define KRO_DATAMODEL_KRODNORMALIZEDFIELD_H

#include "libdatacore/foundation/KROArray.h"

class KROField;

class KRODNormalizedField {
 public:
  static constexpr long cvValidityMarker = 438;

  // No field, no category, no points.
  KRODNormalizedField();
  // Frees the category; the marker becomes -3.
  virtual ~KRODNormalizedField();
  KRODNormalizedField(const KRODNormalizedField&) = delete;
  KRODNormalizedField& operator=(const KRODNormalizedField&) = delete;

  // Borrowed: the field must outlive this object's use of it.
  void setField(const KROField* field);
  // The category becomes a new copy of the text (null: none); a category
  // held before is freed.
  void linkToCategory(const char* category);
  // Adds the point (original, normalizedValue) after every point whose
  // original is not above the new one, so equal originals keep the order
  // in which they were added. Returns 1.
  int setNumMap(double original, double normalizedValue);
  int checkInvariant() const;

  // -2 without a category, *result untouched; else *result is 1.0 when
  // value equals the category byte for byte, 0.0 otherwise (also for a
  // null value), and 0.
  int normCat(const char* value, double* result) const;
  // The map at x. Below the first original the first normalized value and
  // above the last original the last one, both with 1 (clamped); between,
  // linear in the segment whose upper point is the first with original at
  // least x, and 0. Fewer than two points: -2, *result untouched.
  int normNum(double x, double* result) const;
  // The original whose normalized value is y, on the segment whose lower
  // point is the last one with a normalized value below y; below the first
  // normalized value the first segment is extended, above the last one the
  // last segment. On a flat segment the result is the segment's lower
  // original. Not clamped; 0. Fewer than two points: -2, *result untouched.
  int normNumInvert(double* result, double y) const;

  const KROField* field;       // borrowed; may be null
  char* category;              // owned copy; null without an indicator
  long nbPoints;
  KROArray<double> originals;  // ascending
  KROArray<double> normalized; // normalized value of point i at position i
  long validityMarker;
};

#endif  // KRO_DATAMODEL_KRODNORMALIZEDFIELD_H
