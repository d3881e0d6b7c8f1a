// KROTimeSeriesParameters: the settings of a similar-sequence search, read
// from the "time-series" section of a mining parameter file right after
// its common section (KROMiningParameters). Section text, every item
// required, in reading order (a line is trimmed, empty lines skipped):
//   sequence-id-field      a categorical field of the data source
//   STOCK
//   time-field             a discrete numeric field of the data source
//   DAY
//   value-field            a continuous field of the data source
//   PRICE
//   time-format YYMMDD     one token
//   epsilon 0.1
//   gap 2
//   window-size 5
//   matching-fraction 0.8
//   result-file
//   series.out
//   -verbose               one more line, which may be empty: it takes
//                          the place of the common options text
//
// No instances: the settings are static, process-wide and unguarded, and
// stay from a successful reading until the next reading or reset.
#ifndef KRO_DATAACCESS_KROTIMESERIESPARAMETERS_H
#define KRO_DATAACCESS_KROTIMESERIESPARAMETERS_H

#include <istream>

class KROTimeSeriesParameters {
 public:
  KROTimeSeriesParameters() = delete;

  // Opens the parameter file named by argv[1] (-2 when that fails), reads
  // it with the no-initialisation flag 0, closes it and returns the
  // reading's code. The date text is not used.
  static short readParameterFile(long argc, char** argv, const char* date);
  // Reads the common section with "time-series" and noInit, then the
  // section: the common code (0 or more), the common section's negative
  // code, or, after the reset, -2 for a missing keyword (2001), a number
  // that is not one (2002), a line that cannot be read (2006), a field
  // that is not of its kind in the data source (2032, 2033, 2011) or a
  // field without a data source (2530). The stream stays the caller's.
  static short readParameterFile(std::istream& in, int noInit);

  // The common reset, then every setting below back to its default.
  static void reinitStaticVars();
  // The common listing, then this section's settings, on standard output.
  static void show();

  // ---- Settings, with their defaults ------------------------------------
  static char* pcvSequenceIdField;   // null
  static char* pcvTimeField;         // null
  static char* pcvTimeFormat;        // null
  static char* pcvValueField;        // null
  static double cvWindowSize;        // 0.0
  static long cvGap;                 // 0
  static double cvEpsilon;           // 0.0
  static double cvMatchingFraction;  // 0.0
  static char* pcvResultFile;        // null
};

#endif  // KRO_DATAACCESS_KROTIMESERIESPARAMETERS_H
