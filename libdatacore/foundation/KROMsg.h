#ifndef KRO_FOUNDATION_KROMSG_H
#define KRO_FOUNDATION_KROMSG_H

// The message facility: numbered messages with a severity, the reporting
// component and up to six text arguments, written to the message file (or
// standard error) and, when tracing is on, to the trace file; trace entries
// filtered by one global trace level; the out-of-memory handler; and the
// status file of a mining run (static members, usable without a facility).
//
// There is one facility per process, registered under the key 42 and
// reached through KROMsg::getInstance(). Nothing here is guarded: the system
// runs one thread.
//
// Typical use:
//   return KROMsg::getInstance()->iexception(-2, 0, 2097, fileName);

#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <ostream>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/ures.h>
#include <unicode/unistr.h>

#include "libdatacore/foundation/KROString.h"

class KROLocale;

// Component number of a message; any value is accepted, values outside
// 0..10 are named "Unknown Component".
typedef int KRO_Component;
enum {
  KRO_COMP_DATA_ACCESS = 0,        // "Data Access API"
  KRO_COMP_PROCESSING = 1,         // "Processing Library"
  KRO_COMP_KERNEL = 2,             // "Kernel"
  KRO_COMP_STATISTICS = 3,         // "Statistics"
  KRO_COMP_ENVIRONMENT = 4,        // "Environment Layer API"
  KRO_COMP_CLIENT_SERVER = 5,      // "Client/Server API"
  KRO_COMP_CLASS_LIBRARY = 6,      // "Zendral Class Library"
  KRO_COMP_CALL_LEVEL = 7,         // "Tessan Call Level Interface"
  KRO_COMP_RESULT = 8,             // "Result API"
  KRO_COMP_GUI = 9,                // "Graphical User Interface"
  KRO_COMP_SQL_FUNCTION = 10       // "SQL Function"
};

// Mining class of a run; its numbers are passed through to the status file.
typedef long KRO_MiningClass;

// Thrown by KROMsg::newHandler when an allocation fails. Derives from
// std::bad_alloc so that code catching bad_alloc, and new (std::nothrow),
// keep working while the handler is installed.
class KROMemoryException : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "KROMemoryException"; }
};

class KROMsg {
 public:
  // Catalog path both programs pass to init.
  static constexpr const char* defaultCatalogPath = "/opt/Velquist/lib/kromsg";

  // ---- Return codes -------------------------------------------------------
  // Severity values double as return codes: 0 success/information,
  // 1 warning, -2 error, -3 severe error.

  // Combines two return codes so that the more severe one survives: if
  // either is 0 the other is taken, else if either is 1 the other is taken,
  // else the smaller one.
  static short combineRc(short a, short b) {
    if (a == 0) return b;
    if (b == 0) return a;
    if (a == 1) return b;
    if (b == 1) return a;
    return a < b ? a : b;
  }

  // Process exit code of a return code: 0 and 1 give 0, anything else 2.
  static int rcToExitCode(short rc) { return (rc == 0 || rc == 1) ? 0 : 2; }

  // ---- The facility -------------------------------------------------------

  // (Re)initialises the facility: sets cvTraceLevel, deletes an existing
  // facility (closing its files), creates and registers a new one and runs
  // iinit on it. Returns 0 or the severity of the first failure (-2); the new
  // facility stays registered either way.
  //   catalogPath  absolute directory of the catalog bundle; null: "kromsg"
  //   messageFile  appended to; null: standard error
  //   lastMessageFile  accepted and not used
  //   traceFile    appended to; null: standard error when traceLevel > 0,
  //                else no tracing
  //   conv         code page of catalog texts and arguments; null: the
  //                process-wide default converter. Borrowed only during the
  //                call: the facility keeps its own clone.
  //   locale       null: ICU's default locale. Borrowed only during the call:
  //                the facility keeps its own copy of the ICU locale.
  static short init(const char* catalogPath, const char* messageFile = nullptr,
                    const char* lastMessageFile = nullptr, long traceLevel = 0,
                    const char* traceFile = nullptr, UConverter* conv = nullptr,
                    KROLocale* locale = nullptr);

