// The clustering model of a mining run: value similarities read from value
// mappings, and the bookkeeping of records moving between segments.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroGaussSimilarity.h"
#include "cluster/kroModelFields.h"
#include "cluster/kroOwned.h"
#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KROInStatisticsFilter.h"
#include "libdatacore/dataaccess/KROLookasideBuffer.h"
#include "libdatacore/dataaccess/KROOutputCursor.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "libdatacore/results/KRODDataSample.h"

namespace {

// A null array counts as empty, so a loop bounded by this runs zero times over a list the model
// lacks.
template <class T>
long elements(const KROArray<T>* array) {
  return array != nullptr ? array->numberOfElements() : 0;
}

// Turns a null text into "", so that message arguments and std::string keys are not built from a
// null pointer.
const char* shown(const char* text) { return text != nullptr ? text : ""; }

// The value index of the text in a categorical field's table (added when
// new, unless the range is fixed); the field's current value is untouched.
long categoricalIndex(const KROCategoricalField* field, const KROField* argument) {
  const char* text = nullptr;
  // Both lookup helpers answer -2 for an argument without a value. The caller tests for any
  // negative index and skips the record.
  if (argument == nullptr || !argument->getStringValue(text) || text == nullptr) return -2;
  return field->getRangeIndexValue(text);
}

// The value index of the argument's real value in a numeric field's table:
// the field takes the value for the lookup and gets its own back.
long numericIndex(KRONumericField* field, const KROField* argument) {
  double v = 0.0;
  if (argument == nullptr || !argument->getRealValue(v)) return -2;
  const double keptValue = field->value;
  const int keptValid = field->valid;
  field->value = v;
  field->valid = 1;
  const long index = field->getIndexValue();
  field->value = keptValue;
  field->valid = keptValid;
  return index;
}

// Grows m to hold index: the new diagonal cells 1.0; for a discrete numeric
// field (values non-null) the new rows take the Gauss similarity of the
// field's current values.
void enlargeFor(KROTriangularMatrix* m, long index, const KROArray<double>* values, double cycle,
                double unit) {
  // Rows that exist already keep their cells, including similarities set earlier. With size 3 and
  // index 4 the matrix grows to 5. Row 3 is then filled for columns 0 to 2 and row 4 for columns 0
  // to 3.
  const long oldSize = m->getSize();
  if (index < oldSize) return;
  m->enlarge(index + 1);
  for (long r = oldSize; r <= index; ++r) {
    m->setElement(r, r, 1.0);
    if (values == nullptr) continue;
    for (long c = 0; c < r; ++c)
      m->setElement(r, c, calcCycleSimilarity(values->get(r), values->get(c), cycle, unit));
  }
}

}  // namespace

// Expects names to run parallel to valueMappingParameters. A categorical field gets a new matrix
// in valueMappings, while a discrete numeric field has its existing entry in distanceMatrices
// changed in place, so those matrices must be built before this call. Returns 0, 1 when a
// similarity was rejected, or the message's code when a source cannot be opened; mappings handled
// before that failure stay applied.
short KROSSegmentationModel::doValueMapping(const KROArray<char*>* names) {
  const long nCat = elements(activeCatFields);
  kroReplace(valueMappingFlags, new KROArray<int>(0, nCat > 2 ? nCat : 2));
  for (long i = 0; i < nCat; ++i) valueMappingFlags->addAsLast(0);
  // The array holds plain pointers, so the matrices of an earlier call are deleted one by one
  // before the array itself is replaced.
  if (valueMappings != nullptr) {
    for (long i = 0; i < valueMappings->numberOfElements(); ++i) delete valueMappings->get(i);
  }
  kroReplace(valueMappings, new KROArray<KROTriangularMatrix*>(nullptr, 2));

  short rc = 0;
  KROMsg* msg = KROMsg::getInstance();
  for (long k = 0; k < elements(valueMappingParameters); ++k) {
    KRODValueMapping* mapping = valueMappingParameters->get(k);
    // A null mapping still uses up its position k, which keeps the names aligned with the mappings
    // that follow.
    if (mapping == nullptr) continue;
    const char* name = names != nullptr ? names->get(k) : nullptr;

    long idx = -1;
    KROCategoricalField* catField = nullptr;
    KRONumericField* numField = nullptr;
    KROTriangularMatrix* m = nullptr;
    // Categorical fields are searched first; a name is looked up among the discrete numeric fields
    // when this search leaves idx negative.
    findCatField(name, activeCatFields, idx);
    if (idx >= 0) {
      catField = activeCatFields->get(idx);
      valueMappingFlags->replaceAtPosition(idx, 1);
      // The matrix is stored at the field's own position, so valueMappings and valueMappingFlags
      // share one index with activeCatFields. It starts at the present number of values and grows
      // below when the mapping brings new ones.
      kroPut(*valueMappings, idx,
             std::unique_ptr<KROTriangularMatrix>(
                 KROTriangularMatrix::identity(catField->numberOfValues())));
      // Ownership has passed to the array, so the working pointer is read back from there.
      m = valueMappings->get(idx);
    } else {
      findNumField(name, activeDiscNumFields, idx);
      // A name of neither kind ends the value mapping.
      if (idx < 0) break;
      numField = activeDiscNumFields->get(idx);
      // This matrix is borrowed from distanceMatrices. A field without one is skipped, and the
      // next mapping is still tried.
      m = distanceMatrices != nullptr ? distanceMatrices->get(idx) : nullptr;
      if (m == nullptr) continue;
    }

    KRODataInput* source = mapping->getDataInput();
    const KROArray<KROField*>* arguments = mapping->getArgumentFields();
    const KROField* valueField = mapping->getValueField();
    const char* sourceName = shown(kroDataInputName(source));
    if (kroOpen(source) < 0) {
      return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2029, sourceName, shown(name));
    }
    const KROField* first = arguments != nullptr ? arguments->get(0) : nullptr;
    const KROField* secondArg = arguments != nullptr ? arguments->get(1) : nullptr;
    // Unit and cycle matter just for rows added for a discrete numeric field. For a categorical
    // field enlargeFor receives null values and uses neither.
    const double unit = discDistanceUnits != nullptr ? discDistanceUnits->get(idx) : 0.0;
    const double cycle = numField != nullptr ? numField->getCycleLength() : 0.0;
    bool warned = false;
    while (kroGetNextRecord(source)) {
      const long i1 = catField ? categoricalIndex(catField, first) : numericIndex(numField, first);
      const long i2 =
          catField ? categoricalIndex(catField, secondArg) : numericIndex(numField, secondArg);
      // A record lacking either argument is passed over silently, unlike one with a bad
      // similarity, which is reported.
      if (i1 < 0 || i2 < 0) continue;
      double s = 0.0;
      const int valid = valueField != nullptr && valueField->getRealValue(s);
      // The accepted range is 0.0 to 1.0 with both ends included. The finite test is needed for
      // NaN, which would slip through the two comparisons.
      if (!valid || !std::isfinite(s) || s < 0.0 || s > 1.0) {
        // One warning is given per mapping, showing the text of its first bad similarity. Later
        // bad records are skipped without a message.
        if (!warned) {
          const char* text = nullptr;
          if (valueField != nullptr) valueField->getStringValue(text);
          msg->iexception(1, KRO_COMP_KERNEL, 3162, sourceName, shown(name), shown(text));
          warned = true;
          rc = 1;
        }
        continue;
      }
      // The larger index becomes the row because the matrix is filled below its diagonal. The
      // pairs (2,5) and (5,2) both address cell (5,2), so when a mapping holds both, the later
      // record wins.
      const long r = i1 > i2 ? i1 : i2;
      const long c = i1 > i2 ? i2 : i1;
      // The lookups above may have added a value to the field's table, so an index can lie beyond
      // the matrix. The value list is fetched at this point, after both lookups, so that it covers
      // the new rows.
      if (r >= m->getSize()) {
        std::unique_ptr<KROArray<double>> values(numField ? numField->getAllRealValues() : nullptr);
        enlargeFor(m, r, values.get(), cycle, unit);
      }
      m->setElement(r, c, s);
    }
    kroClose(source);
  }
  return rc;
}

