/*
 * Holds one field's quantile limits, quantile values and low and high extreme values, as copies of
 * a caller's arrays or read from a text stream. Both filling constructors end in the same check
 * and register the object with its owner only if that passes. The check needs the owner's basic
 * statistics to be complete, and takes the field's minimum and maximum from there. The text form
 * has a fixed order that the writer and the reading constructor share.
 */
#include "libdatacore/results/KRODQuantileResult.h"

#include <cstdio>

#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROArrayIO.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODDescrStatsQuantResult.h"
#include "libdatacore/results/kroResultText.h"

namespace {

const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

// Texts of figures for message arguments.
struct Figure {
  // Six significant digits: limits 0.1234561 and 0.1234562 both appear as 0.123456 in a message.
  explicit Figure(long value) { std::snprintf(text, sizeof text, "%ld", value); }
  explicit Figure(double value) { std::snprintf(text, sizeof text, "%g", value); }
  // The buffer lives in the temporary, so its pointer is valid until the full report call ends and
  // must not be kept longer.
  char text[40];
};

short report(long msgNo, const char* a1, const char* a2 = nullptr, const char* a3 = nullptr) {
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, msgNo, a1, a2, a3);
}

// A copy of an array with elements; null for an empty or missing one.
KROArray<double>* copyOfFilled(const KROArray<double>* a) {
  return countOf(a) > 0 ? new KROArray<double>(*a) : nullptr;
}

}  // namespace

// The other constructors delegate here first, so the destructor finds null pointers for whatever
// an early return left unset.
KRODQuantileResult::KRODQuantileResult()
    : owner(nullptr),
      fieldName(nullptr),
      quantileLimits(nullptr),
      quantileValues(nullptr),
      lowExtremeValues(nullptr),
      highExtremeValues(nullptr) {}

KRODQuantileResult::KRODQuantileResult(short& rc, KRODDescrStatsQuantResult* owner_,
                                       const char* name, const KROArray<double>* limits,
                                       const KROArray<double>* quantiles,
                                       const KROArray<double>* lowValues,
                                       const KROArray<double>* highValues)
    : KRODQuantileResult() {
  long nLimits, nQuantiles, nLow, nHigh;
  rc = checkParameters(owner_, name, limits, quantiles, lowValues, highValues, nLimits,
                       nQuantiles, nLow, nHigh);
  // A refused result stays empty and is never registered; the caller learns of it only through rc.
  if (rc < 0) return;
  fieldName = kroNewStr(name);
  quantileLimits = copyOfFilled(limits);
  quantileValues = copyOfFilled(quantiles);
  lowExtremeValues = copyOfFilled(lowValues);
  highExtremeValues = copyOfFilled(highValues);
  rc = owner_->addQuantileResult(this);
}

// Keeps the loaded arrays themselves, without copying. The reads must follow the order in which
// save writes.
KRODQuantileResult::KRODQuantileResult(short& rc, KRODDescrStatsQuantResult* owner_,
                                       std::istream& in)
    : KRODQuantileResult() {
  // The line end before the text form, then the name line (may be empty).
  kroSkipLineEnd(in, 1);
  kroReadResultLine(in, fieldName, 1);
  quantileLimits = KROArrayIO<double>::loadNumeric(in);
  quantileValues = KROArrayIO<double>::loadNumeric(in);
  lowExtremeValues = KROArrayIO<double>::loadNumeric(in);
  highExtremeValues = KROArrayIO<double>::loadNumeric(in);
  // One test after all reads suffices because the fail state persists. Arrays loaded before the
  // failure are freed by the destructor.
  if (in.fail()) {
    rc = -2;
    return;
  }
  long nLimits, nQuantiles, nLow, nHigh;
  rc = checkParameters(owner_, fieldName, quantileLimits, quantileValues, lowExtremeValues,
                       highExtremeValues, nLimits, nQuantiles, nLow, nHigh);
  if (rc >= 0) rc = owner_->addQuantileResult(this);
}

