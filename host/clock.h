#ifndef GEOSHIFT_HOST_CLOCK_H_
#define GEOSHIFT_HOST_CLOCK_H_

#include <cstdint>

namespace geoshift {

// A clock that never jumps: measures the time between two flushes of the output files.
int64_t MonotonicNanoseconds();

// Whether an interval has passed since the last time it was found passed, for checks made
// at every servicing point of a conversion (a million times a second and more): the clock
// costs tens of nanoseconds a read, so it is read only on every stride-th call. The check
// can thus come up to stride - 1 calls late, which at servicing rates is microseconds.
class IntervalGate {
 public:
  IntervalGate(int64_t intervalNanoseconds, int stride)
      : interval_(intervalNanoseconds), stride_(stride) {}

  // Starts the interval afresh from now.
  void Restart();
  // True when the interval has passed; the next interval then starts.
  bool Due() {
    if (--countdown_ > 0) return false;
    countdown_ = stride_;
    return ClockSaysDue();
  }

 private:
  bool ClockSaysDue();

  int64_t interval_;
  int stride_;
  int countdown_ = 0;  // the first call looks at the clock
  int64_t last_ = 0;
};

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
