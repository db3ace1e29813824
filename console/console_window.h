#ifndef GEOSHIFT_CONSOLE_CONSOLE_WINDOW_H_
#define GEOSHIFT_CONSOLE_CONSOLE_WINDOW_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "consolehost/console_host.h"
#include "core/line_position.h"

namespace geoshift {

// The console window as the rest of the program sees it: text output at the cursor, the
// line position, servicing, the key wait, the line editor and message boxes. Abstract so
// the run control can be tested with a scripted console.
class ConsoleWindow {
 public:
  virtual ~ConsoleWindow() = default;
  // Console text output; returns 0, or 27 when the console's state cannot be read.
  virtual int WriteText(std::string_view bytes) = 0;
  virtual LinePosition GetLinePosition() = 0;
  // Handles every event already waiting without waiting for more; a Ctrl+C among them
  // marks the break request of the run. Returns false when the window has been closed.
  virtual bool Service() = 0;
  // Empties the KeyQueue (keys typed ahead are dropped).
  virtual void EmptyKeyQueue() = 0;
  // Shows the grid now and sets the caret; returns whether the caret was visible.
  virtual bool ShowCaret(bool visible) = 0;
  // Waits until a key code arrives or the operator double-clicks; false when the window
  // was closed meanwhile.
  virtual bool WaitForKey() = 0;
  // The line editor: one answer line, or nothing when the window was closed. Ctrl+C and
  // Ctrl+X start the interruption from inside.
  virtual std::optional<std::string> ReadLine() = 0;
  virtual void ShowMessageBox(std::string_view caption, std::string_view text, BoxIcon icon) = 0;
  // The window disappears.
  virtual void Close() = 0;
  // Whether the window has been destroyed (closed by the program or by the operator).
  virtual bool IsClosed() const { return false; }
  // True when Service() can find something new only after a console signal, or once time
  // has passed (see ConsoleHost::QuietBetweenClockReadings); servicing then skips it
  // between readings of its clock. Otherwise it is serviced at every eleventh statement
  // start.
  virtual bool QuietBetweenClockReadings() const { return false; }
  // Whether the answers come from a stream (ConsoleHost::AnswersFromStream).
  virtual bool AnswersFromStream() const { return false; }
};

// The console window of the run over its host.
std::unique_ptr<ConsoleWindow> CreateConsoleWindow(std::unique_ptr<ConsoleHost> host);

// The run's console window; null when there is none (or it has been destroyed). Setting it
// also tells servicing how often to look at it.
ConsoleWindow* CurrentConsole();
void SetCurrentConsole(ConsoleWindow* console);

namespace console_detail {
// The current console cannot tell when it has news (see QuietBetweenClockReadings).
// Constant-initialised: the quiet servicing reads it without a guard.
inline constinit bool everyServicing = false;
}  // namespace console_detail

// Whether the current console must be looked at in every servicing, not only when a
// console signal has arrived or the servicing clock is read.
inline bool ConsoleWantsEveryServicing() { return console_detail::everyServicing; }

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLE_CONSOLE_WINDOW_H_
