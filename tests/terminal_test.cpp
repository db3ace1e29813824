// The real program on a real terminal: tmux runs it in an 80 x 24 pane, the test types
// at it and reads the screen, and the terminal must be left exactly as it was found.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tmux_session.h"

namespace geoshift {
namespace {

using e2e::TmuxSession;

// A scratch folder for the run: the program's working folder and its settings home.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "geoshift-terminal-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// The pane runs a shell that waits for one Enter before it starts the program (so the
// terminal's modes can be read first), then shows the exit status and waits again (so
// they can be read after).
std::string WrappedProgram() {
  return std::string("read go; '") + GEOSHIFT_BINARY + "'; echo \"exit=$?\"; read done";
}

TmuxSession::Options PaneOptions(const ScratchFolder& folder) {
  TmuxSession::Options options;
  options.workingDirectory = folder.path;
  options.environment = {
      {"LC_ALL", "C.UTF-8"}, {"HOME", folder.path}, {"XDG_CONFIG_HOME", folder.path + "/config"}};
  return options;
}

TEST(TerminalStart, ATerminalThatCannotPlaceTheCursorGivesTheStartupBox) {
  if (!TmuxSession::Available()) {
    GTEST_SKIP() << "tmux is not installed; this test runs the program on a terminal "
                    "(scripts/install-deps installs it)";
  }
  ScratchFolder folder;
  ASSERT_FALSE(folder.path.empty());
  TmuxSession pane(std::string("TERM=dumb '") + GEOSHIFT_BINARY + "'; echo \"exit=$?\"; read done",
                   PaneOptions(folder));
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("exit=1")) << pane.Capture();
  const std::string screen = pane.Capture();
  EXPECT_NE(screen.find("geoshift.EXE: "), std::string::npos) << screen;
  EXPECT_EQ(screen.find("座標変換"), std::string::npos) << "the driver never runs";
}

TEST(TerminalDialogue, EditsAnswersRefusesANumberAndStopsAtCtrlC) {
  if (!TmuxSession::Available()) {
    GTEST_SKIP() << "tmux is not installed; this test types at the program on a terminal "
                    "(scripts/install-deps installs it)";
  }
  ScratchFolder folder;
  ASSERT_FALSE(folder.path.empty());
  // The map of the name typed below, so that the name question takes it.
  std::ofstream(folder.path + "/町b.mif") << "Version 300\r\nData\r\n";
  TmuxSession pane(WrappedProgram(), PaneOptions(folder));
  ASSERT_TRUE(pane.Started());
  const std::string modesBefore = pane.Stty();
  ASSERT_NE(modesBefore, "");
  pane.SendKeys({"Enter"});

  // The banner, then the first question with the caret after its mark.
  ASSERT_TRUE(pane.WaitForText("ファイル名(拡張子はいりません)：?")) << pane.Capture();
  EXPECT_NE(pane.Capture().find("座標変換"), std::string::npos);

  // A double-byte character typed, a wrong letter taken back with Backspace.
  pane.Type("町x");
  pane.SendKeys({"BSpace"});
  pane.Type("b");
  ASSERT_TRUE(pane.WaitForText("：? 町b")) << pane.Capture();
  pane.SendKeys({"Enter"});

  // A number question refuses an answer that is no number and asks again.
  ASSERT_TRUE(pane.WaitForText("旧座標Ｘ(数学座標と同じ方向のもの)：?")) << pane.Capture();
  pane.Type("abc");
  pane.SendKeys({"Enter"});
  ASSERT_TRUE(pane.WaitForText("もう一度入力してください")) << pane.Capture();

  // Ctrl+C at the question: the interruption names the question's statement.
  pane.SendKeys({"C-c"});
  ASSERT_TRUE(pane.WaitForText("中断しました GEOSHIFT[25行]")) << pane.Capture();
  ASSERT_TRUE(pane.WaitForText("任意のキーを押してください")) << pane.Capture();
  const std::string screen = pane.Capture();
  EXPECT_NE(screen.find("：? abc"), std::string::npos) << screen;
  EXPECT_NE(screen.find("：? 町b"), std::string::npos) << screen;

  // A key ends the run: the screen the shell had comes back, and its modes with it; the
  // console's last picture is written on it, so the interruption can still be read.
  pane.SendKeys({"x"});
  ASSERT_TRUE(pane.WaitForText("exit=2")) << pane.Capture();
  EXPECT_FALSE(pane.AlternateScreen()) << "the program's screen is still shown";
  EXPECT_NE(pane.Capture().find("中断しました GEOSHIFT[25行]\n任意のキーを押してください\nexit=2"),
            std::string::npos)
      << pane.Capture();
  EXPECT_EQ(pane.Stty(), modesBefore);
  pane.SendKeys({"Enter"});
  EXPECT_EQ(pane.WaitForExit(), 0);
}

// The harness itself, on a plain command, so that a fault in it shows apart from one in
// the program.
TEST(TmuxSession, RunsACommandReadsItsScreenAndItsExitStatus) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession pane("printf 'ready\\n'; read answer; echo \"got $answer\"; exit 3");
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("ready")) << pane.Capture();
  pane.Type("-0.5 町");  // a leading '-' is text, not an option of tmux
  pane.SendKeys({"Enter"});
  ASSERT_TRUE(pane.WaitForText("got -0.5 町")) << pane.Capture();
  EXPECT_EQ(pane.WaitForExit(), 3);
}

}  // namespace
}  // namespace geoshift
