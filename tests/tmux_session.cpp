#include "tests/tmux_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace geoshift::e2e {

namespace {

constexpr char kSession[] = "geo";
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// The test process's environment with the given names set over it.
std::vector<std::string> EnvironmentWith(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& change : changes) replaced = replaced || change.first == name;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& change : changes) env.push_back(change.first + "=" + change.second);
  return env;
}

}  // namespace

std::string RunCommand(const std::vector<std::string>& argv, int* status,
                       const std::vector<std::pair<std::string, std::string>>& environment) {
  if (status != nullptr) *status = -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStrings = EnvironmentWith(environment);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t child = fork();
  if (child < 0) {
    close(out[0]);
    close(out[1]);
    return {};
  }
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  if (status != nullptr && WIFEXITED(wstatus)) *status = WEXITSTATUS(wstatus);
  return text;
}

TmuxSession::Options TmuxSession::InFolderUtf8(const std::string& folder) {
  Options options;
  options.workingDirectory = folder;
  options.environment = {{"LANG", "C.UTF-8"},
                         {"LC_ALL", "C.UTF-8"},
                         {"HOME", folder},
                         {"XDG_CONFIG_HOME", folder + "/config"}};
  return options;
}

bool TmuxSession::Available() {
  int status = -1;
  RunCommand({"tmux", "-V"}, &status);
  return status == 0;
}

TmuxSession::TmuxSession(const std::string& command, const Options& options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "geoshift-tmux-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  folder_ = pattern;
  socket_ = folder_ + "/socket";
  config_ = folder_ + "/tmux.conf";
  // No status line (it would take a row of the pane); the pane kept after its command
  // ends; a terminal type whose description every ncurses install has.
  std::ofstream(config_) << "set -g status off\n"
                            "set -g remain-on-exit on\n"
                            "set -g default-terminal screen\n"
                            "set -g history-limit 0\n";
  std::vector<std::string> args = {"new-session", "-d",
                                   "-s",          kSession,
                                   "-x",          std::to_string(options.columns),
                                   "-y",          std::to_string(options.rows)};
  if (!options.workingDirectory.empty()) {
    args.push_back("-c");
    args.push_back(options.workingDirectory);
  }
  for (const auto& [name, value] : options.environment) {
    args.push_back("-e");
    args.push_back(name + "=" + value);
  }
  // The shell leaves its exit status in a file as it ends: tmux's own record of it is not
  // reliable (a pane can read as dead before tmux has reaped its process, and then its
  // status may never show).
  statusFile_ = folder_ + "/exit-status";
  args.insert(args.end(),
              {"sh", "-c", "trap 'echo $? > \"" + statusFile_ + "\"' EXIT\n" + command});
  int status = -1;
  Tmux(args, &status);
  started_ = status == 0;
}

TmuxSession::~TmuxSession() {
  if (started_) Tmux({"kill-server"});
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args, int* status) {
  std::vector<std::string> argv = {"tmux", "-u", "-S", socket_, "-f", config_};
  argv.insert(argv.end(), args.begin(), args.end());
  // The server reads and writes the screen as UTF-8 whatever the test's locale.
  return RunCommand(argv, status, {{"LC_ALL", "C.UTF-8"}});
}

std::string TmuxSession::Format(const std::string& format) {
  std::string s = Tmux({"display-message", "-p", "-t", kSession, format});
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

void TmuxSession::SendKeys(std::initializer_list<std::string> keys) {
  // "--" ends tmux's options, so a key or a text that starts with '-' is sent as it is.
  std::vector<std::string> args = {"send-keys", "-t", kSession, "--"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::Type(std::string_view text) {
  Tmux({"send-keys", "-t", kSession, "-l", "--", std::string(text)});
}

std::string TmuxSession::Capture() { return Tmux({"capture-pane", "-p", "-t", kSession}); }

std::string TmuxSession::CaptureJoined() {
  return Tmux({"capture-pane", "-p", "-J", "-t", kSession});
}

bool TmuxSession::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitForScreen(
             [text](const std::string& screen) { return screen.find(text) != std::string::npos; },
             timeout)
      .has_value();
}

std::optional<std::string> TmuxSession::WaitForScreen(
    const std::function<bool(const std::string&)>& shows, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const bool last = std::chrono::steady_clock::now() >= deadline;
    std::string screen = Capture();
    if (shows(screen)) return screen;
    if (last) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

int TmuxSession::TypedNotRead() {
  // The terminal's own end, opened without becoming anyone's controlling terminal; its
  // input queue is what the program has still to read.
  const int fd = open(Format("#{pane_tty}").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  int waiting = -1;
  if (ioctl(fd, FIONREAD, &waiting) != 0) waiting = -1;
  close(fd);
  return waiting;
}

std::string TmuxSession::Stty() { return RunCommand({"stty", "-a", "-F", Format("#{pane_tty}")}); }

int TmuxSession::PanePid() { return std::atoi(Format("#{pane_pid}").c_str()); }

std::string TmuxSession::Cursor() { return Format("#{cursor_x},#{cursor_y}"); }

bool TmuxSession::AlternateScreen() { return Format("#{alternate_on}") == "1"; }

// tmux flags the window when a bell rings in it while no client looks at it, which is
// always the case in a detached session.
bool TmuxSession::BellRung() { return Format("#{window_bell_flag}") == "1"; }

void TmuxSession::Resize(int columns, int rows) {
  Tmux(
      {"resize-window", "-t", kSession, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

int TmuxSession::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream statusFile(statusFile_);
    int status = -1;
    if (statusFile >> status) return status;
    // A shell ended by a signal leaves no file; tmux then knows the signal.
    if (Format("#{pane_dead}") == "1") {
      const std::string signal = Format("#{pane_dead_signal}");
      if (!signal.empty()) return 128 + std::atoi(signal.c_str());
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return -1;
}

}  // namespace geoshift::e2e
