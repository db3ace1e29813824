#ifndef GEOSHIFT_TESTS_TMUX_SESSION_H_
#define GEOSHIFT_TESTS_TMUX_SESSION_H_

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace geoshift::e2e {

// A detached tmux session whose one pane, of a fixed size (80 x 24 unless told), runs a
// shell command: the way to type at the real program on a real terminal and read its
// screen. Each session has a tmux server of its own (a socket in a fresh temporary
// folder), so tests may run side by side and never touch the user's tmux. The pane stays
// on screen after its command ends, so the end state can still be read.
class TmuxSession {
 public:
  struct Options {
    std::string workingDirectory;  // empty: the test's own
    // Set in the pane's environment, over the test process's own.
    std::vector<std::pair<std::string, std::string>> environment;
    int columns = 80;
    int rows = 24;
  };

  // A pane that works in folder, in a UTF-8 locale, with folder as its home and its
  // settings store inside it (folder/config), so the user's own are never touched.
  static Options InFolderUtf8(const std::string& folder);

  // Whether tmux can be run at all; a test skips with a message when it cannot.
  static bool Available();

  // Starts `sh -c command` in the pane.
  explicit TmuxSession(const std::string& command, const Options& options);
  explicit TmuxSession(const std::string& command) : TmuxSession(command, Options{}) {}
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Started() const { return started_; }

  // Keys by tmux's names: "Enter", "BSpace", "C-c", "Left", "F1", ...
  void SendKeys(std::initializer_list<std::string> keys);
  // Text typed as it stands (UTF-8), key names not interpreted.
  void Type(std::string_view text);

  // The pane's screen as text, one line per row, in UTF-8.
  std::string Capture();
  // The same with each line the terminal wrapped joined again: one line per line written.
  std::string CaptureJoined();
  // Polls the screen until it shows text; false when timeout passed first. The deadlines
  // are long: a sanitized build on a loaded machine may take many seconds to get there, and
  // a wait that holds returns as soon as it does.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = kDeadline);
  // Polls the screen until shows holds for it; that screen, or nothing when timeout passed
  // first. What a test reads of a changing screen must come from the one capture.
  std::optional<std::string> WaitForScreen(const std::function<bool(const std::string&)>& shows,
                                           std::chrono::milliseconds timeout = kDeadline);

  // `stty -a` of the pane's terminal, read from outside.
  std::string Stty();
  // The pane's cursor as "column,row".
  std::string Cursor();
  // Whether the pane shows the terminal's alternate screen (a full-screen program's).
  bool AlternateScreen();
  // Whether the pane's program has rung the bell since the session started.
  bool BellRung();
  // Sets the pane's size, as a window resized by the user.
  void Resize(int columns, int rows);
  // The process id of the pane's command (the shell that runs it).
  int PanePid();
  // Waits for the pane's command to end and gives its exit status (-1 on timeout).
  int WaitForExit(std::chrono::milliseconds timeout = kDeadline);
  // How many bytes typed at the pane's terminal wait there, not yet read by its program
  // (-1 when the terminal cannot be looked at).
  int TypedNotRead();

  static constexpr std::chrono::seconds kDeadline{60};

 private:
  // Runs tmux on this session's server with the arguments; its standard output.
  std::string Tmux(const std::vector<std::string>& args, int* status = nullptr);
  std::string Format(const std::string& format);

  std::string folder_;
  std::string socket_;
  std::string config_;
  std::string statusFile_;
  bool started_ = false;
};

// Runs a program with arguments (no shell) and gives its standard output; status gets the
// exit status, or -1 when it could not be run.
std::string RunCommand(const std::vector<std::string>& argv, int* status = nullptr,
                       const std::vector<std::pair<std::string, std::string>>& environment = {});

}  // namespace geoshift::e2e

#endif  // GEOSHIFT_TESTS_TMUX_SESSION_H_
