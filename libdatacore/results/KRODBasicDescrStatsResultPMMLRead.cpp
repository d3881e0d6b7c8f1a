// Reading the DataDictionary, MiningSchema, ModelStats and Partition
// elements of a PMML document into a descriptive-statistics result.
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/foundation/KROHashTable.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "libdatacore/results/KRODBasicPartition.h"

// Fills a descriptive-statistics result from a parsed document in a fixed order. The dictionary
// pass creates the fields, the schema pass looks them up by name to store their usage, and the
// statistics pass looks them up again to hand over counts and histograms. Fields sit in a discrete
// or a numeric list, and a position in that list is also the field's position in the indicators
// and in a partition's statistics. Partitions are read by a separate entry, whose continuous
// statistics reuse the buckets of the field's own, so the field statistics must be there first.
// Failures travel up as negative codes or null pointers.
const double kroMissingMargin = DBL_MIN;

namespace {

// Lets an absent attribute be used as text: building a std::string from a null pointer is
// undefined.
const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

// The field type, not the class, decides which kind of statistics is read. A
// KRO_FIELD_DISCRETE_NUMERIC field is a KRONumericField object, yet it sits in discreteFields and
// takes discrete statistics.
bool isDiscreteType(KRO_FieldType type) {
  return type == KRO_FIELD_CATEGORICAL || type == KRO_FIELD_BINARY ||
         type == KRO_FIELD_NUMERIC || type == KRO_FIELD_DISCRETE_NUMERIC;
}

bool hasTag(const KRODOMDocument& doc, const DOM_Node& node, const char* tag) {
  return doc.elementHasTagName(DOM_Element(node), tag) != 0;
}

// The first element child of node that is no Extension; null when none.
DOM_Node firstChild(const KRODOMDocument& doc, const DOM_Node& node) {
  DOM_Node child;
  // A null parent gives a null child, so a loop over the children of a missing element simply runs
  // zero times. The call of readMiningSchema without a schema relies on this.
  if (node.isNull()) return child;
  doc.getFirstElementChildWithoutName(node, "Extension", child);
  return child;
}

// The next element sibling of node that is no Extension; null when none.
DOM_Node nextSibling(const KRODOMDocument& doc, const DOM_Node& node) {
  DOM_Node current = node;
  while (!current.isNull()) {
    DOM_Node next;
    doc.getNextElementSibling(current, next);
    if (next.isNull() || !hasTag(doc, next, "Extension")) return next;
    current = next;
  }
  return DOM_Node();
}

// An element whose tag is not the one expected is reported and read all
// the same.
void checkTag(const KRODOMDocument& doc, const DOM_Node& node, const char* tag) {
  if (!hasTag(doc, node, tag)) XWrongType(node, tag);
}

// Turns a number into text for a message argument. The buffer belongs to the temporary, which
// lives until the end of the full expression, so Figure(x).text may be passed to a call but must
// not be kept. The longest 64-bit long takes 20 characters and a %.15g double at most 22 or so,
// which fits in 40.
struct Figure {
  explicit Figure(long value) { std::snprintf(text, sizeof text, "%ld", value); }
  explicit Figure(double value) { std::snprintf(text, sizeof text, "%.15g", value); }
  char text[40];
};

// Sum of the frequency entries 0 .. last (all of them for last < 0).
long frequencySum(const KROArray<long>* frequencies, long last) {
  if (frequencies == nullptr) return 0;
  long end = frequencies->numberOfElements() - 1;
  // Clips the range to the entries that exist. With 5 entries and last = 2, end drops from 4 to 2
  // and three entries are added; with last = 9 it stays 4.
  if (last >= 0 && end > last) end = last;
  long sum = 0;
  for (long i = 0; i <= end; ++i) {
    const long f = frequencies->get(i);
    // Entries of zero or less are skipped, and the sum stops at LONG_MAX, since signed overflow is
    // undefined and could turn a huge sum into a small one that passes the comparison with the
    // total.
    if (f > 0) sum = sum > LONG_MAX - f ? LONG_MAX : sum + f;
  }
  return sum;
}

// Refuses an out-of-range count that is negative (2082) or that with the
// bucket frequencies 0 .. n + 1 exceeds the total (2083). 0 or the code.
short checkInvalidCount(long invalid, long total, const KROArray<long>* frequencies, long n) {
  // Used for a field's own histogram and for a partition's, with n the number of buckets. An
  // invalid count of 0 passes without a look at the frequencies.
  KROMsg* msg = KROMsg::getInstance();
  if (invalid < 0) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2082, Figure(invalid).text);
  if (invalid > 0) {
    // Index n + 1 takes in one entry on either side of the n buckets. For 3 buckets the entries 0
    // to 4 count: if they sum to 96 with invalid 5 and total 100, then all is 101 and the code for
    // 2083 comes back.
    const long sum = frequencySum(frequencies, n + 1);
    const long all = sum > LONG_MAX - invalid ? LONG_MAX : sum + invalid;
    if (all > total) {
      return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2083, Figure(all).text, Figure(total).text);
    }
  }
  return 0;
}