// ---- Set-up helpers of the mining run -----------------------------------

namespace {

// Removes the entries of names at the marked positions (freeing their
// texts), keeping the order of the rest.
void removeMarked(KROArray<char*>* names, const std::vector<bool>& remove) {
  // Works in place and needs a mark for each name. For a, b, a, c with position 2 marked, the
  // second a is freed, c moves to position 2 and kept ends at 3, so position 3 is cut off.
  long kept = 0;
  const long n = names->numberOfElements();
  for (long i = 0; i < n; ++i) {
    char* text = names->get(i);
    if (remove[static_cast<std::size_t>(i)]) {
      delete[] text;
      continue;
    }
    names->replaceAtPosition(kept++, text);
  }
  // The tail holds pointers that were either moved down or freed above, so their texts must not be
  // deleted here. Going from the end keeps the remaining positions valid.
  for (long i = n - 1; i >= kept; --i) names->removeAtPosition(i);
}

// Gives the number with up to 16 significant digits for the warning about a rejected field weight.
std::string realText(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.16g", v);
  return text;
}

// The unit of 0.5 (or u) standard deviations of a variance; 3106 and 0.001
// for a unit of 0.0.
double standardDeviationUnit(double u, double variance, short& rc) {
  // A negative or NaN variance counts as 0.0. With u 0.5 and variance 4.0 the unit is 0.5 * 2.0 =
  // 1.0. With variance 0.0 the product is 0.0, so the fallback applies and rc takes the warning's
  // code.
  const double unit = u * std::sqrt(variance > 0.0 ? variance : 0.0);
  if (unit != 0.0) return unit;
  rc = KROMsg::getInstance()->iexception(1, KRO_COMP_KERNEL, 3106);
  return 0.001;
}

}  // namespace

// The first occurrence of an active name survives, and an active name takes precedence over the
// same supplementary name. With active A, B, A and supplementary B, C, C the lists become A, B and
// C, with one warning for A and one for B.
void KROSSegmentationModel::eliminateDuplicateFields() {
  KROMsg* msg = KROMsg::getInstance();
  const long nActive = elements(activeFieldNames);
  const long nSuppl = elements(supplementaryFieldNames);
  // First position of every active name, and how many repeats it has.
  std::unordered_map<std::string, long> firstActive;
  std::vector<long> repeats(static_cast<std::size_t>(nActive), 0);
  std::vector<bool> dropActive(static_cast<std::size_t>(nActive), false);
  for (long i = 0; i < nActive; ++i) {
    const char* name = activeFieldNames->get(i);
    // When the name is present already, emplace inserts nothing and returns the existing entry,
    // whose value is the position of the first occurrence. The repeat is counted there.
    auto found = firstActive.emplace(shown(name), i);
    if (!found.second) {
      dropActive[static_cast<std::size_t>(i)] = true;
      ++repeats[static_cast<std::size_t>(found.first->second)];
    }
  }
  std::vector<bool> dropSuppl(static_cast<std::size_t>(nSuppl), false);
  std::unordered_map<std::string, long> seenSuppl;
  for (long i = 0; i < nSuppl; ++i) {
    const std::string name = shown(supplementaryFieldNames->get(i));
    auto active = firstActive.find(name);
    if (active != firstActive.end()) {
      dropSuppl[static_cast<std::size_t>(i)] = true;
      ++repeats[static_cast<std::size_t>(active->second)];
    } else if (!seenSuppl.emplace(name, i).second) {
      // A name repeated just among the supplementary ones is dropped without a warning, since no
      // active position counts it.
      dropSuppl[static_cast<std::size_t>(i)] = true;
    }
  }
  // One warning per name removed, grouped by the active name it repeats.
  for (long i = 0; i < nActive; ++i) {
    for (long k = 0; k < repeats[static_cast<std::size_t>(i)]; ++k)
      msg->iexception(1, KRO_COMP_KERNEL, 3111, shown(activeFieldNames->get(i)));
  }
  // Removal has to follow the warnings: it frees the texts they print and shifts the positions by
  // which repeats is indexed.
  if (activeFieldNames != nullptr) removeMarked(activeFieldNames, dropActive);
  if (supplementaryFieldNames != nullptr) removeMarked(supplementaryFieldNames, dropSuppl);
}

