/*
 * Merges per-field statistics held in one result object and hands them back to fields by name.
 * Statistics come in through a constructor, either from field lists or from a packed buffer; merge
 * folds other objects in through mergeWith, and the updateFields methods copy the outcome out
 * through updateFields2. Merging pairs fields by position, so an ordinary merge first runs
 * moveToContinuous in both directions to bring the lists of the two sides into line, while copying
 * out matches by name. The numeric indicators run parallel to the numeric-field list, so code that
 * changes one list has to change the other at the same position.
 */
#include "libdatacore/datamodel/KROFieldsStatistics.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"

namespace {

// Lets a field without a name still be reported, with empty text as the message argument.
const char* shown(const char* text) { return text != nullptr ? text : ""; }

// A number as text for a message argument. Used as a temporary, it lives until the end of the full
// expression, so its text stays valid during the report call but must not be kept afterwards. The
// 32 bytes hold the longest 64-bit value: 19 digits, sign and NUL.
struct Count {
  explicit Count(long n) { std::snprintf(text, sizeof text, "%ld", n); }
  char text[32];
};

short report(short severity, long number, const char* a1 = nullptr, const char* a2 = nullptr) {
  return KROMsg::getInstance()->iexception(severity, KRO_COMP_DATA_ACCESS, number, a1, a2);
}

short noResult() { return report(-2, 2057); }

// A null list counts as empty, which lets the loops below run over optional lists without a test
// of their own.
template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

// Without an indicator list the flag reads 0, which a partition merge takes as "still to be
// merged".
long indicatorAt(const KROArray<long>* indicators, long i) {
  return indicators != nullptr ? indicators->get(i) : 0;
}

// The flag that the numeric indicators carry; 0 without statistics.
long firstPassFlag(const KRONumericField* field) {
  return field != nullptr && field->continuousStatistics != nullptr
             ? field->continuousStatistics->countInFirstPass
             : 0;
}

// Also true for KRO_FIELD_NUMERIC, not just for the discrete numeric type. These are the two types
// that moveToContinuous and updateFields2 may turn continuous.
bool isNumericDiscrete(const KROField* field) {
  return field->fieldType == KRO_FIELD_NUMERIC || field->fieldType == KRO_FIELD_DISCRETE_NUMERIC;
}

// Removes the elements whose drop flag is set, keeping the order of the
// others; the freed slots take the init value again.
template <class T>
void removeMarked(KROArray<T>* list, const std::vector<char>& drop) {
  const long n = list->numberOfElements();
  long kept = 0;
  for (long i = 0; i < n; ++i) {
    // Positions beyond the end of drop are kept. For the list A, B, C, D with flags 0, 1, 0, 1, C
    // moves to slot 1, slots 2 and 3 are reset and the count becomes 2. The removed elements are
    // not deleted; the callers still hold them elsewhere.
    if (i < static_cast<long>(drop.size()) && drop[i]) continue;
    if (kept != i) list->replaceAtPosition(kept, list->get(i));
    ++kept;
  }
  for (long i = kept; i < n; ++i) list->replaceAtPosition(i, list->initValue());
  list->setNumberOfElements(kept);
}

// Puts flag at position i of the indicators, which follow the numeric list
// position by position (missing positions read 0).
void setIndicator(KROArray<long>& indicators, long i, long flag) {
  if (i < indicators.numberOfElements()) {
    indicators.replaceAtPosition(i, flag);
  } else {
    indicators.addAtPosition(i, flag);
  }
}

// b + 1 for the gather calls; the argument is passed on unread, so the
// largest int is passed as it is rather than overflow.
int nextArgument(int b) { return b < INT_MAX ? b + 1 : b; }

}  // namespace

KROFieldsStatistics::KROFieldsStatistics() : result(nullptr) {}

KROFieldsStatistics::KROFieldsStatistics(short& rc, const KROArray<KRONumericField*>* numericFields,
                                         const KROArray<KROField*>* otherFields)
    : result(new KRODBasicDescrStatsResult()) {
  // One flag per field that initialize keeps (it drops null entries), so
  // that indicator i belongs to numeric field i.
  KROArray<long> flags(0, countOf(numericFields));
  for (long i = 0; i < countOf(numericFields); ++i) {
    const KRONumericField* field = numericFields->get(i);
    // Testing for null here, as initialize does, keeps the two lists in step: for the fields X,
    // null, Y the flags are those of X and Y at positions 0 and 1.
    if (field != nullptr) flags.addAsLast(firstPassFlag(field));
  }
  rc = result->initialize(numericFields, otherFields, &flags, nullptr);
  if (rc < 0) {
    delete result;
    result = nullptr;
  }
}

