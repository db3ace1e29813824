#include "host/clock.h"

#include <gtest/gtest.h>

#include <string>

namespace geoshift {
namespace {

// The clock is looked at on the first call and then on every stride-th call only: an
// interval that has always passed is found on exactly those calls.
TEST(IntervalGate, LooksAtTheClockOnEveryStrideThCall) {
  IntervalGate gate(0, 4);
  std::string due;
  for (int i = 0; i < 10; ++i) due += gate.Due() ? 'y' : '.';
  EXPECT_EQ(due, "y...y...y.");
}

TEST(IntervalGate, AnIntervalNotYetPassedIsNotDue) {
  IntervalGate gate(3'600'000'000'000LL, 1);  // an hour
  gate.Restart();
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(gate.Due()) << i;
}

}  // namespace
}  // namespace geoshift
