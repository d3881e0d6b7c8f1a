/*
 * Checks signal and exit hooks by having a child process register them, raise a signal and end,
 * then matching the child's exit status and what it wrote to standard error. Hooks that write one
 * character each turn the order in which they ran into a string the parent can compare. A child
 * that leaves through _Exit(9) outlived a signal meant to end it, while codes 7 and 8 mean that a
 * call returned an unexpected value.
 */
#include "libdatacore/foundation/KROUProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

// The hooks write to stderr with write(2), which is safe in a signal handler;
// the death tests match what the child wrote. Every case that registers runs
// in a child process, since registrations are process-wide and permanent.

template <char C>
void say() {
  char c = C;
  ssize_t ignored = write(2, &c, 1);
  (void)ignored;
}

// Builds the number by hand because printf is not async-signal-safe. Two digits are written, so
// SIGTERM, 15, gives "s15"; the arithmetic holds for signals 0 to 99.
void sayWithSignal(int signal) {
  char text[] = "s00";
  text[1] = static_cast<char>('0' + signal / 10);
  text[2] = static_cast<char>('0' + signal % 10);
  ssize_t ignored = write(2, text, 3);
  (void)ignored;
}

// Ten distinct functions, as many as one signal accepts, so the output tells which registration
// ran when.
void (*const digits[])() = {say<'0'>, say<'1'>, say<'2'>, say<'3'>, say<'4'>,
                            say<'5'>, say<'6'>, say<'7'>, say<'8'>, say<'9'>};

int arrivals = 0;
void count() { ++arrivals; }

TEST(KROUProcess, TerminatingSignalsOfThisPlatform) {
  EXPECT_EQ(12, KROUProcess::nbEndSignals);
  const int expected[] = {SIGILL,  SIGHUP, SIGQUIT, SIGTRAP, SIGABRT, SIGFPE,
                          SIGSEGV, SIGBUS, SIGSYS,  SIGTERM, SIGXCPU, SIGXFSZ};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(expected[i], KROUProcess::endSignals[i]);
    EXPECT_EQ(expected[i], KROUProcess__endSigs[i]);
  }
}

TEST(KROUProcess, SignalOutsideTheTableIsRefused) {
  EXPECT_EQ(-2, KROUProcess::atSignal(-1, nullptr, say<'x'>));
  EXPECT_EQ(-2, KROUProcess::atSignal(KROUProcess::nbSignals + 1, nullptr, say<'x'>));
}

// B was registered last and writes first. The middle registration passes both kinds of hook, and
// the one taking the signal number runs instead of say<'x'>, hence "s15" and no x.
TEST(KROUProcess, NewestRegistrationRunsFirstThenTheSignalEndsTheProcess) {
  EXPECT_EXIT(
      {
        KROUProcess::atSignal(SIGTERM, nullptr, say<'A'>);
        KROUProcess::atSignal(SIGTERM, sayWithSignal, say<'x'>);
        KROUProcess::atSignal(SIGTERM, nullptr, say<'B'>);
        raise(SIGTERM);
        std::_Exit(9);
      },
      ::testing::KilledBySignal(SIGTERM), "^Bs15A$");
}

TEST(KROUProcess, EleventhRegistrationIsRefused) {
  EXPECT_EXIT(
      {
        for (auto h : digits)
          if (KROUProcess::atSignal(SIGINT, nullptr, h) != 0) std::_Exit(7);
        if (KROUProcess::atSignal(SIGINT, nullptr, say<'X'>) != -2) std::_Exit(8);
        raise(SIGINT);
        std::_Exit(9);
      },
      ::testing::KilledBySignal(SIGINT), "^9876543210$");
}

// With SIG_IGN in place beforehand the process survives the chain, so two raises make the exit
// code 2.
TEST(KROUProcess, IgnoredSignalRunsTheChainOnEveryArrival) {
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        KROUProcess::atSignal(SIGHUP, nullptr, count);
        raise(SIGHUP);
        raise(SIGHUP);
        std::_Exit(arrivals);
      },
      ::testing::ExitedWithCode(2), "");
}

// The exit code is read straight after the call, so the handler must have run before sync_raise
// returns.
TEST(KROUProcess, SyncRaiseReachesAHandlerThatReturns) {
  EXPECT_EXIT(
      {
        signal(SIGUSR1, [](int) { ++arrivals; });
        if (KROUProcess::sync_raise(SIGUSR1) != 0) std::_Exit(7);
        std::_Exit(arrivals);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(KROUProcess, AtTheEndRunsOnceAtNormalExit) {
  EXPECT_EXIT(
      {
        if (KROUProcess::atTheEnd(say<'f'>) != 1) std::_Exit(7);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^f$");
}

TEST(KROUProcess, AtTheEndRunsOnceOnTerminatingSignal) {
  EXPECT_EXIT(
      {
        KROUProcess::atTheEnd(say<'f'>);
        raise(SIGTERM);
        std::_Exit(9);
      },
      ::testing::KilledBySignal(SIGTERM), "^f$");
}

// Filling SIGQUIT makes the later registration fail there with -2, yet SIGHUP still writes its e.
TEST(KROUProcess, AtEndSignalStopsAtAFullSignal) {
  EXPECT_EXIT(
      {
        for (int i = 0; i < KROUProcess::stackMax; ++i)
          KROUProcess::atSignal(SIGQUIT, nullptr, say<'q'>);
        // SIGILL and SIGHUP come before SIGQUIT and keep their registration.
        if (KROUProcess::atEndSignal(nullptr, say<'e'>) != -2) std::_Exit(7);
        raise(SIGHUP);
        std::_Exit(9);
      },
      ::testing::KilledBySignal(SIGHUP), "^e$");
}

}  // namespace
