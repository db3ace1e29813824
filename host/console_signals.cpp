#include "host/console_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace geoshift {

namespace {

using namespace console_signals_detail;

int wakePipe[2] = {-1, -1};

constexpr int kCaught[] = {SIGINT, SIGHUP, SIGTERM, SIGWINCH, SIGPIPE};
struct sigaction previous[sizeof kCaught / sizeof kCaught[0]];
bool installed = false;

void OnSignal(int signo) {
  const int savedErrno = errno;
  switch (signo) {
    case SIGINT:
      arrived.fetch_or(kInterruptBit, std::memory_order_relaxed);
      break;
    case SIGHUP:
    case SIGTERM:
      arrived.fetch_or(kCloseBit, std::memory_order_relaxed);
      break;
    case SIGWINCH:
      arrived.fetch_or(kResizeBit, std::memory_order_relaxed);
      break;
    default:
      break;
  }
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    // A full pipe already wakes the reader; the byte is only a bell.
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

void InstallConsoleSignals() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  arrived.store(0, std::memory_order_relaxed);
  DrainConsoleWake();
  for (size_t i = 0; i < sizeof kCaught / sizeof kCaught[0]; ++i) {
    struct sigaction action {};
    // No SA_RESTART: a blocking call returns with EINTR and the host looks at the flags.
    // See docs/behaviour.md, "A reader that goes away closes the window".
    action.sa_handler = kCaught[i] == SIGPIPE ? SIG_IGN : OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(kCaught[i], &action, installed ? nullptr : &previous[i]);
  }
  installed = true;
}

void RestoreConsoleSignals() {
  if (!installed) return;
  for (size_t i = 0; i < sizeof kCaught / sizeof kCaught[0]; ++i) {
    sigaction(kCaught[i], &previous[i], nullptr);
  }
  installed = false;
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

bool TakeResizeSignal() { return TakeSignal(kResizeBit); }

void NoteHostNews() { arrived.fetch_or(kHostNoteBit, std::memory_order_relaxed); }

bool TakeHostNews() { return TakeSignal(kHostNoteBit); }

}  // namespace geoshift
