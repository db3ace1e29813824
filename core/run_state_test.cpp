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

// A run of statement starts taken in one step services the console at the pace of single
// starts: over many lines of eight starts, one servicing for every kServiceInterval + 1
// starts, as often as one start at a time gives (give or take the last interval).
TEST(StatementStarts, ServiceAtThePaceOfSingleStarts) {
  static int servicings;
  const RunControlHooks counting{
      .endings = {}, .closedWindowStatus = nullptr, .serviceConsole = [] { ++servicings; }};
  InstallRunControlHooks(&counting);
  const auto servicingsOf = [](int runs, int startsPerRun) {
    TheRunState() = RunState{};
    servicings = 0;
    for (int i = 0; i < runs; ++i) {
      if (startsPerRun == 1) {
        StatementPrologue();
      } else {
        StatementStarts(startsPerRun);
      }
    }
    return servicings;
  };
  const int single = servicingsOf(8 * 1100, 1);
  EXPECT_EQ(single, 800);
  for (int starts : {2, 3, 8, 11}) {
    EXPECT_NEAR(servicingsOf(8 * 1100 / starts, starts), single, 1) << starts << " starts a run";
  }
  // A run longer than the interval is serviced once, and the countdown stays in its range:
  // a copied line's 26 and more starts, a billion times over, never take it below 0.
  for (int starts : {12, 26, 41}) {
    EXPECT_EQ(servicingsOf(1000, starts), 1000) << starts << " starts a run";
    EXPECT_GE(TheRunState().serviceCountdown, 0);
    EXPECT_LE(TheRunState().serviceCountdown, kServiceInterval);
  }
  InstallRunControlHooks(nullptr);
  TheRunState() = RunState{};
}

}  // namespace
}  // namespace geoshift
