/*
 * Holds the fields of a basic statistics result with one indicator per field and a list of
 * partitions, and matches the fields by name with those of a record source. A constructor leaves
 * the object either open for one call of initialize, which checks the fields and takes over copies
 * of the lists, or already marked initialized. Indicators run parallel to the field lists by
 * index. The three matching methods all end in checkTypeAndSetDiscrStats or
 * checkTypeAndSetContStats, which write to the input field and leave the result field const. A
 * negative code counts as an error, a positive one as a warning.
 */
#include "libdatacore/results/KRODBasicDescrStatsResult.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KROGeneralField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODBasicPartition.h"

namespace {

// Message arguments are filled from the leading non-null texts, so a
// missing name is passed as "" to keep the arguments after it in place.
const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

long lengthOf(const char* s) { return s != nullptr ? static_cast<long>(std::strlen(s)) : 0; }

// A null list counts as empty, so the loops in this file run over a missing list without a check
// of their own.
template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

// A new list of the non-null elements of list, in order.
template <class T>
KROArray<T*>* copyWithoutNulls(const KROArray<T*>* list) {
  auto* copy = new KROArray<T*>(nullptr, countOf(list));
  for (long i = 0; i < countOf(list); ++i) {
    if (list->get(i) != nullptr) copy->addAsLast(list->get(i));
  }
  // The caller owns the new list; its elements are the same pointers as in the source list, not
  // copies of the objects.
  return copy;
}

// Name -> index of the first field of that name, so that matching two field
// lists by name costs one pass over each.
template <class F>
std::unordered_map<std::string, long> indexByName(const KROArray<F*>* list) {
  std::unordered_map<std::string, long> index;
  for (long i = 0; i < countOf(list); ++i) {
    const F* field = list->get(i);
    // emplace does not overwrite an existing key, which is what keeps the first index: the names
    // a, b, a give a -> 0 and b -> 1.
    if (field != nullptr && field->name != nullptr) index.emplace(field->name, i);
  }
  return index;
}

// Gives -1 for a null or unknown name, because 0 is a valid index; callers must test for a
// negative result before using it.
long lookup(const std::unordered_map<std::string, long>& index, const char* name) {
  if (name == nullptr) return -1;
  auto it = index.find(name);
  return it != index.end() ? it->second : -1;
}

// Gives the same answer as indexByName followed by lookup, but by a linear scan, which is cheaper
// when only one name is wanted.
template <class F>
long firstIndexOf(const KROArray<F*>* list, const char* name) {
  if (name == nullptr) return -1;
  for (long i = 0; i < countOf(list); ++i) {
    const F* field = list->get(i);
    if (field != nullptr && field->name != nullptr && std::strcmp(field->name, name) == 0) return i;
  }
  return -1;
}

// The indicator of field i; a missing list reads as all active.
long indicatorOf(const KROArray<long>* indicators, long i) {
  return indicators != nullptr ? indicators->get(i) : 0;
}

// Characters of value printed with "%ld".
long digitsOf(long value) {
  char text[32];
  // snprintf returns the length without the NUL, so 1234 gives 4; a minus sign would count as a
  // character. The 32 bytes hold any 64-bit long, which needs 20 characters at most.
  return std::snprintf(text, sizeof text, "%ld", value);
}

// Frees an array of texts made for the caller, texts included.
void freeTexts(KROArray<char*>* texts) {
  if (texts == nullptr) return;
  for (long i = 0; i < texts->numberOfElements(); ++i) delete[] texts->get(i);
  delete texts;
}

// Characters of every text of a list made for the caller, each with one
// more for its line end; the list is freed.
long linesLength(KROArray<char*>* texts, long& count) {
  count = countOf(texts);
  long length = 0;
  // The texts "yes" and "no" give 4 + 3 = 7 with count 2; a null text still counts 1 for its line
  // end.
  for (long i = 0; i < count; ++i) length += lengthOf(texts->get(i)) + 1;
  freeTexts(texts);
  return length;
}

short reportTypesDiffer(const KROField* input) {
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_KERNEL, 2117, orEmpty(input->name));
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void KRODBasicDescrStatsResult::setDefaults() {
  ownedFields = nullptr;
  resultName = nullptr;
  formatVersion = 0.0;
  initialized = 0;
  discreteFields = nullptr;
  numericFields = nullptr;
  discreteIndicators = nullptr;
  numericIndicators = nullptr;
  partitions = nullptr;
  testNbNumericFields = -1;
  testNbDiscreteFields = -1;
  testNbPartitions = -1;
  fTestField1 = 0;
  fTestField2 = 0;
  chiSquareField = 0;
  outlierTreatment = 0;
  miningSettings = nullptr;
}

// Stores a copy of the path without freeing an earlier one, so it is for constructors;
// updateResultFile replaces the path of a live object. On a null or empty path resultFileName is
// not touched.
short KRODBasicDescrStatsResult::takeResultFile(const char* resultFile) {
  if (resultFile == nullptr || *resultFile == '\0') {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2024);
  }
  resultFileName = kroNewStr(resultFile);
  return 0;
}

