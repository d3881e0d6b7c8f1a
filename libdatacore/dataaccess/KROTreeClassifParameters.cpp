/*
 * Reads, resets and lists the static settings of tree classification. The public entry hands
 * readSection and reinitStaticVars to KROParamSection::runEntry, which drives the reading.
 * readSection first lets KROClassificationParameters read its part from the same stream, then
 * takes its own items in file order.
 */
#include "libdatacore/dataaccess/KROTreeClassifParameters.h"

#include "libdatacore/dataaccess/KROClassificationParameters.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KROParamSection.h"

// These initial values are repeated in reinitStaticVars, so a changed default has to be changed in
// both places.
long KROTreeClassifParameters::cvTreeType = 0;
long KROTreeClassifParameters::cvProdDistributions = 1;
long KROTreeClassifParameters::cvProdUnprunedTree = 1;
long KROTreeClassifParameters::cvMaxTreeDepth = 0;
double KROTreeClassifParameters::cvPurity = 0.0;
long KROTreeClassifParameters::cvMinNbRecordsPerNode = 0;
KROArray<double>* KROTreeClassifParameters::pcvAttributeWeights = nullptr;

short KROTreeClassifParameters::readParameterFile(long argc, char** argv, const char*) {
  return KROParamSection::runEntry(argc, argv, "tree-classification", readSection,
                                   reinitStaticVars);
}

void KROTreeClassifParameters::readSection(std::istream& in, const char* sectionKeyword) {
  using P = KROMiningParameters;
  using S = KROParamSection;
  // The classification reader reports by return code; its negative code is turned into the
  // exception so that the remaining items are not read from a stream left at an unknown place.
  if (KROClassificationParameters::readParameterFile(in, sectionKeyword) < 0) {
    throw P::ParamError();
  }
  // Settings are assigned one by one, so an item that throws leaves the earlier ones already
  // changed.
  cvTreeType = S::readKeyword("treetype", in, S::cvTreeTypes);
  cvProdDistributions = P::readBoolean("produce-distribution", in);
  cvProdUnprunedTree = P::readBoolean("produce-unpruned-tree", in);
  cvMaxTreeDepth = P::readInteger("max-tree-depths", in);
  cvPurity = P::readReal("purity", in);
  cvMinNbRecordsPerNode = P::readInteger("min-nb-records-per-node", in);
  S::store(pcvAttributeWeights, P::readArrayOfReals("attribute-weights", in));
}

void KROTreeClassifParameters::reinitStaticVars() {
  cvTreeType = 0;
  cvProdDistributions = 1;
  cvProdUnprunedTree = 1;
  cvMaxTreeDepth = 0;
  cvPurity = 0.0;
  cvMinNbRecordsPerNode = 0;
  // The weights are held through a pointer, so they go through reinit instead of a plain
  // assignment.
  KROMiningParameters::reinit(pcvAttributeWeights);
}

void KROTreeClassifParameters::show() {
  KROClassificationParameters::show();
  // Created after the classification listing and alive to the end of the function, so it still
  // exists while showParam prints the weights.
  KROParamSection::Listing listing;
  listing.out << "Tree Type:               " << cvTreeType << "\n"
              << "Produce Distributions:   " << cvProdDistributions << "\n"
              << "Produce Unpruned Tree:   " << cvProdUnprunedTree << "\n"
              << "Maximum Tree Depth:      " << cvMaxTreeDepth << "\n"
              << "Purity:                  " << cvPurity << "\n"
              << "Min Nb Records Per Node: " << cvMinNbRecordsPerNode << "\n";
  KROMiningParameters::showParam("Attribute Weights:     ", pcvAttributeWeights);
}
