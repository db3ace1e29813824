#include "run/console_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "consolehost/stream_host.h"
#include "core/run_state.h"
#include "host/console_signals.h"
#include "run/run_control.h"
#include "testing/scripted_console_host.h"
#include "testing/temp_config_home.h"

namespace geoshift {
namespace {

// 中断しました GEOSHIFT[11行]: the interruption at the servicing before the 12th statement
// start names the 11th, the last one run.
const std::string kInterruptedAt11 =
    "\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5\x82\xbd GEOSHIFT[11\x8ds] ";
const std::string kInterrupted = "\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

// What the tiny drivers below see and leave; drivers are plain functions.
class QuietScriptedHost;
QuietScriptedHost* quietHost = nullptr;
std::string transcriptOfTheRun;
uint16_t lastStatementRun = 0;

// A scripted host that promises what the stream and terminal hosts promise: nothing new
// between readings of the clock unless a signal (or a note of its own) came. An event can
// be slipped in while the run is under way; its transcript outlives it.
class QuietScriptedHost : public ScriptedConsoleHost {
 public:
  ~QuietScriptedHost() override {
    transcriptOfTheRun = Transcript();
    quietHost = nullptr;
  }
  bool QuietBetweenClockReadings() const override { return true; }
};

void StartModule() {
  SetMainModule("GEOSHIFT");
  SetCurrentModule("GEOSHIFT");
}

void RunStatements(uint16_t from, uint16_t to) {
  for (uint16_t n = from; n <= to; ++n) {
    Statement(n);
    lastStatementRun = n;
  }
}

// Something happens after this statement: late enough for the servicing to have learnt a
// quick pace, at which it reads its clock only every kMaxQuietServicings servicings.
constexpr int kStartsPerServicing = kServiceInterval + 1;
constexpr uint16_t kLate = kStartsPerServicing * 4 * kMaxQuietServicings + 5;
// The last statement start by which it must have been seen: the next reading of the clock
// comes at most kMaxQuietServicings servicings after the one before it.
constexpr uint16_t kSeenBy = kLate + kStartsPerServicing * (kMaxQuietServicings + 1);
// Where the drivers below end when nothing stops them.
constexpr uint16_t kLastStatement = kLate + kStartsPerServicing * 2 * kMaxQuietServicings;
static_assert(kLastStatement < 65535);

int RunOverQuietHost(DriverFunction driver) {
  auto host = std::make_unique<QuietScriptedHost>();
  quietHost = host.get();
  lastStatementRun = 0;
  transcriptOfTheRun.clear();
  return RunProgram("/usr/local/bin/geoshift", driver, CreateConsoleWindow(std::move(host)));
}

// Text written is on the grid the host is shown within kMaxQuietServicings servicings,
// however quick the pace: a grid that changed is shown at a reading of the clock.
std::string rowShownBySeenBy;
void WritesLate() {
  StartModule();
  RunStatements(1, kLate);
  CurrentConsole()->WriteText("Region ");
  RunStatements(kLate + 1, kSeenBy);
  rowShownBySeenBy = quietHost->PresentedRow(0);
  EndStatement(0);
}

TEST(ConsoleService, TextWrittenIsShownWithinTheQuietServicings) {
  TempConfigHome home;
  EXPECT_EQ(RunOverQuietHost(WritesLate), kExitComplete);
  EXPECT_EQ(rowShownBySeenBy.substr(0, 8), "Region  ");
}

// Events that reach the host without a signal (a key read from the terminal, the terminal
// hanging up) are seen at a servicing that reads the clock: within kMaxQuietServicings
// servicings at any pace, and within about a millisecond at a quick one.
ConsoleEvent lateEvent;
void HostEventLate() {
  StartModule();
  RunStatements(1, kLate);
  quietHost->pollEvents.push_back(lateEvent);
  RunStatements(kLate + 1, kLastStatement);
  EndStatement(0);
}

TEST(ConsoleService, AnEventOfAQuietHostIsSeenWithinTheQuietServicings) {
  TempConfigHome home;
  const struct {
    const char* name;
    ConsoleEvent event;
    bool interruptionShown;  // else the run ends without a word
  } cases[] = {
      {"Ctrl+C typed", ScriptedConsoleHost::Keys("\x03"), true},
      {"the window closed", ScriptedConsoleHost::Event(ConsoleEvent::kClosed), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lateEvent = c.event;
    EXPECT_EQ(RunOverQuietHost(HostEventLate), kExitInterrupted);
    EXPECT_GE(lastStatementRun, kLate);
    EXPECT_LT(lastStatementRun, kSeenBy);
    EXPECT_EQ(transcriptOfTheRun.find(kInterrupted) != std::string::npos, c.interruptionShown);
  }
}

// The stream host: a signal, or a console whose reader went away, is seen at the very next
// servicing, as a check of the console at every eleventh statement start would see it.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
  std::string Drain() const {
    std::string all;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(read, buffer, sizeof buffer)) > 0)
      all.append(buffer, static_cast<size_t>(n));
    return all;
  }
};

