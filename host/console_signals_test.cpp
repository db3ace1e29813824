#include "host/console_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace geoshift {
namespace {

// The kinds (and a host's own note) share one word; taking one leaves the others as they
// are, and a closing one stays until the handlers are installed afresh.
TEST(ConsoleSignals, EachKindIsTakenOnItsOwnAndAClosingOneStays) {
  InstallConsoleSignals();
  EXPECT_FALSE(AnyConsoleSignal());
  raise(SIGINT);
  raise(SIGWINCH);
  EXPECT_TRUE(TakeInterruptSignal());
  EXPECT_FALSE(TakeInterruptSignal());
  EXPECT_TRUE(AnyConsoleSignal());  // the resize is still waiting
  EXPECT_TRUE(TakeResizeSignal());
  EXPECT_FALSE(AnyConsoleSignal());

  NoteHostNews();
  EXPECT_TRUE(AnyConsoleSignal());
  EXPECT_FALSE(TakeInterruptSignal());
  EXPECT_TRUE(TakeHostNews());
  EXPECT_FALSE(AnyConsoleSignal());

  raise(SIGTERM);
  EXPECT_FALSE(TakeInterruptSignal());
  EXPECT_FALSE(TakeResizeSignal());
  EXPECT_TRUE(CloseSignalled());
  EXPECT_TRUE(AnyConsoleSignal());
  InstallConsoleSignals();
  EXPECT_FALSE(CloseSignalled());
  EXPECT_FALSE(AnyConsoleSignal());
  RestoreConsoleSignals();
}

}  // namespace
}  // namespace geoshift
