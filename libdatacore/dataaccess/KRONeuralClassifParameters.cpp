/*
 * Reads, resets and prints the settings of a neural classification run, which live in process-wide
 * static variables. The public entry hands the section reader and the reset to
 * KROParamSection::runEntry. The reader first lets the classification reader consume its part of
 * the stream and then takes its own keywords in fixed file order. A failing item leaves it by
 * ParamError, with the variables before that item already overwritten, so the reset has to follow
 * a failure.
 */
#include "libdatacore/dataaccess/KRONeuralClassifParameters.h"

#include "libdatacore/dataaccess/KROClassificationParameters.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KROParamSection.h"

long KRONeuralClassifParameters::cvNetworkModel = 2;
double KRONeuralClassifParameters::cvAverageClassifError = 0.0;
double KRONeuralClassifParameters::cvWorstCaseClassifError = 0.0;
long KRONeuralClassifParameters::cvNormalizeData = 0;
long KRONeuralClassifParameters::cvComputeSensitivity = 0;
long KRONeuralClassifParameters::cvInFraction = 0;
long KRONeuralClassifParameters::cvOutFraction = 0;
long KRONeuralClassifParameters::cvMaxNbOfPasses = 0;
long KRONeuralClassifParameters::cvNbHiddenUnits1 = 0;
long KRONeuralClassifParameters::cvNbHiddenUnits2 = 0;
long KRONeuralClassifParameters::cvNbHiddenUnits3 = 0;
double KRONeuralClassifParameters::cvLearnRate = 0.0;
double KRONeuralClassifParameters::cvMomentum = 0.0;
long KRONeuralClassifParameters::cvOutlierTreatment = 0;

short KRONeuralClassifParameters::readParameterFile(long argc, char** argv, const char*) {
  return KROParamSection::runEntry(argc, argv, "neural-classification", readSection,
                                   reinitStaticVars);
}

void KRONeuralClassifParameters::readSection(std::istream& in, const char* sectionKeyword) {
  using P = KROMiningParameters;
  using S = KROParamSection;
  // Only a negative code ends the reading here; the common section, for one, uses 1 for a mere
  // status file warning.
  if (KROClassificationParameters::readParameterFile(in, sectionKeyword) < 0) {
    throw P::ParamError();
  }
  cvNetworkModel = S::readKeyword("network-model", in, S::cvNetworkModels);
  // The pair is read into a local array, so the two statics change only after both numbers are in;
  // "classif-errors 0.1 0.3" gives average 0.1 and worst case 0.3.
  double errors[2] = {0.0, 0.0};
  S::readNumbers("classif-errors", in, errors, 2);
  cvAverageClassifError = errors[0];
  cvWorstCaseClassifError = errors[1];
  // Any integer other than 0 is stored as 1, so "compute-sensitivity 5" sets 1.
  cvComputeSensitivity = P::readBoolean("compute-sensitivity", in);
  cvNormalizeData = P::readBoolean("normalize-data", in);
  cvInFraction = P::readInteger("in-fraction", in);
  cvOutFraction = P::readInteger("out-fraction", in);
  cvMaxNbOfPasses = P::readInteger("max-number-of-passes", in);
  long hidden[3] = {0, 0, 0};
  S::readNumbers("nb-hidden-units", in, hidden, 3);
  cvNbHiddenUnits1 = hidden[0];
  cvNbHiddenUnits2 = hidden[1];
  cvNbHiddenUnits3 = hidden[2];
  cvLearnRate = P::readReal("learn-rate", in);
  cvMomentum = P::readReal("momentum", in);
  cvOutlierTreatment = S::readKeyword("outlier-treatment", in, S::cvOutlierTreatments);
}

// The values repeat the initialisers at the top of the file; a new default has to go into both
// places, or a run after a reset starts differently from the first one.
void KRONeuralClassifParameters::reinitStaticVars() {
  KROClassificationParameters::reinitStaticVars();
  cvNetworkModel = 2;
  cvAverageClassifError = 0.0;
  cvWorstCaseClassifError = 0.0;
  cvLearnRate = 0.0;
  cvMomentum = 0.0;
  cvComputeSensitivity = 0;
  cvNormalizeData = 0;
  cvInFraction = 0;
  cvOutFraction = 0;
  cvMaxNbOfPasses = 0;
  cvNbHiddenUnits1 = 0;
  cvNbHiddenUnits2 = 0;
  cvNbHiddenUnits3 = 0;
  cvOutlierTreatment = 0;
}

void KRONeuralClassifParameters::show() {
  KROClassificationParameters::show();
  KROParamSection::Listing listing;
  // Coded settings are printed as their stored numbers, not as the file's words: back-propagation
  // shows as 2.
  listing.out << "Network model:      " << cvNetworkModel << "\n"
              << "Average classification error:    " << cvAverageClassifError << "\n"
              << "Worst case classification error: " << cvWorstCaseClassifError << "\n"
              << "Compute Sensitivity: " << cvComputeSensitivity << "\n"
              << "NormalizeData: " << cvNormalizeData << "\n"
              << "In Fraction: " << cvInFraction << "\n"
              << "Out Fraction: " << cvOutFraction << "\n"
              << "Maximum number of passes:     " << cvMaxNbOfPasses << "\n"
              << "Number of hidden units: " << cvNbHiddenUnits1 << ' ' << cvNbHiddenUnits2 << ' '
              << cvNbHiddenUnits3 << "\n"
              << "Learn rate: " << cvLearnRate << "\n"
              << "Momentum: " << cvMomentum << "\n"
              << "OutlierTreatment: " << cvOutlierTreatment << "\n";
}