// Turns the requested unit of each named field into an absolute distance and appends it to the
// list of the field's kind. Other code reads these lists by field position, as doValueMapping does
// with discDistanceUnits, so names must follow the order of the active fields. Returns 0 or the
// code of the last warning.
short KROSSegmentationModel::buildDistanceUnitArrays(KROArray<char*>* names,
                                                     KROArray<double>* distanceUnits) {
  KROMsg* msg = KROMsg::getInstance();
  const long nDisc = elements(activeDiscNumFields), nCont = elements(activeContFields);
  kroReplace(discDistanceUnits, new KROArray<double>(0.0, nDisc > 2 ? nDisc : 2));
  kroReplace(contDistanceUnits, new KROArray<double>(0.0, nCont > 2 ? nCont : 2));
  short rc = 0;
  for (long i = 0; i < elements(names); ++i) {
    // A missing entry reads as -1.0, the mark for the default unit. Zero, other negative numbers
    // and non-finite ones are reported and then treated as that mark.
    double u = i < elements(distanceUnits) ? distanceUnits->get(i) : -1.0;
    if (!std::isfinite(u) || (u <= 0.0 && u != -1.0)) {
      rc = msg->iexception(1, KRO_COMP_KERNEL, 3107);
      u = -1.0;
    }
    KRONumericField* continuous = nullptr;
    KRONumericField* discrete = nullptr;
    KROCategoricalField* categoricalField = nullptr;
    if (dataInput == nullptr ||
        !dataInput->getField(names->get(i), continuous, discrete, categoricalField))
      continue;
    if (categoricalField != nullptr) {
      // A categorical field gets no entry in either list. The warning is given when a unit was
      // asked for explicitly.
      if (u != -1.0) rc = msg->iexception(1, KRO_COMP_KERNEL, 3108);
      continue;
    }
    KRONumericField* field = continuous != nullptr ? continuous : discrete;
    if (field == nullptr) continue;
    long w = i < elements(widthUnits) ? static_cast<long>(widthUnits->get(i))
                                       : static_cast<long>(KRO_WIDTH_STAND_DEV);
    // The default is half a standard deviation, whatever width type was given for this field.
    if (u == -1.0) {
      w = KRO_WIDTH_STAND_DEV;
      u = 0.5;
    }
    double variance = 0.0, range = 0.0;
    if (continuous != nullptr) {
      const KROContinuousStatistics* stats = continuous->continuousStatistics;
      // Without statistics variance and range stay 0.0, so a standard deviation unit ends at the
      // fallback of 0.001.
      if (stats != nullptr) {
        variance = stats->getVariance();
        range = stats->maximum - stats->minimum;
      }
    } else {
      long count = 0;
      double mean = 0.0, minimum = 0.0, maximum = 0.0;
      discrete->numericStats(count, mean, variance, minimum, maximum);
      // The range of a discrete field is taken from the lowest and highest entry of its value
      // list; an empty list leaves it 0.0. The returned array is owned here and freed at the end
      // of the block.
      std::unique_ptr<KROArray<double>> values(discrete->getAllRealValues());
      if (elements(values.get()) > 0) {
        double low = values->get(0), high = values->get(0);
        for (long k = 1; k < values->numberOfElements(); ++k) {
          low = std::min(low, values->get(k));
          high = std::max(high, values->get(k));
        }
        range = high - low;
      }
    }
    double unit = u;
    switch (w) {
      case KRO_WIDTH_ABSOLUTE:
        break;
      case KRO_WIDTH_STAND_DEV:
        unit = standardDeviationUnit(u, variance, rc);
        break;
      case KRO_WIDTH_RANGE:
        // The unit is a share of the range: u 0.1 over a range of 50.0 gives 5.0. A range of zero
        // or a non-finite one is reported and replaced by half a standard deviation, which can
        // raise a second warning when the variance is zero too.
        if (range > 0.0 && std::isfinite(range)) {
          unit = u * range;
        } else {
          rc = msg->iexception(1, KRO_COMP_KERNEL, 3107);
          unit = standardDeviationUnit(0.5, variance, rc);
        }
        break;
      // Any other width type leaves u as it is, just like an absolute width.
      default:
        break;
    }
    (continuous != nullptr ? contDistanceUnits : discDistanceUnits)->addAsLast(unit);
  }
  return rc;
}

// Extends the bucket limits of each field outwards until they cover its minimum and maximum, each
// added bucket being twice as wide as its inner neighbour. For limits 0, 10, 20 and maximum 65 the
// steps give 40 and 80. The last is cut back to 65, so the limits end as 0, 10, 20, 40, 65.
void KROSSegmentationModel::addIncreasingBuckets(KROArray<KRONumericField*>* fields) {
  for (long i = 0; i < elements(fields); ++i) {
    KRONumericField* field = fields->get(i);
    KROContinuousStatistics* stats = field != nullptr ? field->continuousStatistics : nullptr;
    // At least one bucket is required, as this guarantees the two limits from which the edge
    // widths are computed below.
    if (stats == nullptr || stats->nbBuckets < 1) continue;
    const double minimum = stats->minimum, maximum = stats->maximum;
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) continue;
    const long n = stats->nbBuckets;
    std::vector<double> limits;
    limits.reserve(static_cast<std::size_t>(n + 1));
    for (long b = 1; b <= n; ++b) {
      double low = 0.0, high = 0.0;
      // Buckets count from 1. The low limit of each plus the high limit of the last give n + 1
      // limits for n buckets.
      stats->getBucketLimits(b, low, high);
      limits.push_back(low);
      if (b == n) limits.push_back(high);
    }
    if (!(minimum < limits.front()) && !(maximum > limits.back())) continue;
    // Below, kept in reverse (the new lowest last).
    std::vector<double> below;
    double width = limits[1] - limits[0];
    // A width of zero has to be excluded: doubling would leave it zero and the loop would not end.
    if (minimum < limits.front() && width > 0.0) {
      double lowest = limits.front();
      while (lowest > minimum) {
        width *= 2.0;
        lowest -= width;
        below.push_back(lowest);
      }
      // The loop ran at least once because the minimum lies below the first limit, so there is an
      // entry to replace. For limits starting 0, 10 and minimum -25 the steps are -20 and -60, and
      // -60 becomes -25.
      below.back() = minimum;
    }
    // The upper side starts from the width of the last original bucket. The limits added below are
    // still held apart, so they do not disturb these positions.
    width = limits[limits.size() - 1] - limits[limits.size() - 2];
    if (maximum > limits.back() && width > 0.0) {
      double highest = limits.back();
      while (highest < maximum) {
        width *= 2.0;
        highest += width;
        limits.push_back(highest);
      }
      limits.back() = maximum;
    }
    KROArray<double> updated(0.0, static_cast<long>(below.size() + limits.size()));
    // Reading below backwards restores ascending order across the whole new list.
    for (auto it = below.rbegin(); it != below.rend(); ++it) updated.addAsLast(*it);
    for (double limit : limits) updated.addAsLast(limit);
    stats->updateBucketLimits(&updated);
  }
}

