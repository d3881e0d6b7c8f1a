// KROClusteringParameters: the clustering section of the mining parameter
// file, read after the clustering/prediction section (KROClusPredParameters):
//   cluster-output-field           optional lines: the names of the output
//   CLUSTER                        fields of the scores
//   score-output-field
//   SCORE
//   confidence-field ...           (also second-cluster-field,
//                                  second-score-field)
//   field-weights 2 1.5 1          optional: a count and that many reals
//   max-number-of-clusters 9
//   max-number-of-passes 2
//   outlier-treatment as-missing-values
//   result-file /runs/1/clusters.res
//   input-result-file ...          optional line
// After "result-file" the reader makes the empty clustering result the run
// fills (named by the settings name, typed by the common "result-type").
//
// Static settings, process-wide and unguarded; texts, arrays and the
// result belong to the class and are freed by the reset.
#ifndef KRO_DATAACCESS_KROCLUSTERINGPARAMETERS_H
#define KRO_DATAACCESS_KROCLUSTERINGPARAMETERS_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KRODClusteringResult;

class KROClusteringParameters {
 public:
  KROClusteringParameters() = delete;

  // The clustering/prediction section, then this one. Every failure throws
  // KROMiningParameters::ParamError; a result whose constructor fails is
  // deleted first. Returns 0.
  static short readParameterFile(std::istream& in, const char* sectionKeyword);
  // The clustering/prediction reset, then the defaults below; the result
  // is deleted.
  static void reinitStaticVars();
  static void show();

  static char* pcvClusterOutputField;   // null
  static char* pcvScoreField;           // null
  static char* pcvConfidenceField;      // null
  static char* pcvSecondClusterField;   // null
  static char* pcvSecondScoreField;     // null
  static KROArray<double>* pcvFieldWeights;  // null
  static char* pcvResultFile;           // null
  static KRODClusteringResult* pcvResult;    // null
  static long cvMaxNumberOfClusters;    // 0
  static long cvMaxNumberOfPasses;      // 0
  static char* pcvInputResultFile;      // null
  static long cvOutlierTreatment;       // 0
};

#endif  // KRO_DATAACCESS_KROCLUSTERINGPARAMETERS_H
