// KROTreeClassifParameters: the tree classification section of the mining
// parameter file ("tree-classification"), read after the classification
// section (KROClassificationParameters):
//   treetype pruned-tree          pruned-tree or unpruned-tree
//   produce-distribution 1        integers read as flags
//   produce-unpruned-tree 1
//   max-tree-depths 8
//   purity 0.95
//   min-nb-records-per-node 5
//   attribute-weights 2 1 0.5     a count and that many reals
//
// Static settings, process-wide and unguarded. The reset sets this
// section's settings only, so a failed reading keeps the common and
// classification settings as far as they were read.
#ifndef KRO_DATAACCESS_KROTREECLASSIFPARAMETERS_H
#define KRO_DATAACCESS_KROTREECLASSIFPARAMETERS_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KROTreeClassifParameters {
 public:
  KROTreeClassifParameters() = delete;

  // Reads the parameter file named by argv[1] (common, classification and
  // this section). 0; -2 when the file cannot be opened or an item fails,
  // and then this section's settings are at their defaults. The date is
  // not used.
  static short readParameterFile(long argc, char** argv, const char* date);
  // This section's defaults below; the settings of the sections it reads
  // first stay.
  static void reinitStaticVars();
  static void show();

  static long cvTreeType;                      // 0 (pruned-tree)
  static long cvProdDistributions;             // 1
  static long cvProdUnprunedTree;              // 1
  static long cvMaxTreeDepth;                  // 0
  static double cvPurity;                      // 0.0
  static long cvMinNbRecordsPerNode;           // 0
  static KROArray<double>* pcvAttributeWeights;  // null

 private:
  static void readSection(std::istream& in, const char* sectionKeyword);
};

#endif  // KRO_DATAACCESS_KROTREECLASSIFPARAMETERS_H
