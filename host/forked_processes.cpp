#include "host/forked_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace geoshift {

ForkedProcess ForkWithPipe(ProcessGroup group) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  // A large report passes in a few large pieces rather than many small ones.
  fcntl(ends[0], F_SETPIPE_SZ, 1 << 20);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return {};
  }
  // Both sides set the group, so that it stands before either goes on.
  if (group == ProcessGroup::kOwn) setpgid(pid > 0 ? pid : 0, 0);
  if (pid > 0) {
    close(ends[1]);
    return {pid, ends[0]};
  }
  close(ends[0]);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);  // the parent ended before the death signal was set
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGPIPE}) {
    ::signal(signal, SIG_DFL);
  }
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGWINCH}) {
    ::signal(signal, SIG_IGN);
  }
  return {0, ends[1]};
}

size_t ReadSomeFrom(int fd, char* bytes, size_t room) {
  for (;;) {
    const ssize_t got = read(fd, bytes, room);
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
}

bool WaitUntilReadable(const std::vector<int>& fds, std::vector<bool>& ready, int timeoutMs) {
  std::vector<pollfd> polled(fds.size());
  for (size_t i = 0; i < fds.size(); ++i) polled[i] = {fds[i], POLLIN, 0};
  ready.assign(fds.size(), false);
  for (;;) {
    const int count = poll(polled.data(), polled.size(), timeoutMs);
    if (count < 0 && errno == EINTR) return true;  // a signal: the caller looks again
    if (count < 0) return false;
    for (size_t i = 0; i < fds.size(); ++i) ready[i] = polled[i].revents != 0;
    return true;
  }
}

void CloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

void ReapProcess(int pid, bool kill) {
  if (pid <= 0) return;
  if (kill) ::kill(getpgid(pid) == pid ? -pid : pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void ReapProcessUnless(int pid, bool (*stop)(), int lookMs) {
  if (pid <= 0) return;
#ifdef SYS_pidfd_open
  const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  const int pidFd = -1;
#endif
  if (pidFd < 0) return ReapProcess(pid, false);
  for (;;) {
    const pid_t ended = waitpid(pid, nullptr, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    if (stop()) {
      ReapProcess(pid, true);
      break;
    }
    // Readable once the process has ended; a signal or the timeout sends it round to look.
    pollfd polled{pidFd, POLLIN, 0};
    poll(&polled, 1, lookMs);
  }
  close(pidFd);
}

void EndProcessNow(int status) { _exit(status); }

}  // namespace geoshift
