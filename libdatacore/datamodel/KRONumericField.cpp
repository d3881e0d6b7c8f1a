/*
 * Holds one real value at a time and what is derived from it: the value folded into its cycle, its
 * index in a table of distinct values, its printed form and its statistics. Parameters enter
 * through readParameterText and leave through the two writers. Indices, texts and statistics work
 * on getRealValue, the folded value. Discrete frequencies are stored by index of valueTable, so
 * table and frequencies have to change together, as in setValueRange and forceContinuous.
 * Continuous statistics are created on first use from the bucket parameters, which must be set by
 * then.
 */
#include "libdatacore/datamodel/KRONumericField.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROTerm.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROString.h"
#include "libdatacore/foundation/kroStringUtil.h"

// The order must follow the values of KRO_WidthUnit: the reader turns a keyword's position into
// the unit, and the writer uses the unit as an index here.
const char* const KRONumericField::cvWidthUnitKeywords[6] = {
    "absolute", "stand-dev", "range", "nice-absolute", "nice-stand-dev", "nice-range"};

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

// Message figures: "%ld" of a count, "%g" of a real.
struct Figure {
  // The text lives inside the object, so it may be passed on as a pointer only while the Figure
  // exists; a temporary lasts until the end of the call it is an argument of.
  explicit Figure(long n) { std::snprintf(text, sizeof text, "%ld", n); }
  explicit Figure(double x) { std::snprintf(text, sizeof text, "%g", x); }
  char text[40];
};

short report(short severity, long msgNo, const char* a1, const char* a2 = nullptr,
             const char* a3 = nullptr) {
  return KROMsg::getInstance()->iexception(severity, KRO_COMP_DATA_ACCESS, msgNo, a1, a2, a3);
}

bool readNumber(std::istream& in, double& x, const char* keyword) {
  return KROField::readParameterNumber(in, x, keyword) != 0;
}
bool readNumber(std::istream& in, long& x, const char* keyword) {
  return KROField::readParameterNumber(in, x, keyword) != 0;
}

// Discrete numeric fields are left out: they have no histogram parameters, neither read nor
// written.
bool histogramType(KRO_FieldType t) {
  return t == KRO_FIELD_CONTINUOUS || t == KRO_FIELD_NUMERIC;
}

// Writes w blanks and the terminator; returns w.
int blanks(char* buffer, long w) {
  std::memset(buffer, ' ', static_cast<size_t>(w));
  buffer[w] = '\0';
  return static_cast<int>(w);
}

