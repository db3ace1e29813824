#include "host/console_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace geoshift {

namespace {

using namespace console_signals_detail;

int wakePipe[2] = {-1, -1};

// Every signal whose default action would end the process and that reports no fault of the
// program (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP are left as they are,
// the first four to the fault report): each is the window being closed, so that the run ends at its
// next servicing with its files closed and the terminal restored, instead of dying mid-line. SIGHUP
// and SIGTERM are always taken; the others only when they were not ignored when the run began
// (nohup, a parent that ignores them on purpose). The real-time signals are among them too. See
// docs/behaviour.md, "Every deadly signal closes the window".
constexpr int kAlwaysClosing[] = {SIGHUP, SIGTERM};
constexpr int kClosingUnlessIgnored[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                         SIGPROF, SIGPWR,  SIGXCPU, SIGIO,   SIGSTKFLT};

struct sigaction previous[NSIG];
bool replaced[NSIG] = {};
bool installed = false;
int holds = 0;  // HoldConsoleSignals not yet released

// Keeps the signal as the run's first stop signal unless one came before it.
void NoteFirstStop(int signo) {
  int none = 0;
  firstStop.compare_exchange_strong(none, signo, std::memory_order_relaxed);
}

void OnSignal(int signo) {
  const int savedErrno = errno;
  if (signo == SIGINT) {
    NoteFirstStop(signo);
    arrived.fetch_or(kInterruptBit, std::memory_order_relaxed);
  } else if (signo == SIGWINCH) {
    arrived.fetch_or(kResizeBit, std::memory_order_relaxed);
  } else if (IsClosingSignal(signo)) {
    NoteFirstStop(signo);
    arrived.fetch_or(kCloseBit, std::memory_order_relaxed);
  }
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    // A full pipe already wakes the reader; the byte is only a bell.
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
  }
  errno = savedErrno;
}

// Puts the disposition in place, remembering the one it replaces (the first time only).
void Replace(int signo, void (*handler)(int)) {
  struct sigaction action {};
  // No SA_RESTART: a blocking call returns with EINTR and the host looks at the flags.
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, replaced[signo] ? nullptr : &previous[signo]);
  replaced[signo] = true;
}

bool IgnoredNow(int signo) {
  if (replaced[signo]) return false;  // taken already by an earlier installation
  struct sigaction current {};
  return sigaction(signo, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

bool IsClosingSignal(int signo) {
  if (signo >= SIGRTMIN && signo <= SIGRTMAX) return true;
  for (int s : kAlwaysClosing) {
    if (s == signo) return true;
  }
  for (int s : kClosingUnlessIgnored) {
    if (s == signo) return true;
  }
  return false;
}

void InstallConsoleSignals() {
  if (holds > 0) return;
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  arrived.store(0, std::memory_order_relaxed);
  firstStop.store(0, std::memory_order_relaxed);
  DrainConsoleWake();
  for (int signo : {SIGINT, SIGWINCH}) Replace(signo, OnSignal);
  for (int signo : kAlwaysClosing) Replace(signo, OnSignal);
  for (int signo : kClosingUnlessIgnored) {
    if (!IgnoredNow(signo)) Replace(signo, OnSignal);
  }
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) {
    if (!IgnoredNow(signo)) Replace(signo, OnSignal);
  }
  // A reader that went away shows as a write error.
  // See docs/behaviour.md, "A reader that goes away closes the window".
  Replace(SIGPIPE, SIG_IGN);
  installed = true;
}

void RestoreConsoleSignals() {
  if (!installed || holds > 0) return;
  for (int signo = 1; signo < NSIG; ++signo) {
    if (!replaced[signo]) continue;
    sigaction(signo, &previous[signo], nullptr);
    replaced[signo] = false;
  }
  installed = false;
}

void HoldConsoleSignals() {
  if (holds == 0 && !installed) InstallConsoleSignals();
  ++holds;
}

void ReleaseConsoleSignals() {
  if (holds == 0 || --holds > 0) return;
  RestoreConsoleSignals();
}

int ConsoleWakeFd() { return wakePipe[0]; }

void DrainConsoleWake() {
  if (wakePipe[0] < 0) return;
  char buffer[64];
  while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

namespace {

// Clears one kind and tells whether it had arrived; a signal of another kind arriving
// meanwhile keeps its bit, as the clearing is one atomic step.
bool TakeSignal(SignalBit bit) {
  if ((arrived.load(std::memory_order_relaxed) & bit) == 0) return false;
  return (arrived.fetch_and(~static_cast<unsigned>(bit), std::memory_order_relaxed) & bit) != 0;
}

}  // namespace

bool TakeInterruptSignal() { return TakeSignal(kInterruptBit); }

bool CloseSignalled() { return (arrived.load(std::memory_order_relaxed) & kCloseBit) != 0; }

bool StopSignalled() {
  return (arrived.load(std::memory_order_relaxed) & (kInterruptBit | kCloseBit)) != 0;
}

bool TakeResizeSignal() { return TakeSignal(kResizeBit); }

int FirstStopSignal() { return firstStop.load(std::memory_order_relaxed); }

void NoteCtrlCKeyAsSigint() { NoteFirstStop(SIGINT); }

void NoteHostNews() { arrived.fetch_or(kHostNoteBit, std::memory_order_relaxed); }

bool TakeHostNews() { return TakeSignal(kHostNoteBit); }

}  // namespace geoshift
