// The program on terminals smaller than its 80 x 24 grid: the view follows the cursor, so
// the question being answered and a report's key prompt always show, and the whole grid
// shows again once the terminal is large enough.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/map_run.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

using e2e::TmuxSession;

constexpr char kBannerTitle[] = "座標変換";
constexpr char kPressAnyKey[] = "任意のキーを押してください";

TmuxSession::Options SmallPane(const MapFolder& folder, int columns, int rows) {
  TmuxSession::Options options;
  options.workingDirectory = folder.path().string();
  options.environment = {{"LC_ALL", "C.UTF-8"},
                         {"HOME", folder.path().string()},
                         {"XDG_CONFIG_HOME", (folder.path() / "config").string()}};
  options.columns = columns;
  options.rows = rows;
  return options;
}

std::string Program() { return std::string("'") + GEOSHIFT_BINARY + "'"; }

// The last non-empty row of a captured screen.
std::string LastRow(const std::string& screen) {
  std::string rest = screen;
  while (!rest.empty() && rest.back() == '\n') rest.pop_back();
  return rest.substr(rest.rfind('\n') + 1);
}

TEST(SmallTerminal, AReportAndItsKeyPromptShowAt60x15AndTheWholeGridOnceItGrows) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  MapFolder folder;
  // A map without its Data line: the header's copy reads past its end, and the run ends
  // with a report.
  folder.Write("nodata.mif", "Version 300\r\n");
  TmuxSession pane(Program(), SmallPane(folder, 60, 15));
  ASSERT_TRUE(pane.Started());
  // Each answer once its question shows (the capture drops the blank after the mark).
  const std::pair<const char*, const char*> dialogue[] = {
      {"いりません)：?", "nodata"},
      {"旧座標Ｘ(数学座標と同じ方向のもの)：?", "0"},
      {"旧座標Ｙ(数学座標と同じ方向のもの)：?", "0"},
      {"新座標Ｘ(数学座標と同じ方向のもの)：?", "0"},
      {"新座標Ｙ(数学座標と同じ方向のもの)：?", "0"},
      {"回転角度", "0"},
      {"縮小・拡大　Ｘ　?", "1"},
      {"縮小・拡大　Ｙ　?", "1"}};
  for (const auto& [question, answer] : dialogue) {
    ASSERT_TRUE(pane.WaitForText(question)) << pane.Capture();
    pane.Type(answer);
    pane.SendKeys({"Enter"});
  }
  // The report's three rows lie below a 15-row terminal's edge.
  ASSERT_TRUE(pane.WaitForText(kPressAnyKey)) << pane.Capture();
  const std::string small = pane.Capture();
  EXPECT_NE(small.find("GEOSHIFT [63行]:エラー[54]"), std::string::npos) << small;
  EXPECT_EQ(LastRow(small), kPressAnyKey) << small;
  EXPECT_EQ(small.find(kBannerTitle), std::string::npos) << "the view should have moved\n" << small;

  // Grown to the grid's size while the report waits: all of it shows, from the banner.
  pane.Resize(80, 24);
  ASSERT_TRUE(pane.WaitForText(kBannerTitle)) << pane.Capture();
  const std::string full = pane.Capture();
  EXPECT_EQ(full.find(kBannerTitle), 0u) << full;
  EXPECT_NE(full.find(kPressAnyKey), std::string::npos) << full;

  pane.SendKeys({"x"});
  EXPECT_EQ(pane.WaitForExit(), kReported) << pane.Capture();
}

TEST(SmallTerminal, TheQuestionAndTheTypedAnswerShowOnANarrowLowTerminal) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  MapFolder folder;
  folder.Write("town.mif", "Version 300\r\nData\r\n");  // the name question takes it
  TmuxSession pane(Program(), SmallPane(folder, 36, 10));
  ASSERT_TRUE(pane.Started());

  // The file name question is 34 cells wide: the answer typed after it goes past column
  // 36, and the view moves right to keep it whole.
  ASSERT_TRUE(pane.WaitForText("いりません)：?")) << pane.Capture();
  pane.Type("town");
  ASSERT_TRUE(pane.WaitForText("town")) << pane.Capture();
  EXPECT_NE(LastRow(pane.Capture()).find("? town"), std::string::npos) << pane.Capture();
  pane.SendKeys({"Enter"});

  // Three answers refused: the question asked again lies below the tenth row, and shows.
  ASSERT_TRUE(pane.WaitForText("もの)：?")) << pane.Capture();
  for (int refused = 1; refused <= 3; ++refused) {
    pane.Type("abc");
    pane.SendKeys({"Enter"});
  }
  pane.Type("12");
  ASSERT_TRUE(pane.WaitForText("? 12")) << pane.Capture();
  const std::string screen = pane.Capture();
  EXPECT_NE(LastRow(screen).find("もの)：? 12"), std::string::npos) << screen;
  // The three refusals above it, cut on the left as long as the view is moved right.
  size_t refusals = 0;
  for (size_t at = 0; (at = screen.find("入力してください", at)) != std::string::npos; ++at) {
    ++refusals;
  }
  EXPECT_EQ(refusals, 3u) << screen;

  pane.SendKeys({"C-c"});
  ASSERT_TRUE(pane.WaitForText(kPressAnyKey)) << pane.Capture();
  pane.SendKeys({"x"});
  EXPECT_EQ(pane.WaitForExit(), 2) << pane.Capture();
}

}  // namespace
}  // namespace geoshift::testing
