/*
 * Reads, resets and lists the static settings of value prediction. KROParamSection::runEntry
 * receives readSection and reinitStaticVars from the public entry. Reading, reset and listing each
 * call their counterpart in KROPredictionParameters first and then handle the settings declared
 * here.
 */
#include "libdatacore/dataaccess/KROValuePredictionParameters.h"

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KROParamSection.h"
#include "libdatacore/dataaccess/KROPredictionParameters.h"

char* KROValuePredictionParameters::pcvRegionNbField = nullptr;
long KROValuePredictionParameters::cvMaxNumberOfCenters = 0;
long KROValuePredictionParameters::cvMinNumberOfPasses = 0;
double KROValuePredictionParameters::cvAccuracy = 0.0;
long KROValuePredictionParameters::cvMinRegionSize = 0;
KROArray<char*>* KROValuePredictionParameters::pcvPredictedValues = nullptr;

short KROValuePredictionParameters::readParameterFile(long argc, char** argv, const char*) {
  return KROParamSection::runEntry(argc, argv, "value-prediction", readSection,
                                   reinitStaticVars);
}

void KROValuePredictionParameters::readSection(std::istream& in, const char* sectionKeyword) {
  using P = KROMiningParameters;
  using S = KROParamSection;
  // The prediction items come earlier in the same stream, so they must be consumed first; a
  // negative code becomes the exception and stops the reading.
  if (KROPredictionParameters::readParameterFile(in, sectionKeyword) < 0) throw P::ParamError();
  // The order of these calls is the order of the items in the file. It differs from the order in
  // show, which lists passes before centers.
  S::store(pcvRegionNbField, P::readOptionalString("region-nb-field", in, 1));
  cvMaxNumberOfCenters = P::readInteger("max-number-of-centers", in);
  cvMinNumberOfPasses = P::readInteger("min-number-of-passes", in);
  cvMinRegionSize = P::readInteger("min-region-size", in);
  cvAccuracy = P::readReal("accuracy", in);
  S::store(pcvPredictedValues, P::readArrayOfStrings("predicted-values", in));
}

// Also clears the prediction settings, so a caller that wants to keep those cannot use this reset.
void KROValuePredictionParameters::reinitStaticVars() {
  KROPredictionParameters::reinitStaticVars();
  KROMiningParameters::reinit(pcvRegionNbField);
  cvMinNumberOfPasses = 0;
  cvMaxNumberOfCenters = 0;
  cvMinRegionSize = 0;
  cvAccuracy = 0.0;
}

void KROValuePredictionParameters::show() {
  using S = KROParamSection;
  KROPredictionParameters::show();
  S::Listing listing;
  // The region field is null by default, so it goes through shown and not straight to the stream.
  listing.out << "Region number field:      " << S::shown(pcvRegionNbField) << "\n"
              << "Minimum number of passes: " << cvMinNumberOfPasses << "\n"
              << "Maximum number of centers: " << cvMaxNumberOfCenters << "\n"
              << "Accuracy:                  " << cvAccuracy << "\n"
              << "Minimum region size:       " << cvMinRegionSize << "\n";
}
