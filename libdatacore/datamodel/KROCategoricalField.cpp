/*
 * Keeps the value of a categorical or binary field in up to three interchangeable forms: a text,
 * an index into the value table, and an index into the stable table. A setter stores one form and
 * resets the flags of the others; the getters derive a missing form on demand and cache it, even
 * in const methods. Whatever changes the value must therefore reset indexCached and
 * stableIndexSet, or a getter answers for the previous value. The value table grows with each new
 * text until setValueRange fixes it. Stable indexes outlast such a replacement, and indexMap
 * translates them into indexes of the current value table.
 */
#include "libdatacore/datamodel/KROCategoricalField.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "libdatacore/datamodel/KROTerm.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

// The array holds bare pointers, so the texts are deleted here before it is emptied.
void freeLines(KROArray<char*>& lines) {
  for (long i = 0; i < lines.numberOfElements(); ++i) delete[] lines.get(i);
  lines.removeAll();
}

// The field parameter text of a categorical or binary field; both items are
// optional:
//
//   value-range 2       the count ends its line; then one value per line,
//   yes                 every character of the line belonging to the value
//   no
//   name-mapping ANSWERS
//
// A binary field takes exactly two values; without a value range it gets
// "0" and "1".
short readParameterText(KROCategoricalField& f, std::istream& in) {
  const bool binary = f.fieldType == KRO_FIELD_BINARY;
  bool ranged = false;
  if (KROBuffer::checkOptionalToken(in, "value-range")) {
    long n = 0;
    if (!KROField::readParameterNumber(in, n, "value-range")) return -2;
    // Without this the rest of the count line would be read as the first value.
    in.ignore(1, '\n');  // the line end after the count
    // A count of zero or less leaves ranged false, so a binary field still gets its default
    // values.
    if (n > 0) {
      if (binary && n != 2) {
        char count[32];
        std::snprintf(count, sizeof count, "%ld", n);
        return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2085, shown(f.name),
                                                 count);
      }
      // The array grows with the lines read, never with the count.
      KROArray<char*> lines(nullptr, 2);
      for (long i = 0; i < n; ++i) {
        char* line = nullptr;
        if (KROBuffer::getWholeLine(in, line, 0) != 0) {  // the input ended (reported)
          // The failed line is not in the array yet, so freeLines would miss it.
          delete[] line;
          freeLines(lines);
          return -2;
        }
        lines.addAsLast(line);
      }
      f.setValueRange(&lines);
      freeLines(lines);
      ranged = true;
    }
  }
  if (binary && !ranged) {
    // The elements are string literals, so this array must not go through freeLines.
    KROArray<char*> bits(nullptr, 2);
    bits.addAsLast(const_cast<char*>("0"));
    bits.addAsLast(const_cast<char*>("1"));
    f.setValueRange(&bits);
  }
  return f.readNameMapping(in, KRO_DATA_STRING);
}

}  // namespace

// ---- Construction ------------------------------------------------------------

KROCategoricalField::KROCategoricalField()
    : KROField(nullptr, KRO_FIELD_CATEGORICAL, nullptr), value(nullptr), indexCached(0),
      stableIndexSet(0), cachedIndex(-2), stableIndex(-2), valueBuffer(nullptr),
      stringValues(nullptr), validityMarker(cvValidityMarker) {}

// The width is the length of the constant: "abc" gives width 3 and a buffer of 4 bytes. A null
// constant gives width 0 and a null value.
KROCategoricalField::KROCategoricalField(const char* constant) : KROCategoricalField() {
  const long n = constant != nullptr ? static_cast<long>(std::strlen(constant)) : 0;
  descriptor = new KROOutputFieldDescr(n);
  reserveValueBuffer(n + 1);
  if (constant != nullptr) {
    std::memcpy(valueBuffer, constant, static_cast<size_t>(n) + 1);
    value = valueBuffer;
  }
}

