#include "console/console_window.h"

#include <utility>

#include "console/console_screen.h"
#include "console/key_queue.h"
#include "console/line_editor.h"
#include "consolehost/key_codes.h"
#include "core/error_numbers.h"
#include "core/run_state.h"
#include "files/channels.h"

namespace geoshift {

// Ctrl+X in the line editor: the interruption, raised as error 98.
constexpr LocationCode kLineEditorCancel = MakeLocation(0x70, 1);

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The console window over its host: the grid and the key queue live here, the host only
// shows pictures of the grid and delivers events.
class HostedConsoleWindow final : public ConsoleWindow, private KeySource {
 public:
  explicit HostedConsoleWindow(std::unique_ptr<ConsoleHost> host) : host_(std::move(host)) {}

  int WriteText(std::string_view bytes) override;
  LinePosition GetLinePosition() override { return screen_.GetLinePosition(); }
  bool Service() override;
  void EmptyKeyQueue() override { keys_.Clear(); }
  bool ShowCaret(bool visible) override;
  bool WaitForKey() override;
  std::optional<std::string> ReadLine() override;
  void ShowMessageBox(std::string_view caption, std::string_view text, BoxIcon icon) override {
    host_->MessageBox(caption, text, icon);
  }
  void Close() override;
  bool IsClosed() const override { return closed_ || windowGone_; }
  bool QuietBetweenClockReadings() const override { return host_->QuietBetweenClockReadings(); }
  bool AnswersFromStream() const override { return host_->AnswersFromStream(); }

 private:
  uint8_t ReadKey() override;
  void Beep() override { host_->Beep(); }

  [[gnu::noinline]] bool ServiceInFull();
  void AcceptKey(uint8_t code);
  void AcceptEvent(const ConsoleEvent& event, std::string& keysOut);
  bool WaitForInput();
  void Present(bool force);

