#include "host/process_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <vector>

#include "host/clock.h"
#include "host/console_signals.h"
#include "host/standard_streams.h"

namespace geoshift {

namespace {

constexpr int kPassedOn[] = {SIGINT, SIGTERM, SIGHUP};

// The pool's signal: the first one that arrived, and a pipe that wakes the pool's poll.
volatile sig_atomic_t poolSignal = 0;
int wakePipe[2] = {-1, -1};

// The signals the pool takes, and the dispositions they replaced, for the time it runs.
struct PoolSignals {
  std::vector<int> taken;
  struct sigaction previous[NSIG];
  sigset_t set;
};

bool IsPassedOn(int signal) {
  for (int s : kPassedOn) {
    if (s == signal) return true;
  }
  return false;
}

// What a task is sent when the pool's signal arrives: SIGINT, SIGTERM and SIGHUP as they
// came; every other deadly signal as SIGTERM, the window being closed, which it is to a
// task's console too, and which ends a task that has no handlers yet without a core dump.
int SignalForTasks(int signal) { return IsPassedOn(signal) ? signal : SIGTERM; }

// A start that failed for want of descriptors or processes, which a task ending gives back.
bool IsShortage(int error) { return error == EMFILE || error == ENFILE || error == EAGAIN; }

void OnPoolSignal(int signal) {
  if (poolSignal == 0) poolSignal = signal;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
  errno = saved;
}

struct Running {
  pid_t pid = -1;
  int out = -1;  // read ends of the task's standard output and error; -1 once at their end
  int err = -1;
};

struct Slot {
  ProcessResult result;
  Running process;
  bool started = false;
  bool ended = false;
};

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads what the pipe holds into text; false (and the pipe closed) at its end.
bool Drain(int& fd, std::string& text) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    CloseFd(fd);
    return false;
  }
}

// The new process: its streams into the pipes, the pool's signals back to their defaults
// or to what they were before the pool (a task installs its own), everything of the
// pool's closed.
[[noreturn]] void RunChild(const ProcessPlan& plan, size_t task, int out, int err,
                           const std::vector<Slot>& slots, const PoolSignals& signals,
                           const sigset_t& oldMask, pid_t pool) {
  // A pool killed outright (SIGKILL) cannot stop its tasks: each stops itself then, as its
  // window closing, and says what it still has to say on the pool's own streams.
  // See docs/behaviour.md, "A killed batch's maps still stop and say so".
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != pool) _exit(128 + SIGTERM);  // the pool ended before that was set
  SetStandardStreamStandIns(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3),
                            fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
  // The pool gone shows as a write error on the streams (which the stand-ins take over),
  // not as SIGPIPE ending the process before it has said how it ended.
  std::signal(SIGPIPE, SIG_IGN);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  close(out);
  close(err);
  for (const Slot& slot : slots) {
    if (slot.process.out >= 0) close(slot.process.out);
    if (slot.process.err >= 0) close(slot.process.err);
  }
  close(wakePipe[0]);
  close(wakePipe[1]);
  for (int signal : signals.taken) {
    if (IsPassedOn(signal)) {
      std::signal(signal, SIG_DFL);
    } else {
      sigaction(signal, &signals.previous[signal], nullptr);
    }
  }
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  const int status = plan.run(task);
  _exit(status);
}

// Starts the task; 0, or the error that kept a process from being made.
int Start(const ProcessPlan& plan, size_t task, std::vector<Slot>& slots,
          const PoolSignals& signals) {
  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return errno;
  if (pipe2(err, O_CLOEXEC) != 0) {
    const int error = errno;
    close(out[0]);
    close(out[1]);
    return error;
  }
  // The pool's signals wait until the new process has put its own dispositions in place.
  sigset_t oldMask;
  sigprocmask(SIG_BLOCK, &signals.set, &oldMask);
  const pid_t pool = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    close(err[0]);
    RunChild(plan, task, out[1], err[1], slots, signals, oldMask, pool);
  }
  const int forkError = errno;
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return forkError;
  }
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  slots[task].process = Running{pid, out[0], err[0]};
  return 0;
}

int ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

bool IgnoredNow(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// SIGINT, SIGTERM and SIGHUP always; every other signal that closes a task's window unless
// it was ignored when the pool began, as a task's own console leaves it.
// See docs/behaviour.md, "Every deadly signal stops a batch".
void InstallPoolSignals(PoolSignals& signals) {
  poolSignal = 0;
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  signals.taken.assign(std::begin(kPassedOn), std::end(kPassedOn));
  for (int signal = 1; signal < NSIG; ++signal) {
    if (IsClosingSignal(signal) && !IsPassedOn(signal) && !IgnoredNow(signal)) {
      signals.taken.push_back(signal);
    }
  }
  sigemptyset(&signals.set);
  for (int signal : signals.taken) {
    struct sigaction action {};
    action.sa_handler = OnPoolSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &signals.previous[signal]);
    sigaddset(&signals.set, signal);
  }
}

void RestorePoolSignals(const PoolSignals& signals) {
  for (int signal : signals.taken) sigaction(signal, &signals.previous[signal], nullptr);
  CloseFd(wakePipe[0]);
  CloseFd(wakePipe[1]);
}

}  // namespace

