#ifndef GEOSHIFT_RUN_CONSOLE_SERVICE_H_
#define GEOSHIFT_RUN_CONSOLE_SERVICE_H_

#include <cstdint>

namespace geoshift {

// The servicing at statement starts (see StatementPrologue in run/run_state.h) also empties
// the output channels' buffers into their files, at most every 0.2 s: a long conversion
// makes few system calls, and a file never lags far behind what was printed.
inline constexpr long long kFlushIntervalNanoseconds = 200'000'000;

// A long conversion services the console millions of times a second, and nearly every
// servicing would find nothing to do. A console whose news can come only from a console
// signal, from being written to, or from time passing (the hosted console over the stream
// or terminal host) is therefore looked at in full only when one of those happened: a
// signal has arrived, it was written to since the last servicing, or the servicing clock
// was read (at most every kMaxQuietServicings servicings, and at every one while they come
// slowly, so about every millisecond at most). Any other console is looked at every time.
inline constexpr int kMaxQuietServicings = 512;

namespace servicing_detail {
enum WantBit : uint8_t {
  kEveryServicing = 1,  // the current console cannot tell when it has news
  kConsoleNews = 2,     // the console was written to since the last full servicing
};
// Constant-initialised: the quiet servicing reads it without a guard.
inline constinit uint8_t wanted = 0;
}  // namespace servicing_detail

// The console was handed something (text written): the next servicing looks at it in full,
// so what was written is shown, and a host that failed meanwhile is seen, at once.
inline void NoteConsoleNews() { servicing_detail::wanted |= servicing_detail::kConsoleNews; }

// Whether the current console must be looked at in every servicing (SetCurrentConsole).
void ServiceConsoleEveryTime(bool everyTime);

// Starts the flush interval afresh (at the start of a run).
void StartFlushClock();

}  // namespace geoshift

#endif  // GEOSHIFT_RUN_CONSOLE_SERVICE_H_