// Puts item at position i of list, first filling the list to i with null
// entries; an item already there is deleted.
template <class T>
void putAt(KROArray<T*>* list, long i, T* item) {
  while (list->numberOfElements() < i) list->addAsLast(nullptr);
  // The list owns its items. The one replaced is handed back and deleted here, so a second entry
  // for the same field replaces the first without a leak; deleting the null filler does nothing.
  delete list->replaceAtPosition(i, item);
}

}  // namespace

// Drops the former contents and sets up four empty lists. The fields made later are entered in
// ownedFields and also in either discreteFields or numericFields, so the same pointer stands in
// two lists and must be deleted through one of them alone.
short KRODBasicDescrStatsResult::resetResults() {
  resetMembers();
  partitions = new KROArray<KRODBasicPartition*>(nullptr, 2);
  discreteFields = new KROArray<KROField*>(nullptr, 2);
  numericFields = new KROArray<KRONumericField*>(nullptr, 2);
  ownedFields = new KROArray<KROField*>(nullptr, 2);
  return 0;
}

// An absent attribute means active, while an unknown text means supplementary. The kind matters
// just for "predicted": with "class" it gives cvPredictedClass, with null or other text
// cvPredicted.
long KRODBasicDescrStatsResult::cvtFieldUsageType(const char* usageType, const char* kind) const {
  if (usageType == nullptr) return cvActive;
  if (std::strcmp(usageType, "predicted") == 0) {
    return kind != nullptr && std::strcmp(kind, "class") == 0 ? cvPredictedClass : cvPredicted;
  }
  if (std::strcmp(usageType, "group") == 0) return cvGroup;
  if (std::strcmp(usageType, "active") == 0) return cvActive;
  return cvSupplementary;
}

// Absent and unrecognised texts both give 0, so a caller cannot tell them apart from the result.
KRO_OutlierTreatment KRODBasicDescrStatsResult::cvtOutlierTreatment(const char* text) const {
  if (text == nullptr) return 0;
  if (std::strcmp(text, "asMissingValues") == 0) return 2;
  if (std::strcmp(text, "asExtremeValues") == 0) return 3;
  return 0;
}

// Returns 0 or a negative code. A missing dictionary is an error, because there would be no fields
// to attach anything to; a missing schema or missing statistics still gives a usable result. After
// a failure the fields read so far stay in the result until the next reset.
short KRODBasicDescrStatsResult::readDataDictionaryMiningSchemaModelStats(KRODOMDocument& doc) {
  resetResults();
  const DOM_Element dictionary = doc.getUniqueElementByTagName("DataDictionary");
  if (dictionary.isNull()) return -2;
  short rc = readDataDictionary(doc, dictionary);
  if (rc < 0) return rc;

  const DOM_Element schema = doc.getUniqueElementByTagName("MiningSchema");
  if (schema.isNull()) {
    // Every field active, no statistics.
    readMiningSchema(doc, schema);
    return 0;
  }
  rc = readMiningSchema(doc, schema);
  if (rc < 0) return rc;

  // The statistics are found by position, as the next element after the schema that is no
  // Extension, and not by a search for their tag.
  const DOM_Node stats = nextSibling(doc, schema);
  if (stats.isNull()) return 0;
  checkTag(doc, stats, "ModelStats");
  return readModelStats(doc, DOM_Element(stats));
}