// Leaves initialized at 0, so the fields can still be supplied through initialize.
KRODBasicDescrStatsResult::KRODBasicDescrStatsResult() : KRODResult() {
  setDefaults();
  partitions = new KROArray<KRODBasicPartition*>(nullptr, 2);
}

// For a result that is to be filled: initialized stays 0 and initialize must follow. A bad path
// shows only in rc; the name and the partition list are set up by then, and the object can be
// destroyed as usual.
KRODBasicDescrStatsResult::KRODBasicDescrStatsResult(short& rc, const char* name,
                                                     const char* resultFile)
    : KRODResult() {
  KROMsg::setNewHandler();
  rc = 0;
  setDefaults();
  resultName = kroNewStr(name);
  partitions = new KROArray<KRODBasicPartition*>(nullptr, 2);
  rc = takeResultFile(resultFile);
}

// Marks the object as initialized at once, so a later call of initialize is refused with message
// 2115. The partition list stays null, which countOf reads as no partitions.
KRODBasicDescrStatsResult::KRODBasicDescrStatsResult(short& rc, const char* resultFile)
    : KRODResult() {
  KROMsg::setNewHandler();
  rc = 0;
  setDefaults();
  initialized = 1;
  rc = takeResultFile(resultFile);
}

KRODBasicDescrStatsResult::KRODBasicDescrStatsResult(short& rc, const char* resultFile,
                                                     std::ifstream& in)
    : KRODResult() {
  KROMsg::setNewHandler();
  rc = 0;
  setDefaults();
  initialized = 1;
  rc = takeResultFile(resultFile);
  // Without a path there is nothing to open, so the caller's stream is left untouched and rc keeps
  // the error of takeResultFile.
  if (rc != 0) return;
  in.open(resultFileName, std::ios::in);
  if (!in.is_open()) {
    rc = KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2023, resultFileName);
  }
}

// The stream parameter has no name because nothing is read from it here; only the path is stored.
KRODBasicDescrStatsResult::KRODBasicDescrStatsResult(short& rc, std::istream&,
                                                     const char* resultFile)
    : KRODResult() {
  KROMsg::setNewHandler();
  rc = 0;
  setDefaults();
  initialized = 1;
  rc = takeResultFile(resultFile);
}

KRODBasicDescrStatsResult::~KRODBasicDescrStatsResult() { resetMembers(); }

