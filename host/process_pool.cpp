#include "host/process_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <new>
#include <vector>

#include "host/clock.h"

namespace geoshift {

namespace {

constexpr int kPassedOn[] = {SIGINT, SIGTERM, SIGHUP};

// The pool's signal: the first one that arrived, and a pipe that wakes the pool's poll.
volatile sig_atomic_t poolSignal = 0;
int wakePipe[2] = {-1, -1};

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
// (a task installs its own), everything of the pool's closed.
[[noreturn]] void RunChild(const ProcessPlan& plan, size_t task, int out, int err,
                           const std::vector<Slot>& slots, const sigset_t& oldMask) {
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
  for (int signal : kPassedOn) std::signal(signal, SIG_DFL);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  const int status = plan.run(task);
  _exit(status);
}

// Starts the task; false when no process could be made (the task then ends at once).
bool Start(const ProcessPlan& plan, size_t task, std::vector<Slot>& slots) {
  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return false;
  }
  // The pool's signals wait until the new process has put its own dispositions in place.
  sigset_t block;
  sigset_t oldMask;
  sigemptyset(&block);
  for (int signal : kPassedOn) sigaddset(&block, signal);
  sigprocmask(SIG_BLOCK, &block, &oldMask);
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    close(err[0]);
    RunChild(plan, task, out[1], err[1], slots, oldMask);
  }
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return false;
  }
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  slots[task].process = Running{pid, out[0], err[0]};
  return true;
}

int ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

void InstallPoolSignals(struct sigaction (&previous)[3]) {
  poolSignal = 0;
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  for (size_t i = 0; i < std::size(kPassedOn); ++i) {
    struct sigaction action {};
    action.sa_handler = OnPoolSignal;
    sigemptyset(&action.sa_mask);
    sigaction(kPassedOn[i], &action, &previous[i]);
  }
}

void RestorePoolSignals(const struct sigaction (&previous)[3]) {
  for (size_t i = 0; i < std::size(kPassedOn); ++i) sigaction(kPassedOn[i], &previous[i], nullptr);
  CloseFd(wakePipe[0]);
  CloseFd(wakePipe[1]);
}

}  // namespace

int RunInProcesses(const ProcessPlan& plan) {
  struct sigaction previous[3];
  InstallPoolSignals(previous);
  std::vector<Slot> slots(plan.count);
  const unsigned jobs = plan.jobs == 0 ? 1 : plan.jobs;
  size_t next = 0;      // the next task to start
  size_t reported = 0;  // the tasks handed to finished so far
  unsigned running = 0;
  bool passedOn = false;  // the pool's signal was given to the tasks running then
  const int64_t tickNanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(plan.tickInterval).count();
  int64_t lastTick = MonotonicNanoseconds();

  for (;;) {
    while (poolSignal == 0 && running < jobs && next < plan.count) {
      Slot& slot = slots[next];
      slot.started = true;
      if (Start(plan, next, slots)) {
        ++running;
      } else {
        slot.ended = true;
        slot.result.exitStatus = 1;
        slot.result.err = "cannot start a process for the task\n";
      }
      ++next;
    }
    if (poolSignal != 0 && !passedOn) {
      passedOn = true;
      for (Slot& slot : slots) {
        if (slot.started && !slot.ended && slot.process.pid > 0) kill(slot.process.pid, poolSignal);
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
    }
    const int64_t now = MonotonicNanoseconds();
    if (plan.tick && now - lastTick >= tickNanoseconds) {
      lastTick = now;
      plan.tick();
    }
  }
  RestorePoolSignals(previous);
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
