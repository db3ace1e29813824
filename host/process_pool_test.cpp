#include "host/process_pool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/shared_memory.h"
#include "host/standard_streams.h"
#include "host/subprocess.h"

namespace geoshift {
namespace {

// Later tasks end first, yet every result comes back in task order, with the task's own
// status and streams, and no more tasks run at once than asked.
TEST(RunInProcesses, HandsBackResultsInTaskOrderAndKeepsToTheJobs) {
  for (unsigned jobs : {1u, 3u, 8u}) {
    SCOPED_TRACE(jobs);
    constexpr size_t kTasks = 8;
    SharedCounters counters(2);  // running now, most running at once
    std::vector<size_t> order;
    std::vector<ProcessResult> results;
    ProcessPlan plan;
    plan.count = kTasks;
    plan.jobs = jobs;
    plan.run = [&](size_t task) {
      const uint64_t now = counters.At(0)->fetch_add(1) + 1;
      uint64_t most = counters.At(1)->load();
      while (now > most && !counters.At(1)->compare_exchange_weak(most, now)) {
      }
      usleep(static_cast<useconds_t>((kTasks - task) * 3000));
      const std::string out = "out " + std::to_string(task) + "\n";
      const std::string err = "err " + std::to_string(task) + "\n";
      [[maybe_unused]] ssize_t n = write(1, out.data(), out.size());
      n = write(2, err.data(), err.size());
      counters.At(0)->fetch_sub(1);
      return static_cast<int>(task % 3);
    };
    plan.finished = [&](size_t task, const ProcessResult& result) {
      order.push_back(task);
      results.push_back(result);
    };
    EXPECT_EQ(RunInProcesses(plan), 0);
    ASSERT_EQ(order.size(), kTasks);
    for (size_t i = 0; i < kTasks; ++i) {
      EXPECT_EQ(order[i], i);
      EXPECT_EQ(results[i].exitStatus, static_cast<int>(i % 3));
      EXPECT_EQ(results[i].out, "out " + std::to_string(i) + "\n");
      EXPECT_EQ(results[i].err, "err " + std::to_string(i) + "\n");
    }
    EXPECT_LE(counters.At(1)->load(), jobs);
    EXPECT_GE(counters.At(1)->load(), 1u);
  }
}

// A plan of `count` tasks, two at a time, each counting itself started and then waiting
// for a signal to end it; their exit statuses gathered as they end.
ProcessPlan TasksThatWaitForASignal(size_t count, SharedCounters& started,
                                    std::vector<int>& statuses) {
  ProcessPlan plan;
  plan.count = count;
  plan.jobs = 2;
  plan.run = [&started](size_t) {
    started.At(0)->fetch_add(1);
    pause();  // until a signal ends the task
    return 0;
  };
  plan.finished = [&statuses](size_t, const ProcessResult& result) {
    statuses.push_back(result.exitStatus);
  };
  plan.tickInterval = std::chrono::milliseconds(5);
  return plan;
}

// A signal to the pool goes on to the running tasks, and the tasks not yet started are
// handed back as never started.
TEST(RunInProcesses, ASignalStopsTheRunningTasksAndStartsNoMore) {
  SharedCounters started(1);
  std::vector<int> statuses;
  ProcessPlan plan = TasksThatWaitForASignal(6, started, statuses);
  plan.tick = [&] {
    if (started.At(0)->load() == 2) kill(getpid(), SIGTERM);
  };
  EXPECT_EQ(RunInProcesses(plan), SIGTERM);
  EXPECT_EQ(statuses, (std::vector<int>{128 + SIGTERM, 128 + SIGTERM, -1, -1, -1, -1}));
}

// Every other signal that would end the pool without being a fault stops it as SIGTERM
// does, and reaches the tasks as SIGTERM.
TEST(RunInProcesses, EveryDeadlySignalStopsTheRunningTasksAndStartsNoMore) {
  for (int signal : {SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signal));
    SharedCounters started(1);
    std::vector<int> statuses;
    ProcessPlan plan = TasksThatWaitForASignal(5, started, statuses);
    bool sent = false;
    plan.tick = [&] {
      if (!sent && started.At(0)->load() == 2) {
        sent = true;
        kill(getpid(), signal);  // its default action would end this test program
      }
    };
    EXPECT_EQ(RunInProcesses(plan), signal);
    EXPECT_EQ(statuses, (std::vector<int>{128 + SIGTERM, 128 + SIGTERM, -1, -1, -1}));
  }
}

// This process's limit of open descriptors, lowered so that exactly `spare` more can be
// opened, for as long as it lives. The holes below the highest open one are filled first.
class SpareDescriptors {
 public:
  explicit SpareDescriptors(int spare) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = -1;
    for (int fd = 0; fd < 4096; ++fd) {
      if (fcntl(fd, F_GETFD) != -1) highest = fd;
    }
    for (int fd = 0; fd < highest; ++fd) {
      if (fcntl(fd, F_GETFD) == -1) fillers_.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(highest + 1 + spare);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~SpareDescriptors() {
    setrlimit(RLIMIT_NOFILE, &saved_);
    for (int fd : fillers_) close(fd);
  }
  SpareDescriptors(const SpareDescriptors&) = delete;
  SpareDescriptors& operator=(const SpareDescriptors&) = delete;

 private:
  rlimit saved_{};
  std::vector<int> fillers_;
};

// Descriptors for the pool's wake pipe and two tasks' streams, and eight jobs: each start
// that finds none to spare waits for a running task to end, and every task runs.
TEST(RunInProcesses, AStartShortOfDescriptorsWaitsForARunningTaskToEnd) {
  constexpr size_t kTasks = 8;
  std::vector<ProcessResult> results;
  ProcessPlan plan;
  plan.count = kTasks;
  plan.jobs = 8;
  plan.run = [&](size_t task) {
    const std::string out = "out " + std::to_string(task) + "\n";
    [[maybe_unused]] ssize_t n = write(1, out.data(), out.size());
    return static_cast<int>(task % 3);
  };
  plan.finished = [&](size_t, const ProcessResult& result) { results.push_back(result); };
  {
    SpareDescriptors spare(2 + 2 * 2);
    EXPECT_EQ(RunInProcesses(plan), 0);
  }
  ASSERT_EQ(results.size(), kTasks);
  for (size_t i = 0; i < kTasks; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i].startFailure, "");
    EXPECT_EQ(results[i].exitStatus, static_cast<int>(i % 3));
    EXPECT_EQ(results[i].out, "out " + std::to_string(i) + "\n");
  }
}

