#include "run/console_service.h"

#include <cstdint>

#include "console/console_window.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "host/clock.h"
#include "host/console_signals.h"
#include "run/run_control.h"

namespace geoshift {
namespace {

// Constant-initialised: servicing reaches it without a guard. Its sampler decides when a
// servicing reads the clock; each reading also looks at the console in full.
constinit IntervalGate flushGate(kFlushIntervalNanoseconds, kMaxQuietServicings);

// Something besides the clock wants the console looked at.
inline bool ServicingWanted() { return ConsoleWantsEveryServicing() || AnyConsoleSignal(); }

// The servicing that looks: the console's events, then the timed flush when the clock was
// read. Out of line, so the quiet case does not set up its frame.
[[gnu::noinline]] void ServiceConsoleInFull(bool clockRead, int64_t now) {
  // Outside a run (a unit test of one piece) there is no window to look after.
  if (!TheRunState().running) return;
  ConsoleWindow* console = CurrentConsole();
  if (console != nullptr && !console->Service()) EndRunWindowClosed();
  if (clockRead && flushGate.PassedAt(now)) FlushOutputChannels();
}

}  // namespace

// The restarted clock is read at the first servicing: it looks at the console, whatever
// pace came before.
void StartFlushClock() { flushGate.Restart(); }

// The quiet case, nearly every call of a long conversion: a countdown step of the clock's
// sampler, one flag and the signal word.
void ServiceConsoleForRun() {
  int64_t now = 0;
  const bool clockRead = flushGate.Sample(now);
  if (!clockRead && !ServicingWanted()) [[likely]]
    return;
  ServiceConsoleInFull(clockRead, now);
}

}  // namespace geoshift
