#include "host/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace geoshift {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The pipes of one new process, read ends and write ends, stream by stream.
struct PipeEnds {
  int read[2] = {-1, -1};
  int write[2] = {-1, -1};

  void CloseAll() {
    for (int i = 0; i < 2; ++i) {
      CloseFd(read[i]);
      CloseFd(write[i]);
    }
  }
};

// 0, or the errno of the pipe the host refused (and none made).
int OpenPipes(const ChildSetup& setup, PipeEnds& ends) {
  const int count = setup.pipes == ChildPipes::kStandardStreams ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      const int error = errno;
      ends.CloseAll();
      return error;
    }
    ends.read[i] = fds[0];
    ends.write[i] = fds[1];
    if (setup.pipeBytes > 0) fcntl(fds[0], F_SETPIPE_SZ, setup.pipeBytes);
  }
  return 0;
}

// The new process's side of the fork, after its parent's descriptors are closed: it ends
// with its parent, then sets itself up; the write ends take the place of its standard
// streams when that is where the pipes go.
void BeginChild(const ChildSetup& setup, pid_t parent, PipeEnds& ends) {
  prctl(PR_SET_PDEATHSIG, setup.parentDeathSignal);
  if (getppid() != parent) _exit(setup.orphanStatus);  // it ended before that was set
  if (setup.prepare) setup.prepare();
  if (setup.pipes == ChildPipes::kStandardStreams) {
    dup2(ends.write[0], STDOUT_FILENO);
    dup2(ends.write[1], STDERR_FILENO);
    CloseFd(ends.write[0]);
    CloseFd(ends.write[1]);
  }
}

}  // namespace

int ProcessEnd::Status() const {
  if (exitCode >= 0) return exitCode;
  if (signal > 0) return 128 + signal;
  return 1;
}

ChildSetup HelperProcessSetup(ProcessGroup group) {
  ChildSetup setup;
  setup.group = group;
  // A large report passes in a few large pieces rather than many small ones.
  setup.pipeBytes = 1 << 20;
  setup.prepare = [] {
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGPIPE}) {
      ::signal(signal, SIG_DFL);
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGWINCH}) {
      ::signal(signal, SIG_IGN);
    }
  };
  return setup;
}

Subprocess::~Subprocess() { ClosePipes(); }

PipeRead Subprocess::ReadSome(std::span<char> room, ReadWait wait, size_t stream) {
  int& fd = pipes_[stream];
  for (;;) {
    if (fd < 0) return {0, true};
    const ssize_t got = read(fd, room.data(), room.size());
    if (got > 0) return {static_cast<size_t>(got), false};
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) {
      if (wait == ReadWait::kNow) return {};
      // Readable, or at its end, wakes it; a signal sends it round to read again.
      pollfd polled{fd, POLLIN, 0};
      poll(&polled, 1, -1);
      continue;
    }
    CloseFd(fd);
    return {0, true};
  }
}

bool Subprocess::ReadAllInto(std::string& text, size_t stream) {
  char buffer[4096];
  for (;;) {
    const PipeRead got = ReadSome(buffer, ReadWait::kNow, stream);
    if (got.ended) return false;
    if (got.bytes == 0) return true;
    text.append(buffer, got.bytes);
  }
}

void Subprocess::ClosePipes() {
  CloseFd(pipes_[0]);
  CloseFd(pipes_[1]);
}

void Subprocess::Signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

ProcessEnd Subprocess::Finish() {
  ProcessEnd end;
  if (pid_ <= 0) return end;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return end;
  }
  pid_ = -1;
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

void Subprocess::KillAndFinish() {
  if (pid_ <= 0) return;
  kill(getpgid(pid_) == pid_ ? -pid_ : pid_, SIGKILL);
  Finish();
}

void Subprocess::FinishUnless(bool (*stop)(), int lookMs) {
  if (pid_ <= 0) return;
#ifdef SYS_pidfd_open
  const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
#else
  const int pidFd = -1;
#endif
  if (pidFd < 0) {
    Finish();
    return;
  }
  for (;;) {
    const pid_t ended = waitpid(pid_, nullptr, WNOHANG);
    if (ended == pid_ || (ended < 0 && errno != EINTR)) {
      pid_ = -1;
      break;
    }
    if (stop()) {
      KillAndFinish();
      break;
    }
    // Readable once the process has ended; a signal or the timeout sends it round to look.
    pollfd polled{pidFd, POLLIN, 0};
    poll(&polled, 1, lookMs);
  }
  close(pidFd);
}

