// KRONeuralClusteringParameters: the neural clustering section of the
// mining parameter file ("neural-clustering"), read after the clustering
// section (KROClusteringParameters):
//   normalize-data 1
//   network-model kohonen-map       default-model, back-propagation or
//                                   kohonen-map
//   nb-network-rows 3
//   nb-network-columns 4
//
// Static settings, process-wide and unguarded.
#ifndef KRO_DATAACCESS_KRONEURALCLUSTERINGPARAMETERS_H
#define KRO_DATAACCESS_KRONEURALCLUSTERINGPARAMETERS_H

#include <istream>

class KRONeuralClusteringParameters {
 public:
  KRONeuralClusteringParameters() = delete;

  // Reads the parameter file named by argv[1] (common, clustering/
  // prediction, clustering and this section). 0; -2 when the file cannot
  // be opened or an item fails, and then every setting of the chain is at
  // its default. The date is not used.
  static short readParameterFile(long argc, char** argv, const char* date);
  // The clustering reset, then the defaults below.
  static void reinitStaticVars();
  static void show();

  static long cvNetworkModel;        // 2 (back-propagation)
  static long cvNormalizeData;       // 1
  static long cvNbOfNetworkRows;     // 0
  static long cvNbOfNetworkColumns;  // 0

 private:
  static void readSection(std::istream& in, const char* sectionKeyword);
};

#endif  // KRO_DATAACCESS_KRONEURALCLUSTERINGPARAMETERS_H
