#include "run/run_state.h"

#include "run/error_report.h"
#include "run/float_status.h"

namespace geoshift {

void RaiseError(uint16_t error, LocationCode location) {
  RunState& run = TheRunState();
  // Whatever the failed operation left in the float unit must not leak into what follows,
  // even when the error itself is ignored.
  SetWorkingFloatMode();
  if (run.errorActive || error == 0) return;
  if (!run.running) throw UnhandledRunError{error, location, run.statementNumber};
  // From here on a second failure (in the report, at the end) is ignored.
  run.errorActive = true;
  if (error == kInterruption) ShowInterruption();
  ReportError(error, location);
}

}  // namespace geoshift
