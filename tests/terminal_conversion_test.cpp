// The sample map converted as a person would: geoshift on a real 80 x 24 terminal (a tmux
// pane), each answer typed once its question shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/map_run.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

using e2e::TmuxSession;

// A name typed at the file name question that is said to be wrong: what the screen then
// says about it, and what the test does before the name is typed again.
struct WrongName {
  std::string typed;
  std::string said;
  std::function<void(const MapFolder&)> thenDo = [](const MapFolder&) {};
};

// How the sample is converted at a terminal: the file it is in and the name typed for it,
// the names typed before that name (each said to be wrong), the answers refused at one of
// the later questions (each typed again when the question shows again), and the files
// that are there before the run.
struct TerminalRun {
  std::string mapFile = "town.mif";
  std::string name = "town";
  std::string newMap = "town_new.mif";
  std::vector<WrongName> wrongNames;
  std::vector<std::string> refusedNewX;
  std::vector<std::pair<std::string, std::string>> otherFiles;
};

// The retry message, and the name question as the screen shows it (the capture drops the
// blank after "?").
const std::string kRetry = "もう一度入力してください";
const std::string kNameQuestion = "ファイル名(拡張子はいりません)：?";

// How many times text stands on the screen.
size_t Occurrences(const std::string& screen, const std::string& text) {
  size_t count = 0;
  for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) {
    ++count;
  }
  return count;
}

void ConvertTheSampleAtTheTerminal(const TerminalRun& plan) {
  MapFolder folder;
  folder.Write(plan.mapFile, ReadSourceFile("examples/town.mif"));
  for (const auto& [name, bytes] : plan.otherFiles) folder.Write(name, bytes);

  TmuxSession session("'" + std::string(GEOSHIFT_BINARY) + "'",
                      TmuxSession::InFolderUtf8(folder.path().string()));
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText("座標変換")) << session.Capture();

  // Each wrong name is said on the line after it, then the retry message, and the name
  // question is asked again below them.
  size_t asked = 1;
  for (const WrongName& wrong : plan.wrongNames) {
    ASSERT_TRUE(session.WaitForScreen([&](const std::string& screen) {
      return Occurrences(screen, kNameQuestion) == asked;
    })) << session.Capture();
    session.Type(wrong.typed);
    session.SendKeys({"Enter"});
    ++asked;
    const std::string said = kNameQuestion + " " + wrong.typed + "\n" + wrong.said + "\n" + kRetry +
                             "\n" + kNameQuestion;
    ASSERT_TRUE(session.WaitForText(said)) << session.Capture();
    wrong.thenDo(folder);
  }

  // The questions, and what the README says to type.
  const std::string newX = "新座標Ｘ(数学座標と同じ方向のもの)：?";
  std::vector<std::pair<std::string, std::string>> dialogue = {
      {kNameQuestion, plan.name},
      {"旧座標Ｘ(数学座標と同じ方向のもの)：?", "0"},
      {"旧座標Ｙ(数学座標と同じ方向のもの)：?", "0"},
  };
  for (const std::string& refused : plan.refusedNewX) dialogue.emplace_back(newX, refused);
  const std::vector<std::pair<std::string, std::string>> rest = {
      {newX, "-0.0032"},          {"新座標Ｙ(数学座標と同じ方向のもの)：?", "0.0032"},
      {"回転角度　°", "0"},  // ° takes the two cells of a double-byte character
      {"縮小・拡大　Ｘ　?", "1"}, {"縮小・拡大　Ｙ　?", "1"},
  };
  dialogue.insert(dialogue.end(), rest.begin(), rest.end());
  int retries = 0;
  for (const auto& [question, answer] : dialogue) {
    if (question == newX && retries > 0) {
      // The question shows again after the retry message, on a line of its own.
      ASSERT_TRUE(session.WaitForText(kRetry + "\n" + newX)) << session.Capture();
    }
    if (question == newX) ++retries;
    ASSERT_TRUE(session.WaitForText(question)) << session.Capture();
    session.Type(answer);
    session.SendKeys({"Enter"});
  }

  EXPECT_EQ(session.WaitForExit(), 0) << session.Capture();
  EXPECT_EQ(folder.Read(plan.newMap), ReadSourceFile("tests/fixtures/town_new.mif"));

  // The window has closed, and its story stays on the terminal's own screen: the phase
  // messages and the keyword line, then the note on what was copied unmoved.
  EXPECT_FALSE(session.AlternateScreen());
  // Joined, as the note is longer than the terminal is wide.
  const std::string left = session.CaptureJoined();
  EXPECT_NE(
      left.find("縮小・拡大　Ｙ　? 1\nファイルオープン\nヘッダー部分処理開始\nデータ処理開始\n"
                "Region Pline Pline Multiple Line Point Arc Ellipse Text\n" +
                plan.mapFile +
                ": 座標を変換せずに写した行: Rect 1, Multipoint 1, Center 1 "
                "(--all-objects / MoveAllObjects=1 で移動)\n"),
      std::string::npos)
      << left;
}

