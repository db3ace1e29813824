#include "host/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/fake_clock.h"

namespace geoshift {
namespace {

constexpr int64_t kQuick = ClockSampler::kQuickStrideNanoseconds;

// One character per call, 'r' where the call read the clock; the clock moves by step
// before each call.
std::string Readings(ClockSampler& sampler, FakeClock& clock, int calls, int64_t step = 0) {
  std::string read;
  for (int i = 0; i < calls; ++i) {
    clock.Advance(step);
    int64_t now = 0;
    read += sampler.Sample(now) ? 'r' : '.';
  }
  return read;
}

// Quick calls: the stride between readings doubles up to its limit (1, 2, 4, 4, ...).
TEST(ClockSampler, ReadsLessOftenWhileCallsComeQuickly) {
  FakeClock clock;
  ClockSampler sampler(4);
  EXPECT_EQ(Readings(sampler, clock, 16), "rr.r...r...r...r");
}

// Slow calls: every call reads the clock, so a check behind it is never late.
TEST(ClockSampler, ReadsAtEveryCallWhileCallsComeSlowly) {
  FakeClock clock;
  ClockSampler sampler(64);
  EXPECT_EQ(Readings(sampler, clock, 5, kQuick), "rrrrr");
}

// Once the stride has grown, one stride of calls that takes as long as a slow call (a busy
// disk, a slow console) makes the next call read the clock again, and the stride grows
// afresh from 1; a stride just quicker than that keeps the pace.
TEST(ClockSampler, AStrideThatTakesLongResetsThePace) {
  const struct {
    int64_t pause;
    const char* read;
  } cases[] = {
      {kQuick - 1, "...r...r...r"},
      {kQuick, "...rr.r...r."},
      {100 * kQuick, "...rr.r...r."},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    ClockSampler sampler(4);
    ASSERT_EQ(Readings(sampler, clock, 16), "rr.r...r...r...r");
    clock.Advance(c.pause);
    EXPECT_EQ(Readings(sampler, clock, 12), c.read) << "a pause of " << c.pause << " ns";
  }
}

// A restarted gate reads the clock at its first check, whatever pace came before.
TEST(IntervalGate, RestartForgetsAQuickPace) {
  FakeClock clock;
  IntervalGate gate(0, 64);
  for (int i = 0; i < 200; ++i) gate.Due();  // quick calls: the stride grows to 64
  IntervalGate unrestarted = gate;
  EXPECT_FALSE(unrestarted.Due());
  gate.Restart();
  EXPECT_TRUE(gate.Due());
}

TEST(IntervalGate, IsDueOnlyOnceTheIntervalHasPassed) {
  constexpr int64_t kInterval = 200'000'000;
  FakeClock clock;
  IntervalGate gate(kInterval, 1);
  gate.Restart();
  EXPECT_FALSE(gate.Due());
  clock.Advance(kInterval - 1);
  EXPECT_FALSE(gate.Due());
  clock.Advance(1);
  EXPECT_TRUE(gate.Due());
  // The next interval starts there.
  EXPECT_FALSE(gate.Due());
  clock.Advance(kInterval);
  EXPECT_TRUE(gate.Due());
}

// A replacement is read while it is installed; removing it puts back the clock it
// replaced, and in the end the host's own.
TEST(Clock, AReplacementIsReadUntilItIsRemoved) {
  {
    FakeClock outer;
    outer.Advance(7);
    {
      FakeClock inner;
      EXPECT_EQ(MonotonicNanoseconds(), inner.Now());
      EXPECT_NE(MonotonicNanoseconds(), outer.Now());
    }
    EXPECT_EQ(MonotonicNanoseconds(), outer.Now());
  }
  EXPECT_EQ(ReplaceClock(nullptr), nullptr);
}

}  // namespace
}  // namespace geoshift
