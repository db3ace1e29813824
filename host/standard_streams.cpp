#include "host/standard_streams.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "host/seam_replacement.h"

namespace geoshift {

static_assert(kStandardInput == STDIN_FILENO && kStandardOutput == STDOUT_FILENO &&
              kStandardError == STDERR_FILENO);

bool WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Bytes already written stay written, so false can follow partial output.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

namespace {

int outStandIn = -1;
int errStandIn = -1;

// Writes to a standard stream; when its reader has gone (EPIPE, SIGPIPE being ignored) and
// it has a stand-in, the stand-in becomes the stream and takes the rest.
// See docs/behaviour.md, "A killed batch's maps still stop and say so".
bool WriteStandardStream(int fd, int& standIn, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE && standIn >= 0) {
      const bool replaced = dup2(standIn, fd) == fd;
      close(standIn);
      // Spent now: a second EPIPE on this stream is an ordinary failure.
      standIn = -1;
      if (replaced) continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void Replace(int& standIn, int fd) {
  if (standIn >= 0) close(standIn);
  standIn = fd;
}

SeamReplacement<StandardStreams> replacement;

}  // namespace

StandardStreams* ReplaceStandardStreams(StandardStreams* streams) {
  return replacement.Replace(streams);
}

bool WriteStandardOutput(std::string_view bytes) {
  if (StandardStreams* installed = replacement.Installed()) [[unlikely]]
    return installed->WriteOutput(bytes);
  return WriteStandardStream(STDOUT_FILENO, outStandIn, bytes);
}
bool WriteStandardError(std::string_view bytes) {
  if (StandardStreams* installed = replacement.Installed()) [[unlikely]]
    return installed->WriteError(bytes);
  return WriteStandardStream(STDERR_FILENO, errStandIn, bytes);
}

void SetStandardStreamStandIns(int out, int err) {
  Replace(outStandIn, out);
  Replace(errStandIn, err);
}

bool StandardErrorIsTerminal() {
  if (StandardStreams* installed = replacement.Installed()) [[unlikely]]
    return installed->ErrorIsTerminal();
  return isatty(STDERR_FILENO) == 1;
}

bool StandardInputAndOutputAreTerminals() {
  return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

int StandardErrorColumns() {
  if (StandardStreams* installed = replacement.Installed()) [[unlikely]]
    return installed->ErrorColumns();
  winsize size{};
  // Fails when standard error is no terminal, hence the 0.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

int InputHolding(std::string_view bytes) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  // The bytes are a few answers: far less than a pipe holds, so the write cannot block.
  const bool written = bytes.size() <= PIPE_BUF * 8 && WriteAllTo(ends[1], bytes);
  // With the write end closed, the reader meets the end of input after the last byte instead of
  // waiting for more; the pipe keeps the bytes until they are read.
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
  // stat follows links, so a link gives its target's size.
  if (stat(hostName.c_str(), &info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

}  // namespace geoshift