// The field parameter text continues the field's type line of a data-cursor
// description. Every item is optional; the items come in this order (the
// histogram items only for continuous and numeric fields, the value range
// only for discrete numeric and numeric ones):
//
//   precision 8                       significant digits of written values
//   cycle-length 360 cycle-begin 0    cycle-begin only right after the length
//   bucket-limits 3 0 10 20           explicit limits, ascending; or
//   bucket-width 2.5                  a width; or
//   nb-buckets 5 lowest-highest-limits 0 100   a count and/or a range
//   width-unit range                  a KRO_WidthUnit keyword
//   value-range 2                     the count ends its line; then one
//   1.5                               value per line
//   2
//   name-mapping AGES                 the rest of the line
//
// A token that is no expected keyword stays for the next reader. A check
// that fails reports its error and ends the reader with -2.
short readParameterText(KRONumericField& f, std::istream& in) {
  const char* name = shown(f.name);
  if (KROBuffer::checkOptionalToken(in, "precision")) {
    if (!readNumber(in, f.precision, "precision")) return -2;
  }
  if (KROBuffer::checkOptionalToken(in, "cycle-length")) {
    if (!readNumber(in, f.cycleLength, "cycle-length")) return -2;
    if (f.cycleLength < 0.0) {
      // The refused number is turned into text before the field is reset, so that the message
      // shows it and the field is left without a cycle.
      const Figure length(f.cycleLength);
      f.cycleLength = 0.0;
      return report(-2, 1290, name, length.text);
    }
    if (KROBuffer::checkOptionalToken(in, "cycle-begin")) {
      if (!readNumber(in, f.cycleBegin, "cycle-begin")) return -2;
    }
  }
  if (histogramType(f.fieldType)) {
    if (KROBuffer::checkOptionalToken(in, "bucket-limits")) {
      long n = 0;
      if (!readNumber(in, n, "bucket-limits")) return -2;
      if (n > 0) {
        // The array grows with the limits read, never with the count.
        KROArray<double>* limits = new KROArray<double>(0.0, 2);
        for (long i = 0; i < n; ++i) {
          double limit = 0.0;
          if (!readNumber(in, limit, "bucket-limits")) {
            delete limits;
            return -2;
          }
          // The first limit is compared with itself and passes. Equal neighbours pass too, but 0
          // 10 5 stops at the third limit with 10 and 5 in the message.
          const double previous = i > 0 ? limits->get(i - 1) : limit;
          if (limit < previous) {
            delete limits;
            return report(-2, 1293, name, Figure(previous).text, Figure(limit).text);
          }
          limits->addAsLast(limit);
        }
        // The old limits are replaced only once the whole list has been read, so a failure above
        // leaves them in place.
        delete f.bucketLimits;
        f.bucketLimits = limits;
      }
    } else if (KROBuffer::checkOptionalToken(in, "bucket-width")) {
      if (!readNumber(in, f.bucketWidth, "bucket-width")) return -2;
      if (f.bucketWidth < 0.0) {
        const Figure width(f.bucketWidth);
        f.bucketWidth = 0.0;
        return report(-2, 1291, name, width.text);
      }
    } else {
      // Reached only without explicit limits or a width. After either of those, an "nb-buckets"
      // token is not taken here and stays in the stream.
      if (KROBuffer::checkOptionalToken(in, "nb-buckets")) {
        if (!readNumber(in, f.nbBuckets, "nb-buckets")) return -2;
        if (f.nbBuckets < 0) return report(-2, 1292, name, Figure(f.nbBuckets).text);
      }
      if (KROBuffer::checkOptionalToken(in, "lowest-highest-limits")) {
        if (!readNumber(in, f.lowestLimit, "lowest-highest-limits")) return -2;
        if (!readNumber(in, f.highestLimit, "lowest-highest-limits")) return -2;
        // Equal limits are accepted; 0 and 0 is also the state of a field without a range.
        if (f.lowestLimit > f.highestLimit) {
          const Figure low(f.lowestLimit);
          const Figure high(f.highestLimit);
          f.lowestLimit = 0.0;
          f.highestLimit = 0.0;
          return report(-2, 1293, name, low.text, high.text);
        }
      }
    }
    if (KROBuffer::checkOptionalToken(in, "width-unit")) {
      long values[6] = {0, 1, 2, 3, 4, 5};
      long unit = 0;
      if (!KROBuffer::checkTokens(in, 6, const_cast<char**>(KRONumericField::cvWidthUnitKeywords),
                                  values, unit, -2)) {
        return -2;
      }
      f.widthUnit = static_cast<KRO_WidthUnit>(unit);
    }
  }
  if (f.fieldType == KRO_FIELD_DISCRETE_NUMERIC || f.fieldType == KRO_FIELD_NUMERIC) {
    if (KROBuffer::checkOptionalToken(in, "value-range")) {
      long n = 0;
      if (!readNumber(in, n, "value-range")) return -2;
      // getWholeLine reads from the current position, so without this step the first value line
      // would be what is left of the count's line.
      in.ignore(1, '\n');  // the line end after the count
      if (n > 0) {
        // A local list is enough, because setValueRange enters the numbers into a table of its
        // own. With a count of 0 the field keeps its open value range.
        KROArray<double> values(0.0, 2);
        for (long i = 0; i < n; ++i) {
          char* line = nullptr;
          const short rc = KROBuffer::getWholeLine(in, line, 0);
          if (rc != 0) {  // the input ended (reported by the tokenizer)
            delete[] line;
            return -2;
          }
          int ok = 0;
          const double x = KROString(line).asRealC(ok);
          if (!ok) {
            // The message uses the line, so it is reported before the line is freed.
            report(-2, 2002, line, "value-range <number>");
            delete[] line;
            return -2;
          }
          delete[] line;
          values.addAsLast(x);
        }
        f.setValueRange(&values);
      }
    }
  }
  return f.readNameMapping(in, KRO_DATA_REAL);
}

}  // namespace

