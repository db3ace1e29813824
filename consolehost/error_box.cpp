#include "consolehost/error_box.h"

#include <string>

#include "host/charset.h"
#include "host/standard_streams.h"

namespace geoshift {

namespace {

// As the console's own output: in the locale's codeset where it can hold the text, the
// code page 932 bytes unchanged otherwise.
std::string Shown(std::string_view cp932) {
  return Cp932ToLocale(cp932).value_or(std::string(cp932));
}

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

void ShowBoxWithoutConsole(std::string_view caption, std::string_view cp932Text) {
  std::string line = Shown(caption) + ": " + Shown(WithLineFeeds(cp932Text));
  if (line.back() != '\n') line += '\n';
  // Nowhere to show it: the run goes on without the box.
  WriteStandardError(line);
}

}  // namespace geoshift
