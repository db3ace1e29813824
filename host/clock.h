#ifndef GEOSHIFT_HOST_CLOCK_H_
#define GEOSHIFT_HOST_CLOCK_H_

#include <cstdint>

namespace geoshift {

// A clock that never jumps: measures the time between two flushes of the output files.
int64_t MonotonicNanoseconds();

// The local date and time, as the error record shows it.
struct LocalDateTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
LocalDateTime LocalNow();

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_CLOCK_H_