  std::unique_ptr<ConsoleHost> host_;
  ConsoleScreen screen_;
  KeyQueue keys_;
  // Keys of a waited-for event not yet taken. A host may deliver several keys in one
  // event; they are taken one at a time, as typed, so a line's Enter empties only what
  // was queued before it and the keys after it wait for the next read.
  std::string pendingInput_;
  bool caretVisible_ = false;
  bool caretShown_ = false;  // the caret state of the last picture
  bool doubleClicked_ = false;
  bool windowGone_ = false;  // the operator closed the window (or the input ended)
  bool closed_ = false;      // the program closed it
};

int HostedConsoleWindow::WriteText(std::string_view bytes) {
  if (!closed_) host_->Output(bytes);
  screen_.Write(bytes);
  return 0;
}

bool HostedConsoleWindow::Service() {
  if (closed_) return false;
  // The common case while a conversion runs: nothing waiting and nothing new to show.
  if (host_->PollQuiet() && !screen_.Changed() && caretShown_ == caretVisible_) {
    return !windowGone_;
  }
  return ServiceInFull();
}

// Out of line, so the quiet case above does not pay for this part's frame.
bool HostedConsoleWindow::ServiceInFull() {
  for (;;) {
    ConsoleEvent event = host_->Poll();
    if (event.kind == ConsoleEvent::kNone) break;
    std::string keys;
    AcceptEvent(event, keys);
    for (char key : keys) AcceptKey(static_cast<uint8_t>(key));
    if (windowGone_) return false;
  }
  if (host_->TakeBreakRequest()) RequestBreak();
  Present(false);
  return !windowGone_;
}

bool HostedConsoleWindow::ShowCaret(bool visible) {
  bool was = caretVisible_;
  caretVisible_ = visible;
  Present(true);
  return was;
}

bool HostedConsoleWindow::WaitForKey() {
  FlushOutputChannels();
  doubleClicked_ = false;
  while (keys_.IsEmpty() && !doubleClicked_) {
    if (!WaitForInput()) return false;
  }
  return true;
}

std::optional<std::string> HostedConsoleWindow::ReadLine() {
  FlushOutputChannels();
  const bool caretWas = caretVisible_;
  caretVisible_ = true;
  LineEditor editor(screen_, *this);
  LineEnding ending = editor.Edit();
  caretVisible_ = caretWas;
  // The screen shows the typed text; a stream transcript gets it here, once.
  if (!closed_ && !editor.text().empty()) host_->Output(editor.text());
  switch (ending) {
    case LineEnding::kEnter:
      WriteText(kLineEnd);
      keys_.Clear();
      Present(false);
      return editor.text();
    case LineEnding::kBreak:
      PerformInterruption();
      return std::nullopt;
    case LineEnding::kCancel:
      WriteText(kLineEnd);
      RaiseError(kInterruption, kLineEditorCancel);
      return std::nullopt;
    case LineEnding::kWindowClosed:
      break;
  }
  return std::nullopt;
}

void HostedConsoleWindow::Close() {
  if (closed_) return;
  // The host gets the grid as it stands at the end, which a terminal leaves behind.
  Present(true);
  closed_ = true;
  host_->Close();
}

uint8_t HostedConsoleWindow::ReadKey() {
  while (keys_.IsEmpty()) {
    if (!WaitForInput()) return kKeyWindowClosed;
  }
  return keys_.Take();
}

// A character event's codes go to the queue; Ctrl+C also marks the break request. Code 0
// is never a key: it means the window is gone.
void HostedConsoleWindow::AcceptKey(uint8_t code) {
  if (code == kKeyWindowClosed) return;
  if (code == kKeyCtrlC) RequestBreak();
  if (!keys_.Append(code)) host_->Beep();
}

void HostedConsoleWindow::AcceptEvent(const ConsoleEvent& event, std::string& keysOut) {
  switch (event.kind) {
    case ConsoleEvent::kKeys:
      keysOut += event.keys;
      break;
    case ConsoleEvent::kDoubleClick:
      doubleClicked_ = true;
      break;
    case ConsoleEvent::kClosed:
      windowGone_ = true;
      break;
    case ConsoleEvent::kNone:
      break;
  }
}

// Brings the next key towards the queue: one key left from an earlier event, else the
// next event of the host, waited for. False when the window is gone and nothing is left.
bool HostedConsoleWindow::WaitForInput() {
  if (!pendingInput_.empty()) {
    uint8_t code = static_cast<uint8_t>(pendingInput_.front());
    pendingInput_.erase(0, 1);
    AcceptKey(code);
    return true;
  }
  if (windowGone_ || closed_) return false;
  Present(false);
  ConsoleEvent event = host_->Wait();
  AcceptEvent(event, pendingInput_);
  // A break noticed by the host while waiting (SIGINT on a stream) acts as Ctrl+C typed,
  // so a waiting question is interrupted at once.
  // See docs/behaviour.md, "A break while waiting is a typed Ctrl+C".
  if (host_->TakeBreakRequest() &&
      event.keys.find(static_cast<char>(kKeyCtrlC)) == std::string::npos) {
    pendingInput_.push_back(static_cast<char>(kKeyCtrlC));
  }
  return true;
}

// Painting is lazy: a picture goes to the host only when the grid or the caret changed.
void HostedConsoleWindow::Present(bool force) {
  if (closed_) return;
  bool changed = screen_.TakeChanged() || caretShown_ != caretVisible_;
  if (!changed && !force) return;
  ScreenImage image;
  image.columns = screen_.columns();
  image.rows = screen_.rows();
  image.cells = screen_.cells();
  image.cursorRow = screen_.cursorRow();
  image.cursorColumn = screen_.cursorColumn();
  image.caretVisible = caretVisible_;
  caretShown_ = caretVisible_;
  host_->Present(image);
}

ConsoleWindow*& CurrentConsoleSlot() {
  static ConsoleWindow* console = nullptr;
  return console;
}

}  // namespace

std::unique_ptr<ConsoleWindow> CreateConsoleWindow(std::unique_ptr<ConsoleHost> host) {
  if (!host) return nullptr;
  return std::make_unique<HostedConsoleWindow>(std::move(host));
}

ConsoleWindow* CurrentConsole() { return CurrentConsoleSlot(); }
void SetCurrentConsole(ConsoleWindow* console) {
  CurrentConsoleSlot() = console;
  console_detail::everyServicing = console != nullptr && !console->QuietBetweenClockReadings();
}

}  // namespace geoshift
