#include "consolehost/error_box.h"

#include <string>

#include "host/charset.h"
#include "host/standard_streams.h"

namespace geoshift {

namespace {

// A box's line ends become plain line feeds on standard error, as the stream host's boxes.
std::string WithLineFeeds(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' ? '\n' : text[i];
  }
  return out;
}

}  // namespace

std::string BoxAsLines(std::string_view caption, std::string_view cp932Text) {
  std::string box = std::string(caption) + ": " + WithLineFeeds(cp932Text);
  if (box.back() != '\n') box += '\n';
  return box;
}

// See docs/behaviour.md, "Standard error is in the locale's character set".
void ShowBoxWithoutConsole(std::string_view caption, std::string_view cp932Text) {
  // Nowhere to show it: the run goes on without the box.
  WriteStandardError(Cp932ToLocaleReadable(BoxAsLines(caption, cp932Text)));
}

}  // namespace geoshift
