#include "host/process_pool.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "host/clock.h"
#include "host/console_signals.h"
#include "host/standard_streams.h"
#include "host/subprocess.h"

namespace geoshift {

namespace {

constexpr int kPassedOn[] = {SIGINT, SIGTERM, SIGHUP};

// The pool's signal: the first one that arrived, and the pipe that wakes the pool's wait.
volatile sig_atomic_t poolSignal = 0;
int wakePipe = -1;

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
  [[maybe_unused]] const ssize_t n = write(wakePipe, &byte, 1);
  errno = saved;
}

struct Slot {
  ProcessResult result;
  Subprocess* process = nullptr;
  bool started = false;
  bool ended = false;
};

// The new process: its standard output and error are the pipes the pool collects, the
// pool's signals are back at their defaults or at what they were before the pool (a task
// installs its own), and it holds nothing else of the pool's.
ChildSetup TaskSetup(const PoolSignals& signals) {
  ChildSetup setup;
  setup.pipes = ChildPipes::kStandardStreams;
  // A pool killed outright (SIGKILL) cannot stop its tasks: each stops itself then, as its
  // window closing, and says what it still has to say on the pool's own streams.
  // See docs/behaviour.md, "A killed batch's maps still stop and say so".
  setup.parentDeathSignal = SIGTERM;
  setup.orphanStatus = 128 + SIGTERM;
  // The pool's signals wait until the new process has put its own dispositions in place.
  setup.heldBack = &signals.set;
  setup.prepare = [&signals] {
    SetStandardStreamStandIns(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3),
                              fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
    // The pool gone shows as a write error on the streams (which the stand-ins take over),
    // not as SIGPIPE ending the process before it has said how it ended.
    std::signal(SIGPIPE, SIG_IGN);
    for (int signal : signals.taken) {
      if (IsPassedOn(signal)) {
        std::signal(signal, SIG_DFL);
      } else {
        sigaction(signal, &signals.previous[signal], nullptr);
      }
    }
  };
  return setup;
}

// Starts the task; 0, or the error that kept a process from being made. The new process
// runs the task and ends.
int StartTask(const ProcessPlan& plan, size_t task, const ChildSetup& setup, SubprocessSet& set,
              Slot& slot) {
  const SubprocessSet::Started started = set.Start(setup, task);
  if (started.inChild) EndProcessNow(plan.run(task));
  slot.process = started.process;
  return started.error;
}

bool IgnoredNow(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// SIGINT, SIGTERM and SIGHUP always; every other signal that closes a task's window unless
// it was ignored when the pool began, as a task's own console leaves it.
// See docs/behaviour.md, "Every deadly signal stops a batch".
void InstallPoolSignals(PoolSignals& signals, SubprocessSet& set) {
  poolSignal = 0;
  wakePipe = set.OpenWakePipe();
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
  wakePipe = -1;
}

}  // namespace

int RunInProcesses(const ProcessPlan& plan) {
  // Outlives the pool's signals: their handler writes to its wake pipe.
  SubprocessSet set;
  PoolSignals signals;
  InstallPoolSignals(signals, set);
  const ChildSetup setup = TaskSetup(signals);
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
  std::vector<ReadyPipe> ready;

  for (;;) {
    while (poolSignal == 0 && !shortOfRoom && running < jobs && next < plan.count) {
      Slot& slot = slots[next];
      const int error = StartTask(plan, next, setup, set, slot);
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
        if (slot.started && !slot.ended && slot.process != nullptr) slot.process->Signal(toTasks);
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

    if (!set.Wait(static_cast<int>(plan.tickInterval.count()), ready)) break;
    for (const ReadyPipe& pipe : ready) {
      ProcessResult& result = slots[pipe.process->id()].result;
      pipe.process->ReadAllInto(pipe.stream == 0 ? result.out : result.err, pipe.stream);
    }
    // A task whose streams are both at their end has ended, or is about to.
    while (Subprocess* done = set.NextDone()) {
      Slot& slot = slots[done->id()];
      slot.result.exitStatus = done->Finish().Status();
      set.Remove(done);
      slot.process = nullptr;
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

}  // namespace geoshift