SubprocessSet::~SubprocessSet() { CloseWakePipe(); }

SubprocessSet::SubprocessSet(SubprocessSet&& other) noexcept { *this = std::move(other); }

SubprocessSet& SubprocessSet::operator=(SubprocessSet&& other) noexcept {
  if (this == &other) return *this;
  CloseWakePipe();
  members_ = std::move(other.members_);
  other.members_.clear();
  wake_[0] = std::exchange(other.wake_[0], -1);
  wake_[1] = std::exchange(other.wake_[1], -1);
  return *this;
}

void SubprocessSet::CloseWakePipe() {
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

// In a new process: the members are its parent's children, not its own, and their pipes
// and the wake pipe its parent's. The members stay, emptied, for whoever still points at
// one.
void SubprocessSet::LetGoInChild() {
  for (const std::unique_ptr<Subprocess>& member : members_) {
    member->ClosePipes();
    member->pid_ = -1;
  }
  CloseWakePipe();
}

SubprocessSet::Started SubprocessSet::Start(const ChildSetup& setup, size_t id) {
  auto member = std::make_unique<Subprocess>(id);
  PipeEnds ends;
  if (const int error = OpenPipes(setup, ends); error != 0) return {.error = error};
  sigset_t oldMask;
  if (setup.heldBack != nullptr) sigprocmask(SIG_BLOCK, setup.heldBack, &oldMask);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  const int forkError = errno;
  // Both sides set the group, so that it stands before either goes on.
  if (pid >= 0 && setup.group == ProcessGroup::kOwn) setpgid(pid > 0 ? pid : 0, 0);
  if (pid == 0) {
    CloseFd(ends.read[0]);
    CloseFd(ends.read[1]);
    LetGoInChild();
    BeginChild(setup, parent, ends);
    if (setup.heldBack != nullptr) sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    return {.inChild = true, .pipe = ends.write[0]};
  }
  if (setup.heldBack != nullptr) sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  CloseFd(ends.write[0]);
  CloseFd(ends.write[1]);
  if (pid < 0) {
    ends.CloseAll();
    return {.error = forkError};
  }
  member->pid_ = pid;
  for (int i = 0; i < 2; ++i) {
    member->pipes_[i] = std::exchange(ends.read[i], -1);
    if (member->pipes_[i] >= 0) fcntl(member->pipes_[i], F_SETFL, O_NONBLOCK);
  }
  members_.push_back(std::move(member));
  return {.process = members_.back().get()};
}

int SubprocessSet::OpenWakePipe() {
  CloseWakePipe();
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  return wake_[1];
}

bool SubprocessSet::Wait(int timeoutMs, std::vector<ReadyPipe>& ready,
                         const std::function<bool(const Subprocess&)>& listened) {
  ready.clear();
  std::vector<pollfd> polled;
  std::vector<ReadyPipe> owners;
  for (const std::unique_ptr<Subprocess>& member : members_) {
    if (member->Done() || (listened && !listened(*member))) continue;
    for (size_t stream = 0; stream < 2; ++stream) {
      if (!member->PipeOpen(stream)) continue;
      polled.push_back({member->pipes_[stream], POLLIN, 0});
      owners.push_back({member.get(), stream});
    }
  }
  if (polled.empty()) return true;
  if (wake_[0] >= 0) polled.push_back({wake_[0], POLLIN, 0});
  if (poll(polled.data(), polled.size(), timeoutMs) < 0) return errno == EINTR;
  for (size_t i = 0; i < owners.size(); ++i) {
    if (polled[i].revents != 0) ready.push_back(owners[i]);
  }
  if (wake_[0] >= 0 && polled.back().revents != 0) {
    char buffer[64];
    while (read(wake_[0], buffer, sizeof buffer) > 0) {
    }
  }
  return true;
}

Subprocess* SubprocessSet::NextDone() const {
  for (const std::unique_ptr<Subprocess>& member : members_) {
    if (member->Done() && member->pid_ > 0) return member.get();
  }
  return nullptr;
}

void SubprocessSet::Remove(Subprocess* process) {
  std::erase_if(members_, [process](const std::unique_ptr<Subprocess>& member) {
    return member.get() == process;
  });
}

void EndProcessNow(int status) { _exit(status); }

}  // namespace geoshift
