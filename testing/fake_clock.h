#ifndef GEOSHIFT_TESTING_FAKE_CLOCK_H_
#define GEOSHIFT_TESTING_FAKE_CLOCK_H_

// For tests only: a clock that stands still until the test moves it, in place of the host's
// for the object's lifetime, so that what depends on the pace of calls is told it exactly.

#include <cstdint>

#include "host/clock.h"

namespace geoshift {

class FakeClock final : public Clock {
 public:
  FakeClock() : replaced_(ReplaceClock(this)) {}
  ~FakeClock() override { ReplaceClock(replaced_); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  int64_t Now() override { return now_; }
  void Advance(int64_t nanoseconds) { now_ += nanoseconds; }

 private:
  Clock* replaced_;
  // Well past 0, where a sampler that has never read the clock stands.
  int64_t now_ = 1'000'000'000'000;
};

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_FAKE_CLOCK_H_
