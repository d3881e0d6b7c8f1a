/*
 * Keeps, for each signal number, a list of clean-up hooks and the action that was in force before.
 * atTheEnd enters a hook with atexit and, through atEndSignal and atSignal, in the list of each
 * terminating signal; the first entry for a signal installs the handler. On arrival mySigHandler
 * restores the earlier action, runs the list and lets sync_raise deliver the signal again. The
 * table is shared with the handler, so an entry is filled in before count includes it.
 */
#include "libdatacore/foundation/KROUProcess.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// SIGEMT is missing on some platforms; the list then has twelve signals.
const int KROUProcess__endSigs[] = {
    SIGILL, SIGHUP,  SIGQUIT, SIGTRAP, SIGABRT,
#ifdef SIGEMT
    SIGEMT,
#endif
    SIGFPE, SIGSEGV, SIGBUS,  SIGSYS,  SIGTERM, SIGXCPU, SIGXFSZ,
};
const int* const KROUProcess::endSignals = KROUProcess__endSigs;
const int KROUProcess::nbEndSignals = sizeof(KROUProcess__endSigs) / sizeof(KROUProcess__endSigs[0]);

// The table is a static array, so neither registration nor the handler ever
// allocates, and the handler never sees memory that is being replaced.
KROUProcess::SigStack KROUProcess::sigStacks[KROUProcess::nbSignals + 1];
int KROUProcess::cvInitialized = 0;

extern "C" void KROUProcess__mySigHandler(int signal) { KROUProcess::mySigHandler(signal); }

int KROUProcess::atNormalExit(void (*f)()) { return std::atexit(f); }

int KROUProcess::atTheEnd(void (*f)()) {
  // A process ended by a signal does not run its atexit functions, so the hook has to be entered
  // on both paths.
  atNormalExit(f);
  return atEndSignal(nullptr, f);
}

int KROUProcess::atEndSignal(void (*withSignal)(int), void (*plain)()) {
  for (int i = 0; i < nbEndSignals; ++i) {
    int rc = atSignal(endSignals[i], withSignal, plain);
    // Entries made for earlier signals stay when a later one fails.
    if (rc < 0) return rc;
  }
  return 1;
}

void KROUProcess::checkInitKroSigs() {
  if (cvInitialized) return;
  for (int s = 0; s <= nbSignals; ++s) {
    std::memset(&sigStacks[s], 0, sizeof(SigStack));
    sigStacks[s].previousSaved = 0;
    sigStacks[s].count = 0;
  }
  cvInitialized = 1;
}

void KROUProcess::installMySigHandler(int signal) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = KROUProcess__mySigHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  if (sigaction(signal, &action, &sigStacks[signal].previousAction) == 0)
    sigStacks[signal].previousSaved = 1;
}

int KROUProcess::atSignal(int signal, void (*withSignal)(int), void (*plain)()) {
  if (signal < 0 || signal > nbSignals) return -2;
  checkInitKroSigs();
  SigStack& rec = sigStacks[signal];
  // Installing twice would save the own handler as the previous action, and the signal raised
  // again would come back to it.
  if (rec.count == 0 && !rec.previousSaved) installMySigHandler(signal);
  if (rec.count >= stackMax) return -2;
  long i = rec.count;
  rec.withSignal[i] = withSignal;
  rec.plain[i] = plain;
  // The entry must be complete before the handler can see it counted.
  std::atomic_signal_fence(std::memory_order_release);
  rec.count = i + 1;
  return 0;
}

short KROUProcess::sync_raise(int signal) {
  sigset_t original;
  if (sigprocmask(SIG_BLOCK, nullptr, &original) != 0) return 1;
  sigset_t mask = original;
  sigaddset(&mask, signal);
  // While blocked, the signal stays pending after kill; unblocking it below delivers it before
  // sigprocmask returns, so a result of 0 means the process survived it.
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (kill(getpid(), signal) != 0) {
    sigprocmask(SIG_SETMASK, &original, nullptr);
    return -2;
  }
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  if (sigprocmask(SIG_UNBLOCK, &just, nullptr) != 0) return 1;
  return 0;
}

void KROUProcess::mySigHandler(int signal) {
  // The interrupted code may be about to read errno, which the hooks can change.
  int savedErrno = errno;
  if (signal < 0 || signal > nbSignals) {
    errno = savedErrno;
    return;
  }
  SigStack& rec = sigStacks[signal];

  struct sigaction own;
  if (rec.previousSaved) {
    sigaction(signal, &rec.previousAction, &own);
  } else {
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, &own);
  }

  long n = rec.count;
  std::atomic_signal_fence(std::memory_order_acquire);
  for (long i = n - 1; i >= 0; --i) {
    if (rec.withSignal[i] != nullptr)
      rec.withSignal[i](signal);
    else if (rec.plain[i] != nullptr)
      rec.plain[i]();
  }

  if (sync_raise(signal) == 0) sigaction(signal, &own, nullptr);
  errno = savedErrno;
}