// Frees what the object owns and sets each pointer to null, so that a second call, or the
// destructor after an explicit call, frees nothing twice.
void KRODBasicDescrStatsResult::resetMembers() {
  delete[] resultName;
  resultName = nullptr;
  delete discreteFields;
  discreteFields = nullptr;
  delete numericFields;
  numericFields = nullptr;
  // Only the fields listed in ownedFields are deleted. The discrete and numeric lists are freed as
  // lists, since the fields passed to initialize stay with their owner.
  if (ownedFields != nullptr) {
    for (long i = ownedFields->numberOfElements() - 1; i >= 0; --i) delete ownedFields->get(i);
    delete ownedFields;
    ownedFields = nullptr;
  }
  delete discreteIndicators;
  discreteIndicators = nullptr;
  delete numericIndicators;
  numericIndicators = nullptr;
  delete[] miningSettings;
  miningSettings = nullptr;
  if (partitions != nullptr) {
    // Each partition takes itself out of the list as it goes.
    while (partitions->numberOfElements() > 0) {
      // The index is taken before the delete so that the count can be compared afterwards. With 3
      // partitions last is 2: a count of 2 means the partition has left, a count still at 3 means
      // it must be removed here, or the loop would meet the dangling pointer again.
      const long last = partitions->numberOfElements() - 1;
      KRODBasicPartition* partition = partitions->get(last);
      delete partition;
      // A partition that did not leave (null, or one whose result is
      // another) is dropped from the list all the same.
      if (partitions->numberOfElements() > last) partitions->removeAtPosition(last);
    }
    delete partitions;
    partitions = nullptr;
  }
}

void KRODBasicDescrStatsResult::updateName(const char* name) {
  // The copy is made before the old text is freed, so the call also works when name points to
  // resultName itself.
  char* copy = kroNewStr(name);
  delete[] resultName;
  resultName = copy;
}

// A null or empty path is refused and the former one stays. Otherwise the new copy is made before
// the old text is freed, so file may point to resultFileName itself.
short KRODBasicDescrStatsResult::updateResultFile(const char* file) {
  if (file == nullptr || *file == '\0') {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2024);
  }
  char* copy = kroNewStr(file);
  delete[] resultFileName;
  resultFileName = copy;
  return 0;
}

// ---------------------------------------------------------------------------
// Fields and indicators

short KRODBasicDescrStatsResult::initialize(const KROArray<KRONumericField*>* numeric,
                                            const KROArray<KROField*>* discrete,
                                            const KROArray<long>* numericIndicators_,
                                            const KROArray<long>* discreteIndicators_) {
  KROMsg* msg = KROMsg::getInstance();
  const char* name = orEmpty(resultName);
  if (initialized != 0) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2115, name);

  // Nulls are dropped before counting, so lists with only nulls end in message 2068 like empty
  // ones. The unique_ptrs free the copied lists on every early return below.
  std::unique_ptr<KROArray<KROField*>> discreteCopy(
      discrete != nullptr ? copyWithoutNulls(discrete) : nullptr);
  std::unique_ptr<KROArray<KRONumericField*>> numericCopy(
      numeric != nullptr ? copyWithoutNulls(numeric) : nullptr);
  const long nD = countOf(discreteCopy.get());
  const long nN = countOf(numericCopy.get());

  bool reported = false;
  short rc = 0;
  if (nD + nN == 0) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2068, name);
  }
  // The loop does not stop at the first bad field, so each one gets its message; rc keeps the code
  // of the last. Numeric fields are looked at only when all discrete ones pass.
  for (long i = 0; i < nD; ++i) {
    const KROField* field = discreteCopy->get(i);
    if (field->discreteStatistics == nullptr) {
      rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2111, name, orEmpty(field->name));
      reported = true;
    } else if (field->fieldType == KRO_FIELD_NUMERIC && field->discreteStatistics->isComplete == 0) {
      rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2114, name, orEmpty(field->name));
      reported = true;
    }
  }
  if (!reported) {
    for (long i = 0; i < nN; ++i) {
      const KRONumericField* field = numericCopy->get(i);
      const KROContinuousStatistics* stats = field->continuousStatistics;
      if (stats == nullptr) {
        rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2112, name, orEmpty(field->name));
        reported = true;
      } else if (stats->momentsFixed == 0 && stats->countInFirstPass == 0) {
        rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2113, name, orEmpty(field->name));
        reported = true;
      }
    }
  }
  if (reported) return rc;

  // Indicators from the caller are copied, so the caller keeps its own list. A new list is given
  // its length explicitly, so that each field index has an entry.
  auto* newNumericIndicators = numericIndicators_ != nullptr
                                   ? new KROArray<long>(*numericIndicators_)
                                   : new KROArray<long>(0, nN);
  if (numericIndicators_ == nullptr) newNumericIndicators->setNumberOfElements(nN);
  auto* newDiscreteIndicators = discreteIndicators_ != nullptr
                                    ? new KROArray<long>(*discreteIndicators_)
                                    : new KROArray<long>(0, nD);
  if (discreteIndicators_ == nullptr) newDiscreteIndicators->setNumberOfElements(nD);

  // Members change only from here on, after all checks, so a refused call leaves the object as it
  // was and initialize can be called again with better lists.
  delete discreteFields;
  delete numericFields;
  delete discreteIndicators;
  delete numericIndicators;
  discreteFields = discreteCopy.release();
  numericFields = numericCopy.release();
  numericIndicators = newNumericIndicators;
  discreteIndicators = newDiscreteIndicators;
  initialized = 1;
  return 0;
}

