#include "host/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace geoshift {

namespace {

// Filled before the terminal is changed and only read afterwards, so a handler that
// interrupts the host at any point sees either nothing armed or a complete record.
volatile sig_atomic_t armed = 0;
int restoreFd = -1;
termios savedModes;
char leaveBytes[512];
size_t leaveLength = 0;

}  // namespace

void ArmTerminalRestore(int fd, const termios& saved, std::string_view leaveSequence) {
  armed = 0;
  restoreFd = fd;
  savedModes = saved;
  leaveLength = leaveSequence.size() < sizeof leaveBytes ? leaveSequence.size() : sizeof leaveBytes;
  std::memcpy(leaveBytes, leaveSequence.data(), leaveLength);
  armed = 1;
}

void DisarmTerminalRestore() noexcept { armed = 0; }

void RestoreTerminalAfterFault() noexcept {
  if (armed == 0) return;
  armed = 0;
  size_t done = 0;
  while (done < leaveLength) {
    const ssize_t n = write(restoreFd, leaveBytes + done, leaveLength - done);
    if (n <= 0) break;  // the terminal is gone; the modes are still worth a try
    done += static_cast<size_t>(n);
  }
  tcsetattr(restoreFd, TCSADRAIN, &savedModes);
}

}  // namespace geoshift
