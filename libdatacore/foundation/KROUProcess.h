#ifndef KRO_FOUNDATION_KROUPROCESS_H
#define KRO_FOUNDATION_KROUPROCESS_H

#include <csignal>

// Clean-up hooks that run when the process ends: at normal exit (atexit) and
// when a terminating signal arrives. For a signal the own handler puts the
// previous action back, runs the registrations newest first and raises the
// signal again, so that it then takes its previous course (with the default
// action of a terminating signal the process ends by that signal). When the
// process survives (the previous action ignored the signal or was a handler
// that returned) the own handler is installed again for the next arrival.
//
// Everything is static and process-wide. Registrations are never taken back.
// The hooks run inside a signal handler: they must be async-signal-safe.
class KROUProcess {
 public:
  enum {
    nbSignals = 47,  // highest signal number the table covers
    stackMax = 10    // most registrations one signal can carry
  };

  // One record of the signal table, indexed by signal number.
  struct SigStack {
    struct sigaction previousAction;  // saved when the own handler was installed
    int previousSaved;                // 0 until then
    void (*withSignal[stackMax + 1])(int);
    void (*plain[stackMax + 1])();
    volatile long count;  // registrations in use
  };

  // Registers f with atexit; returns atexit's result.
  static int atNormalExit(void (*f)());
  // atNormalExit(f), then atEndSignal(nullptr, f); returns the latter's result.
  static int atTheEnd(void (*f)());
  // atSignal for each terminating signal in table order; stops at the first
  // negative result and returns it; 1 when all succeeded.
  static int atEndSignal(void (*withSignal)(int), void (*plain)());
  // Adds one registration (withSignal is called when non-null, else plain).
  // 0, or -2 for a signal outside 0..nbSignals or one already carrying
  // stackMax registrations.
  static int atSignal(int signal, void (*withSignal)(int), void (*plain)());

  static void checkInitKroSigs();
  static void installMySigHandler(int signal);
  static void mySigHandler(int signal);
  // Raises signal against the own process and lets it be delivered at once:
  // 0, -2 when sending fails, 1 when unblocking fails.
  static short sync_raise(int signal);

  // The terminating signals this platform has, in registration order
  // (KROUProcess__endSigs).
  static const int* const endSignals;
  static const int nbEndSignals;

 private:
  static SigStack sigStacks[nbSignals + 1];
  static int cvInitialized;
};

extern "C" void KROUProcess__mySigHandler(int signal);

// The terminating signals: SIGILL, SIGHUP, SIGQUIT, SIGTRAP, SIGABRT, SIGEMT
// where the platform has it, SIGFPE, SIGSEGV, SIGBUS, SIGSYS, SIGTERM,
// SIGXCPU, SIGXFSZ; KROUProcess::nbEndSignals entries.
extern "C" const int KROUProcess__endSigs[];

#endif
