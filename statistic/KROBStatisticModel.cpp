/*
 * Runs a statistics, quantile, sampling and output job whose state is held in static members, so
 * one job can be set up at a time. initialize takes over the settings and stacks filters on the
 * record source; the pass methods then pull records through pivDataInput, the top of that stack.
 * With statistics fields, doPrepass is repeated, with a rewind by the caller in between, until
 * ivLastStatPass is 1, and that last pass also saves the result through printResult. Without them,
 * doPassWithoutStats writes output and sample in one pass.
 */
#include "statistic/KROBStatisticModel.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KRODescQuantSampleParameters.h"
#include "libdatacore/dataaccess/KROInSampleFilter.h"
#include "libdatacore/dataaccess/KROInSortFilter.h"
#include "libdatacore/dataaccess/KROInStatisticsFilter.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KROOutputCursor.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/results/KRODDataSample.h"
#include "libdatacore/results/KRODDescrStatsQuantResult.h"
#include "libdatacore/results/KRODPartition.h"
#include "libdatacore/results/KRODQuantileResult.h"

// ---- the statics ---------------------------------------------------------------

KRODataInput* KROBStatisticModel::pivDataSourceInput = nullptr;
KRODataInput* KROBStatisticModel::pivDataInput = nullptr;
KROOutputCursor* KROBStatisticModel::pivOutputCursor = nullptr;
KROInStatisticsFilter* KROBStatisticModel::pivStatFilter = nullptr;
KROInSampleFilter* KROBStatisticModel::pivSampleFilter = nullptr;
KROInSortFilter* KROBStatisticModel::pivSortFilter = nullptr;
char* KROBStatisticModel::pivMiningSettings = nullptr;
char* KROBStatisticModel::pivSettingsName = nullptr;
char* KROBStatisticModel::pivResultFileName = nullptr;
KRODDescrStatsQuantResult* KROBStatisticModel::pivResult = nullptr;
KRODDataSample* KROBStatisticModel::pivSampleResult = nullptr;
KROArray<char*>* KROBStatisticModel::pivOutputFldNames = nullptr;
KROArray<char*>* KROBStatisticModel::pivStatFldNames = nullptr;
KROArray<char*>* KROBStatisticModel::pivSampleFldNames = nullptr;
KROArray<char*>* KROBStatisticModel::pivQuantFldNames = nullptr;
char* KROBStatisticModel::pivSplitFldName = nullptr;
KROArray<KROField*>* KROBStatisticModel::pivDiscFields = nullptr;
KROArray<KRONumericField*>* KROBStatisticModel::pivContFields = nullptr;
KROArray<KROField*>* KROBStatisticModel::pivOutputFields = nullptr;
KROArray<KROField*>* KROBStatisticModel::pivSampleFields = nullptr;
KROArray<KRONumericField*>* KROBStatisticModel::pivQuantFields = nullptr;
KROField* KROBStatisticModel::pivSplitField = nullptr;
KROArray<long>* KROBStatisticModel::pivContInd = nullptr;
KROArray<long>* KROBStatisticModel::pivDiscInd = nullptr;
KROArray<KRODPartition*>* KROBStatisticModel::pivSegments = nullptr;
KROArray<double>* KROBStatisticModel::pivQuantLimits = nullptr;
KROArray<KROArray<double>*>* KROBStatisticModel::pivHighValues = nullptr;
KROArray<KROArray<double>*>* KROBStatisticModel::pivLowValues = nullptr;
KROArray<int>* KROBStatisticModel::pivValidValues = nullptr;
char* KROBStatisticModel::pivOptions = nullptr;
int KROBStatisticModel::ivStat = 0;
int KROBStatisticModel::ivSampl = 0;
int KROBStatisticModel::ivQuant = 0;
int KROBStatisticModel::ivOutput = 0;
int KROBStatisticModel::ivLastStatPass = 0;
long KROBStatisticModel::ivRecNumber = 0;
int KROBStatisticModel::ivSampleType = 1;
long KROBStatisticModel::ivSampleSize = 0;
long KROBStatisticModel::ivSeed = 0;
long KROBStatisticModel::ivNumExtrValues = 0;
long KROBStatisticModel::ivTotalNumRecords = 0;
double KROBStatisticModel::ivProgress = 0.0;
KROArray<double>* KROBStatisticModel::pivQuantValues = nullptr;
int KROBStatisticModel::ivMasterTaskId = 0;
int KROBStatisticModel::ivTaskId = 0;
int KROBStatisticModel::ivNumSlaves = 0;
int KROBStatisticModel::ivIsMaster = 0;
long KROBStatisticModel::ivTotalRecordsAllNodes = 0;