short KRODBasicDescrStatsResult::readDataDictionary(KRODOMDocument& doc,
                                                    DOM_Element dataDictionary) {
  resetResults();
  // A field made goes into ownedFields before anything else can fail.
  auto own = [this](auto* made) {
    // The smart pointer holds the field while the list may have to grow. If addAsLast throws, the
    // field is freed; once it is in the list, release gives up the pointer so that it is not
    // deleted twice.
    std::unique_ptr<std::remove_pointer_t<decltype(made)>> field(made);
    ownedFields->addAsLast(field.get());
    return field.release();
  };
  xmlGetIntAttrValue(doc, dataDictionary, "numberOfFields");  // not used
  KROMsg* msg = KROMsg::getInstance();

  for (DOM_Node node = firstChild(doc, dataDictionary); !node.isNull();
       node = nextSibling(doc, node)) {
    checkTag(doc, node, "DataField");
    const DOM_Element element(node);
    const std::unique_ptr<char[]> name(xmlGetnewStringAttrValue(doc, element, "name"));
    const std::unique_ptr<char[]> optype(xmlGetnewStringAttrValue(doc, element, "optype"));
    const std::string fieldName = orEmpty(name.get());
    const std::string kind = orEmpty(optype.get());

    // Names must be unique over both lists, since the schema, statistics and partition readers
    // find a field by name alone. The check comes before the field is made, so a duplicate leaves
    // the first field untouched.
    if (findFieldByName(fieldName.c_str()) != nullptr) {
      return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2511, fieldName.c_str());
    }

    // A categorical field marked as numeric keeps its values as doubles, so its duplicates are
    // found by number and not by spelling: "1" and "1.0" are the same value here.
    if (kind == "categorical" && xmlGetIntAttrValue(doc, element, "x-isNumeric") == 1) {
      auto* field = own(new KRONumericField(fieldName.c_str(), 0, KRO_FIELD_DISCRETE_NUMERIC));
      discreteFields->addAsLast(field);
      KROArray<double> values(0.0, 8);
      KROHashTable seen(17, 0.6);
      for (DOM_Node v = firstChild(doc, element); !v.isNull(); v = nextSibling(doc, v)) {
        const DOM_Element value(v);
        const double x = xmlGetRealAttrValue(doc, value, "value");
        // convert enters a key that is not yet in the table, so a key count that does not grow
        // means a repeated value. For 1, 2, 1 the count goes 1, 2, 2, and the third value is
        // refused with 2510.
        const long before = seen.numberOfKeys();
        seen.convert(x);
        if (seen.numberOfKeys() == before) {
          const std::unique_ptr<char[]> text(xmlGetnewStringAttrValue(doc, value, "value"));
          const std::string shown = text != nullptr ? text.get() : "0";
          return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2510, fieldName.c_str(),
                                 shown.c_str());
        }
        values.addAsLast(x);
      }
      field->setValueRange(&values);
    } else if (kind == "categorical") {
      auto* field = own(new KROCategoricalField(fieldName.c_str(), 0, KRO_FIELD_CATEGORICAL));
      discreteFields->addAsLast(field);
      KROArray<char*> values(nullptr, 8);
      // The texts read go on every path; the field copies them.
      struct Release {
        KROArray<char*>& values;
        ~Release() {
          // The guard is declared after the array and is therefore destroyed before it, while the
          // entries can still be read. It covers the normal end as well as the early return.
          for (long i = 0; i < values.numberOfElements(); ++i) delete[] values.get(i);
        }
      } release{values};
      KROHashTable seen(17, 0.6);
      short bad = 0;
      for (DOM_Node v = firstChild(doc, element); !v.isNull() && bad == 0;
           v = nextSibling(doc, v)) {
        std::unique_ptr<char[]> text(xmlGetnewStringAttrValue(doc, DOM_Element(v), "value"));
        // A value element without a value is refused with the same code as a duplicate, and "0"
        // stands in the message in place of the missing text.
        if (text == nullptr) {
          bad = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2510, fieldName.c_str(), "0");
          break;
        }
        const long before = seen.numberOfKeys();
        seen.convert(text.get());
        if (seen.numberOfKeys() == before) {
          bad = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2510, fieldName.c_str(), text.get());
          break;
        }
        // The text is added first and released second. If addAsLast throws, the smart pointer
        // still frees it; after release the guard does. Reversing the two lines would leave a
        // moment in which nobody owns it.
        values.addAsLast(text.get());
        text.release();
      }
      // The range is set after the whole list has passed, so a field with a bad value gets no
      // partial range.
      if (bad == 0) field->setValueRange(&values);
      if (bad < 0) return bad;
    } else if (kind == "continuous") {
      auto* field = own(new KRONumericField(fieldName.c_str(), 0, KRO_FIELD_CONTINUOUS));
      numericFields->addAsLast(field);
    } else {
      // Any other optype ends the reading, and so does an absent one, which arrives here as empty
      // text.
      return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 9999);
    }
  }
  return 0;
}