// Builds the output record as the requested input fields followed by cluster, score, second
// cluster, second score and confidence, leaving out those with a null name. It has to run before
// writeOutputFields, which fills the fields made here. With no output field names it returns 0 and
// makes nothing, except in application mode, where that is an error.
short KROSSegmentationModel::initOutputFields(const char* score, const char* cluster,
                                              const char* secondScore, const char* secondCluster,
                                              const char* confidence) {
  KROMsg* msg = KROMsg::getInstance();
  if (elements(outputFieldNames) == 0) {
    if (useMode == KRO_USE_APPLICATION) return msg->iexception(-2, KRO_COMP_KERNEL, 3116);
    return 0;
  }
  kroReplace(outputFields, dataInput != nullptr ? dataInput->getFields(outputFieldNames)
                                                : new KROArray<KROField*>(nullptr, 2));
  // The input may return no list, and the fields made below need one to be appended to.
  if (outputFields == nullptr) outputFields = new KROArray<KROField*>(nullptr, 2);
  // The member and outputFields share the same field object, so a value set later through the
  // member is also the one in the list.
  auto makeCategorical = [&](KROCategoricalField*& slot, const char* name) {
    if (name == nullptr) return;
    kroReplace(slot, new KROCategoricalField(name, 5, KRO_FIELD_CATEGORICAL));
    outputFields->addAsLast(slot);
  };
  auto makeNumeric = [&](KRONumericField*& slot, const char* name) {
    if (name == nullptr) return;
    kroReplace(slot, new KRONumericField(name, 12, KRO_FIELD_NUMERIC));
    slot->precision = 6;
    outputFields->addAsLast(slot);
  };
  makeCategorical(clusterField, cluster);
  makeNumeric(scoreField, score);
  makeCategorical(secondClusterField, secondCluster);
  makeNumeric(secondScoreField, secondScore);
  makeNumeric(confidenceField, confidence);
  if (outputCursor == nullptr) return msg->iexception(-2, KRO_COMP_KERNEL, 3118);
  return outputCursor->initClusteringRecord(outputFields, cluster, score, secondCluster,
                                            secondScore, confidence);
}

// Splits settings given in the order of the active names into one list per field kind. With a
// continuous, a categorical and another continuous field weighted 2, 1 and 3, contFieldWeights
// becomes 2, 3 and catFieldWeights becomes 1. Weights and weighting types are built independently,
// each when its own switch is 1.
void KROSSegmentationModel::buildWeightingArrays(const KROArray<KRO_WeightingType>* types) {
  KROMsg* msg = KROMsg::getInstance();
  const long n = elements(activeFieldNames);
  auto kindOf = [&](long i, int& kind) -> bool {
    KRONumericField* continuous = nullptr;
    KRONumericField* discrete = nullptr;
    KROCategoricalField* categoricalField = nullptr;
    if (dataInput == nullptr ||
        !dataInput->getField(activeFieldNames->get(i), continuous, discrete, categoricalField))
      return false;
    // These numbers index the lists arrays below, so they must keep the order continuous, discrete
    // numeric, categorical.
    kind = continuous ? 0 : discrete ? 1 : categoricalField ? 2 : -1;
    return kind >= 0;
  };
  if (fieldWeighting == 1) {
    kroReplace(contFieldWeights, new KROArray<double>(1.0, 2));
    kroReplace(discNumFieldWeights, new KROArray<double>(1.0, 2));
    kroReplace(catFieldWeights, new KROArray<double>(1.0, 2));
    // The pointers are collected after the three replacements; taken earlier, they would refer to
    // the old arrays.
    KROArray<double>* lists[3] = {contFieldWeights, discNumFieldWeights, catFieldWeights};
    for (long i = 0; i < n; ++i) {
      int kind = -1;
      if (!kindOf(i, kind)) continue;
      double w = i < elements(fieldWeightParameters) ? fieldWeightParameters->get(i) : 1.0;
      // A weight of 0.0 is accepted. A negative or non-finite one is reported and becomes 1.0
      // instead of being left out, because a gap would shift the weights of all later fields of
      // that kind.
      if (!std::isfinite(w) || w < 0.0) {
        const std::string value = realText(w);
        msg->iexception(1, KRO_COMP_KERNEL, 3151, shown(activeFieldNames->get(i)),
                        value.c_str());
        w = 1.0;
      }
      lists[kind]->addAsLast(w);
    }
  }
  if (valueWeighting == 1) {
    kroReplace(contWeightingTypes, new KROArray<KRO_WeightingType>(KRO_WEIGHTING_NONE, 2));
    kroReplace(discNumWeightingTypes, new KROArray<KRO_WeightingType>(KRO_WEIGHTING_NONE, 2));
    kroReplace(catWeightingTypes, new KROArray<KRO_WeightingType>(KRO_WEIGHTING_NONE, 2));
    KROArray<KRO_WeightingType>* lists[3] = {contWeightingTypes, discNumWeightingTypes,
                                             catWeightingTypes};
    for (long i = 0; i < n; ++i) {
      int kind = -1;
      if (!kindOf(i, kind)) continue;
      const long t = i < elements(types) ? static_cast<long>(types->get(i)) : 0;
      // A missing type reads as 0, and a number outside 0 to 4 becomes KRO_WEIGHTING_NONE, so each
      // field still gets its entry.
      lists[kind]->addAsLast(t >= 0 && t <= 4 ? static_cast<KRO_WeightingType>(t)
                                              : KRO_WEIGHTING_NONE);
    }
  }
}