namespace {

using M = KROBStatisticModel;

// What initialize (and the passes) made, so that the next initialize frees
// exactly that and never what a caller put into a static itself.
struct Made {
  // undoInitialize walks this list backwards, so a filter has to be added after the one it reads
  // from.
  std::vector<KRODataInput*> filters;  // in stacking order, lowest first
  KRODDataSample* sample = nullptr;
  KROArray<char*>* outputNames = nullptr;
  KROArray<char*>* statNames = nullptr;
  KROArray<char*>* sampleNames = nullptr;
  KROArray<char*>* quantNames = nullptr;
  KROArray<KROField*>* discFields = nullptr;
  KROArray<KRONumericField*>* contFields = nullptr;
  KROArray<KROField*>* outputFields = nullptr;
  KROArray<KROField*>* sampleFields = nullptr;
  KROArray<KRONumericField*>* quantFields = nullptr;
  KROArray<long>* contInd = nullptr;
  KROArray<long>* discInd = nullptr;
  KROArray<KRODPartition*>* segments = nullptr;
  KROArray<KROArray<double>*>* highValues = nullptr;
  KROArray<KROArray<double>*>* lowValues = nullptr;
  KROArray<int>* validValues = nullptr;
};

// One record for the whole process, built on first use. Its members are plain pointers, so nothing
// they point to is freed at program end; that happens only through undoInitialize or a release.
Made& made() {
  static Made m;
  return m;
}

// Deletes what `mine` points to and nulls the static when it still holds it.
template <class T>
void release(T*& mine, T*& visible) {
  if (mine == nullptr) return;
  if (visible == mine) visible = nullptr;
  delete mine;
  mine = nullptr;
}

// release deletes just the outer array, so the list of each field is deleted first. Both sets of
// lists are made in step 12 of initialize, one list per quantile field.
void releaseExtremes(KROArray<KROArray<double>*>*& mine, KROArray<KROArray<double>*>*& visible) {
  if (mine == nullptr) return;
  for (long i = 0; i < mine->numberOfElements(); ++i) delete mine->get(i);
  release(mine, visible);
}

// Brings the model back to the state before initialize. Filters go from the top down because each
// was constructed on the input below it. The settings pointers are left alone here, since they are
// borrowed and initialize overwrites them next; the split field is only set to null, as it is
// borrowed too.
void undoInitialize() {
  Made& m = made();
  // Filters top first; the record source itself is never the model's.
  for (auto it = m.filters.rbegin(); it != m.filters.rend(); ++it) {
    KRODataInput* f = *it;
    if (M::pivDataInput == f) M::pivDataInput = nullptr;
    if (static_cast<KRODataInput*>(M::pivStatFilter) == f) M::pivStatFilter = nullptr;
    if (static_cast<KRODataInput*>(M::pivSampleFilter) == f) M::pivSampleFilter = nullptr;
    if (static_cast<KRODataInput*>(M::pivSortFilter) == f) M::pivSortFilter = nullptr;
    delete f;
  }
  m.filters.clear();
  release(m.sample, M::pivSampleResult);
  release(m.outputNames, M::pivOutputFldNames);
  release(m.statNames, M::pivStatFldNames);
  release(m.sampleNames, M::pivSampleFldNames);
  release(m.quantNames, M::pivQuantFldNames);
  release(m.discFields, M::pivDiscFields);
  release(m.contFields, M::pivContFields);
  release(m.outputFields, M::pivOutputFields);
  release(m.sampleFields, M::pivSampleFields);
  release(m.quantFields, M::pivQuantFields);
  release(m.contInd, M::pivContInd);
  release(m.discInd, M::pivDiscInd);
  release(m.segments, M::pivSegments);
  releaseExtremes(m.highValues, M::pivHighValues);
  releaseExtremes(m.lowValues, M::pivLowValues);
  release(m.validValues, M::pivValidValues);
  M::pivSplitField = nullptr;
  M::ivStat = M::ivSampl = M::ivQuant = M::ivOutput = 0;
  M::ivLastStatPass = 0;
  M::ivRecNumber = 0;
  M::ivProgress = 0.0;
}

bool hasNames(const KROArray<char*>* names) {
  return names != nullptr && names->numberOfElements() > 0;
}

// The model's own array of the texts (borrowed) of names; an empty one for
// null.
KROArray<char*>* ownNames(const KROArray<char*>* names) {
  // Only the array is new, so removing duplicates or adding the split field leaves the list in the
  // settings unchanged.
  return names != nullptr ? new KROArray<char*>(*names) : new KROArray<char*>(nullptr, 2);
}

short error(long number, const char* argument = nullptr) {
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_KERNEL, number, argument);
}

// A filter made by the model goes on top of the stack.
template <class F>
F* stack(F* filter) {
  made().filters.push_back(filter);
  M::pivDataInput = filter;
  return filter;
}

}  // namespace

// ---- set-up ----------------------------------------------------------------------

void KROBStatisticModel::eliminateDuplicateFields(KROArray<char*>* names) {
  if (names == nullptr) return;
  // Quadratic in the number of names, which a parameter file lists by hand.
  for (long i = 0; i < names->numberOfElements(); ++i) {
    const char* first = names->get(i);
    // Going from the end keeps the positions still to be visited valid after a removal, and the
    // first occurrence stays in place: A, B, A, B becomes A, B. Two null names count as equal.
    for (long j = names->numberOfElements() - 1; j > i; --j) {
      const char* later = names->get(j);
      if (first == later || (first != nullptr && later != nullptr && std::strcmp(first, later) == 0)) {
        names->removeAtPosition(j);
      }
    }
  }
}

