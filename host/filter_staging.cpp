#include "host/filter_staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "host/console_signals.h"
#include "host/retrying_calls.h"

// See docs/behaviour.md, "A map on standard input is converted to standard output".

namespace geoshift {

namespace {

constexpr size_t kCopyBlock = 64 * 1024;

// What a wait for input found.
enum class Wait { kReadable, kWoken, kFailed };

// Waits until the descriptor can be read or the console's wake pipe rings (a signal came;
// the pipe is emptied then). kFailed leaves errno telling why.
Wait WaitReadableOrWoken(int fd) {
  pollfd waits[2] = {{fd, POLLIN, 0}, {ConsoleWakeFd(), POLLIN, 0}};
  const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
  if (poll(waits, count, -1) < 0) return errno == EINTR ? Wait::kWoken : Wait::kFailed;
  if (count == 2 && waits[1].revents != 0) DrainConsoleWake();
  return waits[0].revents != 0 ? Wait::kReadable : Wait::kWoken;
}

// Every byte of from onto to; 0 or the errno value, EINTR once stopped() says the copy is
// to stop. It is asked before each read, which comes only once the input is there: a signal
// that arrives after the question rings the console's wake pipe and ends the wait, so that
// no stop is missed by a read that waits for input that never comes.
int CopyAll(int from, int to, bool (*stopped)() = nullptr) {
  std::vector<char> block(kCopyBlock);
  for (;;) {
    if (stopped != nullptr) {
      if (stopped()) return EINTR;
      const Wait wait = WaitReadableOrWoken(from);
      if (wait == Wait::kFailed) return errno;
      if (wait == Wait::kWoken) continue;
    }
    const ssize_t got = read(from, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, block.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      done += put;
    }
  }
}

}  // namespace

StagingFolder::StagingFolder() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/geoshift-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

StagingFolder::~StagingFolder() { Remove(); }

void StagingFolder::Remove() {
  if (path_.empty()) return;
  if (DIR* folder = opendir(path_.c_str())) {
    while (const dirent* entry = readdir(folder)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") unlink((path_ + "/" + entry->d_name).c_str());
    }
    closedir(folder);
  }
  rmdir(path_.c_str());
  path_.clear();
}

int SaveStandardInput(const std::string& path) {
  const int fd =
      OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int error = CopyAll(STDIN_FILENO, fd, StopSignalled);
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

int SendFileToStandardOutput(const std::string& path, StagingFolder& folder) {
  const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  folder.Remove();
  sigset_t stops;
  sigset_t before;
  sigemptyset(&stops);
  for (const int stop : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, stop);
  sigprocmask(SIG_BLOCK, &stops, &before);
  const int error = CopyAll(fd, STDOUT_FILENO);
  close(fd);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return error;
}

}  // namespace geoshift
