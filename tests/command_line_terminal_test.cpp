// The command line's progress line, on a real terminal: tmux runs a batch with standard
// error on the pane, whose first map is held still until the line has shown.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/map_run.h"
#include "tests/program_process.h"
#include "tests/sample_maps.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

using e2e::TmuxSession;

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
  TmuxSession::Options options;
  // Tall enough for the sixteen notes, each wider than the pane and so on two rows.
  options.rows = 40;
  options.workingDirectory = folder.path().string();
  options.environment = {{"LC_ALL", "C.UTF-8"},
                         {"HOME", folder.path().string()},
                         {"XDG_CONFIG_HOME", (folder.path() / "config").string()}};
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
    EXPECT_NE(row.find(": 座標を変換せずに写した行: Rect 20000"), std::string::npos) << row;
    EXPECT_NE(row.find(" (--all-objects / MoveAllObjects=1 で移動)"), std::string::npos) << row;
    ++notes;
  }
  EXPECT_EQ(notes, 16u) << after;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(FileSizeOf((folder.path() / ("m" + std::to_string(i) + "_new.mif")).string()),
              map.converted.size());
  }
}

}  // namespace
}  // namespace geoshift::testing