// Gives the seed for the sampling methods that are not reproducible. It reseeds the generator of
// the whole process, and two calls that see the same time value return the same number.
int KROBStatisticModel::DQS_randTime() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  return std::rand();
}

// Fetches the discrete and continuous statistics fields, and the split field if one is named, from
// the current top of the stack. initialize calls it before filters are stacked, and doPrepass
// again in the completing pass. The two arrays are replaced each time, so a pointer to an earlier
// array must not be kept across a call.
void KROBStatisticModel::retrieveFields() {
  Made& m = made();
  release(m.discFields, pivDiscFields);
  release(m.contFields, pivContFields);
  if (pivDataInput == nullptr) return;
  pivDiscFields = m.discFields = pivDataInput->getDiscreteFields(pivStatFldNames);
  pivContFields = m.contFields = pivDataInput->getContinuousFields(pivStatFldNames);
  if (pivSplitFldName != nullptr) pivDataInput->getField(pivSplitFldName, pivSplitField);
}

// Builds one indicator per continuous and per discrete field, in the order of the field arrays,
// and passes them to the result. An indicator is 0 except for the split field, which gets -3: with
// fields AGE and INCOME, both continuous, and a split on INCOME, pivContInd holds 0, -3. It has to
// run after retrieveFields, whose arrays it follows.
short KROBStatisticModel::initializeResult() {
  Made& m = made();
  if (pivResult == nullptr) return error(2531, "KRODescQuantSampleParameters::pcvResult");
  release(m.contInd, pivContInd);
  release(m.discInd, pivDiscInd);
  const long nc = pivContFields != nullptr ? pivContFields->numberOfElements() : 0;
  const long nd = pivDiscFields != nullptr ? pivDiscFields->numberOfElements() : 0;
  pivContInd = m.contInd = new KROArray<long>(0, nc);
  pivDiscInd = m.discInd = new KROArray<long>(0, nd);
  for (long i = 0; i < nc; ++i) pivContInd->addAsLast(0);
  for (long i = 0; i < nd; ++i) pivDiscInd->addAsLast(0);
  if (pivSplitField != nullptr && pivSplitFldName != nullptr) {
    if (pivSplitField->fieldType == KRO_FIELD_CONTINUOUS) {
      for (long i = 0; i < nc; ++i) {
        const char* name = pivContFields->get(i)->name;
        if (name != nullptr && std::strcmp(name, pivSplitFldName) == 0) {
          pivContInd->replaceAtPosition(i, -3);
        }
      }
    } else {
      for (long i = 0; i < nd; ++i) {
        const char* name = pivDiscFields->get(i)->name;
        if (name != nullptr && std::strcmp(name, pivSplitFldName) == 0) {
          pivDiscInd->replaceAtPosition(i, -3);
        }
      }
    }
  }
  return pivResult->initialize(pivContFields, pivDiscFields, pivContInd, pivDiscInd);
}

