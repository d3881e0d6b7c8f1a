/*
 * Reads, resets and prints the settings of a neural clustering run on top of the clustering
 * settings. Entry, reader and reset are tied together by KROParamSection::runEntry; reader, reset
 * and listing each call their clustering counterpart before touching this class's own statics.
 */
#include "libdatacore/dataaccess/KRONeuralClusteringParameters.h"

#include "libdatacore/dataaccess/KROClusteringParameters.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/KROParamSection.h"

long KRONeuralClusteringParameters::cvNetworkModel = 2;
long KRONeuralClusteringParameters::cvNormalizeData = 1;
long KRONeuralClusteringParameters::cvNbOfNetworkRows = 0;
long KRONeuralClusteringParameters::cvNbOfNetworkColumns = 0;

short KRONeuralClusteringParameters::readParameterFile(long argc, char** argv, const char*) {
  return KROParamSection::runEntry(argc, argv, "neural-clustering", readSection,
                                   reinitStaticVars);
}

void KRONeuralClusteringParameters::readSection(std::istream& in, const char* sectionKeyword) {
  using P = KROMiningParameters;
  // The clustering reader must run first, since it consumes the earlier part of the same stream
  // and the items below start where it stops.
  if (KROClusteringParameters::readParameterFile(in, sectionKeyword) < 0) throw P::ParamError();
  // normalize-data comes before network-model here, the reverse of the neural classification and
  // prediction sections; a required reader that meets the other keyword throws.
  cvNormalizeData = P::readBoolean("normalize-data", in);
  cvNetworkModel =
      KROParamSection::readKeyword("network-model", in, KROParamSection::cvNetworkModels);
  cvNbOfNetworkRows = P::readInteger("nb-network-rows", in);
  cvNbOfNetworkColumns = P::readInteger("nb-network-columns", in);
}

void KRONeuralClusteringParameters::reinitStaticVars() {
  KROClusteringParameters::reinitStaticVars();
  cvNetworkModel = 2;
  cvNormalizeData = 1;
  cvNbOfNetworkRows = 0;
  cvNbOfNetworkColumns = 0;
}

void KRONeuralClusteringParameters::show() {
  KROClusteringParameters::show();
  KROParamSection::Listing listing;
  listing.out << "Normalize data:            " << cvNormalizeData << "\n"
              << "Network model:             " << cvNetworkModel << "\n"
              << "Number of network rows:    " << cvNbOfNetworkRows << "\n"
              << "Number of network columns: " << cvNbOfNetworkColumns << "\n";
}
