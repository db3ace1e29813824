#include "host/console_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>

namespace geoshift {
namespace {

// The kinds (and a host's own note) share one word; taking one leaves the others as they
// are, and a closing one stays until the handlers are installed afresh.
TEST(ConsoleSignals, EachKindIsTakenOnItsOwnAndAClosingOneStays) {
  InstallConsoleSignals();
  EXPECT_FALSE(AnyConsoleSignal());
  raise(SIGINT);
  raise(SIGWINCH);
  EXPECT_TRUE(TakeInterruptSignal());
  EXPECT_FALSE(TakeInterruptSignal());
  EXPECT_TRUE(AnyConsoleSignal());  // the resize is still waiting
  EXPECT_TRUE(TakeResizeSignal());
  EXPECT_FALSE(AnyConsoleSignal());

  NoteHostNews();
  EXPECT_TRUE(AnyConsoleSignal());
  EXPECT_FALSE(TakeInterruptSignal());
  EXPECT_TRUE(TakeHostNews());
  EXPECT_FALSE(AnyConsoleSignal());

  raise(SIGTERM);
  EXPECT_FALSE(TakeInterruptSignal());
  EXPECT_FALSE(TakeResizeSignal());
  EXPECT_TRUE(CloseSignalled());
  EXPECT_TRUE(AnyConsoleSignal());
  InstallConsoleSignals();
  EXPECT_FALSE(CloseSignalled());
  EXPECT_FALSE(AnyConsoleSignal());
  RestoreConsoleSignals();
}

// Every signal that would end the process and is no fault closes the window, as SIGTERM
// does, instead of killing the run mid-line; one that was ignored when the run began stays
// ignored.
TEST(ConsoleSignals, EveryDeadlySignalThatIsNoFaultClosesTheWindow) {
  const int closing[] = {SIGHUP,  SIGTERM,   SIGQUIT,  SIGUSR1,      SIGUSR2,
                         SIGALRM, SIGVTALRM, SIGPROF,  SIGPWR,       SIGXCPU,
                         SIGIO,   SIGSTKFLT, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
  for (int signo : closing) {
    InstallConsoleSignals();
    raise(signo);  // the default action would end this test program
    EXPECT_TRUE(CloseSignalled()) << strsignal(signo);
    RestoreConsoleSignals();
  }
}

// The run remembers the first signal that stopped it, which the process ends by: taking the
// break leaves it, a later stop signal does not replace it, a new size is none, and the
// terminal's Ctrl+C key counts as SIGINT.
TEST(ConsoleSignals, TheFirstStopSignalIsKept) {
  InstallConsoleSignals();
  EXPECT_EQ(FirstStopSignal(), 0);
  raise(SIGWINCH);
  EXPECT_EQ(FirstStopSignal(), 0);
  raise(SIGTERM);
  raise(SIGINT);
  NoteCtrlCKeyAsSigint();
  EXPECT_EQ(FirstStopSignal(), SIGTERM);
  EXPECT_TRUE(TakeInterruptSignal());
  EXPECT_EQ(FirstStopSignal(), SIGTERM);

  InstallConsoleSignals();
  EXPECT_EQ(FirstStopSignal(), 0);
  NoteCtrlCKeyAsSigint();
  raise(SIGHUP);
  EXPECT_EQ(FirstStopSignal(), SIGINT);

  for (int signo : {SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGRTMIN}) {
    InstallConsoleSignals();
    raise(signo);
    EXPECT_EQ(FirstStopSignal(), signo) << strsignal(signo);
  }
  RestoreConsoleSignals();
}

TEST(ConsoleSignals, ASignalIgnoredAtTheStartStaysIgnored) {
  for (int signo : {SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN}) {
    signal(signo, SIG_IGN);
    InstallConsoleSignals();
    raise(signo);
    EXPECT_FALSE(CloseSignalled()) << strsignal(signo);
    RestoreConsoleSignals();
    struct sigaction after {};
    sigaction(signo, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << strsignal(signo);
    signal(signo, SIG_DFL);
  }
}

// The disposition of the signal now: whether the console's handler is in place.
bool Handled(int signo) {
  struct sigaction current {};
  sigaction(signo, nullptr, &current);
  return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

// Held handlers outlast a host's own installing and restoring: a stop that came before the
// host's run is not cleared by it, and one after the host's restoring is still noted, not
// the signal's default action; the release puts the dispositions back and keeps the flags.
TEST(ConsoleSignals, HeldHandlersOutlastAHostsOwnInstallingAndRestoring) {
  HoldConsoleSignals();
  raise(SIGTERM);  // before the host's run
  InstallConsoleSignals();
  EXPECT_TRUE(CloseSignalled());
  EXPECT_EQ(FirstStopSignal(), SIGTERM);
  RestoreConsoleSignals();
  EXPECT_TRUE(Handled(SIGTERM));
  EXPECT_TRUE(Handled(SIGINT));
  raise(SIGINT);  // the default action would end this test program
  EXPECT_TRUE(StopSignalled());
  ReleaseConsoleSignals();
  EXPECT_FALSE(Handled(SIGTERM));
  EXPECT_FALSE(Handled(SIGINT));
  EXPECT_EQ(FirstStopSignal(), SIGTERM);
  // Unheld, installing clears the flags and restoring puts the dispositions back, as ever.
  InstallConsoleSignals();
  EXPECT_FALSE(StopSignalled());
  RestoreConsoleSignals();
  EXPECT_FALSE(Handled(SIGTERM));
}

}  // namespace
}  // namespace geoshift