// Sets up a job from the parameter statics, which must be filled beforehand. An early return can
// leave some objects made; they are recorded in Made, so the next initialize frees them. ivSeed is
// not loaded from the parameters and keeps the value it has, which is 0 unless it was set from
// outside.
short KROBStatisticModel::initialize() {
  undoInitialize();
  Made& m = made();
  KROMsg* msg = KROMsg::getInstance();

  // 1. The settings.
  pivOutputCursor = KROMiningParameters::pcvOutputCursor;
  pivSettingsName = KROMiningParameters::pcvSettingsName;
  pivMiningSettings = KROMiningParameters::pcvMiningSettings;
  pivOptions = KROMiningParameters::pcvOptions;
  pivDataSourceInput = KROMiningParameters::pcvDataSourceInput;
  pivDataInput = pivDataSourceInput;
  pivResultFileName = KRODescQuantSampleParameters::pcvResultFile;
  pivResult = KRODescQuantSampleParameters::pcvResult;
  pivSplitFldName = KRODescQuantSampleParameters::pcvBivarStatField;
  ivSampleSize = KRODescQuantSampleParameters::cvSampleSize;
  ivSampleType = static_cast<int>(KRODescQuantSampleParameters::cvSampleType);
  ivNumExtrValues = KRODescQuantSampleParameters::cvNbExtremeValues;
  pivQuantLimits = KRODescQuantSampleParameters::pcvQuantileLimits;
  const KROArray<char*>* statNames = KRODescQuantSampleParameters::pcvStatsFields;
  const KROArray<char*>* sampleNames = KRODescQuantSampleParameters::pcvSampleFields;
  const KROArray<char*>* quantNames = KRODescQuantSampleParameters::pcvQuantileFields;
  const KROArray<char*>* outputNames = KRODescQuantSampleParameters::pcvOutputFields;
  if (pivDataSourceInput == nullptr) {
    return error(2531, "KROMiningParameters::pcvDataSourceInput");
  }

  // 3. What is wanted.
  const bool explore = pivOptions != nullptr && std::strstr(pivOptions, "-explore") != nullptr;
  ivStat = hasNames(statNames) ? 1 : 0;
  ivSampl = hasNames(sampleNames) ? 1 : 0;
  // Sampling method 12 and the explore option go with statistics. If only sample fields are named,
  // the same names therefore serve as statistics fields, which also sends the job through
  // doPrepass.
  if (ivSampl && (ivSampleType == 12 || explore) && !ivStat) {
    statNames = sampleNames;
    ivStat = 1;
  }
  ivQuant = hasNames(quantNames) ? 1 : 0;
  ivOutput = hasNames(outputNames) ? 1 : 0;
  // The reverse case: explore without sample fields reports 7604 as a warning and samples the
  // statistics fields with method 12. The type is changed here, before the filter order is chosen
  // from it.
  if (!ivSampl && explore) {
    msg->iexception(1, KRO_COMP_KERNEL, 7604);
    ivSampleType = 12;
    sampleNames = statNames;
    ivSampl = 1;
  }
  // 4. What cannot be run: quantiles need statistics fields.
  if (!ivStat) {
    long refused = 0;
    if (!ivQuant && !ivSampl && !ivOutput) refused = 7603;
    // The code tells which requests came along with the quantiles: none 7605, output 7606, sample
    // 7607, both 7608. Output or a sample alone is accepted without statistics.
    if (ivQuant) refused = ivSampl ? (ivOutput ? 7608 : 7607) : (ivOutput ? 7606 : 7605);
    if (refused != 0) return error(refused);
  }
  // 5.
  if (ivNumExtrValues < 0) return error(7613);
  if ((ivStat || ivQuant) && pivResult == nullptr) {
    return error(2531, "KRODescQuantSampleParameters::pcvResult");
  }

  // 2. Not every value is valid.
  pivDataSourceInput->allValuesAreValid(0);

  // 6. Output.
  if (ivOutput) {
    pivOutputFldNames = m.outputNames = ownNames(outputNames);
    eliminateDuplicateFields(pivOutputFldNames);
    pivOutputFields = m.outputFields = pivDataInput->getFields(pivOutputFldNames);
    if (pivOutputCursor == nullptr) return error(7611);
  }
  // 7. Statistics, the split field among them.
  if (ivStat) {
    pivStatFldNames = m.statNames = ownNames(statNames);
    // The split field needs statistics too, since its buckets or value indexes form the
    // partitions. It is added before duplicates are removed, so a field already listed keeps its
    // place and is not counted twice.
    if (pivSplitFldName != nullptr) pivStatFldNames->addAsLast(pivSplitFldName);
    eliminateDuplicateFields(pivStatFldNames);
    retrieveFields();
  }
  // 8. Sample.
  if (ivSampl) {
    pivSampleFldNames = m.sampleNames = ownNames(sampleNames);
    eliminateDuplicateFields(pivSampleFldNames);
    pivSampleFields = m.sampleFields = pivDataInput->getFields(pivSampleFldNames);
  }
  // 9. Quantiles.
  if (ivQuant) {
    pivQuantFldNames = m.quantNames = ownNames(quantNames);
    eliminateDuplicateFields(pivQuantFldNames);
    pivQuantFields = m.quantFields = pivDataInput->getNumericFields(pivQuantFldNames);
    const long n = pivQuantLimits != nullptr ? pivQuantLimits->numberOfElements() : 0;
    for (long i = 0; i < n; ++i) {
      const double p = pivQuantLimits->get(i);
      // Written as a negated range test so that NaN is refused as well; 0 and 100 themselves pass.
      // The text is measured first because "%f" can need over 300 characters for a very large
      // double.
      if (!(p >= 0.0 && p <= 100.0)) {
        const int length = std::snprintf(nullptr, 0, "%f", p);
        std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
        std::snprintf(&text[0], text.size(), "%f", p);
        return error(7610, text.c_str());
      }
    }
  }

  // 10. The filter stack.
  const bool sampleBelow = ivSampleType == 12 || explore;
  // The order decides which records a filter works on. With method 12 or explore, the sample
  // filter sits directly on the source, and statistics and sorting read from it. Otherwise it goes
  // on top, in step 10's last line, and statistics and sorting read from the source side. Each
  // constructor receives the pivDataInput of that moment, which stack then replaces with the new
  // filter.
  if (ivSampl && sampleBelow) pivSampleFilter = stack(new KROInSampleFilter(pivDataInput));
  if (ivStat) {
    pivStatFilter = stack(new KROInStatisticsFilter(pivDataInput));
    pivStatFilter->setWithStatistics(pivStatFldNames);
  }
  if (ivQuant) {
    pivSortFilter = stack(new KROInSortFilter(pivDataInput));
    pivSortFilter->setSortValueFields(pivQuantFields);
  }
  if (ivSampl && !sampleBelow) pivSampleFilter = stack(new KROInSampleFilter(pivDataInput));

  // 11. The sampling method.
  if (pivSampleFilter != nullptr) {
    KROInSampleFilter* s = pivSampleFilter;
    const long size = ivSampleSize;
    short rc = 0;
    // Methods 5, 7, 9 and 12 are seeded with ivSeed and give repeatable samples; 6, 8 and 10 are
    // their counterparts of 5, 7 and 9 with a seed from the clock. Method 3 uses the size for both
    // ends, so 10 asks for the first 10 and the last 10. Methods 11 and 12 ignore the size and use
    // 1000 and 5000. A number outside 1 to 12 sets no method and is not refused.
    switch (ivSampleType) {
      case 1: rc = s->setSampleFirstN(size); break;
      case 2: rc = s->setSampleLastN(size); break;
      case 3: rc = s->setSampleFirstMLastN(size, size); break;
      case 4: rc = s->setSampleEveryNth(size); break;
      case 5:
        rc = s->setSamplePercent(static_cast<float>(size));
        if (rc >= 0) rc = s->setRandomReproducible(ivSeed);
        break;
      case 6:
        rc = s->setSamplePercent(static_cast<float>(size));
        if (rc >= 0) rc = s->setRandomReproducible(DQS_randTime());
        break;
      case 7:
        rc = s->setSampleRandomNth(size);
        if (rc >= 0) rc = s->setRandomReproducible(ivSeed);
        break;
      case 8:
        rc = s->setSampleRandomNth(size);
        if (rc >= 0) rc = s->setRandomReproducible(DQS_randTime());
        break;
      case 9:
        rc = s->setSampleRandomSize(size);
        if (rc >= 0) rc = s->setRandomReproducible(ivSeed);
        break;
      case 10:
        rc = s->setSampleRandomSize(size);
        if (rc >= 0) rc = s->setRandomReproducible(DQS_randTime());
        break;
      case 11: rc = s->setSampleFirstN(1000); break;
      case 12:
        rc = s->setSampleRandomSize(5000);
        if (rc >= 0) rc = s->setRandomReproducible(ivSeed);
        break;
      default: break;
    }
    if (rc < 0) return rc;
    // A sample filter on top would otherwise decide which records the pass sees. Quantile extremes
    // and partitions are gathered from the pass loop, so all records are asked for and the loop
    // tests recordIsInSample itself.
    if ((ivStat || ivQuant) && !sampleBelow) {
      rc = s->getAll(1);
      if (rc < 0) return rc;
    }
    rc = s->setComplementBehavior(
        static_cast<int>(KRODescQuantSampleParameters::cvComplementOfSample));
    if (rc < 0) return rc;
    // The object is recorded before its code is checked, so that one whose constructor failed is
    // still freed by the next initialize.
    pivSampleResult = m.sample = new KRODDataSample(rc, pivSettingsName, pivResultFileName);
    if (rc < 0) return rc;
  }

  // 12. Extreme values: the lists grow with what is kept.
  if (ivQuant) {
    const long n = pivQuantFields != nullptr ? pivQuantFields->numberOfElements() : 0;
    pivHighValues = m.highValues = new KROArray<KROArray<double>*>(nullptr, n);
    pivLowValues = m.lowValues = new KROArray<KROArray<double>*>(nullptr, n);
    // The fill values are the worst possible entries, -DBL_MAX for the largest and DBL_MAX for the
    // smallest. keepExtremeValues relies on them when it compares with position k - 1 of a list
    // that is still shorter than k.
    for (long i = 0; i < n; ++i) {
      pivHighValues->addAsLast(new KROArray<double>(-DBL_MAX, 2));
      pivLowValues->addAsLast(new KROArray<double>(DBL_MAX, 2));
    }
    pivValidValues = m.validValues = new KROArray<int>(0, n);
  }
  // 13, 14.
  ivLastStatPass = pivStatFilter == nullptr ? 1 : pivStatFilter->completeStatsInNextPass() ? 1 : 0;
  if (pivSplitFldName != nullptr) {
    pivSegments = m.segments = new KROArray<KRODPartition*>(nullptr, 5);
  }
  return 0;
}

