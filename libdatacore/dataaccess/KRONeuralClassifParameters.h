// KRONeuralClassifParameters: the neural classification section of the
// mining parameter file ("neural-classification"), read after the
// classification section (KROClassificationParameters):
//   network-model back-propagation
//   classif-errors 0.1 0.3      the average and the worst-case error,
//                               each checked as a number
//   compute-sensitivity 1       integers read as flags
//   normalize-data 1
//   in-fraction 70
//   out-fraction 30
//   max-number-of-passes 5
//   nb-hidden-units 5 3 0       three counts, each checked as a number
//   learn-rate 0.1
//   momentum 0.5
//   outlier-treatment as-valid-values
//
// Static settings, process-wide and unguarded.
#ifndef KRO_DATAACCESS_KRONEURALCLASSIFPARAMETERS_H
#define KRO_DATAACCESS_KRONEURALCLASSIFPARAMETERS_H

#include <istream>

class KRONeuralClassifParameters {
 public:
  KRONeuralClassifParameters() = delete;

  // Reads the parameter file named by argv[1] (common, classification and
  // this section). 0; -2 when the file cannot be opened or an item fails,
  // and then the settings of the chain are at their defaults (the
  // classification result file name excepted). The date is not used.
  static short readParameterFile(long argc, char** argv, const char* date);
  // The classification reset, then the defaults below.
  static void reinitStaticVars();
  static void show();

  static long cvNetworkModel;              // 2 (back-propagation)
  static double cvAverageClassifError;     // 0.0
  static double cvWorstCaseClassifError;   // 0.0
  static long cvNormalizeData;             // 0
  static long cvComputeSensitivity;        // 0
  static long cvInFraction;                // 0
  static long cvOutFraction;               // 0
  static long cvMaxNbOfPasses;             // 0
  static long cvNbHiddenUnits1;            // 0
  static long cvNbHiddenUnits2;            // 0
  static long cvNbHiddenUnits3;            // 0
  static double cvLearnRate;               // 0.0
  static double cvMomentum;                // 0.0
  static long cvOutlierTreatment;          // 0

 private:
  static void readSection(std::istream& in, const char* sectionKeyword);
};

#endif  // KRO_DATAACCESS_KRONEURALCLASSIFPARAMETERS_H
