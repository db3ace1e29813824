#ifndef GEOSHIFT_HOST_CONSOLE_SIGNALS_H_
#define GEOSHIFT_HOST_CONSOLE_SIGNALS_H_

#include <atomic>

namespace geoshift {

// The signals that reach the console: SIGINT is the break request (Ctrl+C where the
// terminal turns it into a signal), SIGHUP, SIGTERM and every other signal that would end
// the process without being a fault (SIGQUIT, SIGUSR1, SIGALRM, the real-time signals, ...;
// those ignored at start stay ignored) are the window being closed, and SIGWINCH is a new
// terminal size. The handlers only set flags and write one byte to a
// pipe, so that a host waiting in poll() wakes at once and no signal is lost between a
// flag test and the wait. SIGPIPE is ignored meanwhile: a reader that went away shows as
// a write error, which the host treats as the window being closed, instead of killing the
// process with its unwritten output.

// Installs the handlers and clears the flags; remembers the dispositions they replace.
void InstallConsoleSignals();
// Whether the signal is one of those that close the window (SIGHUP, SIGTERM and the other
// deadly ones that report no fault), whatever its disposition now.
bool IsClosingSignal(int signo);
// Puts the remembered dispositions back.
void RestoreConsoleSignals();

// Keeps the handlers in place until the release: installs them unless a host has (then its
// flags are kept), a host's own installing then clears no flag (a stop that came before its
// run stops the run), and its restoring leaves them in place, so that a stop that comes
// before the run or after its console has closed is noted rather than ending the process
// by the signal's default action with its work half done (a map half kept in a staging
// folder, output files not yet cut back and closed). Holds nest; the last release puts the
// remembered dispositions back, and the flags stay readable.
// See docs/behaviour.md, "A stopped filter leaves nothing behind", and "A stop signal while
// a run ends waits for its files".
void HoldConsoleSignals();
void ReleaseConsoleSignals();

// Readable after any of the signals; DrainConsoleWake() empties it.
int ConsoleWakeFd();
void DrainConsoleWake();

namespace console_signals_detail {
// One bit a kind of signal, set by the handler and cleared when taken. One word, so that
// "has anything arrived" is one load; lock-free, so the handler may change it.
enum SignalBit : unsigned { kInterruptBit = 1, kCloseBit = 2, kResizeBit = 4, kHostNoteBit = 8 };
inline constinit std::atomic<unsigned> arrived{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
// The first signal that stopped the run (SIGINT or a closing one), 0 before any: set once by
// the handler, so lock-free too.
inline constinit std::atomic<int> firstStop{0};
static_assert(std::atomic<int>::is_always_lock_free);
}  // namespace console_signals_detail

// SIGINT arrived since the last call.
bool TakeInterruptSignal();
// Whether any of the signals below has arrived and not been taken (a closing one stays): one
// test for the servicing points of a conversion, where none has, nearly always. Inline, as
// every statement start that services the console asks it.
inline bool AnyConsoleSignal() {
  return console_signals_detail::arrived.load(std::memory_order_relaxed) != 0;
}
// A closing signal (SIGHUP, SIGTERM, ...) arrived since the handlers were installed.
bool CloseSignalled();
// A break (SIGINT) not yet taken, or a closing signal, is waiting: the run is to stop. Takes
// nothing, for a wait elsewhere that must not hold the stop up.
bool StopSignalled();
// SIGWINCH arrived since the last call.
bool TakeResizeSignal();

// The first signal of those that stop the run (SIGINT, SIGHUP, SIGTERM and the other closing
// ones) that arrived since the handlers were installed, taken or not; 0 when none has. A run
// that this signal stopped ends the process by it once its files are settled.
int FirstStopSignal();
// The Ctrl+C key typed at a terminal whose modes keep the terminal from making it SIGINT (the
// terminal host's raw mode): it stops the run as SIGINT would, so it counts as SIGINT there
// unless a stop signal came first.
void NoteCtrlCKeyAsSigint();

// A host's own note, rung like a signal: something it learnt outside a poll (the console's
// reader gone while output was written) that the next servicing must look at. The host's
// next poll takes it.
void NoteHostNews();
bool TakeHostNews();

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_CONSOLE_SIGNALS_H_
