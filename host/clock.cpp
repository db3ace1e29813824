#include "host/clock.h"

#include <ctime>

namespace geoshift {

int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void IntervalGate::Restart() {
  last_ = MonotonicNanoseconds();
  countdown_ = stride_;
}

bool IntervalGate::ClockSaysDue() {
  const int64_t now = MonotonicNanoseconds();
  if (now - last_ < interval_) return false;
  last_ = now;
  return true;
}

LocalDateTime LocalNow() {
  time_t seconds = time(nullptr);
  tm parts{};
  if (localtime_r(&seconds, &parts) == nullptr) return {};
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour, parts.tm_min, parts.tm_sec};
}

}  // namespace geoshift
