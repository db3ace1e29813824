#include "host/terminal_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "host/terminal_restore.h"

namespace geoshift {

namespace {

// Keys and modes through standard input, the screen through out (standard output, or the
// controlling terminal opened for it).
class StandardTerminalDevice : public TerminalDevice {
 public:
  StandardTerminalDevice(int out, FILE* drawing) : out_(out), drawing_(drawing) {}

  bool SaveModes() override { return tcgetattr(STDIN_FILENO, &saved_) == 0; }

  bool MakeRaw() override {
    termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return false;
    // What a drawing library's raw mode leaves to chance: flow control (Ctrl+S, Ctrl+Q), the
    // literal-next and discard keys (Ctrl+V, Ctrl+O), eighth-bit stripping, CR/LF
    // translation.
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT |
                                            INPCK | PARMRK);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
    return true;
  }

  void ArmRestoreAfterFault(std::string_view leaveSequence) override {
    ArmTerminalRestore(out_, saved_, leaveSequence);
  }

  void RestoreModes() override {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
    DisarmTerminalRestore();
  }

  ConsoleInput WaitForInput(int timeoutMs, std::string& bytes) override {
    return WaitForConsoleInput(STDIN_FILENO, timeoutMs, bytes);
  }

  FILE* DrawingStream() override { return drawing_; }

  void Send(std::string_view bytes) override {
    [[maybe_unused]] ssize_t n = write(out_, bytes.data(), bytes.size());
  }

  std::optional<TerminalSize> Size() override {
    winsize size{};
    if (ioctl(out_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
      return std::nullopt;
    }
    return TerminalSize{size.ws_row, size.ws_col};
  }

 private:
  int out_;
  FILE* drawing_;
  termios saved_{};
};

// Standard input's terminal opened anew for the screen, through the controlling terminal;
// -1 when the process has none, or when standard input is another terminal (the screen
// would then be drawn where nobody types). The terminal of standard input is the
// controlling one exactly when it can name the session it belongs to.
int ControllingTerminalOfInput() {
  if (tcgetsid(STDIN_FILENO) < 0) return -1;
  return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

StandardTerminalDevice* OnControllingTerminal() {
  const int fd = ControllingTerminalOfInput();
  if (fd < 0) return nullptr;
  FILE* drawing = fdopen(fd, "w");
  if (drawing == nullptr) {
    close(fd);
    return nullptr;
  }
  // Kept for the whole run, as standard output would be.
  return new StandardTerminalDevice(fd, drawing);
}

}  // namespace

TerminalDevice* ConsoleTerminal() {
  if (isatty(STDIN_FILENO) == 0) return nullptr;
  if (isatty(STDOUT_FILENO) != 0) {
    static StandardTerminalDevice onStandardOutput(STDOUT_FILENO, stdout);
    return &onStandardOutput;
  }
  static StandardTerminalDevice* onControllingTerminal = OnControllingTerminal();
  return onControllingTerminal;
}

}  // namespace geoshift