// ---- passes ----------------------------------------------------------------------

short KROBStatisticModel::checkState() {
  // Turns the input's state after a pass into a return code. A missing input counts as an input in
  // error. End of data is the normal outcome and becomes error 7614 only when no record was read,
  // so ivRecNumber must still hold the count of this pass.
  const int state = pivDataInput != nullptr ? pivDataInput->getState() : KRO_INPUT_ERROR;
  if (state == KRO_INPUT_END_OF_DATA && ivRecNumber == 0) return error(7614);
  if (state == KRO_INPUT_ERROR) return error(7600);
  if (state == KRO_INPUT_CLOSED) return error(7601);
  return 0;
}

// Reports only when the share has grown by more than 0.01 since the last report, which keeps
// status calls rare: with 1000 records the first comes at record 11. An unknown total of 0 would
// give an infinite share, so nothing is reported then.
void KROBStatisticModel::handleProgressIndication() {
  if (ivTotalNumRecords == 0) return;
  const double f = static_cast<double>(ivRecNumber) / static_cast<double>(ivTotalNumRecords);
  if (f - ivProgress > 0.01) {
    ivProgress = f;
    KROMsg::updateStatusProgress(f);
  }
}

short KROBStatisticModel::writeOutputFields() {
  if (pivOutputCursor == nullptr) return -2;
  return pivOutputCursor->putRecord2() < 0 ? -2 : 0;
}

