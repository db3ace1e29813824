#ifndef GEOSHIFT_CORE_FLOAT_STATUS_H_
#define GEOSHIFT_CORE_FLOAT_STATUS_H_

#include <cfenv>
#include <cmath>
#include <cstdint>

namespace geoshift {

// Sets the working mode of the run: x87 control word 0x037F (all exceptions masked,
// 64-bit significand, round to nearest even) and no pending flags.
void SetWorkingFloatMode();

// The flags that become errors: invalid operation, division by zero, overflow (the bits
// are the same in the x87 status word and in MXCSR).
inline constexpr unsigned kCheckedFloatFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The checked flags raised in either unit. Read with the two instructions themselves: the
// check comes after every floating-point statement, and the C library's call costs several
// times more than they do.
inline unsigned RaisedFloatFlags() {
  uint16_t x87;
  uint32_t sse;
  asm volatile("fnstsw %0" : "=a"(x87));
  asm volatile("stmxcsr %0" : "=m"(sse));
  return (x87 | sse) & kCheckedFloatFlags;
}

// Turns the raised flags into their error and clears them: the slow path of the check.
void RaiseFloatStatus(unsigned raised);

// Reads and clears the exception flags: invalid operation raises error 5 (0xE001), else
// division by zero error 11 (0xE002), else overflow error 6 (0xE003). Inexact results and
// underflows are never looked at, so when nothing else is pending the flags are left
// alone: clearing them would cost more than the test, at every operation.
inline void CheckFloatStatus() {
  const unsigned raised = RaisedFloatFlags();
  if (raised != 0) [[unlikely]]
    RaiseFloatStatus(raised);
}

// Rounds a working-precision value once to double straight into the variable a numbered
// statement assigns, then checks the flags. The status is read after the rounding store:
// the reads take the stored double as an input, so the compiler cannot move the store
// behind them. When the check raises an error the variable already holds the rounded
// value; the error ends the run, and while an error is being handled (the error returns)
// the value would be stored all the same.
inline void StoreDoubleTo(double& variable, long double value) {
  variable = static_cast<double>(value);
  uint16_t x87;
  uint32_t sse;
  asm volatile("fnstsw %0" : "=a"(x87) : "m"(variable));
  asm volatile("stmxcsr %0" : "=m"(sse) : "m"(variable));
  const unsigned raised = (x87 | sse) & kCheckedFloatFlags;
  if (raised != 0) [[unlikely]]
    RaiseFloatStatus(raised);
}

// The same as a value: the store of a numbered statement.
inline double StoreDouble(long double value) {
  double stored;
  StoreDoubleTo(stored, value);
  return stored;
}

// The store of a value formed from finite doubles by additions, subtractions and
// multiplications alone, such as a point's coordinate less its reference point or its
// mapped coordinate. In working precision those operations raise no checked flag: without
// an infinity or a NaN among the operands nothing is invalid, nothing divides, and the
// 80-bit range holds any product of a few doubles many times over. The one checked flag
// such a statement can raise is then the rounding store's overflow, and an overflowing store
// always leaves an infinity (rounding is to nearest): so the status is read only when the
// stored value is not finite, and the error is the one the full check gives. Reading the
// status at every store makes the processor wait for the floating-point unit each time,
// which costs a point line more than all of its arithmetic.
inline void StoreFiniteArithmeticTo(double& variable, long double value) {
  variable = static_cast<double>(value);
  if (!std::isfinite(variable)) [[unlikely]]
    CheckFloatStatus();
}

}  // namespace geoshift

#endif  // GEOSHIFT_CORE_FLOAT_STATUS_H_
