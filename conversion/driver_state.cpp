#include "conversion/driver_state.h"

#include "files/channels.h"

namespace geoshift {

ConversionState& TheConversionState() {
  static ConversionState state;
  return state;
}

void TakeHeldLine(ConversionState& state, TextVariable& line) {
  // Swapping keeps both buffers alive, so the look-ahead costs no allocation.
  line.swap(state.heldLine);
  state.heldLine.clear();
  state.lineHeld = false;
}

bool InputAtEnd(ConversionState& state) {
  if (state.lineHeld) return false;
  return AtEndOfFile(kInputChannel) != 0;
}

void HoldInputLine(ConversionState& state, TextVariable& line) {
  state.heldLine.swap(line);
  line.clear();
  state.lineHeld = true;
}

}  // namespace geoshift