long KRODBasicDescrStatsResult::findFirstIndexOfField(const KROArray<KROField*>* list,
                                                      const char* name) const {
  return firstIndexOf(list, name);
}

long KRODBasicDescrStatsResult::findFirstIndexOfField(const KROArray<KRONumericField*>* list,
                                                      const char* name) const {
  return firstIndexOf(list, name);
}

// Discrete fields are searched first, so a name that stands in both lists gives the discrete
// field. Null means that no field has the name.
KROField* KRODBasicDescrStatsResult::findFieldByName(const char* name) const {
  long i = findFirstIndexOfField(discreteFields, name);
  if (i >= 0) return discreteFields->get(i);
  i = findFirstIndexOfField(numericFields, name);
  if (i >= 0) return numericFields->get(i);
  return nullptr;
}

// Returns the first field with exactly this indicator, numeric fields before discrete ones. A
// field list without an indicator list is passed over, even when value is 0.
KROField* KRODBasicDescrStatsResult::findFieldByIndicator(int value) const {
  if (numericIndicators != nullptr) {
    for (long i = 0; i < countOf(numericFields); ++i) {
      if (numericIndicators->get(i) == value && numericFields->get(i) != nullptr) {
        return numericFields->get(i);
      }
    }
  }
  if (discreteIndicators != nullptr) {
    for (long i = 0; i < countOf(discreteFields); ++i) {
      if (discreteIndicators->get(i) == value && discreteFields->get(i) != nullptr) {
        return discreteFields->get(i);
      }
    }
  }
  return nullptr;
}

// Numeric fields are searched first, the other way round from findFieldByName: for a name in both
// lists only the numeric indicator changes. Of several fields with the same name in one list, only
// the first is set.
short KRODBasicDescrStatsResult::setFieldIndicator(const char* name, long value) {
  long i = findFirstIndexOfField(numericFields, name);
  if (i >= 0) {
    if (numericIndicators == nullptr) numericIndicators = new KROArray<long>(0, countOf(numericFields));
    numericIndicators->replaceAtPosition(i, value);
    return 0;
  }
  i = findFirstIndexOfField(discreteFields, name);
  if (i >= 0) {
    if (discreteIndicators == nullptr) {
      discreteIndicators = new KROArray<long>(0, countOf(discreteFields));
    }
    discreteIndicators->replaceAtPosition(i, value);
    return 0;
  }
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_RESULT, 2118, orEmpty(name),
                                           orEmpty(resultName));
}

// An unknown name does not stop the loop. For the names a, x, b with x unknown, a and b are set
// and the error for x is returned; with several errors the last one is returned.
short KRODBasicDescrStatsResult::setFieldIndicators(const KROArray<char*>* names, long value) {
  short rc = 0;
  for (long i = 0; i < countOf(names); ++i) {
    const short one = setFieldIndicator(names->get(i), value);
    if (one < 0) rc = one;
  }
  return rc;
}

