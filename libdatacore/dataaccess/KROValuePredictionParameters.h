// KROValuePredictionParameters: the section of value prediction with radial
// basis functions ("value-prediction"), read after the prediction section
// (KROPredictionParameters):
//   region-nb-field            optional line
//   REGION
//   max-number-of-centers 20
//   min-number-of-passes 2
//   min-region-size 15
//   accuracy 0.001
//   predicted-values 2         string list
//   low
//   high
//
// Static settings, process-wide and unguarded. The predicted values are
// kept by the reset and replaced by the next reading.
#ifndef KRO_DATAACCESS_KROVALUEPREDICTIONPARAMETERS_H
#define KRO_DATAACCESS_KROVALUEPREDICTIONPARAMETERS_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KROValuePredictionParameters {
 public:
  KROValuePredictionParameters() = delete;

  // Reads the parameter file named by argv[1] (common, clustering/
  // prediction, prediction and this section). 0; -2 when the file cannot
  // be opened or an item fails, and then the settings of the chain are at
  // their defaults (the predicted values excepted). The date is not used.
  static short readParameterFile(long argc, char** argv, const char* date);
  // The prediction reset, then the defaults below.
  static void reinitStaticVars();
  static void show();

  static char* pcvRegionNbField;               // null
  static long cvMaxNumberOfCenters;            // 0
  static long cvMinNumberOfPasses;             // 0
  static double cvAccuracy;                    // 0.0
  static long cvMinRegionSize;                 // 0
  static KROArray<char*>* pcvPredictedValues;  // null

 private:
  static void readSection(std::istream& in, const char* sectionKeyword);
};

#endif  // KRO_DATAACCESS_KROVALUEPREDICTIONPARAMETERS_H
