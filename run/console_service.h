#ifndef GEOSHIFT_RUN_CONSOLE_SERVICE_H_
#define GEOSHIFT_RUN_CONSOLE_SERVICE_H_

namespace geoshift {

// The servicing at statement starts (see StatementPrologue in run/run_state.h) also empties
// the output channels' buffers into their files, at most every 0.2 s: a long conversion
// makes few system calls, and a file never lags far behind what was printed.
inline constexpr long long kFlushIntervalNanoseconds = 200'000'000;

// Starts the flush interval afresh (at the start of a run).
void StartFlushClock();

}  // namespace geoshift

#endif  // GEOSHIFT_RUN_CONSOLE_SERVICE_H_
