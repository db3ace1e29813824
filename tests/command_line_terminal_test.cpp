// The command line on a real terminal: tmux runs a batch with standard error on the pane,
// whose first map is held still until its progress line has shown; and Ctrl+C typed there
// stops a shell loop that runs geoshift once per map.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "tests/map_run.h"
#include "tests/program_process.h"
#include "tests/sample_maps.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

using e2e::TmuxSession;

// A pane working in the folder, in a UTF-8 locale, with the settings store inside it.
TmuxSession::Options PaneIn(const MapFolder& folder) {
  TmuxSession::Options options;
  options.workingDirectory = folder.path().string();
  options.environment = {{"LC_ALL", "C.UTF-8"},
                         {"HOME", folder.path().string()},
                         {"XDG_CONFIG_HOME", (folder.path() / "config").string()}};
  return options;
}

TEST(CommandLineTerminal, ShowsOneProgressLineAndClearsItAtTheEnd) {
  if (!TmuxSession::Available()) {
    GTEST_SKIP() << "tmux is not installed; this test runs a batch on a terminal "
                    "(scripts/install-deps installs it)";
  }
  // One map of about 20 MB under 16 names, one after another.
  MapFolder folder;
  const RepeatedMap map = RepeatedSampleMap(20000);
  folder.Write("m0.mif", map.input);
  std::string names;
  for (int i = 0; i < 16; ++i) {
    const std::string name = "m" + std::to_string(i);
    if (i > 0)
      std::filesystem::create_hard_link(folder.path() / "m0.mif", folder.path() / (name + ".mif"));
    names += " " + name;
  }
  TmuxSession::Options options = PaneIn(folder);
  // Tall enough for the sixteen notes, each wider than the pane and so on three rows.
  options.rows = 60;
  TmuxSession pane(
      std::string("'") + GEOSHIFT_BINARY + "' --jobs 1" + names + "; echo \"exit=$?\"; read done",
      options);
  ASSERT_TRUE(pane.Started());
  // The first map's worker is stopped, so that the batch lasts past the line's first second
  // however fast the maps convert; it goes on once the line has shown.
  pid_t worker = -1;
  for (int tries = 0; worker < 0 && tries < 2000; ++tries) {
    const pid_t program = ChildProcessOf(pane.PanePid());
    if (program > 0) worker = ChildProcessOf(program);
    if (worker < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(worker, 0) << "no worker of the batch:\n" << pane.Capture();
  ASSERT_EQ(kill(worker, SIGSTOP), 0);
  // The line is cleared as each map ends and drawn again at the next tick: the screen must
  // at some time show it whole, its parts on one row.
  const auto showsTheLine = [](const std::string& screen) {
    const size_t at = screen.find("/16 maps, ");
    if (at == std::string::npos) return false;
    const size_t start =
        screen.rfind('\n', at) == std::string::npos ? 0 : screen.rfind('\n', at) + 1;
    const std::string row = screen.substr(start, screen.find('\n', at) - start);
    return row.find(" MB read, ", at - start) != std::string::npos &&
           row.find(" MB/s") != std::string::npos;
  };
  const bool shown = pane.WaitForScreen(showsTheLine).has_value();
  kill(worker, SIGCONT);
  ASSERT_TRUE(shown) << "no progress line of maps, megabytes read and speed:\n" << pane.Capture();
  // A sanitized build on a loaded machine takes minutes over the batch.
  ASSERT_TRUE(pane.WaitForText("exit=0", std::chrono::minutes(10))) << pane.Capture();
  // Joined, as a note is longer than the pane is wide.
  const std::string after = pane.CaptureJoined();
  EXPECT_EQ(after.find("maps,"), std::string::npos) << "the line is cleared:\n" << after;
  // Nothing else is left on the screen but each map's note of the lines it copied unmoved.
  size_t notes = 0;
  for (size_t at = 0; at < after.find("exit=0");) {
    const size_t end = after.find('\n', at);
    const std::string row = after.substr(at, end - at);
    at = end + 1;
    if (row.empty()) continue;
    EXPECT_NE(row.find(": 座標を変換せずに写した行 (lines copied without converting their "
                       "coordinates): Rect 20000"),
              std::string::npos)
        << row;
    EXPECT_NE(row.find(" (--all-objects / MoveAllObjects=1 で移動) (the option that moves them)"),
              std::string::npos)
        << row;
    ++notes;
  }
  EXPECT_EQ(notes, 16u) << after;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(FileSizeOf((folder.path() / ("m" + std::to_string(i) + "_new.mif")).string()),
              map.converted.size());
  }
}

// `for f in a b c; do geoshift ... $f; done` in bash, the shell a user types such a loop in:
// Ctrl+C at the terminal is SIGINT to the shell and to geoshift, and the shell ends its loop
// only when the command it waited for died by that signal. a's conversion is held still (its
// map's process stopped) until the key has reached it, so that the key comes while a is
// converted however fast the machine; b and c are never begun.
TEST(CommandLineTerminal, CtrlCStopsAShellLoopOfMaps) {
  if (!TmuxSession::Available()) {
    GTEST_SKIP() << "tmux is not installed; this test types Ctrl+C at a shell loop "
                    "(scripts/install-deps installs it)";
  }
  MapFolder folder;
  const RepeatedMap map = RepeatedSampleMap(20000);
  folder.Write("a.mif", map.input);
  for (const char* name : {"b.mif", "c.mif"})
    std::filesystem::create_hard_link(folder.path() / "a.mif", folder.path() / name);
  const TmuxSession::Options options = PaneIn(folder);
  // The pane's own shell takes the key for itself and stays to tell how bash ended, so that
  // the screen stays for the test to read; bash, run by it, has the key's default action.
  TmuxSession pane(std::string("trap : INT; bash --norc --noprofile -c '") +
                       "for f in a b c; do \"$0\" -j 1 --to=-0.0032,0.0032 \"$f\"; "
                       "echo \"after $f $?\"; done' '" +
                       GEOSHIFT_BINARY + "'; echo \"bash=$?\"; read done",
                   options);
  ASSERT_TRUE(pane.Started());
  const std::filesystem::path input = std::filesystem::canonical(folder.path() / "a.mif");
  pid_t worker = -1;
  ASSERT_TRUE(WaitUntil(
      [&] {
        // The pane's shell, bash, geoshift, a's process.
        const pid_t bash = ChildProcessOf(pane.PanePid());
        const pid_t program = bash > 0 ? ChildProcessOf(bash) : -1;
        worker = program > 0 ? ChildProcessOf(program) : -1;
        return worker > 0 && OffsetInProcess(worker, input.string()).value_or(0) > 0;
      },
      TmuxSession::kDeadline))
      << "a's conversion never got under way:\n"
      << pane.Capture();
  ASSERT_EQ(kill(worker, SIGSTOP), 0);
  ASSERT_TRUE(WaitUntil([&] { return ProcessStatField(worker, 0) == "T"; }));
  ASSERT_LT(OffsetInProcess(worker, input.string()).value_or(map.input.size()), map.input.size())
      << "a was read to its end before it could be held";
  pane.SendKeys({"C-c"});
  // The terminal's SIGINT (and the one the batch passes on) waits for the held process.
  EXPECT_TRUE(WaitUntil([&] { return ProcessSignalSetHas(worker, "ShdPnd", SIGINT); },
                        TmuxSession::kDeadline))
      << pane.Capture();
  kill(worker, SIGCONT);

  // bash ends its loop with the command, by the same signal: nothing after it runs. a says
  // where it stopped, as ever.
  ASSERT_TRUE(pane.WaitForText("bash=")) << pane.Capture();
  const std::string shown = pane.Capture();
  EXPECT_NE(shown.find("bash=130"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("after "), std::string::npos) << "the loop went on:\n" << shown;
  EXPECT_TRUE(
      std::regex_search(shown, std::regex("a\\.mif:[0-9]+: GEOSHIFT \\[[0-9]+行\\] 中断しました")))
      << shown;
  EXPECT_FALSE(folder.Read("a_new.mif").has_value()) << "a stopped map got its name";
  const std::string output = folder.Read("a_new.mif.partial").value_or("");
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.back(), '\x1a');
  EXPECT_TRUE(map.IsConvertedPrefix(output.substr(0, output.size() - 1))) << output.size();
  EXPECT_LT(output.size(), map.converted.size()) << "a was converted to its end";
  EXPECT_FALSE(folder.Read("b_new.mif").has_value()) << "b was converted";
  EXPECT_FALSE(folder.Read("c_new.mif").has_value()) << "c was converted";
}

}  // namespace
}  // namespace geoshift::testing