// Updates, for the current record, each quantile field's sorted lists of its k largest and k
// smallest values. A value is compared with the k-th entry first, so most records of a long input
// cost one comparison per list; a binary search then finds the position. With k = 3 and the
// largest values 9, 7, 5, a further 7 goes in at position 1 and the 5 drops out, leaving 9, 7, 7:
// repeated values are kept.
void KROBStatisticModel::keepExtremeValues() {
  const long n = pivQuantFields != nullptr ? pivQuantFields->numberOfElements() : 0;
  const long k = ivNumExtrValues;
  for (long i = 0; i < n; ++i) {
    double x = 0.0;
    if (!pivQuantFields->get(i)->getRealValue(x)) continue;
    // Set before the test of k, because printResult reads this mark to decide on quantiles even
    // when no extreme values are wanted.
    pivValidValues->replaceAtPosition(i, 1);
    if (k == 0) continue;
    // Largest first: x goes after the last entry greater than it.
    KROArray<double>* high = pivHighValues->get(i);
    if (x > high->get(k - 1)) {
      long lo = 0;
      long hi = high->numberOfElements();
      while (lo < hi) {
        const long mid = lo + (hi - lo) / 2;
        if (high->get(mid) > x) lo = mid + 1; else hi = mid;
      }
      high->addAtPosition(lo, x);
      if (high->numberOfElements() > k) high->removeAtPosition(k);
    }
    // Smallest first: x goes after the last entry smaller than it.
    KROArray<double>* low = pivLowValues->get(i);
    // The mirror image: with k = 3 and the smallest values 1, 4, 6, a 5 goes in at position 2 and
    // the 6 drops out. A value equal to the k-th entry changes nothing.
    if (x < low->get(k - 1)) {
      long lo = 0;
      long hi = low->numberOfElements();
      while (lo < hi) {
        const long mid = lo + (hi - lo) / 2;
        if (low->get(mid) < x) lo = mid + 1; else hi = mid;
      }
      low->addAtPosition(lo, x);
      if (low->numberOfElements() > k) low->removeAtPosition(k);
    }
  }
}

// Puts the gathered figures into the result and saves it. Without a split field, the statistics of
// all fields form a single partition named "0"; with one, doPrepass has already made the
// partitions. New partitions and quantile results are constructed on pivResult and deleted here
// only when their constructor reports a failure. Saving comes last, so that the split field and
// the settings text are part of what is saved.
short KROBStatisticModel::printResult() {
  if (pivResult == nullptr) return error(2531, "KRODescQuantSampleParameters::pcvResult");
  short rc = 0;
  if (pivSplitFldName == nullptr) {
    const long nd = pivDiscFields != nullptr ? pivDiscFields->numberOfElements() : 0;
    const long nc = pivContFields != nullptr ? pivContFields->numberOfElements() : 0;
    KROArray<KRODiscreteStatistics*> disc(nullptr, nd);
    KROArray<KROContinuousStatistics*> cont(nullptr, nc);
    for (long i = 0; i < nd; ++i) disc.addAsLast(pivDiscFields->get(i)->discreteStatistics);
    for (long i = 0; i < nc; ++i) cont.addAsLast(pivContFields->get(i)->continuousStatistics);
    auto* p = new KRODPartition(rc, "0", pivResult, &cont, &disc);
    if (rc < 0) {
      delete p;
      return rc;
    }
  }
  if (pivSortFilter != nullptr) {
    const long n = pivQuantFields != nullptr ? pivQuantFields->numberOfElements() : 0;
    for (long i = 0; i < n; ++i) {
      KRONumericField* field = pivQuantFields->get(i);
      // A field without a valid value in the last pass gets warning 7609 and no quantile result;
      // the other fields are still handled.
      if (pivValidValues == nullptr || pivValidValues->get(i) != 1) {
        KROMsg::getInstance()->iexception(1, KRO_COMP_KERNEL, 7609, field->name);
        continue;
      }
      // The quantiles belong to this turn of the loop and are deleted at its end, also on the
      // error return.
      std::unique_ptr<KROArray<double>> values(pivSortFilter->GetQuantiles(field, pivQuantLimits));
      const bool extremes = ivNumExtrValues > 0;
      auto* q = new KRODQuantileResult(rc, pivResult, field->name, pivQuantLimits, values.get(),
                                       extremes ? pivLowValues->get(i) : nullptr,
                                       extremes ? pivHighValues->get(i) : nullptr);
      if (rc < 0) {
        delete q;
        return rc;
      }
    }
  }
  if (pivSplitFldName != nullptr) {
    rc = pivResult->setBivarStatsField(pivSplitFldName);
    if (rc < 0) return rc;
  }
  pivResult->setMiningSettings(pivMiningSettings);
  return pivResult->save();
}

