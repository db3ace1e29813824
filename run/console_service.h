#ifndef GEOSHIFT_RUN_CONSOLE_SERVICE_H_
#define GEOSHIFT_RUN_CONSOLE_SERVICE_H_

namespace geoshift {

// The servicing at statement starts (see StatementPrologue in core/run_state.h) also empties
// the output channels' buffers into their files, at most every 0.2 s: a long conversion
// makes few system calls, and a file never lags far behind what was printed.
// See docs/behaviour.md, "Output is written in blocks".
inline constexpr long long kFlushIntervalNanoseconds = 200'000'000;

// A long conversion services the console millions of times a second, and nearly every
// servicing would find nothing to do. A console whose news can come only from a console
// signal (host/console_signals.h) or from time passing (the hosted console over the stream
// or terminal host) is therefore looked at in full only when a signal has arrived or the
// servicing clock is read: at most every kMaxQuietServicings servicings, and at every one
// while they come slowly, so about every millisecond at most. What was written to the
// console is shown from then on (the terminal paints at most every 40 ms anyway). Any
// other console is looked at every time.
inline constexpr int kMaxQuietServicings = 256;

// Starts the flush interval afresh (at the start of a run).
void StartFlushClock();

// The servicing at a statement start while a run is under way (see RunControlHooks).
void ServiceConsoleForRun();

}  // namespace geoshift

#endif  // GEOSHIFT_RUN_CONSOLE_SERVICE_H_
