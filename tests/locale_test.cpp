// The program under locales the machine lacks or that cannot show Japanese: a UTF-8 locale
// that is not installed (ja_JP.UTF-8 on a fresh system) works as C.UTF-8; one whose
// character set cannot show Japanese is named on standard error, and Japanese typed into
// it is refused rather than taken as something else.
#include <gtest/gtest.h>

#include <string>

#include "tests/map_run.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

using e2e::RunCommand;
using e2e::TmuxSession;

// A locale no system installs, with the UTF-8 codeset in its name.
constexpr char kMissingUtf8Locale[] = "xx_XX.UTF-8";
constexpr char kBannerTitleUtf8[] = "座標変換";
// The C locale's codeset, as the C library names it, and the fix.
constexpr char kWarning[] =
    "geoshift: ANSI_X3.4-1968 cannot show Japanese text; start it with LANG=C.UTF-8\n";

// A shell command that runs the program in folder with only LANG of the locale variables
// set; typed may pipe its answers in ("printf ... | ").
std::string ProgramWithLang(const MapFolder& folder, const std::string& lang,
                            const std::string& typed = "") {
  return "cd '" + folder.path().string() + "' && " + typed +
         "env -u LC_ALL -u LC_CTYPE -u LC_MESSAGES LANG=" + lang +
         " HOME=. XDG_CONFIG_HOME=./config '" + GEOSHIFT_BINARY + "'";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

TEST(MissingLocale, AUtf8LocaleThatIsNotInstalledGivesUtf8OnTheStreams) {
  MapFolder folder;
  folder.Write("town.mif", ReadSourceFile("examples/town.mif"));
  int status = -1;
  const std::string console =
      RunCommand({"sh", "-c",
                  ProgramWithLang(folder, kMissingUtf8Locale,
                                  "printf 'town\\n0\\n0\\n0\\n0\\n0\\n1\\n1\\n' | ") +
                      " 2>/dev/null"},
                 &status);
  EXPECT_EQ(status, kComplete);
  // The banner in UTF-8, as in C.UTF-8, not the code page 932 bytes of the C locale.
  EXPECT_EQ(console.rfind(std::string(kBannerTitleUtf8) + "\r\n", 0), 0u) << console;
  EXPECT_EQ(console.find("\x8d\xc0\x95\x57"), std::string::npos);
  EXPECT_TRUE(folder.Read("town_new.mif").has_value());
}

TEST(MissingLocale, AUtf8LocaleThatIsNotInstalledShowsAndTakesJapaneseAtTheTerminal) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  MapFolder folder;
  TmuxSession pane(ProgramWithLang(folder, kMissingUtf8Locale) + "; echo \"exit=$?\"; read done",
                   TmuxSession::Options{});
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("ファイル名(拡張子はいりません)：?")) << pane.Capture();
  pane.Type("../地図データ/鎌倉");
  ASSERT_TRUE(pane.WaitForText("：? ../地図データ/鎌倉")) << pane.Capture();
  pane.SendKeys({"C-c"});
  ASSERT_TRUE(pane.WaitForText("任意のキーを押してください")) << pane.Capture();
  pane.SendKeys({"x"});
  ASSERT_TRUE(pane.WaitForText("exit=130")) << pane.Capture();  // ended as by SIGINT
  EXPECT_EQ(pane.Capture().find("the locale's character set"), std::string::npos) << pane.Capture();
}

TEST(LocaleWithoutJapanese, IsNamedAtTheStartAndAfterTheWindowAndRefusesJapaneseTyped) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  MapFolder folder;
  TmuxSession pane(ProgramWithLang(folder, "C") + "; echo \"exit=$?\"; read done",
                   TmuxSession::Options{});
  ASSERT_TRUE(pane.Started());
  // The first question as the C locale shows it: each double-byte character a '?' and a
  // blank, then the mark.
  ASSERT_TRUE(pane.WaitForText(")? ?")) << pane.Capture();
  // Japanese the locale cannot take is refused with the beep; what it can take arrives.
  EXPECT_FALSE(pane.BellRung());
  pane.Type("../地図/a");
  ASSERT_TRUE(pane.WaitForText(")? ? ..//a")) << pane.Capture();
  EXPECT_TRUE(pane.BellRung());
  pane.SendKeys({"C-c"});
  ASSERT_TRUE(pane.WaitForText("GEOSHIFT[24")) << pane.Capture();
  pane.SendKeys({"x"});
  ASSERT_TRUE(pane.WaitForText("exit=130")) << pane.Capture();  // ended as by SIGINT
  // Once before the window opened, once after it closed, with the fix.
  EXPECT_EQ(Count(pane.Capture(), kWarning), 2u) << pane.Capture();
}

}  // namespace
}  // namespace geoshift::testing
