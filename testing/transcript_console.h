#ifndef GEOSHIFT_TESTING_TRANSCRIPT_CONSOLE_H_
#define GEOSHIFT_TESTING_TRANSCRIPT_CONSOLE_H_

// For tests only: a console window that follows a script and keeps a transcript, so the
// run control can be driven without a terminal. The transcript outlives the window (the
// run destroys its console at the end).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console_window.h"
#include "core/run_state.h"

namespace geoshift {

struct ConsoleScript {
  // What the run did to the console, in order: "write:<bytes>", "empty", "caret:1",
  // "wait", "close", ... ("service" calls are counted, not logged).
  std::vector<std::string> calls;
  std::string written;                 // every byte written, in order
  std::vector<uint16_t> servicedAt;    // statementNumber at each servicing
  std::function<bool(int)> onService;  // given the 1-based servicing; false: closed
  std::function<bool()> onWaitForKey;  // false: the window was closed meanwhile
  std::function<void()> onClose;       // what a host does besides as the window closes
  bool caretVisible = false;
  bool destroyed = false;
};

class TranscriptConsole : public ConsoleWindow {
 public:
  explicit TranscriptConsole(ConsoleScript& script) : script_(script) {}
  ~TranscriptConsole() override { script_.destroyed = true; }

  int WriteText(std::string_view bytes) override {
    script_.calls.push_back("write:" + std::string(bytes));
    script_.written += bytes;
    return 0;
  }
  LinePosition GetLinePosition() override { return {}; }
  bool Service() override {
    script_.servicedAt.push_back(TheRunState().statementNumber);
    int n = static_cast<int>(script_.servicedAt.size());
    return script_.onService ? script_.onService(n) : true;
  }
  void EmptyKeyQueue() override { script_.calls.push_back("empty"); }
  bool ShowCaret(bool visible) override {
    script_.calls.push_back(visible ? "caret:1" : "caret:0");
    bool was = script_.caretVisible;
    script_.caretVisible = visible;
    return was;
  }
  bool WaitForKey() override {
    script_.calls.push_back("wait");
    return script_.onWaitForKey ? script_.onWaitForKey() : true;
  }
  std::optional<std::string> ReadLine() override { return std::string(); }
  void ShowMessageBox(std::string_view caption, std::string_view text, BoxIcon) override {
    script_.calls.push_back("box:" + std::string(caption) + ":" + std::string(text));
  }
  void Close() override {
    script_.calls.push_back("close");
    if (script_.onClose) script_.onClose();
  }

 private:
  ConsoleScript& script_;
};

inline std::unique_ptr<ConsoleWindow> MakeTranscriptConsole(ConsoleScript& script) {
  return std::make_unique<TranscriptConsole>(script);
}

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_TRANSCRIPT_CONSOLE_H_
