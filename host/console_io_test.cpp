#include "host/console_io.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "host/console_signals.h"
#include "testing/test_pipe.h"

namespace geoshift {
namespace {

// What a console host learns from one wait on its input: the keys that came, the end of
// the input, or nothing yet.
TEST(WaitForConsoleInput, TellsBytesFromTheEndFromNothingYet) {
  TestPipe keys;
  ASSERT_GE(keys.read, 0);
  std::string bytes = "left over";
  EXPECT_EQ(WaitForConsoleInput(keys.read, 0, bytes), ConsoleInput::kNothing);
  EXPECT_EQ(bytes, "");

  keys.Put("town\r");
  EXPECT_EQ(WaitForConsoleInput(keys.read, -1, bytes), ConsoleInput::kBytes);
  EXPECT_EQ(bytes, "town\r");

  keys.CloseWrite();
  EXPECT_EQ(WaitForConsoleInput(keys.read, -1, bytes), ConsoleInput::kEnded);
  EXPECT_EQ(bytes, "");

  const int gone = keys.read;
  keys.CloseRead();
  EXPECT_EQ(WaitForConsoleInput(gone, -1, bytes), ConsoleInput::kEnded);  // no descriptor now
}

// A console signal ends a wait without limit at once, and its bell is silenced, so the next
// wait waits again.
TEST(WaitForConsoleInput, AConsoleSignalEndsTheWaitAndItsBellIsSilenced) {
  TestPipe keys;
  ASSERT_GE(keys.read, 0);
  InstallConsoleSignals();
  raise(SIGWINCH);
  std::string bytes;
  EXPECT_EQ(WaitForConsoleInput(keys.read, -1, bytes), ConsoleInput::kNothing);
  EXPECT_TRUE(TakeResizeSignal());
  EXPECT_EQ(WaitForConsoleInput(keys.read, 0, bytes), ConsoleInput::kNothing);
  RestoreConsoleSignals();
}

TEST(WriteConsoleOutput, WritesEveryByteOrSaysTheReaderIsGone) {
  TestPipe shown;
  ASSERT_GE(shown.read, 0);
  EXPECT_TRUE(WriteConsoleOutput(shown.write, "Region Pline\r\n"));
  EXPECT_EQ(shown.Drain(), "Region Pline\r\n");

  InstallConsoleSignals();  // SIGPIPE ignored: a reader gone is a failed write
  shown.CloseRead();
  EXPECT_FALSE(WriteConsoleOutput(shown.write, "Point"));
  RestoreConsoleSignals();
}

}  // namespace
}  // namespace geoshift