short KRODBasicDescrStatsResult::readMiningSchema(KRODOMDocument& doc, DOM_Element miningSchema) {
  // Makes sure that both indicator arrays exist, even when the schema is null, and then stores the
  // usage of each field named. The dictionary must have been read before, as the positions come
  // from its lists.
  const long nD = discreteFields != nullptr ? discreteFields->numberOfElements() : 0;
  const long nN = numericFields != nullptr ? numericFields->numberOfElements() : 0;
  if (discreteIndicators == nullptr) discreteIndicators = new KROArray<long>(0, nD);
  if (numericIndicators == nullptr) numericIndicators = new KROArray<long>(0, nN);

  for (DOM_Node node = firstChild(doc, miningSchema); !node.isNull();
       node = nextSibling(doc, node)) {
    checkTag(doc, node, "MiningField");
    const DOM_Element element(node);
    char* name = xmlGetnewStringAttrValue(doc, element, "name");
    const long d = findFirstIndexOfField(discreteFields, name);
    // The numeric list is searched just when the discrete one has no match, so at most one of d
    // and n is a valid position and the later branch on d is enough.
    const long n = d < 0 ? findFirstIndexOfField(numericFields, name) : -1;
    delete[] name;
    // A schema may name only fields of the dictionary. The name has been freed above, so this
    // return leaks nothing.
    if (d < 0 && n < 0) return -2;

    char* usage = xmlGetnewOptStringAttrValue(doc, element, "usageType");
    // With no kind given, a predicted field is stored as cvPredicted, whatever its type.
    const long indicator = cvtFieldUsageType(usage, nullptr);
    delete[] usage;
    if (d >= 0) {
      discreteIndicators->replaceAtPosition(d, indicator);
    } else {
      numericIndicators->replaceAtPosition(n, indicator);
      char* outliers = xmlGetnewOptStringAttrValue(doc, element, "outliers");
      outlierTreatment = cvtOutlierTreatment(outliers);
      delete[] outliers;
    }
  }
  return 0;
}

// Gives each field named the statistics read for it. An unknown field, a wrong field class or a
// failed read stops with -2, and fields handled before that keep their statistics.
short KRODBasicDescrStatsResult::readModelStats(KRODOMDocument& doc, DOM_Element modelStats) {
  for (DOM_Node node = firstChild(doc, modelStats); !node.isNull();
       node = nextSibling(doc, node)) {
    checkTag(doc, node, "UnivariateStats");
    const DOM_Element element(node);
    const std::unique_ptr<char[]> name(xmlGetnewStringAttrValue(doc, element, "field"));
    KROField* field = findFieldByName(name.get());
    if (field == nullptr) return -2;

    // The field copies the statistics read.
    if (isDiscreteType(field->fieldType)) {
      const std::unique_ptr<KRODiscreteStatistics> stats(readUnivariateStatsDiscr(doc, element));
      if (stats == nullptr) return -2;
      if (field->setStatistics(*stats) < 0) return -2;
    } else {
      // Continuous statistics can be set just on a KRONumericField, so the cast is checked before
      // anything is read.
      auto* numeric = dynamic_cast<KRONumericField*>(field);
      if (numeric == nullptr) return -2;
      const std::unique_ptr<KROContinuousStatistics> stats(readUnivariateStatsCont(doc, element));
      if (stats == nullptr) return -2;
      numeric->setStatistics(*stats);
    }
  }
  return 0;
}