KROCategoricalField::KROCategoricalField(const char* fieldName, long width, KRO_FieldType type)
    : KROCategoricalField(fieldName, type, new KROOutputFieldDescr(width), nullptr) {
  reserveValueBuffer(getFieldWidth() + 1);
}

// The base class is always told categorical; setFieldType then sets the real type. The value table
// starts open and collects texts as getIndexValue meets them.
KROCategoricalField::KROCategoricalField(const char* fieldName, KRO_FieldType type,
                                         KROFieldDescr* descr, char* nameMapping)
    : KROField(fieldName, KRO_FIELD_CATEGORICAL, descr, nameMapping), value(nullptr),
      indexCached(0), stableIndexSet(0), cachedIndex(-2), stableIndex(-2), valueBuffer(nullptr),
      stringValues(nullptr), validityMarker(cvValidityMarker) {
  setFieldType(type);
  valueTable = new KROHashTable(100, 0.6);
}

// A constructor cannot return a code, so the result of reading the parameters goes to rc. The
// object exists even when rc reports an error.
KROCategoricalField::KROCategoricalField(short& rc, std::istream& in, const char* fieldName,
                                         KRO_FieldType type, KROFieldDescr* descr)
    : KROCategoricalField(fieldName, type, descr, nullptr) {
  rc = readParameterText(*this, in);
}

KROCategoricalField::~KROCategoricalField() {
  delete[] valueBuffer;
  // Only the array goes: its element is borrowed from wherever the current text lives.
  delete stringValues;
  valueBuffer = nullptr;
  stringValues = nullptr;
  value = nullptr;
  validityMarker = -4;
}

void KROCategoricalField::setFieldType(KRO_FieldType type) {
  // Any type other than binary becomes categorical.
  fieldType = type == KRO_FIELD_BINARY ? KRO_FIELD_BINARY : KRO_FIELD_CATEGORICAL;
}

// ---- Setting the value -----------------------------------------------------------

void KROCategoricalField::reserveValueBuffer(long n) {
  // Old content is not carried over, and value may still point into the deleted buffer, so the
  // caller must set value afterwards.
  if (n < 1) n = 1;
  if (valueBuffer != nullptr && valueBufferSize_ >= n) return;
  char* fresh = new char[static_cast<size_t>(n)];
  fresh[0] = '\0';
  // A new buffer could get the address of an old one, and the remembered length would then seem to
  // fit it.
  lengthOf_ = nullptr;
  delete[] valueBuffer;
  valueBuffer = fresh;
  valueBufferSize_ = n;
}

// Takes at most n bytes of text, which needs no terminator if it has n bytes. With n = 4, "ab  cd"
// is cut to "ab  ", and to "ab" if trailing blanks are cut as well. With checkBlanks a null or
// blank value turns invalid, unless allValuesValid is set, which leaves valid untouched.
void KROCategoricalField::assignValue(const char* text, long n, int cutTrailingBlanks,
                                      int checkBlanks) {
  indexCached = 0;
  stableIndexSet = 0;
  if (text == nullptr) {
    reserveValueBuffer(n + 1);
    value = nullptr;
    lengthOf_ = nullptr;
  } else {
    const long length = static_cast<long>(strnlen(text, static_cast<size_t>(n)));
    auto copy = [&](const char* from) {
      if (valueBuffer == nullptr || valueBufferSize_ < n + 1) reserveValueBuffer(n + 1);
      std::memmove(valueBuffer, from, static_cast<size_t>(length));
      valueBuffer[length] = '\0';
      long kept = length;
      if (cutTrailingBlanks) {
        while (kept > 0 && valueBuffer[kept - 1] == ' ') --kept;  // spaces only
      }
      valueBuffer[kept] = '\0';
      value = valueBuffer;
      // valueLength_ counts only for the text at this address; getIndexValue compares the pointers
      // before using it.
      lengthOf_ = valueBuffer;
      valueLength_ = kept;
    };
    // std::less orders pointers into unrelated memory reliably, which the plain operator does not
    // promise.
    const std::less<const char*> before;
    if (valueBuffer != nullptr && !before(text, valueBuffer) &&
        before(text, valueBuffer + valueBufferSize_)) {
      // The text may be the current value itself, in the buffer about to grow.
      const std::string own(text, static_cast<size_t>(length));
      copy(own.c_str());
    } else {
      copy(text);
    }
  }
  if (checkBlanks && !allValuesValid) valid = kroIsNullOrOnlyBlanks(value) ? 0 : 1;
}