// ---- Construction ------------------------------------------------------------

KRONumericField::KRONumericField() : KRONumericField(nullptr, KRO_FIELD_NUMERIC, nullptr) {
  // A field made this way has no value table, so its index is -2 and its lists of values are null.
  // Constants are built on it and share this.
  delete valueTable;
  valueTable = nullptr;
}

KRONumericField::KRONumericField(double constant) : KRONumericField() {
  value = constant;
  char text[64];
  // The width of a constant is the length of its text: 2.5 gives "2.5" and a width of 3.
  const int n = std::snprintf(text, sizeof text, "%g", constant);
  descriptor = new KROOutputFieldDescr(n);
}

KRONumericField::KRONumericField(const char* fieldName, long width, KRO_FieldType type)
    : KRONumericField(fieldName, type, nullptr) {
  // Width and precision stand in for each other: a positive width of 8 also sets 8 significant
  // digits, while a width of 0 or less becomes the default precision, 12.
  if (width > 0) {
    precision = static_cast<double>(width);
  } else {
    width = static_cast<long>(precision);
  }
  descriptor = new KROOutputFieldDescr(width);
}

KRONumericField::KRONumericField(const char* fieldName, KRO_FieldType type, KROFieldDescr* descr)
    : KROField(fieldName, KRO_FIELD_NUMERIC, descr), bucketWidth(0.0), nbBuckets(0), value(0.0),
      cycleLength(0.0), cycleBegin(0.0), bucketLimits(nullptr), widthUnit(KRO_WIDTH_ABSOLUTE),
      lowestLimit(0.0), highestLimit(0.0), precision(12.0), continuousStatistics(nullptr),
      validityMarker(cvValidityMarker) {
  // The base class is given the numeric type first; the requested type then passes through
  // setFieldType, which turns a type that is not numeric, such as categorical, into
  // KRO_FIELD_NUMERIC.
  setFieldType(type);
  valueTable = new KROHashTable(100, 0.6);
}

KRONumericField::KRONumericField(short& rc, std::istream& in, const char* fieldName,
                                 KRO_FieldType type, KROFieldDescr* descr)
    : KRONumericField(fieldName, type, descr) {
  // A continuous field read from a description counts no distinct values. The text cannot bring
  // the table back, since a value range is read only for the two other types.
  if (fieldType == KRO_FIELD_CONTINUOUS) {
    delete valueTable;
    valueTable = nullptr;
  }
  rc = readParameterText(*this, in);
}

KRONumericField::~KRONumericField() {
  delete continuousStatistics;
  delete bucketLimits;
  continuousStatistics = nullptr;
  bucketLimits = nullptr;
  validityMarker = 0;
}

void KRONumericField::setFieldType(KRO_FieldType type) {
  fieldType = (type == KRO_FIELD_CONTINUOUS || type == KRO_FIELD_DISCRETE_NUMERIC ||
               type == KRO_FIELD_NUMERIC)
                  ? type
                  : KRO_FIELD_NUMERIC;
}

// ---- Values --------------------------------------------------------------------

