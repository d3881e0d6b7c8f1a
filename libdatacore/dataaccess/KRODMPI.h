// KRODMPI: the parallel-run interface for a run of one task.
//
// Parameter readers and mining kernels ask it for their task number, the
// number of tasks, the host and processor they run on, and open the
// parameter file through its master stream. This implementation answers
// task 0 of 0 tasks, an empty processor name, opens the parameter file as a
// plain file and ends the process on abort. With task 0 nothing in the
// system renames its message, trace or status files.
//
// No instances; all state is static, process-wide and unguarded. The class
// variables are set by the first call of initialize, initClassVars,
// myTaskId, numberOfTasks or myProcessorName.
#ifndef KRO_DATAACCESS_KRODMPI_H
#define KRO_DATAACCESS_KRODMPI_H

#include <istream>

class KRODMPI {
 public:
  KRODMPI() = delete;

  // Sets the class variables; the command line is not used. 0.
  static int initialize(int* argc, char*** argv);
  // Processor name empty, its length 0, initialised. 0.
  static int initClassVars();
  // The task number (cvTaskId) and the task count (cvNbTasks), both 0
  // unless set; each initialises the class variables first when needed.
  static long myTaskId();
  static long numberOfTasks();
  // The local host's name in a static buffer of 257 bytes (at most 256
  // bytes of name, always terminated; empty when the name is unavailable).
  // Each call overwrites the text an earlier call returned.
  static char* myHostName();
  // The processor name (empty); initialises the class variables when needed.
  static char* myProcessorName();
  // Nothing to finish for one task.
  static void finalize();
  // Ends the process with exit code 2; writes nothing.
  [[noreturn]] static void abort();
  // The named file opened for reading. The caller owns the stream and
  // gives it back through closeMasterStream. When it cannot be opened
  // (null name included): message 2217 (file name, host name) and null.
  static std::istream* openMasterStream(const char* fileName);
  // Deletes the stream; null does nothing. 0.
  static int closeMasterStream(std::istream* stream);
  // Every task already sees the file. 0.
  static int copyFile(const char* fileName);

  static int cvIsInitialized;
  static long cvTaskId;
  static long cvNbTasks;
  static char* cvProcessorName;  // a static buffer of 21 bytes
  static long cvProcessorNameLen;
};

#endif  // KRO_DATAACCESS_KRODMPI_H
