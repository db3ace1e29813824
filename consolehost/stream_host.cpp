#include "consolehost/stream_host.h"

#include "consolehost/error_box.h"
#include "consolehost/key_codes.h"
#include "host/console_io.h"
#include "host/console_signals.h"

namespace geoshift {

namespace {

// What a code page 932 byte that is no character becomes on a UTF-8 stream: U+FFFD.
constexpr char kUtf8Replacement[] = "\xef\xbf\xbd";

ConsoleEvent Closed() { return ConsoleEvent{ConsoleEvent::kClosed, {}}; }
ConsoleEvent Keys(std::string keys) { return ConsoleEvent{ConsoleEvent::kKeys, std::move(keys)}; }

}  // namespace

StreamHost::StreamHost(int in, int out, int err, bool utf8)
    : in_(in), out_(out), err_(err), utf8_(utf8) {
  if (utf8_) {
    toUtf8_ = std::make_unique<CharsetStream>("CP932", "UTF-8", kUtf8Replacement);
    // A typed character that code page 932 lacks is dropped, as the terminal refuses it.
    fromUtf8_ = std::make_unique<CharsetStream>("UTF-8", "CP932", "");
  }
  InstallConsoleSignals();
}

StreamHost::~StreamHost() { Close(); }

std::string StreamHost::ToStreamText(std::string_view cp932) {
  if (!utf8_) return std::string(cp932);
  std::string text;
  toUtf8_->Convert(cp932, text);
  toUtf8_->TakeRefused();
  return text;
}

void StreamHost::Output(std::string_view cp932) {
  if (shutDown_) return;
  buffer_ += ToStreamText(cp932);
  if (buffer_.size() >= kBufferLimit) Flush();
}

void StreamHost::Flush() {
  if (buffer_.empty()) return;
  // A reader that went away (EPIPE, SIGPIPE being ignored) or a full disk behind the
  // stream: nobody can see the console any more, which is the window being closed.
  // See docs/behaviour.md, "A reader that goes away closes the window".
  if (!closed_ && !WriteConsoleOutput(out_, buffer_)) {
    closed_ = true;
    NoteHostNews();  // a write of output found it: the next servicing must see it
  }
  buffer_.clear();
}

void StreamHost::NoticeSignals() {
  if (!AnyConsoleSignal()) return;
  if (TakeInterruptSignal()) {
    breakRequest_ = true;
    ctrlCKey_ = true;
  }
  if (CloseSignalled()) closed_ = true;
  TakeHostNews();  // what it noted is in closed_
  // A stream has no size to follow: a new terminal size behind it is dropped, or it would
  // keep every later servicing from being a quiet one.
  TakeResizeSignal();
}

bool StreamHost::TakeBreakRequest() {
  NoticeSignals();
  const bool taken = breakRequest_;
  breakRequest_ = false;
  return taken;
}

// Never reads the input: keys typed ahead of a question belong to that question, and a
// script's answers must not be eaten while a conversion runs.
ConsoleEvent StreamHost::Poll() {
  if (flushGate_.Due()) Flush();
  NoticeSignals();
  if (closed_ || (inputEnded_ && unread_.empty())) return Closed();
  if (ctrlCKey_) {
    ctrlCKey_ = false;
    return Keys(std::string(1, static_cast<char>(kKeyCtrlC)));
  }
  return {};
}

// Poll's upkeep without building an event; a signal waiting is left to the full poll.
bool StreamHost::PollQuiet() {
  if (flushGate_.Due()) Flush();
  if (AnyConsoleSignal()) return false;
  return !closed_ && !(inputEnded_ && unread_.empty()) && !ctrlCKey_ && !breakRequest_;
}

std::string StreamHost::KeysFromInput(std::string_view bytes) {
  std::string text;
  if (utf8_) {
    fromUtf8_->Convert(bytes, text);
    fromUtf8_->TakeRefused();
  } else {
    text.assign(bytes);
  }
  std::string keys;
  for (char c : text) {
    const bool lfAfterCr = afterCr_ && c == '\n';
    afterCr_ = c == '\r';
    // See docs/behaviour.md, "Keys that would mean something else are dropped".
    if (lfAfterCr || c == '\0') continue;  // code 0 would read as the window closing
    keys.push_back(c == '\r' || c == '\n' ? static_cast<char>(kKeyEnter) : c);
  }
  return keys;
}

// The keys read but not yet handed over, up to and including the first Enter: the line
// editor empties its queue at the end of a line, so a script's next answers must wait
// here for the next question rather than go into the queue with this one.
// See docs/behaviour.md, "Answers typed ahead reach their own questions".
ConsoleEvent StreamHost::TakeLine() {
  const size_t enter = unread_.find(static_cast<char>(kKeyEnter));
  const size_t length = enter == std::string::npos ? unread_.size() : enter + 1;
  std::string line = unread_.substr(0, length);
  unread_.erase(0, length);
  return Keys(std::move(line));
}

ConsoleEvent StreamHost::Wait() {
  Flush();
  for (;;) {
    NoticeSignals();
    if (ctrlCKey_) {
      ctrlCKey_ = false;
      return Keys(std::string(1, static_cast<char>(kKeyCtrlC)));
    }
    if (closed_) return Closed();
    if (!unread_.empty()) return TakeLine();
    if (inputEnded_) return Closed();
    std::string bytes;
    switch (WaitForConsoleInput(in_, -1, bytes)) {
      case ConsoleInput::kNothing:
      case ConsoleInput::kWaitCut:
        continue;
      case ConsoleInput::kWaitFailed:
        closed_ = true;
        continue;
      case ConsoleInput::kEnded:  // the end of the input closes the window, once its keys are used
        inputEnded_ = true;
        continue;
      case ConsoleInput::kBytes:
        break;
    }
    unread_ += KeysFromInput(bytes);
  }
}

void StreamHost::MessageBox(std::string_view caption, std::string_view text, BoxIcon /*icon*/) {
  Flush();  // what the console showed before the box stays before it
  const std::string box = BoxAsLines(caption, text);
  // See docs/behaviour.md, "Standard error is in the locale's character set".
  std::string line;
  if (utf8_) {
    CharsetStream toUtf8("CP932", "UTF-8", kUtf8Replacement);
    toUtf8.Convert(box, line);
    toUtf8.Finish(line);
  } else {
    line = Cp932ToLocaleReadable(box);
  }
  WriteConsoleOutput(err_, line);
}

void StreamHost::Close() {
  if (shutDown_) return;
  if (utf8_) {
    toUtf8_->Finish(buffer_);
  }
  Flush();
  shutDown_ = true;
  RestoreConsoleSignals();
}

}  // namespace geoshift
