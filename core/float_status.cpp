#include "core/float_status.h"

#include <cfenv>
#include <cstdint>
#include <limits>

#include "core/run_state.h"

namespace geoshift {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the working precision is the x87 extended format (64-bit significand)");

constexpr LocationCode kFloatInvalid = MakeLocation(0xE0, 1);
constexpr LocationCode kFloatDivideByZero = MakeLocation(0xE0, 2);
constexpr LocationCode kFloatOverflow = MakeLocation(0xE0, 3);

namespace {

// x87: every exception masked, 64-bit significand, round to nearest with ties to even.
constexpr uint16_t kWorkingControlWord = 0x037F;
// SSE, which carries the double arithmetic outside the working registers: every exception
// masked, round to nearest, no flush-to-zero, no flags.
constexpr uint32_t kWorkingMxcsr = 0x1F80;

}  // namespace

void SetWorkingFloatMode() {
  const uint16_t controlWord = kWorkingControlWord;
  const uint32_t mxcsr = kWorkingMxcsr;
  asm volatile("fnclex\n\tfldcw %0" : : "m"(controlWord));
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
  std::feclearexcept(FE_ALL_EXCEPT);
}

void RaiseFloatStatus(unsigned raised) {
  std::feclearexcept(FE_ALL_EXCEPT);
  if (raised & FE_INVALID) {
    RaiseError(kInvalidArgument, kFloatInvalid);
  } else if (raised & FE_DIVBYZERO) {
    RaiseError(kDivisionByZero, kFloatDivideByZero);
  } else {
    RaiseError(kOverflow, kFloatOverflow);
  }
}

}  // namespace geoshift
