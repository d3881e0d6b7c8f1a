// KROGenericParameters: the settings of a mining kernel that the system
// does not know by name, read from the "generic-kernel" section of a
// mining parameter file right after its common section
// (KROMiningParameters). Nothing is interpreted: names and values are the
// lines that held them. Section text, every item required, in reading
// order; each count stands at the end of its line and its records follow
// on the next lines:
//   type                      a line, which may be empty
//   forecast
//   subtype                   a line, which may be empty
//
//   field-usages 1            then that many KRODFieldUsage records
//   inputs
//   1
//   AGE
//   field-parameters 0        KRODFieldParameters records
//   global-parameters 0       KRODGlobalParameter records
//   output-fields 1           a string list
//   SCORE
//   output-field-parameters 0 KRODOutputFieldParameter records
//   result-file               a line, empty lines skipped
//   forecast.out
//
// No instances: the settings are static, process-wide and unguarded, and
// stay from a successful reading until the next reading or reset. The
// arrays own their records and texts.
#ifndef KRO_DATAACCESS_KROGENERICPARAMETERS_H
#define KRO_DATAACCESS_KROGENERICPARAMETERS_H

#include "libdatacore/foundation/KROArray.h"

class KRODFieldParameters;
class KRODFieldUsage;
class KRODGlobalParameter;
class KRODOutputFieldParameter;

class KROGenericParameters {
 public:
  KROGenericParameters() = delete;

  // Reads the parameter file named by argv[1] (the date text is not used).
  // The common section's code (0 or more, or negative, which is returned
  // unchanged); -2 when the file cannot be opened or, after the reset, the
  // section fails: a missing keyword (2001), a count that is no number
  // (2002), a record or line cut by the end of the input (2006). The
  // stream is closed on every path.
  static short readParameterFile(long argc, char** argv, const char* date);
  // The common reset, then every setting below back to null, deleting
  // what it held.
  static void reinitStaticVars();
  // The common listing, then this section's settings, on standard output.
  static void show();

  // ---- Settings, all null by default --------------------------------------
  static char* pcvType;
  static char* pcvSubtype;
  static KROArray<KRODFieldUsage*>* pcvFieldUsages;
  static KROArray<KRODFieldParameters*>* pcvFieldParameters;
  static KROArray<KRODGlobalParameter*>* pcvGlobalParameters;
  static KROArray<char*>* pcvOutputFields;
  static KROArray<KRODOutputFieldParameter*>* pcvOutputFieldParameters;
  static char* pcvResultFile;
};

#endif  // KRO_DATAACCESS_KROGENERICPARAMETERS_H
