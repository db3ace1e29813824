// The sample map converted as a person would: geoshift on a real 80 x 24 terminal (a tmux
// pane), each answer typed once its question shows.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/map_run.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

using e2e::TmuxSession;

// The sample converted at a terminal with the answers typed; a refused answer is typed
// again when its question shows again.
void ConvertTheSampleAtTheTerminal(const std::vector<std::string>& refusedNewX) {
  MapFolder folder;
  folder.Write("town.mif", ReadSourceFile("examples/town.mif"));

  TmuxSession::Options options;
  options.workingDirectory = folder.path().string();
  options.environment = {{"LANG", "C.UTF-8"},
                         {"LC_ALL", "C.UTF-8"},
                         {"HOME", folder.path().string()},
                         {"XDG_CONFIG_HOME", (folder.path() / "config").string()}};
  TmuxSession session("'" + std::string(GEOSHIFT_BINARY) + "'", options);
  ASSERT_TRUE(session.Started());

  // The questions as the screen shows them (the capture drops the blank after "?"), and
  // what the README says to type.
  const std::string newX = "新座標Ｘ(数学座標と同じ方向のもの)：?";
  std::vector<std::pair<std::string, std::string>> dialogue = {
      {"ファイル名(拡張子はいりません)：?", "town"},
      {"旧座標Ｘ(数学座標と同じ方向のもの)：?", "0"},
      {"旧座標Ｙ(数学座標と同じ方向のもの)：?", "0"},
  };
  for (const std::string& refused : refusedNewX) dialogue.emplace_back(newX, refused);
  const std::vector<std::pair<std::string, std::string>> rest = {
      {newX, "-0.0032"},          {"新座標Ｙ(数学座標と同じ方向のもの)：?", "0.0032"},
      {"回転角度　°", "0"},  // ° takes the two cells of a double-byte character
      {"縮小・拡大　Ｘ　?", "1"}, {"縮小・拡大　Ｙ　?", "1"},
  };
  dialogue.insert(dialogue.end(), rest.begin(), rest.end());
  ASSERT_TRUE(session.WaitForText("座標変換")) << session.Capture();
  int retries = 0;
  for (const auto& [question, answer] : dialogue) {
    if (question == newX && retries > 0) {
      // The question shows again after the retry message, on a line of its own.
      ASSERT_TRUE(session.WaitForText("もう一度入力してください")) << session.Capture();
    }
    if (question == newX) ++retries;
    ASSERT_TRUE(session.WaitForText(question)) << session.Capture();
    session.Type(answer);
    session.SendKeys({"Enter"});
  }

  EXPECT_EQ(session.WaitForExit(), 0) << session.Capture();
  EXPECT_EQ(folder.Read("town_new.mif"), ReadSourceFile("tests/fixtures/town_new.mif"));

  // The window has closed, and its story stays on the terminal's own screen: the phase
  // messages and the keyword line, then the note on what was copied unmoved.
  EXPECT_FALSE(session.AlternateScreen());
  // Joined, as the note is longer than the terminal is wide.
  const std::string left = session.CaptureJoined();
  EXPECT_NE(
      left.find("縮小・拡大　Ｙ　? 1\nファイルオープン\nヘッダー部分処理開始\nデータ処理開始\n"
                "Region Pline Pline Multiple Line Point Arc Ellipse Text\n"
                "town.mif: 座標を変換せずに写した行: Rect 1, Multipoint 1, Center 1 "
                "(--all-objects / MoveAllObjects=1 で移動)\n"),
      std::string::npos)
      << left;
}

TEST(TerminalConversion, ConvertsTheSampleMapTypedAtTheTerminal) {
  if (!TmuxSession::Available())
    GTEST_SKIP() << "tmux is not installed; this test types at the program on a terminal";
  ConvertTheSampleAtTheTerminal({});
}

// At a terminal a refused answer is asked again, as the operator sees the question again;
// only answers from a stream stop the run.
TEST(TerminalConversion, ARefusedAnswerIsAskedAgainAtTheTerminal) {
  if (!TmuxSession::Available())
    GTEST_SKIP() << "tmux is not installed; this test types at the program on a terminal";
  ConvertTheSampleAtTheTerminal({"-0,0032", "abc"});
}

}  // namespace
}  // namespace geoshift::testing