// The text is cut to the field width, where setValueN widens the field instead: at width 3 "abcd"
// becomes "abc".
void KROCategoricalField::setValue(const char* text) {
  const long w = getFieldWidth();
  assignValue(text, w > 0 ? w : 0, 0);
}

void KROCategoricalField::setValueN(const char* text, long length, int cutTrailingBlanks,
                                    int checkBlanks) {
  if (length < 0) length = 0;
  if (length > getFieldWidth()) {  // the field widens to the text
    if (descriptor != nullptr) {
      // The new width stays for later values and for putValue, even when those texts are shorter.
      descriptor->width = length;
    } else {
      descriptor = new KROOutputFieldDescr(length);
    }
  }
  assignValue(text, length, cutTrailingBlanks, checkBlanks);
}

// Only the index is stored; getStringValue fetches the text when asked. A negative index makes the
// value invalid.
void KROCategoricalField::setValueByIndex(long index) {
  cachedIndex = index;
  indexCached = 1;
  stableIndexSet = 0;
  value = nullptr;
  valid = index >= 0 ? 1 : 0;
}

int KROCategoricalField::updateComputedValue(KRO_ComputationState state) {
  indexCached = 0;
  stableIndexSet = 0;
  // Only a term computes a value; it points value at a text of its own.
  auto* term = dynamic_cast<KROTerm<char*>*>(descriptor);
  if (term == nullptr) {
    valid = 0;
    return 0;
  }
  // The term receives the current text and may redirect the pointer. The result is not copied, so
  // value then borrows the term's text.
  char* text = const_cast<char*>(value);
  valid = term->eval(text, state);
  value = text;
  return valid;
}

// ---- Reading the value -----------------------------------------------------------

const char* KROCategoricalField::getStringValue() const {
  // The order of the sources matters: a text at hand wins, then the cached index, then the stable
  // index. A cached index without a text yields null and does not fall back to the stable table.
  if (value != nullptr) return value;
  if (indexCached) {
    // Copied: the value table may be replaced while the value lives.
    const char* text = valueTable != nullptr ? valueTable->original(cachedIndex) : nullptr;
    if (text != nullptr) {
      fetched_ = text;
      value = fetched_.c_str();
    }
    return value;
  }
  if (stableIndexSet && stableTable != nullptr) {
    value = stableTable->original(stableIndex);  // the stable table lives as long as the field
  }
  return value;
}

int KROCategoricalField::getStringValue(const char*& text) const {
  text = getStringValue();
  return validity();
}

double KROCategoricalField::getRealValue() const {
  const char* text = getStringValue();
  // A text that is no number also gives 0.0, and "12abc" gives 12, so the result alone does not
  // show whether the text was numeric.
  return text != nullptr ? std::atof(text) : 0.0;
}

int KROCategoricalField::getRealValue(double& v) const {
  v = getRealValue();
  return validity();
}

// An open table learns the text, a fixed one only looks it up. With "a" and "b" known, "c" gets
// index 2 in an open table and -1 in a fixed one.
long KROCategoricalField::getRangeIndexValue(const char* text) const {
  if (text == nullptr || valueTable == nullptr) return -2;
  return valueRangeFixed ? valueTable->lookup(text) : valueTable->convert(text);
}