// Unregisters first, while the name and arrays still exist for the owner to look at. The owner
// itself is not deleted.
KRODQuantileResult::~KRODQuantileResult() {
  if (owner != nullptr) owner->removeQuantileResult(this);
  delete[] fieldName;
  delete quantileLimits;
  delete quantileValues;
  delete lowExtremeValues;
  delete highExtremeValues;
}

// A missing name still produces its line, otherwise the reader would take the first array for the
// name.
void KRODQuantileResult::save(std::ostream& out) const {
  out << orEmpty(fieldName) << '\n';
  KROArrayIO<double>::saveNumeric(out, quantileLimits);
  KROArrayIO<double>::saveNumeric(out, quantileValues);
  KROArrayIO<double>::saveNumeric(out, lowExtremeValues);
  KROArrayIO<double>::saveNumeric(out, highExtremeValues);
}

// The four counts are set before any check, so they are valid on failure too. The first violation
// ends the check with its own message number.
short KRODQuantileResult::checkParameters(KRODDescrStatsQuantResult* owner_, const char* name,
                                          const KROArray<double>* limits,
                                          const KROArray<double>* quantiles,
                                          const KROArray<double>* lowValues,
                                          const KROArray<double>* highValues, long& nLimits,
                                          long& nQuantiles, long& nLow, long& nHigh) {
  nLimits = countOf(limits);
  nQuantiles = countOf(quantiles);
  nLow = countOf(lowValues);
  nHigh = countOf(highValues);
  if (owner_ == nullptr) return report(2150, orEmpty(name));
  if (owner_->basicStatsComplete(0) == 0) return report(2026, orEmpty(owner_->resultName));
  if (name == nullptr) return report(2151, nullptr);

  // The bounds of the field, when the owner has a numeric field of that
  // name with statistics.
  const long index = owner_->findFirstIndexOfField(owner_->numericFields, name);
  // Without such a field or its statistics, stats is null and the range checks are skipped; the
  // order and count checks still apply.
  const KROContinuousStatistics* stats =
      index >= 0 ? owner_->numericFields->get(index)->continuousStatistics : nullptr;

  // Starts below zero so that a first limit of 0 passes the strict comparison.
  double previous = -1.0;
  for (long i = 0; i < nLimits; ++i) {
    const double limit = limits->get(i);
    if (limit < 0.0) return report(2152, name, Figure(limit).text);
    // Limits must strictly ascend: 0.25, 0.25 gives 2153. The negated comparison also rejects NaN,
    // which the test for negatives lets through.
    if (!(limit > previous)) return report(2153, name, Figure(previous).text, Figure(limit).text);
    previous = limit;
  }
  if (quantiles != nullptr) {
    // A null array is accepted with any number of limits, but an empty one beside three limits
    // gives 2154.
    if (nQuantiles != nLimits) {
      return report(2154, name, Figure(nLimits).text, Figure(nQuantiles).text);
    }
    for (long i = 0; i < nQuantiles; ++i) {
      const double q = quantiles->get(i);
      // Equal neighbours are allowed, unlike for limits: 10, 10, 20 passes, 10, 9 gives 2155.
      if (i > 0 && q < quantiles->get(i - 1)) {
        return report(2155, name, Figure(quantiles->get(i - 1)).text, Figure(q).text);
      }
      if (stats == nullptr) continue;
      if (q < stats->minimum) return report(2156, name, Figure(q).text, Figure(stats->minimum).text);
      if (q > stats->maximum) return report(2157, name, Figure(q).text, Figure(stats->maximum).text);
    }
  }
  if (stats != nullptr) {
    // Extreme values need no order or matching count, only a place within the bounds, which are
    // themselves allowed.
    for (const KROArray<double>* values : {lowValues, highValues}) {
      for (long i = 0; i < countOf(values); ++i) {
        const double v = values->get(i);
        if (v < stats->minimum) {
          return report(2158, name, Figure(v).text, Figure(stats->minimum).text);
        }
        if (v > stats->maximum) {
          return report(2159, name, Figure(v).text, Figure(stats->maximum).text);
        }
      }
    }
  }
  return 0;
}
