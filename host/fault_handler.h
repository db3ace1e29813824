#ifndef GEOSHIFT_HOST_FAULT_HANDLER_H_
#define GEOSHIFT_HOST_FAULT_HANDLER_H_

#include <signal.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace geoshift {

// The fault report: a fault that nothing else handles (SIGSEGV, SIGBUS, SIGILL, SIGFPE)
// is reported before the process ends. On an alternate stack, so that a stack overflow is
// reported too, and with async-signal-safe calls only: the bytes already buffered for the
// output files are written out (the files are not closed and get no closing 0x1A), the
// terminal is put back, the text "続行不可能なエラーが発生しました <module> [<n>行]" goes to
// standard error, the X... values go into the error record, and the signal's default
// action then ends the process.

// Hooks that other layers register; each must use async-signal-safe calls only.
using FaultHook = void (*)();
// The terminal host: restores the terminal exactly as it was found.
void SetFaultTerminalRestoreHook(FaultHook hook);
// The file channels: writes the bytes buffered for output files with write(2) alone.
void SetFaultOutputFlushHook(FaultHook hook);

struct FaultReportSetup {
  std::string recordPath;                     // the error record's file; empty: no record
  std::string modeText;                       // XMODE, as the record stores it
  std::string versionText;                    // XRTL
  const uint16_t* statementNumber = nullptr;  // read at the moment of the fault
};

// Installs the report for the four signals (and the alternate stack); the texts are made
// ready here, since the handler may not convert or allocate.
void InstallFaultReport(const FaultReportSetup& setup);
// Puts back the handlers and the stack that were there before.
void RemoveFaultReport();

// A fault report in place of the host's. Abstract so that a test can see what a run asks of
// the report without signal handlers put in the test's own process. Each operation is the
// function of the same meaning above.
class FaultReporter {
 public:
  virtual ~FaultReporter() = default;
  virtual void Install(const FaultReportSetup& setup) = 0;
  virtual void Remove() = 0;
  virtual void SetModule(std::string_view cp932Module) = 0;
};

// Installs replacement (nullptr: the host's own report again) and returns the one it
// replaces (nullptr when that was the host's own), so that installing the result restores
// it. InstallFaultReport, RemoveFaultReport and SetFaultModule then go to it.
FaultReporter* ReplaceFaultReporter(FaultReporter* replacement);

// Holds the fault report off while it lives: a fault signal sent meanwhile is reported as
// soon as it ends. For the few steps whose half-done state the report must not see, such
// as bytes already written to a file but not yet taken off the buffer that the report
// writes out (which would put them in the file twice). Keep it to a few calls: a fault of
// the program's own inside it ends the process without a report.
class FaultReportHold {
 public:
  FaultReportHold();
  ~FaultReportHold();
  FaultReportHold(const FaultReportHold&) = delete;
  FaultReportHold& operator=(const FaultReportHold&) = delete;

 private:
  sigset_t previous_;
};

// The module shown and recorded (code page 932); empty shows "(モジュール名不明)".
// Cheap when the name does not change.
void SetFaultModule(std::string_view cp932Module);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_FAULT_HANDLER_H_