// Stops at the first incomplete field, discrete ones first, so at most one message is written. The
// report argument decides only about the message, not about the result; a result without fields
// counts as complete.
int KRODBasicDescrStatsResult::basicStatsComplete(int report) const {
  const KROField* failed = nullptr;
  for (long i = 0; i < countOf(discreteFields) && failed == nullptr; ++i) {
    const KROField* field = discreteFields->get(i);
    if (field == nullptr) continue;
    // Stricter than initialize: a discrete field of any type must be complete here, and a numeric
    // field below needs fixed moments, with countInFirstPass no substitute.
    if (field->discreteStatistics == nullptr || field->discreteStatistics->isComplete == 0) {
      failed = field;
    }
  }
  for (long i = 0; i < countOf(numericFields) && failed == nullptr; ++i) {
    const KRONumericField* field = numericFields->get(i);
    if (field == nullptr) continue;
    if (field->continuousStatistics == nullptr || field->continuousStatistics->momentsFixed == 0) {
      failed = field;
    }
  }
  if (failed == nullptr) return 1;
  if (report != 0) {
    KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2025, orEmpty(resultName),
                                      orEmpty(failed->name));
  }
  return 0;
}

short KRODBasicDescrStatsResult::exceptionMessageNL(const char* text) const {
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2213, orEmpty(text));
}

// ---------------------------------------------------------------------------
// Statistics

short KRODBasicDescrStatsResult::updateStatistics(long i) {
  const long n = countOf(partitions);
  // A null entry is refused like an index out of range; the message then shows the index asked for
  // and the number of partitions.
  if (i >= 0 && i < n && partitions->get(i) != nullptr) {
    partitions->get(i)->updateStatistics();
    return 0;
  }
  char index[32];
  char count[32];
  std::snprintf(index, sizeof index, "%ld", i);
  std::snprintf(count, sizeof count, "%ld", n);
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2027, index, count);
}

void KRODBasicDescrStatsResult::completeStatistics() {
  for (long i = 0; i < countOf(partitions); ++i) {
    if (partitions->get(i) != nullptr) partitions->get(i)->completeStatistics();
  }
}

// Takes the largest total, not the sum: fields with totals of 100, 98 and 100 give 100. Without
// any statistics the result is 0. getResultSize uses it to find how many digits a frequency can
// need.
long KRODBasicDescrStatsResult::getTotalFrequency() const {
  long total = 0;
  for (long i = 0; i < countOf(discreteFields); ++i) {
    const KROField* field = discreteFields->get(i);
    if (field != nullptr && field->discreteStatistics != nullptr &&
        field->discreteStatistics->totalFrequency > total) {
      total = field->discreteStatistics->totalFrequency;
    }
  }
  for (long i = 0; i < countOf(numericFields); ++i) {
    const KRONumericField* field = numericFields->get(i);
    if (field != nullptr && field->continuousStatistics != nullptr &&
        field->continuousStatistics->totalFrequency > total) {
      total = field->continuousStatistics->totalFrequency;
    }
  }
  return total;
}

short KRODBasicDescrStatsResult::setMiningSettings(const char* text) {
  // Copying before freeing lets text point to miningSettings itself; a null text clears the
  // settings, since kroNewStr returns null for it.
  char* copy = kroNewStr(text);
  delete[] miningSettings;
  miningSettings = copy;
  return 0;
}

