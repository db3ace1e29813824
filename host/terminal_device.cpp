#include "host/terminal_device.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "host/terminal_restore.h"

namespace geoshift {

namespace {

class StandardTerminalDevice : public TerminalDevice {
 public:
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
    ArmTerminalRestore(STDOUT_FILENO, saved_, leaveSequence);
  }

  void RestoreModes() override {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
    DisarmTerminalRestore();
  }

  ConsoleInput WaitForInput(int timeoutMs, std::string& bytes) override {
    return WaitForConsoleInput(STDIN_FILENO, timeoutMs, bytes);
  }

  void Send(std::string_view bytes) override {
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
  }

  std::optional<TerminalSize> Size() override {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
      return std::nullopt;
    }
    return TerminalSize{size.ws_row, size.ws_col};
  }

 private:
  termios saved_{};
};

}  // namespace

TerminalDevice& StandardTerminal() {
  static StandardTerminalDevice terminal;
  return terminal;
}

}  // namespace geoshift