int KRONumericField::updateComputedValue(KRO_ComputationState state) {
  // Only a term computes a value.
  auto* term = dynamic_cast<KROTerm<double>*>(descriptor);
  // The result of eval is the validity of the value. With a descriptor that is no term, the value
  // stays as it was but counts as invalid.
  valid = term != nullptr ? term->eval(value, state) : 0;
  return valid;
}

// Folds the value into the range from cycleBegin up to, but not including, cycleBegin +
// cycleLength. The remainder of fmod has the sign of its first operand, hence the correction: with
// length 360 and begin 0, 370 becomes 10, and -30 gives -30, then 330. Without a cycle the value
// is returned as stored.
double KRONumericField::getRealValue() const {
  if (cycleLength > 0.0) {
    double r = std::fmod(value - cycleBegin, cycleLength);
    if (r < 0.0) r += cycleLength;
    return r + cycleBegin;
  }
  return value;
}

int KRONumericField::getRealValue(double& v) const {
  v = getRealValue();
  return validity();
}

double KRONumericField::getRealValueOriginal() const { return value; }

int KRONumericField::getRealValueOriginal(double& v) const {
  v = value;
  return validity();
}

// The text is in a buffer shared by all its users and lasts only until the next write to it; copy
// it before asking another field for its text.
const char* KRONumericField::getStringValue() const {
  std::snprintf(KROBuffer::pcvAuxBuffer, static_cast<size_t>(KROBuffer::cvAuxSize), "%g",
                getRealValue());
  return KROBuffer::pcvAuxBuffer;
}

int KRONumericField::getStringValue(const char*& text) const {
  text = getStringValue();
  return validity();
}

// With a fixed range a value is only looked up, so an unknown one gets no index. With an open
// range convert enters a new value into the table, so even this const method can make the table
// grow.
long KRONumericField::getIndexValue() const {
  if (!validity() || valueTable == nullptr) return -2;
  return valueRangeFixed ? valueTable->lookup(getRealValue()) : valueTable->convert(getRealValue());
}

int KRONumericField::getIndexValue(long& index) const {
  index = getIndexValue();
  return validity();
}

// The other field's value is sought in this field's table, which gives an index comparable with
// this field's own. Nothing is added to the table, even when the range is open.
long KRONumericField::getIndexValue(KROField* other) {
  if (other == nullptr || valueTable == nullptr || !other->validity()) return -2;
  return valueTable->lookup(other->getRealValue());
}

KROArray<char*>* KRONumericField::getAllStringValues() const {
  if (valueTable == nullptr) return nullptr;
  const long n = valueTable->numberOfKeys();
  std::unique_ptr<KROArray<char*>> texts(new KROArray<char*>(nullptr, 2));
  try {
    for (long i = 0; i < n; ++i) {
      // Each text has an owner until the array has taken its pointer, so a failing addAsLast loses
      // neither the new text nor, through the handler below, the earlier ones. On success the
      // caller owns the array and its texts.
      std::unique_ptr<char[]> text(kroNewStr(valueTable->original(i)));
      texts->addAsLast(text.get());
      text.release();
    }
  } catch (...) {
    for (long i = 0; i < texts->numberOfElements(); ++i) delete[] texts->get(i);
    throw;
  }
  return texts.release();
}

// The table keeps its keys as text, so they are converted back to numbers. Element i belongs to
// index i, which lets callers pair this list with the discrete frequencies.
KROArray<double>* KRONumericField::getAllRealValues() const {
  if (valueTable == nullptr) return nullptr;
  const long n = valueTable->numberOfKeys();
  std::unique_ptr<KROArray<double>> values(new KROArray<double>(0.0, 2));
  for (long i = 0; i < n; ++i) {
    int ok = 0;
    values->addAsLast(KROString(valueTable->original(i)).asRealC(ok));
  }
  return values.release();
}

