#include "host/console_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "host/console_signals.h"

namespace geoshift {
namespace {

struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;
  Pipe() {
    int ends[2];
    if (pipe(ends) == 0) {
      readEnd = ends[0];
      writeEnd = ends[1];
    }
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (readEnd >= 0) close(readEnd);
    readEnd = -1;
  }
  void CloseWrite() {
    if (writeEnd >= 0) close(writeEnd);
    writeEnd = -1;
  }
};

// What a console host learns from one wait on its input: the keys that came, the end of
// the input, or nothing yet.
TEST(WaitForConsoleInput, TellsBytesFromTheEndFromNothingYet) {
  Pipe keys;
  ASSERT_GE(keys.readEnd, 0);
  std::string bytes = "left over";
  EXPECT_EQ(WaitForConsoleInput(keys.readEnd, 0, bytes), ConsoleInput::kNothing);
  EXPECT_EQ(bytes, "");

  ASSERT_EQ(write(keys.writeEnd, "town\r", 5), 5);
  EXPECT_EQ(WaitForConsoleInput(keys.readEnd, -1, bytes), ConsoleInput::kBytes);
  EXPECT_EQ(bytes, "town\r");

  keys.CloseWrite();
  EXPECT_EQ(WaitForConsoleInput(keys.readEnd, -1, bytes), ConsoleInput::kEnded);
  EXPECT_EQ(bytes, "");

  const int gone = keys.readEnd;
  keys.CloseRead();
  EXPECT_EQ(WaitForConsoleInput(gone, -1, bytes), ConsoleInput::kEnded);  // no descriptor now
}

// A console signal ends a wait without limit at once, and its bell is silenced, so the next
// wait waits again.
TEST(WaitForConsoleInput, AConsoleSignalEndsTheWaitAndItsBellIsSilenced) {
  Pipe keys;
  ASSERT_GE(keys.readEnd, 0);
  InstallConsoleSignals();
  raise(SIGWINCH);
  std::string bytes;
  EXPECT_EQ(WaitForConsoleInput(keys.readEnd, -1, bytes), ConsoleInput::kNothing);
  EXPECT_TRUE(TakeResizeSignal());
  EXPECT_EQ(WaitForConsoleInput(keys.readEnd, 0, bytes), ConsoleInput::kNothing);
  RestoreConsoleSignals();
}

TEST(WriteConsoleOutput, WritesEveryByteOrSaysTheReaderIsGone) {
  Pipe shown;
  ASSERT_GE(shown.readEnd, 0);
  EXPECT_TRUE(WriteConsoleOutput(shown.writeEnd, "Region Pline\r\n"));
  char buffer[32];
  ASSERT_EQ(read(shown.readEnd, buffer, sizeof buffer), 14);
  EXPECT_EQ(std::string(buffer, 14), "Region Pline\r\n");

  InstallConsoleSignals();  // SIGPIPE ignored: a reader gone is a failed write
  shown.CloseRead();
  EXPECT_FALSE(WriteConsoleOutput(shown.writeEnd, "Point"));
  RestoreConsoleSignals();
}

}  // namespace
}  // namespace geoshift
