#ifndef GEOSHIFT_PARALLEL_CAPTURE_CONSOLE_H_
#define GEOSHIFT_PARALLEL_CAPTURE_CONSOLE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_window.h"

namespace geoshift {

// The console of a chunk process: keeps every item printed to it, to be printed again by
// the parent through the ordinary print, which places it on the real console. Its line
// has no width, so the print never starts a new line of its own here: that is decided
// where the items are printed again.
class CaptureConsole : public ConsoleWindow {
 public:
  int WriteText(std::string_view bytes) override {
    items.emplace_back(bytes);
    return 0;
  }
  LinePosition GetLinePosition() override { return {}; }
  bool Service() override { return true; }
  void EmptyKeyQueue() override {}
  bool ShowCaret(bool) override { return false; }
  bool WaitForKey() override { return false; }
  std::optional<std::string> ReadLine() override { return std::nullopt; }
  void ShowMessageBox(std::string_view, std::string_view, BoxIcon) override {}
  void Close() override {}

  std::vector<std::string> items;
};

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_CAPTURE_CONSOLE_H_
