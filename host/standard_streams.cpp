/*
 * Wraps descriptor and file calls so that a failure comes back as false, 0, -1 or nothing; the
 * stream writers and the pipe filler share one write loop.
 */
#include "host/standard_streams.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace geoshift {

bool WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since retrying a write that takes nothing could loop forever.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool WriteStandardOutput(std::string_view bytes) { return WriteAllTo(STDOUT_FILENO, bytes); }
bool WriteStandardError(std::string_view bytes) { return WriteAllTo(STDERR_FILENO, bytes); }
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int StandardErrorColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

int InputHolding(std::string_view bytes) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  // The bytes are a few answers: far less than a pipe holds, so the write cannot block.
  const bool written = bytes.size() <= PIPE_BUF * 8 && WriteAllTo(ends[1], bytes);
  // Closing the write end lets the reader meet the end of input after the last byte, or at once
  // when bytes is empty.
  close(ends[1]);
  if (!written) {
    close(ends[0]);
    return -1;
  }
  return ends[0];
}

int DiscardingOutput() { return open("/dev/null", O_WRONLY | O_CLOEXEC); }

std::optional<uint64_t> HostFileSize(const std::string& hostName) {
  struct stat info {};
  // Links are followed, and a folder yields a size too.
  if (stat(hostName.c_str(), &info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

}  // namespace geoshift