// Reads its children in sequence. Counts may be missing, in which case both totals stay 0 and the
// same element is tested for DiscrStats. The caller owns the object returned; null means that the
// constructor refused the data.
KRODiscreteStatistics* KRODBasicDescrStatsResult::readUnivariateStatsDiscr(
    KRODOMDocument& doc, DOM_Element stats) const {
  long total = 0;
  long invalid = 0;
  DOM_Node current = firstChild(doc, stats);
  if (!current.isNull() && hasTag(doc, current, "Counts")) {
    total = xmlGetIntAttrValue(doc, DOM_Element(current), "totalFreq");
    invalid = xmlGetIntAttrValue(doc, DOM_Element(current), "invalidFreq");
    current = nextSibling(doc, current);
  }
  std::unique_ptr<KROArray<long>> frequencies;
  if (!current.isNull() && hasTag(doc, current, "DiscrStats")) {
    const DOM_Node array = firstChild(doc, current);
    // Without an array the pointer stays null, and the constructor is given null frequencies
    // instead of an empty array.
    if (!array.isNull()) frequencies.reset(xmlGetnewIntArray(doc, DOM_Element(array)));
  }
  short rc = 0;
  // The constructor reports through rc, which is passed by reference. The object exists even on
  // failure, so it is held in a smart pointer that frees it when null is returned.
  std::unique_ptr<KRODiscreteStatistics> result(
      new KRODiscreteStatistics(rc, frequencies.get(), invalid, total, nullptr));
  if (rc < 0) return nullptr;
  return result.release();
}

short KRODBasicDescrStatsResult::readInterval(KRODOMDocument& doc, DOM_Element interval,
                                              double& left, double& right) const {
  // Both margins start at the marker for "missing" and are overwritten when the attribute could be
  // read, which getAttributeValue reports with 0. An interval open to one side thus keeps the
  // marker there, and a margin equal to the marker counts as open.
  left = kroMissingMargin;
  right = kroMissingMargin;
  double value = 0.0;
  if (doc.getAttributeValue(interval, "leftMargin", value) == 0) left = value;
  if (doc.getAttributeValue(interval, "rightMargin", value) == 0) right = value;
  return 0;
}

// Walks forward once through Counts, NumericInfo and ContStats, then within ContStats through the
// intervals and up to three arrays. The first two elements are optional and leave zeros when
// missing. The caller owns the result; null stands for limits out of order, a bad invalid count or
// figures refused by set.
KROContinuousStatistics* KRODBasicDescrStatsResult::readUnivariateStatsCont(
    KRODOMDocument& doc, DOM_Element stats) const {
  long total = 0;
  long invalid = 0;
  double minimum = 0.0;
  double maximum = 0.0;
  DOM_Node current = firstChild(doc, stats);
  if (!current.isNull() && hasTag(doc, current, "Counts")) {
    total = xmlGetIntAttrValue(doc, DOM_Element(current), "totalFreq");
    invalid = xmlGetIntAttrValue(doc, DOM_Element(current), "invalidFreq");
    current = nextSibling(doc, current);
  }
  if (!current.isNull() && hasTag(doc, current, "NumericInfo")) {
    minimum = xmlGetRealAttrValue(doc, DOM_Element(current), "minimum");
    maximum = xmlGetRealAttrValue(doc, DOM_Element(current), "maximum");
    current = nextSibling(doc, current);
  }
  // The current element is ContStats.
  const DOM_Element contStats(current);
  const double valuesSum = xmlGetRealAttrValue(doc, contStats, "totalValuesSum");
  const double squaresSum = xmlGetRealAttrValue(doc, contStats, "totalSquaresSum");

  KROArray<double> limits(0.0, 8);
  DOM_Node node = firstChild(doc, contStats);
  // The first interval decides where the limits begin; a later one adds its right margin alone, as
  // its left one is taken to be the right margin before it. With minimum 0, the intervals 0 to 10,
  // 10 to 20 and 20 to open give the limits 10 and 20.
  bool first = true;
  for (; !node.isNull() && hasTag(doc, node, "Interval"); node = nextSibling(doc, node)) {
    double left = 0.0;
    double right = 0.0;
    readInterval(doc, DOM_Element(node), left, right);
    const bool hasLeft = left != kroMissingMargin;
    const bool hasRight = right != kroMissingMargin;
    if (first) {
      if (!hasLeft) {
        if (hasRight) limits.addAsLast(right);
      } else if (!hasRight) {
        limits.addAsLast(left);
      } else if (!(right > minimum) || left == minimum) {
        limits.addAsLast(right);
      } else {
        limits.addAsLast(left);
        limits.addAsLast(right);
      }
      first = false;
    } else if (hasLeft && hasRight) {
      limits.addAsLast(right);
    }
  }
  // Limits must not descend, though equal neighbours pass. For 10, 20, 15 the loop stops at i = 2
  // and reports 20 and 15 with the field's name.
  for (long i = 1; i < limits.numberOfElements(); ++i) {
    if (limits.get(i) < limits.get(i - 1)) {
      char* name = xmlGetnewStringAttrValue(doc, stats, "field");
      KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 1293, orEmpty(name),
                                        Figure(limits.get(i - 1)).text,
                                        Figure(limits.get(i)).text);
      delete[] name;
      return nullptr;
    }
  }
  std::unique_ptr<KROContinuousStatistics> result(new KROContinuousStatistics(
      limits.numberOfElements() > 0 ? &limits : nullptr, KRO_WIDTH_ABSOLUTE));

  // The per-bucket arrays follow the last Interval.
  std::unique_ptr<KROArray<long>> frequencies;
  std::unique_ptr<KROArray<double>> sums;
  std::unique_ptr<KROArray<double>> squares;
  // The arrays are told apart by order alone: frequencies, sums, squares. Each is looked for only
  // after the one before it was found, so a missing array leaves it and the later ones null.
  if (!node.isNull() && hasTag(doc, node, "Array")) {
    frequencies.reset(xmlGetnewIntArray(doc, DOM_Element(node)));
    node = nextSibling(doc, node);
    if (!node.isNull() && hasTag(doc, node, "Array")) {
      sums.reset(xmlGetnewRealArray(doc, DOM_Element(node)));
      node = nextSibling(doc, node);
      if (!node.isNull() && hasTag(doc, node, "Array")) {
        squares.reset(xmlGetnewRealArray(doc, DOM_Element(node)));
      }
    }
  }
  // The check needs the bucket count, which the object works out from the limits, so it must come
  // after the construction and before set.
  short rc = checkInvalidCount(invalid, total, frequencies.get(), result->nbBuckets);
  if (rc == 0) {
    // With total 100 and invalid 5 this passes 95; with no invalid records it passes 0.
    const long valid = invalid > 0 ? total - invalid : 0;
    rc = result->set(nullptr, total, valid, minimum, maximum, valuesSum, squaresSum,
                     frequencies.get(), sums.get(), squares.get());
  }
  if (rc < 0) return nullptr;
  return result.release();
}

