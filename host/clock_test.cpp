#include "host/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace geoshift {
namespace {

// Quick calls: the stride between readings doubles up to its limit (1, 2, 4, 4, ...).
TEST(ClockSampler, ReadsLessOftenWhileCallsComeQuickly) {
  ClockSampler sampler(4);
  std::string read;
  for (int i = 0; i < 16; ++i) {
    int64_t now = 0;
    read += sampler.Sample(now) ? 'r' : '.';
  }
  EXPECT_EQ(read, "rr.r...r...r...r");
}

// Slow calls: every call reads the clock, so a check behind it is never late.
TEST(ClockSampler, ReadsAtEveryCallWhileCallsComeSlowly) {
  ClockSampler sampler(64);
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    int64_t now = 0;
    ASSERT_TRUE(sampler.Sample(now)) << i;
  }
}

// A restarted gate reads the clock at its first check, whatever pace came before.
TEST(IntervalGate, RestartForgetsAQuickPace) {
  IntervalGate gate(0, 64);
  for (int i = 0; i < 200; ++i) gate.Due();  // quick calls: the stride grows to 64
  gate.Restart();
  EXPECT_TRUE(gate.Due());
}

TEST(IntervalGate, IsDueOnlyOnceTheIntervalHasPassed) {
  IntervalGate gate(3'600'000'000'000LL, 1);  // an hour
  gate.Restart();
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(gate.Due()) << i;
  IntervalGate always(0, 1);
  EXPECT_TRUE(always.Due());
}

}  // namespace
}  // namespace geoshift
