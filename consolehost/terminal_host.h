#ifndef GEOSHIFT_CONSOLEHOST_TERMINAL_HOST_H_
#define GEOSHIFT_CONSOLEHOST_TERMINAL_HOST_H_

#include <memory>
#include <string_view>

#include "consolehost/console_host.h"

namespace geoshift {

// The console drawn on the terminal of standard input (host/terminal_device.h,
// ConsoleTerminal); null when there is none or it cannot be driven (an unknown TERM, or one
// without cursor addressing).
std::unique_ptr<ConsoleHost> CreateTerminalHost(std::string_view title);

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLEHOST_TERMINAL_HOST_H_
