// A minimal concrete field for tests of the field hierarchy: its value is a
// text (or none) with a validity flag, indexed in a value table of 100
// slots like the categorical fields; a fixed value range looks values up
// instead of adding them.
#ifndef KRO_TESTS_SUPPORT_KROTESTFIELD_H
#define KRO_TESTS_SUPPORT_KROTESTFIELD_H

#include <cstdlib>
#include <ostream>
#include <string>

#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/kroStringUtil.h"

class KROTestField : public KROField {
 public:
  explicit KROTestField(const char* fieldName, KRO_FieldType type = KRO_FIELD_CATEGORICAL,
                        char* nameMapping = nullptr)
      : KROField(fieldName, type, new KROOutputFieldDescr(8), nameMapping) {
    valueTable = new KROHashTable(100, 0.6);
  }

  // Sets the current value; null: no value, which is invalid.
  void set(const char* text, int isValid = 1) {
    hasValue_ = text != nullptr;
    value_ = hasValue_ ? text : "";
    valid = hasValue_ ? isValid : 0;
  }

  int updateComputedValue(KRO_ComputationState) override { return valid; }
  int putValue(char*, unsigned int, int) const override { return -1; }
  void writeFieldParFormat(std::ostream& out, int noNameMapping) override {
    out << '\n';
    writeCommonParFormat(out, noNameMapping);
  }
  void writeSpecificMnbFormat(std::ostream& out) override { out << "<specific>\n"; }
  long getIndexValue(KROField* other) override {
    if (other == nullptr || valueTable == nullptr || !other->validity()) return -2;
    const char* text = other->getStringValue();
    return text != nullptr ? valueTable->lookup(text) : -2;
  }
  int getStringValue(const char*& text) const override {
    text = getStringValue();
    return validity();
  }
  const char* getStringValue() const override { return hasValue_ ? value_.c_str() : nullptr; }
  int getRealValue(double& v) const override {
    v = getRealValue();
    return validity();
  }
  double getRealValue() const override { return hasValue_ ? std::atof(value_.c_str()) : 0.0; }
  int getIndexValue(long& index) const override {
    index = getIndexValue();
    return validity();
  }
  long getIndexValue() const override {
    if (!validity() || valueTable == nullptr || !hasValue_) return -2;
    return valueRangeFixed ? valueTable->lookup(value_.c_str()) : valueTable->convert(value_.c_str());
  }
  KROArray<char*>* getAllStringValues() const override {
    if (valueTable == nullptr) return nullptr;
    auto* texts = new KROArray<char*>(nullptr, 2);
    for (long i = 0; i < valueTable->numberOfKeys(); ++i) {
      texts->addAsLast(kroNewStr(valueTable->original(i)));
    }
    return texts;
  }
  KROArray<double>* getAllRealValues() const override {
    if (valueTable == nullptr) return nullptr;
    auto* values = new KROArray<double>(0.0, 2);
    for (long i = 0; i < valueTable->numberOfKeys(); ++i) values->addAsLast(static_cast<double>(i));
    return values;
  }
  int isOrdered() const override { return 0; }
  double getCycleLength() const override { return 0.0; }
  double getCycleBegin() const override { return 0.0; }

 private:
  std::string value_;
  bool hasValue_ = false;
};

// Frees an array of texts made for the caller, texts included.
inline void kroTestFreeTexts(KROArray<char*>* texts) {
  if (texts == nullptr) return;
  for (long i = 0; i < texts->numberOfElements(); ++i) delete[] texts->get(i);
  delete texts;
}

#endif  // KRO_TESTS_SUPPORT_KROTESTFIELD_H
