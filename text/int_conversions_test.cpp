/*
 * Checks that narrowing keeps both ends of the 16-bit range and throws for values just past them.
 */
#include "text/int_conversions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/run_state.h"

namespace geoshift {
namespace {

TEST(NarrowToInt16, KeepsTheRangeAndRefusesBeyond) {
  TheRunState() = RunState{};
  EXPECT_EQ(NarrowToInt16(-32768), -32768);
  EXPECT_EQ(NarrowToInt16(32767), 32767);
  for (int32_t x : {32768, -32769, 40000}) {
    try {
      NarrowToInt16(x);
      // Reached only when the call returns, so a missing exception fails the test.
      ADD_FAILURE() << "no error for " << x;
    } catch (const UnhandledRunError& e) {
      EXPECT_EQ(e.error, 6);
      EXPECT_EQ(e.location, 0xE201);
    }
  }
}

}  // namespace
}  // namespace geoshift
