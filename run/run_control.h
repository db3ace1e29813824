#ifndef GEOSHIFT_RUN_RUN_CONTROL_H_
#define GEOSHIFT_RUN_RUN_CONTROL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/console_window.h"
#include "core/run_state.h"

namespace geoshift {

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

// The signal that stopped the run RunProgram last returned from, 0 when none did: the first
// of SIGINT (the terminal's Ctrl+C key counts as it), SIGHUP, SIGTERM and the other closing
// signals to arrive in a run that ended interrupted (kExitInterrupted). The process is to end
// by it (EndBySignal), so that a shell loop or make that runs it stops.
int SignalThatStoppedTheRun();

// The end statement: ends the run with the code; does not return.
[[noreturn]] void EndStatement(uint16_t exitCode);

// Something that the run does after its conversion failed (it was reported on standard
// error): the run still ends at its end statement, but with exit status 1, not 0.
void NoteFailureBeforeEnd();

}  // namespace geoshift

#endif  // GEOSHIFT_RUN_RUN_CONTROL_H_
