#include "text/int_conversions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/run_state.h"

namespace geoshift {
namespace {

TEST(RoundToInt32, HalvesGoAwayFromZero) {
  TheRunState() = RunState{};
  const struct {
    long double x;
    int32_t expected;
  } cases[] = {{2.5L, 3},
               {-2.5L, -3},
               {2.4999L, 2},
               {0.0L, 0},
               {-0.0L, 0},
               {0.5L, 1},
               {-0.5L, -1},
               {7.0L, 7},
               {2147483647.4L, 2147483647},
               {-2147483648.4L, -2147483648}};
  for (const auto& c : cases) EXPECT_EQ(RoundToInt32(c.x), c.expected) << static_cast<double>(c.x);
}

TEST(RoundToInt32, OutsideTheRangeIsAnOverflow) {
  TheRunState() = RunState{};
  for (long double x : {2147483647.5L, -2147483648.5L, 1e20L, static_cast<long double>(NAN)}) {
    try {
      RoundToInt32(x);
      ADD_FAILURE() << "no error for " << static_cast<double>(x);
    } catch (const UnhandledRunError& e) {
      EXPECT_EQ(e.error, 6);
      EXPECT_EQ(e.location, 0xE401);
    }
  }
}

TEST(NarrowToInt16, KeepsTheRangeAndRefusesBeyond) {
  TheRunState() = RunState{};
  EXPECT_EQ(NarrowToInt16(-32768), -32768);
  EXPECT_EQ(NarrowToInt16(32767), 32767);
  for (int32_t x : {32768, -32769, 40000}) {
    try {
      NarrowToInt16(x);
      ADD_FAILURE() << "no error for " << x;
    } catch (const UnhandledRunError& e) {
      EXPECT_EQ(e.error, 6);
      EXPECT_EQ(e.location, 0xE201);
    }
  }
}

}  // namespace
}  // namespace geoshift
