#ifndef KRO_DATAACCESS_KROMININGPARAMETERS_H
#define KRO_DATAACCESS_KROMININGPARAMETERS_H

// Process-wide settings of a mining run, read from the mining parameter
// file. Static and unguarded: the system runs one thread. So far only the
// trace level and the two directories are held here; the other settings
// join them with the reader of the parameter file.
class KROMiningParameters {
 public:
  // Trace level of the run; above 0, the statistics also report passes
  // whose record counts differ. 0 by default.
  static long pcvTraceLevel;
  // Directory of the run's own temporary files (copies of named pipes,
  // look-aside buffers); null when none is set. Owned by the parameter
  // reader.
  static char* pcvWorkingDirectory;
  // Directory of further temporary files; null when none is set. Owned by
  // the parameter reader.
  static char* pcvTempDirectory;
};

#endif  // KRO_DATAACCESS_KROMININGPARAMETERS_H
