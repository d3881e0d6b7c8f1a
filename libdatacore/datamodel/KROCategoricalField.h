// KROCategoricalField: a field with a text value: categorical (type 0) or
// binary (type 5, exactly two values).
//
// Besides the value index (the value's id in the value table) a value has a
// stable index: its id in a second table of every text the field has been
// asked to index (stableTable), which record buffers store in place of the
// text. Stable indexes stay valid when the value table is replaced or fixed;
// the index map of KROField takes them to the current value indexes.
//
// The current value is `value` (null: missing). It points into the field's
// own buffer (setValue), into a term's result, into the stable table, or at
// the field's private copy of a value-table text; it never points into a
// value table, which may be replaced. setValueByIndex and
// setValueByStableIndex give only an index; the text is fetched when asked
// for.
//
// Ownership: the field owns valueBuffer and stringValues (and everything
// KROField owns). Arrays returned by the getters belong to the caller,
// except getStringValues'.
#ifndef KRO_DATAMODEL_KROCATEGORICALFIELD_H
#define KRO_DATAMODEL_KROCATEGORICALFIELD_H

#include <istream>
#include <ostream>
#include <string>

#include "libdatacore/datamodel/KROField.h"

class KROCategoricalField : public KROField {
 public:
  static constexpr long cvValidityMarker = 8402;

  // No name, type 0, no descriptor and no value table.
  KROCategoricalField();
  // A text constant of terms and predicates: the value is a copy of
  // constant, with an output descriptor as wide as the text.
  explicit KROCategoricalField(const char* constant);
  // An output field: value table, an output descriptor of width (10 when
  // width <= 0) and an empty value buffer.
  KROCategoricalField(const char* name, long width, KRO_FieldType type);
  // A field of a record source: descriptor and nameMapping (a text made
  // with new[]) are taken over; value table.
  KROCategoricalField(const char* name, KRO_FieldType type, KROFieldDescr* descriptor,
                      char* nameMapping = nullptr);
  // Reads the field parameter text that follows the field's type line (see
  // KROCategoricalField.cpp). rc is 0, or the severity of the error
  // reported; a failed reader leaves a usable field that the caller deletes.
  // The descriptor is taken over.
  KROCategoricalField(short& rc, std::istream& in, const char* name, KRO_FieldType type,
                      KROFieldDescr* descriptor);
  ~KROCategoricalField() override;

  // ---- Virtual interface (the order of KROField, then two slots) ---------

  // Clears the cached indexes and evaluates the field's term into value. A
  // field whose descriptor is not a term has no value to compute: invalid,
  // 0.
  int updateComputedValue(KRO_ComputationState state) override;
  // Writes a valid value of at most the field width left-aligned, padded
  // with blanks to the width (cut to room - 1); anything else as blanks.
  // The number of characters written, or -1 when fewer than the width fit.
  int putValue(char* buffer, unsigned int room, int cLocale) const override;
  // Ends the type line and writes the common tail (fixed values, name
  // mapping).
  void writeFieldParFormat(std::ostream& out, int noNameMapping) override;
  // "0 0 0 0 0 0 0 0 " and the cardinality on one line, then "0" (no
  // bucket limits).
  void writeSpecificMnbFormat(std::ostream& out) override;
  // Index of other's text in this field's table (never adds); -2 without
  // table, for a null or invalid other.
  long getIndexValue(KROField* other) override;
  // The current text (fetched from a table when only an index was set), and
  // the validity.
  int getStringValue(const char*& text) const override;
  const char* getStringValue() const override;
  // atof of the text (0.0 without one), and the validity.
  int getRealValue(double& v) const override;
  double getRealValue() const override;
  // index = getIndexValue(); 0 when it is negative, else the validity.
  int getIndexValue(long& index) const override;
  // The value index: cached, or through the stable index, or looked up (a
  // fixed range: -1 when absent) or added; -2 for an invalid value.
  long getIndexValue() const override;
  // A new array of copies of the value texts; null without table.
  KROArray<char*>* getAllStringValues() const override;
  // A new array 0.0, 1.0, ... one per value; null without table.
  KROArray<double>* getAllRealValues() const override;
  int isOrdered() const override { return 0; }
  double getCycleLength() const override { return 0.0; }
  double getCycleBegin() const override { return 0.0; }
  // The stable index of the current value (the text is added to the stable
  // table when new); -2 when `valid` is 0 or there is no text.
  virtual long getStableIndex();
  // Sets the value by stable index; an index without text makes it invalid.
  virtual void setValueByStableIndex(long stableIndex);

  // ---- Types and values ---------------------------------------------------

  // Keeps binary (5); anything else gives categorical (0).
  void setFieldType(KRO_FieldType type);
  // The value becomes a copy of at most the field width characters of text
  // (null: missing). Unless all values are valid, a missing, empty or
  // blank value is invalid.
  void setValue(const char* text);
  // As setValue for length bytes of text, not necessarily terminated (fewer
  // when it ends earlier); a length above the field width widens the field.
  // cutTrailingBlanks drops trailing blanks. With checkBlanks 0 the
  // validity is left as it is, for a caller that sets it itself.
  void setValueN(const char* text, long length, int cutTrailingBlanks, int checkBlanks = 1);
  // The value becomes value index `index` (valid when index >= 0).
  void setValueByIndex(long index);
  // -2 for a null text or without table; with a fixed range the index of
  // text or -1, else its index (added when new).
  long getRangeIndexValue(const char* text) const;
  // Fixes the value table to copies of values (borrowed; null: none) in
  // order; discrete frequencies move to the new indexes.
  void setValueRange(const KROArray<char*>* values);
  // Null for null; the description of text when there is one, else text.
  // Borrowed.
  const char* getDescriptionOfValue(const char* text);
  // The field's own array holding the current text (borrowed, and only
  // until the next call).
  KROArray<char*>* getStringValues();
  // The length of the current text when the field copied it into its own
  // buffer (value is then valueBuffer), else -1: the length getIndexValue
  // looks the text up with.
  long copiedValueLength() const {
    return value != nullptr && value == lengthOf_ ? valueLength_ : -1;
  }

  // ---- Data (in this order) ---------------------------------------------

  mutable const char* value;  // the current text; null: missing
  mutable int indexCached;    // 1: cachedIndex is the value index of value
  int stableIndexSet;         // 1: stableIndex is the stable index of value
  mutable long cachedIndex;
  long stableIndex;
  char* valueBuffer;          // owned; at least field width + 1 bytes
  KROArray<char*>* stringValues;  // owned (not its texts)
  long validityMarker;

 private:
  // Makes valueBuffer hold at least n bytes (its contents are not kept).
  void reserveValueBuffer(long n);
  // The value becomes the first n bytes (at most; fewer when it ends
  // earlier) of text in valueBuffer, which must hold n + 1 bytes once text
  // is copied; null text: missing. Clears the cached indexes and sets the
  // validity.
  void assignValue(const char* text, long n, int cutTrailingBlanks, int checkBlanks = 1);

  long valueBufferSize_ = 0;
  // The length of the text in valueBuffer when value was last set to it by
  // assignValue (lengthOf_ is then valueBuffer; null: not known).
  const char* lengthOf_ = nullptr;
  long valueLength_ = 0;
  // The text of a value known by its value index, copied out of the table.
  mutable std::string fetched_;
};

#endif  // KRO_DATAMODEL_KROCATEGORICALFIELD_H
