#include "run/run_state.h"

namespace geoshift {

RunState& TheRunState() {
  static RunState state;
  return state;
}

// Minimal form until the run control exists: numbering only, errors to the caller.
void RaiseError(uint16_t error, LocationCode location) {
  RunState& run = TheRunState();
  if (run.errorActive || error == 0) return;
  throw UnhandledRunError{error, location, run.statementNumber};
}

void StatementPrologue() {}

void SetStatementNumber(uint16_t number) { TheRunState().statementNumber = number; }

}  // namespace geoshift
