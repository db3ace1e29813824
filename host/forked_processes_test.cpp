#include "host/forked_processes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace geoshift {
namespace {

// Whether the process is gone or only waiting to be reaped by whoever adopted it.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// Waits for a process it cannot reap, with a deadline that matters only when it never ends.
bool EndsWithin(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!Ended(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A process forked in a group of its own forks one more by a bare fork, which sets no death
// signal and stops itself at once, as a chunk process stopped from outside before it set its
// own would be. Ending the first ends that one too; in its parent's group it would live on,
// stopped, under whoever adopted it.
TEST(ForkWithPipe, EndingAProcessOfItsOwnGroupEndsEverythingItForked) {
  const ForkedProcess forker = ForkWithPipe(ProcessGroup::kOwn);
  ASSERT_GE(forker.pid, 0);
  if (forker.pid == 0) {
    const pid_t bare = fork();
    if (bare == 0) {
      raise(SIGSTOP);
      for (;;) pause();
    }
    const ssize_t sent = write(forker.fd, &bare, sizeof bare);
    EndProcessNow(sent == sizeof bare ? 0 : 1);
  }
  pid_t bare = -1;
  ASSERT_EQ(ReadSomeFrom(forker.fd, reinterpret_cast<char*>(&bare), sizeof bare), sizeof bare);
  CloseDescriptor(forker.fd);
  ASSERT_GT(bare, 0);
  EXPECT_EQ(getpgid(bare), forker.pid) << "the bare fork joins its parent's group";
  ReapProcess(forker.pid, true);
  const bool ended = EndsWithin(bare, std::chrono::seconds(30));
  if (!ended) kill(bare, SIGKILL);
  EXPECT_TRUE(ended) << "the process the forker forked is left";
}

}  // namespace
}  // namespace geoshift
