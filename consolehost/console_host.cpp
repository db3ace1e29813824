#include "consolehost/console_host.h"

#include "consolehost/stream_host.h"
#include "consolehost/terminal_host.h"
#include "host/charset.h"
#include "host/locale_setup.h"
#include "host/standard_streams.h"

namespace geoshift {

void UseEnvironmentLocale() {
  // The program's only locale setting: the character set of the terminal, of the streams
  // and of file names follows the environment.
  static const bool localeSet = [] {
    SetLocaleFromEnvironment();
    return true;
  }();
  (void)localeSet;
}

std::unique_ptr<ConsoleHost> CreateConsoleHost(std::string_view title) {
  UseEnvironmentLocale();
  // See docs/behaviour.md, "The console is a terminal or the standard streams".
  if (StandardInputAndOutputAreTerminals()) return CreateTerminalHost(title);
  // The answers are typed at a terminal while the console's output goes to a file or a
  // pipe: the window is drawn on that terminal, so the person sees what is asked, and the
  // last picture goes where the output was sent. Where it cannot be drawn there, the
  // stream host serves as before.
  // See docs/behaviour.md, "A dialogue whose output is redirected is held on the terminal".
  if (StandardInputIsTerminal()) {
    if (std::unique_ptr<ConsoleHost> host = CreateTerminalHost(title)) return host;
  }
  return std::make_unique<StreamHost>(kStandardInput, kStandardOutput, kStandardError,
                                      LocaleIsUtf8());
}

}  // namespace geoshift