// The estimate follows the section's layout: the name line; the counts,
// the subclass real and the two indicator lines (14 characters an
// indicator); the partition names; one frequency figure of F characters
// (digits of the largest total, and its blank) per statistics object and
// value; per discrete field its name, type and count lines, values and
// descriptions; per numeric field its name, type and bucket lines, and a
// block of moments (56) and per bucket a frequency and two sums (F + 28)
// for each statistics object.
long KRODBasicDescrStatsResult::getResultSize() const {
  // P counts one statistics object more than there are partitions. With 2 partitions and a largest
  // total of 1234, P is 3 and F is 4 + 1 = 5.
  const long P = countOf(partitions) + 1;
  const long F = digitsOf(getTotalFrequency()) + 1;

  long size = lengthOf(resultName) + 1;
  size += 28 + 14 * P;
  size += 14 * (countOf(numericIndicators) + countOf(discreteIndicators));
  for (long i = 0; i < countOf(partitions); ++i) {
    const KRODBasicPartition* partition = partitions->get(i);
    size += (partition != nullptr ? lengthOf(partition->partitionName) : 0) + 1;
  }
  size += F * P;

  for (long i = 0; i < countOf(discreteFields); ++i) {
    KROField* field = discreteFields->get(i);
    if (field == nullptr) continue;
    long nbValues = 0;
    long nbDescriptions = 0;
    size += lengthOf(field->name) + 31;
    // Both getters return lists made for the caller, which linesLength frees after measuring them.
    size += linesLength(field->getAllStringValues(), nbValues);
    size += linesLength(field->getAllDescriptionsOnly(), nbDescriptions);
    // With P = 3 and F = 5, a discrete field "sex" with the values "m" and "f" and no descriptions
    // adds 3 + 31, then 4 for the value lines, then 5 * 3 * 3 = 45, which makes 83.
    size += F * (nbValues + 1) * P;
  }
  for (long i = 0; i < countOf(numericFields); ++i) {
    const KRONumericField* field = numericFields->get(i);
    if (field == nullptr) continue;
    const long B = field->continuousStatistics != nullptr ? field->continuousStatistics->nbBuckets : 0;
    // With P = 3 and F = 5, a numeric field "age" with 10 buckets adds 3 + 45 + 56 * 3 + 33 * 12 *
    // 3 = 1404. The bucket part dominates, so the estimate grows mainly with buckets times
    // partitions.
    size += lengthOf(field->name) + 45 + 56 * P + (F + 28) * (B + 2) * P;
  }
  return size;
}

// ---------------------------------------------------------------------------
// Matching the fields of a record source

short KRODBasicDescrStatsResult::checkFieldsForStatistic(const KROArray<KROField*>* inputs) const {
  const auto discreteIndex = indexByName(discreteFields);
  const auto numericIndex = indexByName(numericFields);
  short rc = 0;
  // Every input is checked even after an error, and the code of the last error is returned. The
  // discrete list is asked first, so a name in both lists is matched as discrete.
  for (long i = 0; i < countOf(inputs); ++i) {
    KROField* input = inputs->get(i);
    if (input == nullptr) continue;
    short one = 0;
    long j = lookup(discreteIndex, input->name);
    if (j >= 0) {
      one = checkTypeAndSetDiscrStats(input, discreteFields->get(j), 1, 0);
    } else if ((j = lookup(numericIndex, input->name)) >= 0) {
      one = checkTypeAndSetContStats(input, numericFields->get(j), 1, 0);
    } else {
      one = KROMsg::getInstance()->iexception(-2, KRO_COMP_RESULT, 2118, orEmpty(input->name),
                                              orEmpty(resultName));
    }
    if (one < 0) rc = one;
  }
  return rc;
}

short KRODBasicDescrStatsResult::checkTypeAndSetDiscrStats(KROField* input,
                                                           const KROField* resultField,
                                                           int setValues,
                                                           int keepStatistics) const {
  // A continuous input is turned into a discrete numeric one when the result field is such. This
  // must come before the comparison below, which would otherwise refuse it, and it happens even
  // when setValues is 0.
  if (input->fieldType == KRO_FIELD_NUMERIC && resultField->fieldType == KRO_FIELD_DISCRETE_NUMERIC) {
    input->fieldType = KRO_FIELD_DISCRETE_NUMERIC;
  }
  if (input->fieldType != resultField->fieldType) return reportTypesDiffer(input);
  if (setValues == 0) return 0;

  // The value range: a field of a real data type takes the result field's
  // values as reals, any other its value texts.
  if (KROGeneralField::fieldTypeToDataType(resultField->fieldType) != KRO_DATA_STRING) {
    // The type code alone does not prove the class of the object, so the cast is checked and a
    // mismatch is reported like a difference in type.
    auto* numeric = dynamic_cast<KRONumericField*>(input);
    if (numeric == nullptr) return reportTypesDiffer(input);
    std::unique_ptr<KROArray<double>> values(resultField->getAllRealValues());
    numeric->setValueRange(values.get());
  } else {
    auto* categorical = dynamic_cast<KROCategoricalField*>(input);
    if (categorical == nullptr) return reportTypesDiffer(input);
    KROArray<char*>* texts = resultField->getAllStringValues();
    categorical->setValueRange(texts);
    freeTexts(texts);
  }
  // With keepStatistics set, only the value range is taken over and the input's statistics stay as
  // they are. If setStatistics fails, the range has already been set but valueRangeFixed has not.
  if (keepStatistics == 0 && resultField->discreteStatistics != nullptr) {
    const short rc = input->setStatistics(*resultField->discreteStatistics);
    if (rc < 0) return rc;
  }
  input->valueRangeFixed = 1;
  return 0;
}

