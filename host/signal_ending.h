#ifndef GEOSHIFT_HOST_SIGNAL_ENDING_H_
#define GEOSHIFT_HOST_SIGNAL_ENDING_H_

namespace geoshift {

// How this process ends once its work is over: with an exit status, or by the signal that
// stopped the work.
struct ProcessEnding {
  int exitStatus = 0;
  int signal = 0;  // 0: none, the process exits with exitStatus
};

// Ends this process by the signal, as the signal's default action would have ended it had
// the program not caught it: the parent sees it ended by that signal (128 + the number in a
// shell), so a shell loop or make that ran the program stops as it does for any program the
// signal ends. For a program that caught the signal, settled its files and wrote what it had
// to say. The terminal is put back first (where a terminal host left it otherwise), then the
// signal's default disposition, unblocked, raised. No core is dumped, even for a signal
// whose default action dumps one (SIGQUIT, SIGXCPU): the program ended in good order and a
// core would show nothing. Under the leak sanitizer the leak check the exit would have made
// comes first, so a leak is still found.
[[noreturn]] void EndBySignal(int signo);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_SIGNAL_ENDING_H_