// The inverse of getIndexValue: the key text at the index becomes the value, and whether it
// converts decides the validity. A negative index or a missing table gives an invalid 0.
void KRONumericField::setValueByIndex(long index) {
  if (valueTable != nullptr && index >= 0) {
    const char* text = valueTable->original(index);
    int ok = 0;
    value = KROString(text != nullptr ? text : "").asRealC(ok);
    valid = ok;
  } else {
    valid = 0;
    value = 0.0;
  }
}

// Makes the list the fixed range and carries the frequencies over to the new indices. If the old
// order was 1, 2 with frequencies 4, 7, the list 2, 3, 2 gives the keys 2, 3 and the frequencies
// 7, 0. A null list counts as an empty one.
void KRONumericField::setValueRange(const KROArray<double>* values) {
  const long n = values != nullptr ? values->numberOfElements() : 0;
  std::unique_ptr<KROHashTable> table(new KROHashTable(n + 1, 0.6));
  const KROArray<long>* old =
      discreteStatistics != nullptr ? discreteStatistics->frequencies : nullptr;
  std::unique_ptr<KROArray<long>> carried(
      discreteStatistics != nullptr ? new KROArray<long>(0, n) : nullptr);
  for (long i = 0; i < n; ++i) {
    const double x = values->get(i);
    const long before = table->numberOfKeys();
    const long id = table->convert(x);
    // A new key gets the next index, which equals the number of keys before it. Any other index
    // means a repeated value, and adding a frequency for it would shift those that follow.
    if (carried == nullptr || id != before) continue;  // equal values share the first index
    const long oldId = valueTable != nullptr ? valueTable->lookup(x) : -1;
    carried->addAsLast(oldId >= 0 && old != nullptr ? old->get(oldId) : 0);
  }
  // The old table and the old frequencies have been read to the end by now, so both can be
  // replaced. The statistics receive the released array.
  if (discreteStatistics != nullptr) discreteStatistics->updateFrequencies(carried.release());
  delete valueTable;
  valueTable = table.release();
  valueRangeFixed = 1;
  synchronizeIndexMap();
}

char* KRONumericField::getDescriptionOfValue(long v) {
  if (valueTable != nullptr) {
    // The text is looked for by the value's index, and the number itself in digits is the
    // fallback. Both ways return a new string, which the caller frees.
    const long index = valueTable->lookup(v);
    const char* d = index >= 0 ? getDescriptionOfIndex(index) : nullptr;
    if (d != nullptr) return kroNewStr(d);
  }
  return kroNewStr(Figure(v).text);
}

int KRONumericField::putValue(char* buffer, unsigned int room, int cLocale) const {
  if (buffer == nullptr || room == 0) return -1;  // no room even for the terminator
  long w = getFieldWidth();
  if (w < 0) w = 0;
  // One character is kept for the terminator: a width of 12 in a room of 9 is cut to 8.
  if (w + 1 > static_cast<long>(room)) w = static_cast<long>(room) - 1;
  if (!validity()) return blanks(buffer, w);
  // Significant digits: the precision truncated, within what a double holds.
  unsigned int digits = 12;
  // Converting a huge or undefined real to an integer has no defined result, so the range is
  // settled first: 0.5 gives 1 digit, 8.9 gives 8, 40 gives 17, and a precision that is not finite
  // leaves 12.
  if (std::isfinite(precision)) {
    digits = precision < 1.0 ? 1u : precision > 17.0 ? 17u : static_cast<unsigned int>(precision);
  }
  int ok = 0;
  KROString text;
  // Without a default locale the conversion falls back to the C form.
  KROLocale* locale = cLocale ? nullptr : KROString::getDefaultLocale();
  if (locale != nullptr) {
    text = KROString::fromRealNLS(getRealValue(), ok, *locale, digits, static_cast<unsigned int>(w));
  } else {
    text = KROString::fromRealC(getRealValue(), ok, digits, static_cast<unsigned int>(w));
  }
  if (!ok || static_cast<long>(text.length()) > w) {
    // The warning is given once per field, so a column of numbers that are too wide does not
    // repeat it for every record. The buffer still gets its full width in blanks.
    if (!notRepresentableReported) {
      notRepresentableReported = 1;
      report(1, 2215, shown(name));
    }
    blanks(buffer, w);
    return -1;
  }
  // Left-justified and filled up with blanks: 2.5 in a width of 6 is followed by three of them, so
  // that columns stay aligned.
  std::snprintf(buffer, static_cast<size_t>(w) + 1, "%-*s", static_cast<int>(w), text.c_str());
  return static_cast<int>(w);
}

