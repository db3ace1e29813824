#include "core/run_state.h"

#include <gtest/gtest.h>

namespace geoshift {
namespace {

TEST(RaiseErrorOutsideARun, ReachesTheCallerWithItsStatement) {
  TheRunState() = RunState{};
  SetStatementNumber(58);
  try {
    RaiseError(kFileExists, MakeLocation(0x20, 8));
    FAIL() << "RaiseError returned";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 64);
    EXPECT_EQ(e.location, 0x2008);
    EXPECT_EQ(e.statementNumber, 58);
  }
}

TEST(RaiseErrorOutsideARun, IsIgnoredWhileAnErrorIsHandled) {
  TheRunState() = RunState{};
  TheRunState().errorActive = true;
  EXPECT_NO_THROW(RaiseError(kDiskFull, 0));
  TheRunState() = RunState{};
  EXPECT_NO_THROW(RaiseError(0, 0));
}

}  // namespace
}  // namespace geoshift
