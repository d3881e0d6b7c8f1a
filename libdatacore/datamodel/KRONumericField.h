// KRONumericField: a field with a real value: continuous (type 1), discrete
// numeric (type 2) or numeric not yet classified (type 4).
//
// Besides the current value it carries the histogram shape of its
// continuous statistics (explicit bucket limits, or a width, a count and a
// range, with a width unit), an output precision and an optional cycle: with
// a cycle length above 0 every value read through getRealValue is folded
// into [cycleBegin, cycleBegin + cycleLength) (angles, times of day), while
// getRealValueOriginal gives the value as it was set.
//
// Record sources, the mining run and the value-mapping reader set `value`
// and `valid` directly. The value table (types 2 and 4) interns each value
// as its text with 15 decimals.
//
// Ownership: the field owns its bucket limits and continuous statistics (and
// everything KROField owns). Arrays returned by the getters belong to the
// caller. getStringValue hands out the tokenizer's shared token buffer.
#ifndef KRO_DATAMODEL_KRONUMERICFIELD_H
#define KRO_DATAMODEL_KRONUMERICFIELD_H

#include <istream>
#include <ostream>

#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KROField.h"

class KRONumericField : public KROField {
 public:
  static constexpr long cvValidityMarker = 438402;
  // Keywords of KRO_WidthUnit in the field parameter text, by value.
  static const char* const cvWidthUnitKeywords[6];

  // No name, type 4, no descriptor and no value table.
  KRONumericField();
  // A numeric constant of terms and predicates: value = constant, an
  // output descriptor as wide as the constant printed with "%g".
  explicit KRONumericField(double constant);
  // An output field: value table; with width > 0 the precision becomes
  // width, else the width is the precision (12); an output descriptor of
  // that width.
  KRONumericField(const char* name, long width, KRO_FieldType type);
  // A field of a record source: the descriptor is taken over; value table.
  KRONumericField(const char* name, KRO_FieldType type, KROFieldDescr* descriptor);
  // Reads the field parameter text that follows the field's type line (see
  // KRONumericField.cpp for the items). rc is 0, or the severity of the
  // error reported; a failed reader leaves a usable field that the caller
  // deletes. The descriptor is taken over.
  KRONumericField(short& rc, std::istream& in, const char* name, KRO_FieldType type,
                  KROFieldDescr* descriptor);
  ~KRONumericField() override;

  // ---- Virtual interface (the order of KROField, then two slots) ---------

  // Evaluates the field's term into value and stores its validity. A field
  // whose descriptor is not a term has no value to compute: invalid, 0.
  int updateComputedValue(KRO_ComputationState state) override;
  // Writes the value left-aligned, padded with blanks to the field width
  // (cut to room - 1), with `precision` significant digits; numbers in the
  // "C" locale when cLocale is set, else with the default locale's decimal
  // separator. An invalid value is written as blanks. A value that does not
  // fit is written as blanks, reported once per field (warning 2215), and
  // gives -1. Otherwise the number of characters written.
  int putValue(char* buffer, unsigned int room, int cLocale) const override;
  // Continues the type line with the items that differ from their defaults,
  // ends the line and writes the common tail:
  //    precision 8 nb-buckets 5 lowest-highest-limits 0 100 width-unit range
  void writeFieldParFormat(std::ostream& out, int noNameMapping) override;
  // cycle length, cycle begin, bucket count, width, width unit, precision,
  // lowest and highest limit, cardinality; then the bucket limits:
  //   0 0 0 0 0 12 0 0 0
  //   3 0 10 20
  void writeSpecificMnbFormat(std::ostream& out) override;
  // Index of other's real value in this field's table (never adds); -2
  // without table, for a null or invalid other.
  long getIndexValue(KROField* other) override;
  // getRealValue() printed with "%g" into KROBuffer::pcvAuxBuffer (valid
  // until the tokenizer's next token), and the validity.
  int getStringValue(const char*& text) const override;
  const char* getStringValue() const override;
  // The value folded into the cycle, and the validity.
  int getRealValue(double& v) const override;
  double getRealValue() const override;
  // getIndexValue(), and the validity.
  int getIndexValue(long& index) const override;
  // -2 for an invalid value or without table; with a fixed value range the
  // index of the folded value or -1, else its index (added when new).
  long getIndexValue() const override;
  // A new array of copies of the value texts; null without table.
  KROArray<char*>* getAllStringValues() const override;
  // A new array of the value texts as reals; null without table.
  KROArray<double>* getAllRealValues() const override;
  int isOrdered() const override { return 1; }
  double getCycleLength() const override { return cycleLength; }
  double getCycleBegin() const override { return cycleBegin; }
  // The value as set (not folded), and the validity.
  virtual int getRealValueOriginal(double& v) const;
  virtual double getRealValueOriginal() const;

