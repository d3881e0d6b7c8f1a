/*
 * Reads the prediction section of a parameter file into process-wide static settings, lists them
 * and resets them. readParameterFile runs the clustering/prediction section first and then takes
 * its own keywords in file order; the options text, the statistics fields and the use mode it
 * works with are held by the two other parameter classes. A ParamError leaves the values read so
 * far in place, so the entry that catches it, such as KROParamSection::runEntry, has to call the
 * reset.
 */
#include "libdatacore/dataaccess/KROPredictionParameters.h"

#include <cstring>
#include <memory>
#include <string>

#include "libdatacore/dataaccess/KROClusPredParameters.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KROParamSection.h"
#include "libdatacore/foundation/KROString.h"
#include "libdatacore/results/KRODPredictionResult.h"

char* KROPredictionParameters::pcvValueField = nullptr;
char* KROPredictionParameters::pcvPredictedField = nullptr;
long KROPredictionParameters::cvInFraction = 0;
long KROPredictionParameters::cvOutFraction = 0;
long KROPredictionParameters::cvMaxNumberOfPasses = 0;
char* KROPredictionParameters::pcvResultFile = nullptr;
char* KROPredictionParameters::pcvInputResultFile = nullptr;
long KROPredictionParameters::cvProduceGainChart = 0;
KRODPredictionResult* KROPredictionParameters::pcvResult = nullptr;
long KROPredictionParameters::cvComputeQuantiles = 0;
char* KROPredictionParameters::pcvLowerQuantileField = nullptr;
char* KROPredictionParameters::pcvUpperQuantileField = nullptr;
KROArray<double>* KROPredictionParameters::pcvQuantileLimits = nullptr;

short KROPredictionParameters::readParameterFile(std::istream& in, const char* sectionKeyword) {
  using P = KROMiningParameters;
  using S = KROParamSection;
  if (KROClusPredParameters::readParameterFile(in, sectionKeyword) < 0) throw P::ParamError();
  // The new text is read before store frees the old one, so a read that throws leaves the setting
  // pointing at valid memory.
  S::store(pcvValueField, P::readOptionalString("value-field", in, 1));
  cvMaxNumberOfPasses = P::readInteger("max-number-of-passes", in);
  S::store(pcvResultFile, P::readString("result-file", in, 1));

  short rc = 0;
  // Built at this point because it needs the file name just read. The constructor reports a
  // failure through rc, so rc is tested before the object is used.
  auto* result = new KRODPredictionResult(rc, P::pcvSettingsName, pcvResultFile, 0);
  if (rc < 0) {
    delete result;
    throw P::ParamError();
  }
  result->resultType = P::cvResultType;
  // The previous result goes once its replacement is complete; a failure above leaves pcvResult
  // pointing at a live object.
  delete pcvResult;
  pcvResult = result;

  S::store(pcvInputResultFile, P::readOptionalString("input-result-file", in, 1));
  // The statistics fields borrow the predicted field's text, as they do
  // the field lists'.
  if (KROClusPredParameters::cvUseMode != 2) {
    S::store(pcvPredictedField, P::readString("predicted-field", in, 1));
    if (P::pcvStatisticsFields == nullptr) P::pcvStatisticsFields = new KROArray<char*>(nullptr, 2);
    // Added behind the names already listed, so when the predicted field is also one of them,
    // removeRepeatedNames drops this later entry. pcvPredictedField keeps its text either way,
    // because dropping does not free it.
    P::pcvStatisticsFields->addAsLast(pcvPredictedField);
  } else {
    // There is no predicted-field line in this mode, and a name from an earlier run must not stay
    // behind.
    S::store(pcvPredictedField, nullptr);
  }
  S::removeRepeatedNames(P::pcvStatisticsFields);

  cvInFraction = P::readInteger("in-fraction", in);
  cvOutFraction = P::readInteger("out-fraction", in);
  cvProduceGainChart = P::readBoolean("produce-gain-chart", in);
  cvComputeQuantiles = P::readBoolean("compute-quantiles", in);
  S::store(pcvLowerQuantileField, P::readOptionalString("lower-quantile-field", in, 1));
  S::store(pcvUpperQuantileField, P::readOptionalString("upper-quantile-field", in, 1));
  S::store(pcvQuantileLimits, P::readArrayOfReals("quantiles", in));
  // Has to come after the quantiles line is stored, because the option replaces that list.
  checkQuantilePowerOption(P::pcvOptions);
  return 0;
}

void KROPredictionParameters::checkQuantilePowerOption(const char* options) {
  if (options == nullptr) return;
  const char* option = std::strstr(options, "-quantiles");
  if (option == nullptr) return;
  // The old quantiles go even when no number follows the option; the list is then empty.
  if (pcvQuantileLimits == nullptr) {
    pcvQuantileLimits = new KROArray<double>(0.0, 2);
  } else {
    pcvQuantileLimits->removeAll();
  }
  // The text starts with the option word itself, which is not a number and so is passed over:
  // "-quantiles 10;90" splits into -quantiles, 10 and 90, and the list becomes 10, 90.
  std::string rest(option);
  for (char& c : rest) {
    if (c == ';') c = ' ';
  }
  const KROString text(rest.c_str());
  KROString::WordIterator words(text);
  while (words.position < words.length) {
    const KROString word = words.next();
    int ok = 0;
    const double value = word.asRealC(ok);
    if (ok) pcvQuantileLimits->addAsLast(value);
  }
}

void KROPredictionParameters::reinitStaticVars() {
  using P = KROMiningParameters;
  KROClusPredParameters::reinitStaticVars();
  P::reinit(pcvValueField);
  P::reinit(pcvPredictedField);
  P::reinit(pcvResultFile);
  P::reinit(pcvInputResultFile);
  cvInFraction = 0;
  cvOutFraction = 0;
  cvMaxNumberOfPasses = 0;
  cvProduceGainChart = 0;
  cvComputeQuantiles = 0;
  delete pcvResult;
  pcvResult = nullptr;
  P::reinit(pcvLowerQuantileField);
  P::reinit(pcvUpperQuantileField);
  P::reinit(pcvQuantileLimits);
}

void KROPredictionParameters::show() {
  using S = KROParamSection;
  KROClusPredParameters::show();
  // Created after the shared part has been listed and alive until the function ends, so its number
  // format still holds while showParam runs.
  S::Listing listing;
  listing.out << "Value field:      " << S::shown(pcvValueField) << "\n"
              << "Maximum number of passes: " << cvMaxNumberOfPasses << "\n"
              << "Result File:        " << S::shown(pcvResultFile) << "\n"
              << "Input Result File:  " << S::shown(pcvInputResultFile) << "\n"
              << "Predicted field:          " << S::shown(pcvPredictedField) << "\n"
              << "In Fraction:              " << cvInFraction << "\n"
              << "Out Fraction:             " << cvOutFraction << "\n"
              << "Produce gain chart:       " << cvProduceGainChart << "\n"
              << "ComputeQuantiles:          " << cvComputeQuantiles << "\n"
              << "Upper quantile field:      " << S::shown(pcvUpperQuantileField) << "\n"
              << "Lower quantile field:      " << S::shown(pcvLowerQuantileField) << "\n";
  KROMiningParameters::showParam("Quantiles: ", pcvQuantileLimits);
}
