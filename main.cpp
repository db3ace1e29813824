#include <string>
#include <vector>

#include "cli/command_line.h"
#include "console/console_window.h"
#include "consolehost/console_host.h"
#include "driver/conversion_driver.h"
#include "run/run_control.h"

int main(int argc, char** argv) {
  using namespace geoshift;
  std::string_view path = argv[0] != nullptr ? argv[0] : "geoshift";
  // With arguments, an ordinary command for scripts; without, the dialogue as it always was.
  if (argc > 1) return RunCommandLine(path, std::vector<std::string>(argv + 1, argv + argc));
  std::string_view title = path.substr(path.find_last_of('/') + 1);
  std::unique_ptr<ConsoleWindow> console;
  ConsoleFailure failure = ConsoleFailure::kCannotOpen;
  if (std::unique_ptr<ConsoleHost> host = CreateConsoleHost(title)) {
    console = CreateConsoleWindow(std::move(host));
    failure = ConsoleFailure::kNoMemory;
  }
  return RunProgram(path, runConversion, std::move(console), failure);
}
