#include "run/console_service.h"

#include <cstdint>

#include "console/console_window.h"
#include "files/channels.h"
#include "host/clock.h"
#include "run/run_control.h"
#include "run/run_state.h"

namespace geoshift {
namespace {

// Servicing comes every eleventh statement: the clock behind the flush is read at most every
// 64th servicing while they come quickly, and at every one while they come slowly.
constexpr int kServicingsPerFlushCheck = 64;

// Constant-initialised: servicing reaches it without a guard.
constinit IntervalGate flushGate(kFlushIntervalNanoseconds, kServicingsPerFlushCheck);

}  // namespace

void StartFlushClock() { flushGate.Restart(); }

void ServiceConsoleAtStatementStart() {
  RunState& run = TheRunState();
  run.serviceCountdown = kServiceInterval;
  // Outside a run (a unit test of one piece) there is no window to look after.
  if (!run.running) return;
  ConsoleWindow* console = CurrentConsole();
  if (console != nullptr && !console->Service()) EndRunWindowClosed();
  if (flushGate.Due()) FlushOutputChannels();
}

void HonourBreakRequest() {
  TheRunState().breakPending = false;
  PerformInterruption();
}

}  // namespace geoshift