// Sorts the active and supplementary names into six lists by field kind. initLookAsideBuffer
// registers the fields from these lists, so they have to be filled before it runs. Without an
// input the existing lists stay as they are.
void KROSSegmentationModel::retrieveFields() {
  if (dataInput == nullptr) return;
  kroReplace(activeDiscNumFields, dataInput->getDiscreteNumericFields(activeFieldNames));
  kroReplace(activeCatFields, dataInput->getDiscreteNonNumericFields(activeFieldNames));
  kroReplace(activeContFields, dataInput->getContinuousFields(activeFieldNames));
  kroReplace(supplDiscNumFields, dataInput->getDiscreteNumericFields(supplementaryFieldNames));
  kroReplace(supplCatFields, dataInput->getDiscreteNonNumericFields(supplementaryFieldNames));
  kroReplace(supplContFields, dataInput->getContinuousFields(supplementaryFieldNames));
}

// Puts a buffer between sourceInput and the model and registers the model's fields and the usable
// output fields with it. From here on dataInput is the buffer, so later lookups and reads go
// through it.
short KROSSegmentationModel::initLookAsideBuffer() {
  auto* buffer = new KROLookasideBuffer(sourceInput);
  kroReplace(lookAsideBuffer, buffer);
  dataInput = lookAsideBuffer;
  KROArray<KROCategoricalField*> categoricalList(nullptr, 2);
  KROArray<KRONumericField*> discreteList(nullptr, 2);
  KROArray<KRONumericField*> continuousList(nullptr, 2);
  std::unordered_set<std::string> catNames, discNames, contNames;
  // Appends without checking for repeats and notes the names, so that the output fields below are
  // not registered a second time.
  auto addAll = [](auto& list, auto* from, std::unordered_set<std::string>& seen) {
    for (long i = 0; i < elements(from); ++i) {
      list.addAsLast(from->get(i));
      if (from->get(i) != nullptr) seen.insert(shown(from->get(i)->name));
    }
  };
  addAll(categoricalList, activeCatFields, catNames);
  addAll(categoricalList, supplCatFields, catNames);
  addAll(discreteList, activeDiscNumFields, discNames);
  addAll(discreteList, supplDiscNumFields, discNames);
  addAll(continuousList, activeContFields, contNames);
  addAll(continuousList, supplContFields, contNames);
  for (long i = 0; i < elements(outputFieldNames); ++i) {
    KRONumericField* continuous = nullptr;
    KRONumericField* discrete = nullptr;
    KROCategoricalField* categoricalField = nullptr;
    // An output name the input does not know is passed over, and the search goes on.
    if (!dataInput->getField(outputFieldNames->get(i), continuous, discrete, categoricalField))
      continue;
    if (categoricalField != nullptr) {
      // A categorical output field that is no model field ends the list.
      if (catNames.count(shown(categoricalField->name)) == 0) break;
    } else if (discrete != nullptr) {
      // The insert succeeds just for a name not seen before, which makes it both the test and the
      // record of the new entry.
      if (discNames.insert(shown(discrete->name)).second) discreteList.addAsLast(discrete);
    } else if (continuous != nullptr) {
      if (contNames.insert(shown(continuous->name)).second) continuousList.addAsLast(continuous);
    }
  }
  return lookAsideBuffer->setInputBufferFields(&discreteList, &continuousList, &categoricalList);
}

// Wraps the current input in a filter that gathers statistics for the named fields, and makes the
// filter the new dataInput.
void KROSSegmentationModel::addInStatisticFilter(const KROArray<char*>* names) {
  // The filter must be given the old input before dataInput is redirected below; otherwise it
  // would read from itself.
  auto* filter = new KROInStatisticsFilter(dataInput);
  filter->setWithStatistics(names);
  kroReplace(statisticsFilter, filter);
  dataInput = statisticsFilter;
}

// ---- One record of a mining pass ---------------------------------------

namespace {

// The id -1 is what marks an empty slot; the two zero scores alone would not tell it from a scored
// segment.
const KROSScoreSlot kNoSegment{0.0, 0.0, -1};

// Adds one to entry index of counts (the array grows; entries not
// written read 0).
void countUp(KROArray<long>* counts, long index) {
  // A negative index, as for a record without a segment, counts nothing.
  if (counts == nullptr || index < 0) return;
  counts->replaceAtPosition(index, counts->get(index) + 1);
}

}  // namespace