// ---- Text forms ----------------------------------------------------------------

void KRONumericField::writeFieldParFormat(std::ostream& out, int noNameMapping) {
  if (precision != 12.0) out << " precision " << precision;
  if (cycleLength > 0.0) out << " cycle-length " << cycleLength << " cycle-begin " << cycleBegin;
  if (histogramType(fieldType)) {
    const long limits = bucketLimits != nullptr ? bucketLimits->numberOfElements() : 0;
    // One histogram form is written, and explicit limits go before a width, a width before a
    // count, the same ranking as in the reader.
    if (limits >= 1) {
      out << " bucket-limits  " << limits;
      for (long i = 0; i < limits; ++i) out << ' ' << bucketLimits->get(i);
    } else if (bucketWidth > 0.0) {
      out << " bucket-width " << bucketWidth;
    } else if (nbBuckets >= 1) {
      out << " nb-buckets " << nbBuckets;
      if (lowestLimit < highestLimit) {
        out << " lowest-highest-limits " << lowestLimit << ' ' << highestLimit;
      }
    }
    if (widthUnit > KRO_WIDTH_ABSOLUTE && widthUnit <= KRO_WIDTH_NICE_RANGE) {
      out << " width-unit " << cvWidthUnitKeywords[widthUnit];
    }
  }
  out << '\n';
  writeCommonParFormat(out, noNameMapping);
}

// Figures without keywords, known by position alone, so none may be left out or moved. The second
// line starts with the number of limits and is just "0" when there are none.
void KRONumericField::writeSpecificMnbFormat(std::ostream& out) {
  out << cycleLength << ' ' << cycleBegin << ' ' << nbBuckets << ' ' << bucketWidth << ' '
      << static_cast<int>(widthUnit) << ' ' << precision << ' ' << lowestLimit << ' '
      << highestLimit << ' ' << static_cast<int>(cardinality) << '\n';
  const long limits = bucketLimits != nullptr ? bucketLimits->numberOfElements() : 0;
  out << limits;
  for (long i = 0; i < limits; ++i) out << ' ' << bucketLimits->get(i);
  out << '\n';
}

// ---- Statistics ------------------------------------------------------------------

void KRONumericField::initStatistics() {
  KROContinuousStatistics* fresh =
      bucketLimits != nullptr && bucketLimits->numberOfElements() >= 1
          ? new KROContinuousStatistics(bucketLimits, widthUnit)
          : new KROContinuousStatistics(nbBuckets, bucketWidth, lowestLimit, highestLimit,
                                        widthUnit);
  delete continuousStatistics;
  continuousStatistics = fresh;
}

void KRONumericField::updateContStatistics() {
  if (continuousStatistics == nullptr) initStatistics();
  // The validity is passed along, so invalid records reach the statistics too; the last argument
  // is how often the value occurs.
  continuousStatistics->update(getRealValue(), validity(), 1);
}

void KRONumericField::updateContStatistics2() {
  if (continuousStatistics == nullptr) initStatistics();
  continuousStatistics->update2(getRealValue(), validity(), 1, 0.0);
}

void KRONumericField::completeContStatistics() {
  if (continuousStatistics != nullptr) continuousStatistics->complete();
}

int KRONumericField::completeContStatistics2() {
  // Without statistics there is nothing left to complete, which is reported as 1.
  return continuousStatistics != nullptr ? continuousStatistics->complete2() : 1;
}

