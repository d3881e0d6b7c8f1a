// KROClassificationParameters: the section of the mining parameter file
// that the classification functions share, read after the common section:
//   use-mode training           training, test or application
//   input-fields 2              string list
//   AGE
//   CITY
//   class-field                 a line; not read in use mode application
//   RISK
//   output-fields 1             string list
//   RISK
//   class-output-field ...      optional lines (also class-strength-field,
//                               input-result-file)
//   result-file                 a line
//   /runs/1/tree.res
//   error-weight-vmp COSTS      optional: the name of a registered value
//                               mapping on the keyword's line; the keyword
//                               alone means no mapping
// The statistics fields of the run become the input fields followed by the
// class field, each name once; that array borrows the texts held here.
//
// Static settings, process-wide and unguarded. Texts and arrays belong to
// the class; the error-weight mapping belongs to the mapping registry.
#ifndef KRO_DATAACCESS_KROCLASSIFICATIONPARAMETERS_H
#define KRO_DATAACCESS_KROCLASSIFICATIONPARAMETERS_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KRODValueMapping;

class KROClassificationParameters {
 public:
  KROClassificationParameters() = delete;

  // Reads the common section with the section keyword, then this section.
  // Every failure throws KROMiningParameters::ParamError. Without a data
  // source the flags that tell it how it will be read are left alone.
  // Returns 0.
  static short readParameterFile(std::istream& in, const char* sectionKeyword);
  // The common reset, then the defaults below (the result file name
  // stays).
  static void reinitStaticVars();
  static void show();

  static long cvUseMode;                      // 0
  static KROArray<char*>* pcvInputFields;     // null
  static KROArray<char*>* pcvOutputFields;    // null
  static char* pcvClassOutputField;           // null
  static char* pcvClassStrengthField;         // null
  static char* pcvResultFile;                 // null
  static char* pcvInputResultFile;            // null
  static char* pcvClassField;                 // null
  static KRODValueMapping* pcvErrorWeightVmp;  // null; borrowed from the registry
};

#endif  // KRO_DATAACCESS_KROCLASSIFICATIONPARAMETERS_H
