/*
 * Fills the process-wide demographic clustering settings from a parameter file, and resets or
 * prints them. The public reader only hands readSection and reinitStaticVars to
 * KROParamSection::runEntry. The section reader first lets the clustering class read its own part
 * of the same stream, then takes its items in a fixed order, and a failed step leaves by a
 * ParamError exception. Reset and listing likewise call the clustering class before handling the
 * settings held here.
 */
#include "libdatacore/dataaccess/KRODemoClusteringParameters.h"

#include <memory>

#include "libdatacore/dataaccess/KROClusteringParameters.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KROParamSection.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"

double KRODemoClusteringParameters::cvAccuracy = 0.0;
KROArray<double>* KRODemoClusteringParameters::pcvDistanceUnits = nullptr;
KROArray<long>* KRODemoClusteringParameters::pcvWeightingFlags = nullptr;
KROArray<long>* KRODemoClusteringParameters::pcvWidthUnits = nullptr;
KROArray<KRODValueMapping*>* KRODemoClusteringParameters::pcvSimMatrixVmps = nullptr;
KROArray<char*>* KRODemoClusteringParameters::pcvSimilarityFunctions = nullptr;
double KRODemoClusteringParameters::cvSimilarityThreshold = 0.0;
long KRODemoClusteringParameters::cvNPara = 0;
long KRODemoClusteringParameters::cvNStripe = 0;
long KRODemoClusteringParameters::cvNSpan = 0;

short KRODemoClusteringParameters::readParameterFile(long argc, char** argv, const char*) {
  return KROParamSection::runEntry(argc, argv, "demo-clustering", readSection, reinitStaticVars);
}

// One entry per line read, so the array never holds more entries than the
// input has lines, whatever the count says.
KROArray<KRODValueMapping*>* KRODemoClusteringParameters::readSimMatrixVmps(std::istream& in) {
  const long n = KROParamSection::readCount("similarity-matrix-vmps", in);
  // Held by a unique_ptr until the end, so that a throw on a later line frees the array. The
  // mappings already in it are borrowed and stay alive.
  auto vmps = std::make_unique<KROArray<KRODValueMapping*>>(nullptr, 2);
  for (long i = 0; i < n; ++i) {
    char* text = nullptr;
    const short rc = KROBuffer::getLine(in, text, 0, 0);
    // Takes ownership before the return code is looked at, so the text is freed on the failure
    // path too.
    std::unique_ptr<char[]> line(text);
    if (rc != 0) throw KROMiningParameters::ParamError();
    KRODValueMapping* mapping = nullptr;
    // An empty line still adds an entry, a null one, which keeps positions in step with the
    // fields: an empty line followed by CITYSIM gives null at 0 and the mapping at 1.
    if (line[0] != '\0') {
      mapping = KRODValueMapping::get(line.get());
      // An unknown name fails the whole section. Storing null instead would make it look like a
      // field without a matrix.
      if (mapping == nullptr) {
        KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2016, line.get());
        throw KROMiningParameters::ParamError();
      }
    }
    vmps->addAsLast(mapping);
  }
  return vmps.release();
}

void KRODemoClusteringParameters::readSection(std::istream& in, const char* sectionKeyword) {
  using P = KROMiningParameters;
  using S = KROParamSection;
  // The clustering reader reports failure by a negative code, turned here into the exception that
  // the other items use.
  if (KROClusteringParameters::readParameterFile(in, sectionKeyword) < 0) throw P::ParamError();
  cvAccuracy = P::readReal("accuracy", in);
  cvSimilarityThreshold = P::readReal("similarity-threshold", in);
  S::store(pcvWeightingFlags, P::readArrayOfIntegers("weighting-flags", in));
  S::store(pcvDistanceUnits, P::readArrayOfReals("distance-units", in));
  S::store(pcvWidthUnits, P::readArrayOfIntegers("width-units", in));
  S::store(pcvSimMatrixVmps, readSimMatrixVmps(in));
  S::store(pcvSimilarityFunctions, P::readArrayOfStrings("similarity-functions", in));
  // The last three items may be absent. They then become 0 and do not keep the value of an earlier
  // reading.
  cvNPara = P::readOptionalInteger("npara", in, 0);
  cvNStripe = P::readOptionalInteger("nstripe", in, 0);
  cvNSpan = P::readOptionalInteger("nspan", in, 0);
}

void KRODemoClusteringParameters::reinitStaticVars() {
  KROClusteringParameters::reinitStaticVars();
  cvAccuracy = 0.0;
  cvSimilarityThreshold = 0.0;
  cvNPara = 0;
  cvNStripe = 0;
  cvNSpan = 0;
  KROMiningParameters::reinit(pcvDistanceUnits);
  KROMiningParameters::reinit(pcvWeightingFlags);
  KROMiningParameters::reinit(pcvWidthUnits);
  // A plain delete, because the entries belong to the mapping registry. The null that follows
  // makes a second reset harmless and lets show() see an empty setting.
  delete pcvSimMatrixVmps;
  pcvSimMatrixVmps = nullptr;
  KROMiningParameters::reinit(pcvSimilarityFunctions);
}

void KRODemoClusteringParameters::show() {
  using P = KROMiningParameters;
  KROClusteringParameters::show();
  KROParamSection::Listing listing;
  listing.out << "Accuracy:             " << cvAccuracy << "\n"
              << "Similiarity threhold: " << cvSimilarityThreshold << "\n";
  P::showParam("Distance Units:       ", pcvDistanceUnits);
  P::showParam("Weighting flags:      ", pcvWeightingFlags);
  P::showParam("Width units:          ", pcvWidthUnits);
  listing.out << "Similararity matrix vmp exists:";
  // A null array lists as no entries. Otherwise each position prints 1 or 0, so null followed by a
  // mapping shows as " 0 1".
  const long n = pcvSimMatrixVmps != nullptr ? pcvSimMatrixVmps->numberOfElements() : 0;
  for (long i = 0; i < n; ++i) listing.out << ' ' << (pcvSimMatrixVmps->get(i) != nullptr ? 1 : 0);
  listing.out << "\n";
  P::showParam("Similarity functions: ", pcvSimilarityFunctions);
  listing.out << "NPara:                " << cvNPara << "\n"
              << "NStripe:              " << cvNStripe << "\n"
              << "NSpan:                " << cvNSpan << "\n"
              << "\n";
}