// Reads the input once for the filters' sake, without building partitions, sample or output, then
// rewinds it. The statistics filter is asked before the first record because its answer concerns
// the pass about to start. ivLastStatPass is only ever raised here, not reset.
short KROBStatisticModel::doPass(long) {
  ivRecNumber = 0;
  ivProgress = 0.0;
  if (pivStatFilter == nullptr || pivStatFilter->completeStatsInNextPass()) ivLastStatPass = 1;
  if (pivDataInput == nullptr) return error(7600);
  while (pivDataInput->getNextRecord()) {
    ++ivRecNumber;
    handleProgressIndication();
  }
  pivDataInput->getState();
  const short rc = checkState();
  if (rc < 0) return rc;
  pivDataInput->rewind();
  return rc;
}

namespace {

// The partitions of the split field by value index or bucket number: a
// table grown as values come, so that each record finds its partition in
// constant time.
class SplitPartitions {
 public:
  // The partition of value v, or null when v was not seen.
  KRODPartition* find(long v) const {
    if (v >= 0 && v < static_cast<long>(byValue_.size())) return byValue_[static_cast<size_t>(v)];
    return nullptr;
  }
  void add(long v, KRODPartition* p) {
    // The table grows to the highest value seen, with null in the gaps: adding 5 to an empty table
    // makes six entries. v must not be negative, which usableIndex ensures for the caller.
    if (v >= static_cast<long>(byValue_.size())) byValue_.resize(static_cast<size_t>(v) + 1, nullptr);
    byValue_[static_cast<size_t>(v)] = p;
  }

 private:
  std::vector<KRODPartition*> byValue_;
};

// A split value usable as a table index: non-negative and below a bound
// that keeps the table small.
bool usableIndex(long v) { return v >= 0 && v < (1L << 24); }

}  // namespace

