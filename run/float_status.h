#ifndef GEOSHIFT_RUN_FLOAT_STATUS_H_
#define GEOSHIFT_RUN_FLOAT_STATUS_H_

namespace geoshift {

// Sets the working mode of the run: x87 control word 0x037F (all exceptions masked,
// 64-bit significand, round to nearest even) and no pending flags.
void SetWorkingFloatMode();

// Reads and clears the exception flags: invalid operation raises error 5 (0xE001), else
// division by zero error 11 (0xE002), else overflow error 6 (0xE003).
void CheckFloatStatus();

// Rounds a working-precision value once to double, then checks the flags: the store of a
// numbered statement.
double StoreDouble(long double value);

}  // namespace geoshift

#endif  // GEOSHIFT_RUN_FLOAT_STATUS_H_