  // The registered facility. Never null: when none is registered (before the
  // first init, after exit) one is created with the programs' defaults
  // (catalog defaultCatalogPath, standard error, no tracing).
  static KROMsg* getInstance();

  // Deletes the registered facility (closing its files) and unregisters it.
  static void exit();

  // Severity tag: 0 "(I)", 1 "(W)", -2 "(E)", -3 "(S)", otherwise "(E)".
  static const char* severity(short sev);
  // Display name of a component; "Unknown Component" outside 0..10.
  static const char* componentName(KRO_Component component);

  // Installs newHandler as the global new-handler and allocates the
  // 10000-byte reserve unless one is held.
  static void setNewHandler();
  // The out-of-memory handler: frees the reserve, writes message 1003 to
  // standard error and to the message stream and throws KROMemoryException.
  // After its first entry it throws at once without writing.
  static void newHandler();

  // Reports a message: the message entry goes to the message stream, the
  // exception entry (and, when errno was set, the operating-system line) to
  // the trace stream when there is one; errno is 0 afterwards. Returns
  // `sev` unchanged. Pass null for unused arguments; only the leading
  // non-null ones are used.
  short iexception(short sev, KRO_Component component, long msgNo,
                   const char* a1 = nullptr, const char* a2 = nullptr,
                   const char* a3 = nullptr, const char* a4 = nullptr,
                   const char* a5 = nullptr, const char* a6 = nullptr);

  // Writes a trace entry when cvTraceLevel >= 1 and level <= cvTraceLevel
  // and a trace stream exists. Leaves the current text unchanged.
  void itrace(KRO_Component component, long level, long msgNo,
              const char* a1 = nullptr, const char* a2 = nullptr,
              const char* a3 = nullptr, const char* a4 = nullptr,
              const char* a5 = nullptr, const char* a6 = nullptr);

  // Formats a message into the current text and component; writes nothing.
  void isetMessage(const char* defaultText, KRO_Component component, long msgNo,
                   const char* a1 = nullptr, const char* a2 = nullptr,
                   const char* a3 = nullptr, const char* a4 = nullptr,
                   const char* a5 = nullptr, const char* a6 = nullptr);

  // The formatted text of a message: the catalog pattern of msgNo (or
  // defaultText when the catalog lacks it) with {0}..{5} replaced by the
  // leading non-null arguments. A placeholder without an argument stays as
  // written; a pattern that cannot be formatted is returned as it is.
  KROString getMessage(long msgNo, const KROString& defaultText,
                       const char* a1 = nullptr, const char* a2 = nullptr,
                       const char* a3 = nullptr, const char* a4 = nullptr,
                       const char* a5 = nullptr, const char* a6 = nullptr);

  // Language code, "_", country code of the facility locale ("en_US").
  KROString getLocaleName() const;

  // Formats the current date and time (medium date, medium time) into the
  // time text used by the next entry header.
  void setCurrentTime();

  // Does the work of init on this object.
  short iinit(const char* catalogPath, const char* messageFile,
              const char* lastMessageFile, long traceLevel,
              const char* traceFile, UConverter* conv, KROLocale* locale);

  // The last text set by iexception or isetMessage, and its component.
  KROString currentText() const { return currentText_; }
  KRO_Component currentComponent() const { return currentComponent_; }

  KROMsg();
  ~KROMsg();
  KROMsg(const KROMsg&) = delete;
  KROMsg& operator=(const KROMsg&) = delete;

  // Registry of facilities by thread number; only the key 42 is used.
  static std::map<long, KROMsg*> cvInstances;
  // Global trace level set by init; read directly by optional diagnostics.
  static long cvTraceLevel;

  // Holds the out-of-memory reserve; its static instance frees the reserve
  // when the library is unloaded.
  class NewHandlerBuffer {
   public:
    ~NewHandlerBuffer();
    static char* pcvNewHandlerBuffer;  // 10000 bytes, or null
  };

