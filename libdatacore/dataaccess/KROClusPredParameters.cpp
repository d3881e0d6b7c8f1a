/*
 * Reads, resets and lists the settings that clustering and prediction have in common, building on
 * the common section in each case. Besides its own field lists the reader composes the statistics
 * fields for the common class; that array holds pointers to texts owned by the two lists, so it
 * has to be rebuilt whenever they are replaced.
 */
#include "libdatacore/dataaccess/KROClusPredParameters.h"

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KROParamSection.h"

long KROClusPredParameters::cvUseMode = 0;
KROArray<char*>* KROClusPredParameters::pcvActiveFields = nullptr;
KROArray<char*>* KROClusPredParameters::pcvSupplementaryFields = nullptr;
KROArray<char*>* KROClusPredParameters::pcvOutputFields = nullptr;

short KROClusPredParameters::readParameterFile(std::istream& in, const char* sectionKeyword) {
  using P = KROMiningParameters;
  if (P::readParameterFile(in, sectionKeyword, 0) < 0) throw P::ParamError();
  if (P::pcvDataSourceInput != nullptr) P::pcvDataSourceInput->allValuesAreValid(0);
  cvUseMode = KROParamSection::readUseMode(in);

  // The statistics fields borrow the texts of the field lists: drop them
  // before those lists are replaced.
  delete P::pcvStatisticsFields;
  // If reading one of the lists throws, the common class is left without statistics fields rather
  // than with pointers to freed names.
  P::pcvStatisticsFields = nullptr;
  KROParamSection::store(pcvActiveFields, P::readArrayOfStrings("active-fields", in));
  KROParamSection::store(pcvSupplementaryFields,
                         P::readArrayOfStrings("supplementary-fields", in));
  auto* statistics = new KROArray<char*>(nullptr, 2);
  statistics->append(pcvActiveFields);
  statistics->append(pcvSupplementaryFields);
  // Active AGE, CITY and supplementary CITY, INCOME arrive here as four entries and leave as AGE,
  // CITY, INCOME.
  KROParamSection::removeRepeatedNames(statistics);
  P::pcvStatisticsFields = statistics;

  KROParamSection::store(pcvOutputFields, P::readArrayOfStrings("output-fields", in));
  return 0;
}

void KROClusPredParameters::reinitStaticVars() {
  KROMiningParameters::reinitStaticVars();
  cvUseMode = 0;
  // These lists own their names, so the reset frees the texts along with the arrays.
  KROMiningParameters::reinit(pcvActiveFields);
  KROMiningParameters::reinit(pcvSupplementaryFields);
  KROMiningParameters::reinit(pcvOutputFields);
}

void KROClusPredParameters::show() {
  KROMiningParameters::show();
  KROParamSection::Listing listing;
  listing.out << "Clustering/prediction parameters:\n"
              << "Use mode:           " << cvUseMode << "\n";
  KROMiningParameters::showParam("active fields: ", pcvActiveFields);
  KROMiningParameters::showParam("supplementary fields: ", pcvSupplementaryFields);
  KROMiningParameters::showParam("output fields: ", pcvOutputFields);
}
