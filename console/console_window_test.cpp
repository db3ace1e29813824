/*
 * Drives the console window over a scripted host that feeds it prepared events and records what it
 * sends back. Service takes what is in pollEvents, while ReadLine and WaitForKey wait for what is
 * in waitEvents, so each event is queued before the call that consumes it. Results are read from
 * the host's records and from the run state's break flag.
 */
#include "console/console_window.h"

#include <string>

#include <gtest/gtest.h>

#include "consolehost/key_codes.h"
#include "core/run_state.h"
#include "testing/scripted_console_host.h"

namespace geoshift {
namespace {

using Host = ScriptedConsoleHost;

class ConsoleWindowTest : public testing::Test {
 protected:
  // The run state is global: a break left pending by one test would otherwise reach the next.
  void SetUp() override { TheRunState() = RunState{}; }
  void TearDown() override { TheRunState() = RunState{}; }
  ScriptedConsole console;
  ConsoleWindow& window() { return *console.window; }
  Host& host() { return *console.host; }
};

TEST_F(ConsoleWindowTest, TextGoesToTheHostAndToTheGrid) {
  window().WriteText("? ");
  window().WriteText("abc\r\n");
  EXPECT_EQ(host().outputs, (std::vector<std::string>{"? ", "abc\r\n"}));
  // ShowCaret forces a picture, so no Service call is needed before looking at the grid.
  window().ShowCaret(true);
  EXPECT_EQ(host().PresentedRow(0).substr(0, 6), "? abc ");
  EXPECT_EQ(host().lastImage.cursorRow, 1);
  EXPECT_TRUE(host().lastImage.caretVisible);
}

TEST_F(ConsoleWindowTest, ReadLineEchoesTheAnswerThenTheLineEnd) {
  host().waitEvents.push_back(Host::Keys("ab"));
  host().waitEvents.push_back(Host::Keys("c\r"));
  window().WriteText("? ");
  EXPECT_EQ(window().ReadLine(), "abc");
  EXPECT_EQ(host().Transcript(), "? abc\r\n");
  EXPECT_EQ(window().GetLinePosition().column, 0);
}

TEST_F(ConsoleWindowTest, LinesDeliveredTogetherAreReadOneByOne) {
  // The first Enter clears only the key queue; "0\r" is still in the pending input then.
  host().waitEvents.push_back(Host::Keys("town\r0\r"));
  EXPECT_EQ(window().ReadLine(), "town");
  EXPECT_EQ(window().ReadLine(), "0");
  EXPECT_EQ(window().ReadLine(), std::nullopt);  // then the input ends
}

TEST_F(ConsoleWindowTest, KeysTypedWhileBusyAreTypeAheadUpToTheFirstEnter) {
  host().pollEvents.push_back(Host::Keys("ab"));
  // Service moves all waiting keys into the queue at once, so the Enter that ends the first line
  // clears "dropped" too.
  host().pollEvents.push_back(Host::Keys("c\rdropped"));
  EXPECT_TRUE(window().Service());
  host().waitEvents.push_back(Host::Keys("next\r"));
  EXPECT_EQ(window().ReadLine(), "abc");
  EXPECT_EQ(window().ReadLine(), "next");
}

TEST_F(ConsoleWindowTest, AFullKeyQueueBeepsForEveryDroppedKey) {
  host().pollEvents.push_back(Host::Keys(std::string(300, 'a')));
  window().Service();
  // The queue takes 255 of the 300 keys.
  EXPECT_EQ(host().beeps, 45);
}

TEST_F(ConsoleWindowTest, ServiceReportsTheBreakAndTheClosedWindow) {
  host().pollEvents.push_back(Host::Keys("\x03"));
  EXPECT_TRUE(window().Service());
  EXPECT_TRUE(TheRunState().breakPending);

  // Cleared so that the host's own break request must set it again, with no Ctrl+C key.
  TheRunState().breakPending = false;
  host().breakRequests = 1;
  EXPECT_TRUE(window().Service());
  EXPECT_TRUE(TheRunState().breakPending);

  host().pollEvents.push_back(Host::Event(ConsoleEvent::kClosed));
  EXPECT_FALSE(window().Service());
}

TEST_F(ConsoleWindowTest, ServicePaintsOnlyWhatChanged) {
  // A new grid counts as changed; this call paints it, so the count below is a baseline.
  window().Service();
  int presents = host().presents;
  window().Service();
  EXPECT_EQ(host().presents, presents);
  window().WriteText("x");
  window().Service();
  EXPECT_EQ(host().presents, presents + 1);
}

TEST_F(ConsoleWindowTest, CtrlCInTheLineIsTheInterruptionAtOnce) {
  // The literal is split because "c" and "d" would otherwise be read as further hex digits of
  // \x03.
  host().waitEvents.push_back(
      Host::Keys("ab\x03"
                 "cd\r"));
  try {
    window().ReadLine();
    FAIL() << "the line was read";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 98);
  }
}

TEST_F(ConsoleWindowTest, ABreakWhileWaitingInterruptsTheLine) {
  host().waitEvents.push_back(Host::Event(ConsoleEvent::kNone));
  host().breakRequestsAfterWait = 1;
  EXPECT_THROW(window().ReadLine(), UnhandledRunError);
}

TEST_F(ConsoleWindowTest, CtrlXEndsTheLineAndRaisesTheInterruption) {
  host().waitEvents.push_back(Host::Keys("ab\x18"));
  try {
    window().ReadLine();
    FAIL() << "the line was read";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 98);
    EXPECT_EQ(e.location, 0x7001);
  }
  // Unlike Ctrl+C, Ctrl+X writes the line end before it raises the error.
  EXPECT_EQ(host().Transcript(), "ab\r\n");
}

TEST_F(ConsoleWindowTest, ClosingTheWindowEndsTheLineWithoutAnAnswer) {
  host().waitEvents.push_back(Host::Keys("ab"));
  host().waitEvents.push_back(Host::Event(ConsoleEvent::kClosed));
  EXPECT_EQ(window().ReadLine(), std::nullopt);
  EXPECT_TRUE(window().IsClosed());
}

TEST_F(ConsoleWindowTest, WaitForKeyEndsAtAKeyOrADoubleClick) {
  host().waitEvents.push_back(Host::Event(ConsoleEvent::kNone));
  host().waitEvents.push_back(Host::Keys("k"));
  EXPECT_TRUE(window().WaitForKey());
  // WaitForKey leaves the key queued; without this the next wait would return before reaching the
  // double-click.
  window().EmptyKeyQueue();
  host().waitEvents.push_back(Host::Event(ConsoleEvent::kDoubleClick));
  EXPECT_TRUE(window().WaitForKey());
  EXPECT_FALSE(window().WaitForKey());  // the script has ended: the window is closed
}

TEST_F(ConsoleWindowTest, CloseRestoresTheHostOnceAndStopsItsOutput) {
  window().Close();
  window().Close();
  EXPECT_TRUE(host().closed);
  EXPECT_TRUE(window().IsClosed());
  window().WriteText("late");
  EXPECT_TRUE(host().outputs.empty());
}

}  // namespace
}  // namespace geoshift