// Unlike the constructor from fields, this one keeps the result after a negative rc, so the caller
// has to look at rc rather than at result.
KROFieldsStatistics::KROFieldsStatistics(short& rc, const char* buffer) : result(nullptr) {
  rc = loadFromBuffer(buffer);
  if (result == nullptr || result->numericFields == nullptr || result->numericIndicators == nullptr) {
    return;
  }
  const KROArray<KRONumericField*>* numeric = result->numericFields;
  for (long i = 0; i < numeric->numberOfElements(); ++i) {
    KROContinuousStatistics* stats = numeric->get(i)->continuousStatistics;
    if (stats != nullptr) stats->countInFirstPass = static_cast<int>(result->numericIndicators->get(i));
  }
}

KROFieldsStatistics::~KROFieldsStatistics() { delete result; }

short KROFieldsStatistics::saveToBuffer(char*& buffer, long& length) const {
  if (result == nullptr) {
    buffer = nullptr;
    length = 0;
    return 0;
  }
  return result->saveToBuffer(buffer, length);
}

short KROFieldsStatistics::loadFromBuffer(const char* buffer) {
  // An existing result is reused for the reading, not replaced by a new one.
  if (result == nullptr) result = new KRODBasicDescrStatsResult();
  return result->loadFromBuffer(buffer);
}

short KROFieldsStatistics::merge(const KROArray<KROFieldsStatistics*>* others, int partitionMerge) {
  if (result == nullptr) return noResult();
  short rc = 0;
  for (long i = 0; i < countOf(others); ++i) {
    // The order of others matters: a field that one merge turns continuous is already in the
    // continuous list when the next element is merged.
    rc = mergeWith(others->get(i), partitionMerge);
    if (rc < 0) {
      // Only the fields the result created go with it.
      delete result;
      result = nullptr;
      return rc;
    }
  }
  return rc;
}

short KROFieldsStatistics::mergeWith(KROFieldsStatistics* other, int partitionMerge) {
  if (result == nullptr) return noResult();
  if (other == nullptr) return 0;
  if (other->result == nullptr) return noResult();

  // Both directions are needed, and other is changed too. Say this object holds y continuous and x
  // discrete, while other holds x continuous and y discrete. The first call puts x at position 0
  // here, giving x, y; the second puts y at position 1 there, also giving x, y. The loops below
  // can then pair fields by index.
  if (partitionMerge == 0) {
    moveToContinuous(*other);
    other->moveToContinuous(*this);
    const long mine = numberOfDiscreteFields();
    const long theirs = other->numberOfDiscreteFields();
    if (mine != theirs) return report(-2, 2058, Count(mine).text, Count(theirs).text);
  }
  // Checked for a partition merge as well, because the loop below uses the same index in both
  // lists.
  const long nC = numberOfContinuousFields();
  const long oC = other->numberOfContinuousFields();
  if (nC != oC) return report(-2, 2059, Count(nC).text, Count(oC).text);

  short rc = 0;
  KRODBasicDescrStatsResult& r = *result;
  for (long i = 0; i < nC; ++i) {
    // Fields that counted their buckets in the first pass have nothing to
    // add after a later pass.
    if (partitionMerge != 0 && indicatorAt(r.numericIndicators, i) != 0) continue;
    rc = r.numericFields->get(i)->mergeWith(*other->result->numericFields->get(i), partitionMerge);
    // Stops without undoing anything: the fields before i keep what was added to them. merge drops
    // the whole result in that case.
    if (rc < 0) return rc;
  }
  if (partitionMerge != 0) return rc;

  KROArray<KROField*>* discrete = r.discreteFields;
  const long nD = countOf(discrete);
  // Fields that turn continuous are only marked during the loop. Removing them at once would shift
  // the later positions and pair k with the wrong field of other.
  std::vector<char> turned(static_cast<size_t>(nD), 0);
  bool anyTurned = false;
  for (long k = 0; k < nD; ++k) {
    KROField* field = discrete->get(k);
    rc = field->mergeWith(*other->result->discreteFields->get(k));
    if (rc < 0) break;
    // Adding other's values can push a KRO_FIELD_NUMERIC field over the limit for numeric values;
    // it then becomes continuous. A field with exactly the limit stays, and one of another type
    // stays discrete however many values it has.
    if (field->fieldType != KRO_FIELD_NUMERIC ||
        field->numberOfValues() <= KROField::cvMaxNbOfNumericValues) {
      continue;
    }
    auto* numeric = dynamic_cast<KRONumericField*>(field);
    if (numeric == nullptr) continue;
    numeric->forceContinuous();
    KROMsg::getInstance()->iexception(0, KRO_COMP_DATA_ACCESS, 2089, shown(numeric->name),
                                      Count(KROField::cvMaxNbOfNumericValues).text);
    if (r.numericFields == nullptr) r.numericFields = new KROArray<KRONumericField*>(nullptr, 10);
    if (r.numericIndicators == nullptr) r.numericIndicators = new KROArray<long>(0, 10);
    // Taken before the append, so it is the index the new field gets: with three numeric fields it
    // is 3, and the indicator is written at 3 too.
    const long at = r.numericFields->numberOfElements();
    r.numericFields->addAsLast(numeric);
    setIndicator(*r.numericIndicators, at, firstPassFlag(numeric));
    turned[k] = 1;
    anyTurned = true;
  }
  // Runs after a failed field merge as well. The turned fields are already in numericFields and
  // would otherwise stand in both lists.
  if (anyTurned) removeMarked(discrete, turned);
  return rc;
}

