#include "run/run_end.h"

#include "console/console_window.h"
#include "consolehost/held_notes.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "host/console_signals.h"
#include "run/error_report.h"
#include "run/run_control.h"

namespace geoshift {
namespace {

bool ending = false;
int endingStatus = kExitComplete;
bool reportUnderWay = false;
bool failedBeforeEnd = false;
int stopSignal = 0;

}  // namespace

void ResetRunEnd() {
  ending = false;
  endingStatus = kExitComplete;
  reportUnderWay = false;
  failedBeforeEnd = false;
  stopSignal = 0;
  ResetReportedFile();
}

void NoteFailureBeforeEnd() { failedBeforeEnd = true; }

void NoteReportUnderWay() { reportUnderWay = true; }

int ClosedWindowStatus() { return reportUnderWay ? kExitErrorReport : kExitInterrupted; }

int SignalThatStoppedTheRun() { return stopSignal; }

void EndTheRun(int exitStatus) {
  RunState& run = TheRunState();
  if (!run.running) throw RunEndedOutsideRun{exitStatus};
  // Something called during the end tried to end the run again: the first ending holds.
  if (ending) throw RunEnded{endingStatus};
  if (exitStatus == kExitComplete && failedBeforeEnd) exitStatus = kExitErrorReport;
  ending = true;
  endingStatus = exitStatus;
  // An interruption or a closed window that a signal (or the terminal's Ctrl+C key) brought
  // about; an error report keeps its own status whatever cut its key wait short.
  // See docs/behaviour.md, "An interruption ends the process by its signal".
  if (exitStatus == kExitInterrupted) stopSignal = FirstStopSignal();
  const int stopBeforeTheEnd = FirstStopSignal();
  // The console's signal handlers stay until the files are settled and the notes written: a
  // stop signal now (a second Ctrl+C, the one a batch passes on after the terminal's own) is
  // noted rather than ending the process with its output cut anywhere and its line unsaid.
  // See docs/behaviour.md, "A stop signal while a run ends waits for its files".
  HoldConsoleSignals();
  // Failures from here on are ignored: the run is over whatever they are.
  run.errorActive = true;
  if (ConsoleWindow* console = CurrentConsole()) {
    console->Close();
    SetCurrentConsole(nullptr);
  }
  // Stopped before the end: the output keeps whole lines before its closing byte.
  if (exitStatus != kExitComplete) CutOutputChannelsToWholeLines();
  CloseChannels();
  HoldStopLine(exitStatus);
  WriteHeldNotes();
  ReleaseConsoleSignals();
  // A stop that came only while the run ended ends the process by it, as it would have
  // ended it at once, now that everything is settled.
  if (stopSignal == 0 && stopBeforeTheEnd == 0) stopSignal = FirstStopSignal();
  throw RunEnded{exitStatus};
}

}  // namespace geoshift