  // ---- Types and values ---------------------------------------------------

  // Keeps continuous, discrete numeric and numeric; anything else gives
  // numeric (4).
  void setFieldType(KRO_FieldType type);
  // value = the text of value index `index` as a real, valid when it
  // converts; no table or a negative index: invalid and 0.
  void setValueByIndex(long index);
  // Fixes the value table to values (borrowed; null: none) in order, equal
  // values sharing the first index. Discrete frequencies move to the new
  // indexes; values outside the range get index -1 from now on.
  void setValueRange(const KROArray<double>* values);
  // A new text: the description of value v ("%ld") when there is one, else
  // v printed with "%ld". The caller frees it with delete[].
  char* getDescriptionOfValue(long v);

  // ---- Statistics (these hide KROField's discrete versions) -----------------

  // New continuous statistics of the field's histogram shape.
  void initStatistics();
  void updateStatistics() { updateContStatistics(); }
  void updateContStatistics();
  void updateStatistics2() { updateContStatistics2(); }
  void updateContStatistics2();
  void completeStatistics() { completeContStatistics(); }
  void completeContStatistics();
  // 1 when the second pass completed the statistics, 0 when another pass
  // is needed.
  int completeStatistics2() { return completeContStatistics2(); }
  int completeContStatistics2();

  // Makes the field continuous: the discrete counts move into new
  // continuous statistics (warning 2091 for values lost outside a fixed
  // range), and the discrete statistics and the value table go.
  void forceContinuous();

  using KROField::mergeWith;
  // Adds other's continuous statistics; error 2060 for different names.
  short mergeWith(const KRONumericField& other, int partitionMerge);

  using KROField::setStatistics;
  // The continuous statistics become a copy of s (unless s is the field's).
  void setStatistics(const KROContinuousStatistics& s);
  // The continuous statistics become those restored from the stored figures
  // (arrays borrowed); bucketWidth and nbBuckets follow them. Their code.
  short setStatistics(double minimum, double maximum, double valuesSum,
                      const KROArray<double>* bucketValuesSums, double squaresSum,
                      const KROArray<double>* bucketSquaresSums, double low, double high,
                      const KROArray<double>* limits, const KROArray<long>* frequencies,
                      long totalFrequency, long nbValidValues, int complete);

  // Count of valid values, mean, sample variance, minimum and maximum from
  // the continuous statistics, or else from the discrete frequencies (a
  // cyclic field centred on its most frequent value). 1 when available; 0,
  // with every output 0, without statistics or for cyclic continuous ones.
  int numericStats(long& count, double& mean, double& variance, double& minimum,
                   double& maximum) const;

  // ---- Data (in this order) ---------------------------------------------

  double bucketWidth;    // 0: not given
  long nbBuckets;        // 0: not given
  double value;          // the current value as set (not folded)
  double cycleLength;    // values are folded only when above 0
  double cycleBegin;
  KROArray<double>* bucketLimits;  // owned; may be null
  KRO_WidthUnit widthUnit;
  double lowestLimit;
  double highestLimit;
  double precision;      // significant digits of putValue
  KROContinuousStatistics* continuousStatistics;  // owned; may be null
  long validityMarker;
};

// Turns field continuous: a numeric field through forceContinuous, any other
// field by its type only. The default of KROField::pcvForceContinuous.
void kroForceContinuous(KROField& field);

#endif  // KRO_DATAMODEL_KRONUMERICFIELD_H
