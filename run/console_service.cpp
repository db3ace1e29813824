#include "run/console_service.h"

#include <cstdint>

#include "console/console_window.h"
#include "files/channels.h"
#include "host/clock.h"
#include "run/run_control.h"
#include "run/run_state.h"

namespace geoshift {
namespace {

int64_t lastFlush = 0;

}  // namespace

void StartFlushClock() { lastFlush = MonotonicNanoseconds(); }

void ServiceConsoleAtStatementStart() {
  RunState& run = TheRunState();
  run.serviceCountdown = kServiceInterval;
  // Outside a run (a unit test of one piece) there is no window to look after.
  if (!run.running) return;
  ConsoleWindow* console = CurrentConsole();
  if (console != nullptr && !console->Service()) EndRunWindowClosed();
  int64_t now = MonotonicNanoseconds();
  if (now - lastFlush >= kFlushIntervalNanoseconds) {
    lastFlush = now;
    FlushOutputChannels();
  }
}

void HonourBreakRequest() {
  TheRunState().breakPending = false;
  PerformInterruption();
}

}  // namespace geoshift