// Scores the current record against the segments, leaves the two best in best and second, and then
// moves the record from its previous segment to the best one. Pass 4 is treated as step 1 but does
// not read or write the stored segment index. Returns 1 for a record that cannot be scored and a
// negative code on failure. The caller must look at created, which is 1 when step 2 found the
// record in need of a new segment.
short KROSSegmentationModel::processMiningRecord(long pass, int& created) {
  KROMsg* msg = KROMsg::getInstance();
  created = 0;
  best = kNoSegment;
  second = kNoSegment;
  const bool scoreOnly = pass == 4;
  const long step = scoreOnly ? 1 : pass;
  // In this mode the record carries the index of its segment in clusterIdField, which the
  // look-aside buffer stores between runs.
  const bool keepsIndex = scoringMode == 2 && clusterIdField != nullptr;

  // A record that has a segment already is left alone in the second pass
  // of the first run through.
  if (keepsIndex && passNumber == 1 && step == 2 && clusterIdField->getRealValue() >= 0.0)
    return 0;

  // Set once and then kept, as the score given to a segment founded by a record. It is half the
  // number of active fields: 3 continuous, 1 discrete and 2 categorical fields give 3.0.
  if (startScore == 0.0) {
    startScore = 0.5 * static_cast<double>(elements(activeContFields) +
                                           elements(activeDiscNumFields) +
                                           elements(activeCatFields));
  }
  // Records are scored against segments but counted into nextSegments when that list exists;
  // otherwise both roles fall to the same list.
  KROArray<KROSSegment*>* target = nextSegments != nullptr ? nextSegments : segments;
  const long n = elements(segments);
  // The field values are taken over once, and each scoreFor call below uses this same copy.
  currentRecord.take(activeContFields, activeDiscNumFields, activeCatFields);
  short rc = 0;
  for (long k = 0; k < n; ++k) {
    KROSSegment* segment = segments->get(k);
    if (segment == nullptr) continue;
    // A segment that has lost its members takes no part in the competition, though its index stays
    // occupied.
    if (scoringMode == 2 && segment->memberCount == 0) continue;
    double a = 0.0, b = 0.0;
    int valid = 0;
    rc = segment->scoreFor(currentRecord, a, b, valid);
    // One segment finding the record unusable rejects it for all, so both slots are reset even if
    // earlier segments gave scores. The counter goes on through the first run, but the message
    // stops after ten.
    if (valid == 0) {
      best = kNoSegment;
      second = kNoSegment;
      if (passNumber == 1) {
        ++missingWarningCount;
        if (missingWarningCount <= 10) msg->iexception(1, KRO_COMP_KERNEL, 3135);
      }
      if (keepsIndex && passNumber > 0 && lookAsideBuffer != nullptr) {
        // A stored -2.0 means no segment. Being negative, it is not taken for a previous segment
        // in a later run.
        clusterIdField->value = -2.0;
        clusterIdField->valid = 1;
        lookAsideBuffer->writeRecordToUpdatableBuffer();
      }
      return 1;
    }
    if (!std::isfinite(a)) continue;
    // On a tie for first place the later segment wins and the former best moves to second. Scores
    // 3, 5, 5, 4 for segments 0 to 3 end with best 2 and second 1. A score equal to second but
    // below best changes nothing.
    if (best.id == -1) {
      best = KROSScoreSlot{a, b, k};
    } else if (a >= best.a) {
      second = best;
      best = KROSScoreSlot{a, b, k};
    } else if (second.id == -1 || a > second.a) {
      second = KROSScoreSlot{a, b, k};
    }
  }
  // Passes other than 1, 2 and 4 want just the ranking and move no record.
  if (step != 1 && step != 2) return rc;

  // joinsNone: no segment was scored and none can be made; the record
  // leaves its old segment as a record that would need a new one does.
  bool joinsNone = false;
  // A positive score wins the record. A score of zero or less is accepted once the limit is
  // reached, as no new segment may be made. With a limit of 9 and best score -0.5, the record
  // joins at 9 segments but needs a new one at 4.
  if (best.id >= 0 && (best.a > 0.0 || n >= maxNumberOfClusters)) {
    // The choice was made on segments, while the list being filled may already differ. The scores
    // are therefore taken again from the target, and the chosen index stays the same.
    if (scoringMode == 3 && best.id < elements(target) && target->get(best.id) != nullptr) {
      double a = 0.0, b = 0.0;
      int valid = 0;
      rc = target->get(best.id)->scoreFor(currentRecord, a, b, valid);
      best.a = a;
      best.b = b;
    }
  } else if (step == 2) {
    // Step 2 makes no segment itself; it reports the need through created, and the record leaves
    // its old segment.
    created = 1;
  } else if (n < maxNumberOfClusters || best.id < 0) {
    // At the limit this point is reached just when no segment could be scored, so there is nothing
    // to join.
    if (n >= maxNumberOfClusters || maxNumberOfClusters < 1) {
      joinsNone = true;
    } else {
      // The segment constructor takes its field lists by reference, so empty ones stand in for
      // those the model lacks.
      KROArray<KRONumericField*> none(nullptr, 2);
      KROArray<KROCategoricalField*> noCategorical(nullptr, 2);
      auto make = [&]() {
        short src = 0;
        return std::make_unique<KROSSegment>(
            src, activeContFields ? *activeContFields : none,
            activeDiscNumFields ? *activeDiscNumFields : none,
            activeCatFields ? *activeCatFields : noCategorical,
            supplContFields ? *supplContFields : none,
            supplDiscNumFields ? *supplDiscNumFields : none,
            supplCatFields ? *supplCatFields : noCategorical, contDistanceUnits,
            discDistanceUnits, this);
      };
      // Each list gets a segment object of its own, since both are updated separately when the
      // record joins below. Appending to both keeps their indexes parallel.
      kroAppend(*target, make());
      if (segments != target) kroAppend(*segments, make());
      // The new segment is the last in the target, so with 4 segments before it the index is 4.
      best = KROSScoreSlot{startScore, startScore, target->numberOfElements() - 1};
    }
  }
  const bool leaves = created == 1 || joinsNone;

  // The record's previous segment, read back from the look-aside buffer.
  bool nothingMoves = false;
  long previous = -2;
  // A stored index has a meaning from the second run through on. It is used when it is a whole
  // number inside the target list; anything else, such as -2.0, leaves previous at -2.
  if (keepsIndex && passNumber >= 2 && !scoreOnly) {
    double p = 0.0;
    if (clusterIdField->getRealValue(p) && std::isfinite(p) && p == std::floor(p) && p >= 0.0 &&
        p < static_cast<double>(elements(target))) {
      previous = static_cast<long>(p);
    }
    // A record that stays where it is needs no update of members, counters or buffer. Going on
    // would count it twice.
    if (!leaves && previous == best.id) nothingMoves = true;
  }
  if (!nothingMoves) {
    // Field arrays a model lacks are made once, empty: moving a record
    // allocates nothing.
    for (KROArray<KRONumericField*>** a :
         {&activeContFields, &activeDiscNumFields, &supplContFields, &supplDiscNumFields})
      if (*a == nullptr) *a = new KROArray<KRONumericField*>(nullptr, 2);
    for (KROArray<KROCategoricalField*>** a : {&activeCatFields, &supplCatFields})
      if (*a == nullptr) *a = new KROArray<KROCategoricalField*>(nullptr, 2);
    // These references are bound after the missing arrays were made, so none of them refers to a
    // null pointer.
    KROArray<KRONumericField*>& cont = *activeContFields;
    KROArray<KRONumericField*>& disc = *activeDiscNumFields;
    KROArray<KROCategoricalField*>& cat = *activeCatFields;
    KROArray<KRONumericField*>& sCont = *supplContFields;
    KROArray<KRONumericField*>& sDisc = *supplDiscNumFields;
    KROArray<KROCategoricalField*>& sCat = *supplCatFields;
    const bool joins = created == 0 && !joinsNone && best.id >= 0;
    // Both lists are kept parallel; an index one of them lacks moves
    // nothing.
    const long count = std::min(elements(target), elements(segments));
    const bool previousHeld = previous < 0 || (previous < count && target->get(previous));
    const bool bestHeld = !joins || (best.id < count && target->get(best.id) &&
                                     segments->get(best.id));
    // Both indexes are checked before anything is changed, so a bad one leaves the segments as
    // they were. A previous index of 7 with 5 segments in the lists is reported as 7 and 5.
    if (!previousHeld || !bestHeld) {
      const long bad = !previousHeld ? previous : best.id;
      return msg->iexception(-2, KRO_COMP_KERNEL, 3161, std::to_string(bad).c_str(),
                             std::to_string(count).c_str());
    }
    if (previous >= 0) {
      // The record's values are still in the fields, so the same values that were once added are
      // now taken out.
      const short left = target->get(previous)->subMember(cont, disc, cat, sCont, sDisc, sCat);
      if (left < 0) return left;
      rc = left;
      countUp(segmentLoss, previous);
    }
    if (joins) {
      KROSSegment* segment = target->get(best.id);
      const short joined = segment->addMember(cont, disc, cat, sCont, sDisc, sCat);
      if (joined < 0) return joined;
      rc = joined;
      // The segment is offered the record with its score, along with the current field values;
      // writeBestRecords later reads them back.
      segment->bestRecords.addRecord(best.a, activeCatFields, activeDiscNumFields,
                                     activeContFields);
      // With separate lists the segment that later records are scored against receives the member
      // too.
      if (segments != target) {
        const short also = segments->get(best.id)->addMember(cont, disc, cat, sCont, sDisc, sCat);
        if (also < 0) return also;
        rc = also;
      }
    }
    if (keepsIndex && !scoreOnly) {
      countUp(segmentGrowth, best.id);
      // A leaving record is stored as -2.0, so that the next run does not subtract it from a
      // segment it is no longer in.
      clusterIdField->value = leaves || best.id < 0 ? -2.0 : static_cast<double>(best.id);
      clusterIdField->valid = 1;
      // The buffer is written after the segments were updated; a failure above returns first and
      // leaves the old index stored.
      if (lookAsideBuffer != nullptr) rc = lookAsideBuffer->writeRecordToUpdatableBuffer();
    }
  }
  return rc;
}

