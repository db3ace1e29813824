#include "host/console_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace geoshift {

namespace {

volatile sig_atomic_t interrupts = 0;
volatile sig_atomic_t closeRequested = 0;
volatile sig_atomic_t resized = 0;
int wakePipe[2] = {-1, -1};

constexpr int kCaught[] = {SIGINT, SIGHUP, SIGTERM, SIGWINCH, SIGPIPE};
struct sigaction previous[sizeof kCaught / sizeof kCaught[0]];
bool installed = false;

void OnSignal(int signo) {
  const int savedErrno = errno;
  switch (signo) {
    case SIGINT: interrupts = 1; break;
    case SIGHUP:
    case SIGTERM: closeRequested = 1; break;
    case SIGWINCH: resized = 1; break;
    default: break;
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
  interrupts = 0;
  closeRequested = 0;
  resized = 0;
  DrainConsoleWake();
  for (size_t i = 0; i < sizeof kCaught / sizeof kCaught[0]; ++i) {
    struct sigaction action {};
    // No SA_RESTART: a blocking call returns with EINTR and the host looks at the flags.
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

bool TakeInterruptSignal() {
  if (interrupts == 0) return false;
  interrupts = 0;
  return true;
}

bool AnyConsoleSignal() { return (interrupts | closeRequested | resized) != 0; }

bool CloseSignalled() { return closeRequested != 0; }

bool TakeResizeSignal() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

}  // namespace geoshift
