/*
 * Checks the range before narrowing to 16 bits, so 32768 raises an error instead of becoming
 * -32768.
 */
#include "text/int_conversions.h"

#include "core/run_state.h"

namespace geoshift {

constexpr LocationCode kNarrowOutOfRange = MakeLocation(0xE2, 1);

int16_t NarrowToInt16(int32_t x) {
  if (x < -32768 || x > 32767) {
    RaiseError(kOverflow, kNarrowOutOfRange);
    return 0;
  }
  return static_cast<int16_t>(x);
}

}  // namespace geoshift
