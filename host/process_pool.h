#ifndef GEOSHIFT_HOST_PROCESS_POOL_H_
#define GEOSHIFT_HOST_PROCESS_POOL_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace geoshift {

// How one task went in its process.
struct ProcessResult {
  // The process's exit status, 128 + the signal when a signal ended it, 1 when no process
  // could be made for it, or -1 when the task was never started (the pool was interrupted
  // first).
  int exitStatus = -1;
  std::string out;  // what it wrote to standard output
  std::string err;  // what it wrote to standard error
  // Why no process could be made for the task (the system's words); empty when one was.
  std::string startFailure;
};

// Runs tasks each in a forked process of its own, a number of them at a time, and hands
// back their results in the order of the tasks, each as soon as it and every task before
// it has ended. The program's run state is process-wide, so a process per task keeps every
// task's run exactly that of a program run alone.
//
// SIGINT, SIGTERM and SIGHUP to the pool are passed on to the running tasks, and no
// further task is started; the pool waits for the running ones to end. Every other signal
// that would end the pool without being a fault (SIGQUIT, SIGUSR1, SIGALRM, ...; not one
// ignored when the pool began) stops it the same way, passed on as SIGTERM. A pool killed
// outright (SIGKILL) leaves no task running: each is sent SIGTERM when the pool's process
// is gone, and what it then writes goes to the pool's own standard output and error.
//
// A start that finds no descriptor or process to spare (EMFILE, ENFILE, EAGAIN) while
// tasks run waits until one of them has ended and tries again; only a start that fails
// with none running is the task's failure.
struct ProcessPlan {
  size_t count = 0;
  unsigned jobs = 1;  // processes at a time, at least 1
  // Runs in the new process, whose standard output and error the pool collects; returns
  // its exit status. The process ends right after it, without running static destructors.
  std::function<int(size_t task)> run;
  // Runs in the pool's own process, in task order, for every task (also those never
  // started, once interrupted).
  std::function<void(size_t task, const ProcessResult& result)> finished;
  // Runs in the pool's own process about every tickInterval while tasks run.
  std::function<void()> tick;
  std::chrono::milliseconds tickInterval{100};
};

// Returns the signal that interrupted the pool, 0 when every task ran.
int RunInProcesses(const ProcessPlan& plan);

// Whether an exit status (128 + the signal) is that of a task ended by one of the signals
// that stop a run (SIGINT, SIGTERM, SIGHUP) rather than by a fault.
bool EndedByStopSignal(int exitStatus);

// The online processors this process may run on (taskset, cgroups' cpusets), at least 1:
// the default number of processes for a batch and of workers for one map.
unsigned UsableProcessors();

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_PROCESS_POOL_H_
