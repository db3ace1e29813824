#include "host/signal_ending.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "host/console_signals.h"

namespace geoshift {
namespace {

// How a process that caught the signal, as the console does, and then ended by it went:
// its wait status. It may dump a core as large as it likes, in a folder of its own.
int WaitStatusOfAnEndBy(int signo, const std::filesystem::path& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    rlimit core{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_CORE, &core);
    if (chdir(folder.c_str()) != 0) _exit(100);
    InstallConsoleSignals();
    raise(signo);  // caught: the run would end at its next servicing
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, signo);
    sigprocmask(SIG_BLOCK, &held, nullptr);  // held back somewhere, as a pool holds its own
    EndBySignal(signo);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// The process ends by the signal, whatever its disposition and mask were: SIGINT, SIGTERM,
// SIGHUP and the other signals that stop a run; SIGQUIT and SIGXCPU, whose default action
// dumps a core, without one.
TEST(EndBySignal, EndsTheProcessByTheSignalWithoutACore) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("geoshift-end-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGUSR1, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signo));
    const int status = WaitStatusOfAnEndBy(signo, folder);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signo);
    EXPECT_FALSE(WCOREDUMP(status));
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a core was left";
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace geoshift
