#include <string>
#include <vector>

#include "cli/command_line.h"
#include "console/console_window.h"
#include "consolehost/console_host.h"
#include "driver/conversion_driver.h"
#include "host/locale_setup.h"
#include "host/signal_ending.h"
#include "run/run_control.h"
#include "text/english_meanings.h"

namespace {

// The dialogue as it always was, and the signal that stopped it, if one did.
geoshift::ProcessEnding RunDialogue(std::string_view path) {
  using namespace geoshift;
  std::string_view title = path.substr(path.find_last_of('/') + 1);
  std::unique_ptr<ConsoleWindow> console;
  ConsoleFailure failure = ConsoleFailure::kCannotOpen;
  if (std::unique_ptr<ConsoleHost> host = CreateConsoleHost(title)) {
    console = CreateConsoleWindow(std::move(host));
    failure = ConsoleFailure::kNoMemory;
  }
  const int status = RunProgram(path, runConversion, std::move(console), failure);
  return {.exitStatus = status, .signal = SignalThatStoppedTheRun()};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace geoshift;
  std::string_view path = argv[0] != nullptr ? argv[0] : "geoshift";
  // See docs/behaviour.md, "Standard error gives an English meaning outside a Japanese locale".
  ShowEnglishMeanings(!MessagesAreJapanese());
  // With arguments, an ordinary command for scripts; without, the dialogue as it always was.
  const ProcessEnding ending =
      argc > 1 ? RunCommandLine(path, std::vector<std::string>(argv + 1, argv + argc))
               : RunDialogue(path);
  // Stopped by a signal: ended by it, once everything is settled.
  if (ending.signal != 0) EndBySignal(ending.signal);
  return ending.exitStatus;
}