// With no descriptor to spare and no task running to give one back, each start fails, and
// that task alone says why.
TEST(RunInProcesses, AStartThatFailsWithNoTaskRunningIsThatTasksFailure) {
  std::vector<ProcessResult> results;
  ProcessPlan plan;
  plan.count = 3;
  plan.jobs = 2;
  plan.run = [](size_t) { return 0; };
  plan.finished = [&](size_t, const ProcessResult& result) { results.push_back(result); };
  {
    SpareDescriptors spare(0);
    EXPECT_EQ(RunInProcesses(plan), 0);
  }
  ASSERT_EQ(results.size(), 3u);
  for (const ProcessResult& result : results) {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.startFailure, std::strerror(EMFILE));
    EXPECT_EQ(result.out + result.err, "");
  }
}

namespace {

volatile sig_atomic_t taskStopped = 0;
void OnTaskStop(int) { taskStopped = 1; }

// Waits for the process (a child of this one) to end, at most the generous deadline;
// its exit status, -1 when it did not end.
int WaitForEnd(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

}  // namespace

// A pool killed outright: its tasks are sent SIGTERM, and what they say afterwards reaches
// the pool's own standard error. This process takes in the orphaned tasks to see them end.
TEST(RunInProcesses, TheTasksOfAKilledPoolStopAndSpeakOnThePoolsStreams) {
  SharedCounters shared(3);  // tasks ready, and their process ids
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  SubprocessSet set;
  const SubprocessSet::Started pool = set.Start(ChildSetup{}, 0);
  if (pool.inChild) {
    dup2(pool.pipe, STDERR_FILENO);
    ProcessPlan plan;
    plan.count = 2;
    plan.jobs = 2;
    plan.run = [&](size_t task) {
      sigset_t term;
      sigset_t waiting;
      sigemptyset(&term);
      sigaddset(&term, SIGTERM);
      sigprocmask(SIG_BLOCK, &term, &waiting);
      sigdelset(&waiting, SIGTERM);
      signal(SIGTERM, OnTaskStop);
      shared.At(1 + task)->store(static_cast<uint64_t>(getpid()));
      shared.At(0)->fetch_add(1);
      while (taskStopped == 0) sigsuspend(&waiting);
      WriteStandardError("task " + std::to_string(task) + " stopped\n");
      return 7;
    };
    RunInProcesses(plan);
    _exit(0);
  }
  ASSERT_NE(pool.process, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (shared.At(0)->load() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(shared.At(0)->load(), 2u);
  pool.process->KillAndFinish();
  int ignored = 0;
  for (size_t task = 0; task < 2; ++task) {
    const auto pid = static_cast<pid_t>(shared.At(1 + task)->load());
    const int status = WaitForEnd(pid);
    EXPECT_EQ(status, 7) << "task " << task;
    if (status < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &ignored, 0);
    }
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  std::string said;
  char buffer[256];
  for (PipeRead got; !(got = pool.process->ReadSome(buffer, ReadWait::kUntilSome)).ended;) {
    said.append(buffer, got.bytes);
  }
  EXPECT_TRUE(said == "task 0 stopped\ntask 1 stopped\n" ||
              said == "task 1 stopped\ntask 0 stopped\n")
      << said;
}

TEST(UsableProcessors, IsAtLeastOne) { EXPECT_GE(UsableProcessors(), 1u); }

}  // namespace
}  // namespace geoshift
