#include "host/filter_staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "host/retrying_calls.h"

// See docs/behaviour.md, "A map on standard input is converted to standard output".

namespace geoshift {

namespace {

constexpr size_t kCopyBlock = 64 * 1024;

// Every byte of from onto to; 0 or the errno value.
int CopyAll(int from, int to) {
  std::vector<char> block(kCopyBlock);
  for (;;) {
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
  int error = CopyAll(STDIN_FILENO, fd);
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
