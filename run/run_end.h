#ifndef GEOSHIFT_RUN_RUN_END_H_
#define GEOSHIFT_RUN_RUN_END_H_

// The end of the run, inside the run control only: every way a run ends (the end
// statement, a report, the interruption, the closed window) comes here and unwinds to
// RunProgram with the exit status.

namespace geoshift {

// Thrown by the end of the run and caught only by RunProgram.
struct RunEnded {
  int exitStatus;
};

// A new run: nothing is ending, a closed window means an interrupted run.
void ResetRunEnd();

// The status a closed window ends the run with: 1 once an error report has begun (its
// key wait included), 2 before.
void NoteReportUnderWay();
int ClosedWindowStatus();

// Closes the console, sets errorActive, closes every channel and unwinds to RunProgram.
// Outside a run it throws RunEndedOutsideRun instead.
[[noreturn]] void EndTheRun(int exitStatus);

}  // namespace geoshift

#endif  // GEOSHIFT_RUN_RUN_END_H_