  // ---- Status file --------------------------------------------------------
  // One record, rewritten in place from byte 0 after every change (the file
  // is never shortened; only its first n + 17 lines are current):
  //   n                          number of call-stack entries
  //   entry 1 .. entry n         one per line
  //   mining class
  //   phase
  //   iteration
  //   progress                   %g-like: 0.5, 1, 0.333333, 1e-05
  //   quality measure
  //   quality value              %g-like
  //   information message number
  //   argument 1 .. argument 9   empty line for an argument not given
  // Example (n = 1, all zero): "1\nrun\n3\n0\n0\n0\n0\n0\n0\n" + 9 x "\n".

  // Records n, the call stack (borrowed: must live as long as the status
  // file is written) and the mining class, closes any earlier status file,
  // creates the named file and writes the first record. Returns 0, 1 (no
  // name: warning 2187) or -2 (2186: cannot be created).
  static short initStatus(const char* fileName, long n, const char** callStack,
                          KRO_MiningClass miningClass);
  static void writeCurrentStatus();
  static void writeStatus(long phase, long iteration, double progress,
                          long qualityMeasure, double qualityValue, long msgNo,
                          const char* a1, const char* a2, const char* a3,
                          const char* a4, const char* a5, const char* a6,
                          const char* a7, const char* a8, const char* a9);
  static void updateStatusPhase(long phase, long iteration, double progress);
  static void updateStatusIteration(long iteration, double progress);
  static void incrementStatusIteration(long n);
  // Limits the progress to 0.0..1.0 (a NaN is stored as given).
  static void updateStatusProgress(double progress);
  static void incrementStatusProgress(double d);
  static void updateStatusQuality(long measure, double value);
  static void updateStatusMessage(long msgNo, const char* a1, const char* a2,
                                  const char* a3, const char* a4,
                                  const char* a5, const char* a6,
                                  const char* a7, const char* a8,
                                  const char* a9);
  static void getStatus(long& phase, long& iteration, double& progress,
                        long& measure, double& value, long& msgNo);

  static std::ofstream* cvStatusStream;  // owned; null: no status file
  static long cvNCallStack;
  static const char** cvCallStack;  // borrowed from initStatus' caller
  static KRO_MiningClass cvMiningClass;
  static long cvCurrentKernelPhaseId;
  static long cvCurrentIterationNumber;
  static double cvCurrentProgress;
  static long cvCurrentQualityMeasureId;
  static double cvCurrentQualityValue;
  static long cvCurrentInfoMessageId;
  // Copies owned by the class, or null.
  static char* cvCurrentMsgArg1;
  static char* cvCurrentMsgArg2;
  static char* cvCurrentMsgArg3;
  static char* cvCurrentMsgArg4;
  static char* cvCurrentMsgArg5;
  static char* cvCurrentMsgArg6;
  static char* cvCurrentMsgArg7;
  static char* cvCurrentMsgArg8;
  static char* cvCurrentMsgArg9;

 private:
  static KROMsg* createRegistered();
  void writeHeader(std::ostream& out);
  icu::UnicodeString toUnicode(const char* text, int32_t length) const;
  KROString toLocal(const icu::UnicodeString& text) const;
  static void setStatusArgs(const char* const args[9]);

  KROString outOfMemoryText_;
  UResourceBundle* catalog_ = nullptr;   // owned
  UConverter* converter_ = nullptr;      // owned clone
  icu::Locale locale_;                   // own copy
  std::ostream* messageStream_;          // owned unless std::cerr
  std::ostream* traceStream_;            // owned unless std::cerr; may be null
  KRO_Component currentComponent_ = KRO_COMP_KERNEL;
  KROString currentText_;
  std::unique_ptr<icu::UnicodeString> timeText_;
  std::unique_ptr<icu::DateFormat> dateFormat_;  // made on first use
  long threadNumber_ = 42;
};

#endif  // KRO_FOUNDATION_KROMSG_H
