#include "host/error_box.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/locale_text.h"

namespace geoshift {

void ShowBoxWithoutConsole(std::string_view caption, std::string_view cp932Text) {
  std::string line = Cp932ForLocale(caption) + ": " + Cp932ForLocale(cp932Text) + "\n";
  size_t written = 0;
  while (written < line.size()) {
    ssize_t n = write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to show it: the run goes on without the box
    written += static_cast<size_t>(n);
  }
}

}  // namespace geoshift
