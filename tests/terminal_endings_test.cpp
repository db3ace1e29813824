// However a run on a real terminal ends, the terminal is left as the program found it: its
// modes (`stty -a`) and the shell's own screen, out of the alternate screen, with the
// console's last picture written after what the shell had shown (a fault leaves none).
// Each case runs the program in a tmux pane behind a shell that waits before and after it,
// so the modes can be read on both sides.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/map_run.h"
#include "tests/program_process.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

using e2e::TmuxSession;

constexpr char kFirstQuestion[] = "ファイル名(拡張子はいりません)：?";
constexpr char kPressAnyKey[] = "任意のキーを押してください";

struct Ending {
  const char* name;
  // What the operator (or the system) does once the first question shows.
  std::function<void(TmuxSession&, pid_t program)> act;
  int exitStatus;
  std::string shownAfter;  // on the shell's screen once the program has gone; may be empty
  bool leavesPicture;      // the console's last picture follows the shell's own lines
};

void TypeAnswers(TmuxSession& pane, const std::string& name) {
  for (const char* answer : {name.c_str(), "0", "0", "0", "0", "0", "1", "1"}) {
    pane.Type(answer);
    pane.SendKeys({"Enter"});
  }
}

const Ending kEndings[] = {
    {"normal end", [](TmuxSession& pane, pid_t) { TypeAnswers(pane, "town"); }, 0,
     "データ処理開始\nPoint\nexit=0", true},
    {"error report",
     [](TmuxSession& pane, pid_t) {
       TypeAnswers(pane, "badtable");
       ASSERT_TRUE(pane.WaitForText(kPressAnyKey)) << pane.Capture();
       pane.SendKeys({"x"});
     },
     1, "GEOSHIFT [57行]:エラー[55]", true},
    {"Ctrl+X",
     [](TmuxSession& pane, pid_t) {
       pane.SendKeys({"C-x"});
       ASSERT_TRUE(pane.WaitForText(kPressAnyKey)) << pane.Capture();
       pane.SendKeys({"x"});
     },
     2, "中断しました GEOSHIFT[24行]\n" + std::string(kPressAnyKey), true},
    {"window closed (SIGHUP)", [](TmuxSession&, pid_t program) { kill(program, SIGHUP); }, 2,
     kFirstQuestion, true},
    {"SIGTERM", [](TmuxSession&, pid_t program) { kill(program, SIGTERM); }, 2, kFirstQuestion,
     true},
    // Any other signal that would end the process without being a fault closes the window.
    {"SIGQUIT", [](TmuxSession&, pid_t program) { kill(program, SIGQUIT); }, 2, kFirstQuestion,
     true},
    {"SIGUSR1", [](TmuxSession&, pid_t program) { kill(program, SIGUSR1); }, 2, kFirstQuestion,
     true},
    {"fault", [](TmuxSession&, pid_t program) { kill(program, SIGSEGV); }, 128 + SIGSEGV,
     "続行不可能なエラーが発生しました GEOSHIFT [24行]", false},
};

TEST(TerminalEndings, EveryEndingLeavesTheTerminalsModesAndScreenAsTheyWere) {
  if (!TmuxSession::Available()) {
    GTEST_SKIP() << "tmux is not installed; these tests run the program on a terminal "
                    "(scripts/install-deps installs it)";
  }
  // The fault case leaves no core file behind.
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(ending.name);
    MapFolder folder;
    folder.Write("town.mif", CrLf({"Version 300", "Data", "", "Point 1 2"}));
    // A map whose attribute table is a folder, which the opening refuses: a report.
    folder.Write("badtable.mif", CrLf({"Version 300", "Data"}));
    std::filesystem::create_directory(folder.path() / "badtable.mid");
    TmuxSession::Options options;
    options.workingDirectory = folder.path().string();
    options.environment = {{"LC_ALL", "C.UTF-8"},
                           {"HOME", folder.path().string()},
                           {"XDG_CONFIG_HOME", (folder.path() / "config").string()}};
    TmuxSession pane(std::string("echo waiting; read go; '") + GEOSHIFT_BINARY +
                         "'; echo \"exit=$?\"; read done",
                     options);
    ASSERT_TRUE(pane.Started());
    // tmux may still be setting the new pane's modes as the shell starts: the modes the
    // program finds are those that have settled once the shell waits.
    ASSERT_TRUE(pane.WaitForText("waiting")) << pane.Capture();
    std::string modesBefore = pane.Stty();
    for (std::string again; (again = pane.Stty()) != modesBefore;) modesBefore = again;
    ASSERT_NE(modesBefore, "");
    pane.SendKeys({"Enter"});
    ASSERT_TRUE(pane.WaitForText(kFirstQuestion)) << pane.Capture();
    const pid_t program = ChildProcessOf(pane.PanePid());
    ASSERT_GT(program, 0);

    ending.act(pane, program);
    ASSERT_TRUE(pane.WaitForText("exit=" + std::to_string(ending.exitStatus))) << pane.Capture();
    const std::string screen = pane.Capture();
    EXPECT_FALSE(pane.AlternateScreen()) << "the program's screen is still shown";
    // The shell's own lines first (its word and the Enter it read), then (but for a
    // fault) the console's lines as they were.
    const std::string shellLines = "waiting\n\n";
    EXPECT_EQ(screen.rfind(shellLines, 0), 0u) << screen;
    if (ending.leavesPicture) {
      EXPECT_EQ(screen.find("座標変換"), shellLines.size()) << screen;
    } else {
      EXPECT_EQ(screen.find("座標変換"), std::string::npos) << screen;
    }
    if (!ending.shownAfter.empty()) {
      EXPECT_NE(screen.find(ending.shownAfter), std::string::npos) << screen;
    }
    EXPECT_EQ(pane.Stty(), modesBefore);
  }
}

}  // namespace
}  // namespace geoshift::testing
