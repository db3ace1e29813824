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
  return std::make_unique<StreamHost>(kStandardInput, kStandardOutput, kStandardError,
                                      LocaleIsUtf8());
}

}  // namespace geoshift
