// Ctrl+C typed at the terminal while a conversion runs interrupts it: the terminal is
// looked at while the program converts, not only while it waits for an answer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/map_run.h"
#include "tests/sample_maps.h"
#include "tests/tmux_session.h"

namespace geoshift::testing {
namespace {

using e2e::TmuxSession;

// About 28 MB: long enough that the test, however late it gets to stop the program on a
// loaded machine, stops it far from the end (the map is not read past the key).
constexpr int kCopies = 30000;
constexpr uint64_t kUnderWay = 9 * 32 * 1024;  // input read once the conversion is under way
constexpr uint64_t kReadWindow = 32 * 1024;    // what the input channel reads ahead at most

// The first field after the command of /proc/<pid>/stat: the state, then the parent.
std::string StatField(pid_t pid, int index) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  for (int i = 0; i <= index && rest >> field; ++i) {
  }
  return field;
}

pid_t ChildOf(pid_t parent) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stoi(name));
    if (StatField(pid, 1) == std::to_string(parent)) return pid;
  }
  return -1;
}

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

// The program is stopped once under way, Ctrl+C is typed into its terminal and, once the key
// waits there, it goes on: the key waits in the terminal as it would while the program is
// busy, and the program must find it there and stop at once, within what it had read
// ahead when it was stopped and one more read, however long the test itself took to stop
// it.
TEST(TerminalBreak, CtrlCTypedDuringTheConversionInterruptsIt) {
  if (!TmuxSession::Available())
    GTEST_SKIP() << "tmux is not installed; this test types at the program on a terminal";
  MapFolder folder;
  const RepeatedMap map = RepeatedSampleMap(kCopies);
  folder.Write("town.mif", map.input);
  const std::filesystem::path input = std::filesystem::canonical(folder.path() / "town.mif");

  TmuxSession::Options options;
  options.workingDirectory = folder.path().string();
  options.environment = {{"LC_ALL", "C.UTF-8"},
                         {"HOME", folder.path().string()},
                         {"XDG_CONFIG_HOME", (folder.path() / "config").string()}};
  TmuxSession pane("'" + std::string(GEOSHIFT_BINARY) + "'; echo \"exit=$?\"; read done", options);
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(pane.WaitForText("座標変換")) << pane.Capture();
  const pid_t program = ChildOf(pane.PanePid());
  ASSERT_GT(program, 0);

  std::istringstream answers(SampleAnswers("town"));
  for (std::string answer; std::getline(answers, answer);) {
    pane.Type(answer);
    pane.SendKeys({"Enter"});
  }
  ASSERT_TRUE(WaitFor([&] { return OffsetOf(program, input).value_or(0) >= kUnderWay; }))
      << pane.Capture();
  kill(program, SIGSTOP);
  ASSERT_TRUE(WaitFor([&] { return StatField(program, 0) == "T"; }));
  const std::optional<uint64_t> readWhenStopped = OffsetOf(program, input);
  ASSERT_TRUE(readWhenStopped.has_value()) << "the conversion ended before it could be stopped";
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

  const std::string output = folder.Read("town_new.mif").value_or("");
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.back(), '\x1a');
  const std::string kept = output.substr(0, output.size() - 1);
  EXPECT_TRUE(map.IsConvertedPrefix(kept)) << kept.size() << " bytes";
  EXPECT_LT(kept.size(), map.converted.size() / 2) << "the key was seen only near the end";
  EXPECT_LE(kept.size(), map.MostOutputBefore(*readWhenStopped + kReadWindow))
      << "the key was seen only well after the program went on";
}

}  // namespace
}  // namespace geoshift::testing