// ---- Members no step of the run calls ----------------------------------

short KROSSegmentationModel::buildFirstSegment() {
  KROMsg* msg = KROMsg::getInstance();
  if (dataInput == nullptr) return msg->iexception(-2, KRO_COMP_KERNEL, 3102);
  // The segment is built from a single record, the first of the rewound input, whose values the
  // addMember call below takes from the fields.
  dataInput->rewind();
  if (!dataInput->getNextRecord()) {
    const int state = dataInput->getState();
    const long number = state == 1 ? 3101 : state == 3 ? 3103 : 3102;
    return msg->iexception(-2, KRO_COMP_KERNEL, number);
  }
  for (KROArray<KRONumericField*>** a :
       {&activeContFields, &activeDiscNumFields, &supplContFields, &supplDiscNumFields})
    if (*a == nullptr) *a = new KROArray<KRONumericField*>(nullptr, 2);
  for (KROArray<KROCategoricalField*>** a : {&activeCatFields, &supplCatFields})
    if (*a == nullptr) *a = new KROArray<KROCategoricalField*>(nullptr, 2);
  if (segments == nullptr) segments = new KROArray<KROSSegment*>(nullptr, 2);
  short rc = 0;
  auto segment = std::make_unique<KROSSegment>(
      rc, *activeContFields, *activeDiscNumFields, *activeCatFields, *supplContFields,
      *supplDiscNumFields, *supplCatFields, contDistanceUnits, discDistanceUnits, this);
  rc = segment->addMember(*activeContFields, *activeDiscNumFields, *activeCatFields,
                          *supplContFields, *supplDiscNumFields, *supplCatFields);
  // Room is made while the unique pointer still owns the segment, so a failing allocation does not
  // leak it.
  segments->grow(1);
  segments->addAtPosition(0, segment.release());
  if (scoringMode == 2 && clusterIdField != nullptr) {
    // The segment sits at position 0, and this is the index processMiningRecord reads back as the
    // record's previous segment.
    clusterIdField->value = 0.0;
    clusterIdField->valid = 1;
    if (lookAsideBuffer != nullptr) rc = lookAsideBuffer->writeRecordToUpdatableBuffer();
  }
  return rc;
}

// Builds one segment from the statistics of whole fields, without reading records.
short KROSSegmentationModel::buildGlobalSegment() {
  // This has to come first, because the six statistics arrays are dereferenced in the constructor
  // call below.
  constructArraysOfStatistics();
  KROArray<KRONumericField*> none(nullptr, 2);
  short rc = 0;
  auto segment = std::make_unique<KROSSegment>(
      rc, *activeContStatistics, *activeDiscNumStatistics, *activeCatStatistics,
      *supplContStatistics, *supplDiscNumStatistics, *supplCatStatistics,
      activeDiscNumFields ? *activeDiscNumFields : none,
      supplDiscNumFields ? *supplDiscNumFields : none, contDistanceUnits, discDistanceUnits, this);
  if (segments == nullptr) segments = new KROArray<KROSSegment*>(nullptr, 2);
  segments->grow(1);
  segments->addAtPosition(0, segment.release());
  return rc;
}

