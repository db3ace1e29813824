#ifndef GEOSHIFT_CORE_RUN_STATE_H_
#define GEOSHIFT_CORE_RUN_STATE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error_numbers.h"

namespace geoshift {

// The run-wide record of the run control: where the program is (module and statement),
// whether an error is being handled, and the break request typed at the console.
struct RunState {
  uint16_t statementNumber = 0;
  // Views of constant names (see SetCurrentModule), so a routine saves and restores its
  // caller's module as two words and tells an unchanged module by its address.
  std::string_view mainModule;
  std::string_view currentModule;
  uint16_t exitCode = 0;
  bool errorActive = false;
  int serviceCountdown = 0;
  bool breakEnabled = false;
  bool breakPending = false;
  std::string programName;
  bool running = false;  // a run started by RunProgram is under way
};

// Statement starts between two servicings of the console window.
inline constexpr int kServiceInterval = 10;

// clang before 15 cannot evaluate libstdc++'s std::string default constructor at compile
// time (it rejects the union member the constructor activates), so there the record is
// initialised when the program starts instead; only the fuzz build uses such a clang, and
// nothing reads the record from a static initialiser.
#if defined(__clang__) && __clang_major__ < 15
#define GEOSHIFT_RUN_STATE_CONSTINIT
#else
#define GEOSHIFT_RUN_STATE_CONSTINIT constinit
#endif

namespace run_detail {
// One per process. Constant-initialised, so it is usable before any other static
// initialiser and the statement start can reach it without a function call.
GEOSHIFT_RUN_STATE_CONSTINIT inline RunState theRunState{};
}  // namespace run_detail

inline RunState& TheRunState() { return run_detail::theRunState; }

// Raised errors outside a run (a unit test of one piece) arrive as this exception, so the
// test can check the error number, the location and the statement. Inside a run the error
// ends the run with its report instead. The interruption outside a run arrives as error 98.
struct UnhandledRunError {
  uint16_t error;
  LocationCode location;
  uint16_t statementNumber;
};

// The end of the run reached outside a run (the end statement, a closed window): a unit
// test sees the exit status the run would have ended with.
struct RunEndedOutsideRun {
  int exitStatus;
};

// How a run ended, as the process's exit status.
// See docs/behaviour.md, "The exit status says how the run ended".
enum ExitStatus : int {
  kExitComplete = 0,     // after the end statement
  kExitErrorReport = 1,  // after an error report, or a start-up failure
  kExitInterrupted = 2,  // Ctrl+C, Ctrl+X, or the window closed before the end
};

// The ways a run ends. Each does what its ending shows (a report, the interruption's text)
// and ends the run; none returns.
struct RunEndings {
  void (*reportError)(uint16_t error, LocationCode location);  // the report, then the end
  void (*showInterruption)();                                  // the interruption's text
  void (*endRun)(int exitStatus);                              // the end, without a report
};

// What the run control, which sits above every piece that raises an error or starts a
// statement, lends those pieces for the length of a run: its endings, the exit status a
// closed window ends the run with, and the console's servicing at statement starts. Outside
// a run (a unit test of one piece) none is installed: every ending reaches the caller as an
// exception instead, a closed window ends with kExitInterrupted, and nothing is serviced.
struct RunControlHooks {
  RunEndings endings;
  int (*closedWindowStatus)();
  void (*serviceConsole)();  // returns; at a steady pace of statements, nearly at once
};
void InstallRunControlHooks(const RunControlHooks* hooks);

// Reports a failure. Does not return while a run is under way and no error is already
// being handled; returns (and the caller carries on) when errorActive is set or the
// number is 0.
void RaiseError(uint16_t error, LocationCode location);

// The slow paths of the statement start, out of line so that the common case stays a
// countdown step and a flag test.
void ServiceConsoleAtStatementStart();
void HonourBreakRequest();

// Called before every statement, before its number is set: services the console every
// eleventh call (the 1st, 12th, 23rd, ...) and honours a pending break.
inline void StatementPrologue() {
  RunState& run = TheRunState();
  // Between two servicings the countdown runs from kServiceInterval down to 0; the start
  // that would take it below 0 services the console, which reloads it. Stepping first and
  // testing the sign makes the step and its test one decrement.
  if (--run.serviceCountdown < 0) [[unlikely]]
    ServiceConsoleAtStatementStart();
  if (run.breakPending && run.breakEnabled) [[unlikely]]
    HonourBreakRequest();
}

// The starts of a run of statements that follow one another with nothing between them
// that waits (a point line's: its read, its five values and its print, and the loop's
// step): one countdown step for all of them, at the first. The console is serviced at the
// same pace in statement starts as one start at a time gives (a servicing adds
// kServiceInterval + 1 starts to the countdown, so what a run takes past 0 counts towards
// the next one), but a run longer than that is serviced once, and a break is honoured
// before the run's first statement, at a line boundary. The run's statements set their
// numbers themselves, where a step can raise.
inline void StatementStarts(int starts) {
  RunState& run = TheRunState();
  if ((run.serviceCountdown -= starts) < 0) [[unlikely]]
    ServiceConsoleAtStatementStart();
  if (run.breakPending && run.breakEnabled) [[unlikely]]
    HonourBreakRequest();
}

inline void SetStatementNumber(uint16_t number) { TheRunState().statementNumber = number; }

// The start of a numbered statement: the prologue, then its number.
inline void Statement(uint16_t number) {
  StatementPrologue();
  SetStatementNumber(number);
}

// The break request typed at the console (Ctrl+C); honoured at the next statement start.
void RequestBreak();

// The interruption, at once (Ctrl+C taken by the line editor); does not return.
[[noreturn]] void PerformInterruption();

// The console window was closed: the run ends at once, without a report.
[[noreturn]] void EndRunWindowClosed();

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

#endif  // GEOSHIFT_CORE_RUN_STATE_H_
