#include "run/run_control.h"

#include <exception>
#include <new>

#include "consolehost/error_box.h"
#include "core/error_record.h"
#include "core/float_status.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "host/fault_handler.h"
#include "host/settings_store.h"
#include "host/terminal_restore.h"
#include "run/console_service.h"
#include "run/error_report.h"
#include "run/run_end.h"

namespace geoshift {
namespace {

// C++ exceptions that escape the driver: the library ran out of memory, or failed in a
// way nothing else names. They become reports like any other failure instead of an abort
// that would leave the terminal in raw mode.
constexpr LocationCode kEscapedOutOfMemory = MakeLocation(0xE1, 1);
constexpr LocationCode kEscapedFailure = MakeLocation(0xE1, 2);

// "ウィンドウをオープンできません" and "メモリが足りません", the start-up boxes.
constexpr std::string_view kCannotOpenWindow =
    "\x83\x45\x83\x42\x83\x93\x83h\x83\x45\x82\xf0\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab"
    "\x82\xdc\x82\xb9\x82\xf1";
constexpr std::string_view kNotEnoughMemory =
    "\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

// The file name without its folder and without its last extension.
std::string ProgramNameOf(std::string_view path) {
  std::string_view name = path.substr(path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

void InstallRunFaultReport(RunState& run) {
  FaultReportSetup setup;
  setup.recordPath = SettingsFilePath(kErrorRecordFile);
  setup.modeText = RecordText(kRecordModeCp932);
  setup.versionText = std::string(kRuntimeVersion);
  setup.statementNumber = &run.statementNumber;
  SetFaultTerminalRestoreHook(RestoreTerminalAfterFault);
  SetFaultOutputFlushHook(FlushOutputChannelsAfterFault);
  InstallFaultReport(setup);
  SetFaultModule(run.currentModule);
}

// The driver, and a report for an exception that escapes it. Ends by unwinding.
// See docs/behaviour.md, "A library failure is a report".
[[noreturn]] void RunDriver(DriverFunction driver) {
  try {
    driver();
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfMemory, kEscapedOutOfMemory);
  } catch (const std::exception&) {
    RaiseError(kInternalFailure, kEscapedFailure);
  }
  // A driver that returns has run off its end: the end statement, implicitly. (A raised
  // error above only gets here when an error was already being handled.)
  RunState& run = TheRunState();
  EndTheRun(run.errorActive ? int{kExitErrorReport} : int{run.exitCode});
}

// What this run control lends the pieces below (see RunControlHooks).
[[noreturn]] void EndRunWithStatus(int exitStatus) { EndTheRun(exitStatus); }

constexpr RunControlHooks kRunControlHooks{
    .endings = {.reportError = ReportError,
                .showInterruption = ShowInterruption,
                .endRun = EndRunWithStatus},
    .closedWindowStatus = ClosedWindowStatus,
    .serviceConsole = ServiceConsoleForRun,
};

}  // namespace

int RunProgram(std::string_view programPath, DriverFunction driver,
               std::unique_ptr<ConsoleWindow> console, ConsoleFailure failure) {
  RunState& run = TheRunState();
  run = RunState{};
  ResetRunEnd();
  run.programName = ProgramNameOf(programPath);
  run.serviceCountdown = 0;
  run.breakEnabled = true;
  if (console == nullptr) {
    ShowBoxWithoutConsole(run.programName + ".EXE", failure == ConsoleFailure::kNoMemory
                                                        ? kNotEnoughMemory
                                                        : kCannotOpenWindow);
    run = RunState{};
    return kExitErrorReport;
  }
  InstallRunFaultReport(run);
  SetWorkingFloatMode();
  StartFlushClock();
  SetCurrentConsole(console.get());
  InstallRunControlHooks(&kRunControlHooks);
  run.running = true;

  int status = kExitComplete;
  try {
    RunDriver(driver);
  } catch (const RunEnded& end) {
    status = end.exitStatus;
  }
  InstallRunControlHooks(nullptr);
  RemoveFaultReport();
  SetCurrentConsole(nullptr);
  console.reset();
  // The state of this run is gone; a later run (or test) starts from a clean one.
  run = RunState{};
  SetFaultModule("");
  return status;
}

void EndStatement(uint16_t exitCode) {
  TheRunState().exitCode = exitCode;
  EndTheRun(exitCode);
}

}  // namespace geoshift
