// Ctrl+C typed at the terminal while a conversion runs interrupts it: the terminal is
// looked at while the program converts, not only while it waits for an answer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/map_run.h"
#include "tests/program_process.h"
#include "tests/sample_maps.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

using e2e::TmuxSession;

// About 28 MB: long enough to be stopped early even when the test gets to stop it late.
constexpr int kCopies = 30000;
constexpr uint64_t kUnderWay = 9 * 32 * 1024;  // input read once the conversion is under way
constexpr uint64_t kReadWindow = 32 * 1024;    // what the input channel reads ahead at most

// How far the process has read the file it holds open on path.
std::optional<uint64_t> OffsetOf(pid_t pid, const std::filesystem::path& path) {
  std::error_code error;
  const std::string proc = "/proc/" + std::to_string(pid);
  for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd", error)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError) != path) continue;
    std::ifstream info(proc + "/fdinfo/" + entry.path().filename().string());
    std::string field;
    uint64_t value = 0;
    while (info >> field >> value) {
      if (field == "pos:") return value;
    }
  }
  return std::nullopt;
}

// Polls the condition until it holds; false after a deadline long enough for a sanitized
// build on a loaded machine.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + TmuxSession::kDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A conversion in a tmux pane, stopped (SIGSTOP) once under way.
struct StoppedConversion {
  std::unique_ptr<TmuxSession> pane;
  pid_t program = -1;
  uint64_t readWhenStopped = 0;  // how far the input had been read
};

// Starts the conversion of the map in folder and stops it once under way, before it has
// read a third of the map: far enough from its end to show that the key stops it. The test
// may get to stop it only late on a loaded machine, or only after the end; then the
// conversion is started again (a few times at the most). Nothing on failure.
std::optional<StoppedConversion> StartAndStop(const MapFolder& folder, const RepeatedMap& map) {
  const std::filesystem::path input = std::filesystem::canonical(folder.path() / "town.mif");
  TmuxSession::Options options;
  options.workingDirectory = folder.path().string();
  options.environment = {{"LC_ALL", "C.UTF-8"},
                         {"HOME", folder.path().string()},
                         {"XDG_CONFIG_HOME", (folder.path() / "config").string()}};
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::filesystem::remove(folder.path() / "town_new.mif");
    std::filesystem::remove_all(folder.path() / "config");
    // One process reading the map itself, whose file offset shows how far it has got: the
    // same map in chunks on several processors is stopped in parallel_conversion_test.
    std::filesystem::create_directories(folder.path() / "config/geoshift");
    std::filesystem::permissions(folder.path() / "config/geoshift",
                                 std::filesystem::perms::owner_all);
    std::ofstream(folder.path() / "config/geoshift/settings") << "ConversionJobs=1\n";
    StoppedConversion run;
    run.pane = std::make_unique<TmuxSession>(
        "'" + std::string(GEOSHIFT_BINARY) + "'; echo \"exit=$?\"; read done", options);
    TmuxSession& pane = *run.pane;
    EXPECT_TRUE(pane.Started());
    if (!pane.Started()) return std::nullopt;
    if (!pane.WaitForText("座標変換")) {
      ADD_FAILURE() << "no dialogue:\n" << pane.Capture();
      return std::nullopt;
    }
    run.program = ChildProcessOf(pane.PanePid());
    EXPECT_GT(run.program, 0);
    if (run.program <= 0) return std::nullopt;

    std::istringstream answers(SampleAnswers("town"));
    for (std::string answer; std::getline(answers, answer);) {
      pane.Type(answer);
      pane.SendKeys({"Enter"});
    }
    // Under way, or already at its end (the process gone).
    const bool underWay = WaitFor([&] {
      const std::optional<uint64_t> read = OffsetOf(run.program, input);
      return read.value_or(0) >= kUnderWay || ProcessStatField(run.program, 0).empty();
    });
    if (!underWay) {
      ADD_FAILURE() << "the conversion never got under way:\n" << pane.Capture();
      return std::nullopt;
    }
    kill(run.program, SIGSTOP);
    EXPECT_TRUE(WaitFor([&] {
      const std::string state = ProcessStatField(run.program, 0);
      return state == "T" || state.empty() || state == "Z";
    }));
    const std::optional<uint64_t> read = OffsetOf(run.program, input);
    if (read.has_value() && *read >= kUnderWay && *read < map.input.size() / 3) {
      run.readWhenStopped = *read;
      return run;
    }
    std::cerr << "stopped only once past " << read.value_or(map.input.size()) << " of "
              << map.input.size() << " bytes; starting again\n";
    kill(run.program, SIGKILL);
  }
  ADD_FAILURE() << "the conversion was never stopped early enough";
  return std::nullopt;
}

// The program is stopped once under way, Ctrl+C is typed into its terminal and, once the key
// waits there, it goes on: the key waits in the terminal as it would while the program is
// busy, and the program must find it there and stop at once, within what it had read
// ahead when it was stopped and one more read.
TEST(TerminalBreak, CtrlCTypedDuringTheConversionInterruptsIt) {
  if (!TmuxSession::Available())
    GTEST_SKIP() << "tmux is not installed; this test types at the program on a terminal";
  MapFolder folder;
  const RepeatedMap map = RepeatedSampleMap(kCopies);
  folder.Write("town.mif", map.input);
  std::optional<StoppedConversion> stopped = StartAndStop(folder, map);
  ASSERT_TRUE(stopped.has_value());
  TmuxSession& pane = *stopped->pane;
  const pid_t program = stopped->program;

  ASSERT_EQ(pane.TypedNotRead(), 0);
  pane.SendKeys({"C-c"});
  // tmux hands the key to the terminal in its own time; the program goes on once it is there.
  ASSERT_TRUE(WaitFor([&] { return pane.TypedNotRead() >= 1; })) << "the key never arrived";
  kill(program, SIGCONT);

  // 中断しました GEOSHIFT[n行], then the prompt; a key ends the run.
  ASSERT_TRUE(pane.WaitForText("任意のキーを押してください")) << pane.Capture();
  const std::string screen = pane.Capture();
  const size_t at = screen.find("中断しました GEOSHIFT[");
  ASSERT_NE(at, std::string::npos) << screen;
  const int statement = std::stoi(screen.substr(at + std::string("中断しました GEOSHIFT[").size()));
  EXPECT_GE(statement, 72) << "a statement of the data section";
  pane.SendKeys({"x"});
  ASSERT_TRUE(pane.WaitForText("exit=2")) << pane.Capture();

  EXPECT_FALSE(folder.Read("town_new.mif").has_value()) << "an interrupted map got its name";
  const std::string output = folder.Read("town_new.mif.partial").value_or("");
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.back(), '\x1a');
  const std::string kept = output.substr(0, output.size() - 1);
  EXPECT_TRUE(map.IsConvertedPrefix(kept)) << kept.size() << " bytes";
  EXPECT_LT(kept.size(), map.converted.size() / 2) << "the key was seen only near the end";
  EXPECT_LE(kept.size(), map.MostOutputBefore(stopped->readWhenStopped + kReadWindow))
      << "the key was seen only well after the program went on";
}

}  // namespace
}  // namespace geoshift::testing
