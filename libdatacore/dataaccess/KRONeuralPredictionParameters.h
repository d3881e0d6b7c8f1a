// KRONeuralPredictionParameters: the neural prediction section of the
// mining parameter file ("neural-prediction"), read after the prediction
// section (KROPredictionParameters):
//   network-model back-propagation
//   nb-hidden-units 5 3 0       three counts, each checked as a number
//   normalize-data 1
//   learn-rate 0.1
//   momentum 0.5
//   max-error-rate 0.2
//   avg-error-rate 0.1
//   windows-size 0
//   forecast-horizon 0
//   decay-factor 0.9
//   feedback-type no-feedback   no-feedback, from-1st-hidden-layer or
//                               from-output-layer
//   outlier-treatment as-valid-values
//
// Static settings, process-wide and unguarded.
#ifndef KRO_DATAACCESS_KRONEURALPREDICTIONPARAMETERS_H
#define KRO_DATAACCESS_KRONEURALPREDICTIONPARAMETERS_H

#include <istream>

class KRONeuralPredictionParameters {
 public:
  KRONeuralPredictionParameters() = delete;

  // Reads the parameter file named by argv[1] (common, clustering/
  // prediction, prediction and this section). 0; -2 when the file cannot
  // be opened or an item fails, and then every setting of the chain is at
  // its default. The date is not used.
  static short readParameterFile(long argc, char** argv, const char* date);
  // The prediction reset, then every setting below 0.
  static void reinitStaticVars();
  static void show();

  static long cvNetworkModel;      // 0
  static long cvNbHiddenUnits1;    // 0
  static long cvNbHiddenUnits2;    // 0
  static long cvNbHiddenUnits3;    // 0
  static double cvLearnRate;       // 0.0
  static double cvMomentum;        // 0.0
  static double cvMaxErrorRate;    // 0.0
  static double cvAvgErrorRate;    // 0.0
  static long cvWindowsSize;       // 0
  static long cvForecastHorizon;   // 0
  static double cvDecayFactor;     // 0.0
  static long cvFeedbackType;      // 0
  static long cvNormalizeData;     // 0
  static long cvOutlierTreatment;  // 0

 private:
  static void readSection(std::istream& in, const char* sectionKeyword);
};

#endif  // KRO_DATAACCESS_KRONEURALPREDICTIONPARAMETERS_H