// After statement 5 a signal arrives, or (signal 0) the console's reader goes away and a
// write of console text finds it gone.
int signalAfterStatement5 = 0;
int consoleReaderEnd = -1;
void SignalAfterStatement5() {
  StartModule();
  RunStatements(1, 5);
  if (signalAfterStatement5 != 0) {
    raise(signalAfterStatement5);
  } else {
    close(consoleReaderEnd);
    CurrentConsole()->WriteText(std::string(StreamHost::kBufferLimit, 'x'));
  }
  RunStatements(6, kLastStatement);
  EndStatement(0);
}

TEST(ConsoleServiceStream, ASignalOrAGoneReaderIsSeenAtTheNextServicing) {
  TempConfigHome home;
  const struct {
    int signo;
    bool interruptionShown;  // else the run ends without a word
  } cases[] = {
      {SIGINT, true}, {SIGTERM, false}, {SIGHUP, false}, {0, false},  // the console's reader gone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signo);
    Pipe in, out, err;
    ASSERT_EQ(write(in.write, "\n", 1), 1);  // the key that ends the interruption's wait
    lastStatementRun = 0;
    signalAfterStatement5 = c.signo;
    consoleReaderEnd = out.read;
    auto window = CreateConsoleWindow(
        std::make_unique<StreamHost>(in.read, out.write, err.write, /*utf8=*/false));
    EXPECT_EQ(RunProgram("/usr/local/bin/geoshift", SignalAfterStatement5, std::move(window)),
              kExitInterrupted);
    // The process is to end by the signal that stopped the run; a reader gone is none.
    EXPECT_EQ(SignalThatStoppedTheRun(), c.signo);
    EXPECT_EQ(lastStatementRun, 11);
    if (c.signo == 0) out.read = -1;  // the driver closed it
    const std::string shown = out.read >= 0 ? out.Drain() : "";
    EXPECT_EQ(shown.find(kInterruptedAt11) != std::string::npos, c.interruptionShown) << shown;
  }
}

// A closing signal that cuts an error report's key wait short leaves the run's end a report's
// (status 1), and no signal for the process to end by: the map had failed before the stop.
void SigtermThenFailsAt5() {
  StartModule();
  RunStatements(1, 5);
  raise(SIGTERM);
  RaiseError(13, 0);
}

TEST(ConsoleServiceStream, AReportCutShortByASignalEndsAsAReport) {
  TempConfigHome home;
  Pipe in, out, err;
  auto window = CreateConsoleWindow(
      std::make_unique<StreamHost>(in.read, out.write, err.write, /*utf8=*/false));
  EXPECT_EQ(RunProgram("/usr/local/bin/geoshift", SigtermThenFailsAt5, std::move(window)),
            kExitErrorReport);
  EXPECT_EQ(SignalThatStoppedTheRun(), 0);
  EXPECT_NE(out.Drain().find("[13]"), std::string::npos);
}

}  // namespace
}  // namespace geoshift
