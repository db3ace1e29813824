#include "host/signal_ending.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "host/terminal_restore.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GEOSHIFT_LEAK_CHECK_AT_END 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GEOSHIFT_LEAK_CHECK_AT_END 1
#endif
#ifdef GEOSHIFT_LEAK_CHECK_AT_END
#include <sanitizer/lsan_interface.h>
#endif

namespace geoshift {

namespace {

// A process that dumps no core, whatever its limits and the system's core pattern say.
void DumpNoCore() {
  rlimit core{};
  if (getrlimit(RLIMIT_CORE, &core) == 0) {
    core.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &core);
  }
  // A core pattern that pipes to a program takes no notice of the limit.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace

// See docs/behaviour.md, "An interruption ends the process by its signal".
void EndBySignal(int signo) {
#ifdef GEOSHIFT_LEAK_CHECK_AT_END
  // A signal's end skips the exit's handlers, where the sanitizer looks for leaks.
  __lsan_do_leak_check();
#endif
  RestoreTerminalAfterFault();
  DumpNoCore();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
  // A signal whose default action does not end the process (none that stops a run) leaves
  // the status a shell gives for it.
  _exit(128 + signo);
}

}  // namespace geoshift