short KRODBasicDescrStatsResult::checkTypeAndSetContStats(KROField* input,
                                                          const KRONumericField* resultField,
                                                          int copyStatistics, int reset) const {
  auto* numeric = dynamic_cast<KRONumericField*>(input);
  // forceContinuous runs before the types are compared, so the comparison sees the type it leaves
  // behind. The null test comes first in that condition and guards the later uses of numeric.
  if (numeric != nullptr && input->fieldType == KRO_FIELD_NUMERIC) numeric->forceContinuous();
  if (numeric == nullptr || input->fieldType != resultField->fieldType) {
    return reportTypesDiffer(input);
  }
  if (copyStatistics == 0) return 0;
  if (resultField->continuousStatistics != nullptr) {
    numeric->setStatistics(*resultField->continuousStatistics);
    // With reset set, the statistics are first taken over from the result field and then resetAll
    // is called on the input's object, not on the result field's.
    if (reset != 0 && numeric->continuousStatistics != nullptr) {
      numeric->continuousStatistics->resetAll();
    }
  }
  return 0;
}

short KRODBasicDescrStatsResult::checkFieldsForApplication(KROArray<KROField*>* inputs,
                                                           KROArray<KROField*>*& discreteOut,
                                                           KROArray<KRONumericField*>*& numericOut,
                                                           int setValues, int flag) {
  KROMsg* msg = KROMsg::getInstance();
  if (initialized == 0) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2116, orEmpty(resultName), "");
  }
  const long nD = countOf(discreteFields);
  const long nN = countOf(numericFields);
  // The caller must free both lists. They point to the caller's own input fields, and each is null
  // when the result has no fields of that kind. When the result is not initialized, the return
  // above leaves both arguments unchanged.
  discreteOut = nD > 0 ? new KROArray<KROField*>(nullptr, nD) : nullptr;
  numericOut = nN > 0 ? new KROArray<KRONumericField*>(nullptr, nN) : nullptr;
  if (discreteIndicators == nullptr) discreteIndicators = new KROArray<long>(0, 2);
  if (numericIndicators == nullptr) numericIndicators = new KROArray<long>(0, 2);

  const auto inputIndex = indexByName(inputs);
  short rc = 0;
  // The running code keeps the first result unless a later error follows
  // a warning.
  auto take = [&rc](short check) {
    // The checks 1, 0, -2 in this order leave rc at 1, 1 and -2; after that neither a warning nor
    // another error replaces it.
    if (rc == 0 || (rc > 0 && check < 0)) rc = check;
  };

  for (long i = 0; i < nD; ++i) {
    const KROField* field = discreteFields->get(i);
    // A negative indicator marks an inactive field, which the record source need not supply.
    if (field == nullptr || discreteIndicators->get(i) < 0) continue;
    const long j = lookup(inputIndex, field->name);
    if (j < 0) {
      // A missing active field is an error, but the loop goes on so that all missing ones are
      // reported. rc is set directly and so replaces any warning before it.
      msg->iexception(-2, KRO_COMP_KERNEL, 2120, orEmpty(field->name));
      rc = -2;
      continue;
    }
    KROField* input = inputs->get(j);
    const short check = checkTypeAndSetDiscrStats(input, field, setValues, flag);
    // A check that ends in a warning still lets the input into the list; only errors keep it out.
    if (check >= 0) discreteOut->addAsLast(input);
    take(check);
  }
  for (long i = 0; i < nN; ++i) {
    const KRONumericField* field = numericFields->get(i);
    if (field == nullptr || numericIndicators->get(i) < 0) continue;
    const long j = lookup(inputIndex, field->name);
    if (j < 0) {
      msg->iexception(-2, KRO_COMP_KERNEL, 2120, orEmpty(field->name));
      rc = -2;
      continue;
    }
    KROField* input = inputs->get(j);
    // The same flag means different things for the two kinds: for a discrete field it keeps the
    // input's own statistics, for a numeric one it resets them after they are taken over.
    const short check = checkTypeAndSetContStats(input, field, setValues, flag);
    if (check >= 0) numericOut->addAsLast(dynamic_cast<KRONumericField*>(input));
    take(check);
  }

  const auto discreteIndex = indexByName(discreteFields);
  const auto numericIndex = indexByName(numericFields);
  // The loops above went through the result's fields; this one goes through the inputs and warns
  // about those that no active field uses.
  for (long i = 0; i < countOf(inputs); ++i) {
    const KROField* input = inputs->get(i);
    if (input == nullptr) continue;
    short warning = 0;
    // The index holds the first input of each name. For age, sex, age the third input finds 0
    // instead of 2 and is reported as a repeat. An input without a name finds -1 and is reported
    // here too.
    if (lookup(inputIndex, input->name) != i) {
      warning = msg->iexception(1, KRO_COMP_KERNEL, 2216, orEmpty(input->name));
    } else {
      const long d = lookup(discreteIndex, input->name);
      const long n = lookup(numericIndex, input->name);
      const bool activeDiscrete = d >= 0 && discreteIndicators->get(d) >= 0;
      const bool activeNumeric = n >= 0 && numericIndicators->get(n) >= 0;
      if (activeDiscrete || activeNumeric) continue;
      if (n < 0) {
        warning = msg->iexception(1, KRO_COMP_RESULT, 2118, orEmpty(input->name),
                                  orEmpty(resultName));
      } else {
        warning = msg->iexception(1, KRO_COMP_RESULT, 2119, orEmpty(input->name));
      }
    }
    // A warning is kept only when nothing came before it, so it cannot hide an error from the
    // loops above.
    if (rc == 0) rc = warning;
  }
  return rc;
}