// Writes the result for the record last scored, taking it from the best and second slots that
// processMiningRecord leaves.
short KROSSegmentationModel::writeOutputFields() {
  KROMsg* msg = KROMsg::getInstance();
  if (outputCursor == nullptr) return msg->iexception(-2, KRO_COMP_KERNEL, 3144);
  if (!outputOpened) {
    outputOpened = 1;
    // Opening is put off until the first record is written. The input size is passed along, or 0
    // when there is no input.
    const short opened = outputCursor->open(dataInput != nullptr ? dataInput->getInputSize() : 0);
    if (opened < 0) return msg->iexception(-2, KRO_COMP_KERNEL, 3144);
  }
  auto setNumber = [](KRONumericField* field, double v) {
    if (field == nullptr) return;
    field->value = v;
    field->valid = 1;
  };
  // The score is b / (2b - a). With a 3 and b 4 the divisor is 5 and the score 0.8. An empty slot
  // has a divisor of 0.0, so it is not valid: its score is -1.0 and its cluster a blank.
  const double d1 = 2.0 * best.b - best.a;
  const double d2 = 2.0 * second.b - second.a;
  const bool valid1 = d1 > 0.0, valid2 = d2 > 0.0;
  setNumber(scoreField, valid1 ? best.b / d1 : -1.0);
  setNumber(secondScoreField, valid2 ? second.b / d2 : -1.0);
  const std::string id1 = valid1 ? std::to_string(static_cast<int>(best.id)) : " ";
  const std::string id2 = valid2 ? std::to_string(static_cast<int>(second.id)) : " ";
  if (clusterField != nullptr) clusterField->setValue(id1.c_str());
  if (secondClusterField != nullptr) secondClusterField->setValue(id2.c_str());
  // Compares the a shares of both slots and maps the difference so that equal shares give 0.5.
  // With 3 / 5 for the best and 0 / 8 for the second, the result is (0.6 + 1.0) * 0.5 = 0.8.
  // Without two valid slots it is -1.0.
  setNumber(confidenceField,
            valid1 && valid2 ? ((best.a / d1 - second.a / d2) + 1.0) * 0.5 : -1.0);
  if (outputCursor->putRecord2() < 0) return msg->iexception(-2, KRO_COMP_KERNEL, 3144);
  return 0;
}

// Reports missing values per active field as the total record count less the values counted. With
// 1000 records and 970 counted, 30 are missing. A field without statistics is shown as missing in
// each record.
void KROSSegmentationModel::printMissingValueStatistic() {
  KROMsg* msg = KROMsg::getInstance();
  auto discrete = [&](const KROField* field) {
    if (field == nullptr) return;
    const KRODiscreteStatistics* s = field->discreteStatistics;
    const long counted = s != nullptr ? s->getSumOfFrequencies() : 0;
    const std::string missing = std::to_string(totalRecordCount - counted);
    msg->iexception(0, KRO_COMP_KERNEL, 3119, shown(field->name), missing.c_str());
  };
  for (long i = 0; i < elements(activeCatFields); ++i) discrete(activeCatFields->get(i));
  for (long i = 0; i < elements(activeDiscNumFields); ++i) discrete(activeDiscNumFields->get(i));
  for (long i = 0; i < elements(activeContFields); ++i) {
    const KRONumericField* field = activeContFields->get(i);
    if (field == nullptr) continue;
    const KROContinuousStatistics* s = field->continuousStatistics;
    long valid = 0, inBuckets = 0;
    if (s != nullptr) {
      valid = s->nbValidValues;
      // Valid values that fall in no bucket are reported separately: 970 valid values with 950 in
      // the buckets leave 20 outside.
      for (long b = 1; b <= s->nbBuckets; ++b) inBuckets += s->getFrequency(b);
    }
    const std::string missing = std::to_string(totalRecordCount - valid);
    const std::string outside = std::to_string(valid - inBuckets);
    msg->iexception(0, KRO_COMP_KERNEL, 3120, shown(field->name), missing.c_str(),
                    outside.c_str());
  }
}

// Writes the best records of each segment into a data sample. The active fields serve as the
// carrier, so their current values are overwritten, and a record still needed from them must be
// used before this call.
short KROSSegmentationModel::writeBestRecords() {
  const KRODClusteringResult* result = exportResult;
  short rc = 0;
  KRODDataSample sample(rc, result != nullptr ? result->resultName : nullptr,
                        result != nullptr ? result->resultFileName : nullptr);
  if (rc < 0) return rc;
  KROArray<KROField*> fields(nullptr, 2);
  for (long i = 0; i < elements(activeCatFields); ++i) fields.addAsLast(activeCatFields->get(i));
  for (long i = 0; i < elements(activeDiscNumFields); ++i)
    fields.addAsLast(activeDiscNumFields->get(i));
  for (long i = 0; i < elements(activeContFields); ++i) fields.addAsLast(activeContFields->get(i));
  // The sample is given the field objects themselves, so setting their values before each
  // putRecord is enough to fill a record.
  rc = sample.initialize(&fields);
  if (rc < 0) return rc;

  // A buffer holds the values of each kind in field order, as the fields
  // were when the record was added.
  auto setNumbers = [](KROArray<KRONumericField*>* numeric, const KROArray<double>* values,
                       const KROArray<int>* valid) {
    for (long i = 0; i < elements(numeric); ++i) {
      KRONumericField* field = numeric->get(i);
      if (field == nullptr) continue;
      // A value missing from the buffer or marked invalid becomes 0.0 with the valid flag cleared,
      // so nothing is left over from the record before.
      const bool has = i < elements(values) && i < elements(valid) && valid->get(i) != 0;
      field->value = has ? values->get(i) : 0.0;
      field->valid = has ? 1 : 0;
    }
  };
  for (long s = 0; s < elements(segments); ++s) {
    KROSSegment* segment = segments->get(s);
    if (segment == nullptr) continue;
    const KROSBestRecords& best = segment->bestRecords;
    // The slots form a chain linked by index, with cvHead and cvTail as end marks that hold no
    // record. The walk starts behind the head and stops at the tail, or at an index outside the
    // two, so a segment without best records writes nothing.
    for (int slot = best.slots[KROSBestRecords::cvHead]->next;
         slot > KROSBestRecords::cvHead && slot < KROSBestRecords::cvTail;
         slot = best.slots[slot]->next) {
      const KROSRecordBuffer* record = best.slots[slot];
      if (record == nullptr) break;
      for (long i = 0; i < elements(activeCatFields); ++i) {
        KROCategoricalField* field = activeCatFields->get(i);
        if (field == nullptr) continue;
        const bool has = i < elements(record->categoricalValues) &&
                         i < elements(record->categoricalValid) &&
                         record->categoricalValid->get(i) != 0;
        field->setValue(has ? record->categoricalValues->get(i) : nullptr);
      }
      setNumbers(activeDiscNumFields, record->discreteNumericValues, record->discreteNumericValid);
      setNumbers(activeContFields, record->continuousValues, record->continuousValid);
      // Success is exactly 1 here, so 0 counts as a failure as well.
      if (sample.putRecord() != 1) {
        return KROMsg::getInstance()->iexception(-2, KRO_COMP_KERNEL, 3144);
      }
    }
  }
  return sample.close();
}
