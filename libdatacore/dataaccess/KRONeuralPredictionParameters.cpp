/*
 * Reads, resets and prints the settings of a neural prediction run. runEntry receives the section
 * reader and the reset; the reader continues the stream where the prediction reader stopped, and
 * each typed reader checks its keyword, so the order of the statements is the order the file must
 * have. Nothing is rolled back inside the reader: when an item throws, it is the reset that brings
 * back the defaults, those of the prediction class included.
 */
#include "libdatacore/dataaccess/KRONeuralPredictionParameters.h"

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KROParamSection.h"
#include "libdatacore/dataaccess/KROPredictionParameters.h"

// Starts at 0, unlike the neural classification and clustering classes, whose network model starts
// at 2; the reset below uses the same 0.
long KRONeuralPredictionParameters::cvNetworkModel = 0;
long KRONeuralPredictionParameters::cvNbHiddenUnits1 = 0;
long KRONeuralPredictionParameters::cvNbHiddenUnits2 = 0;
long KRONeuralPredictionParameters::cvNbHiddenUnits3 = 0;
double KRONeuralPredictionParameters::cvLearnRate = 0.0;
double KRONeuralPredictionParameters::cvMomentum = 0.0;
double KRONeuralPredictionParameters::cvMaxErrorRate = 0.0;
double KRONeuralPredictionParameters::cvAvgErrorRate = 0.0;
long KRONeuralPredictionParameters::cvWindowsSize = 0;
long KRONeuralPredictionParameters::cvForecastHorizon = 0;
double KRONeuralPredictionParameters::cvDecayFactor = 0.0;
long KRONeuralPredictionParameters::cvFeedbackType = 0;
long KRONeuralPredictionParameters::cvNormalizeData = 0;
long KRONeuralPredictionParameters::cvOutlierTreatment = 0;

short KRONeuralPredictionParameters::readParameterFile(long argc, char** argv, const char*) {
  return KROParamSection::runEntry(argc, argv, "neural-prediction", readSection,
                                   reinitStaticVars);
}

void KRONeuralPredictionParameters::readSection(std::istream& in, const char* sectionKeyword) {
  using P = KROMiningParameters;
  using S = KROParamSection;
  if (KROPredictionParameters::readParameterFile(in, sectionKeyword) < 0) throw P::ParamError();
  cvNetworkModel = S::readKeyword("network-model", in, S::cvNetworkModels);
  long hidden[3] = {0, 0, 0};
  // The three counts fill the array in file order, so "nb-hidden-units 5 3 0" stores 5, 3 and 0 in
  // units 1, 2 and 3; the statics stay untouched if the reading throws.
  S::readNumbers("nb-hidden-units", in, hidden, 3);
  cvNbHiddenUnits1 = hidden[0];
  cvNbHiddenUnits2 = hidden[1];
  cvNbHiddenUnits3 = hidden[2];
  cvNormalizeData = P::readBoolean("normalize-data", in);
  cvLearnRate = P::readReal("learn-rate", in);
  cvMomentum = P::readReal("momentum", in);
  cvMaxErrorRate = P::readReal("max-error-rate", in);
  cvAvgErrorRate = P::readReal("avg-error-rate", in);
  cvWindowsSize = P::readInteger("windows-size", in);
  cvForecastHorizon = P::readInteger("forecast-horizon", in);
  cvDecayFactor = P::readReal("decay-factor", in);
  // The last two items are words, matched against tables of KROParamSection, and what is stored
  // for each is a number.
  cvFeedbackType = S::readKeyword("feedback-type", in, S::cvFeedbackTypes);
  cvOutlierTreatment = S::readKeyword("outlier-treatment", in, S::cvOutlierTreatments);
}

void KRONeuralPredictionParameters::reinitStaticVars() {
  // The prediction class resets its own settings; without this call a failed reading would leave
  // values of the earlier sections behind.
  KROPredictionParameters::reinitStaticVars();
  cvNetworkModel = 0;
  cvNbHiddenUnits1 = 0;
  cvNbHiddenUnits2 = 0;
  cvNbHiddenUnits3 = 0;
  cvWindowsSize = 0;
  cvForecastHorizon = 0;
  cvFeedbackType = 0;
  cvNormalizeData = 0;
  cvOutlierTreatment = 0;
  cvLearnRate = 0.0;
  cvMomentum = 0.0;
  cvMaxErrorRate = 0.0;
  cvAvgErrorRate = 0.0;
  cvDecayFactor = 0.0;
}

void KRONeuralPredictionParameters::show() {
  KROPredictionParameters::show();
  KROParamSection::Listing listing;
  // The order differs from the file's: normalize-data is printed near the end though it is read
  // right after the hidden units.
  listing.out << "Network model:            " << cvNetworkModel << "\n"
              << "Number of hidden units:   " << cvNbHiddenUnits1 << ' ' << cvNbHiddenUnits2
              << ' ' << cvNbHiddenUnits3 << "\n"
              << "Learn rate:               " << cvLearnRate << "\n"
              << "Momentum:                 " << cvMomentum << "\n"
              << "Maximum error rate:       " << cvMaxErrorRate << "\n"
              << "Average error rate:       " << cvAvgErrorRate << "\n"
              << "Windows size:              " << cvWindowsSize << "\n"
              << "Forecast horizon:          " << cvForecastHorizon << "\n"
              << "Decay factor:             " << cvDecayFactor << "\n"
              << "Feedback type:            " << cvFeedbackType << "\n"
              << "Normalize data:           " << cvNormalizeData << "\n"
              << "OutlierTreatment: " << cvOutlierTreatment << "\n";
}
