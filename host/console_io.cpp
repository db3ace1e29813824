#include "host/console_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/console_signals.h"

namespace geoshift {

ConsoleInput WaitForConsoleInput(int fd, int timeoutMs, std::string& bytes) {
  bytes.clear();
  pollfd fds[2] = {{fd, POLLIN, 0}, {ConsoleWakeFd(), POLLIN, 0}};
  if (poll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutMs) < 0) {
    return errno == EINTR ? ConsoleInput::kWaitCut : ConsoleInput::kWaitFailed;
  }
  if (fds[1].revents != 0) DrainConsoleWake();
  if (fds[0].revents == 0) return ConsoleInput::kNothing;
  if ((fds[0].revents & POLLNVAL) != 0) return ConsoleInput::kEnded;
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return ConsoleInput::kNothing;
  if (n <= 0) return ConsoleInput::kEnded;
  bytes.assign(buffer, static_cast<size_t>(n));
  return ConsoleInput::kBytes;
}

bool WriteConsoleOutput(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    // A signal ends a blocked write early, short or with EINTR. When it was the window
    // being closed (SIGHUP, SIGTERM) while a reader that stopped reading held the text up,
    // nobody waits for the rest, and the run must still end.
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      if (!bytes.empty() && CloseSignalled()) return false;
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      const bool wouldBlock = errno == EAGAIN;
      if (CloseSignalled()) return false;
      if (wouldBlock) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, -1);
      }
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace geoshift
