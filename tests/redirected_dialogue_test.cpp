// The dialogue started at a terminal with its standard output sent to a file
// (`geoshift > log.txt`): the window is drawn on the terminal, the answers are typed there,
// and the file gets the console's last picture. With no terminal on its input the run is
// the stream host's, as ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/map_run.h"
#include "tests/sample_maps.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

using e2e::TmuxSession;

TmuxSession::Options PaneIn(const MapFolder& folder) {
  return TmuxSession::InFolderUtf8(folder.path().string());
}

std::string Program() { return "'" + std::string(GEOSHIFT_BINARY) + "'"; }

// See docs/behaviour.md, "A dialogue whose output is redirected is held on the terminal".
TEST(RedirectedDialogue, ShowsThePromptsOnTheTerminalAndConvertsWithTheTypedAnswers) {
  if (!TmuxSession::Available())
    GTEST_SKIP() << "tmux is not installed; this test types at the program on a terminal";
  MapFolder folder;
  folder.Write("town.mif", ReadSourceFile("examples/town.mif"));
  // The shell stays after the program, as at a prompt, so that the terminal keeps what the
  // program wrote last.
  TmuxSession session(Program() + " > log.txt; echo \"exit=$?\"; read done", PaneIn(folder));
  ASSERT_TRUE(session.Started());

  // The questions as the screen shows them (the capture drops the blank after "?"), and the
  // answers of the README.
  const std::vector<std::pair<std::string, std::string>> dialogue = {
      {"ファイル名(拡張子はいりません)：?", "town"},
      {"旧座標Ｘ(数学座標と同じ方向のもの)：?", "0"},
      {"旧座標Ｙ(数学座標と同じ方向のもの)：?", "0"},
      {"新座標Ｘ(数学座標と同じ方向のもの)：?", "-0.0032"},
      {"新座標Ｙ(数学座標と同じ方向のもの)：?", "0.0032"},
      {"回転角度　°", "0"},
      {"縮小・拡大　Ｘ　?", "1"},
      {"縮小・拡大　Ｙ　?", "1"},
  };
  for (const auto& [question, answer] : dialogue) {
    ASSERT_TRUE(session.WaitForText(question)) << session.Capture();
    EXPECT_TRUE(session.AlternateScreen());  // the window, not lines of a stream
    session.Type(answer);
    session.SendKeys({"Enter"});
  }

  ASSERT_TRUE(session.WaitForText("exit=0")) << session.Capture();
  EXPECT_TRUE(SameBytes(folder.Read("town_new.mif").value_or("<none>"),
                        ReadSourceFile("tests/fixtures/town_new.mif")));
  // The file holds the console's last picture, in the locale's character set: the answers
  // as typed and the keyword line.
  const std::string log = folder.Read("log.txt").value_or("<none>");
  EXPECT_NE(log.find("縮小・拡大　Ｙ　? 1\nファイルオープン\nヘッダー部分処理開始\n"
                     "データ処理開始\n"
                     "Region Pline Pline Multiple Line Point Arc Ellipse Text\n"),
            std::string::npos)
      << log;
  // Standard error stayed on the terminal: the note is there once the window has closed.
  // Joined, as the note is longer than the terminal is wide.
  const std::string left = session.CaptureJoined();
  EXPECT_NE(left.find("town.mif: 座標を変換せずに写した行: Rect 1, Multipoint 1, Center 1 "
                      "(--all-objects / MoveAllObjects=1 で移動)\nexit=0"),
            std::string::npos)
      << left;
  EXPECT_FALSE(session.AlternateScreen());
}

// Answers from a file and the console into another, standard error at the terminal: the
// stream host's bytes, exactly those of the same run with no terminal at all.
TEST(RedirectedDialogue, WithNoTerminalOnItsInputTheRunIsTheStreamHosts) {
  if (!TmuxSession::Available())
    GTEST_SKIP() << "tmux is not installed; this test types at the program on a terminal";
  MapFolder folder;
  folder.Write("town.mif", ReadSourceFile("examples/town.mif"));
  const std::string answers = SampleAnswers("town");
  RunOptions utf8;
  utf8.locale = "C.UTF-8";
  const RunResult streams = folder.Run(answers, utf8);
  folder.Write("typed.txt", answers);
  ASSERT_EQ(streams.exitStatus, kComplete);
  std::filesystem::remove(folder.path() / "town_new.mif");

  TmuxSession session(Program() + " < typed.txt > out.txt", PaneIn(folder));
  ASSERT_TRUE(session.Started());
  EXPECT_EQ(session.WaitForExit(), 0) << session.Capture();
  EXPECT_EQ(folder.Read("out.txt").value_or("<none>"), streams.console);
  EXPECT_TRUE(SameBytes(folder.Read("town_new.mif").value_or("<none>"),
                        ReadSourceFile("tests/fixtures/town_new.mif")));
}

}  // namespace
}  // namespace geoshift::testing