void KROFieldsStatistics::moveToContinuous(KROFieldsStatistics& other) {
  if (result == nullptr) {
    // The code is lost because the method returns nothing; mergeWith has checked for a result on
    // both sides before it calls.
    noResult();
    return;
  }
  KRODBasicDescrStatsResult& r = *result;
  if (r.discreteFields == nullptr || other.result == nullptr ||
      other.result->numericFields == nullptr) {
    return;
  }
  const KROArray<KRONumericField*>* theirs = other.result->numericFields;
  std::unordered_map<std::string, long> positions;
  for (long p = countOf(theirs) - 1; p >= 0; --p) {  // the first of a name wins
    const KRONumericField* field = theirs->get(p);
    if (field != nullptr && field->name != nullptr) positions[field->name] = p;
  }

  KROArray<KROField*>* discrete = r.discreteFields;
  const long nD = discrete->numberOfElements();
  std::vector<char> moved(static_cast<size_t>(nD), 0);
  std::vector<std::pair<long, KRONumericField*>> arrivals;  // (position in other, field)
  for (long k = 0; k < nD; ++k) {
    KROField* field = discrete->get(k);
    if (field == nullptr || field->name == nullptr || !isNumericDiscrete(field)) continue;
    const auto found = positions.find(field->name);
    if (found == positions.end()) continue;
    auto* numeric = dynamic_cast<KRONumericField*>(field);
    if (numeric == nullptr) continue;
    numeric->forceContinuous();
    KROMsg::getInstance()->iexception(0, KRO_COMP_DATA_ACCESS, 2092, shown(numeric->name));
    moved[k] = 1;
    arrivals.emplace_back(found->second, numeric);
  }
  if (arrivals.empty()) return;
  // Only the pointers leave the discrete list; arrivals keeps them until they are placed in the
  // new numeric list.
  removeMarked(discrete, moved);

  // Each arriving field goes to the position other has it at, as far as the
  // fields already placed allow; one merge instead of an insertion each.
  std::stable_sort(arrivals.begin(), arrivals.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const KROArray<KRONumericField*>* before = r.numericFields;
  const long nBefore = countOf(before);
  const long total = nBefore + static_cast<long>(arrivals.size());
  auto* fields = new KROArray<KRONumericField*>(nullptr, total);
  auto* indicators = new KROArray<long>(0, total);
  long e = 0;
  size_t a = 0;
  for (long at = 0; at < total; ++at) {
    // With A, B, C present and X and Y arriving for positions 1 and 5, the result is A, X, B, C,
    // Y: Y comes last because the present fields run out before position 5. Once the arrivals are
    // used up, e is still below nBefore, since total is the sum of both counts.
    const bool takeArrival =
        a < arrivals.size() && (arrivals[a].first <= at || e == nBefore);
    if (takeArrival) {
      fields->addAsLast(arrivals[a].second);
      indicators->addAsLast(firstPassFlag(arrivals[a].second));
      ++a;
    } else {
      fields->addAsLast(before->get(e));
      // An indicator travels with its field, so a flag keeps its owner although the position
      // changes.
      indicators->addAsLast(indicatorAt(r.numericIndicators, e));
      ++e;
    }
  }
  // The old lists can go only now, because the loop reads from both of them.
  delete r.numericFields;
  delete r.numericIndicators;
  r.numericFields = fields;
  r.numericIndicators = indicators;
}

short KROFieldsStatistics::updateFields(const KROArray<KRONumericField*>* numericFields,
                                        const KROArray<KROField*>* otherFields) {
  // A temporary list, because updateFields2 removes what it matches. The caller's lists stay as
  // they are, so the caller learns of unmatched fields only by calling updateFields2 itself.
  auto* joined = new KROArray<KROField*>(nullptr, countOf(numericFields) + countOf(otherFields));
  for (long i = 0; i < countOf(numericFields); ++i) joined->addAsLast(numericFields->get(i));
  joined->append(otherFields);
  const short rc = updateFields2(joined);
  delete joined;
  return rc;
}

short KROFieldsStatistics::updateFields(const KROArray<KROField*>* fields) {
  // Works on a copy for the same reason: the matched fields are removed from the copy and not from
  // the caller's list.
  auto* copy = fields != nullptr ? new KROArray<KROField*>(*fields) : new KROArray<KROField*>(nullptr, 2);
  const short rc = updateFields2(copy);
  delete copy;
  return rc;
}

short KROFieldsStatistics::updateFields2(KROArray<KROField*>* fields) {
  if (result == nullptr) return noResult();
  const KRODBasicDescrStatsResult& r = *result;
  const long nC = countOf(r.numericFields);
  const long nD = countOf(r.discreteFields);
  const long given = countOf(fields);
  if (nC + nD != given) report(-2, 2093, Count(nC + nD).text, Count(given).text);

  // Positions of the given fields by name, in list order; a match takes the
  // first one not yet taken.
  std::unordered_map<std::string, std::vector<long>> byName;
  for (long i = 0; i < given; ++i) {
    const KROField* field = fields->get(i);
    if (field != nullptr && field->name != nullptr) byName[field->name].push_back(i);
  }
  std::unordered_map<std::string, size_t> used;
  std::vector<char> taken(static_cast<size_t>(given), 0);
  // Hands out namesakes one by one. If x is given at positions 0 and 3, the first call for x
  // returns field 0, the second field 3 and a third null, which the loops below report as 2096.
  auto take = [&](const char* name) -> KROField* {
    if (name == nullptr) return nullptr;
    const auto found = byName.find(name);
    if (found == byName.end()) return nullptr;
    size_t& next = used[name];
    if (next >= found->second.size()) return nullptr;
    const long i = found->second[next++];
    // A field counts as taken once its name matches, before its type is looked at, so a field
    // refused below with 2094 leaves the list too.
    taken[i] = 1;
    return fields->get(i);
  };

  short rc = 0;
  for (long i = 0; i < nC && rc >= 0; ++i) {
    const KRONumericField* held = r.numericFields->get(i);
    // The indicator, not the field, is the authority for the flag. It has to be written back
    // before setStatistics passes the held statistics on.
    if (held->continuousStatistics != nullptr) {
      held->continuousStatistics->countInFirstPass =
          static_cast<int>(indicatorAt(r.numericIndicators, i));
    }
    KROField* field = take(held->name);
    if (field == nullptr) {
      rc = report(-2, 2096, shown(held->name));
      break;
    }
    auto* numeric = dynamic_cast<KRONumericField*>(field);
    // A given field that is not yet continuous is converted first, so that it can take continuous
    // statistics; whatever is still not continuous afterwards is refused.
    if (numeric != nullptr && isNumericDiscrete(numeric)) numeric->forceContinuous();
    if (numeric == nullptr || numeric->fieldType != KRO_FIELD_CONTINUOUS) {
      rc = report(-2, 2094, shown(held->name));
      break;
    }
    if (held->continuousStatistics != nullptr) numeric->setStatistics(*held->continuousStatistics);
  }
  for (long i = 0; i < nD && rc >= 0; ++i) {
    KROField* held = r.discreteFields->get(i);
    KROField* field = take(held->name);
    if (field == nullptr) {
      rc = report(-2, 2096, shown(held->name));
      break;
    }
    // The held field is discrete here. A given field that is not continuous takes the value table
    // and the discrete statistics; a continuous one needs the conversion further down.
    if (field->fieldType != KRO_FIELD_CONTINUOUS) {
      if (held->valueTable != nullptr) field->updateHashTable(*held->valueTable);
      if (held->discreteStatistics != nullptr) {
        const short set = field->setStatistics(*held->discreteStatistics);
        // A negative code ends the loop through its condition; other codes are dropped.
        if (set < 0) rc = set;
      }
      continue;
    }
    auto* heldNumeric = dynamic_cast<KRONumericField*>(held);
    if (heldNumeric == nullptr ||
        KROGeneralField::fieldTypeToDataType(held->fieldType) != KRO_DATA_REAL) {
      rc = report(-2, 2095, shown(held->name));
      break;
    }
    auto* numeric = dynamic_cast<KRONumericField*>(field);
    if (numeric == nullptr) {
      rc = report(-2, 2094, shown(held->name));
      break;
    }
    // Converts the held field itself, so this changes the result as well as the given field.
    heldNumeric->forceContinuous();
    if (heldNumeric->continuousStatistics != nullptr) {
      numeric->setStatistics(*heldNumeric->continuousStatistics);
    }
  }
  // Reached after an error too, so fields now holds just those whose names were not matched up to
  // that point.
  removeMarked(fields, taken);
  return rc < 0 ? rc : 0;
}

KROArray<KROField*>* KROFieldsStatistics::getDiscreteFields() const {
  return result != nullptr ? result->discreteFields : nullptr;
}

KROArray<KRONumericField*>* KROFieldsStatistics::getContinuousFields() const {
  return result != nullptr ? result->numericFields : nullptr;
}

// 0 without a result, and no error is reported.
long KROFieldsStatistics::numberOfDiscreteFields() const { return countOf(getDiscreteFields()); }

long KROFieldsStatistics::numberOfContinuousFields() const {
  return countOf(getContinuousFields());
}

// ---- Exchange between tasks ----------------------------------------------------

KROFieldsStatistics* KROFieldsStatistics::gatherMergeOtherStats(int, int, int) { return nullptr; }

// Would own the gathered object, hence the delete after the merge. A mode of 2 turns into
// partitionMerge 1, other modes into 0.
short KROFieldsStatistics::gatherMergeStatsFromSlaves(int a, int b, int mode) {
  KROFieldsStatistics* gathered = gatherMergeOtherStats(a, nextArgument(b), mode);
  if (gathered == nullptr) return -2;
  const short rc = mergeWith(gathered, mode == 2);
  delete gathered;
  return rc;
}

KROFieldsStatistics* KROFieldsStatistics::gatherMergeNewStatsFromSlaves(int a, int b, int mode) {
  return gatherMergeOtherStats(a, nextArgument(b), mode);
}

// Fails with the bare code: no message is reported, unlike the missing-result case.
short KROFieldsStatistics::sendStatsToMaster(int) { return -2; }

short KROFieldsStatistics::broadcastMergedStats(int) { return -2; }

KROFieldsStatistics* KROFieldsStatistics::receiveMergedStats(int) { return nullptr; }

// The statistics passed in are neither read nor deleted, so they stay with the caller.
KROFieldsStatistics* KROFieldsStatistics::allgatherMergeStatsNew(KROFieldsStatistics*, int, int,
                                                                 int) {
  return nullptr;
}

short KROFieldsStatistics::exceptionMessageMPI(int a, int b) {
  // 16 bytes are enough for a 32-bit int: the longest, -2147483648, takes 11 characters and the
  // NUL.
  char first[16];
  char second[16];
  std::snprintf(first, sizeof first, "%d", a);
  std::snprintf(second, sizeof second, "%d", b);
  return report(-2, 2185, first, second);
}
