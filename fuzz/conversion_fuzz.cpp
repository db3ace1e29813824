// Any bytes converted as the map town.mif, with fixed answers, through files in memory and
// a scripted console: every run ends with the end statement or with an error report, never
// with a crash, a hang, a wait for keys nobody types, or a file left open.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "console/console_window.h"
#include "consolehost/console_host.h"
#include "conversion/driver_state.h"
#include "core/run_state.h"
#include "driver/conversion_driver.h"
#include "files/channels.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_entry.h"
#include "fuzz/memory_file_system.h"
#include "run/run_control.h"

// The fuzzer's own fault handlers must stay in place while a run installs its fault report,
// so that a crash inside a run is reported by the sanitizer with its input kept.
extern "C" const char* __asan_default_options() {
  return "handle_segv=2:handle_sigbus=2:handle_sigill=2:handle_sigfpe=2";
}

namespace geoshift::fuzzing {
namespace {

// The operator's answers, each ended by Enter: the file name and the seven numbers.
constexpr std::string_view kAnswerSets[] = {
    "town\r0\r0\r0\r0\r0\r1\r1\r",                       // nothing moves
    "town\r139.5\r35.3\r-0.0032\r0.0032\r30\r2\r0.5\r",  // turned and stretched
    "town\r0\r0\r0\r0\r-90\r1E308\r1E308\r",             // every coordinate overflows
    "town\r1\r1\r1\r1\r180.25\r0\r-1\r",                 // scales replaced by 1
};
constexpr char kMapPath[] = "/memory/town.mif";
constexpr char kNewMapPath[] = "/memory/town_new.mif";
// "\r\nGEOSHIFT [" and "]:エラー[", the two halves of every report's header.
constexpr std::string_view kReportStart = "\r\nGEOSHIFT [";
constexpr std::string_view kReportError = "]:\x83\x47\x83\x89\x81\x5b[";

// Everything the console was handed during one run; it outlives the host, which the run
// destroys with its window.
std::string& Transcript() {
  static std::string transcript;
  return transcript;
}

// A console that types the answers, then one key for a report's key wait, and then counts as
// closed; it never reports a break.
class AnsweringHost : public ConsoleHost {
 public:
  explicit AnsweringHost(std::string_view answers) : answers_(answers) {}
  void Output(std::string_view cp932) override { Transcript().append(cp932); }
  void Present(const ScreenImage&) override {}
  ConsoleEvent Poll() override { return ConsoleEvent{}; }
  ConsoleEvent Wait() override {
    ConsoleEvent event;
    ++waits_;
    if (waits_ == 1) {
      event.kind = ConsoleEvent::kKeys;
      event.keys = std::string(answers_);
    } else if (waits_ == 2) {
      event.kind = ConsoleEvent::kKeys;
      event.keys.push_back(' ');  // any key ends a report's key wait
    } else {
      event.kind = ConsoleEvent::kClosed;
    }
    return event;
  }
  bool TakeBreakRequest() override { return false; }
  void Beep() override {}
  void MessageBox(std::string_view, std::string_view text, BoxIcon) override {
    Transcript().append(text);
  }
  void Close() override {}

 private:
  std::string_view answers_;
  int waits_ = 0;
};

MemoryFileSystem& Files() {
  static MemoryFileSystem files;
  return files;
}

// The error record of the reports goes to a folder of the fuzzer's own, never the user's.
void UseTemporarySettings() {
  // Memory-backed where there is such a folder: most runs write a record.
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                         ? "/dev/shm"
                                         : std::filesystem::temp_directory_path();
  static std::string folder = (base / "geoshift-fuzz-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  std::atexit([] { std::filesystem::remove_all(folder); });
}

}  // namespace
}  // namespace geoshift::fuzzing

// The first byte chooses the answers and whether every kind is moved; the rest is the map.
namespace geoshift::fuzzing {

void SetUpTarget() {
  UseTemporarySettings();
  ReplaceFileSystem(&Files());
}

void TryInput(const FuzzInput& in) {
  const std::string_view input = in.whole;
  const std::string_view answers = kAnswerSets[in.choice % std::size(kAnswerSets)];
  MemoryFileSystem& files = Files();
  files.Reset();
  files.files[kMapPath] = std::string(in.rest);
  Transcript().clear();
  // One process runs many conversions: each starts from the driver's first state.
  TheConversionState() = ConversionState{};
  // The choice's next bit moves every kind, as --all-objects does.
  SetMoveAllObjects(in.choice / std::size(kAnswerSets) % 2 == 1);

  const int status = RunProgram("geoshift", runConversion,
                                CreateConsoleWindow(std::make_unique<AnsweringHost>(answers)));

  const std::string& transcript = Transcript();
  const size_t report = transcript.find(kReportStart);
  const bool reported =
      report != std::string::npos && transcript.find(kReportError, report) != std::string::npos;
  FUZZ_CHECK(status == kExitComplete || status == kExitErrorReport, input);
  FUZZ_CHECK(reported == (status == kExitErrorReport), input);
  // The end of the run closed every file, and the new map got its closing byte.
  FUZZ_CHECK(files.OpenHandles() == 0, input);
  for (uint16_t channel = 1; channel <= 255; ++channel) FUZZ_CHECK(!IsChannelOpen(channel), input);
  FUZZ_CHECK(!TheRunState().running && !TheRunState().errorActive, input);
  FUZZ_CHECK(files.files.at(kMapPath) == in.rest, input);
  const auto written = files.files.find(kNewMapPath);
  FUZZ_CHECK(written != files.files.end(), input);
  FUZZ_CHECK(!written->second.empty() && written->second.back() == '\x1a', input);
}

}  // namespace geoshift::fuzzing
