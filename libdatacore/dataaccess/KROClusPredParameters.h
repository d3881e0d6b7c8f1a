// KROClusPredParameters: the section of the mining parameter file that
// clustering and prediction share, read after the common section:
//   use-mode training              training, test or application
//   active-fields 2                string lists: a count, then one name
//   AGE                            per line
//   CITY
//   supplementary-fields 0
//   output-fields 1
//   CITY
// The statistics fields of the run (KROMiningParameters::
// pcvStatisticsFields) become the active fields followed by the
// supplementary fields, each name once; that array borrows the texts held
// here.
//
// Static settings, process-wide and unguarded; the arrays and their texts
// belong to the class and are freed by the reset.
#ifndef KRO_DATAACCESS_KROCLUSPREDPARAMETERS_H
#define KRO_DATAACCESS_KROCLUSPREDPARAMETERS_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KROClusPredParameters {
 public:
  KROClusPredParameters() = delete;

  // Reads the common section with the section keyword, then this section.
  // Every failure throws KROMiningParameters::ParamError. Without a data
  // source the flags that tell it how it will be read are left alone.
  // Returns 0.
  static short readParameterFile(std::istream& in, const char* sectionKeyword);
  // The common reset, then the defaults below.
  static void reinitStaticVars();
  // The common listing, then this section's, on standard output.
  static void show();

  static long cvUseMode;                          // 0
  static KROArray<char*>* pcvActiveFields;        // null
  static KROArray<char*>* pcvSupplementaryFields; // null
  static KROArray<char*>* pcvOutputFields;        // null
};

#endif  // KRO_DATAACCESS_KROCLUSPREDPARAMETERS_H
