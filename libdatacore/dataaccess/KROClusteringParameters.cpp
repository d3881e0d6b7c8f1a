/*
 * Reads, resets and lists the settings of a clustering run, and prepares the result object that
 * the run fills. Each function first calls its counterpart for clustering and prediction, which in
 * turn calls the common one, so the reader finds the stream just behind the output fields.
 * Settings are stored one by one as they are read. The result object needs the settings name and
 * result type of the common section as well as the result file name, which fixes the point where
 * it can be made.
 */
#include "libdatacore/dataaccess/KROClusteringParameters.h"

#include "libdatacore/dataaccess/KROClusPredParameters.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KROParamSection.h"
#include "libdatacore/results/KRODClusteringResult.h"

char* KROClusteringParameters::pcvClusterOutputField = nullptr;
char* KROClusteringParameters::pcvScoreField = nullptr;
char* KROClusteringParameters::pcvConfidenceField = nullptr;
char* KROClusteringParameters::pcvSecondClusterField = nullptr;
char* KROClusteringParameters::pcvSecondScoreField = nullptr;
KROArray<double>* KROClusteringParameters::pcvFieldWeights = nullptr;
char* KROClusteringParameters::pcvResultFile = nullptr;
KRODClusteringResult* KROClusteringParameters::pcvResult = nullptr;
long KROClusteringParameters::cvMaxNumberOfClusters = 0;
long KROClusteringParameters::cvMaxNumberOfPasses = 0;
char* KROClusteringParameters::pcvInputResultFile = nullptr;
long KROClusteringParameters::cvOutlierTreatment = 0;

short KROClusteringParameters::readParameterFile(std::istream& in, const char* sectionKeyword) {
  using P = KROMiningParameters;
  using S = KROParamSection;
  if (KROClusPredParameters::readParameterFile(in, sectionKeyword) < 0) throw P::ParamError();
  // The names are optional, yet each goes through store() whatever the reading returned, so none
  // of an earlier run's names survives.
  S::store(pcvClusterOutputField, P::readOptionalString("cluster-output-field", in, 1));
  S::store(pcvScoreField, P::readOptionalString("score-output-field", in, 1));
  S::store(pcvConfidenceField, P::readOptionalString("confidence-field", in, 1));
  S::store(pcvSecondClusterField, P::readOptionalString("second-cluster-field", in, 1));
  S::store(pcvSecondScoreField, P::readOptionalString("second-score-field", in, 1));
  S::store(pcvFieldWeights, P::readOptionalArrayOfReals("field-weights", in));
  cvMaxNumberOfClusters = P::readInteger("max-number-of-clusters", in);
  cvMaxNumberOfPasses = P::readInteger("max-number-of-passes", in);
  // The keyword is looked up in the table cvOutlierTreatments and kept as a number, which is also
  // what show() prints.
  cvOutlierTreatment = S::readKeyword("outlier-treatment", in, S::cvOutlierTreatments);
  S::store(pcvResultFile, P::readString("result-file", in, 1));

  // The constructor reports failure through rc, since it has no return value; rc has to start at 0
  // for the test below to mean anything.
  short rc = 0;
  auto* result = new KRODClusteringResult(rc, P::pcvSettingsName, pcvResultFile);
  if (rc < 0) {
    // Nothing else holds the new object yet, so it must be deleted before the throw.
    delete result;
    throw P::ParamError();
  }
  result->resultType = P::cvResultType;
  // The previous result goes only after the new one has been made successfully; when the
  // constructor fails, pcvResult still points to the earlier, intact object.
  delete pcvResult;
  pcvResult = result;

  S::store(pcvInputResultFile, P::readOptionalString("input-result-file", in, 1));
  return 0;
}

void KROClusteringParameters::reinitStaticVars() {
  using P = KROMiningParameters;
  KROClusPredParameters::reinitStaticVars();
  KROClusPredParameters::cvUseMode = 0;
  P::reinit(pcvClusterOutputField);
  P::reinit(pcvScoreField);
  P::reinit(pcvConfidenceField);
  P::reinit(pcvSecondClusterField);
  P::reinit(pcvSecondScoreField);
  P::reinit(pcvFieldWeights);
  P::reinit(pcvResultFile);
  P::reinit(pcvInputResultFile);
  // The class owns the result, so pointers to it taken from pcvResult are invalid after a reset.
  // Deleting null does nothing, which lets the reset run before the first reading or twice in a
  // row.
  delete pcvResult;
  pcvResult = nullptr;
  cvMaxNumberOfClusters = 0;
  cvMaxNumberOfPasses = 0;
  cvOutlierTreatment = 0;
}

void KROClusteringParameters::show() {
  using S = KROParamSection;
  KROClusPredParameters::show();
  S::Listing listing;
  // The texts can be null, for instance after a reset, and a null char pointer must not be
  // streamed, so each one passes through shown().
  listing.out << "Clustering parameters:\n"
              << "Cluster output field:            " << S::shown(pcvClusterOutputField) << "\n"
              << "Score field:                     " << S::shown(pcvScoreField) << "\n"
              << "Confidence field:                " << S::shown(pcvConfidenceField) << "\n"
              << "Second cluster field:            " << S::shown(pcvSecondClusterField) << "\n"
              << "Second score field:              " << S::shown(pcvSecondScoreField) << "\n"
              << "Outlier treatment:    " << cvOutlierTreatment << "\n";
  KROMiningParameters::showParam("Field weights: ", pcvFieldWeights);
  listing.out << "Maximum number of clusters:      " << cvMaxNumberOfClusters << "\n"
              << "Maximum number of passes   : " << cvMaxNumberOfPasses << "\n"
              << "Result File:        " << S::shown(pcvResultFile) << "\n"
              << "Input Result File:  " << S::shown(pcvInputResultFile) << "\n";
}