#define SKIP_WITHOUT_TMUX()      \
  if (!TmuxSession::Available()) \
  GTEST_SKIP() << "tmux is not installed; this test types at the program on a terminal"

TEST(TerminalConversion, ConvertsTheSampleMapTypedAtTheTerminal) {
  SKIP_WITHOUT_TMUX();
  ConvertTheSampleAtTheTerminal({});
}

// At a terminal a refused answer is asked again, as the operator sees the question again;
// only answers from a stream stop the run.
TEST(TerminalConversion, ARefusedAnswerIsAskedAgainAtTheTerminal) {
  SKIP_WITHOUT_TMUX();
  TerminalRun plan;
  plan.refusedNewX = {"-0,0032", "abc"};
  ConvertTheSampleAtTheTerminal(plan);
}

// A map from Windows, its extension in capitals: found for the name typed without it, and
// the new map keeps the spelling.
TEST(TerminalConversion, AMapWithItsExtensionInCapitalsConverts) {
  SKIP_WITHOUT_TMUX();
  TerminalRun plan;
  plan.mapFile = "TOWN.MIF";
  plan.name = "TOWN";
  plan.newMap = "TOWN_new.MIF";
  ConvertTheSampleAtTheTerminal(plan);
}

// A name whose map is not there is said right after the name question, with the report's
// number and words, and the name is asked again; a name typed with its extension gets a
// second one, as ever, and is said the same way.
TEST(TerminalConversion, AMissingMapIsSaidAndTheNameAskedAgain) {
  SKIP_WITHOUT_TMUX();
  TerminalRun plan;
  plan.wrongNames = {{"nomap", "nomap.mif: エラー[63] ファイルが見つかりません"},
                     {"town.mif", "town.mif.mif: エラー[63] ファイルが見つかりません"}};
  ConvertTheSampleAtTheTerminal(plan);
}

// A map whose new map is there already is said the same way; once the new map is gone the
// same name converts.
TEST(TerminalConversion, AnExistingNewMapIsSaidAndTheNameAskedAgain) {
  SKIP_WITHOUT_TMUX();
  TerminalRun plan;
  plan.otherFiles = {{"town_new.mif", "an earlier run's"}};
  plan.wrongNames = {
      {"town", "town_new.mif: エラー[64] ファイルは既に存在します",
       [](const MapFolder& folder) { std::filesystem::remove(folder.path() / "town_new.mif"); }}};
  ConvertTheSampleAtTheTerminal(plan);
}

// The names are judged again when the files are opened: a map taken at the name question
// and gone by the time the numbers are typed stops the run with the report, as ever.
TEST(TerminalConversion, AMapGoneAfterTheNameQuestionIsReportedAtTheOpening) {
  SKIP_WITHOUT_TMUX();
  MapFolder folder;
  folder.Write("town.mif", ReadSourceFile("examples/town.mif"));
  TmuxSession::Options options;
  options.workingDirectory = folder.path().string();
  options.environment = {{"LC_ALL", "C.UTF-8"},
                         {"HOME", folder.path().string()},
                         {"XDG_CONFIG_HOME", (folder.path() / "config").string()}};
  TmuxSession session("'" + std::string(GEOSHIFT_BINARY) + "'", options);
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText(kNameQuestion)) << session.Capture();
  session.Type("town");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("旧座標Ｘ(数学座標と同じ方向のもの)：?")) << session.Capture();
  std::filesystem::remove(folder.path() / "town.mif");
  for (const char* answer : {"0", "0", "0", "0", "0", "1", "1"}) {
    session.Type(answer);
    session.SendKeys({"Enter"});
  }
  ASSERT_TRUE(session.WaitForText("GEOSHIFT [57行]:エラー[63]")) << session.Capture();
  ASSERT_TRUE(session.WaitForText("任意のキーを押してください")) << session.Capture();
  EXPECT_EQ(Occurrences(session.Capture(), kNameQuestion), 1u) << session.Capture();
  session.SendKeys({"x"});
  EXPECT_EQ(session.WaitForExit(), kReported) << session.Capture();
  EXPECT_FALSE(folder.Read("town_new.mif").has_value());
}

}  // namespace
}  // namespace geoshift::testing