int RunInProcesses(const ProcessPlan& plan) {
  PoolSignals signals;
  InstallPoolSignals(signals);
  std::vector<Slot> slots(plan.count);
  const unsigned jobs = plan.jobs == 0 ? 1 : plan.jobs;
  size_t next = 0;      // the next task to start
  size_t reported = 0;  // the tasks handed to finished so far
  unsigned running = 0;
  bool passedOn = false;  // the pool's signal was given to the tasks running then
  // A start found no descriptors or processes to spare while tasks ran: the next start
  // waits until one of them has ended and given its share back.
  // See docs/behaviour.md, "A batch short of descriptors or processes waits for a map to end".
  bool shortOfRoom = false;
  const int64_t tickNanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(plan.tickInterval).count();
  int64_t lastTick = MonotonicNanoseconds();

  for (;;) {
    while (poolSignal == 0 && !shortOfRoom && running < jobs && next < plan.count) {
      Slot& slot = slots[next];
      const int error = Start(plan, next, slots, signals);
      if (error != 0 && IsShortage(error) && running > 0) {
        shortOfRoom = true;
        break;
      }
      slot.started = true;
      if (error == 0) {
        ++running;
      } else {
        slot.ended = true;
        slot.result.exitStatus = 1;
        slot.result.startFailure = std::strerror(error);
      }
      ++next;
    }
    if (poolSignal != 0 && !passedOn) {
      passedOn = true;
      const int toTasks = SignalForTasks(poolSignal);
      for (Slot& slot : slots) {
        if (slot.started && !slot.ended && slot.process.pid > 0) kill(slot.process.pid, toTasks);
      }
    }
    // Results in task order, as far as they are in.
    while (reported < plan.count &&
           (slots[reported].ended || (poolSignal != 0 && !slots[reported].started))) {
      if (plan.finished) plan.finished(reported, slots[reported].result);
      ++reported;
    }
    if (running == 0 && (next == plan.count || poolSignal != 0)) {
      if (reported == plan.count) break;
      continue;  // the ones never started are handed over above
    }

    std::vector<pollfd> fds;
    std::vector<size_t> owners;
    if (wakePipe[0] >= 0) {
      fds.push_back({wakePipe[0], POLLIN, 0});
      owners.push_back(plan.count);
    }
    for (size_t i = 0; i < slots.size(); ++i) {
      const Running& p = slots[i].process;
      if (!slots[i].started || slots[i].ended) continue;
      if (p.out >= 0) {
        fds.push_back({p.out, POLLIN, 0});
        owners.push_back(i);
      }
      if (p.err >= 0) {
        fds.push_back({p.err, POLLIN, 0});
        owners.push_back(i);
      }
    }
    const int timeout = static_cast<int>(plan.tickInterval.count());
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    for (size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      if (owners[k] == plan.count) {
        char buffer[64];
        while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
        }
        continue;
      }
      Slot& slot = slots[owners[k]];
      if (fds[k].fd == slot.process.out) Drain(slot.process.out, slot.result.out);
      if (fds[k].fd == slot.process.err) Drain(slot.process.err, slot.result.err);
    }
    // A task whose streams are both at their end has ended, or is about to.
    for (Slot& slot : slots) {
      if (!slot.started || slot.ended || slot.process.out >= 0 || slot.process.err >= 0) continue;
      int status = 0;
      while (waitpid(slot.process.pid, &status, 0) < 0 && errno == EINTR) {
      }
      slot.result.exitStatus = ExitStatusOf(status);
      slot.ended = true;
      --running;
      shortOfRoom = false;
    }
    const int64_t now = MonotonicNanoseconds();
    if (plan.tick && now - lastTick >= tickNanoseconds) {
      lastTick = now;
      plan.tick();
    }
  }
  RestorePoolSignals(signals);
  return poolSignal;
}

bool EndedByStopSignal(int exitStatus) {
  for (int signal : kPassedOn) {
    if (exitStatus == 128 + signal) return true;
  }
  return false;
}

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  unsigned usable = online > 0 ? static_cast<unsigned>(online) : 1;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int allowed = CPU_COUNT(&set);
    if (allowed > 0) usable = std::min(usable, static_cast<unsigned>(allowed));
  }
  return std::max(usable, 1u);
}

SharedCounters::SharedCounters(size_t count) {
  if (count == 0) return;
  void* memory = mmap(nullptr, count * sizeof(std::atomic<uint64_t>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  counters_ = static_cast<std::atomic<uint64_t>*>(memory);
  count_ = count;
  for (size_t i = 0; i < count; ++i) new (&counters_[i]) std::atomic<uint64_t>(0);
}

SharedCounters::~SharedCounters() {
  if (counters_ != nullptr) munmap(counters_, count_ * sizeof(std::atomic<uint64_t>));
}

std::atomic<uint64_t>* SharedCounters::At(size_t index) const {
  return counters_ != nullptr && index < count_ ? &counters_[index] : nullptr;
}

}  // namespace geoshift
