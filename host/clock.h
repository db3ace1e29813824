#ifndef GEOSHIFT_HOST_CLOCK_H_
#define GEOSHIFT_HOST_CLOCK_H_

#include <cstdint>

namespace geoshift {

// A clock that never jumps, in nanoseconds from a moment of its own. Abstract so that a
// test can put one in its place that moves only when the test says.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t Now() = 0;
};

// Installs replacement (nullptr: the host's own clock again) and returns the one it
// replaces (nullptr when that was the host's own), so that installing the result restores
// it.
Clock* ReplaceClock(Clock* replacement);

// The clock in use, read: the host's monotonic clock unless a replacement was installed.
// Measures the time between two flushes of the output files.
int64_t MonotonicNanoseconds();

// The monotonic clock for checks made at every servicing point of a conversion, a million
// times a second and more, where one reading costs more than the statements between two
// points: it is read only on every stride-th call. The stride adapts to how often it is
// asked: while a stride of calls takes less than a millisecond the next stride is twice as
// long (up to maxStride); as soon as one takes longer the clock is read at every call
// again. So a reading is never more than about a millisecond late at a steady pace, and
// slow calls (a busy disk, a slow console) are each looked at.
class ClockSampler {
 public:
  // A stride of calls quicker than this makes the next one twice as long.
  static constexpr int64_t kQuickStrideNanoseconds = 1'000'000;

  constexpr explicit ClockSampler(int maxStride) : maxStride_(maxStride) {}

  // True when the clock was read on this call; its reading is then in now.
  bool Sample(int64_t& now) {
    if (--countdown_ > 0) return false;
    now = ReadAndAdapt();
    return true;
  }
  // Forgets the pace learnt so far: the next call reads the clock.
  void Reset() {
    stride_ = 1;
    countdown_ = 0;
  }

 private:
  int64_t ReadAndAdapt();

  int maxStride_;
  int stride_ = 1;
  int countdown_ = 0;  // the first call reads the clock
  int64_t lastRead_ = 0;
};

// Whether an interval has passed since the last time it was found passed, read through a
// ClockSampler.
class IntervalGate {
 public:
  constexpr IntervalGate(int64_t intervalNanoseconds, int maxStride)
      : interval_(intervalNanoseconds), sampler_(maxStride) {}

  // Starts the interval afresh from now, at no learnt pace: a run that follows a quick one
  // in the same process may be slow from its first servicing.
  void Restart() {
    sampler_.Reset();
    last_ = MonotonicNanoseconds();
  }
  // True when the interval has passed; the next interval then starts.
  bool Due() {
    int64_t now;
    return Sample(now) && PassedAt(now);
  }
  // Due() in two halves, for a caller that does more whenever the clock is read: whether
  // this call reads the clock (its reading then in now), and whether the interval has
  // passed by a reading (the next interval then starts).
  bool Sample(int64_t& now) { return sampler_.Sample(now); }
  bool PassedAt(int64_t now) {
    if (now - last_ < interval_) return false;
    last_ = now;
    return true;
  }

 private:
  int64_t interval_;
  ClockSampler sampler_;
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
