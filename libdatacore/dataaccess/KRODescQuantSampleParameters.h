// KRODescQuantSampleParameters: the settings of a basic statistics run,
// read from the "desc-quant-sample" section of a mining parameter file
// right after its common section (KROMiningParameters). Section text, in
// reading order (a string list is a count, then that many whole lines):
//   statistics-fields 2       required string list
//   AGE
//   CITY
//   bivar-stat-field CITY     optional line
//   compute-ftest 1           optional flag, 0 by default
//   quantile-fields 1         required string list
//   AGE
//   quantiles 3 0.25 0.5 0.75 required: a count and that many reals
//   nb-extreme-values 5       required integer
//   output-fields 0           required string list
//   allcolumns                optional: the output fields become every
//                             field of the data source, in its order
//   sample-fields 1           required string list
//   AGE
//   sample-size 100           required integer
//   sample-type first-records required: one of cvSampleTypeKeywords
//   sample-complement 0       optional flag, 0 by default
//   result-file               required line
//   stats.out
//
// A reading also sets KROMiningParameters::pcvStatisticsFields to the
// statistics fields followed by the bivariate field, first occurrences
// only: that list borrows this section's texts.
//
// No instances: the settings are static, process-wide and unguarded, and
// stay from a successful reading until the next reading or reset. They
// own what they point to (texts, lists with their texts, the result).
#ifndef KRO_DATAACCESS_KRODESCQUANTSAMPLEPARAMETERS_H
#define KRO_DATAACCESS_KRODESCQUANTSAMPLEPARAMETERS_H

#include "libdatacore/foundation/KROArray.h"

class KRODDescrStatsQuantResult;

class KRODescQuantSampleParameters {
 public:
  KRODescQuantSampleParameters() = delete;

  // Reads the parameter file named by argv[1] (the date text is not used).
  // 0 (the code of the new result) after a whole reading; the common
  // section's code when that is negative; -2 when the file cannot be
  // opened or the section fails, after the reset. Failures of the section:
  // a missing keyword (2001), a number that is not one (2002), an unknown
  // sample type (2002 listing the thirteen keywords), "allcolumns" without
  // a data source (2530), a result that cannot be made. The stream is
  // closed on every path.
  static short readParameterFile(long argc, char** argv, const char* date);
  // The common reset, then every setting below back to its default.
  static void reinitStaticVars();
  // The common listing, then this section's settings, on standard output.
  static void show();

  // The sample type keywords; "sample-type" takes the position of its
  // keyword (0 "no-sampling" ... 12 "explore-sample").
  static constexpr long cvNbSampleTypes = 13;
  static const char* const cvSampleTypeKeywords[cvNbSampleTypes];

  // ---- Settings, with their defaults ------------------------------------
  static KROArray<char*>* pcvStatsFields;     // null; "statistics-fields"
  static char* pcvBivarStatField;             // null; "bivar-stat-field"
  static long cvComputeFTest;                 // 0; "compute-ftest"
  static KROArray<char*>* pcvQuantileFields;  // null; "quantile-fields"
  static KROArray<double>* pcvQuantileLimits; // null; "quantiles" (percentages)
  static long cvNbExtremeValues;              // 0; "nb-extreme-values"
  static KROArray<char*>* pcvOutputFields;    // null; "output-fields", "allcolumns"
  static KROArray<char*>* pcvSampleFields;    // null; "sample-fields"
  static long cvSampleSize;                   // 0; "sample-size"
  static long cvSampleType;                   // 0; "sample-type"
  static long cvComplementOfSample;           // 0; "sample-complement"
  static char* pcvResultFile;                 // null; "result-file"
  // The empty result the run fills: named by the common settings name,
  // with the result file and the common "result-type" as its type. Null
  // until a reading makes it.
  static KRODDescrStatsQuantResult* pcvResult;
};

#endif  // KRO_DATAACCESS_KRODESCQUANTSAMPLEPARAMETERS_H
