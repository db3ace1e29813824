#include "text/int_conversions.h"

#include "core/run_state.h"

namespace geoshift {

constexpr LocationCode kRoundOutOfRange = MakeLocation(0xE4, 1);
constexpr LocationCode kNarrowOutOfRange = MakeLocation(0xE2, 1);

int32_t RoundToInt32(long double x) {
  if (x == 0) return 0;
  // The half is added in working precision and the sum cut toward zero.
  const long double shifted = x > 0 ? x + 0.5L : x - 0.5L;
  // Everything strictly between these cuts to a 32-bit value; a NaN fails both tests.
  if (!(shifted > -2147483649.0L && shifted < 2147483648.0L)) {
    RaiseError(kOverflow, kRoundOutOfRange);
    return 0;
  }
  return static_cast<int32_t>(static_cast<int64_t>(shifted));
}

int16_t NarrowToInt16(int32_t x) {
  if (x < -32768 || x > 32767) {
    RaiseError(kOverflow, kNarrowOutOfRange);
    return 0;
  }
  return static_cast<int16_t>(x);
}

}  // namespace geoshift
