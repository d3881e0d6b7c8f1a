// KRODemoClusteringParameters: the demographic clustering section of the
// mining parameter file ("demo-clustering"), read after the clustering
// section (KROClusteringParameters):
//   accuracy 0.5
//   similarity-threshold 0.25
//   weighting-flags 2 1 0            a count and that many integers
//   distance-units 2 0.5 1           a count and that many reals
//   width-units 2 0 1                a count and that many integers
//   similarity-matrix-vmps 2         a count, then one line per field:
//                                    empty, or the name of a registered
//   CITYSIM                          value mapping
//   similarity-functions 1           string list
//   standard
//   npara 4                          optional, 0 by default (also nstripe
//                                    and nspan)
//
// Static settings, process-wide and unguarded. The arrays belong to the
// class; the value mappings of pcvSimMatrixVmps belong to the mapping
// registry.
#ifndef KRO_DATAACCESS_KRODEMOCLUSTERINGPARAMETERS_H
#define KRO_DATAACCESS_KRODEMOCLUSTERINGPARAMETERS_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KRODValueMapping;

class KRODemoClusteringParameters {
 public:
  KRODemoClusteringParameters() = delete;

  // Reads the parameter file named by argv[1] (common, clustering/
  // prediction, clustering and this section). 0; -2 when the file cannot
  // be opened or an item fails, and then every setting of the chain is at
  // its default. The date is not used.
  static short readParameterFile(long argc, char** argv, const char* date);
  // The clustering reset, then the defaults below; the similarity matrix
  // array is freed, not its mappings.
  static void reinitStaticVars();
  static void show();

  static double cvAccuracy;                            // 0.0
  static KROArray<double>* pcvDistanceUnits;           // null
  static KROArray<long>* pcvWeightingFlags;            // null
  static KROArray<long>* pcvWidthUnits;                // null
  static KROArray<KRODValueMapping*>* pcvSimMatrixVmps;  // null; entries borrowed
  static KROArray<char*>* pcvSimilarityFunctions;      // null
  static double cvSimilarityThreshold;                 // 0.0
  static long cvNPara;                                 // 0
  static long cvNStripe;                               // 0
  static long cvNSpan;                                 // 0

 private:
  static void readSection(std::istream& in, const char* sectionKeyword);
  static KROArray<KRODValueMapping*>* readSimMatrixVmps(std::istream& in);
};

#endif  // KRO_DATAACCESS_KRODEMOCLUSTERINGPARAMETERS_H
