// The chi-square test and the F-test over the fields and partitions of a
// descriptive-statistics result, and the cursors that run them for every
// field or pair of fields.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KROGeneralField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROHashTable.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "libdatacore/results/KRODBasicPartition.h"
#include "libdatacore/results/KRODChiSquareResult.h"
#include "libdatacore/results/KRODFTestResult.h"

namespace {

// Runs chi-square tests of a field against the partitions and F-tests between two numeric fields.
// Each test can be called by name or through a first/next pair of cursor methods that picks the
// names and calls the same test. The cursors number the fields in one sequence, numeric ones
// before discrete ones, using counts stored in the result. The first call refreshes these counts
// and sets the position, and the next call moves on from there, so the field lists should not
// change in between. A cursor returns 1 when a test was run and 0 at the end, while the outcome of
// the test is in rc.
const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

// A null list counts as empty, so the loops and checks below need no null test of their own.
template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

// Returns a new string, as kroNewStr does for real names, so a label or name has the same
// ownership whether it was copied or made from a number.
char* decimalText(long n) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", n);
  return kroNewStr(text);
}

long sumOf(const KROArray<long>* counts) {
  long sum = 0;
  for (long i = 0; i < countOf(counts); ++i) sum += counts->get(i);
  return sum;
}

// The statistics a partition counts a field in, when they hold counts.
bool counted(const KROArray<long>* frequencies) {
  return countOf(frequencies) > 0 && sumOf(frequencies) > 0;
}

