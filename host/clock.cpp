#include "host/clock.h"

#include <ctime>

#include "host/seam_replacement.h"

namespace geoshift {

namespace {

SeamReplacement<Clock> replacement;

}  // namespace

Clock* ReplaceClock(Clock* clock) { return replacement.Replace(clock); }

// The host's own clock is read directly: no virtual call on the program's path. (The
// sanitized build checks each virtual call with a system call that needs a free
// descriptor, and the process pool reads the clock where it may have run out of them.)
int64_t MonotonicNanoseconds() {
  if (Clock* installed = replacement.Installed()) [[unlikely]]
    return installed->Now();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t ClockSampler::ReadAndAdapt() {
  const int64_t now = MonotonicNanoseconds();
  // With a limit of 4, quick strides grow 1, 2, 4, 4; one slow stride drops straight back to 1.
  if (now - lastRead_ < kQuickStrideNanoseconds) {
    stride_ = stride_ * 2 > maxStride_ ? maxStride_ : stride_ * 2;
  } else {
    stride_ = 1;
  }
  countdown_ = stride_;
  lastRead_ = now;
  return now;
}

LocalDateTime LocalNow() {
  time_t seconds = time(nullptr);
  tm parts{};
  if (localtime_r(&seconds, &parts) == nullptr) return {};
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace geoshift
