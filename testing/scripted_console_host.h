#ifndef GEOSHIFT_TESTING_SCRIPTED_CONSOLE_HOST_H_
#define GEOSHIFT_TESTING_SCRIPTED_CONSOLE_HOST_H_

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/console_window.h"
#include "consolehost/console_host.h"

namespace geoshift {

// A console host for tests: events are scripted, everything handed to it is recorded.
// When the scripted waits run out the window counts as closed.
class ScriptedConsoleHost : public ConsoleHost {
 public:
  std::deque<ConsoleEvent> waitEvents;  // answered by Wait(), in order
  std::deque<ConsoleEvent> pollEvents;  // answered by Poll(), in order
  std::vector<std::string> outputs;     // every Output() hand-over, separately
  int breakRequests = 0;                // pending TakeBreakRequest() answers
  int breakRequestsAfterWait = 0;       // become pending when the next Wait() answers
  int beeps = 0;
  int presents = 0;
  std::vector<uint8_t> lastCells;
  ScreenImage lastImage;
  std::vector<std::pair<std::string, std::string>> boxes;
  bool closed = false;
  bool fromStream = false;  // the answer to AnswersFromStream()

  static ConsoleEvent Keys(std::string keys) {
    ConsoleEvent event;
    event.kind = ConsoleEvent::kKeys;
    event.keys = std::move(keys);
    return event;
  }
  static ConsoleEvent Event(ConsoleEvent::Kind kind) {
    ConsoleEvent event;
    event.kind = kind;
    return event;
  }

  std::string Transcript() const {
    std::string all;
    for (const std::string& output : outputs) all += output;
    return all;
  }
  // The row of the last picture presented.
  std::string PresentedRow(int row) const {
    return std::string(lastCells.begin() + row * lastImage.columns,
                       lastCells.begin() + (row + 1) * lastImage.columns);
  }

  void Output(std::string_view cp932) override { outputs.emplace_back(cp932); }
  void Present(const ScreenImage& screen) override {
    ++presents;
    lastImage = screen;
    lastCells.assign(screen.cells, screen.cells + screen.rows * screen.columns);
  }
  ConsoleEvent Poll() override { return Next(pollEvents, ConsoleEvent::kNone); }
  ConsoleEvent Wait() override {
    breakRequests += breakRequestsAfterWait;
    breakRequestsAfterWait = 0;
    return Next(waitEvents, ConsoleEvent::kClosed);
  }
  bool TakeBreakRequest() override {
    if (breakRequests == 0) return false;
    --breakRequests;
    return true;
  }
  bool AnswersFromStream() const override { return fromStream; }
  void Beep() override { ++beeps; }
  void MessageBox(std::string_view caption, std::string_view text, BoxIcon) override {
    boxes.emplace_back(caption, text);
  }
  void Close() override { closed = true; }

 private:
  static ConsoleEvent Next(std::deque<ConsoleEvent>& events, ConsoleEvent::Kind whenEmpty) {
    if (events.empty()) return Event(whenEmpty);
    ConsoleEvent event = std::move(events.front());
    events.pop_front();
    return event;
  }
};

// A console window over a scripted host, installed as the run's console while it lives.
struct ScriptedConsole {
  ScriptedConsoleHost* host;
  std::unique_ptr<ConsoleWindow> window;

  ScriptedConsole() {
    auto owned = std::make_unique<ScriptedConsoleHost>();
    host = owned.get();
    window = CreateConsoleWindow(std::move(owned));
    SetCurrentConsole(window.get());
  }
  ~ScriptedConsole() { SetCurrentConsole(nullptr); }
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;
};

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_SCRIPTED_CONSOLE_HOST_H_
