#ifndef GEOSHIFT_CONSOLEHOST_CONSOLE_HOST_H_
#define GEOSHIFT_CONSOLEHOST_CONSOLE_HOST_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace geoshift {

// A picture of the console grid for the host to show: rows x columns cells of one
// code page 932 byte each, a double-byte character in two adjacent cells of a row.
struct ScreenImage {
  int columns = 80;
  int rows = 24;
  const uint8_t* cells = nullptr;  // rows * columns bytes, row by row
  int cursorRow = 0;
  int cursorColumn = 0;
  bool caretVisible = false;
};

// One thing that happened at the console.
struct ConsoleEvent {
  enum Kind { kNone, kKeys, kDoubleClick, kClosed } kind = kNone;
  std::string keys;  // kKeys: key codes in order (code page 932 bytes and control codes)
};

enum class BoxIcon { kError, kWarning };

// The platform below the console window: the terminal host (ncursesw) on a terminal, the
// stream host (standard input and output) in scripts. Abstract so tests can script it.
class ConsoleHost {
 public:
  virtual ~ConsoleHost() = default;
  // Every byte run handed to the console, and the line editor's echo of an answer line.
  // The stream host writes them out; the terminal host shows the grid instead.
  virtual void Output(std::string_view cp932) = 0;
  // Shows the grid now. Called at the servicing points and before every wait.
  virtual void Present(const ScreenImage& screen) = 0;
  // The next event already waiting, kNone when there is none. Never blocks; the stream
  // host does not read its input here.
  virtual ConsoleEvent Poll() = 0;
  // Waits for the next event (keys, a double click, or the window closed).
  virtual ConsoleEvent Wait() = 0;
  // A break request (Ctrl+C, or SIGINT on a stream) noticed since the last call. Both
  // hosts deliver a Ctrl+C twice over, as a break request here and as key code 3 in a
  // kKeys event, as the keyboard does: the line editor acts on the code, servicing on the
  // request.
  virtual bool TakeBreakRequest() = 0;
  // True when a Poll now would find no event and TakeBreakRequest no request, after the
  // same upkeep a Poll does. Servicing asks this first, many thousand times a second while
  // a conversion runs, and polls in full only on false; a host that cannot tell cheaply
  // keeps this answer.
  virtual bool PollQuiet() { return false; }
  // True when a Poll can find something new only after a console signal, or a note of its
  // own (host/console_signals.h), or once time has passed (a host that looks at its input only
  // every few milliseconds): servicing then polls it only when one of those happened
  // (run/console_service.h). A host that cannot promise this is polled every time.
  virtual bool QuietBetweenClockReadings() const { return false; }
  // True when the answers come from a stream that cannot take a line back (a pipe, a file):
  // an answer a question refuses is then not asked again, since the next line is meant for
  // the next question.
  virtual bool AnswersFromStream() const { return false; }
  virtual void Beep() = 0;
  virtual void MessageBox(std::string_view caption, std::string_view text, BoxIcon icon) = 0;
  // The window disappears; a terminal is restored exactly as it was found.
  virtual void Close() = 0;
};

// The terminal host when standard input and output are both terminals, else the stream
// host. Null when the console cannot be made.
std::unique_ptr<ConsoleHost> CreateConsoleHost(std::string_view title);

// Takes the character set from the environment's locale, once; CreateConsoleHost does it
// first, and a run without a console host (the command line) calls it itself.
void UseEnvironmentLocale();

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLEHOST_CONSOLE_HOST_H_
