#include "core/run_state.h"

#include <algorithm>
#include <exception>

#include "core/float_status.h"
#include "host/fault_handler.h"

namespace geoshift {
namespace {

// The run control's hooks while a run is under way; null outside a run.
const RunControlHooks* installedHooks = nullptr;

// A pointer to a function cannot say that the function never returns, so the installed
// endings are called through End, which says it for them: should one return all the same,
// the process must not carry on as if the ending had not happened.
template <typename... Arguments>
[[noreturn]] void End(void (*ending)(Arguments...), Arguments... arguments) {
  ending(arguments...);
  std::terminate();
}

[[noreturn]] void EndWithReport(uint16_t error, LocationCode location) {
  End(installedHooks->endings.reportError, error, location);
}
[[noreturn]] void EndWithInterruption() { End(installedHooks->endings.showInterruption); }

// What a closed window ends the run with when no run control says otherwise.
int ClosedWindowStatus() {
  return installedHooks != nullptr ? installedHooks->closedWindowStatus() : int{kExitInterrupted};
}

[[noreturn]] void EndRun(int exitStatus) {
  RunState& run = TheRunState();
  if (!run.running || installedHooks == nullptr) throw RunEndedOutsideRun{exitStatus};
  End(installedHooks->endings.endRun, exitStatus);
}

}  // namespace

void InstallRunControlHooks(const RunControlHooks* hooks) { installedHooks = hooks; }

void RaiseError(uint16_t error, LocationCode location) {
  RunState& run = TheRunState();
  // Whatever the failed operation left in the float unit must not leak into what follows,
  // even when the error itself is ignored.
  SetWorkingFloatMode();
  if (run.errorActive || error == 0) return;
  if (!run.running || installedHooks == nullptr)
    throw UnhandledRunError{error, location, run.statementNumber};
  // From here on a second failure (in the report, at the end) is ignored.
  run.errorActive = true;
  if (error == kInterruption) EndWithInterruption();
  EndWithReport(error, location);
}

void ServiceConsoleAtStatementStart() {
  // What a run of starts took past 0 counts towards the next servicing (StatementStarts);
  // after a single start the countdown stands at kServiceInterval again. A run longer than
  // the interval is serviced once and the countdown starts from 0: it never drifts below 0
  // however many such runs follow.
  int& countdown = TheRunState().serviceCountdown;
  countdown = std::max(countdown + kServiceInterval + 1, 0);
  // Outside a run there is no window to look after.
  if (installedHooks != nullptr) [[likely]]
    installedHooks->serviceConsole();
}

void HonourBreakRequest() {
  TheRunState().breakPending = false;
  PerformInterruption();
}

void RequestBreak() { TheRunState().breakPending = true; }

void PerformInterruption() {
  RunState& run = TheRunState();
  if (!run.running || installedHooks == nullptr)
    throw UnhandledRunError{kInterruption, 0, run.statementNumber};
  // Already reporting or ending: that ending stands.
  if (run.errorActive) EndRun(ClosedWindowStatus());
  EndWithInterruption();
}

void EndRunWindowClosed() { EndRun(ClosedWindowStatus()); }

void SetMainModule(std::string_view module) { TheRunState().mainModule = module; }

// The same name under another address keeps the current view, so the fault report is told
// only of a real change; its copy only ever changes here, so it is current too.
void ChangeCurrentModule(std::string_view module) {
  std::string_view& current = TheRunState().currentModule;
  if (current == module) return;
  current = module;
  SetFaultModule(module);
}

}  // namespace geoshift