// Columns of a numeric field: the internal bucket numbers of the entries
// of its frequency array, ascending. A dense array is indexed by the
// number itself; a hashed one holds the numbers in its table.
std::vector<long> bucketColumns(const KROContinuousStatistics& s) {
  std::vector<long> numbers;
  const long n = countOf(s.frequencies);
  numbers.reserve(n > 0 ? n : 0);
  for (long i = 0; i < n; ++i) {
    if (s.sparseBuckets == nullptr) {
      numbers.push_back(i);
    } else {
      const char* key = s.sparseBuckets->original(i);
      // The table keeps its keys as text, so the number is parsed back; an entry without a key
      // falls back on its position.
      numbers.push_back(key != nullptr ? std::strtol(key, nullptr, 10) : i);
    }
  }
  // A table lists its keys in the order they were entered, not by size. Keys 7, 2, 5 become the
  // columns 2, 5, 7, so the contingency table runs through the buckets from low to high.
  if (s.sparseBuckets != nullptr) std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// The frequency that statistics p (a partition's) hold for the bucket of
// internal number `internal` of the field's statistics f. Two hashed
// histograms share their internal numbers; otherwise the bucket number
// links them.
long bucketFrequency(const KROContinuousStatistics& p, const KROContinuousStatistics& f,
                     long internal) {
  // The bucket number is the internal number less the field's offset plus 1: with offset 3,
  // internal number 5 is bucket 3. The partition then finds its own slot for that number.
  const long slot = (p.sparseBuckets != nullptr && f.sparseBuckets != nullptr)
                        ? p.sparseBuckets->lookup(internal)
                        : p.getIndexOfBucketNumber(internal - f.bucketOffset + 1);
  // A bucket that the partition has no slot for was not met there and counts 0.
  return slot >= 0 && p.frequencies != nullptr ? p.frequencies->get(slot) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Counts and the field order of the tests

void KRODBasicDescrStatsResult::initFTestChiSquareVars() {
  // Fills in just the counts that are still negative, which marks them as not yet taken. The
  // next-methods call this, so a running cursor keeps the counts with which it was started.
  if (testNbNumericFields < 0) testNbNumericFields = countOf(numericFields);
  if (testNbDiscreteFields < 0) testNbDiscreteFields = countOf(discreteFields);
  if (testNbPartitions < 0) testNbPartitions = countOf(partitions);
}

// Takes the counts anew whatever they were, for the start of a cursor or a question about the
// number of results.
void KRODBasicDescrStatsResult::refreshTestCounts() {
  testNbNumericFields = countOf(numericFields);
  testNbDiscreteFields = countOf(discreteFields);
  testNbPartitions = countOf(partitions);
}

// Maps a position in the joint sequence to a field. With 3 numeric and 2 discrete fields, position
// 3 is the first discrete field and position 5 gives null. The stored counts may be older than the
// lists, so the present lengths are checked too.
KROField* KRODBasicDescrStatsResult::testField(long i) const {
  if (i < 0) return nullptr;
  if (i < testNbNumericFields) {
    return i < countOf(numericFields) ? numericFields->get(i) : nullptr;
  }
  const long d = i - testNbNumericFields;
  return d < testNbDiscreteFields && d < countOf(discreteFields) ? discreteFields->get(d)
                                                                 : nullptr;
}

// Must accept the same fields as the search in fTest; otherwise the cursor would offer names that
// the test then refuses.
bool KRODBasicDescrStatsResult::fTestEligible(long i) const {
  KROField* field = testField(i);
  if (field == nullptr) return false;
  if (i < testNbNumericFields) return true;
  return KROGeneralField::fieldTypeToDataType(field->fieldType) == KRO_DATA_REAL &&
         dynamic_cast<KRONumericField*>(field) != nullptr;
}

// ---------------------------------------------------------------------------
// Chi-square test

short KRODBasicDescrStatsResult::chiSquareTest(const char* fieldName,
                                               KRODChiSquareResult& result) {
  KROMsg* msg = KROMsg::getInstance();
  if (fieldName == nullptr) return msg->iexception(-2, KRO_COMP_RESULT, 2170);
  // Numeric fields are searched first. A null or unknown name returns before reinit, so the
  // caller's result keeps its former contents in these two cases.
  long index = findFirstIndexOfField(numericFields, fieldName);
  const bool numeric = index >= 0;
  if (!numeric) index = findFirstIndexOfField(discreteFields, fieldName);
  if (index < 0) {
    return msg->iexception(-2, KRO_COMP_RESULT, 2118, fieldName, orEmpty(resultName));
  }
  result.reinit();
  result.setFieldName(fieldName);
  const long nPartitions = countOf(partitions);

  if (numeric) {
    const KROContinuousStatistics* own = numericFields->get(index)->continuousStatistics;
    // Without statistics there are no columns; the test still runs on the emptied result, and its
    // code goes to the caller.
    if (own == nullptr) return result.computeChiSquareTest(resultName);
    const std::vector<long> columns = bucketColumns(*own);
    const long n = static_cast<long>(columns.size());
    for (long j = 0; j < n; ++j) {
      // The same conversion as in bucketFrequency, so the label and the cells of column j speak of
      // the same bucket. A bucket without limits text is labelled with this number.
      const long bucket = columns[j] - own->bucketOffset + 1;
      char* label = nullptr;
      if (own->getBucketLimitsAsString(bucket, label) == 0) label = decimalText(bucket);
      result.setOccuringValue(j, label, n);
    }
    // Rows are counted apart from partitions, so a partition left out makes no gap. If partition 1
    // of 0, 1, 2 is empty, partition 2 becomes row 1, but unnamed it is still called "2".
    long row = 0;
    for (long p = 0; p < nPartitions; ++p) {
      const KRODBasicPartition* partition = partitions->get(p);
      if (partition == nullptr || n == 0) continue;
      const KROContinuousStatistics* s = partition->continuousStatistics != nullptr
                                             ? partition->continuousStatistics->get(index)
                                             : nullptr;
      // A partition without counts would be a row of zeros, whose expected frequencies are zero,
      // and the chi-square statistic divides by them.
      if (s == nullptr || !counted(s->frequencies)) continue;
      // One cell per column, in column order. The columns come from the field's own statistics, so
      // the rows line up even when the partitions have met different buckets.
      auto* cells = new KROArray<long>(0, n);
      for (long j = 0; j < n; ++j) cells->addAsLast(bucketFrequency(*s, *own, columns[j]));
      char* name = partition->partitionName != nullptr ? kroNewStr(partition->partitionName)
                                                      : decimalText(p);
      result.takeRowOfContingencyTable(row++, cells, name, nPartitions);
    }
    return result.computeChiSquareTest(resultName);
  }

  KROField* field = discreteFields->get(index);
  const KRODiscreteStatistics* own = field->discreteStatistics;
  const long n = own != nullptr ? countOf(own->frequencies) : 0;
  if (n > 0) {
    // Label i is the value text of index i, or the index itself.
    KROArray<char*>* values = field->getAllStringValues();
    auto* labels = new KROArray<char*>(nullptr, n);
    for (long i = 0; i < n; ++i) {
      const char* text = values != nullptr ? values->get(i) : nullptr;
      labels->addAsLast(text != nullptr ? kroNewStr(text) : decimalText(i));
    }
    // The texts and their array belong to the caller of getAllStringValues. They can go here
    // because the labels are copies.
    for (long i = 0; i < countOf(values); ++i) delete[] values->get(i);
    delete values;
    result.setOccuringValues(labels);
  }
  long row = 0;
  for (long p = 0; p < nPartitions; ++p) {
    const KRODBasicPartition* partition = partitions->get(p);
    if (partition == nullptr) continue;
    const KRODiscreteStatistics* s = partition->discreteStatistics != nullptr
                                         ? partition->discreteStatistics->get(index)
                                         : nullptr;
    if (s == nullptr || !counted(s->frequencies)) continue;
    char* name = partition->partitionName != nullptr ? kroNewStr(partition->partitionName)
                                                    : decimalText(p);
    // The row gets a copy, because the partition keeps its own array. No columns need matching
    // here, as discrete frequencies are already indexed by value.
    result.takeRowOfContingencyTable(row++, new KROArray<long>(*s->frequencies), name,
                                     nPartitions);
  }
  return result.computeChiSquareTest(resultName);
}

// Comparing partitions takes at least two of them; with fewer there are no results. Otherwise
// there is one for each field.
long KRODBasicDescrStatsResult::numberOfChiSquareResults() {
  refreshTestCounts();
  return testNbPartitions >= 2 ? testNbNumericFields + testNbDiscreteFields : 0;
}

int KRODBasicDescrStatsResult::getFirstChiSquareResult(short& rc, KRODChiSquareResult& result) {
  refreshTestCounts();
  // One before the first field, since the next-method moves on before it reads.
  chiSquareField = -1;
  if (testNbPartitions < 2) return 0;
  return getNextChiSquareResult(rc, result);
}

// On a return of 0 rc is left as it was. A return of 1 says that a test was tried, so rc must be
// looked at before the result is used.
int KRODBasicDescrStatsResult::getNextChiSquareResult(short& rc, KRODChiSquareResult& result) {
  initFTestChiSquareVars();
  if (std::min(testNbPartitions, countOf(partitions)) < 2) return 0;
  const long end = testNbNumericFields + testNbDiscreteFields;
  // Tested before the increment as well, so that repeated calls after the end leave the cursor
  // where it is.
  if (chiSquareField >= end) return 0;
  ++chiSquareField;
  if (chiSquareField >= end) return 0;
  KROField* field = testField(chiSquareField);
  if (field == nullptr) {
    // A null field ends the run for good: with the cursor at the end, later calls return 0 as
    // well.
    chiSquareField = end;
    return 0;
  }
  rc = chiSquareTest(field->name, result);
  return 1;
}

// ---------------------------------------------------------------------------
// F-test

short KRODBasicDescrStatsResult::fTest(const char* name1, const char* name2,
                                       KRODFTestResult& result) {
  KROMsg* msg = KROMsg::getInstance();
  // The result is emptied before the names are checked, so after an error it no longer holds the
  // former test.
  result.reinit();
  if (name1 == nullptr || name2 == nullptr) return msg->iexception(-2, KRO_COMP_RESULT, 2170);

  // The fields the test can use, in order: numeric ones, then discrete
  // ones of a real data type.
  auto find = [this](const char* name) -> KRONumericField* {
    for (long i = 0; i < countOf(numericFields); ++i) {
      KRONumericField* f = numericFields->get(i);
      if (f != nullptr && f->name != nullptr && std::strcmp(f->name, name) == 0) return f;
    }
    for (long i = 0; i < countOf(discreteFields); ++i) {
      KROField* f = discreteFields->get(i);
      if (f == nullptr || f->name == nullptr || std::strcmp(f->name, name) != 0) continue;
      // A match by name that is not of a real data type is passed over, and the search goes on;
      // such a field ends up reported with 2171 like an unknown one.
      if (KROGeneralField::fieldTypeToDataType(f->fieldType) != KRO_DATA_REAL) continue;
      if (auto* numeric = dynamic_cast<KRONumericField*>(f)) return numeric;
    }
    return nullptr;
  };
  const KRONumericField* field1 = find(name1);
  if (field1 == nullptr) {
    return msg->iexception(-2, KRO_COMP_RESULT, 2171, name1, orEmpty(resultName));
  }
  const KRONumericField* field2 = find(name2);
  if (field2 == nullptr) {
    return msg->iexception(-2, KRO_COMP_RESULT, 2171, name2, orEmpty(resultName));
  }
  result.setNumFieldName(1, name1);
  result.setNumFieldName(2, name2);
  double mean, minimum, maximum;
  // The F-test compares variances, so just the count and variance of each field go into the
  // result; the mean and extremes are read into variables that are not used further.
  field1->numericStats(result.count1, mean, result.variance1, minimum, maximum);
  field2->numericStats(result.count2, mean, result.variance2, minimum, maximum);
  return result.computeFTest();
}

long KRODBasicDescrStatsResult::numberOfFTestResults() {
  refreshTestCounts();
  long n = 0;
  for (long i = 0; i < testNbNumericFields + testNbDiscreteFields; ++i) {
    if (fTestEligible(i)) ++n;
  }
  // Unordered pairs of different fields: 4 eligible fields give 4 * 3 / 2 = 6, while 0 or 1 give
  // none.
  return n * (n - 1) / 2;
}

int KRODBasicDescrStatsResult::getFirstFTestResult(short& rc, KRODFTestResult& result) {
  refreshTestCounts();
  fTestField1 = -1;
  // Setting the second position to the end makes getNextFTestFields move the first one from -1 to
  // 0 and start its pairs there.
  fTestField2 = testNbNumericFields + testNbDiscreteFields;
  return getNextFTestResult(rc, result);
}

int KRODBasicDescrStatsResult::getNextFTestResult(short& rc, KRODFTestResult& result) {
  const char* name1 = nullptr;
  const char* name2 = nullptr;
  if (getNextFTestFields(name1, name2) == 0) return 0;
  // A failed test still returns 1, so one bad pair does not end the run; the caller finds the
  // failure in rc.
  rc = fTest(name1, name2, result);
  return 1;
}

// Steps through the pairs with the first position below the second. If positions 0, 1 and 3 of
// four fields are eligible, the pairs are (0,1), (0,3) and (1,3). The two members hold the last
// pair given, so the next call goes on from it.
int KRODBasicDescrStatsResult::getNextFTestFields(const char*& name1, const char*& name2) {
  initFTestChiSquareVars();
  const long end = testNbNumericFields + testNbDiscreteFields;
  for (;;) {
    if (fTestField1 >= end) return 0;
    // The second position has run out: the first moves up by one and the second restarts from it,
    // so no pair comes twice or reversed.
    if (fTestField2 >= end) {
      ++fTestField1;
      fTestField2 = fTestField1;
    }
    while (fTestField1 < end && !fTestEligible(fTestField1)) {
      ++fTestField1;
      fTestField2 = fTestField1;
    }
    if (fTestField1 >= end) {
      // Both positions now stand at the end or beyond, and the test at the top of the loop answers
      // further calls with 0.
      fTestField2 = end;
      return 0;
    }
    if (fTestField2 < fTestField1) fTestField2 = fTestField1;
    ++fTestField2;
    while (fTestField2 < end && !fTestEligible(fTestField2)) ++fTestField2;
    if (fTestField2 < end) {
      // Both positions have passed fTestEligible, which refuses null fields, so the pointers can
      // be used unchecked.
      name1 = testField(fTestField1)->name;
      name2 = testField(fTestField2)->name;
      return 1;
    }
  }
}
