#include "console/console_window.h"

namespace geoshift {

// Minimal form until the console window lands: the run's console is only remembered.
namespace {
ConsoleWindow*& CurrentConsoleSlot() {
  static ConsoleWindow* console = nullptr;
  return console;
}
}  // namespace

ConsoleWindow* CurrentConsole() { return CurrentConsoleSlot(); }
void SetCurrentConsole(ConsoleWindow* console) { CurrentConsoleSlot() = console; }

}  // namespace geoshift