// An integer attribute as KRODResult::xmlGetIntAttrValue reads it: 0 when
// absent or not a number.
static long optionalInteger(const KRODOMDocument& doc, const DOM_Element& element, const char* name) {
  long value = 0;
  return doc.getAttributeValue(element, name, value) != 0 ? 0 : value;
}

// Maps names to list positions. The keys are views into the fields' own name buffers, not copies,
// so the map is valid just as long as the fields live and keep their names. Null fields and
// unnamed ones are left out but still count as positions.
template <class F>
static void placeNames(const KROArray<F*>* list, std::unordered_map<std::string_view, long>& map) {
  const long n = list != nullptr ? list->numberOfElements() : 0;
  map.reserve(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) {
    const F* field = list->get(i);
    if (field != nullptr && field->name != nullptr) map.emplace(field->name, i);  // the first stays
  }
}

// A snapshot of both lists at this moment. It must be built again after a field has been added,
// removed or renamed.
KRODBasicDescrStatsResult::FieldPlaces::FieldPlaces(const KRODBasicDescrStatsResult& result) {
  placeNames(result.discreteFields, discrete_);
  placeNames(result.numericFields, numeric_);
}

long KRODBasicDescrStatsResult::FieldPlaces::find(const Map& map, const char* name) {
  // The map's key type cannot be built from a null pointer, so a missing name is answered here as
  // not found.
  if (name == nullptr) return -1;
  const auto it = map.find(name);
  return it != map.end() ? it->second : -1;
}

// Builds the name lookup for one call. A caller with many partitions can build it once and use the
// overload that takes it.
short KRODBasicDescrStatsResult::readPartitionXML(KRODOMDocument& doc, DOM_Element partition,
                                                  KROArray<KRODiscreteStatistics*>* discrete,
                                                  KROArray<KROContinuousStatistics*>* continuous) {
  if (discrete == nullptr || continuous == nullptr) return -2;
  return readPartitionXML(doc, partition, discrete, continuous, FieldPlaces(*this));
}