long KROCategoricalField::getIndexValue() const {
  if (indexCached) return cachedIndex;
  if (stableIndexSet) {
    // The first request for a stable index resolves its text and stores the result in the map;
    // later requests for the same index need no hashing.
    const bool mapped = indexMap != nullptr && stableIndex >= 0 && stableIndex < indexMapSize;
    long m = mapped ? indexMap[stableIndex] : cvUnresolvedIndex;
    if (m == cvUnresolvedIndex) {
      m = getRangeIndexValue(stableTable != nullptr ? stableTable->original(stableIndex) : nullptr);
      if (mapped) indexMap[stableIndex] = m;
    }
    cachedIndex = m;
    indexCached = 1;
    return m;
  }
  // This -2 is not cached, so the index is worked out afresh if the value becomes valid.
  if (!validity()) return -2;
  // getRangeIndexValue of the current text, whose length is known when this
  // field copied it.
  const char* text = getStringValue();
  long m = -2;
  if (text != nullptr && valueTable != nullptr) {
    if (!valueRangeFixed) {
      m = valueTable->convert(text);
    } else {
      m = valueTable->lookup(text, text == lengthOf_ ? static_cast<size_t>(valueLength_)
                                                     : std::strlen(text));
    }
  }
  cachedIndex = m;
  indexCached = 1;
  return m;
}

int KROCategoricalField::getIndexValue(long& index) const {
  index = getIndexValue();
  // A valid text outside a fixed range has a negative index, so this returns 0 although validity()
  // holds.
  return index < 0 ? 0 : validity();
}

// Finds the other field's text in this field's table. It only looks up, so an unknown text is not
// added even while the table is open.
long KROCategoricalField::getIndexValue(KROField* other) {
  if (other == nullptr || valueTable == nullptr || !other->validity()) return -2;
  return valueTable->lookup(other->getStringValue());
}

// The texts are copies, so the result does not depend on the table, which setValueRange may
// delete.
KROArray<char*>* KROCategoricalField::getAllStringValues() const {
  if (valueTable == nullptr) return nullptr;
  const long n = valueTable->numberOfKeys();
  auto* texts = new KROArray<char*>(nullptr, 2);
  for (long i = 0; i < n; ++i) texts->addAsLast(kroNewStr(valueTable->original(i)));
  return texts;
}

KROArray<double>* KROCategoricalField::getAllRealValues() const {
  if (valueTable == nullptr) return nullptr;
  const long n = valueTable->numberOfKeys();
  auto* values = new KROArray<double>(0.0, 2);
  for (long i = 0; i < n; ++i) values->addAsLast(static_cast<double>(i));
  return values;
}

// The field keeps the array and refills it on each call. Its one text is borrowed and holds only
// until the value changes; without a text the array is empty.
KROArray<char*>* KROCategoricalField::getStringValues() {
  if (stringValues == nullptr) {
    stringValues = new KROArray<char*>(nullptr, 2);
  } else {
    stringValues->removeAll();
  }
  const char* text = getStringValue();
  if (text != nullptr) stringValues->addAsLast(const_cast<char*>(text));
  return stringValues;
}

// Falls back to the text itself when there is no table or no description.
const char* KROCategoricalField::getDescriptionOfValue(const char* text) {
  if (text == nullptr) return nullptr;
  if (valueTable == nullptr) return text;
  const char* d = getDescriptionOfIndex(valueTable->lookup(text));
  return d != nullptr ? d : text;
}

// ---- Stable indexes ------------------------------------------------------------------

long KROCategoricalField::getStableIndex() {
  if (stableTable == nullptr) stableTable = new KROHashTable(100, 0.6);
  if (valid == 0) return -2;
  const char* text = getStringValue();
  if (text == nullptr) return -2;
  const long s = stableTable->convert(text);
  stableIndex = s;
  stableIndexSet = 1;
  // setValueByStableIndex rejects indexes beyond the map, so the map must cover s before s is
  // handed out.
  if (s >= indexMapSize) extendIndexMap(s);
  return s;
}