// Converts frequencies by value into continuous statistics, then drops the discrete ones and the
// table. The table has to go last, because getAllRealValues reads the values from it.
void KRONumericField::forceContinuous() {
  fieldType = KRO_FIELD_CONTINUOUS;
  if (discreteStatistics != nullptr) {
    initStatistics();
    KROArray<double>* values = getAllRealValues();
    const KROArray<long>* frequencies = discreteStatistics->frequencies;
    if (values != nullptr && frequencies != nullptr) {
      const long n = values->numberOfElements();
      for (long i = 0; i < n; ++i) continuousStatistics->update(values->get(i), 1, frequencies->get(i));
      const long outOfRange = discreteStatistics->outOfRangeFrequency;
      if (outOfRange > 0) report(1, 2091, shown(name), Figure(outOfRange).text);
      long counted = 0;
      for (long i = 0; i < frequencies->numberOfElements(); ++i) counted += frequencies->get(i);
      // The part of the total that no index accounts for is entered as invalid. Frequencies 3 and
      // 4 with a total of 10 add 3 invalid values; the 0.0 is only a placeholder.
      continuousStatistics->update(0.0, 0, discreteStatistics->totalFrequency - counted);
      if (discreteStatistics->isComplete) continuousStatistics->complete();
    }
    delete values;
    delete discreteStatistics;
    discreteStatistics = nullptr;
  }
  delete valueTable;
  valueTable = nullptr;
}

// Two fields without a name count as equally named. When the other field has no statistics this
// one stays unchanged and the result is 0; when only this one has none, an empty set is created to
// merge into.
short KRONumericField::mergeWith(const KRONumericField& other, int partitionMerge) {
  const bool sameName = (name == nullptr && other.name == nullptr) ||
                        (name != nullptr && other.name != nullptr && std::strcmp(name, other.name) == 0);
  if (!sameName) return report(-2, 2060, shown(name), shown(other.name));
  if (other.continuousStatistics == nullptr) return 0;
  if (continuousStatistics == nullptr) initStatistics();
  return continuousStatistics->mergeWith(*other.continuousStatistics, partitionMerge, name,
                                         other.name);
}

void KRONumericField::setStatistics(const KROContinuousStatistics& s) {
  if (&s == continuousStatistics) return;
  // The field keeps a copy of its own, so the argument stays with the caller.
  KROContinuousStatistics* copy = new KROContinuousStatistics(s);
  delete continuousStatistics;
  continuousStatistics = copy;
}

short KRONumericField::setStatistics(double minimum, double maximum, double valuesSum,
                                     const KROArray<double>* bucketValuesSums, double squaresSum,
                                     const KROArray<double>* bucketSquaresSums, double low,
                                     double high, const KROArray<double>* limits,
                                     const KROArray<long>* frequencies, long totalFrequency,
                                     long nbValidValues, int complete) {
  short rc = 0;
  // Built before the old statistics go: the arrays may be theirs.
  KROContinuousStatistics* restored = new KROContinuousStatistics(
      rc, minimum, maximum, valuesSum, bucketValuesSums, squaresSum, bucketSquaresSums, low, high,
      limits, frequencies, totalFrequency, name, nbValidValues, complete);
  delete continuousStatistics;
  continuousStatistics = restored;
  // The field takes over the restored histogram's width and count, so that the writers and the
  // next initStatistics use them. This happens, like the replacement itself, whatever rc says.
  bucketWidth = restored->bucketWidth;
  nbBuckets = restored->nbBuckets;
  return rc;
}