// Reads one partition into two lists owned by the caller. Both are first filled with nulls up to
// the number of fields, so that entry i belongs to field i and stays null when the partition has
// no statistics for it. On an error the entries stored before it remain in the lists.
short KRODBasicDescrStatsResult::readPartitionXML(KRODOMDocument& doc, DOM_Element partition,
                                                  KROArray<KRODiscreteStatistics*>* discrete,
                                                  KROArray<KROContinuousStatistics*>* continuous,
                                                  const FieldPlaces& places) {
  if (discrete == nullptr || continuous == nullptr) return -2;
  const long nD = discreteFields != nullptr ? discreteFields->numberOfElements() : 0;
  const long nN = numericFields != nullptr ? numericFields->numberOfElements() : 0;
  while (discrete->numberOfElements() < nD) discrete->addAsLast(nullptr);
  while (continuous->numberOfElements() < nN) continuous->addAsLast(nullptr);

  for (DOM_Node node = firstChild(doc, partition); !node.isNull();
       node = nextSibling(doc, node)) {
    const DOM_Element element(node);
    const std::unique_ptr<char[]> name(xmlGetnewStringAttrValue(doc, element, "field"));
    const char* const fieldName = orEmpty(name.get());
    const long d = places.discrete(name.get());
    const long n = d < 0 ? places.numeric(name.get()) : -1;
    if (d < 0 && n < 0) return -2;

    long total = 0;
    long invalid = 0;
    const DOM_Node counts = firstChild(doc, element);
    // The first child is taken to hold the counts, whatever its tag; without one, both counts stay
    // 0.
    if (!counts.isNull()) {
      const DOM_Element countsElement(counts);
      total = optionalInteger(doc, countsElement, "totalFreq");
      invalid = optionalInteger(doc, countsElement, "invalidFreq");
    }
    // The arrays read here are taken or copied by the statistics.
    std::unique_ptr<KROArray<long>> frequencies;
    DOM_Node array;
    // The arrays are looked at just for a positive total. An empty partition goes on with null
    // frequencies, sums and squares.
    if (total > 0) {
      const short found = doc.getFirstElementChildWithName(element, "Array", array);
      if (found < 0) return found;
      KROArray<long>* read = nullptr;
      const short code = doc.getContentArray(array, read);
      // The array is taken over before the code is checked, so that one handed out by a failing
      // call is freed as well.
      frequencies.reset(read);
      if (code < 0) return code;
    }

    if (d >= 0) {
      short rc = 0;
      std::unique_ptr<KRODiscreteStatistics> stats(
          new KRODiscreteStatistics(rc, frequencies, invalid, total, fieldName));
      if (rc < 0) return -2;
      putAt(discrete, d, stats.release());  // the list has its place: nothing is added
      continue;
    }

    // The partition's histogram uses the bucket shape of the field's own statistics, so the field
    // must have some.
    const KROContinuousStatistics* own = numericFields->get(n)->continuousStatistics;
    if (own == nullptr) return -2;
    std::unique_ptr<KROArray<double>> sums;
    std::unique_ptr<KROArray<double>> squares;
    short rc = 0;
    if (total > 0) {
      // Sums and squares are the siblings that follow the frequency array, in this order. The
      // squares are read only if the sums were read with code 0.
      const DOM_Node sumsNode = nextSibling(doc, array);
      if (!sumsNode.isNull()) {
        KROArray<double>* read = nullptr;
        rc = doc.getContentArray(sumsNode, read);
        sums.reset(read);
        const DOM_Node squaresNode = nextSibling(doc, sumsNode);
        if (rc == 0 && !squaresNode.isNull()) {
          read = nullptr;
          rc = doc.getContentArray(squaresNode, read);
          squares.reset(read);
        }
      }
    }
    // A partition is checked against its own total but with the field's bucket count, since both
    // share the buckets.
    if (rc == 0) rc = checkInvalidCount(invalid, total, frequencies.get(), own->nbBuckets);
    std::unique_ptr<KROContinuousStatistics> stats;
    if (rc == 0) {
      // Counts and sums start anew; the extremes stay the field's, as the
      // document has none per partition.
      stats.reset(new KROContinuousStatistics(*own, KROContinuousStatistics::ShapeOnly()));
      stats->minimum = own->minimum;
      stats->maximum = own->maximum;
      stats->totalFrequency = total;
      rc = stats->set2(fieldName, frequencies, sums, squares);
    } else if (rc > 0) {
      // A positive code does not stop the reading: the partition then gets a full copy of the
      // field's statistics.
      stats.reset(new KROContinuousStatistics(*own));
    }
    // A negative code leaves before putAt, so nothing is stored for this field and the smart
    // pointer frees what was made.
    if (rc < 0) return rc;
    putAt(continuous, n, stats.release());
  }
  return 0;
}