void KROCategoricalField::setValueByStableIndex(long s) {
  // A stable index names a text of the stable table and an entry of the map.
  if (stableTable != nullptr && s >= 0 && s < indexMapSize && s < stableTable->numberOfKeys()) {
    valid = 1;
    stableIndex = s;
    stableIndexSet = 1;
    const long m = indexMap[s];
    // Once getIndexValue has stored, say, 1 for stable index 3, setting 3 again yields index 1 at
    // once. An unresolved entry leaves the work to the getters, which start from the stable text.
    if (m != cvUnresolvedIndex) {
      cachedIndex = m;
      indexCached = 1;
    } else {
      indexCached = 0;
    }
    // A text outside a fixed range has no value text: keep the stable one.
    value = m == -1 ? stableTable->original(s) : nullptr;
  } else {
    valid = 0;
    // Caching -2 makes getIndexValue answer at once instead of using an earlier index.
    cachedIndex = -2;
    indexCached = 1;
    stableIndexSet = 0;
    value = nullptr;
  }
}

// ---- Value range ------------------------------------------------------------------------

void KROCategoricalField::setValueRange(const KROArray<char*>* values) {
  // Null values give an empty range, which is still fixed.
  const long n = values != nullptr ? values->numberOfElements() : 0;
  std::unique_ptr<KROHashTable> table(new KROHashTable(n + 1, 0.6));
  const KROArray<long>* old =
      discreteStatistics != nullptr ? discreteStatistics->frequencies : nullptr;
  std::unique_ptr<KROArray<long>> carried(
      discreteStatistics != nullptr ? new KROArray<long>(0, n) : nullptr);
  for (long i = 0; i < n; ++i) {
    const char* text = values->get(i);
    const long before = table->numberOfKeys();
    const long id = table->convert(text);
    // A new text gets the key count before the call as its index. For "a", "b", "a" the third call
    // returns 0 while the count is 2, so no second frequency is added for "a".
    if (carried == nullptr || id != before) continue;  // equal values share the first index
    const long oldId = valueTable != nullptr ? valueTable->lookup(text) : -1;
    carried->addAsLast(oldId >= 0 && old != nullptr ? old->get(oldId) : 0);
  }
  if (discreteStatistics != nullptr) discreteStatistics->updateFrequencies(carried.release());
  // The old table may go only now, as the loop looks up old indexes in it to carry the frequencies
  // over.
  delete valueTable;
  valueTable = table.release();
  valueRangeFixed = 1;
  // The map holds indexes of the value table just replaced, so this must follow the swap.
  synchronizeIndexMap();
}

// ---- Output ------------------------------------------------------------------------------

int KROCategoricalField::putValue(char* buffer, unsigned int room, int) const {
  if (buffer == nullptr || room == 0) return -1;  // no room even for the terminator
  const long width = getFieldWidth() > 0 ? getFieldWidth() : 0;
  // One byte is kept for the terminator. Width 8 with room 5 gives w = 4: "abc" is written as "abc
  // " and the result is -1, because the full width did not fit.
  const long w = width + 1 > static_cast<long>(room) ? static_cast<long>(room) - 1 : width;
  const char* text = getStringValue();
  // A text longer than w is not cut: the output is all blanks, as for an invalid value.
  if (text != nullptr && validity() && static_cast<long>(std::strlen(text)) <= w) {
    std::snprintf(buffer, static_cast<size_t>(w) + 1, "%-*s", static_cast<int>(w), text);
  } else {
    std::memset(buffer, ' ', static_cast<size_t>(w));
    buffer[w] = '\0';
  }
  return w == width ? static_cast<int>(w) : -1;
}

void KROCategoricalField::writeFieldParFormat(std::ostream& out, int noNameMapping) {
  out << '\n';
  writeCommonParFormat(out, noNameMapping);
}

void KROCategoricalField::writeSpecificMnbFormat(std::ostream& out) {
  out << "0 0 0 0 0 0 0 0 " << static_cast<int>(cardinality) << '\n' << "0\n";
}