// Returns 1 when figures are available, taken from the continuous statistics if there are any and
// otherwise computed from the discrete frequencies. Accumulated continuous figures cannot be
// unfolded around a centre afterwards, so a cyclic field with them returns 0.
int KRONumericField::numericStats(long& count, double& mean, double& variance, double& minimum,
                                  double& maximum) const {
  count = 0;
  mean = variance = minimum = maximum = 0.0;
  if (continuousStatistics != nullptr) {
    if (cycleLength != 0.0) return 0;
    mean = continuousStatistics->getMean();
    variance = continuousStatistics->getVariance();
    count = continuousStatistics->nbValidValues;
    minimum = continuousStatistics->minimum;
    maximum = continuousStatistics->maximum;
    return 1;
  }
  if (discreteStatistics == nullptr) return 0;
  KROArray<double>* values = getAllRealValues();
  if (values == nullptr) return 0;
  const KROArray<long>* frequencies = discreteStatistics->frequencies;
  auto frequency = [frequencies](long i) { return frequencies != nullptr ? frequencies->get(i) : 0; };
  const long n = values->numberOfElements();
  double sum = 0.0;
  double squares = 0.0;
  if (cycleLength == 0.0) {
    for (long i = 0; i < n; ++i) {
      const double x = values->get(i);
      const long f = frequency(i);
      if (count == 0) {  // nothing counted before x
        minimum = maximum = x;
      } else {
        if (x < minimum) minimum = x;
        if (x > maximum) maximum = x;
      }
      sum += x * static_cast<double>(f);
      squares += x * x * static_cast<double>(f);
      count += f;
    }
  } else {
    // Centred on the most frequent value, the others unfolded towards it.
    long centre = -1;
    long top = 0;
    for (long i = 0; i < n; ++i) {
      count += frequency(i);
      // The first value is taken in any case and a later one only when it is more frequent, so the
      // earliest wins a tie.
      if (centre < 0 || frequency(i) > top) {
        centre = i;
        top = frequency(i);
      }
    }
    const double c = top > 0 ? values->get(centre) : 0.0;
    if (top == 0) centre = -1;
    sum = c * static_cast<double>(top);
    squares = c * c * static_cast<double>(top);
    minimum = maximum = c;
    for (long i = 0; i < n; ++i) {
      if (i == centre) continue;
      double x = values->get(i);
      const long f = frequency(i);
      // Minimum and maximum are taken before the shift, so they remain values that occur in the
      // table, while the mean may fall outside the cycle.
      if (x < minimum) minimum = x;
      if (x > maximum) maximum = x;
      // A value more than half a cycle from the centre is nearer the other way round. With length
      // 360, 350 five times and 10 three times, the centre is 350 and 10 counts as 370: the sum is
      // 2860 and the mean 357.5, where plain averaging would give 222.5.
      if (x > c && x - c > cycleLength * 0.5) {
        x -= cycleLength;
      } else if (x < c && c - x > cycleLength * 0.5) {
        x += cycleLength;
      }
      sum += x * static_cast<double>(f);
      squares += x * x * static_cast<double>(f);
    }
  }
  delete values;
  // A table without counted values still succeeds, with all figures 0, and the division below is
  // avoided.
  if (count == 0) {
    mean = variance = minimum = maximum = 0.0;
    return 1;
  }
  mean = sum / static_cast<double>(count);
  if (count >= 2) {
    // The sample variance from the sums: 1, 2 and 3 once each give a sum of 6, squares of 14 and a
    // mean of 2, so (14 - 12) / 2 = 1. Rounding can push nearly equal values slightly below 0,
    // hence the cut. A single value keeps variance 0.
    variance = (squares - mean * sum) / static_cast<double>(count - 1);
    if (variance < 0.0) variance = 0.0;
  }
  return 1;
}

// Lets callers that know only the base class make the change: a numeric field converts its
// statistics and drops its table, another kind of field just gets the new type.
void kroForceContinuous(KROField& field) {
  if (auto* numeric = dynamic_cast<KRONumericField*>(&field)) {
    numeric->forceContinuous();
  } else {
    field.fieldType = KRO_FIELD_CONTINUOUS;
  }
}
