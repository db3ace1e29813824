#ifndef GEOSHIFT_RUN_RUN_CONTROL_H_
#define GEOSHIFT_RUN_RUN_CONTROL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/console_window.h"
#include "run/run_state.h"

namespace geoshift {

// How a run ended, as the process's exit status.
enum ExitStatus : int {
  kExitComplete = 0,     // after the end statement
  kExitErrorReport = 1,  // after an error report, or a start-up failure
  kExitInterrupted = 2,  // Ctrl+C, Ctrl+X, or the window closed before the end
};

using DriverFunction = void (*)();

// Why there is no console window at start-up; chooses the text of the start-up box.
enum class ConsoleFailure {
  kCannotOpen,  // the console host could not be made
  kNoMemory,    // the host exists but the window over it could not be made
};

// Start-up, the driver, the end of the run. Returns the exit status. console may be null
// when no console window could be made: then the start-up box is shown (its text chosen by
// failure) and the driver never runs.
int RunProgram(std::string_view programPath, DriverFunction driver,
               std::unique_ptr<ConsoleWindow> console,
               ConsoleFailure failure = ConsoleFailure::kCannotOpen);

// Modules are named by constants: string literals or other names of static storage. The
// run keeps the view, not a copy, so that the module every routine sets on entry is told
// from the current one by its address alone.
void SetMainModule(std::string_view module);

// A change of the current module (or the same name under another address): out of line,
// as it is rare.
void ChangeCurrentModule(std::string_view module);

// Nearly every call names the module already current, by the same constant.
inline void SetCurrentModule(std::string_view module) {
  const std::string_view current = TheRunState().currentModule;
  if (module.data() == current.data() && module.size() == current.size()) return;
  ChangeCurrentModule(module);
}

// The end statement: ends the run with the code; does not return.
[[noreturn]] void EndStatement(uint16_t exitCode);

// Something that the run does after its conversion failed (it was reported on standard
// error): the run still ends at its end statement, but with exit status 1, not 0.
void NoteFailureBeforeEnd();

// The break request typed at the console (Ctrl+C); honoured at the next statement start.
void RequestBreak();
// The interruption, at once (Ctrl+C taken by the line editor); does not return.
[[noreturn]] void PerformInterruption();
// The console window was closed: the run ends at once, without a report.
[[noreturn]] void EndRunWindowClosed();

// A routine's frame: the caller's statement number and module, restored on leaving. Plain
// values, since the module is a view of a constant name: entering and leaving a routine of
// the caller's own module is a few loads and stores.
struct RoutineFrame {
  uint16_t callerStatement;
  std::string_view callerModule;
};
inline RoutineFrame EnterRoutine() {
  const RunState& run = TheRunState();
  return RoutineFrame{run.statementNumber, run.currentModule};
}
inline void LeaveRoutine(const RoutineFrame& frame) {
  RunState& run = TheRunState();
  run.statementNumber = frame.callerStatement;
  SetCurrentModule(frame.callerModule);
}

}  // namespace geoshift

#endif  // GEOSHIFT_RUN_RUN_CONTROL_H_