short KRODBasicDescrStatsResult::checkPredictedField(KROField* field, int setValues, int flag) {
  const char* name = field != nullptr ? field->name : nullptr;
  auto predicted = [](long indicator) {
    return indicator == cvPredicted || indicator == cvPredictedClass;
  };
  if (name != nullptr) {
    // The scan does not use findFirstIndexOfField, which would stop at the first field of that
    // name: a later one with the same name may be the one that carries a predicted indicator.
    for (long i = 0; i < countOf(discreteFields); ++i) {
      const KROField* candidate = discreteFields->get(i);
      if (candidate != nullptr && candidate->name != nullptr &&
          std::strcmp(candidate->name, name) == 0 && predicted(indicatorOf(discreteIndicators, i))) {
        return checkTypeAndSetDiscrStats(field, candidate, setValues, flag);
      }
    }
    for (long i = 0; i < countOf(numericFields); ++i) {
      const KRONumericField* candidate = numericFields->get(i);
      if (candidate != nullptr && candidate->name != nullptr &&
          std::strcmp(candidate->name, name) == 0 && predicted(indicatorOf(numericIndicators, i))) {
        return checkTypeAndSetContStats(field, candidate, setValues, flag);
      }
    }
  }
  // Reached for a null field, a field without a name, an unknown name, and a known name whose
  // indicator is not one of the two predicted values.
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_RESULT, 2125, orEmpty(name));
}
