/*
 * Runs the terminal restore against a pseudo-terminal, so its effect can be seen from both ends:
 * the modes through tcgetattr on the terminal side, the bytes written through Shown on the screen
 * side. Each test arms its own pair, since the armed record is shared by the whole process.
 */
#include "host/terminal_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

namespace geoshift {
namespace {

// A pseudo-terminal: the program's side (the terminal it would run on) and the side
// that shows what was written to it.
struct PseudoTerminal {
  int screen = -1;
  int terminal = -1;
  PseudoTerminal() { openpty(&screen, &terminal, nullptr, nullptr, nullptr); }
  ~PseudoTerminal() {
    if (screen >= 0) close(screen);
    if (terminal >= 0) close(terminal);
  }
  std::string Shown() const {
    // Without O_NONBLOCK the last read would wait for more output; with it, read fails once
    // nothing is pending and the loop ends.
    fcntl(screen, F_SETFL, O_NONBLOCK);
    std::string s;
    char buffer[256];
    ssize_t n;
    while ((n = read(screen, buffer, sizeof buffer)) > 0) s.append(buffer, static_cast<size_t>(n));
    return s;
  }
};

TEST(RestoreTerminalAfterFault, PutsBackTheSavedModesAndLeavesTheScreenOnce) {
  PseudoTerminal pty;
  ASSERT_GE(pty.terminal, 0);
  termios found;
  ASSERT_EQ(tcgetattr(pty.terminal, &found), 0);
  // Canonical input must be on at the start, or the raw modes set below would not differ in this
  // flag.
  ASSERT_NE(found.c_lflag & ICANON, 0u);
  ArmTerminalRestore(pty.terminal, found, "\x1b[?1049l");

  termios raw = found;
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(pty.terminal, TCSANOW, &raw), 0);
  RestoreTerminalAfterFault();

  termios now;
  ASSERT_EQ(tcgetattr(pty.terminal, &now), 0);
  EXPECT_EQ(now.c_lflag, found.c_lflag);
  EXPECT_EQ(now.c_iflag, found.c_iflag);
  EXPECT_EQ(now.c_oflag, found.c_oflag);
  EXPECT_EQ(pty.Shown(), "\x1b[?1049l");

  // A second fault, or one after the host was done, changes nothing.
  ASSERT_EQ(tcsetattr(pty.terminal, TCSANOW, &raw), 0);
  RestoreTerminalAfterFault();
  ASSERT_EQ(tcgetattr(pty.terminal, &now), 0);
  EXPECT_EQ(now.c_lflag, raw.c_lflag);
  // The earlier Shown call consumed the first leave sequence, so an empty text means nothing was
  // written again.
  EXPECT_EQ(pty.Shown(), "");
}

TEST(RestoreTerminalAfterFault, DoesNothingOnceDisarmed) {
  PseudoTerminal pty;
  ASSERT_GE(pty.terminal, 0);
  termios found;
  ASSERT_EQ(tcgetattr(pty.terminal, &found), 0);
  ArmTerminalRestore(pty.terminal, found, "leave");
  DisarmTerminalRestore();
  RestoreTerminalAfterFault();
  EXPECT_EQ(pty.Shown(), "");
}

}  // namespace
}  // namespace geoshift
