#include "host/process_pool.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A signal to the pool goes on to the running tasks, and the tasks not yet started are
// handed back as never started.
TEST(RunInProcesses, ASignalStopsTheRunningTasksAndStartsNoMore) {
  SharedCounters started(1);
  std::vector<int> statuses;
  ProcessPlan plan;
  plan.count = 6;
  plan.jobs = 2;
  plan.run = [&](size_t) {
    started.At(0)->fetch_add(1);
    pause();  // until a signal ends the task
    return 0;
  };
  plan.finished = [&](size_t, const ProcessResult& result) {
    statuses.push_back(result.exitStatus);
  };
  plan.tickInterval = std::chrono::milliseconds(5);
  plan.tick = [&] {
    if (started.At(0)->load() == 2) kill(getpid(), SIGTERM);
  };
  EXPECT_EQ(RunInProcesses(plan), SIGTERM);
  EXPECT_EQ(statuses, (std::vector<int>{128 + SIGTERM, 128 + SIGTERM, -1, -1, -1, -1}));
}

TEST(UsableProcessors, IsAtLeastOne) { EXPECT_GE(UsableProcessors(), 1u); }

}  // namespace
}  // namespace geoshift