// Makes one pass for the statistics. A pass that does not complete them only drives the filters
// and leaves the rewind to the caller. The completing pass prepares result, sample and output
// before reading, assigns each record to a partition if a split field is set, writes the sampled
// or all records, keeps extreme values, and afterwards rewinds, completes and saves.
short KROBStatisticModel::doPrepass() {
  Made& m = made();
  ivRecNumber = 0;
  ivProgress = 0.0;
  short rc = 0;
  if (pivDataInput == nullptr) return error(7600);
  // Without a statistics filter every pass is the last one.
  const bool completing = pivStatFilter == nullptr || pivStatFilter->completeStatsInNextPass();
  if (completing) {
    ivLastStatPass = 1;
    // The filters are stacked by now, so the fields are fetched again from the top one.
    // initializeResult follows because its indicators have to match these new arrays.
    retrieveFields();
    rc = initializeResult();
    if (rc < 0) return rc;
    if (ivSampl && pivSampleResult != nullptr) {
      rc = pivSampleResult->initialize(pivSampleFields);
      if (rc < 0) return rc;
    }
    if (ivOutput) {
      rc = pivOutputCursor->initRecord(pivOutputFields);
      if (rc < 0) return rc;
      rc = pivOutputCursor->open(ivTotalNumRecords);
      if (rc < 0) return rc;
    }
  }
  KRODataInput* input = pivDataInput;
  // Before the last pass the split stays null, so no record is counted into a partition twice over
  // the repeated passes.
  KROField* split = ivLastStatPass == 1 ? pivSplitField : nullptr;
  const bool continuousSplit = split != nullptr && split->fieldType == KRO_FIELD_CONTINUOUS;
  const KROContinuousStatistics* splitStats =
      continuousSplit ? static_cast<KRONumericField*>(split)->continuousStatistics : nullptr;
  SplitPartitions partitions;
  KRODPartition* invalid = nullptr;
  bool invalidSeen = false;
  const bool sample = ivSampl && pivSampleFilter != nullptr && pivSampleResult != nullptr;

  while (input->getNextRecord()) {
    ++ivRecNumber;
    handleProgressIndication();
    if (split != nullptr) {
      // Made at the first record, ahead of the partitions for values; it is taken out again after
      // the pass if no record needed it.
      if (invalid == nullptr) {
        invalid = new KRODPartition(rc, "Invalid Values", pivResult);
        if (rc < 0) {
          delete invalid;
          return rc;
        }
      }
      // The start value -1 is not a usable index, so a record for which no bucket number is stored
      // ends among the invalid values. The same happens to every record when a continuous split
      // field has no statistics.
      long value = -1;
      bool valid = false;
      if (continuousSplit) {
        double x = 0.0;
        valid = split->getRealValue(x) && splitStats != nullptr;
        if (valid) splitStats->getHistoBucket(x, value);
      } else {
        valid = split->getIndexValue(value) != 0;
      }
      // An index of 16777216 (2 to the power 24) or more is counted under "Invalid Values" instead
      // of growing the table that far.
      if (valid && !usableIndex(value)) valid = false;
      if (!valid) {
        invalidSeen = true;
        invalid->updateStatistics();
      } else {
        // The first record with a value creates its partition; later ones find it in the table. A
        // bucket from 10 to 20 is labelled "[10 ; 20]", a discrete value by its text in this
        // record.
        KRODPartition* p = partitions.find(value);
        if (p == nullptr) {
          std::string label;
          if (continuousSplit) {
            double low = 0.0;
            double high = 0.0;
            splitStats->getBucketLimits(value, low, high);
            const int n = std::snprintf(nullptr, 0, "[%g ; %g]", low, high);
            label.assign(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
            std::snprintf(&label[0], label.size(), "[%g ; %g]", low, high);
            // snprintf needed room for its NUL, which must not stay in the string's length.
            label.resize(label.size() - 1);
          } else {
            const char* text = split->getStringValue();
            label = text != nullptr ? text : "";
          }
          p = new KRODPartition(rc, label.c_str(), pivResult);
          if (rc < 0) {
            delete p;
            return rc;
          }
          partitions.add(value, p);
          if (pivSegments == nullptr) pivSegments = m.segments = new KROArray<KRODPartition*>(nullptr, 5);
          pivSegments->addAsLast(p);
        }
        p->updateStatistics();
      }
    }
    if (ivLastStatPass == 1) {
      // With a sample, output is limited to the sampled records too. Extreme values are kept
      // outside this branch, from every record the pass delivers. The two writers signal failure
      // differently: putRecord by 0, putRecord2 by a negative code.
      if (sample) {
        if (pivSampleFilter->recordIsInSample()) {
          if (ivOutput && writeOutputFields() < 0) return -2;
          if (pivSampleResult->putRecord() == 0) return -2;
        }
      } else if (ivOutput && writeOutputFields() < 0) {
        return -2;
      }
      if (ivQuant) keepExtremeValues();
    }
  }
  input->getState();
  rc = checkState();
  if (rc < 0) return rc;
  if (ivLastStatPass == 1) {
    if (ivOutput) {
      rc = pivOutputCursor->close();
      if (rc < 0) return rc;
    }
    rc = input->rewind();
    if (rc < 0) return rc;
    // This has to come before the statistics are completed and saved, or the result would contain
    // an "Invalid Values" partition without records.
    if (invalid != nullptr && !invalidSeen) delete invalid;  // leaves the result's list
    pivResult->completeStatistics();
    rc = printResult();
    if (rc < 0) return rc;
    // The sample is closed only after the main result was saved, so a failed save returns before
    // it.
    if (sample) {
      const short closed = pivSampleResult->close();
      if (closed < 0) return closed;
    }
  }
  return rc;
}

// Handles jobs that want only output or a sample: one pass, with no partitions, quantiles or saved
// statistics result. It does not rewind the input, and an input without records gives error 7614
// through checkState.
short KROBStatisticModel::doPassWithoutStats() {
  ivRecNumber = 0;
  ivProgress = 0.0;
  short rc = 0;
  if (pivDataInput == nullptr) return error(7600);
  if (ivOutput) {
    rc = pivOutputCursor->initRecord(pivOutputFields);
    if (rc != 0) return rc;
    rc = pivOutputCursor->open(ivTotalNumRecords);
    if (rc != 0) return rc;
  }
  const bool sample = ivSampl && pivSampleResult != nullptr;
  if (sample) {
    rc = pivSampleResult->initialize(pivSampleFields);
    if (rc < 0) return rc;
  }
  // Membership is tested here only when quantiles are wanted too, which matches initialize: getAll
  // is set just for statistics or quantiles. In other cases the sample filter itself has chosen
  // the records that arrive.
  const bool onlyInSample = sample && ivQuant && pivSampleFilter != nullptr;
  bool writeFailed = false;
  while (pivDataInput->getNextRecord()) {
    ++ivRecNumber;
    handleProgressIndication();
    // A failed write does not end the pass; it makes its result -2.
    if (!onlyInSample || pivSampleFilter->recordIsInSample()) {
      // The two writes are independent, so a failure of the output does not keep the record from
      // the sample.
      if (ivOutput && pivOutputCursor->putRecord2() < 0) writeFailed = true;
      if (sample && pivSampleResult->putRecord() == 0) writeFailed = true;
    }
  }
  pivDataInput->getState();
  rc = checkState();
  if (rc < 0) return rc;
  if (ivOutput) {
    rc = pivOutputCursor->close();
    if (rc < 0) return rc;
  }
  // Without a sample, rc still holds the code from closing the output, or checkState's when there
  // is no output either.
  if (sample) rc = pivSampleResult->close();
  if (rc < 0) return rc;
  return writeFailed ? -2 : rc;
}
